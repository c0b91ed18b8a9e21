/*
 * Shows a call as one of two stacked pages: the phone page built here, or a conversation view for
 * calls that are connected but not plain phone calls. State flows one way: the service's state
 * reaches onState(), which stores it, works out the phase, runs the clocks, picks the page and
 * refreshes the widgets from the stored copy. Taps go the other way, mostly as tasks on the
 * service, and the screen changes when the next state arrives. Two clocks cause partial refreshes
 * between states, the call clock for the identity block and the recording clock for the controls.
 * Keyboard focus is moved only when the phase changes or when the view itself is handed the
 * keyboard.
 */
#include "features/phone/active_call_view.h"

#include "core/adaptive/window_size_class.h"
#include "core/calling/call_recording.h"
#include "core/calling/calling_providers.h"
#include "core/calling/voip_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/router/focus_rules.h"
#include "core/services/ai_numbers_cache.h"
#include "core/services/phone_number_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/phone_number_text.h"
#include "core/widgets/tab_order.h"
#include "features/billing/recording_unavailable_banner.h"
#include "features/phone/ai_conversation_view.h"
#include "features/phone/call_clock.h"
#include "features/phone/in_call_ai_button.h"
#include "features/phone/in_call_device_picker.h"
#include "features/phone/in_call_keypad.h"
#include "features/phone/in_call_mappings.h"
#include "features/phone/in_call_recording_consent_sheet.h"
#include "features/phone/in_call_side_panel.h"
#include "features/phone/live_transcript_view.h"
#include "features/phone/secondary_incoming_call_overlay.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kAvatar = 88;
// Used by Decline, Accept and End; the controls made by controlButton() are smaller, at 64.
constexpr int kActionDiameter = 72;

// Fades a widget in from transparent. The animation is a child of the effect and the widget owns
// the effect, so setting another effect, or null, also ends a fade still under way. With a motion
// duration of zero the widget is shown at once, without an effect.
void fadeIn(QWidget* w) {
    const int ms = DesignTokens::motionDuration(w);
    if (ms <= 0) {
        w->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(w);
    w->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(ms);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // The effect is dropped once the fade is over, so the widget no longer paints through an
    // offscreen opacity pass.
    QObject::connect(fade, &QPropertyAnimation::finished, w, [w] { w->setGraphicsEffect(nullptr); });
    fade->start();
}

QFont glyphFont(int pixels) {
    QFont font(icon_glyphs::ensureIconFontLoaded());
    font.setPixelSize(pixels);
    return font;
}

} // namespace

// The caller's picture: a workflow's icon, the caller's initials or a person.
class CallAvatar : public QWidget {
public:
    explicit CallAvatar(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(kAvatar, kAvatar); }
    // Stores all three values; paintEvent() picks what to draw. A glyph wins over initials, and
    // with neither the account icon is drawn, so empty initials are a valid input.
    void set(std::optional<char16_t> glyph, AppIconTone tone, QString initials) {
        glyph_ = glyph;
        tone_ = tone;
        initials_ = std::move(initials);
        update();
    }
    const QString& initials() const { return initials_; }
    // Blank while the keypad is shown: an empty box of the avatar's width
    // and no height, so the keypad and its hide button fit a short window.
    void setBlank(bool blank) {
        blank_ = blank;
        setFixedSize(kAvatar, blank ? 0 : kAvatar);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (blank_) {
            return;
        }
        const AppColors& c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Drawn half a pixel in on each side, 88 by 88 becoming 87 by 87, so that a thin outline
        // centred on its path is not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(c.border, DesignTokens::kHairline));
        p.setBrush(c.surfaceSunken);
        p.drawEllipse(box);
        if (glyph_) {
            p.setFont(glyphFont(40));
            p.setPen(appIconToneOf(tone_, this));
            p.drawText(rect(), Qt::AlignCenter, icon_glyphs::glyph(*glyph_));
            return;
        }
        if (initials_.isEmpty()) {
            p.setFont(glyphFont(40));
            p.setPen(c.textSecondary);
            p.drawText(rect(), Qt::AlignCenter, icon_glyphs::glyph(icon_glyphs::account));
            return;
        }
        const AppThemeData* theme = AppTheme::of(this);
        // A widget outside any AppTheme has no theme data, so the light theme's text styles stand
        // in; only the font comes from there, since the colours were read separately above.
        p.setFont(scaledFont((theme ? theme->text : AppTheme::lightTheme().text).headlineMedium, 1.0));
        p.setPen(c.textPrimary);
        p.drawText(rect(), Qt::AlignCenter, initials_);
    }

private:
    std::optional<char16_t> glyph_;
    AppIconTone tone_ = AppIconTone::violet;
    QString initials_;
    bool blank_ = false;
};

