// The conversation screen's content: the loading view, the summary view and the transcript.

#include "features/conversations/conversation_detail_parts.h"
#include "features/conversations/conversation_detail_screen.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/services/contacts_cache_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/conversations/activity_list_anchor.h"
#include "features/conversations/ask_ai_chat_panel.h"
#include "features/conversations/collected_data_panel.h"
#include "features/conversations/conversation_detail_state.h"
#include "features/conversations/conversation_rows.h"
#include "features/conversations/dashboard_screen.h"
#include "features/conversations/recording_card.h"
#include "features/conversations/transcript_view.h"
#include "features/conversations/usage_history_sheet.h"
#include "features/dashboard/action_item_tile.h"
#include "features/dashboard/recurrence_edit_dialog.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

namespace {

using conversation_detail_parts::kReadingColumn;

QWidget* transcriptSkeleton() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("transcript-skeleton"));
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(TranscriptView::kRowGap);
    const std::pair<qreal, bool> bubbles[] = {{0.7, false}, {0.5, true}, {0.6, false}};
    for (const auto& [share, atEnd] : bubbles) {
        auto* line = new SkeletonLine(std::nullopt, 48);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        // For the other speaker the spacer goes in before the line, which pushes the bubble to the
        // trailing edge. Otherwise it follows the line and the bubble stays at the leading edge.
        if (atEnd)
            row->addStretch(int((1 - share) * 100));
        row->addWidget(line, int(share * 100));
        if (!atEnd)
            row->addStretch(int((1 - share) * 100));
        l->addLayout(row);
    }
    return box;
}

} // namespace

// The summary block comes from the same builder as the loaded screen, called with true here and
// with false in renderContent, so a change to buildSummary affects both views.
QWidget* ConversationDetailScreen::buildLoadingView() {
    const AppLocalizations t = l10n();
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("loading-view"));
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16, 0);
    auto* column = new QWidget;
    column->setMaximumWidth(kReadingColumn);
    auto* l = new QVBoxLayout(column);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(DesignTokens::kSpace16);
    l->addWidget(buildSummary(true));
    auto* lines = new QWidget;
    auto* ll = new QVBoxLayout(lines);
    ll->setContentsMargins(0, 0, 0, 0);
    const AppTextStyle& body = settingsTextTheme(this).bodyMedium;
    ll->addWidget(new PendingTextLine(t.conversationSummaryInProgress(), body, 200));
    ll->addWidget(new PendingTextLine(t.conversationSummaryInProgress(), body, 200));
    auto* shortLine = new PendingTextLine(t.conversationSummaryInProgress(), body, 120);
    // The cap makes the last of the three lines end earlier than the two above it, like the end of
    // a paragraph.
    shortLine->setMaximumWidth(240);
    ll->addWidget(shortLine);
    auto* card = new SkeletonContainer(lines, QMargins(16, 16, 16, 16));
    card->setAccessibleName(QString());
    l->addWidget(card);
    l->addWidget(transcriptSkeleton());
    // The alignment keeps the column at its own size in the top leading corner. Without it the
    // layout would stretch the column over the whole cell.
    outer->addWidget(new ShimmerLoading(column), 0, Qt::AlignTop | Qt::AlignLeading);
    outer->addStretch();
    return view;
}

