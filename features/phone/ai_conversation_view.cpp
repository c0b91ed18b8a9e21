/*
 * Shows a running assistant call or meeting recording: an orb, a name, a clock or recording pill,
 * the live transcript and a row of controls. onState keeps a copy of each call state, sets the two
 * clocks and calls refresh, which fills the widgets, then the controls, the picker and the side
 * panel, and places everything last. Clock ticks and picker changes come in through refresh too,
 * while audio samples go straight to the orb. Presses travel the other way, to the engine, and
 * show once it reports a new state. The widgets exist only after build, so the refreshing methods
 * check for them first.
 */
#include "features/phone/ai_conversation_view.h"

#include "core/adaptive/window_size_class.h"
#include "core/calling/calling_providers.h"
#include "core/calling/voip_service.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/services/ai_numbers_cache.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/tab_order.h"
#include "features/phone/ai_conversation_rules.h"
#include "features/phone/call_clock.h"
#include "features/phone/in_call_device_picker.h"
#include "features/phone/in_call_mappings.h"
#include "features/phone/in_call_recording_consent_sheet.h"
#include "features/phone/in_call_side_panel.h"
#include "features/phone/live_transcript_view.h"
#include "features/phone/voice_orb.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("AiConversationView");
constexpr int kOverlayMaxWidth = 400;

// The recording pill: a capsule with a red dot while recording.
class RecordingPill : public QWidget {
public:
    explicit RecordingPill(ElidedLabel* text, QWidget* parent = nullptr) : QWidget(parent), text_(text) {
        auto* row = new QHBoxLayout(this);
        // The extra 16 make room for the dot drawn in paintEvent: 8 for its diameter and 8 between
        // it and the text.
        row->setContentsMargins(12 + 16, 6, 12, 6);
        row->addWidget(text);
    }
    // Without the dot its 16 pixels are given back, so the paused text does not sit off centre in
    // the capsule.
    void setPaused(bool paused) {
        paused_ = paused;
        layout()->setContentsMargins(paused ? 12 : 12 + 16, 6, 12, 6);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColors& c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide is centred on its path; the half pixel inset keeps the whole outline inside
        // the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(c.borderStrong, 1));
        p.setBrush(c.surface);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        if (!paused_) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.destructive);
            const qreal x = layoutDirection() == Qt::RightToLeft ? width() - 12 - 4 : 12 + 4;
            p.drawEllipse(QPointF(x, height() / 2.0), 4, 4);
        }
    }

private:
    ElidedLabel* text_;
    bool paused_ = false;
};

} // namespace

AiConversationView::AiConversationView(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("aiConversation"));
    // The window's keys come to it through its controls: the keyboard the
    // call view hands it as it rises goes on to its first control. It is no
    // Tab stop of its own.
    setFocusPolicy(Qt::NoFocus);
}

// The picker may still be open, with the view filtering the whole application's events. Removing a
// filter that is not installed does nothing, so picker_ needs no check.
AiConversationView::~AiConversationView() {
    qApp->removeEventFilter(this);
}

// Looked up afresh at each use and null without a container, so callers test the result before
// they act on it.
std::shared_ptr<VoIPService> AiConversationView::engine() const {
    ProviderContainer* c = container();
    return c ? voipServiceProvider.notifier(*c) : nullptr;
}

