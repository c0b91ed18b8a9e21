#pragma once

#include <QString>

namespace velquin {

// Build settings: the web app's hosts (secure links) and the public web
// site's origin (legal documents), and the hosted payment provider's domain.
struct WebHosts {
    static QString webAppHost();
    static QString webAppDevHost();
    static QString webSiteOrigin();
    static QString stripeDomain();
};

} // namespace velquin
