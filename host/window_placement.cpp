#include "host/window_placement.h"

namespace velquin::host {

DeviceRect scaleForDpi(int x, int y, int width, int height, unsigned dpi) {
    const double scale = static_cast<double>(dpi) / static_cast<double>(kBaseDpi);
    return DeviceRect{static_cast<int>(x * scale), static_cast<int>(y * scale),
                      static_cast<int>(width * scale), static_cast<int>(height * scale)};
}

} // namespace velquin::host