void AiConversationView::build() {
    const AppTextTheme& text = AppTheme::lightTheme().text;
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    main_ = new QWidget;
    auto* column = new QVBoxLayout(main_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("aiConversation.body"));
    // The body can change size while the view does not, for instance when the controls grow a row,
    // so resizeEvent alone would miss it.
    body_->installEventFilter(this);
    // A child of the body outside any layout: place() sets its geometry, which lets the picker and
    // the notice lie over it as siblings.
    scrollContent_ = new QWidget(body_);
    auto* content = new QVBoxLayout(scrollContent_);
    content->setSpacing(0);
    orb_ = new VoiceOrb(160);
    content->addWidget(orb_, 0, Qt::AlignHCenter);
    content->addSpacing(DesignTokens::kSpace16);
    name_ = new ElidedLabel(QString(), text.headlineLarge, &AppColors::textPrimary);
    name_->setObjectName(QStringLiteral("aiConversation.name"));
    name_->setAlignment(Qt::AlignHCenter);
    content->addWidget(name_);
    content->addSpacing(DesignTokens::kSpace4);
    clock_ = new ElidedLabel(QString(), AppTextStyles::tabular(text.titleMedium), &AppColors::textSecondary);
    clock_->setObjectName(QStringLiteral("aiConversation.clock"));
    clock_->setAlignment(Qt::AlignHCenter);
    content->addWidget(clock_);
    pillText_ =
        new ElidedLabel(QString(), AppTextStyles::tabular(text.labelMedium), &AppColors::textSecondary);
    pill_ = new RecordingPill(pillText_);
    pill_->setObjectName(QStringLiteral("aiConversation.pill"));
    setAccessibleRole(pill_, QAccessible::StaticText);
    content->addWidget(pill_, 0, Qt::AlignHCenter);
    computerAudio_ = new InCallComputerAudioStatus;
    content->addSpacing(DesignTokens::kSpace4);
    content->addWidget(computerAudio_);
    content->addStretch(1);
    content->addSpacing(DesignTokens::kSpace24);
    transcript_ = new LiveTranscriptView({});
    content->addWidget(transcript_);
    column->addWidget(body_, 1);
    controlsBox_ = new QWidget;
    controlsBox_->setObjectName(QStringLiteral("aiConversation.controls"));
    controlsBox_->installEventFilter(this);
    column->addWidget(controlsBox_);
    // The device picker and a notice stand over the body, above the
    // controls: read before them, though they join the window later.
    setTabBlocks(main_, [this] { return QList<QWidget*>{body_, controlsBox_}; });
    row_->addWidget(main_, 5);
    divider_ = new QWidget;
    divider_->setFixedWidth(1);
    divider_->setAutoFillBackground(true);
    row_->addWidget(divider_);
    side_ = new QWidget;
    auto* side = new QVBoxLayout(side_);
    side->setContentsMargins(0, 0, 0, 0);
    row_->addWidget(side_, 0);

    // Both clocks redraw through refresh. They are separate because a recording's time is held
    // during a pause, while the call's time runs on.
    callClock_ = new CallClock([this] { refresh(); }, this);
    recordingClock_ = new CallClock([this] { refresh(); }, this);
    // A reading without a value keeps the last sample. Nothing but the orb depends on the level,
    // so a sample does not cause a full refresh.
    watch(audioLevelProvider, [this](const AsyncValue<AudioLevels>& levels) {
        if (levels.value) {
            levels_ = *levels.value;
        }
        if (orb_) {
            orb_->setLevel(aiOrbLevel(state_.isPaused, levels_));
        }
    });
    // Watching starts last, when the widgets and both clocks that onState uses are in place.
    watch(voipServiceProvider, [this](const VoIPState& s) { onState(s); });
}

void AiConversationView::onState(const VoIPState& s) {
    state_ = s;
    ProviderContainer* c = container();
    // The kind of call decides nearly everything below, so it is settled before refresh reads it;
    // without a container it is judged without the numbers cache.
    experience_ = inCallExperience(s, c ? c->read(aiNumbersCacheProvider).get() : nullptr);
    devLog(QStringLiteral("build"), kTag,
           {.payload = {{QStringLiteral("status"), voipCallStatusText(s.status)},
                        {QStringLiteral("isAIOrRecordingCall"), s.isAIOrRecordingCall},
                        {QStringLiteral("isRecording"), s.isRecording}}});
    // Three cases: running from the start time, held during a pause, and reset otherwise. A
    // recording that is not paused but has no start time yet also falls into the reset.
    if (s.isRecording && !s.isPaused && s.recordingStartTime) {
        recordingClock_->run(*s.recordingStartTime);
    } else if (s.isRecording && s.isPaused) {
        recordingClock_->hold();
    } else {
        recordingClock_->reset();
    }
    if (s.status == VoIPCallStatus::connected && s.callStartTime) {
        callClock_->run(*s.callStartTime);
    } else {
        callClock_->reset();
    }
    // Decided once, from the window's width at the first state. Deciding again on later states
    // would undo what the user opened or collapsed since.
    if (!chatDecided_) {
        chatDecided_ = true;
        chatCollapsed_ = aiChatStartsCollapsed(window()->width());
    }
    refresh();
}

QString AiConversationView::nameText() const {
    return name_ ? name_->text() : QString();
}

