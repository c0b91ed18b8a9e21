/*
 * Returns the web hosts, site origin, support address and payment domain as compiled-in string
 * literals; the macros come from the settings header, so changing one means rebuilding.
 */
#include "core/constants/web_hosts.h"

#include "core/constants/web_hosts_settings.h"

namespace velquin {

QString WebHosts::webAppHost() {
    return QStringLiteral(VELQUIN_WEB_APP_HOST);
}
QString WebHosts::webAppDevHost() {
    return QStringLiteral(VELQUIN_WEB_APP_DEV_HOST);
}
QString WebHosts::webSiteOrigin() {
    return QStringLiteral(VELQUIN_WEB_SITE_ORIGIN);
}
QString WebHosts::supportEmail() {
    return QStringLiteral(VELQUIN_SUPPORT_EMAIL);
}

QString WebHosts::stripeDomain() {
    return QStringLiteral(VELQUIN_STRIPE_DOMAIN);
}

} // namespace velquin
