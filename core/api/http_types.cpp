/*
 * Takes a request from its description to the URL it is sent to, through redirects, and into the
 * failure that reports it. resolvedUrl() builds an address from path and query, and
 * redirectedHop() turns one hop into the next or into a refusal text. Each new hop starts as a
 * copy of the previous one, so a rewritten method, a dropped body, removed headers and leftOrigin
 * carry forward along the chain.
 */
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
    // No lookup happens here, so a repeated name yields several entries; value() then returns the
    // earliest, while singleHeader() throws.
    entries_.emplace_back(name, value);
}

void Headers::remove(const QString& name) {
    // Every entry with the name goes, which redirectedHop() relies on to strip a credential header
    // that was added more than once.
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
            // A second match throws even if both values are equal, so the scan has to run to the
            // end instead of returning at the first hit.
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
        // Trailing slashes are cut here and a leading one is ensured below, so a base path "/api/"
        // with path "me/jobs" gives "/api/me/jobs".
        while (base.endsWith(QLatin1Char('/'))) {
            base.chop(1);
        }
        const QString rel = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
        url = QUrl::fromEncoded((base + rel).toUtf8(), QUrl::StrictMode);
    }
    if (!query.isEmpty()) {
        // Starting from the URL's own query keeps parameters already written in path: "/x?a=1"
        // with b=2 becomes "/x?a=1&b=2".
        QUrlQuery q(url);
        for (const auto& [key, value] : query) {
            // Encoding before adding keeps delimiters inside a value from splitting it: "a&b" goes
            // in as "a%26b".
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

// what_ is built from message_, not from the moved-from parameter, which works because the class
// declares message_ before what_. Keep that order when adding fields.
HttpFailure::HttpFailure(Request request, std::optional<Response> response, FailureKind kind, QString message,
                         Json error)
    : request_(std::move(request)), response_(std::move(response)), kind_(kind), message_(std::move(message)),
      error_(std::move(error)), what_(message_.toStdString()) {}

const Json* HttpFailure::jsonObjectBody() const {
    if (response_ && response_->body.is_object()) {
        // The pointer leads into this object's response_, so it must not outlive the failure.
        return &response_->body;
    }
    return nullptr;
}

HttpFailure HttpFailure::withMessage(const QString& message, Json error) const {
    HttpFailure out(request_, response_, kind_, message, std::move(error));
    // The constructor takes neither of these two values, so they are copied by hand; without this
    // a reworded time-out would report the phase none.
    out.timeoutPhase_ = timeoutPhase_;
    out.fromOtherOrigin_ = fromOtherOrigin_;
    return out;
}

HttpFailure HttpFailure::timeout(Request request, TimeoutPhase phase, QString message) {
    HttpFailure out(std::move(request), std::nullopt, FailureKind::Timeout, std::move(message));
    out.timeoutPhase_ = phase;
    return out;
}

HttpFailure HttpFailure::otherOrigin(Request request, int status) {
    HttpFailure out(std::move(request), std::nullopt, FailureKind::BadResponse,
                    QStringLiteral("Another origin answered the request (status %1).").arg(status));
    out.fromOtherOrigin_ = true;
    return out;
}

namespace {

int defaultPort(const QString& scheme) {
    return scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
}

void dropBody(Request& request) {
    request.body.reset();
    request.rawBody.reset();
    request.multipart.reset();
    request.rawContentType.clear();
    for (const char* name : {"Content-Type", "Content-Encoding", "Content-Language", "Content-Location"}) {
        request.headers.remove(QString::fromLatin1(name));
    }
}

bool hasBody(const Request& request) {
    // An empty rawBody counts as no body, whereas a body that is set counts even when it holds
    // JSON null.
    return request.body || (request.rawBody && !request.rawBody->isEmpty()) || request.multipart;
}

// Sign-in, refresh, sign-out and the other session calls: whatever another
// origin answered them with would be taken for the service's own answer.
bool isAuthEndpoint(const QUrl& url, const QUrl& baseUrl) {
    QString base = baseUrl.path();
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    // The closing slash matters: with the base path "/api", "/api/auth/login" matches but
    // "/api/authors" does not.
    return sameOrigin(url, baseUrl) && url.path().startsWith(base + QStringLiteral("/auth/"));
}

} // namespace

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const QString scheme = a.scheme().toLower();
    // An omitted port equals the scheme's default, so https without a port matches https on 443.
    // One default serves both sides because the schemes have already compared equal.
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

std::variant<Hop, QString> redirectedHop(const Hop& from, int status, const QUrl& target, const QUrl& first,
                                         const QUrl& baseUrl) {
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return QStringLiteral("The redirect leads to no web address.");
    }
    if (from.url.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http")) {
        return QStringLiteral("The redirect from https to http was refused.");
    }
    Hop next = from;
    next.url = target;
    const QString method = from.request.method.toUpper();
    // Browsers' rules: 303 asks for a GET; 301 and 302 turn a POST into one.
    if ((status == 303 && method != QLatin1String("GET") && method != QLatin1String("HEAD")) ||
        ((status == 301 || status == 302) && method == QLatin1String("POST"))) {
        next.request.method = QStringLiteral("GET");
        // This has to precede the cross-origin check: a POST answered by a 302 is a GET without a
        // body by then and may go on, while after a 307 it still holds its body and is refused.
        dropBody(next.request);
    }
    // The comparison is with the first URL, not the previous hop. Once leftOrigin is set it stays
    // set, and a later hop back to the first origin still lacks the removed headers.
    if (!next.leftOrigin && !sameOrigin(target, first)) {
        if (isAuthEndpoint(first, baseUrl)) {
            return QStringLiteral("The redirect to another origin was refused.");
        }
        if (hasBody(next.request)) {
            return QStringLiteral("The redirect would carry the request's body to another origin.");
        }
        next.leftOrigin = true;
        // The trace headers carry the device and telemetry session ids, the
        // capture headers the signed-in user's.
        for (const char* name : {"Authorization", "Proxy-Authorization", "Cookie", "baggage", "traceparent",
                                 "tracestate", "X-Telemetry-Capture-User", "X-Telemetry-Capture-Epoch"}) {
            next.request.headers.remove(QString::fromLatin1(name));
        }
    }
    return next;
}

} // namespace velquin::http
