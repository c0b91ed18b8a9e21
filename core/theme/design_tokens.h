#pragma once

#include "core/theme/ambient.h"

#include <QEasingCurve>
#include <QRgb>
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
    // The curve of the kit's state changes (selection, switch thumb).
    static constexpr QEasingCurve::Type kMotionEasing = QEasingCurve::OutCubic;

    // Geometry of the kit's blocks, in logical pixels.
    static constexpr int kMinTapTarget = 48;
    static constexpr int kMinRowHeight = 56;
    static constexpr int kToolbarHeight = 56;
    static constexpr qreal kCapsuleRadius = 9999;
    static constexpr qreal kCardRadius = 16;
    static constexpr qreal kInkRadius = 12;
    static constexpr int kHairline = 1;
    static constexpr int kFocusRing = 2;
    static constexpr int kFocusRingHighContrast = 3;
    // Room round a focusable entry for the ring's two bands, so that the
    // ring never covers the entry or its neighbour.
    static constexpr int kFocusRingRoom = 2 * kFocusRingHighContrast;
    static constexpr int kIconTiny = 12;
    static constexpr int kIconSmall = 16;
    static constexpr int kIconMedium = 20;
    static constexpr int kIconLarge = 24;
    static constexpr int kSpace2 = 2;
    static constexpr int kSpace3 = 3;
    static constexpr int kSpace4 = 4;
    static constexpr int kSpace6 = 6;
    static constexpr int kSpace8 = 8;
    static constexpr int kSpace12 = 12;
    static constexpr int kSpace16 = 16;
    static constexpr int kSpace24 = 24;
    // The painted switch: track, thumb on and off, and the thumb's inset.
    static constexpr int kSwitchTrackWidth = 52;
    static constexpr int kSwitchTrackHeight = 32;
    static constexpr int kSwitchThumbOn = 24;
    static constexpr int kSwitchThumbOff = 16;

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
    // The content's start and end, under the title's start.
    static constexpr int kContentInset = 24;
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

// Measures of the identity, sign-in and search blocks.
struct IdentityTokens {
    static constexpr qreal avatarInitialsScale = 0.4; // of the avatar's size
    static constexpr qreal avatarIconScale = 0.55;
    static constexpr qreal avatarPersonScale = 0.5;
    static constexpr int providerGlyphSize = 24;
    static constexpr qreal heroLogoWidth = 92;
};

struct SignInTokens {
    static constexpr int formMaxWidth = 440;
    static constexpr int narrowSidePadding = 24;
    static constexpr int narrowVerticalPadding = 16;
    static constexpr int wideSidePadding = 40;
    static constexpr int wideVerticalPadding = 32;
    static constexpr int cardPadding = 16;
    static constexpr int cardRadius = 16;
    static constexpr int heroSidePadding = 48;
    static constexpr int heroVerticalPadding = 40;
    static constexpr int heroLogoGap = 24;
    static constexpr int heroHeadlineGap = 40;
    static constexpr int heroFeatureGap = 24;
    static constexpr int featureIconSize = 24;
    static constexpr int featureIconBox = 28;
    static constexpr int featureTextGap = 16;
    static constexpr int featureLineGap = 2;
    static constexpr int fieldRadius = 12;
    static constexpr int fieldGap = 16;
    static constexpr int fieldHeight = 56;
    static constexpr int fieldPadding = 12;
    static constexpr int fieldLabelGap = 4;
    static constexpr int fieldIconSize = 24;
    static constexpr int revealIconSize = 20;
    static constexpr int fieldErrorLines = 3;
    static constexpr int oneTimeCodeLength = 6;
    static constexpr int spinnerStroke = 2;
    static constexpr int legalLinkSpacing = 8;
    static constexpr int legalLinkSidePadding = 8;
};

// The server-backed elements: their progress rings and blocks.
struct ServerKitTokens {
    static constexpr int kCheckRing = 16; // inside a check's button
    static constexpr int kQuoteRing = 14;
    static constexpr int kSheetRing = 24;
    static constexpr int kLineRing = 12;
    static constexpr qreal kRingStroke = 2;
    static constexpr qreal kLineRingStroke = 1.5;
    static constexpr int kLineGlyph = 14;
    static constexpr qreal kBlockRadius = 12;
};

// The QR code of an enrolment and the blocks that show secrets. A QR code
// is dark on light whatever the theme, or phones cannot read it.
struct QrCodeTokens {
    static constexpr int kSize = 200;
    static constexpr int kQuietMargin = 10;
    static constexpr int kBoxPadding = 16;
    static constexpr qreal kBoxRadius = 12;
    static constexpr int kSkeletonSize = 234;
    static constexpr QRgb kDark = 0xff000000;
    static constexpr QRgb kLight = 0xffffffff;
};

struct SecretBlockTokens {
    static constexpr int kPadding = 16;
    static constexpr qreal kRadius = 12;
    // Buttons and fields behind a placeholder.
    static constexpr qreal kControlRadius = 12;
};

struct SearchBarTokens {
    static constexpr int iconSize = 20;
    static constexpr int iconGap = 8;
    static constexpr int startPadding = 16;
    static constexpr int endPadding = 4;
    static constexpr int pillHorizontalPadding = 6;
    static constexpr int pillVerticalPadding = 2;
    static constexpr int clearSidePadding = 8;
};

// The painted rich rows of long lists, in logical pixels at text scale 1.
struct RichRowTokens {
    static constexpr int kPaddingH = 16;
    static constexpr int kPaddingV = 12;
    static constexpr int kLeadingSize = 40; // avatar circle or icon box
    static constexpr int kLeadingIcon = 24;
    static constexpr int kLeadingGap = 16;
    static constexpr int kLineGap = 2;
    static constexpr int kChipsGap = 6;
    static constexpr int kChipGap = 6;
    static constexpr int kChipHeight = 24;
    static constexpr int kChipPaddingH = 10;
    static constexpr int kChipGlyph = 14;
    static constexpr int kBadgeGap = 6;
    static constexpr int kBadgeHeight = 18;
    static constexpr int kBadgePaddingH = 6;
    static constexpr int kTrailingGap = 8;
    static constexpr int kChevron = 20;
    static constexpr int kActionTarget = 48; // hit area of a row action
    static constexpr int kActionGlyph = 20;
};

// Fills its area with the background role and shows its content on top.
class GradientBackground : public QWidget {
public:
    explicit GradientBackground(QWidget* child = nullptr, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velquin