// Gives the time the user can see: the clock's in a call, the pill's in a meeting, and nothing
// when neither is shown. isVisibleTo asks about the path up to this view, so the answer holds even
// while the view itself is hidden.
QString AiConversationView::timeText() const {
    if (!clock_) {
        return {};
    }
    return clock_->isVisibleTo(this)  ? clock_->text()
           : pill_->isVisibleTo(this) ? pillText_->text()
                                      : QString();
}

// Rebuilds what is shown from state_, experience_ and the clocks, and may run any number of times
// with the same result. The calls at its end keep their order: place needs the final number of
// buttons, their size hints and whether the picker is visible.
void AiConversationView::refresh() {
    if (!orb_) {
        return;
    }
    const AppLocalizations t = l10n();
    const bool meeting = experience_ == VoIPCallExperience::voiceMemo;
    orb_->setState(
        aiOrbState(state_.status, state_.isPaused, state_.isAssistantSpeaking, state_.isUserSpeaking));
    // Repeated here because a pause has to bring the orb to 0 at once, without waiting for the
    // next sample.
    orb_->setLevel(aiOrbLevel(state_.isPaused, levels_));
    orb_->setColor(appIconToneOf(inCallTone(inCallCapability(state_, experience_)), this));
    name_->setText(aiDisplayName(t, experience_, state_.callDisplayName));
    // The clock and the pill exclude each other: a meeting has no clock, and anything else gets no
    // pill text further down.
    clock_->setVisible(!meeting);
    clock_->setText(formatTimer(callClock_->seconds()));
    const auto pill =
        meeting ? aiRecordingPillText(t, state_.isRecording, state_.isPaused, recordingClock_->seconds())
                : std::nullopt;
    const bool paused = state_.isRecording && state_.isPaused;
    const bool pillWasShown = pill_->isVisibleTo(this);
    pill_->setVisible(pill.has_value());
    static_cast<RecordingPill*>(pill_)->setPaused(paused);
    pillText_->setText(pill.value_or(QString()));
    pill_->setAccessibleName(pill.value_or(QString()));
    if (pill && paused && (!pillWasShown || pillText_->text() != pill_->accessibleName())) {
        announceAlert(pill_);
    }
    computerAudio_->setVisible(state_.isLoopbackActive);
    LiveTranscriptParams p;
    p.callId = state_.activeCallId.value_or(QString());
    if (!meeting) {
        p.otherSpeaker = t.speakerLabelAi();
    }
    transcript_->setParams(std::move(p));
    refreshControls();
    refreshPicker();
    refreshSide();
    place();
}

