/*
 * Provides the building blocks that the onboarding pages stack: a scrolling column, an intro
 * block, a status line and an action bar. Each constructor lays out its parts once from the values
 * it is given and offers no way to change them later beyond access to the inner widgets, so pages
 * rebuild these blocks when something changes. Body and bar use the same width limit, which keeps
 * text and buttons aligned in a wide window.
 */
#include "features/onboarding/onboarding_page_parts.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/root_frame.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kContentWidth = 600;
constexpr int kIntroIconSize = 40;
constexpr int kStatusIconSize = 20;

} // namespace

// Children appear in list order and move into this widget's tree as they are added to the column.
// They sit in a content widget, inside a width-limiting canvas, inside the scroll area.
OnboardingScrollBody::OnboardingScrollBody(QList<QWidget*> children, int topInset, QWidget* parent)
    : QWidget(parent) {
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(DesignTokens::kSpace24, topInset, DesignTokens::kSpace24,
                                DesignTokens::kSpace24);
    column_->setSpacing(0);
    for (QWidget* child : children) {
        column_->addWidget(child);
    }
    // Takes up the spare height when the content is shorter than the viewport, so the children
    // stay together at the top instead of spreading out.
    column_->addStretch(1);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    // Makes the canvas follow the viewport's width. With the horizontal bar switched off, this is
    // what fits the content to a narrow window.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* canvas = new ConstrainedContent(content, kContentWidth);
    canvas->setAutoFillBackground(false);
    scroll_->setWidget(canvas);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
}

// The icon and the extra line are optional. When one is missing, its spacing is skipped as well
// and its accessor returns null, so callers must test for that.
OnboardingIntro::OnboardingIntro(const OnboardingIntroParams& params, QWidget* parent) : QWidget(parent) {
    const AppTextTheme& text = textThemeOf(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (params.icon) {
        // An unset colour falls back to the secondary text colour, as on the notifications page,
        // which gives an icon but no colour.
        ThemedColor color = params.iconColor ? params.iconColor : ThemedColor(&AppColors::textSecondary);
        icon_ = new KitGlyph(*params.icon, kIntroIconSize, color);
        layout->addWidget(icon_, 0, Qt::AlignLeading);
        layout->addSpacing(DesignTokens::kSpace16);
    }
    title_ = new ElidedLabel(params.title, text.headlineSmall, &AppColors::textPrimary);
    title_->setObjectName(QStringLiteral("onboarding.intro.title"));
    title_->setMaxLines(0);
    title_->setHeading(true);
    layout->addWidget(title_);
    layout->addSpacing(DesignTokens::kSpace8);
    subtitle_ = new ElidedLabel(params.subtitle, text.bodyLarge, &AppColors::textSecondary);
    subtitle_->setObjectName(QStringLiteral("onboarding.intro.subtitle"));
    subtitle_->setMaxLines(0);
    layout->addWidget(subtitle_);
    if (params.extra) {
        layout->addSpacing(DesignTokens::kSpace8);
        extra_ = new ElidedLabel(*params.extra, text.bodyMedium, &AppColors::textSecondary);
        extra_->setObjectName(QStringLiteral("onboarding.intro.extra"));
        extra_->setMaxLines(0);
        layout->addWidget(extra_);
    }
}

OnboardingStatusLine::OnboardingStatusLine(const QString& text, char16_t icon, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace8);
    row->addWidget(new KitGlyph(icon, kStatusIconSize, &AppColors::success));
    text_ = new ElidedLabel(text, textThemeOf(this).bodyMedium, &AppColors::textPrimary);
    text_->setMaxLines(0);
    row->addWidget(text_, 1);
    setAccessibleName(text);
}

// Runs on every show event, not once per object. The notifications page also creates a new status
// line at each render while permission is granted, so a rebuild can announce the text again.
void OnboardingStatusLine::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A live region: read out without taking focus.
    announceAlert(this);
}

PinnedActionBar::PinnedActionBar(QList<QWidget*> actions, QWidget* parent) : QWidget(parent) {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(DesignTokens::kSpace24, DesignTokens::kSpace12, DesignTokens::kSpace24,
                               DesignTokens::kSpace12);
    column->setSpacing(DesignTokens::kSpace8);
    for (QWidget* action : actions) {
        column->addWidget(action);
    }
    auto* layout = new QVBoxLayout(this);
    // The top margin of 1 keeps the first pixel row free for the divider drawn in paintEvent();
    // with 0 the inner content would start on that row.
    layout->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(new ConstrainedContent(inner, kContentWidth));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// The order matters: the surface fill covers the whole bar, then the border colour goes over its
// top row. Both span the full width, so in a window 1000 wide the bar is painted 1000 wide while
// the actions take at most 600. Colours are looked up at each paint.
void PinnedActionBar::paintEvent(QPaintEvent*) {
    const AppColors& colors = AppColors::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), colors.surface);
    painter.fillRect(QRect(0, 0, width(), 1), colors.border);
}

} // namespace velquin
