/*
 * Shows a record button with a timer, or a review card with a player once a clip exists, and runs
 * recording, re-recording and saving for the page around it. The session holds the recording and
 * the clip, and its change callback leads to render(), which rebuilds the content from the current
 * state. The page supplies consent and saving as callbacks, receives recording and saving through
 * onState, and can lock the input with setEnabledInput(). Starting, stopping, playing and saving
 * run as detached tasks, so their results show up later through the session or a new render.
 */
#include "features/onboarding/widgets/voice_clip_recorder.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/utils/task_scope.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_glyph.h"
#include "features/auth/auth_action_button.h"
#include "features/onboarding/onboarding_page_parts.h"
#include "features/settings/settings_page.h"
#include "features/settings/voice_clip_parts.h"
#include "features/settings/voice_clip_session.h"
#include "l10n/app_localizations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velquin {

namespace {

constexpr int kRecordButton = 72;
constexpr int kRecordGlyph = 28;
// One second, matching the timer text, which shows whole seconds.
constexpr qint64 kTickMs = 1000;

} // namespace

VoiceClipRecorder::VoiceClipRecorder(VoiceClipRecorderParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)),
      session_(new VoiceClipSession(params_.fileName, params_.logTag, this)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    // The session reports more changes than the page needs. Each one renders, but report() runs
    // only when recording starts or stops, which wasRecording_ detects.
    session_->onChanged = [this] {
        if (session_->recording() != wasRecording_) {
            wasRecording_ = session_->recording();
            // Covers every end of a recording the session reports, not just a press on the button,
            // so no tick stays scheduled afterwards.
            if (!wasRecording_ && tick_) {
                Clock::instance().cancel(*tick_);
                tick_.reset();
            }
            report();
        }
        render();
    };
    // Moves the position in the existing player instead of rebuilding the content on each step.
    // The name must match player.name in render(), or the player is not found.
    session_->onPosition = [this] {
        showVoicePlayerPosition(content_, QStringLiteral("voiceClip.review"), session_->positionMs());
    };
    session_->onLimit = [this] { AppNotificationOverlay::show(this, params_.limitNotice); };
    session_->onSilent = [this] { showVoiceClipSilentNotice(this); };
}

// A scheduled tick belongs to the clock, not to this widget, so it has to be cancelled here.
VoiceClipRecorder::~VoiceClipRecorder() {
    if (tick_) {
        Clock::instance().cancel(*tick_);
    }
}

// Used by the page to lock the input while it is busy elsewhere. The page often calls this in
// answer to onState; that does not loop, because render() does not report.
void VoiceClipRecorder::setEnabledInput(bool enabled) {
    params_.enabled = enabled;
    render();
}

void VoiceClipRecorder::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        render();
    }
}

// The first show allows rendering and builds the content. Until then render() returns at once, and
// the state collected so far appears here.
void VoiceClipRecorder::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        render();
    }
}

void VoiceClipRecorder::report() {
    if (params_.onState) {
        params_.onState(session_->recording(), saving_);
    }
}

// Schedules a single update that schedules the next one itself. The chain ends when the recording
// has stopped or the widget has gone.
void VoiceClipRecorder::tick() {
    QPointer<VoiceClipRecorder> self(this);
    tick_ = Clock::instance().schedule(kTickMs, [self] {
        if (self && self->session_->recording()) {
            self->render();
            self->tick();
        }
    });
}

// One button for start and stop. Stopping is checked first, so a running recording can be ended
// even while the input is locked; only a start needs enabled input and no save in progress.
void VoiceClipRecorder::pressRecord() {
    if (session_->recording()) {
        detach(session_->stopRecording(), QStringLiteral("Voice clip stop"));
        return;
    }
    if (!params_.enabled || saving_) {
        return;
    }
    detach(runStart(), QStringLiteral("Voice clip start"));
}

// Asks for permission first, then starts the session and the timer. A refusal ends quietly without
// a message, while a failed start is logged and shown. The widget can go away during either wait,
// so self is checked after both.
QCoro::Task<void> VoiceClipRecorder::runStart() {
    QPointer<VoiceClipRecorder> self(this);
    // A start that fails once the recorder has gone still logs.
    const QString logTag = params_.logTag;
    if (params_.beforeRecord) {
        auto asking = params_.beforeRecord();
        const bool allowed = co_await std::move(asking);
        if (!allowed || !self) {
            co_return;
        }
    }
    try {
        auto starting = session_->startRecording();
        co_await std::move(starting);
        if (self) {
            // Taken after the start has finished, so time spent on the consent question does not
            // count as recorded time.
            startedMs_ = Clock::instance().elapsedMs();
            // Clears a tick left from before, so that only one chain of updates runs.
            if (tick_) {
                Clock::instance().cancel(*tick_);
            }
            tick();
            render();
        }
    } catch (...) {
        devError(QStringLiteral("Failed to start recording"), logTag, LogError::of(std::current_exception()));
        if (self) {
            AppNotificationOverlay::show(this, params_.startFailure, {.isError = true});
        }
    }
}

// Drops the clip, after which render() shows the record button again. Blocked during a save,
// because the clip is then being sent.
void VoiceClipRecorder::rerecord() {
    if (!params_.enabled || saving_) {
        return;
    }
    session_->discardClip();
}

// The clip check is a precondition of runSave(), which reads the clip without checking it again.
void VoiceClipRecorder::saveClip() {
    if (!params_.enabled || saving_ || !session_->clip()) {
        return;
    }
    detach(runSave(), QStringLiteral("Voice clip save"));
}

