#include "core/theme/readable_ink.h"

#include "core/theme/app_colors.h"

#include <cmath>

namespace velquin {

QColor readableInkOn(const QColor& ink, const QColor& ground, const QColor& strongest) {
    // 4.5:1, with a little over for the ground's own rounding to whole channels.
    constexpr double kReadable = 4.52;
    const QColor solidGround = compositeOver(ground, QColor(Qt::white));
    const QColor painted = compositeOver(ink, solidGround);
    if (contrastRatio(painted, solidGround) >= kReadable) {
        return ink;
    }
    const QColor target = compositeOver(strongest, solidGround);
    if (contrastRatio(target, solidGround) < kReadable) {
        return target;
    }
    // Whole channels, as the ink is painted.
    const auto mix = [&](double t) {
        const auto channel = [t](int from, int to) {
            return static_cast<int>(std::lround(from + (to - from) * t));
        };
        return QColor(channel(painted.red(), target.red()), channel(painted.green(), target.green()),
                      channel(painted.blue(), target.blue()));
    };
    // The least move that reads: the ratio grows along the way to the strongest ink.
    double low = 0;
    double high = 1;
    for (int i = 0; i < 12; ++i) {
        const double mid = (low + high) / 2;
        (contrastRatio(mix(mid), solidGround) >= kReadable ? high : low) = mid;
    }
    return mix(high);
}

} // namespace velquin
