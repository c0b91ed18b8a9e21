// The recording player of the screen and the transcript that follows it.
#include "features/conversations/conversation_detail_screen.h"

#include "core/adaptive/window_size_class.h"
#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/desktop/call_share_formatter.h"
#include "core/errors/api_error_listen.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/logging/dev_log.h"
#include "core/media/recording_player.h"
#include "core/navigation/external_links.h"
#include "core/navigation/shell_state.h"
#include "core/router/route_table.h"
#include "core/services/actions_service.h"
#include "core/services/contacts_cache_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/conversations/activity_list_anchor.h"
#include "features/conversations/ask_ai_chat_panel.h"
#include "features/conversations/collected_data_panel.h"
#include "features/conversations/conversation_detail_state.h"
#include "features/conversations/conversation_rows.h"
#include "features/conversations/conversations_state.h"
#include "features/conversations/dashboard_screen.h"
#include "features/conversations/recording_card.h"
#include "features/conversations/transcript_view.h"
#include "features/conversations/usage_history_sheet.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/dashboard/action_item_tile.h"
#include "features/dashboard/recurrence_edit_dialog.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("ConversationDetail");

} // namespace

// The flag is part of the header's key, so the call below redraws the button while a recording
// plays.
void ConversationDetailScreen::setFollowPlayback(bool follow) {
    followPlayback_ = follow;
    renderHeader();
}

// Creates the player on first use and connects its callbacks once. A thrown error and a null
// result both give false and leave player_ empty, so the next call tries again.
bool ConversationDetailScreen::ensurePlayer() {
    if (player_)
        return true;
    try {
        player_ = makeRecordingPlayer();
    } catch (...) {
        devError(QStringLiteral("Recording player unavailable"), kTag,
                 LogError::of(std::current_exception()));
        return false;
    }
    if (!player_)
        return false;
    // The callbacks hold a guarded pointer, so a report that arrives after the screen is gone does
    // nothing.
    QPointer<ConversationDetailScreen> self(this);
    player_->onState = [self](RecordingPlayerState s) {
        if (self)
            self->onPlayerState(s);
    };
    player_->onPosition = [self](qint64 ms) {
        if (self)
            self->onPosition(ms);
    };
    // A recording that loaded but cannot be heard (no audio output) says so
    // instead of waiting at its start; the next press loads it again.
    player_->onPlaybackFailure = [self](const QString& reason) {
        if (!self)
            return;
        devError(QStringLiteral("Recording failed to play"), kTag,
                 LogError{QStringLiteral("playback"), reason});
        self->onPlayerState(RecordingPlayerState{});
        AppNotificationOverlay::show(self, self->l10n().dashboardConversationdetailscreenFailedToPlayAudio(),
                                     {.isError = true});
    };
    player_->onDuration = [self](std::optional<qint64> ms) {
        // An unknown duration is ignored and the last known one stays. The value is also kept on
        // the screen, where renderContent finds it for a new card.
        if (self && ms) {
            self->durationMs_ = *ms;
            if (self->recording_)
                self->recording_->setDurationMs(*ms);
        }
    };
    return true;
}

// Loads and plays, pauses or resumes, depending on the state. The address is passed by value
// because the coroutine can be suspended after the caller's string is gone. Errors end in the one
// handler below, which reports them only if the screen still exists.
QCoro::Task<void> ConversationDetailScreen::togglePlay(QString url) {
    if (!playerReady_)
        co_return;
    QPointer<ConversationDetailScreen> self(this);
    try {
        if (!ensurePlayer())
            throw std::runtime_error("no recording player");
        RecordingPlayer* player = player_.get();
        // A load is needed for a different address, and also for the same one when the player has
        // gone back to idle.
        if (url != loadedRecordingUrl_ || player->state().processing == PlayerProcessing::idle) {
            if (isPlaying_)
                player->stop();
            // Recordings come over https only, and never carry the session.
            if (!isPlayableRecordingUrl(url))
                throw std::runtime_error("refused recording address");
            // The load starts at positionMs_, so a seek made before anything was loaded takes
            // effect here. The screen may be destroyed during the wait, so from here on members
            // are reached only through self after it has been checked.
            co_await player->load(url, positionMs_);
            if (!self)
                co_return;
            // Recorded only after a successful load. If a new address fails, it still differs from
            // the stored one and the next press loads it again.
            self->loadedRecordingUrl_ = url;
            self->player_->play();
        } else if (isPlaying_) {
            player->pause();
        } else {
            player->play();
        }
    } catch (...) {
        if (self) {
            devError(QStringLiteral("Recording failed to play"), kTag,
                     LogError::of(std::current_exception()));
            AppNotificationOverlay::show(
                self, self->l10n().dashboardConversationdetailscreenFailedToPlayAudio(), {.isError = true});
        }
    }
}

// The position is stored even without a loaded recording, and togglePlay later passes it to the
// load: 75 seconds become 75000 ms. Only a player that isn't idle is told to seek at once.
void ConversationDetailScreen::seekTo(qint64 seconds) {
    if (!playerReady_)
        return;
    positionMs_ = seconds * 1000;
    if (player_ && player_->state().processing != PlayerProcessing::idle)
        player_->seek(positionMs_);
}

