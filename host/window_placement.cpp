#include "host/window_placement.h"

#include <algorithm>
#include <utility>

namespace velquin::host {

DeviceRect scaleForDpi(int x, int y, int width, int height, unsigned dpi) {
    const double scale = static_cast<double>(dpi) / static_cast<double>(kBaseDpi);
    return DeviceRect{static_cast<int>(x * scale), static_cast<int>(y * scale),
                      static_cast<int>(width * scale), static_cast<int>(height * scale)};
}

DeviceRect fitInto(DeviceRect wanted, DeviceRect available) {
    if (available.width <= 0 || available.height <= 0) {
        return wanted;
    }
    const auto fit = [](int offset, int length, int origin, int room) {
        const int size = std::min(length, room);
        return std::pair{origin + std::clamp(offset, 0, room - size), size};
    };
    const auto [x, width] = fit(wanted.x - available.x, wanted.width, available.x, available.width);
    const auto [y, height] = fit(wanted.y - available.y, wanted.height, available.y, available.height);
    return DeviceRect{x, y, width, height};
}

} // namespace velquin::host
