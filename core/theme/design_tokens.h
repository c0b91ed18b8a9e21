#pragma once

#include "core/theme/ambient.h"

#include <QWidget>

#include <functional>

namespace velquin {

// The height the compact navigation island covers, published by the
// navigation shell for the subtree below it.
struct NavBarFootprint {
    qreal height = 0;
    bool operator==(const NavBarFootprint& other) const = default;
};
using NavBarFootprintScope = AmbientScope<NavBarFootprint>;

struct DesignTokens {
    static constexpr int kDefaultMotionMs = 220;
    static constexpr qreal kFootprintBeforeCatalogue = 84;

    // Loading shapes: one sweep per period; fills are onAccent at these
    // opacities (a still shape, the sweep's edges, a skeleton card).
    static constexpr int kShimmerPeriodMs = 1500;
    static constexpr qreal kSkeletonFillOpacity = 0.18;
    static constexpr qreal kShimmerEdgeOpacity = 0.08;
    static constexpr qreal kSkeletonCardOpacity = 0.05;
    static constexpr qreal kSkeletonCardRadius = 16;
    static constexpr qreal kSkeletonLineRadius = 4;
    // The snap of a wheel column to its nearest row.
    static constexpr int kWheelSnapMs = 180;

    // Zero under the platform's reduce-motion setting, else the duration.
    static int motionDuration(const QWidget* context, int durationMs = kDefaultMotionMs);
    static qreal islandFootprint(const QWidget* context);
    static qreal adaptiveBottomPadding(const QWidget* context, bool hasFab = false);
    static qreal fabBottomOffset(const QWidget* context);

    // The island's own footprint once a catalogue is available; the island
    // component registers it. Until then the pre-catalogue value stands.
    static void setIslandFootprintResolver(std::function<qreal(const QWidget*)> resolver);
};

// Fills its area with the background role and shows its content on top.
class GradientBackground : public QWidget {
public:
    explicit GradientBackground(QWidget* child = nullptr, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velquin
