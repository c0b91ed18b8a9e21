/*
 * Shortens URLs and replaces sensitive-looking text by markers in plain strings, JSON values and
 * crash events. redactTelemetryText sends web addresses through redactTelemetryUrl before its
 * other patterns run, and redactTelemetryJson applies it to nested texts.
 * sanitizeAnonymousSentryEvent builds a new event from permitted fields, using the same helpers
 * for the transaction, breadcrumbs and exception texts. The last two functions write a login
 * snapshot into an event's tags and read it back.
 */
#include "core/logging/telemetry_redaction.h"

#include <QRegularExpression>
#include <QUrl>

namespace velquin {

std::optional<QString> redactTelemetryUrl(const QString& value) {
    if (value.isEmpty()) {
        return std::nullopt;
    }
    // Strict parsing makes malformed input, such as a space in the host, fail instead of being
    // repaired; callers then choose their own fallback.
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    QString out;
    // Built from host and port alone, because authority() would carry the user information along:
    // "u:p@h:81" becomes "h:81".
    const auto hostPort = [&url]() {
        QString s = url.host();
        if (url.port() != -1) {
            s += QLatin1Char(':') + QString::number(url.port());
        }
        return s;
    };
    // A scheme-relative reference keeps its two slashes; a bare path takes neither branch, so
    // "/jobs/:id?tab=2" comes out as "/jobs/:id".
    if (!url.scheme().isEmpty()) {
        out = url.scheme() + QStringLiteral("://") + hostPort();
    } else if (!url.authority().isEmpty()) {
        out = QStringLiteral("//") + hostPort();
    }
    out += url.path();
    return out;
}

namespace {

using RE = QRegularExpression;

const RE& urlPattern() {
    static const RE re(QStringLiteral(R"re(https?://[^\s]+)re"), RE::CaseInsensitiveOption);
    return re;
}
const RE& emailPattern() {
    static const RE re(QStringLiteral(R"re(\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}\b)re"),
                       RE::CaseInsensitiveOption);
    return re;
}
const RE& jwtPattern() {
    // Case matters here, unlike in the other patterns: "eyJ" is how base64url text begins when it
    // encodes a JSON object starting with {".
    static const RE re(QStringLiteral(R"re(\beyJ[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]+\b)re"));
    return re;
}
const RE& bearerPattern() {
    static const RE re(QStringLiteral(R"re(\bBearer\s+[^\s,;]+)re"), RE::CaseInsensitiveOption);
    return re;
}
// Also takes compound names ("refresh_token", "new-password") and quoted
// JSON forms, which the bare word list would let through.
const RE& credentialPattern() {
    static const RE re(
        QStringLiteral(
            R"re(\b(?:[A-Za-z0-9]+[_-])*(password|passwd|token|secret|authorization|verification[_ -]?code)"?\s*[:=]\s*"?[^\s,;"]+)re"),
        RE::CaseInsensitiveOption);
    return re;
}
const RE& credentialKeyPattern() {
    static const RE re(
        QStringLiteral(R"re(password|passwd|token|secret|authorization|cookie|verification[_ -]?code)re"),
        RE::CaseInsensitiveOption);
    return re;
}

// Replaces matches by a computed text, which QString::replace with its fixed replacement cannot
// do. Offsets refer to the untouched input, so replacements of another length do not shift later
// matches; last marks the end of the part already copied.
QString replaceEach(const QString& text, const RE& re, const std::function<QString(const QString&)>& with) {
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += with(m.captured());
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// Gives the fallback alike for a value that is not text, an empty text and one that does not
// parse.
Json redactedUrlOr(const Json& v, const char* fallback) {
    if (auto text = wire::text(&v)) {
        if (auto r = redactTelemetryUrl(*text)) {
            return sstr(*r);
        }
    }
    return fallback;
}

} // namespace

QString redactTelemetryText(const QString& text) {
    // URLs go first, while they are whole: the e-mail pattern could otherwise mistake a password
    // and host joined by "@" for a mail address and break the URL up. A mail address inside a kept
    // path is still caught by the next step.
    QString out = replaceEach(text, urlPattern(), [](const QString& m) {
        return redactTelemetryUrl(m).value_or(QStringLiteral("[REDACTED_URL]"));
    });
    out.replace(emailPattern(), QStringLiteral("[REDACTED_EMAIL]"));
    out.replace(jwtPattern(), QStringLiteral("[REDACTED_TOKEN]"));
    // Must run before the credential rule. "Authorization: Bearer abc123" becomes "Authorization:
    // Bearer [REDACTED]" here and "[REDACTED_CREDENTIAL] [REDACTED]" after the next line; in the
    // other order that rule would consume only the word Bearer and leave abc123 standing.
    out.replace(bearerPattern(), QStringLiteral("Bearer [REDACTED]"));
    out.replace(credentialPattern(), QStringLiteral("[REDACTED_CREDENTIAL]"));
    return out;
}

bool isCredentialKey(const QString& key) {
    return credentialKeyPattern().match(key).hasMatch();
}

Json redactTelemetryJson(const Json& value) {
    if (value.is_string()) {
        return sstr(redactTelemetryText(qstr(value.get<std::string>())));
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& v : value) {
            out.push_back(redactTelemetryJson(v));
        }
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            // Numbers and booleans directly under such a key are masked like texts, so
            // {"Password":1234} loses its value; a null stays null.
            if (isCredentialKey(qstr(it.key())) && !it.value().is_null() && !it.value().is_structured()) {
                out[it.key()] = "[REDACTED]";
            } else {
                out[it.key()] = redactTelemetryJson(it.value());
            }
        }
        return out;
    }
    return value;
}

