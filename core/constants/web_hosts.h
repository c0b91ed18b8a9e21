#pragma once

#include <QString>

namespace velquin {

// Build settings: the web app's hosts (secure links), the public web
// site's origin (legal documents), the support address and the hosted
// payment provider's domain.
struct WebHosts {
    static QString webAppHost();
    static QString webAppDevHost();
    static QString webSiteOrigin();
    // The support mailbox that mailto links address.
    static QString supportEmail();
    static QString stripeDomain();
};

} // namespace velquin
