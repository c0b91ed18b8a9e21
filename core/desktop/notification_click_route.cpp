/*
 * Turns a notification's action id and payload string into a decision value; navigating and
 * logging are left to the caller. Call actions are settled first, and a click on the body then
 * goes by the form of its payload. A location is either a path confirmed against the route table
 * by knownLocation, or a fixed prefix followed by one encoded segment. Refusals share the kind
 * none and differ in their log message.
 */
#include "core/desktop/notification_click_route.h"

#include "core/api/api_path.h"
#include "core/router/route_table.h"

#include <QRegularExpression>
#include <QUrl>

namespace velquin {

namespace {

using Kind = NotificationClickDecision::Kind;

// Logged as a warning, which sets a refusal apart from a click without a payload: that one is also
// none but logs at info.
NotificationClickDecision refuse(const QString& message, LogPayload payload = {}) {
    return {Kind::none, {}, message, std::move(payload), LogLevel::warn};
}

NotificationClickDecision go(const QString& location, const QString& message, LogPayload payload = {}) {
    return {Kind::navigate, location, message, std::move(payload), LogLevel::info};
}

// Ids of conversations and jobs as the service issues them.
bool plausibleId(const QString& id) {
    // Allows 1 to 128 characters. The first may not be a dot, which rules out "." and "..", and a
    // slash, question mark, hash, percent sign or space matches nowhere. \z is strict about the
    // end, where $ would let a trailing newline through.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_:~-][A-Za-z0-9._:~-]{0,127}\\z"));
    return pattern.match(id).hasMatch();
}

// A location the route table knows, not meant for signed-out users only,
// without a fragment or an authority.
std::optional<QString> knownLocation(const QString& path) {
    // A leading "//" starts an authority: "//evil.example/x" would parse as host evil.example with
    // path "/x".
    if (path.size() > 2048 || path.startsWith(QLatin1String("//"))) {
        return std::nullopt;
    }
    const QUrl url(path, QUrl::StrictMode);
    if (!url.isValid() || !url.isRelative() || url.hasFragment() || !url.host().isEmpty()) {
        return std::nullopt;
    }
    // The encoded form is both matched and returned, so an encoded slash (%2F) stays inside its
    // segment instead of splitting it.
    const QString encodedPath = url.path(QUrl::FullyEncoded);
    const std::optional<RouteMatch> match = matchRoute(encodedPath);
    if (!match || match->leaf() < 0) {
        return std::nullopt;
    }
    // The whole chain is checked, not just the leaf, so a page nested under a signIn route is
    // refused too.
    for (const int index : match->chain) {
        if (routeTable()[static_cast<size_t>(index)].page == PageKind::signIn) {
            return std::nullopt;
        }
    }
    QString location = encodedPath;
    if (url.hasQuery()) {
        location += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    }
    return location;
}

// Turns the encoder's exception into an empty result; an empty value and ".." end up here.
std::optional<QString> segment(const QString& value) {
    try {
        return encodePathSegment(value);
    } catch (const InvalidPathSegment&) {
        return std::nullopt;
    }
}

} // namespace

bool isNotificationBodyAction(const QString& actionId) {
    return actionId.isEmpty() || actionId == QLatin1String("default");
}

NotificationClickDecision decideNotificationClick(const QString& actionId,
                                                  const std::optional<QString>& payload) {
    if (actionId == QLatin1String("accept_call")) {
        return {Kind::acceptCall,
                {},
                QStringLiteral("Call accepted from notification action"),
                {},
                LogLevel::info};
    }
    if (actionId == QLatin1String("reject_call")) {
        return {Kind::rejectCall,
                {},
                QStringLiteral("Call rejected from notification action"),
                {},
                LogLevel::info};
    }
    if (!isNotificationBodyAction(actionId)) {
        return refuse(QStringLiteral("Unknown notification action"),
                      {{QStringLiteral("actionId"), actionId}});
    }
    // Null differs from an empty string, which matches none of the forms below and is refused as
    // an unknown format.
    if (!payload) {
        return {Kind::none, {}, QStringLiteral("Payload is null, no navigation"), {}, LogLevel::info};
    }
    const QString& p = *payload;
    if (p.startsWith(QLatin1Char('/'))) {
        if (const std::optional<QString> location = knownLocation(p)) {
            return go(*location, QStringLiteral("Navigating via route path"));
        }
        return refuse(QStringLiteral("Notification route path refused"));
    }
    if (p.startsWith(QLatin1String("sms:"))) {
        // Senders may hold "+" and spaces, which plausibleId would reject, so they are limited by
        // length and encoded: "+1 555 1234" becomes "/sms/%2B1%20555%201234".
        const QString sender = p.mid(4);
        if (sender.size() <= 64) {
            if (const std::optional<QString> s = segment(sender)) {
                return go(QStringLiteral("/sms/") + *s, QStringLiteral("Navigating to SMS"));
            }
        }
        return refuse(QStringLiteral("Notification SMS payload refused"));
    }
    if (p.startsWith(QLatin1String("conversation:"))) {
        const QString id = p.mid(13);
        // This check must precede encodePathSegment, which is called here without the catch that
        // segment has.
        if (plausibleId(id)) {
            return go(QStringLiteral("/conversation/") + encodePathSegment(id),
                      QStringLiteral("Navigating to conversation"), {{QStringLiteral("id"), id}});
        }
        return refuse(QStringLiteral("Notification conversation id refused"));
    }
    if (p.startsWith(QLatin1String("job:"))) {
        const QString id = p.mid(4);
        // "create" fits the id pattern but would yield the location "/job/create", so it is
        // excluded by name.
        if (plausibleId(id) && id != QLatin1String("create")) {
            return go(QStringLiteral("/job/") + encodePathSegment(id),
                      QStringLiteral("Navigating to job detail"), {{QStringLiteral("jobId"), id}});
        }
        return refuse(QStringLiteral("Notification job id refused"));
    }
    if (p == QLatin1String("dashboard")) {
        return go(QStringLiteral("/dashboard"), QStringLiteral("Navigating to dashboard"));
    }
    return refuse(QStringLiteral("Unknown payload format"));
}

} // namespace velquin
