/*
 * Turns an outside URL into an in-app location, and maps a location path to its Back parent and
 * its tab index. A link passes a scheme and host filter, gives up its fragment or path as the
 * target, and is then matched against a fixed list and per-kind id patterns. Accepted locations
 * are rebuilt from checked parts, so stray query items drop out. Results depend on the arguments
 * and constants alone, with no state carried between calls.
 */
#include "core/navigation/external_links.h"

#include "core/constants/web_hosts.h"
#include "core/models/number_release.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

// The pure rules of outside links and of Back: no router, no widgets.
namespace velquin {

namespace {

const QStringList& directLocations() {
    static const QStringList list{
        QStringLiteral("/dashboard"),
        QStringLiteral("/actions"),
        QStringLiteral("/phone"),
        QStringLiteral("/settings/security"),
        QStringLiteral("/settings/devices"),
        QStringLiteral("/settings/passkeys"),
        QStringLiteral("/settings/mfa"),
        QStringLiteral("/settings/developer"),
        QStringLiteral("/settings/billing"),
        QStringLiteral("/settings/integrations"),
        QStringLiteral("/settings/restore"),
    };
    return list;
}

// The first character may not be a dot, so "." and ".." never pass as an id. \A and \z bind the
// whole string, so even a trailing newline fails. Length is 1 to 128.
bool matchesId(const QString& id) {
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_:~-][A-Za-z0-9._:~-]{0,127}\\z"));
    return pattern.match(id).hasMatch();
}

bool matchesSmsId(const QString& id) {
    static const QRegularExpression pattern(QStringLiteral("\\A\\+?[A-Za-z0-9][A-Za-z0-9 ._-]{0,31}\\z"));
    return pattern.match(id).hasMatch();
}

// Ids are encoded again after decoding, so reserved characters stay inside one segment: "CA_1:x"
// becomes "CA_1%3Ax".
QString encodeComponent(const QString& s) {
    return QString::fromUtf8(QUrl::toPercentEncoding(s));
}

} // namespace

std::optional<QString> externalLinkRoute(const QUrl& link, std::optional<bool> signedIn) {
    const QString scheme = link.scheme();
    const bool appScheme = scheme == QLatin1String("velquin") || scheme == QLatin1String("velquin-dev");
    const bool webLink = scheme == QLatin1String("https") &&
                         (link.host() == WebHosts::webAppHost() || link.host() == WebHosts::webAppDevHost());
    if (!appScheme && !webLink) {
        return std::nullopt;
    }
    QString target;
    const QString fragment = link.fragment(QUrl::FullyEncoded);
    if (!fragment.isEmpty()) {
        target = fragment;
    } else {
        target = link.path(QUrl::FullyEncoded);
        if (link.hasQuery()) {
            target += QLatin1Char('?') + link.query(QUrl::FullyEncoded);
        }
    }
    // Once the sign-in state is known, either way, an unmatched target leads to "/build"; while it
    // is undecided the answer is none.
    const std::optional<QString> fallback =
        signedIn.has_value() ? std::optional<QString>(QStringLiteral("/build")) : std::nullopt;

    if (!target.startsWith(QLatin1Char('/'))) {
        target.prepend(QLatin1Char('/'));
    }
    // QUrl would read the first part as a host: "//evil.example/job/1" would be left with the path
    // "/job/1" and pass as a job link.
    if (target.startsWith(QLatin1String("//"))) {
        return fallback; // an authority part
    }
    const QUrl ref(target, QUrl::StrictMode);
    if (!ref.isValid()) {
        return fallback;
    }
    QStringList segments;
    for (const QString& raw : ref.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Decoding must follow the split: "a%2Fb" stays one segment, "a/b", which the id pattern
        // then rejects.
        segments << QUrl::fromPercentEncoding(raw.toUtf8());
    }
    const QUrlQuery query(ref);
    if (segments.isEmpty()) {
        return std::nullopt;
    }
    const QString joined = QLatin1Char('/') + segments.join(QLatin1Char('/'));
    if (directLocations().contains(joined)) {
        return joined;
    }
    if (segments.size() == 1) {
        const QString& only = segments.first();
        if (only == QLatin1String("profile")) {
            bool ok = false;
            const int tab = query.queryItemValue(QStringLiteral("tab"), QUrl::FullyDecoded).toInt(&ok);
            if (!ok || tab < 0 || tab > 3) {
                return QStringLiteral("/profile");
            }
            const QString purchase = query.queryItemValue(QStringLiteral("purchase_id"), QUrl::FullyDecoded);
            // Only tab 2 carries a purchase id. With an invalid one the tab is still kept, giving
            // "/profile?tab=2".
            if (tab == 2 && query.hasQueryItem(QStringLiteral("purchase_id")) &&
                validNumberPurchaseId(std::optional<QString>(purchase))) {
                return numberPurchaseLocation(purchase);
            }
            return QStringLiteral("/profile?tab=%1").arg(tab);
        }
        if (only == QLatin1String("login") || only == QLatin1String("signup")) {
            if (signedIn.has_value() && !*signedIn) {
                return joined;
            }
            return fallback;
        }
    }
    if (segments.size() == 2) {
        const QString& kind = segments[0];
        const QString& id = segments[1];
        if (kind == QLatin1String("conversation") && matchesId(id)) {
            return QStringLiteral("/conversation/") + encodeComponent(id);
        }
        // "create" fits the id pattern, so it has to be excluded by name.
        if (kind == QLatin1String("job") && id != QLatin1String("create") && matchesId(id)) {
            return QStringLiteral("/job/") + encodeComponent(id);
        }
        if (kind == QLatin1String("sms") && matchesSmsId(id)) {
            return QStringLiteral("/sms/") + encodeComponent(id);
        }
    }
    return fallback;
}