// Describes the wanted buttons first and then fits the existing ones to that list. A meeting has
// five: audio, mute, input, pause and stop. Other calls have three: audio, mute and end.
void AiConversationView::refreshControls() {
    if (!controlsBox_) {
        return;
    }
    const AppLocalizations t = l10n();
    const bool meeting = experience_ == VoIPCallExperience::voiceMemo;
    const auto tint = [](const AppColors& c) { return c.tint; };
    // Wraps an engine operation as a press handler. The engine is looked up when the button is
    // pressed, and without one the press does nothing. The work starts in the engine's task scope
    // rather than this view's, so it does not hang on the view staying open.
    const auto engineDo = [this](auto op) {
        return [this, op] {
            if (auto v = engine()) {
                v->tasks().start([v, op](TaskScope::Guard) { return op(*v); });
            }
        };
    };
    std::vector<InCallControlParams> params;
    const std::optional<AudioOutputDevice> output = state_.selectedAudioOutput();
    const bool routed =
        output && (output->type == AudioOutputType::bluetooth || output->type == AudioOutputType::wired);
    InCallControlParams audio;
    audio.icon = output ? inCallOutputIcon(output->type) : icon_glyphs::volumeHigh;
    // The output by the name the device list shows for it.
    audio.label = output ? output->label : t.phoneActiveCallAudio();
    audio.semanticLabel = t.phoneActiveCallAudio();
    audio.spokenValue = output ? output->label : QString();
    // Computer audio lights this button only outside a meeting; in a meeting it lights the
    // separate input button instead.
    audio.isActive = routed || picker_ == Picker::audio || (!meeting && state_.isLoopbackActive);
    audio.activeColor = tint;
    audio.expanded = picker_ == Picker::audio;
    audio.onTap = [this] { togglePicker(Picker::audio); };
    params.push_back(audio);

    InCallControlParams mute;
    mute.icon = state_.isMuted ? icon_glyphs::microphoneOff : icon_glyphs::microphone;
    mute.label = t.phoneAiConversationMute();
    mute.isActive = state_.isMuted;
    mute.toggled = state_.isMuted;
    mute.activeColor = tint;
    mute.onTap = engineDo([](VoIPService& v) { return v.toggleMute(); });
    params.push_back(mute);

    if (meeting) {
        InCallControlParams input;
        input.icon = state_.isLoopbackActive ? icon_glyphs::autoFix : icon_glyphs::microphone;
        input.label = t.voipServiceMicrophoneFallback();
        const auto selectedInput = state_.selectedAudioInput();
        input.spokenValue = state_.isLoopbackActive ? t.phoneActiveCallComputerAudioOn()
                            : selectedInput         ? selectedInput->label
                                                    : QString();
        input.isActive = picker_ == Picker::microphone || state_.isLoopbackActive;
        input.activeColor = tint;
        input.expanded = picker_ == Picker::microphone;
        input.onTap = [this] { togglePicker(Picker::microphone); };
        params.push_back(input);

        InCallControlParams pause;
        pause.icon = state_.isPaused ? icon_glyphs::play : icon_glyphs::pause;
        pause.label = aiPauseLabel(t, state_.isRecording, state_.isPaused, state_.isRecordingTogglePending);
        pause.isActive = state_.isPaused;
        pause.activeColor = tint;
        // While a toggle is pending, or before recording has begun, no handler is set, so a second
        // press cannot ask for another toggle on top of the first.
        if (state_.isRecording && !state_.isRecordingTogglePending) {
            pause.semanticLabel =
                state_.isPaused ? t.phoneActiveCallResumeRecording() : t.phoneActiveCallPauseRecording();
            pause.onTap = engineDo([](VoIPService& v) { return v.toggleRecording(); });
        }
        params.push_back(pause);

        InCallControlParams stop;
        stop.icon = icon_glyphs::stop;
        stop.label = t.phoneAiconversationviewStop();
        stop.semanticLabel = t.phoneActiveCallStopRecording();
        stop.background = [](const AppColors& c) { return c.destructive; };
        // Stopping a meeting recording is the same engine call as ending any other call.
        stop.onTap = engineDo([](VoIPService& v) { return v.hangup(); });
        params.push_back(stop);
    } else {
        InCallControlParams end;
        end.icon = icon_glyphs::phoneHangup;
        end.label = t.phoneActiveCallEndCall();
        end.background = [](const AppColors& c) { return c.destructive; };
        end.onTap = engineDo([](VoIPService& v) { return v.hangup(); });
        params.push_back(end);
    }
    devLog(QStringLiteral("_buildControls"), kTag,
           {.payload = {{QStringLiteral("isAIOrRecordingCall"), state_.isAIOrRecordingCall},
                        {QStringLiteral("isAutoRecording"), state_.isAutoRecording},
                        {QStringLiteral("isRecording"), state_.isRecording},
                        {QStringLiteral("isPaused"), state_.isPaused},
                        {QStringLiteral("showPauseButton"), meeting}}});
    // Needed only when buttons come or go, since the one with the keyboard may be deleted. The
    // pass lives until the method returns, after the new buttons have their contents. parking_ is
    // set just while it is made, so that focusInEvent does not send the keyboard straight on to a
    // button.
    std::optional<RebuildFocus::Pass> keep;
    if (buttons_.size() != static_cast<qsizetype>(params.size())) {
        const QScopedValueRollback parking(parking_, true);
        keep.emplace(focus_);
    }
    // Buttons are cut from the end and added there, so audio and mute keep the same widgets when
    // the kind of call changes.
    while (buttons_.size() > static_cast<qsizetype>(params.size())) {
        delete buttons_.takeLast();
    }
    while (buttons_.size() < static_cast<qsizetype>(params.size())) {
        auto* b = new InCallControlButton({}, controlsBox_);
        b->setObjectName(QStringLiteral("aiConversation.control.%1").arg(buttons_.size()));
        // A child added to a parent already on screen stays hidden until it is shown.
        b->show();
        buttons_ << b;
    }
    // The 32 are the margins of 16 on either side. place() works out the layout from the same
    // width and count, and the two must agree or the buttons would not fit their cells.
    const AiControlLayout layout =
        aiControlLayout(std::max(1, controlsBox_->width() - 32), static_cast<int>(params.size()));
    for (size_t i = 0; i < params.size(); ++i) {
        params[i].diameter = layout.buttonDiameter;
        buttons_[static_cast<qsizetype>(i)]->setParams(params[i]);
    }
    // These positions follow the order in which the buttons were pushed above. Outside a meeting,
    // index 2 is the end button, which must not count as part of the picker, hence the null.
    audioButton_ = buttons_.value(0);
    inputButton_ = meeting ? buttons_.value(2) : nullptr;
}