// Brings the column in line with the current state and can be called again at any time. The
// recording card and the transcript block are created once and then updated, while collected data,
// summary and actions are built anew on each call and swapped into place. The steps run from top
// to bottom because later blocks take their position from earlier ones.
void ConversationDetailScreen::renderContent() {
    const AppLocalizations t = l10n();
    const Json& s = source();
    // The recording card stays: its player state lives across rebuilds.
    const QString url = wire::textAt(s, "RecordingURL").value_or(QString());
    if (!url.isEmpty() && !recording_) {
        recording_ = new RecordingCard;
        QPointer<ConversationDetailScreen> self(this);
        connect(recording_, &RecordingCard::playPressed, this, [self] {
            if (!self)
                return;
            // The address is read when play is pressed, not when the card is made, because the
            // card outlives rebuilds and the record may have changed in between.
            const QString u = wire::textAt(self->source(), "RecordingURL").value_or(QString());
            self->tasks().start([self, u](TaskScope::Guard) -> QCoro::Task<void> {
                if (self)
                    co_await self->togglePlay(u);
            });
        });
        connect(recording_, &RecordingCard::seekRequested, this, [self](qint64 seconds) {
            if (self)
                self->seekTo(seconds);
        });
        columnLayout_->insertWidget(0, recording_);
    } else if (url.isEmpty() && recording_) {
        // Clearing the pointer lets a later render create a new card if an address turns up again.
        recording_->deleteLater();
        recording_ = nullptr;
    }
    // The player's state is pushed on every render, so a card created just now shows the same
    // position and duration as the screen's own fields.
    if (recording_) {
        recording_->setPlaying(isPlaying_);
        recording_->setDurationMs(durationMs_);
        recording_->setPositionMs(positionMs_);
    }
    // Swaps the widget in a slot and keeps its place. The index is read before the old widget
    // goes, and since deleteLater only acts once control returns to the event loop, the new widget
    // lands at that index and pushes the old one down until then. An empty slot is filled just
    // ahead of the column's last item, and a null next simply empties the slot.
    const auto replace = [this](QPointer<QWidget>& slot, QWidget* next) {
        const int at = slot ? columnLayout_->indexOf(slot) : -1;
        if (slot)
            slot->deleteLater();
        slot = next;
        if (!next)
            return;
        if (at >= 0)
            columnLayout_->insertWidget(at, next);
        else
            columnLayout_->insertWidget(columnLayout_->count() - 1, next);
    };
    // Blocks keep their order: recording, collected data, summary, actions, transcript.
    QWidget* collected = nullptr;
    // The type is lower-cased before the comparison, so differences in case don't hide the panel.
    if (wire::textAt(conversation_, "conversation_type").value_or(QString()).toLower() ==
        QLatin1String("inbound_ai_answered")) {
        const QString outcome = wire::textAt(conversation_, "outcome").value_or(QString());
        auto data = parseCollectedData(wire::valueAt(conversation_, "collected_data"));
        // Either an outcome or some data is enough for a panel; with neither, collected stays null
        // and an earlier panel is removed below. The test must come before the move, which gives
        // the data away.
        if (!outcome.isEmpty() || !data.empty())
            collected = new InboundCollectedDataPanel(outcome, std::move(data));
    }
    // A panel that is no longer in the column counts as absent. The next one then gets its proper
    // position from the insert below instead of the fallback near the end that replace would use.
    if (collected_ && columnLayout_->indexOf(collected_) < 0)
        collected_ = nullptr;
    // A first panel goes to index 1 below a recording card, or to index 0 without one. The other
    // cases, a new panel for an old one, a removal, or nothing on either side, are left to
    // replace.
    if (!collected_ && collected)
        columnLayout_->insertWidget(recording_ ? 1 : 0, collected), collected_ = collected;
    else
        replace(collected_, collected);
    if (!summary_) {
        summary_ = anchor_->wrap(buildSummary(false), QStringLiteral("summary"));
        columnLayout_->insertWidget(columnLayout_->count() - 1, summary_);
    } else {
        replace(summary_, anchor_->wrap(buildSummary(false), QStringLiteral("summary")));
    }
    // Nothing is built until the actions have loaded, and a null result takes away a block left
    // from an earlier render.
    QWidget* actionsBlock = actionsLoaded_ ? buildActions() : nullptr;
    if (actionsBlock)
        actionsBlock = anchor_->wrap(actionsBlock, QStringLiteral("actions"));
    // The summary must already be in the column, since the position is counted from it: with the
    // card at 0, the panel at 1 and the summary at 2, the actions go in at 3.
    if (!actionsBlock_ && actionsBlock)
        columnLayout_->insertWidget(columnLayout_->indexOf(summary_) + 1, actionsBlock),
            actionsBlock_ = actionsBlock;
    else
        replace(actionsBlock_, actionsBlock);
    // The block is built once, so the transcript view and its signal connection survive later
    // renders, and only its inputs change.
    if (!transcriptBlock_) {
        auto* block = new QWidget;
        auto* l = new QVBoxLayout(block);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        transcriptHeader_ = new AppSectionHeader(t.dashboardConversationdetailscreenTranscript());
        l->addWidget(transcriptHeader_);
        transcript_ = new TranscriptView;
        QPointer<ConversationDetailScreen> self(this);
        connect(transcript_, &TranscriptView::playFromRequested, this, [self](qint64 seconds) {
            if (self)
                self->playFrom(seconds);
        });
        l->addWidget(transcript_);
        transcriptBlock_ = anchor_->wrap(block, QStringLiteral("transcript"));
        columnLayout_->insertWidget(columnLayout_->count() - 1, transcriptBlock_);
    } else if (transcriptHeader_) {
        // Kept across renders: only its words follow a change of language.
        transcriptHeader_->titleLabel()->setText(t.dashboardConversationdetailscreenTranscript());
    }
    renderTranscript();
}