// The first matching rule wins, so exact paths and longer prefixes must stand before shorter
// prefixes: "/settings/mfa" placed after the "/settings/" rule would return "/settings" instead of
// "/settings/security". Exact rules compare the whole string, so the path must come without a
// query.
QString defaultBackFallbackForPath(const QString& path) {
    auto is = [&](std::initializer_list<const char*> paths) {
        for (const char* p : paths) {
            if (path == QLatin1String(p))
                return true;
        }
        return false;
    };
    auto starts = [&](const char* prefix) { return path.startsWith(QLatin1String(prefix)); };
    if (is({"/signup", "/verify", "/forgot-password", "/reset-password", "/device-challenge", "/mfa-verify"}))
        return QStringLiteral("/login");
    if (is({"/settings"}))
        return QStringLiteral("/profile");
    if (is({"/settings/billing"}))
        return QStringLiteral("/profile?tab=1");
    if (is({"/settings/mfa/setup"}))
        return QStringLiteral("/settings/mfa");
    if (is({"/settings/security/activity"}))
        return QStringLiteral("/settings/security");
    if (is({"/settings/change-password", "/settings/change-email", "/settings/confirm-email-change",
            "/settings/passkeys", "/settings/devices", "/settings/developer", "/settings/mfa"}))
        return QStringLiteral("/settings/security");
    if (starts("/settings/developer/"))
        return QStringLiteral("/settings/developer");
    if (starts("/settings/"))
        return QStringLiteral("/settings");
    if (is({"/profile/select-number"}))
        return QStringLiteral("/profile");
    if (starts("/contacts/"))
        return QStringLiteral("/phone");
    if (starts("/sms/"))
        return QStringLiteral("/phone");
    if (is({"/jobs"}))
        return QStringLiteral("/build/recruiting_outreach");
    if (is({"/job/create"}))
        return QStringLiteral("/jobs");
    if (starts("/job/"))
        return QStringLiteral("/jobs");
    if (is({"/job-templates"}))
        return QStringLiteral("/jobs");
    if (starts("/job-templates/"))
        return QStringLiteral("/job-templates");
    if (is({"/actions/edit-categories"}))
        return QStringLiteral("/actions");
    if (starts("/conversation/"))
        return QStringLiteral("/dashboard");
    if (is({"/chat"}))
        return QStringLiteral("/build/ai_assistant");
    if (is({"/inbound-agents"}))
        return QStringLiteral("/build/ai_receptionist");
    if (starts("/inbound-agents/"))
        return QStringLiteral("/inbound-agents");
    if (is({"/inbound-agent-templates"}))
        return QStringLiteral("/inbound-agents");
    if (is({"/mcp-marketplace", "/mcp-servers"}))
        return QStringLiteral("/settings/integrations");
    if (starts("/legal/"))
        return QStringLiteral("/settings");
    if (starts("/onboarding/") || is({"/device-management"}))
        return QStringLiteral("/profile");
    return QStringLiteral("/build");
}

// Only "/build" covers its subpaths; "/phone" and "/profile" match exactly. Everything else is 1,
// including "/profile/select-number".
int primaryTabForPath(const QString& path) {
    if (path == QLatin1String("/build") || path.startsWith(QLatin1String("/build/")))
        return 0;
    if (path == QLatin1String("/phone"))
        return 2;
    if (path == QLatin1String("/profile"))
        return 3;
    return 1;
}

} // namespace velquin
