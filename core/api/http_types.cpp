#include "core/api/http_types.h"

#include "core/utils/format_exception.h"

#include <QMimeDatabase>
#include <QUrlQuery>

namespace velquin::http {

void Headers::set(const QString& name, const QString& value) {
    for (auto& entry : entries_) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    entries_.emplace_back(name, value);
}

void Headers::add(const QString& name, const QString& value) {
    entries_.emplace_back(name, value);
}

void Headers::remove(const QString& name) {
    std::erase_if(entries_, [&](const auto& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

bool Headers::contains(const QString& name) const {
    return value(name).has_value();
}

std::optional<QString> Headers::value(const QString& name) const {
    for (const auto& entry : entries_) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            return entry.second;
        }
    }
    return std::nullopt;
}

QString Headers::valueOr(const QString& name, const QString& fallback) const {
    return value(name).value_or(fallback);
}

std::optional<QString> singleHeader(const Headers& headers, const QString& name, const QString& message) {
    std::optional<QString> found;
    for (const auto& [n, v] : headers.entries()) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            if (found) {
                throw FormatException(message);
            }
            found = v;
        }
    }
    return found;
}

QString mediaTypeForFileName(const QString& fileName) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1) {
        return QStringLiteral("application/octet-stream");
    }
    static const QMimeDatabase db;
    const auto types = db.mimeTypesForFileName(fileName);
    if (types.isEmpty()) {
        return QStringLiteral("application/octet-stream");
    }
    return types.first().name();
}

QUrl Request::resolvedUrl(const QUrl& baseUrl) const {
    QUrl url;
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))) {
        url = QUrl::fromEncoded(path.toUtf8(), QUrl::StrictMode);
    } else {
        QString base = baseUrl.toString(QUrl::FullyEncoded);
        while (base.endsWith(QLatin1Char('/'))) {
            base.chop(1);
        }
        const QString rel = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
        url = QUrl::fromEncoded((base + rel).toUtf8(), QUrl::StrictMode);
    }
    if (!query.isEmpty()) {
        QUrlQuery q(url);
        for (const auto& [key, value] : query) {
            q.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(key)),
                           QString::fromUtf8(QUrl::toPercentEncoding(value)));
        }
        url.setQuery(q.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    return url;
}

QString failureKindName(FailureKind kind) {
    switch (kind) {
    case FailureKind::Cancel:
        return QStringLiteral("cancel");
    case FailureKind::Connection:
        return QStringLiteral("connectionError");
    case FailureKind::Timeout:
        return QStringLiteral("timeout");
    case FailureKind::BadResponse:
        return QStringLiteral("badResponse");
    case FailureKind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

HttpFailure::HttpFailure(Request request, std::optional<Response> response, FailureKind kind, QString message,
                         Json error)
    : request_(std::move(request)), response_(std::move(response)), kind_(kind), message_(std::move(message)),
      error_(std::move(error)), what_(message_.toStdString()) {}

const Json* HttpFailure::jsonObjectBody() const {
    if (response_ && response_->body.is_object()) {
        return &response_->body;
    }
    return nullptr;
}

HttpFailure HttpFailure::withMessage(const QString& message, Json error) const {
    return HttpFailure(request_, response_, kind_, message, std::move(error));
}

} // namespace velquin::http
