#include "features/devices/device_screens.h"

#include "core/router/route_table.h"
#include "features/devices/device_management_screen.h"

namespace velquin {

void registerDeviceScreens() {
    bindRouteBuilder(QStringLiteral("/device-management"), [](const RouteState& route) {
        // Only a pending identity link is taken from the extra.
        OAuthLinkHandle link;
        if (route.extra.metaType() == QMetaType::fromType<OAuthLinkHandle>()) {
            link = route.extra.value<OAuthLinkHandle>();
        }
        return new DeviceManagementScreen(link);
    });
}

} // namespace velquin
