/*
 * Builds the client version header from a version and build number, and keeps one value for the
 * whole process that attach copies onto requests. Until set has stored a value, attach adds no
 * header.
 */
#include "core/api/client_version.h"

#include <QRegularExpression>

namespace velquin {

namespace {

std::optional<QString>& slot() {
    static std::optional<QString> value;
    return value;
}

bool validDottedTriple(const QString& text) {
    static const QRegularExpression part(QStringLiteral("^[0-9]{1,10}$"));
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return false;
    }
    for (const QString& p : parts) {
        // Ten digits can reach 9999999999, so the range is checked as well: 4294967295 passes and
        // 4294967296 does not.
        if (!part.match(p).hasMatch() || p.toULongLong() >= 4294967296ULL) {
            return false;
        }
    }
    return true;
}

bool validBuild(const QString& text) {
    static const QRegularExpression part(QStringLiteral("^[0-9]{1,10}$"));
    return part.match(text).hasMatch() && text.toULongLong() < 4294967296ULL;
}

} // namespace

std::optional<QString> clientVersionHeaderValue(const QString& version, const QString& buildNumber) {
    const QString v = version.trimmed();
    if (!validDottedTriple(v)) {
        return std::nullopt;
    }
    const QString b = buildNumber.trimmed();
    // A bad build number costs just the suffix: "1.2.3" with "45" gives "1.2.3+45", with "x" it
    // gives "1.2.3".
    if (!b.isEmpty() && validBuild(b)) {
        return v + QLatin1Char('+') + b;
    }
    return v;
}

void ClientVersion::set(std::optional<QString> value) {
    slot() = std::move(value);
}

std::optional<QString> ClientVersion::value() {
    return slot();
}

void ClientVersion::attach(http::Request& request) {
    if (slot()) {
        request.headers.set(QStringLiteral("X-Velquin-Client-Version"), *slot());
    }
}

} // namespace velquin
