/*
 * Shows a recording's position and length, and reports presses and seeks to its owner. Times are
 * held in milliseconds while the slider counts whole seconds; refresh() turns the one into the
 * other and writes every label, icon and slider value from the fields. A press on the button only
 * emits playPressed(), so the icon changes when the owner calls setPlaying(). A move of the slider
 * updates the position and emits seekRequested(), and updating_ keeps refresh()'s own slider
 * changes from passing as seeks.
 */
#include "features/conversations/recording_card.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_slider.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

// Enter plays too, as Space does on any button.
class EnterClicks : public QObject {
public:
    using QObject::QObject;
    // The cast relies on this filter being installed on a QToolButton only. Returning true uses
    // the key up, so it isn't handled a second time.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                static_cast<QToolButton*>(watched)->click();
                return true;
            }
        }
        return false;
    }
};

// The position slider: a thin track, the played part and a small round
// thumb in the primary text colour, from the start side of the layout, and
// the kit's ring all round it while it has the keyboard. The thumb stands
// where the style's handle is, which is what the mouse takes hold of.
class RingedSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void paintEvent(QPaintEvent*) override {
        static constexpr qreal kThumb = 12;
        const AppColors& colors = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        // The track is shorter than the groove by half a handle at each end, because the handle's
        // centre can't get closer to the edge. With a groove of 0 to 200 and a handle 20 wide it
        // runs from 10 to 190, and the thumb's centre can reach both ends.
        const QRectF track(groove.left() + handle.width() / 2.0, height() / 2.0 - kSliderTrack / 2,
                           std::max(0, groove.width() - handle.width()), kSliderTrack);
        // Nothing is played on a recording of no known length: the thumb
        // waits at the start.
        const qreal x = maximum() > minimum() ? QRectF(handle).center().x()
                                              : (isRightToLeft() ? track.right() : track.left());
        paintSliderTrack(&p, this, track, x, kThumb, isEnabled() ? colors.textPrimary : colors.textSecondary);
        // The ring is painted after the track and thumb, and follows the whole widget's outline
        // instead of the handle's.
        if (!hasFocus())
            return;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), DesignTokens::kInkRadius, DesignTokens::kInkRadius);
        InteractiveSurface::paintFocusRing(&p, shape, colors, MediaData::of(this).highContrast);
    }
};

} // namespace

qint64 wholeSeconds(qint64 ms) {
    // Whole-number division cuts the rest: 59999 ms gives 59. Negative times count as 0.
    return std::max<qint64>(ms, 0) / 1000;
}

RecordingCard::RecordingCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recording-card"));
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace12);
    play_ = new QToolButton;
    play_->setObjectName(QStringLiteral("recording-play"));
    play_->setAutoRaise(true);
    play_->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    play_->setIconSize(QSize(DesignTokens::kIconLarge, DesignTokens::kIconLarge));
    play_->setFocusPolicy(Qt::StrongFocus);
    // The button owns its filter, so both go together.
    play_->installEventFilter(new EnterClicks(play_));
    connect(play_, &QToolButton::clicked, this, &RecordingCard::playPressed);
    row->addWidget(play_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(DesignTokens::kSpace4);
    const AppTextTheme& type = settingsTextTheme(this);
    title_ = new ElidedLabel(QString(), type.titleSmall, &AppColors::textPrimary);
    column->addWidget(title_);
    slider_ = new RingedSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("recording-slider"));
    // Room for the ring above and below the handle.
    slider_->setMinimumHeight(DesignTokens::kMinTapTarget * 2 / 3);
    // In seconds, the slider's unit: arrow keys move by 1 and the page keys by 10.
    slider_->setSingleStep(1);
    slider_->setPageStep(10);
    slider_->setFocusPolicy(Qt::StrongFocus);
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        // refresh() sets the range and value itself. Without this test, each playback update would
        // come back as a seek.
        if (updating_)
            return;
        // The slider's seconds replace the exact position, so 42 becomes 42000 ms. Labels are
        // brought up to date before the signal goes out.
        positionMs_ = qint64(value) * 1000;
        refresh();
        emit seekRequested(value);
    });
    column->addWidget(slider_);
    auto* times = new QHBoxLayout;
    times->setContentsMargins(0, 0, 0, 0);
    const AppTextStyle small = AppTextStyles::tabular(type.bodySmall);
    position_ = new ElidedLabel(QString(), small, &AppColors::textSecondary);
    length_ = new ElidedLabel(QString(), small, &AppColors::textSecondary);
    length_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // The slider says both to a screen reader.
    position_->setAccessibleName(QString());
    length_->setAccessibleName(QString());
    times->addWidget(position_);
    times->addStretch();
    times->addWidget(length_);
    column->addLayout(times);
    row->addLayout(column, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppCard(content));
    // Has to follow the creation of all the child widgets, since it writes to each of them without
    // a null test.
    refresh();
}

void RecordingCard::setPlaying(bool playing) {
    if (playing_ == playing)
        return;
    playing_ = playing;
    refresh();
}

void RecordingCard::setPositionMs(qint64 ms) {
    // Not limited to the length here, so the position may be set first. With no length yet, 50000
    // ms shows as 0, and once setDurationMs(100000) is called the slider moves to 50.
    positionMs_ = std::max<qint64>(ms, 0);
    refresh();
}

void RecordingCard::setDurationMs(qint64 ms) {
    durationMs_ = std::max<qint64>(ms, 0);
    refresh();
}

QString RecordingCard::positionText() const {
    // A position past the end shows as the length: 125000 ms in a recording of 120900 ms gives 120
    // seconds for both.
    return formatTimer(std::min(wholeSeconds(positionMs_), wholeSeconds(durationMs_)));
}

QString RecordingCard::lengthText() const {
    return formatTimer(wholeSeconds(durationMs_));
}

void RecordingCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Texts and icon are set by hand, so they have to be set again when language, locale or
    // colours change. A new parent counts too, as localization is looked up from this widget.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange ||
        event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        refresh();
}

void RecordingCard::refresh() {
    const AppLocalizations t = localizationsOrEnglish(this);
    title_->setText(t.dashboardConversationdetailscreenCallRecording());
    play_->setIcon(appIcon(playing_ ? icon_glyphs::pause : icon_glyphs::play, &AppColors::textPrimary));
    const QString tip = playing_ ? t.conversationDetailPauseRecording() : t.conversationDetailPlayRecording();
    play_->setToolTip(tip);
    play_->setAccessibleName(tip);
    const qint64 length = wholeSeconds(durationMs_);
    // Set before the range as well as the value: a shorter range can push the current value down,
    // and that also emits valueChanged.
    updating_ = true;
    // The range goes first because setValue() limits to the range in force. On the initial range
    // of 0 to 0, a value of 50 would end up as 0.
    slider_->setRange(0, int(length));
    // Limited to the length while still 64 bits wide, then narrowed to the slider's int.
    slider_->setValue(int(std::clamp(wholeSeconds(positionMs_), qint64(0), length)));
    updating_ = false;
    slider_->setAccessibleName(t.dashboardConversationdetailscreenCallRecording());
    // Position and length are spoken through the slider, since the constructor gives the two time
    // labels empty accessible names.
    slider_->setAccessibleDescription(t.conversationDetailPlaybackPosition(positionText(), lengthText()));
    position_->setText(positionText());
    length_->setText(lengthText());
}

} // namespace velquin