Json eventBreadcrumbList(const Json& event) {
    const Json crumbs = wire::valueAt(event, "breadcrumbs");
    // Takes the list directly or one level down under "values"; anything else yields an empty
    // array, so callers can iterate without a check.
    if (crumbs.is_array()) {
        return crumbs;
    }
    const Json values = wire::valueAt(crumbs, "values");
    return values.is_array() ? values : Json::array();
}

bool isAnonymousCrashEvent(const Json& event) {
    const Json values = wire::valueAt(event, {"exception", "values"});
    if (values.is_array() && !values.empty()) {
        return true;
    }
    // A thrown object counts by itself, wrapped with its mechanism or not.
    Json thrown = wire::valueAt(event, "throwable");
    // Unwraps one level, so a wrapper around null does not count: {"throwable":{"throwable":null}}
    // gives false.
    if (thrown.is_object() && thrown.contains("throwable")) {
        thrown = thrown["throwable"];
    }
    return !thrown.is_null();
}

Json sanitizeAnonymousSentryEvent(const Json& event) {
    Json out = Json::object();
    // Copied unchanged if present. Fields such as user, tags, extra or request are not named, so
    // they do not reach the result; a new event field stays out until it is added here.
    for (const char* key : {"event_id", "timestamp", "platform", "release", "dist", "environment", "modules",
                            "level", "sdk", "debug_meta", "threads", "type"}) {
        const Json v = wire::valueAt(event, key);
        if (!v.is_null()) {
            out[key] = v;
        }
    }
    const Json contexts = wire::valueAt(event, "contexts");
    Json keptContexts = Json::object();
    for (const char* key : {"app", "device", "os", "runtime", "trace"}) {
        const Json v = wire::valueAt(contexts, key);
        if (!v.is_null()) {
            keptContexts[key] = v;
        }
    }
    if (!keptContexts.empty()) {
        out["contexts"] = keptContexts;
    }
    if (auto name = wire::textAt(event, "transaction")) {
        if (auto r = redactTelemetryUrl(*name)) {
            out["transaction"] = sstr(*r);
        }
    }
    Json crumbs = Json::array();
    for (const auto& crumb : eventBreadcrumbList(event)) {
        if (wire::valueAt(crumb, "category") != "navigation") {
            continue;
        }
        const Json data = wire::valueAt(crumb, "data");
        // Rebuilt from scratch, so a crumb's message and any additional data members are left
        // behind.
        Json rebuilt = {{"category", "navigation"}, {"type", "navigation"}};
        for (const char* key : {"level", "timestamp"}) {
            const Json v = wire::valueAt(crumb, key);
            if (!v.is_null()) {
                rebuilt[key] = v;
            }
        }
        rebuilt["data"] = {{"from", redactedUrlOr(wire::valueAt(data, "from"), "app_root")},
                           {"to", redactedUrlOr(wire::valueAt(data, "to"), "unnamed_route")}};
        crumbs.push_back(rebuilt);
    }
    out["breadcrumbs"] = {{"values", crumbs}};
    const Json values = wire::valueAt(event, {"exception", "values"});
    if (values.is_array()) {
        Json kept = Json::array();
        // The copy lets the message text be rewritten without touching the event; the entry's
        // other members pass as they are.
        for (Json entry : values) {
            if (entry.is_object() && entry.contains("value") && entry["value"].is_string()) {
                entry["value"] = sstr(redactTelemetryText(qstr(entry["value"].get<std::string>())));
            }
            kept.push_back(entry);
        }
        out["exception"] = {{"values", kept}};
    }
    return out;
}

Json bindSentryEventToAuthenticatedSession(const Json& event, const TelemetryAuthSnapshot& snapshot) {
    Json out = event.is_object() ? event : Json::object();
    // Existing tags survive, apart from the two capture tags overwritten below; a tags value that
    // is no object is replaced, since it could not take members.
    if (!out.contains("tags") || !out["tags"].is_object()) {
        out["tags"] = Json::object();
    }
    out["tags"][kTagAuthEpoch] = std::to_string(snapshot.authEpoch);
    out["tags"][kTagCaptureUser] = sstr(snapshot.captureUserId);
    return out;
}

std::optional<TelemetryAuthSnapshot> sentryEventCaptureSnapshot(const Json& event) {
    const Json tags = wire::valueAt(event, "tags");
    if (!tags.is_object()) {
        return std::nullopt;
    }
    const auto user = wire::textAt(tags, kTagCaptureUser);
    const Json epochValue = wire::valueAt(tags, kTagAuthEpoch);
    QString epochText;
    if (epochValue.is_string()) {
        epochText = qstr(epochValue.get<std::string>());
    } else if (epochValue.is_number_integer()) {
        epochText = QString::number(epochValue.get<qint64>());
    }
    bool ok = false;
    // A missing or fractional number leaves the text empty, which toLongLong reports as not ok,
    // just like text that is no integer.
    const qint64 epoch = epochText.toLongLong(&ok);
    if (!user || user->isEmpty() || !ok) {
        return std::nullopt;
    }
    return TelemetryAuthSnapshot{*user, epoch};
}

} // namespace velquin
