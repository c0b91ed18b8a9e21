/*
 * Builds a column of logo, headline and two feature rows inside a scroll area, with an opacity
 * effect over the whole column. The labels are made empty and get their words in retranslate(),
 * which is registered with the localization scope. The first Polish or Show event applies the
 * window's insets and starts the fade; later ones find it already started. The effect exists just
 * until the fade ends or is skipped, so a null fade_ means fully shown.
 */
#include "core/widgets/auth_hero_panel.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/velquin_logo.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace velquin {

namespace {

// The feature icon in the colour of its tone for the theme around it.
class ToneGlyph : public QWidget {
public:
    ToneGlyph(char16_t glyph, AppIconTone tone, QWidget* parent)
        : QWidget(parent), glyph_(glyph), tone_(tone) {
        setFixedSize(SignInTokens::featureIconBox, SignInTokens::featureIconSize);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int s = SignInTokens::featureIconSize;
        // Centred across the box and flush with its top: a box 40 wide with a glyph of 24 puts the
        // glyph at x 8. The colour is looked up on each paint, which is why changeEvent() needs no
        // more than an update().
        paintGlyph(&p, QRectF((width() - s) / 2.0, 0, s, s), glyph_, appIconToneOf(tone_, this));
    }
    void changeEvent(QEvent* e) override {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::PaletteChange) {
            update();
        }
    }

private:
    char16_t glyph_;
    AppIconTone tone_;
};

// title and subtitle arrive without a parent; adding their layout to the row's layout makes the
// row their owner. The stretch of 1 gives the texts the width the glyph leaves, and the top
// alignment keeps the glyph beside the title when the subtitle runs to several lines.
QWidget* featureRow(char16_t glyph, AppIconTone tone, ElidedLabel* title, ElidedLabel* subtitle,
                    QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(SignInTokens::featureTextGap);
    h->addWidget(new ToneGlyph(glyph, tone, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(SignInTokens::featureLineGap);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);
    return row;
}

ElidedLabel* wrapping(AppTextStyle style, AppColorRole role) {
    auto* label = new ElidedLabel(QString(), style, role);
    label->setMaxLines(0);
    return label;
}

} // namespace

AuthHeroPanel::AuthHeroPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("auth.hero"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    // The product's promise beside the form holds no control: no Tab stop.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Lets the box grow to the viewport, so the equal stretches above and below content_ centre it
    // in a tall window. When the content is taller than the viewport, they shrink to nothing and
    // the box scrolls.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll_);

    auto* box = new QWidget;
    box->setAutoFillBackground(false);
    auto* centring = new QVBoxLayout(box);
    centring->addStretch(1);
    content_ = new QWidget(box);
    centring->addWidget(content_);
    centring->addStretch(1);
    scroll_->setWidget(box);

    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new VelquinLogo(IdentityTokens::heroLogoWidth, content_), 0, Qt::AlignLeading);
    column->addSpacing(SignInTokens::heroLogoGap);
    const AppTextTheme& type = AppTheme::lightTheme().text;
    headline_ = wrapping(type.headlineLarge, &AppColors::textPrimary);
    headline_->setObjectName(QStringLiteral("auth.hero.headline"));
    headline_->setHeading(true);
    column->addWidget(headline_);
    column->addSpacing(SignInTokens::heroHeadlineGap);
    summariesTitle_ = wrapping(type.titleSmall, &AppColors::textPrimary);
    summariesSubtitle_ = wrapping(type.bodyMedium, &AppColors::textSecondary);
    column->addWidget(featureRow(icon_glyphs::textToSpeech, AppIconTone::blue, summariesTitle_,
                                 summariesSubtitle_, content_));
    column->addSpacing(SignInTokens::heroFeatureGap);
    actionsTitle_ = wrapping(type.titleSmall, &AppColors::textPrimary);
    actionsSubtitle_ = wrapping(type.bodyMedium, &AppColors::textSecondary);
    column->addWidget(featureRow(icon_glyphs::checkboxMarkedCircleOutline, AppIconTone::green, actionsTitle_,
                                 actionsSubtitle_, content_));

    fade_ = new QGraphicsOpacityEffect(content_);
    // A new effect starts at opacity 1; at 0 the content stays unseen until start() runs.
    fade_->setOpacity(0);
    content_->setGraphicsEffect(fade_);
    // retranslate() and applyInsets() use the labels, the scroll area and both layouts without a
    // null check, so these two calls come last.
    followLocalizationScope(this, [this] { retranslate(); });
    applyInsets();
}

qreal AuthHeroPanel::contentOpacity() const {
    return fade_ ? fade_->opacity() : 1.0;
}

void AuthHeroPanel::start() {
    if (started_) {
        return;
    }
    // Set before the duration is known, so started() is also true when the fade is skipped, and a
    // second Show does not replay it.
    started_ = true;
    const int duration = DesignTokens::motionDuration(this, kFadeMs);
    if (duration == 0) {
        // Reduced motion: the end state at once.
        content_->setGraphicsEffect(nullptr);
        // Removing the effect from the widget deletes it, so the pointer is cleared too;
        // contentOpacity() then reports 1.
        fade_ = nullptr;
        return;
    }
    animation_ = new QPropertyAnimation(fade_, "opacity", this);
    animation_->setDuration(duration);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QPropertyAnimation::finished, this, [this] {
        // Drawn directly again once faded in.
        content_->setGraphicsEffect(nullptr);
        fade_ = nullptr;
    });
    animation_->start();
}

bool AuthHeroPanel::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show:
        MediaData::depend(this, [this] { applyInsets(); });
        applyInsets();
        start();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void AuthHeroPanel::applyInsets() {
    const MediaData m = MediaData::of(this);
    // Clear of the side and top insets; the content keeps its own padding.
    layout()->setContentsMargins(qRound(m.padding.left()), qRound(m.padding.top()), qRound(m.padding.right()),
                                 0);
    // The bottom inset joins the padding inside the scrolled box, not the outer margins: an inset
    // of 300 makes the padding 300 longer, so the end of the content can be scrolled clear of the
    // covered strip while the viewport keeps its height.
    scroll_->widget()->layout()->setContentsMargins(
        SignInTokens::heroSidePadding, SignInTokens::heroVerticalPadding, SignInTokens::heroSidePadding,
        SignInTokens::heroVerticalPadding + qRound(m.viewInsets.bottom()));
}

void AuthHeroPanel::retranslate() {
    const AppLocalizations t = localizationsOrEnglish(this);
    headline_->setText(t.authHeroPanelYourAiPoweredPhoneCompanion());
    summariesTitle_->setText(t.authHeroFeatureSummariesTitle());
    summariesSubtitle_->setText(t.authHeroFeatureSummariesSubtitle());
    actionsTitle_->setText(t.authHeroFeatureActionsTitle());
    actionsSubtitle_->setText(t.authHeroFeatureActionsSubtitle());
}

} // namespace velquin