// The first button that is shown, enabled and reachable by Tab; null when there is none, as before
// the first state.
QWidget* AiConversationView::keyboardStart() const {
    for (InCallControlButton* b : buttons_) {
        if (b->isVisibleTo(this) && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus))
            return b;
    }
    return nullptr;
}

void AiConversationView::focusInEvent(QFocusEvent* event) {
    ScreenBase::focusInEvent(event);
    // Given the keyboard as it rises: it goes on to the first control,
    // where Enter and Space press and the ring shows.
    if (parking_ || holdsKeyboardForRebuild(this))
        return;
    // keyboardStart judges visibility relative to this view, so isVisible is asked too: the view
    // itself may not be on screen yet.
    if (QWidget* start = keyboardStart(); start && start->isVisible())
        start->setFocus(Qt::TabFocusReason);
}

void AiConversationView::refreshPicker() {
    if (!body_) {
        return;
    }
    // Out of a connected call the card is hidden but picker_ keeps its value, so the card comes
    // back if the call is connected again.
    if (!picker_ || state_.status != VoIPCallStatus::connected) {
        if (pickerCard_) {
            pickerCard_->hide();
        }
        return;
    }
    const bool meeting = experience_ == VoIPCallExperience::voiceMemo;
    InCallDevicePickerParams p;
    const bool audio = *picker_ == Picker::audio;
    // The last argument asks for inputs. The audio picker lists them too outside a meeting, where
    // no separate input button exists; in a meeting it shows outputs alone.
    fillCallDevices(p, state_, audio, !audio || !meeting);
    p.maxHeight = aiPickerMaxHeight(body_->height());
    selectDevicesOn(
        p, [this] { return engine(); }, [this] { closePicker(); });
    p.onComputerAudioChanged = [this](bool wanted) { setLoopbackGuarded(wanted); };
    p.onClose = [this] { closePicker(); };
    // The card is made on first use and then refilled, so a tick of the clock does not replace it
    // under the user's pointer.
    if (!pickerCard_) {
        pickerCard_ = new InCallDevicePicker(std::move(p), body_);
    } else {
        pickerCard_->setParams(std::move(p));
    }
    pickerCard_->show();
}

// Shows the chat beside a meeting when the window is wide enough and a chat panel is available,
// either as its rail or opened. It runs on refresh, on a resize, and when the user opens or
// collapses the chat.
void AiConversationView::refreshSide() {
    if (!side_) {
        return;
    }
    const bool applies = aiSidePanelApplies(experience_, window()->width()) && hasAskAiChatPanel();
    divider_->setVisible(applies);
    side_->setVisible(applies);
    if (!applies) {
        row_->setStretchFactor(main_, 1);
        return;
    }
    QPalette pal = divider_->palette();
    pal.setColor(QPalette::Window, AppColors::of(this).border);
    divider_->setPalette(pal);
    fillAskAiSide(
        side_, rail_, sidePanel_, chatCollapsed_, state_.activeConversationId.value_or(QString()),
        [this] {
            chatCollapsed_ = false;
            refreshSide();
        },
        [this] {
            chatCollapsed_ = true;
            // Collapsing is queued so that the panel's own handler has returned before refreshSide
            // changes the side it belongs to.
            QMetaObject::invokeMethod(
                this, [this] { refreshSide(); }, Qt::QueuedConnection);
        });
    if (chatCollapsed_) {
        // With a stretch of 0 the rail keeps its own width and the call takes the rest; the opened
        // panel below shares the width at about three to two.
        row_->setStretchFactor(main_, 5);
        row_->setStretchFactor(side_, 0);
        return;
    }
    row_->setStretchFactor(main_, 3);
    row_->setStretchFactor(side_, 2);
}

