/*
 * Takes the link that ends an integration's sign-in and hands its code to whoever waits for it.
 * begin() registers a holder under a state, receive() checks the link and sets the code on the
 * holder with the same state, and end() drops it. The registry is one map for the whole process,
 * so states must differ between flows running at once. Log lines name the outcome but never the
 * code or the state.
 */
#include "core/desktop/integration_return.h"

#include "core/config/env.h"
#include "core/constants/web_hosts.h"
#include "core/logging/dev_log.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrlQuery>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("IntegrationReturn");

QHash<QString, std::shared_ptr<IntegrationCodeHolder>>& holders() {
    static QHash<QString, std::shared_ptr<IntegrationCodeHolder>> map;
    return map;
}

QUrl& originOverride() {
    static QUrl origin;
    return origin;
}

QUrl webAppOrigin() {
    if (!originOverride().isEmpty()) {
        return originOverride();
    }
    QUrl origin;
    origin.setScheme(QStringLiteral("https"));
    origin.setHost(WebHosts::webAppHost());
    return origin;
}

bool qualifies(const QUrl& link) {
    const QUrl origin = webAppOrigin();
    // Lets an https link without a port equal one with :443.
    const int defaultPort = link.scheme() == QLatin1String("https") ? 443 : -1;
    if (origin.scheme() == QLatin1String("https") && !origin.host().isEmpty() &&
        link.scheme() == origin.scheme() && link.host() == origin.host() &&
        link.port(defaultPort) == origin.port(443)) {
        return true;
    }
    // The other accepted form is the program's own scheme with host "app" and no port.
    return link.scheme() == Env::deepLinkScheme() && link.host() == QLatin1String("app") && link.port() == -1;
}

bool validCode(const QString& code) {
    // Anchored with \A and \z, since a dollar sign would also accept a line break after the 16
    // characters.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Z2-7]{16}\\z"));
    return pattern.match(code).hasMatch();
}

} // namespace

void IntegrationCodeHolder::setValue(const QString& code) {
    // The waiting side may keep its pointer after the flow has ended; a disposed holder takes no
    // more codes and emits nothing.
    if (disposed_) {
        return;
    }
    value_ = code;
    Q_EMIT valueChanged(code);
}

void IntegrationCodeHolder::dispose() {
    disposed_ = true;
}

std::shared_ptr<IntegrationCodeHolder> IntegrationReturn::begin(const QString& state) {
    auto holder = std::make_shared<IntegrationCodeHolder>();
    // A second begin() for the same state takes over, and the first holder gets no code from then
    // on.
    if (const auto old = holders().take(state)) {
        old->dispose();
    }
    holders().insert(state, holder);
    return holder;
}

void IntegrationReturn::end(const QString& state) {
    if (const auto holder = holders().take(state)) {
        holder->dispose();
    }
}

bool IntegrationReturn::receive(const QUrl& link) {
    // False means the link is not for this code and may be tried elsewhere; past the path check
    // the answer is true, even for a refused link.
    if (!link.isValid() || !qualifies(link)) {
        return false;
    }
    if (link.path(QUrl::FullyEncoded) != QLatin1String("/settings/integration-return.html")) {
        return false;
    }
    const QString fragment = link.fragment(QUrl::FullyEncoded);
    // Checked before parsing, and only the length is logged.
    if (fragment.size() > kMaxFragment) {
        devWarn(QStringLiteral("Integration return refused: fragment too long"), kTag, std::nullopt,
                {{QStringLiteral("length"), fragment.size()}});
        return true;
    }
    const QUrlQuery query(fragment);
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    // A missing code reads as an empty string and is refused here as well.
    if (!validCode(code)) {
        devWarn(QStringLiteral("Integration return refused: malformed code"), kTag);
        return true;
    }
    // Looked up and not taken out, so the holder stays registered until end(). The local shared
    // pointer keeps it alive if a receiver of valueChanged calls end().
    const auto holder = holders().value(state);
    if (!holder) {
        devWarn(QStringLiteral("Integration return refused: nobody waits for its state"), kTag);
        return true;
    }
    holder->setValue(code);
    devInfo(QStringLiteral("Integration return delivered"), kTag);
    return true;
}

void IntegrationReturn::setWebAppOriginForTests(const QUrl& origin) {
    originOverride() = origin;
}

} // namespace velquin
