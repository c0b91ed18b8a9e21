#pragma once

namespace velquin {

// Binds the device-management screen to "/device-management".
void registerDeviceScreens();

} // namespace velquin