// Sets all geometry that no layout handles, from the current sizes alone, so it may be called as
// often as needed.
void AiConversationView::place() {
    if (!body_) {
        return;
    }
    const int w = body_->width();
    const int h = body_->height();
    const int orb = aiOrbDiameter(h);
    orb_->setSize(orb);
    // Keeps the content at most 600 wide and centred: a body of 1000 gets margins of 200, while
    // one of 500 would get a negative margin and takes 16.
    const int side = std::max((w - 600) / 2, 16);
    static_cast<QVBoxLayout*>(scrollContent_->layout())->setContentsMargins(side, 24, side, 16);
    transcript_->setFixedHeight(aiTranscriptHeight(h, orb));
    // The size hint depends on the orb's size, the margins and the transcript's height, so those
    // are set first. The content is never lower than the body, which lets its stretch fill the
    // space.
    scrollContent_->setGeometry(0, 0, w, std::max(h, scrollContent_->sizeHint().height()));
    // The card widgets include their shadow, so its margin is added on both sides: in a body 360
    // wide the visible card is 328. The bottom edge below is moved down by the same margin, which
    // leaves the visible card 8 above the body's end.
    const int cardWidth = std::min(kOverlayMaxWidth, std::max(0, w - 32)) + 2 * InCallCard::kShadowMargin;
    const int left = (w - cardWidth) / 2;
    int bottom = h - 8 + InCallCard::kShadowMargin;
    if (pickerCard_ && pickerCard_->isVisible()) {
        const int ph = std::min(pickerCard_->sizeHint().height(), aiPickerMaxHeight(h));
        pickerCard_->setGeometry(left, bottom - ph, cardWidth, ph);
        pickerCard_->raise();
        // The notice then stands above the picker instead of over it.
        bottom -= ph;
    }
    if (noticeCard_ && noticeCard_->isVisible()) {
        const int nh = noticeCard_->sizeHint().height();
        noticeCard_->setGeometry(left, bottom - nh, cardWidth, nh);
        noticeCard_->raise();
    }
    // Controls: cells of the layout's width in centred rows, 8 apart.
    const int x0 = 16;
    const int available = std::max(1, controlsBox_->width() - 32);
    const AiControlLayout layout = aiControlLayout(available, static_cast<int>(buttons_.size()));
    // One height for all rows, taken from the tallest button, so a longer label does not set one
    // row off from the next.
    int rowH = 0;
    for (auto* b : buttons_) {
        rowH = std::max(rowH, b->sizeHint().height());
    }
    // Division rounded up: five buttons in three columns give (5 + 2) / 3 = 2 rows.
    const int rows =
        buttons_.isEmpty() ? 0 : (static_cast<int>(buttons_.size()) + layout.columns - 1) / layout.columns;
    // 8 above, 8 between rows and 24 below: two rows of 80 make 200. A new height resizes the box
    // and the body, and eventFilter then calls place again; the rows depend on the width, so the
    // same height comes out and it settles.
    controlsBox_->setFixedHeight(8 + rows * rowH + std::max(0, rows - 1) * 8 + 24);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < buttons_.size(); ++i) {
        const int r = i / layout.columns;
        // The last row may be short and is centred by its own count. With five buttons in three
        // columns, available 220 and cells of 73, the second row holds 2 and starts at 16 + (220 -
        // 146) / 2 = 53.
        const int inRow = std::min(layout.columns, static_cast<int>(buttons_.size()) - r * layout.columns);
        const int c = i % layout.columns;
        // From right to left the order is mirrored within the row, so the first button stands at
        // its right end.
        const int visual = rtl ? inRow - 1 - c : c;
        const int rowLeft = x0 + (available - inRow * layout.cellWidth) / 2;
        buttons_[i]->setGeometry(rowLeft + visual * layout.cellWidth, 8 + r * (rowH + 8), layout.cellWidth,
                                 rowH);
    }
}

// Button sizes follow the width and the side panel follows the window, so both are refreshed
// before place uses them. A resize that comes before build is passed over.
void AiConversationView::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    if (orb_) {
        refreshControls();
        refreshSide();
        place();
    }
}

