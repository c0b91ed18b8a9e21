#pragma once

// The requests the client's sources build, for tests that hold the stand-in
// to them: every (method, path) found in core/, features/ and main/ under
// VELQUIN_SOURCE_DIR, "{}" standing for a path parameter.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <set>
#include <string>
#include <utility>

namespace velquin::fake {

inline std::string clientSourceDir() {
    const QByteArray given = qgetenv("VELQUIN_SOURCE_DIR");
    return given.isEmpty() ? std::string(".") : given.toStdString();
}

// Every (method, path) that the client's sources build a request for.
inline std::set<std::pair<std::string, std::string>> clientRoutes() {
    std::set<std::pair<std::string, std::string>> out;
    // request("GET", QStringLiteral("/me/jobs")...), request("PUT", apiPath(u"/me/jobs/{}", ...
    static const QRegularExpression call(QStringLiteral(
        R"re(request\(\s*"(GET|POST|PUT|PATCH|DELETE)"\s*,\s*(?:QStringLiteral\(|apiPath\(u)"(/[^"]*)")re"));
    // request.method = QStringLiteral("POST"); ... request.path = QStringLiteral("/me/...")
    static const QRegularExpression method(
        QStringLiteral(R"re(method = QStringLiteral\("(GET|POST|PUT|PATCH|DELETE)"\))re"));
    static const QRegularExpression path(
        QStringLiteral(R"re(path = (?:QStringLiteral\(|apiPath\(u)"(/(?:me|auth|apm)/[^"]*)")re"));
    for (const char* area : {"core", "features", "main"}) {
        QDirIterator it(QString::fromStdString(clientSourceDir() + "/" + area), {QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (file.endsWith(QLatin1String("_test.cpp"))) {
                continue;
            }
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) {
                continue;
            }
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = call.globalMatch(text); m.hasNext();) {
                const auto found = m.next();
                out.insert({found.captured(1).toStdString(), found.captured(2).toStdString()});
            }
            // A path set on a request object takes the method set just before it.
            const QStringList lines = text.split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                const auto p = path.match(lines[i]);
                if (!p.hasMatch()) {
                    continue;
                }
                // The method set on the same request, just before the path or a little after.
                QString verb = QStringLiteral("GET");
                for (int at : {0, -1, -2, -3, -4, 1, 2, 3, 4, 5, 6, 7, 8}) {
                    const int line = i + at;
                    if (line < 0 || line >= lines.size()) {
                        continue;
                    }
                    const auto mm = method.match(lines[line]);
                    if (mm.hasMatch()) {
                        verb = mm.captured(1);
                        break;
                    }
                }
                // Telemetry goes out through its transport's post().
                if (p.captured(1).startsWith(QLatin1String("/apm/"))) {
                    verb = QStringLiteral("POST");
                }
                out.insert({verb.toStdString(), p.captured(1).toStdString()});
            }
        }
    }
    return out;
}

} // namespace velquin::fake
