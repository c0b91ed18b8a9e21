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

// Sizes and motion of dialogs and sheets.
struct ModalTokens {
    static constexpr int kDialogInset = 24;     // from the window edges
    static constexpr int kDialogPadding = 24;   // around the content
    static constexpr int kDialogMaxWidth = 520; // of the content
    static constexpr qreal kDialogRadius = 20;
    static constexpr int kDialogEnterMs = 150;
    static constexpr qreal kDialogEnterScale = 0.96;
    static constexpr int kConfirmTitleGap = 8;
    static constexpr int kPromptTitleGap = 16;
    static constexpr int kActionsGap = 24;
    static constexpr int kButtonSpacing = 8;
    static constexpr qreal kSheetRadius = 20;
    static constexpr qreal kSheetMaxHeightFactor = 0.7;
    static constexpr int kSheetEnterMs = 250;
    static constexpr int kSheetKeyboardMs = 180;
    static constexpr int kHandleWidth = 40;
    static constexpr int kHandleHeight = 4;
    static constexpr int kHandleAbove = 8;
    static constexpr int kHandleBelow = 16;
    // A drag released beyond this share of the sheet's height, or flung
    // down faster than kSheetFlingSpeed (pixels per second), dismisses it.
    static constexpr qreal kSheetDismissShare = 0.3;
    static constexpr qreal kSheetFlingSpeed = 700;
    static constexpr int kTitleRowStart = 24;
    static constexpr int kTitleRowEnd = 12; // dialog form, before the close button
    static constexpr int kCloseIcon = 24;
    static constexpr int kContentBottom = 16;
};

// The notification overlay: toasts in larger windows, the bar in compact ones.
struct ToastTokens {
    static constexpr qint64 kLifeMs = 4000;
    static constexpr int kWidth = 380;
    static constexpr int kStep = 80;
    static constexpr int kMargin = 16;
    static constexpr int kMotionMs = 220;
    static constexpr int kRestackMs = 200;
    static constexpr int kMinHeight = 56;
    static constexpr int kIconSize = 20;
    static constexpr int kIconGap = 12;
    static constexpr qreal kRadius = 12;
    static constexpr qreal kBlurSigma = 12;
    static constexpr qreal kFillOpacity = 0.92;
    static constexpr qreal kErrorBorderOpacity = 0.4;
    static constexpr int kBarGap = 8; // above the island
};

// The outlined text field.
struct FieldTokens {
    static constexpr qreal kRadius = 12;
    static constexpr int kPaddingH = 16;
    static constexpr int kPaddingV = 14;
    static constexpr int kBorder = 1;
    static constexpr int kFocusBorder = 2;
    static constexpr int kIconSize = 20;
    static constexpr int kCursorWidth = 2;
    static constexpr int kScrollPadding = 20;
    static constexpr int kSupportingLines = 3;
    static constexpr int kSupportingGap = 4;
    static constexpr int kLabelMotionMs = 150;
};

// Fills its area with the background role and shows its content on top.
class GradientBackground : public QWidget {
public:
    explicit GradientBackground(QWidget* child = nullptr, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velquin