// Pressing the open picker's button closes it; pressing the other one switches over without
// closing in between.
void AiConversationView::togglePicker(Picker picker) {
    if (picker_ == picker) {
        closePicker();
        return;
    }
    picker_ = picker;
    // Watches the whole application so that a press anywhere in the view can close the picker.
    // Installing the same filter again when switching does not make it run twice.
    qApp->installEventFilter(this);
    if (auto v = engine()) {
        // Asks for the same lists that refreshPicker will show: the audio picker needs the inputs
        // as well outside a meeting.
        const bool inputs = picker == Picker::microphone || experience_ != VoIPCallExperience::voiceMemo;
        const bool outputs = picker == Picker::audio;
        refreshCallDevices(v, outputs, inputs);
    }
    refresh();
}

void AiConversationView::closePicker() {
    if (!picker_) {
        return;
    }
    // Cleared before refresh, which hides the card and unlights its button because picker_ is
    // empty.
    picker_.reset();
    qApp->removeEventFilter(this);
    refresh();
}

// Serves two purposes: closing the picker on a press outside it, and placing again when the body
// or the controls change size. It does not swallow the press, so the widget under the pointer
// still gets it.
bool AiConversationView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && picker_) {
        // The application's filter also sees events of objects that are not widgets, such as the
        // native window; the cast gives null for them and they are passed over.
        auto* w = qobject_cast<QWidget*>(watched);
        const auto within = [w](QWidget* area) { return area && (area == w || area->isAncestorOf(w)); };
        // The picker's own buttons are left out: closing on their press would let the tap that
        // follows find no picker and open it again.
        if (w && isAncestorOf(w) && !within(pickerCard_) && !within(audioButton_) && !within(inputButton_)) {
            closePicker();
        }
    }
    if ((watched == body_ || watched == controlsBox_) && event->type() == QEvent::Resize) {
        place();
    }
    return ScreenBase::eventFilter(watched, event);
}

void AiConversationView::keyPressEvent(QKeyEvent* event) {
    // Escape closes an open picker and goes no further; with none open, the base class gets the
    // key.
    if (event->key() == Qt::Key_Escape && picker_) {
        closePicker();
        event->accept();
        return;
    }
    ScreenBase::keyPressEvent(event);
}

// An empty notice takes the card away, which is how both of its handlers end. Placing is needed
// only when it is shown: it stands topmost, so nothing moves when it leaves.
void AiConversationView::showNotice(std::optional<InCallNotice> notice) {
    notice_ = std::move(notice);
    if (!body_) {
        return;
    }
    const bool shown = showInCallNotice(
        noticeCard_, notice_, body_, [this] { showNotice(std::nullopt); },
        [this] {
            // Opening the settings is started and not waited for, so the notice goes at once.
            detach(InCallRecordingGuards::openScreenRecordingSettings(container()));
            showNotice(std::nullopt);
        });
    if (shown) {
        place();
    }
}

QCoro::Task<bool> AiConversationView::requestRecordingConsent() {
    return consent_.request();
}

// Switches computer audio through the recording guards, which may ask for consent first, so the
// outcome comes later. The picker's switch lands here instead of calling the engine directly.
void AiConversationView::setLoopbackGuarded(bool enable) {
    std::shared_ptr<VoIPService> v = engine();
    if (!v) {
        return;
    }
    // The view may be destroyed while the guards wait for an answer, so the task keeps a pointer
    // that turns null with it.
    QPointer<AiConversationView> self(this);
    ProviderContainer* c = container();
    tasks().start([self, v, c, enable](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto run = InCallRecordingGuards::setLoopback(enable, v, c, consentThrough(self));
        const InCallGuardOutcome outcome = co_await run;
        // After this wait both the task's guard and the pointer are checked before anything of the
        // view is touched.
        if (!guard || !self) {
            co_return;
        }
        // An outcome with nothing to tell gives no notice, and whatever notice is already up is
        // left alone.
        if (auto notice = guardOutcomeNotice(self->l10n(), outcome,
                                             enable ? GuardedAction::enableComputerAudio
                                                    : GuardedAction::disableComputerAudio,
                                             std::nullopt)) {
            self->showNotice(std::move(notice));
        }
    });
}

} // namespace velquin