// Shows either the rows or a placeholder, never both. It does nothing before renderContent has
// made the block.
void ConversationDetailScreen::renderTranscript() {
    if (!transcript_ || !transcriptBlock_)
        return;
    const AppLocalizations t = l10n();
    auto* layout = static_cast<QVBoxLayout*>(transcriptBlock_->layout());
    if (!layout)
        layout = static_cast<QVBoxLayout*>(transcriptBlock_->findChild<QWidget*>()->layout());
    // The placeholder is built anew on each run, so the last one has to go first or they would
    // pile up under the header.
    if (transcriptPlaceholder_) {
        transcriptPlaceholder_->deleteLater();
        transcriptPlaceholder_ = nullptr;
    }
    QWidget* placeholder = nullptr;
    const Json transcript = wire::valueAt(source(), "Transcript");
    TranscriptViewInputs in;
    // A null, a value that isn't an array and an empty array all count as no stored transcript,
    // and the choice moves on to live rows.
    const bool stored = transcript.is_array() && !transcript.empty();
    const bool live =
        detail_ && (detail_->state().hasLiveContent() ||
                    (detail_->state().liveActivities && !detail_->state().liveActivities->empty()));
    // The order of the branches sets the priority. Until the actions have loaded, even a stored
    // transcript waits behind the skeleton; after that stored rows win over live ones, and the
    // text saying there is no transcript appears only when loading is over too.
    if (!actionsLoaded_) {
        placeholder = new ShimmerLoading(transcriptSkeleton());
    } else if (stored) {
        in.rows = storedTranscriptRows(transcript, source());
    } else if (live) {
        in.rows = liveTranscriptRows(detail_->state(), t, QDateTime::currentDateTimeUtc());
    } else if (isLoading_) {
        placeholder = new ShimmerLoading(transcriptSkeleton());
    } else {
        auto* none = new ElidedLabel(t.dashboardConversationdetailscreenNoTranscriptAvailable(),
                                     settingsTextTheme(this).bodyMedium, &AppColors::textSecondary);
        none->setObjectName(QStringLiteral("no-transcript"));
        placeholder = none;
    }
    if (ProviderContainer* c = container()) {
        const AsyncValue<AINumbersData>& numbers = c->read(aiNumbersProvider);
        if (numbers.value)
            if (const std::optional<AINumberEntry> def = numbers.value->defaultNumber())
                in.aiNumberDigits = digitsOf(def->number);
        // The callback holds the cache weakly, so handing it to the transcript doesn't keep the
        // cache alive. Once the cache is gone, the number itself is returned as the name.
        std::weak_ptr<ContactsCacheService> contacts = contactsCacheProvider.notifier(*c);
        in.lookup = [contacts](const QString& number) {
            if (auto cache = contacts.lock())
                return cache->lookupByPhone(number).displayName;
            return number;
        };
    }
    // Matches what playFrom demands, a ready player and an address on conversation_, so turns
    // aren't offered for seeking when a press would be ignored.
    in.seekable = playerReady_ && !wire::textAt(conversation_, "RecordingURL").value_or(QString()).isEmpty();
    transcript_->setVisible(placeholder == nullptr);
    // With a placeholder the rows are left empty, but the inputs are still passed on so that the
    // hidden view doesn't hold on to the old ones.
    transcript_->setInputs(std::move(in));
    transcript_->setCurrentIndex(isPlaying_ ? currentTurnIndex_ : std::nullopt);
    if (placeholder) {
        transcriptPlaceholder_ = placeholder;
        transcriptBlock_->layout()->addWidget(placeholder);
    }
    (void)layout;
}

} // namespace velquin
