#pragma once

#include <QString>

namespace velquin {

// Build settings: the web app's hosts (secure links) and the public web
// site's origin (legal documents).
struct WebHosts {
    static QString webAppHost();
    static QString webAppDevHost();
    static QString webSiteOrigin();
};

} // namespace velquin
