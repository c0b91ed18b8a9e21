#pragma once

// Where the main window opens, in logical pixels, and how the Windows host
// turns that into device pixels for a monitor's DPI. Toolkit-free.

namespace velquin::host {

inline constexpr const char* kWindowTitle = "Velquin";
inline constexpr int kWindowX = 10;
inline constexpr int kWindowY = 10;
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;
inline constexpr int kBaseDpi = 96;

struct DeviceRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const DeviceRect&, const DeviceRect&) = default;
};

// Each coordinate times dpi / 96, truncated toward zero (120 dpi: 10 -> 12).
DeviceRect scaleForDpi(int x, int y, int width, int height, unsigned dpi);

// The wanted rectangle kept inside the available area of its screen (the
// work area, without task bars): no larger than the area, its offset from
// the area's origin kept where it fits and reduced where it would reach past
// the far edge. An empty area leaves it as it is.
DeviceRect fitInto(DeviceRect wanted, DeviceRect available);

} // namespace velquin::host