QCoro::Task<void> VoiceClipRecorder::runSave() {
    QPointer<VoiceClipRecorder> self(this);
    // Copied before the first wait, so the path stays valid even if the session or this widget
    // goes away during the save.
    const QString path = *session_->clip();
    saving_ = true;
    // Rendered and reported before the save callback runs, so the buttons are locked and the page
    // blocks closing from the start.
    render();
    report();
    // Keeps the error until the busy state has been cleared, so a failed save does not leave the
    // buttons locked.
    std::exception_ptr failure;
    try {
        if (params_.save) {
            auto saving = params_.save(path);
            co_await std::move(saving);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A successful save usually leaves the page, so this widget may no longer exist here.
    if (self) {
        saving_ = false;
        render();
        report();
    }
    // Passed on to the detached task started in saveClip(). It uses only a local, so it works
    // without the widget.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Builds the whole content anew from the session, saving_ and params_, so nothing has to be kept
// in step by hand. Anything changed directly on a child is lost at the next call.
void VoiceClipRecorder::render() {
    if (!shown_) {
        return;
    }
    const AppLocalizations t = AppLocalizations::of(this);
    const AppTextTheme& type = settingsTextTheme(this);
    if (content_) {
        // A click on a button inside this content can lead here while its signal is still being
        // handled, so the old content is hidden now and deleted later.
        content_->hide();
        content_->deleteLater();
    }
    auto* content = new QWidget;
    content_ = content;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const std::optional<QString> clip = session_->clip();
    if (!clip) {
        const bool recording = session_->recording();
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(DesignTokens::kSpace16);
        const QString label = recording ? t.settingsRecordStop() : t.onboardingVoicemailTapToRecord();
        auto* button = new QPushButton;
        button->setObjectName(QStringLiteral("voiceClip.record"));
        button->setProperty("variant", QStringLiteral("filled"));
        button->setFixedSize(kRecordButton, kRecordButton);
        button->setToolTip(label);
        button->setAccessibleName(label);
        // The button stays enabled during a recording whatever else is locked, since it is the way
        // to stop.
        button->setEnabled(recording || (params_.enabled && !saving_));
        auto* glyphs = new QHBoxLayout(button);
        glyphs->setContentsMargins(0, 0, 0, 0);
        auto* mark = new KitGlyph(recording ? icon_glyphs::stop : icon_glyphs::microphone, kRecordGlyph,
                                  &AppColors::onTint);
        // Lets a press on the icon reach the button beneath it.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        glyphs->addWidget(mark, 0, Qt::AlignCenter);
        QObject::connect(button, &QPushButton::clicked, this, [this] { pressRecord(); });
        h->addWidget(button);
        auto* lines = new QWidget;
        auto* lv = new QVBoxLayout(lines);
        lv->setContentsMargins(0, 0, 0, 0);
        lv->setSpacing(DesignTokens::kSpace4);
        lv->addWidget(new ElidedLabel(label, type.titleSmall, &AppColors::textPrimary));
        const qint64 limitS = VoiceClipSession::kLimitMs / 1000;
        // Whole seconds since the start, rounded down and held at the limit. Started at 5000 ms
        // and drawn at 17400 ms gives 12400 / 1000 = 12. A late tick cannot show more than the
        // limit.
        const qint64 elapsedS =
            recording ? std::min(limitS, (Clock::instance().elapsedMs() - startedMs_) / 1000) : 0;
        auto* timer = new ElidedLabel(
            recording ? t.onboardingRecordingElapsed(formatTimer(elapsedS), formatTimer(limitS))
                      : t.onboardingRecordingLimit(static_cast<int>(limitS)),
            type.bodySmall, &AppColors::textSecondary);
        timer->setObjectName(QStringLiteral("voiceClip.timer"));
        lv->addWidget(timer);
        // The button says it already.
        hideChildrenFromAccessibility(lines);
        h->addWidget(lines, 1);
        v->addWidget(row);
    } else {
        v->addWidget(new OnboardingStatusLine(params_.capturedText, icon_glyphs::checkCircle));
        v->addSpacing(DesignTokens::kSpace8);
        VoicePlayerCardParams player;
        player.context = this;
        player.name = QStringLiteral("voiceClip.review");
        player.playing = session_->playing();
        // Gives the player at least one second and at most the recording limit. A clip of 400 ms
        // is shown as 1000, and so is one whose duration is still 0.
        player.durationMs = std::clamp<qint64>(session_->durationMs(), 1000, VoiceClipSession::kLimitMs);
        player.positionMs = session_->positionMs();
        player.onPlay = [this] { detach(session_->playClip(), QStringLiteral("Voice clip playback")); };
        player.onSeek = [this](int seconds) { session_->seekSeconds(seconds); };
        v->addWidget(voicePlayerCard(player));
        v->addSpacing(DesignTokens::kSpace16);
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(DesignTokens::kSpace12);
        auto* again =
            new AuthActionButton(AuthActionButton::Kind::outlined, QStringLiteral("voiceClip.rerecord"));
        again->setObjectName(QStringLiteral("voiceClip.rerecord"));
        again->setLabel(t.onboardingVoicemailRerecord());
        again->setEnabled(params_.enabled && !saving_);
        QObject::connect(again, &QPushButton::clicked, this, [this] { rerecord(); });
        auto* save = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("voiceClip.save"));
        save->setObjectName(QStringLiteral("voiceClip.save"));
        save->setLabel(params_.saveLabel);
        save->setBusy(saving_);
        // Disabled together with the re-record button during a save, so the clip can be neither
        // sent twice nor dropped while it is being sent.
        save->setEnabled(params_.enabled && !saving_);
        QObject::connect(save, &QPushButton::clicked, this, [this] { saveClip(); });
        h->addWidget(again, 1);
        h->addWidget(save, 1);
        v->addWidget(row);
    }
    layout_->addWidget(content);
}

} // namespace velquin