// The control buttons in one row of 104-pixel cells, or three to a line.
class ControlGrid : public QWidget {
public:
    explicit ControlGrid(QWidget* parent = nullptr) : QWidget(parent) {}
    // The grid only positions these widgets: it neither reparents nor shows or hides them, and it
    // keeps plain pointers. The list must be replaced before the next layout whenever one of them
    // is deleted.
    void setItems(QList<QWidget*> items, bool hasAddAi) {
        items_ = std::move(items);
        hasAddAi_ = hasAddAi;
        // The number of items can change the height, so the parent layout is told. arrange() is
        // still called directly, because no resize event comes when the size stays the same.
        updateGeometry();
        arrange();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const ControlGridLayout l = activeCallControlGrid(width, static_cast<int>(items_.size()), hasAddAi_);
        // Rounds up to full lines of three: 4 or 5 items give 2 rows and 6 also give 2. Two rows
        // are 2 * rowHeight() + 16 high, since the gap is counted only between rows.
        const int rows = l.singleRow ? 1 : (static_cast<int>(items_.size()) + 2) / 3;
        return rows * rowHeight() + std::max(0, rows - 1) * 16;
    }
    QSize sizeHint() const override { return {520, heightForWidth(520)}; }
    // The zero minimum width lets the window narrow freely, while the minimum height follows the
    // current width, so wrapped rows are not squeezed. Without a width yet, 520 is assumed.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width() > 0 ? width() : 520)}; }
    ControlGridLayout layoutNow() const {
        return activeCallControlGrid(width(), static_cast<int>(items_.size()), hasAddAi_);
    }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(); }

private:
    // The tallest size hint sets the height of every row, which keeps the buttons aligned when one
    // has a taller label.
    int rowHeight() const {
        int h = 0;
        for (QWidget* w : items_) {
            h = std::max(h, w->sizeHint().height());
        }
        return h;
    }
    void arrange() {
        const ControlGridLayout l = layoutNow();
        const int rowH = rowHeight();
        // Centres the block; in the wrapped layout the width counted is always three cells, even
        // when the last line is not full.
        const int left = (width() - (l.singleRow ? l.width : l.cellWidth * 3)) / 2;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < items_.size(); ++i) {
            const int column = l.singleRow ? i : i % 3;
            const int row = l.singleRow ? 0 : i / 3;
            const int columns = l.singleRow ? l.columns : 3;
            // Right-to-left mirrors the columns, not the order of the items: with 3 columns,
            // column 0 goes to place 2. A fourth item alone on the second line therefore stands at
            // the right edge of the block, under the first.
            const int visual = rtl ? columns - 1 - column : column;
            items_[i]->setGeometry(left + visual * l.cellWidth, row * (rowH + 16), l.cellWidth, rowH);
        }
    }

    QList<QWidget*> items_;
    bool hasAddAi_ = false;
};

ActiveCallView::ActiveCallView(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("activeCall"));
    setAutoFillBackground(true);
    // The window's keys come to it through its controls: the keyboard the
    // call layer gives it as the call starts goes on to its first control.
    // It is no Tab stop of its own.
    setFocusPolicy(Qt::NoFocus);
}

// Qt ignores the removal of a filter that is not installed, so no check is needed here.
ActiveCallView::~ActiveCallView() {
    qApp->removeEventFilter(this);
}

bool ActiveCallView::focusNextPrevChild(bool next) {
    // The call view covers the pages: Tab goes round its own controls
    // (Decline and Accept while it rings) and never to a page below; a second
    // call's banner over the view joins the round.
    QWidget* scope = this;
    // The scope widens to the parent only when the banner is visible and is a sibling of this
    // view. In any other case going round the parent would let Tab reach the pages below.
    if (const SecondaryBannerCard* banner = SecondaryIncomingCallOverlay::current();
        banner && banner->isVisible() && parentWidget() && banner->parentWidget() == parentWidget())
        scope = parentWidget();
    return cycleFocusWithin(scope, !next) || ScreenBase::focusNextPrevChild(next);
}

// Null when the view has no container, so callers test the result. Holding the shared pointer in a
// task's lambda keeps the service alive until that task is done.
std::shared_ptr<VoIPService> ActiveCallView::engine() const {
    ProviderContainer* c = container();
    return c ? voipServiceProvider.notifier(*c) : nullptr;
}

// Common parameters for the grid's controls. Without an activeColor no activeIconColor is set
// either, which leaves both to the button's own defaults; mute and the keypad toggle rely on this.
InCallControlParams ActiveCallView::controlButton(char16_t icon, const QString& label, bool isActive,
                                                  std::function<void()> onTap,
                                                  std::optional<QString> semanticLabel,
                                                  ThemedColor activeColor) {
    InCallControlParams p;
    p.icon = icon;
    p.label = label;
    p.isActive = isActive;
    p.onTap = std::move(onTap);
    p.semanticLabel = std::move(semanticLabel);
    p.activeColor = activeColor;
    p.diameter = 64;
    if (activeColor) {
        // Content on the accent takes the accent's own foreground.
        p.activeIconColor = [activeColor](const AppColors& c) {
            // The comparison is made on the resolved colours each time the button asks, so it
            // follows a theme change. The audio control passes the accent and so gets onAccent.
            return activeColor(c) == c.accent ? c.onAccent : c.background;
        };
    }
    return p;
}