void ConversationDetailScreen::playFrom(qint64 seconds) {
    const QString url = wire::textAt(conversation_, "RecordingURL").value_or(QString());
    if (url.isEmpty() || !playerReady_)
        return;
    // Nothing loaded yet: the load itself starts at the turn.
    seekTo(seconds);
    // Playback is started only from rest, because togglePlay would pause a recording that is
    // already running. In that case the seek above is all that is needed.
    if (!isPlaying_) {
        QPointer<ConversationDetailScreen> self(this);
        tasks().start([self, url](TaskScope::Guard) -> QCoro::Task<void> {
            if (self)
                co_await self->togglePlay(url);
        });
    }
}

// The one place where isPlaying_ changes; the card, the transcript and the header are all updated
// from it.
void ConversationDetailScreen::onPlayerState(const RecordingPlayerState& s) {
    const bool wasPlaying = isPlaying_;
    // A player can still report playing when it has reached the end, so completed counts as not
    // playing.
    isPlaying_ = s.playing && s.processing != PlayerProcessing::completed;
    if (s.processing == PlayerProcessing::completed) {
        // A finished recording waits at its start.
        positionMs_ = 0;
        currentTurnIndex_.reset();
        player_->seek(0);
        player_->pause();
    }
    if (recording_) {
        recording_->setPlaying(isPlaying_);
        recording_->setPositionMs(positionMs_);
    }
    if (transcript_)
        transcript_->setCurrentIndex(isPlaying_ ? currentTurnIndex_ : std::nullopt);
    // Only a real change reaches the header, whose follow button depends on it. Other reports
    // leave it alone.
    if (wasPlaying != isPlaying_)
        renderHeader();
}

// Keeps the current turn up to date even when not playing, but the transcript is given the mark
// only during playback.
void ConversationDetailScreen::onPosition(qint64 ms) {
    const std::optional<int> index =
        findCurrentTurnIndex(wire::valueAt(conversation_, "Transcript"), wholeSeconds(ms));
    const std::optional<int> before = currentTurnIndex_;
    positionMs_ = ms;
    currentTurnIndex_ = index;
    if (recording_)
        recording_->setPositionMs(ms);
    if (transcript_)
        transcript_->setCurrentIndex(isPlaying_ ? index : std::nullopt);
    // Scrolls only when the turn changes. If reports give turns 3, 3 and 4 after turn 3, there is
    // one scroll, for turn 4, and in between the user can move the view freely.
    if (index != before && index && isPlaying_ && followPlayback_)
        scrollToTurn(*index);
}

void ConversationDetailScreen::scrollToTurn(int index) {
    if (!transcript_ || !scroll_->widget())
        return;
    // A null rectangle means there is no bubble to scroll to for this index, so the view stays
    // where it is.
    const QRect bubble = transcript_->bubbleRectForIndex(index);
    if (bubble.isNull())
        return;
    // mapTo requires the transcript to sit inside the scroll area's widget. The result is the
    // bubble's top in content coordinates, which are also those of the scroll bar.
    const int top = transcript_->mapTo(scroll_->widget(), bubble.topLeft()).y();
    // Puts the top of the bubble 30 percent down the viewport, so earlier turns stay visible above
    // it. With a top at 1000 and a height of 600 the target is 820; a top at 100 gives -80, which
    // the clamp below raises to the bar's minimum.
    const int target = top - int(scroll_->viewport()->height() * 0.3);
    QScrollBar* bar = scroll_->verticalScrollBar();
    animateScrollTo(std::clamp(target, bar->minimum(), bar->maximum()), DesignTokens::kDefaultMotionMs);
}

// Whether to stick is decided at the time of the call, not when the timer fires, so growth of the
// content in between can't change the answer.
void ConversationDetailScreen::scrollToBottomIfSticky() {
    if (!stickToBottom_)
        return;
    QPointer<ConversationDetailScreen> self(this);
    // After the new rows are laid out.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QScrollBar* bar = self->scroll_->verticalScrollBar();
        // Already at the bottom, so no animation is started.
        if (bar->maximum() - bar->value() < 1)
            return;
        self->animateScrollTo(bar->maximum(), 150);
    });
}

void ConversationDetailScreen::animateScrollTo(int value, int baseMs) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Two animations running together would both write to the bar and make it jump, so the earlier
    // one is stopped first.
    if (scrollAnimation_)
        scrollAnimation_->stop();
    const int duration = DesignTokens::motionDuration(this, baseMs);
    // With no motion wanted the bar jumps straight to the target, and no animation is created.
    if (duration <= 0) {
        bar->setValue(value);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    // Starting from the present value lets a scroll that was cut short go on from where it stands.
    animation->setStartValue(bar->value());
    animation->setEndValue(value);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QScrollBar> guard(bar);
    connect(animation, &QVariantAnimation::valueChanged, this, [guard](const QVariant& v) {
        if (guard)
            guard->setValue(v.toInt());
    });
    scrollAnimation_ = animation;
    // The animation deletes itself when it ends or is stopped, which is why each call creates a
    // new one.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace velquin