// Makes the phone page's widgets once, mostly without text; the refresh functions fill in the
// labels later. That is why a change of language needs no rebuild.
void ActiveCallView::build() {
    const AppTextTheme& text = AppTheme::lightTheme().text;
    pages_ = new QStackedLayout(this);
    phonePage_ = new QWidget;
    auto* row = new QHBoxLayout(phonePage_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("activeCall.body"));
    auto* bodyColumn = new QVBoxLayout(body_);
    bodyColumn->setContentsMargins(0, 0, 0, DesignTokens::kSpace24);
    bodyColumn->setSpacing(DesignTokens::kSpace16);
    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setSpacing(0);

    // Identity.
    auto* identity = new QWidget;
    auto* id = new QVBoxLayout(identity);
    id->setContentsMargins(0, DesignTokens::kSpace24, 0, 0);
    id->setSpacing(DesignTokens::kSpace8);
    avatar_ = new CallAvatar;
    id->addWidget(avatar_, 0, Qt::AlignHCenter);
    name_ = new ElidedLabel(QString(), text.headlineSmall, &AppColors::textPrimary);
    name_->setObjectName(QStringLiteral("activeCall.name"));
    name_->setMaxLines(2);
    name_->setAlignment(Qt::AlignHCenter);
    id->addWidget(name_);
    number_ = new PhoneNumberText(QString(), &AppTextTheme::bodyLarge, TextAlign::center);
    number_->setObjectName(QStringLiteral("activeCall.number"));
    number_->setColorRole(&AppColors::textSecondary);
    id->addWidget(number_);
    status_ = new ElidedLabel(QString(), AppTextStyles::tabular(text.titleMedium), &AppColors::textSecondary);
    status_->setObjectName(QStringLiteral("activeCall.status"));
    status_->setAlignment(Qt::AlignHCenter);
    id->addWidget(status_);
    computerAudio_ = new InCallComputerAudioStatus;
    id->addWidget(computerAudio_);
    identityBanner_ = new RecordingUnavailableBanner({});
    id->addWidget(identityBanner_);
    contentLayout_->addWidget(identity);
    // The stretch takes the spare height, which keeps the identity at the top and the lower group
    // at the bottom. In a short window it shrinks to nothing and the scroll area takes over.
    contentLayout_->addStretch(1);

    // The lower group: keypad or transcript with the controls.
    lower_ = new QWidget;
    auto* lower = new QVBoxLayout(lower_);
    lower->setContentsMargins(0, DesignTokens::kSpace16, 0, 0);
    lower->setSpacing(0);
    // The keypad needs a hide callback of its own, because showing it hides the whole control
    // grid, including the toggle that opened it.
    keypad_ = new InCallKeypad([this](QChar key) { onDtmfKey(key); }, [this] { setKeypadShown(false); });
    lower->addWidget(keypad_);
    transcriptGroup_ = new QWidget;
    auto* group = new QVBoxLayout(transcriptGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(0);
    transcriptBlock_ = new QWidget;
    auto* block = new QVBoxLayout(transcriptBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(0);
    // The banner has its own scroll area inside the transcript block. refreshControls() hides that
    // area, not just the banner, so that no empty strip is left above the transcript.
    bannerScroll_ = new QScrollArea;
    bannerScroll_->setWidgetResizable(true);
    bannerScroll_->setFrameShape(QFrame::NoFrame);
    transcriptBanner_ = new RecordingUnavailableBanner({});
    bannerScroll_->setWidget(transcriptBanner_);
    block->addWidget(bannerScroll_);
    transcript_ = new LiveTranscriptView({});
    block->addWidget(transcript_, 1);
    group->addWidget(transcriptBlock_);
    group->addSpacing(DesignTokens::kSpace16);
    grid_ = new ControlGrid;
    grid_->setObjectName(QStringLiteral("activeCall.controls"));
    // The four controls start with empty parameters; refreshControls() gives them icon, label and
    // action once the call is connected.
    record_ = new InCallControlButton({}, grid_);
    record_->setObjectName(QStringLiteral("activeCall.record"));
    mute_ = new InCallControlButton({}, grid_);
    mute_->setObjectName(QStringLiteral("activeCall.mute"));
    keypadToggle_ = new InCallControlButton({}, grid_);
    keypadToggle_->setObjectName(QStringLiteral("activeCall.keypadToggle"));
    audio_ = new InCallControlButton({}, grid_);
    audio_->setObjectName(QStringLiteral("activeCall.audio"));
    group->addWidget(grid_);
    lower->addWidget(transcriptGroup_);
    contentLayout_->addWidget(lower_);
    scroll_->setWidget(content_);
    bodyColumn->addWidget(scroll_, 1);
    // A notice or the device picker stands over the controls' row: read
    // before it, though it joins the window later.
    setTabBlocks(body_, [this, identity] {
        // Handed over as a function because the notice card and the picker do not exist yet at
        // this point; their pointers are read when the order is asked for.
        return QList<QWidget*>{identity,           keypad_,        transcriptBlock_,
                               noticeCard_.data(), picker_.data(), grid_};
    });

    // Pinned actions.
    pinned_ = new QWidget;
    auto* pinned = new QVBoxLayout(pinned_);
    pinned->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, 0);
    pinned->setSpacing(DesignTokens::kSpace16);
    sendTones_ = new QPushButton;
    sendTones_->setObjectName(QStringLiteral("activeCall.sendTones"));
    sendTones_->setMinimumHeight(DesignTokens::kMinTapTarget);
    connect(sendTones_, &QPushButton::clicked, this, [this] {
        if (auto v = engine()) {
            v->confirmDtmfWait();
        }
    });
    pinned->addWidget(sendTones_, 0, Qt::AlignHCenter);
    auto* ring = new QHBoxLayout;
    ring->setSpacing(DesignTokens::kSpace24);
    ring->addStretch(1);
    // Shared by Decline and End: both hang up, whether the call is still ringing, being set up or
    // connected.
    const auto endCall = [this] {
        if (auto v = engine()) {
            v->tasks().start([v](TaskScope::Guard) { return v->hangup(); });
        }
    };
    // Icon, size, colour and action are set once here. refreshPinned() later copies these
    // parameters and changes only the texts, so what is set here stays in force.
    InCallControlParams declineParams;
    declineParams.icon = icon_glyphs::phoneHangup;
    declineParams.diameter = kActionDiameter;
    declineParams.background = [](const AppColors& c) { return c.destructive; };
    declineParams.onTap = endCall;
    decline_ = new InCallControlButton(declineParams);
    decline_->setObjectName(QStringLiteral("activeCall.decline"));
    ring->addWidget(decline_);
    InCallControlParams acceptParams;
    acceptParams.icon = icon_glyphs::phone;
    acceptParams.diameter = kActionDiameter;
    acceptParams.background = [](const AppColors& c) { return c.affirmative; };
    acceptParams.onTap = [this] {
        if (auto v = engine()) {
            v->tasks().start([v](TaskScope::Guard) { return v->answerCall(); });
        }
    };
    accept_ = new InCallControlButton(acceptParams);
    accept_->setObjectName(QStringLiteral("activeCall.accept"));
    ring->addWidget(accept_);
    ring->addStretch(1);
    pinned->addLayout(ring);
    InCallControlParams endParams;
    endParams.icon = icon_glyphs::phoneHangup;
    endParams.diameter = kActionDiameter;
    endParams.labelShown = false;
    endParams.background = [](const AppColors& c) { return c.destructive; };
    endParams.onTap = endCall;
    end_ = new InCallControlButton(endParams);
    end_->setObjectName(QStringLiteral("activeCall.end"));
    pinned->addWidget(end_, 0, Qt::AlignHCenter);
    bodyColumn->addWidget(pinned_);

    // The call takes three parts of the width and the side panel two, after the one-pixel divider
    // has had its share.
    row->addWidget(body_, 3);
    divider_ = new QWidget;
    divider_->setFixedWidth(1);
    divider_->setAutoFillBackground(true);
    row->addWidget(divider_);
    side_ = new QWidget;
    auto* sideLayout = new QVBoxLayout(side_);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(side_, 2);
    pages_->addWidget(phonePage_);

    // Both clocks must exist before the watches below, since onState() and refreshControls() use
    // them without a null check. Each tick refreshes just the part that shows its time.
    callClock_ = new CallClock([this] { refreshIdentity(); }, this);
    recordingClock_ = new CallClock([this] { refreshControls(); }, this);
    body_->installEventFilter(this);
    scroll_->viewport()->installEventFilter(this);

    watch(recordingUnavailableProvider, [this](const std::optional<RecordingUnavailableNotice>& n) {
        unavailable_ = n;
        // Before the phone page has first been shown the notice is only stored; the refresh in
        // onState() picks it up when that page appears.
        if (paneDecided_) {
            refresh();
        }
    });
    watch(voipServiceProvider, [this](const VoIPState& s) { onState(s); });
}

void ActiveCallView::retranslate() {
    if (paneDecided_) {
        refresh();
    }
}

// Without a container a null cache is passed on, so the decision then rests on the call state
// alone.
bool ActiveCallView::isPhoneCall() const {
    ProviderContainer* c = container();
    const AINumbersCache* cache = c ? c->read(aiNumbersCacheProvider).get() : nullptr;
    return inCallExperience(state_, cache) == VoIPCallExperience::phone;
}

// Collects the id from the last state and the one the service holds now, as the two can differ
// while a call is changing. When they agree the same id is in the list twice, which does no harm
// to a membership test.
QStringList ActiveCallView::callIds() const {
    QStringList ids;
    if (state_.activeCallId) {
        ids << *state_.activeCallId;
    }
    if (auto v = engine(); v && v->currentCallId()) {
        ids << *v->currentCallId();
    }
    return ids;
}

// A notice blocks a manual start only when it belongs to this call and is of a blocking kind; a
// notice left over from another call has no effect.
bool ActiveCallView::manualRecordingBlocked() const {
    return unavailable_ && callIds().contains(unavailable_->callId) && blocksManualStart(*unavailable_);
}

QString ActiveCallView::clockText() const {
    return formatTimer(callClock_ ? callClock_->seconds() : 0);
}

void ActiveCallView::onState(const VoIPState& s) {
    // Stored first, because runClocks(), isPhoneCall() and the refresh functions read state_ and
    // not the argument.
    state_ = s;
    followAddAi(s.activeCallId);
    runClocks();
    const bool ai = isConnected() && !isPhoneCall();
    // The order of the tests matters: a connected call is sorted out before ringing is looked at.
    // An outgoing call that rings is not ringingIn but connecting, as is every other state that is
    // not connected.
    const Phase phase = ai              ? Phase::aiConversation
                        : isConnected() ? Phase::connected
                        : state_.status == VoIPCallStatus::ringing && !state_.isOutgoingCall
                            ? Phase::ringingIn
                            : Phase::connecting;
    const bool turned = phase != phase_;
    phase_ = phase;
    // The focus pass is opened before the pages and buttons change, and it lives to the end of
    // this function, past the moveTo() below. parking_ is set only while the pass is being opened,
    // so that focusInEvent() does not send the keyboard straight on to a control.
    std::optional<RebuildFocus::Pass> keep;
    if (turned) {
        const QScopedValueRollback parking(parking_, true);
        keep.emplace(focus_);
    }
    if (ai) {
        // Made at the first such call and kept for later ones, so it is added to the stack only
        // once.
        if (!aiView_) {
            aiView_ = new AiConversationView;
            aiView_->setContainer(container());
            pages_->addWidget(aiView_);
        }
        // The picker is opened from the phone page's audio control, so it is closed before that
        // page gives way.
        setPickerOpen(false);
        pages_->setCurrentWidget(aiView_);
    } else {
        pages_->setCurrentWidget(phonePage_);
        // The side pane's starting state is decided once, from the window's size when the phone
        // page first appears: collapsed unless the window is wide. Later states leave
        // paneCollapsed_ alone.
        if (!paneDecided_) {
            paneDecided_ = true;
            paneCollapsed_ = windowSizeClassOf(this) != WindowSizeClass::wide;
        }
        refresh();
    }
    // Within one phase, for example when mute is toggled, the keyboard stays where the user left
    // it.
    if (!turned)
        return;
    focus_.moveTo(keyboardStart());
    // The keyboard lost with what held it (the second call's banner gone
    // as its call was taken) comes to the view that covers the window.
    if (!window()->focusWidget() && isVisible()) {
        // Focus is taken only if nothing in the window has it, so a field in use elsewhere does
        // not lose the keyboard.
        if (QWidget* start = keyboardStart(); start && start->isVisible())
            start->setFocus(handOverFocusReason());
    }
}

// Picks the control that gets the keyboard: Accept while an incoming call rings, the first control
// of the grid when connected, otherwise End. With the keypad open the grid is hidden, so End is
// the answer there too. Null means that nothing can take it.
QWidget* ActiveCallView::keyboardStart() const {
    if (aiView_ && pages_ && pages_->currentWidget() == aiView_)
        return aiView_->keyboardStart();
    const auto takes = [this](QWidget* w) {
        // isVisibleTo() asks whether the control would show if this view were shown, so the choice
        // also works before the window is on screen.
        return w && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    };
    if (takes(accept_))
        return accept_;
    if (grid_ && grid_->isVisibleTo(this)) {
        if (QWidget* first = firstFocusableControl(grid_))
            return first;
    }
    return takes(end_) ? end_ : nullptr;
}

void ActiveCallView::focusInEvent(QFocusEvent* event) {
    ScreenBase::focusInEvent(event);
    // The layer hands the keyboard to the view as the call window opens or
    // comes back; it goes on to a control, where Enter and Space press and
    // the ring shows. A rebuild parks it here on purpose.
    if (parking_ || holdsKeyboardForRebuild(this))
        return;
    QWidget* start = keyboardStart();
    if (!start)
        return;
    if (start->isVisible()) {
        start->setFocus(handOverFocusReason());
        return;
    }
    // Not on screen yet (the layout shows it on a later turn).
    {
        // The nested focus event that parking can cause must return early, or this function would
        // start over from inside itself.
        const QScopedValueRollback parking(parking_, true);
        focus_.beforeRebuild();
    }
    focus_.moveTo(start);
    focus_.afterRebuild();
}

// Watches the add-AI state of one call at a time. The old subscription is closed before anything
// else, so a late failure of the previous call raises no notice on this one.
void ActiveCallView::followAddAi(const std::optional<QString>& callId) {
    if (callId == followedCallId_) {
        return;
    }
    followedCallId_ = callId;
    addAiWatch_.close();
    lastAddAiFailure_.reset();
    ProviderContainer* c = container();
    if (!callId || !c) {
        return;
    }
    // A failure already present when the call is taken up serves as the baseline and is not
    // announced; only a later change is.
    lastAddAiFailure_ = c->read(inVelquinProvider(*callId)).failure;
    addAiWatch_ = c->listen(inVelquinProvider(*callId), this, [this](const InVelquinState& s) {
        // The same failure twice in a row gives one notice. If the state is cleared in between,
        // the stored value is cleared as well, and the next failure is shown again even if it is
        // the same.
        if (s.failure && s.failure != lastAddAiFailure_) {
            showNotice(InCallNotice{addAIFailureMessage(l10n(), *s.failure), std::nullopt, std::nullopt,
                                    *s.failure == InVelquinFailure::uncertain ? InCallNoticeTone::warning
                                                                              : InCallNoticeTone::error});
        }
        lastAddAiFailure_ = s.failure;
    });
}

// Runs on each new state. The call clock goes only with a connected call that has a start time;
// without both, the keypad is closed and the typed digits are dropped, so the next call starts
// with an empty keypad.
void ActiveCallView::runClocks() {
    if (isConnected() && state_.callStartTime) {
        callClock_->run(*state_.callStartTime);
    } else {
        if (callClock_->isRunning()) {
            callClock_->reset();
        }
        if (keypadShown_ || !typedDigits_.isEmpty()) {
            // Set directly and not through setKeypadShown(), which would refresh and fade in the
            // middle of a state change; on the phone page onState() refreshes right after this.
            keypadShown_ = false;
            typedDigits_.clear();
            keypad_->setDigits(QString());
        }
    }
    // A paused recording holds its time and does not reset it, so the label can go on showing what
    // has been recorded. Recording without a start time falls through to the reset and shows zero.
    if (state_.recordingStartTime && state_.isRecording && !state_.isPaused) {
        recordingClock_->run(*state_.recordingStartTime);
    } else if (state_.isRecording && state_.isPaused) {
        recordingClock_->hold();
    } else {
        recordingClock_->reset();
    }
}

// Brings the whole phone page in line with the stored state. New states, recording notices, a
// change of language and the keypad come through here; clock ticks take the shorter way through
// one part.
void ActiveCallView::refresh() {
    refreshIdentity();
    refreshControls();
    refreshPinned();
    refreshPicker();
    refreshSide();
    placeOverlays();
}

// This and the read-outs below give what the widgets show now, and an empty or false answer before
// build() has made them.
QString ActiveCallView::statusText() const {
    return status_ ? status_->text() : QString();
}

QString ActiveCallView::nameText() const {
    return name_ ? name_->text() : QString();
}

bool ActiveCallView::showsNumber() const {
    return number_ && number_->isVisibleTo(this);
}

QString ActiveCallView::avatarInitials() const {
    return avatar_ ? avatar_->initials() : QString();
}

// Also runs on each tick of the call clock, so it has to be cheap to repeat and must not announce
// a status that has not changed.
void ActiveCallView::refreshIdentity() {
    if (!status_) {
        return;
    }
    const AppLocalizations t = l10n();
    ProviderContainer* c = container();
    const VoIPCallExperience experience =
        inCallExperience(state_, c ? c->read(aiNumbersCacheProvider).get() : nullptr);
    const auto capability = inCallCapability(state_, experience);
    const QString rawName = state_.callDisplayName.value_or(QString());
    // The initials come from the raw name and not from the "unknown caller" text chosen below, so
    // that fallback is never turned into initials.
    avatar_->set(capability ? std::optional(capabilityIcon(*capability)) : std::nullopt,
                 inCallTone(capability), callInitials(rawName));
    avatar_->setBlank(keypadShown_);
    // A name that is itself a phone number is kept left to right; otherwise a right-to-left
    // language could move its plus sign or reorder its groups.
    const QString name =
        rawName.isEmpty() ? t.phoneUnknownCaller() : PhoneNumberService::ltrIsolateIfNumber(rawName);
    name_->setText(name);
    const bool phone = experience == VoIPCallExperience::phone;
    const bool shows = activeCallShowsNumber(phone, state_.callDisplayName, state_.callRemoteNumber);
    number_->setVisible(shows);
    // The number is dereferenced without a check, so activeCallShowsNumber() must stay false
    // whenever callRemoteNumber is empty.
    if (shows) {
        number_->setFullText(PhoneNumberService::formatForDisplay(*state_.callRemoteNumber));
    }
    const QString before = status_->text();
    status_->setText(activeCallStatusText(t, state_.status, state_.isOutgoingCall,
                                          state_.callStartTime.has_value(), clockText()));
    // The ticking clock is not read out; every other status is.
    if (status_->text() != before && !isConnected()) {
        announceAlert(status_);
    }
    computerAudio_->setVisible(state_.isLoopbackActive);
    // The same conditions under which refreshControls() shows the transcript block. That block has
    // a recording banner of its own, so the one under the name is told when the other takes its
    // place.
    const bool transcriptShown = isConnected() && state_.activeCallId && !keypadShown_;
    identityBanner_->setCallIds(callIds());
    identityBanner_->setHeld(transcriptShown);
}

void ActiveCallView::refreshControls() {
    if (!grid_) {
        return;
    }
    const AppLocalizations t = l10n();
    const bool connected = isConnected();
    lower_->setVisible(connected);
    keypad_->setVisible(connected && keypadShown_);
    transcriptGroup_->setVisible(connected && !keypadShown_);
    // The lower group is hidden by now, so the controls need no new parameters; they are filled in
    // the refresh that follows the connection.
    if (!connected) {
        return;
    }
    const bool hasCallId = state_.activeCallId.has_value();
    transcriptBlock_->setVisible(hasCallId);
    if (hasCallId) {
        const QStringList ids = callIds();
        transcriptBanner_->setCallIds(ids);
        bannerScroll_->setVisible(unavailable_ && showsBannerFor(*unavailable_, ids));
        LiveTranscriptParams p;
        p.callId = *state_.activeCallId;
        p.otherSpeaker = activeCallOtherSpeakerLabel(true, state_.callDisplayName, state_.callRemoteNumber);
        p.recordingOff = !state_.isRecording;
        // While a toggle is pending or recording is blocked the callback stays empty, so the
        // transcript has no start action to offer.
        if (!state_.isRecordingTogglePending && !manualRecordingBlocked()) {
            p.onTurnOnRecording = [this] { startRecordingGuarded(); };
        }
        transcript_->setParams(std::move(p));
    }

    // Record.
    const QString recordingClock = formatTimer(recordingClock_->seconds());
    // The time comes from the recording clock, which is why each of its ticks runs this whole
    // function.
    const RecordControl rc = recordControlFor(t, state_.isRecording, state_.isPaused, state_.isAutoRecording,
                                              state_.isRecordingTogglePending, recordingClock);
    InCallControlParams record;
    record.icon = rc.glyph;
    record.label = rc.label;
    record.semanticLabel = rc.spokenLabel;
    record.spokenValue = rc.spokenValue;
    record.tabularLabel = rc.tabularLabel;
    if (rc.filled) {
        record.background = [](const AppColors& c) { return c.destructive; };
    }
    // When the control's state allows neither a start nor a toggle, onTap stays empty. A start
    // goes through the guarded path, while pausing or resuming goes straight to the service.
    if (rc.tap == RecordControl::Tap::start) {
        record.onTap = [this] { startRecordingGuarded(); };
    } else if (rc.tap == RecordControl::Tap::toggle) {
        record.onTap = [this] {
            if (auto v = engine()) {
                v->tasks().start([v](TaskScope::Guard) { return v->toggleRecording(); });
            }
        };
    }
    record_->setParams(record);

    InCallControlParams mute =
        controlButton(state_.isMuted ? icon_glyphs::microphoneOff : icon_glyphs::microphone,
                      t.phoneActivecallviewMute(), state_.isMuted, [this] {
                          if (auto v = engine()) {
                              v->tasks().start([v](TaskScope::Guard) { return v->toggleMute(); });
                          }
                      });
    mute.toggled = state_.isMuted;
    mute_->setParams(mute);

    InCallControlParams keys =
        controlButton(icon_glyphs::dialpad, t.phoneActivecallviewKeypad(), keypadShown_, [this] {
            setPickerOpen(false);
            setKeypadShown(!keypadShown_);
        });
    keys.expanded = keypadShown_;
    keypadToggle_->setParams(keys);

    const std::optional<AudioOutputDevice> output = state_.selectedAudioOutput();
    // The control is highlighted for Bluetooth or wired output, while the picker is open or while
    // loopback is active. Any other output with the picker closed looks inactive, though its name
    // is still shown.
    const bool routed =
        output && (output->type == AudioOutputType::bluetooth || output->type == AudioOutputType::wired);
    // The output by the name the device list shows for it.
    const QString shortName = output ? output->label : QString();
    InCallControlParams audio = controlButton(
        output ? inCallOutputIcon(output->type) : icon_glyphs::volumeHigh,
        output ? shortName : t.phoneActiveCallAudio(), routed || pickerOpen_ || state_.isLoopbackActive,
        [this] {
            // The wanted state is worked out first, because setKeypadShown() can run a full
            // refresh before the picker is opened or closed.
            const bool open = !pickerOpen_;
            setKeypadShown(false);
            setPickerOpen(open);
        },
        t.phoneActiveCallAudio(), [](const AppColors& c) { return c.accent; });
    // The visible label is the device's name, while the spoken label stays the fixed audio text;
    // the device is therefore passed separately as the value.
    audio.spokenValue = shortName;
    audio.expanded = pickerOpen_;
    audio_->setParams(audio);

    // The add-AI control, made for the call it belongs to.
    ProviderContainer* c = container();
    // The button is tied to one call id when it is made, and its object name carries that id, so
    // comparing names tells whether it still fits the call. After the delete the grid holds an old
    // pointer until setItems() runs at the end of this same pass.
    if (hasCallId && (!aiButton_ ||
                      aiButton_->objectName() != QStringLiteral("inCall.aiButton.") + *state_.activeCallId)) {
        delete aiButton_;
        aiButton_ = new InCallAIButton(
            *state_.activeCallId,
            [](const AiControlFace& face) {
                return controlButton(face.glyph, face.label, face.highlighted, face.onTap, std::nullopt,
                                     [](const AppColors& c) { return c.tint; });
            },
            grid_);
        aiButton_->setObjectName(QStringLiteral("inCall.aiButton.") + *state_.activeCallId);
        aiButton_->setContainer(c);
        connect(aiButton_, &InCallAIButton::modeChanged, this, [this] { refreshControls(); });
    } else if (!hasCallId && aiButton_) {
        delete aiButton_;
        aiButton_ = nullptr;
    }
    QList<QWidget*> items{record_, mute_, keypadToggle_, audio_};
    bool addAi = false;
    if (aiButton_) {
        aiButton_->ensureBuilt();
        aiButton_->setCallState(state_);
        // activeCallId can be dereferenced here: the branches above leave aiButton_ set only when
        // the call has an id.
        addAi = c && InCallAIButton::isVisible(*c, *state_.activeCallId, state_);
        if (addAi) {
            items << aiButton_;
        }
    }
    // Four controls, or five with add-AI last. The button is kept even when it is left out of the
    // row, so its state lasts as long as the call's id.
    grid_->setItems(items, addAi);
}

void ActiveCallView::refreshPinned() {
    if (!pinned_) {
        return;
    }
    const AppLocalizations t = l10n();
    // An incoming ringing call shows Decline and Accept; every other state shows End alone, an
    // outgoing call that is still ringing included.
    const bool incomingRinging = state_.status == VoIPCallStatus::ringing && !state_.isOutgoingCall;
    sendTones_->setVisible(isConnected() && state_.isWaitingForDtmfConfirmation);
    sendTones_->setText(sendTonesLabel(t, state_.pendingDtmfExtension));
    decline_->setVisible(incomingRinging);
    accept_->setVisible(incomingRinging);
    end_->setVisible(!incomingRinging);
    // Works on a copy of the current parameters, so the icon, colour and action from build() are
    // kept and only the label follows the language.
    auto d = decline_->params();
    d.label = t.phoneActivecallviewDecline();
    decline_->setParams(d);
    auto a = accept_->params();
    a.label = t.phoneActivecallviewAccept();
    accept_->setParams(a);
    auto e = end_->params();
    e.label = t.phoneActiveCallEndCall();
    e.semanticLabel = t.phoneActiveCallEndCall();
    end_->setParams(e);
}

// Asking for the state already shown does nothing, so the fade is not repeated. The digits typed
// so far stay when the keypad is hidden and are there when it opens again.
void ActiveCallView::setKeypadShown(bool shown) {
    if (shown == keypadShown_) {
        return;
    }
    keypadShown_ = shown;
    refresh();
    // The refresh above has already swapped the two groups, so the one being faded in is visible
    // by now.
    fadeIn(shown ? static_cast<QWidget*>(keypad_) : transcriptGroup_);
}

// The digit is added to the display at once, without waiting for the service. Each key is sent in
// its own task with its own copy of the digit, and a failed send does not take it off the display.
void ActiveCallView::onDtmfKey(QChar key) {
    typedDigits_ += key;
    keypad_->setDigits(typedDigits_);
    if (auto v = engine()) {
        const QString digit(key);
        v->tasks().start([v, digit](TaskScope::Guard) { return v->sendDTMF(digit); });
    }
}

} // namespace velquin
