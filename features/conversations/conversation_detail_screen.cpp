/*
 * Builds one conversation's page and decides what it shows. build() lays out the widgets once,
 * subscribes to the shared detail state and starts the fetches; later changes of mode or record go
 * through render(), which picks a page of the stack from isLoading_, error_, askAiMode_ and
 * whether source() has a title. A fetched record is handed to the shared notifier when there is
 * one and returns through onDetailState(), otherwise it is stored in the screen itself. The screen
 * can be deleted while a fetch or timer is pending, so the callbacks hold it through a QPointer
 * and test that before use.
 */
#include "features/conversations/conversation_detail_screen.h"
#include "features/conversations/conversation_detail_parts.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/api_error_listen.h"
#include "core/logging/dev_log.h"
#include "core/media/recording_player.h"
#include "core/navigation/external_links.h"
#include "core/navigation/shell_state.h"
#include "core/router/route_table.h"
#include "core/services/actions_service.h"
#include "core/services/contacts_cache_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/tab_order.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/conversations/activity_list_anchor.h"
#include "features/conversations/ask_ai_chat_panel.h"
#include "features/conversations/conversation_detail_state.h"
#include "features/conversations/conversations_state.h"
#include "features/conversations/dashboard_screen.h"
#include "features/conversations/transcript_view.h"
#include "features/conversations/usage_history_sheet.h"
#include "features/dashboard/action_item_tile.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"

#include <QJsonDocument>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

namespace {

using conversation_detail_parts::kReadingColumn;

const QString kTag = QStringLiteral("ConversationDetail");
constexpr int kTopInset = 100;

// Pixels, used twice: as the empty margin below the scrolled column, and as how near the end the
// view must be to keep following new content.
constexpr int kStickyDistance = 160;

} // namespace

Json conversationRouteRecord(const QString& id, const QVariant& extra) {
    const QVariantMap map = conversationRouteArgument(id, extra);
    const Json json =
        wire::parse(QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact).toStdString());
    // Text that does not parse to an object falls back to a record holding just the id, which is
    // enough for the screen to fetch the rest.
    return json.is_object() ? json : Json::object({{"ConversationId", sstr(id)}});
}

// conversation_ is read from args_, not from the parameter, which has been moved from by then.
// This relies on args_ being declared before conversation_ in the class.
ConversationDetailScreen::ConversationDetailScreen(ConversationDetailArgs args, QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)), conversation_(args_.conversation) {
    setObjectName(QStringLiteral("screen.conversationDetail"));
    if (!conversation_.is_object())
        conversation_ = Json::object();
}

// The notifier is shared and can outlive the screen, so its listener is taken off here; an id of 0
// means none was added. The player's callbacks are cleared before the members go, so a late report
// cannot reach a half-destroyed screen.
ConversationDetailScreen::~ConversationDetailScreen() {
    if (detail_ && detailListener_)
        detail_->removeListener(detailListener_);
    if (player_) {
        player_->onState = nullptr;
        player_->onPosition = nullptr;
        player_->onDuration = nullptr;
    }
    // Chrome hidden by scrolling comes back.
    if (!scrollVisibility_.expired())
        QTimer::singleShot(0, qApp, [weak = scrollVisibility_] {
            // The timer hangs on qApp because the screen no longer exists when it fires. It holds
            // the notifier weakly and does nothing if that has gone too.
            if (auto n = weak.lock())
                n->show();
        });
}

// Empty when the record names no conversation. build() then skips the shared state, and
// fetchDetails() returns without a request.
QString ConversationDetailScreen::id() const {
    return conversationIdOf(conversation_).value_or(QString());
}

// The shared record wins over the one the screen was opened with. The reference points into a
// member, so don't keep it across a change of record or a co_await.
const Json& ConversationDetailScreen::source() const {
    return detailRecord_ ? *detailRecord_ : conversation_;
}

// Until this has run the widget pointers are null, which is why render() and the resize and show
// handlers test stack_ first. Widgets come before subscriptions and fetches, since their callbacks
// render into them.
void ConversationDetailScreen::build() {
    frame_ = new QVBoxLayout(this);
    frame_->setContentsMargins(0, 0, 0, 0);
    frame_->setSpacing(0);
    dateLine_ = new QWidget;
    dateLine_->setFixedHeight(40);
    // A layout constructed with a widget installs itself there and is owned by it, so no pointer
    // is kept.
    new QHBoxLayout(dateLine_);
    stack_ = new QStackedWidget;
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("transcript-view"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                            kStickyDistance);
    column_ = new QWidget;
    column_->setMaximumWidth(kReadingColumn);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(DesignTokens::kSpace24);
    columnLayout_->addStretch();
    row->addWidget(column_, 1, Qt::AlignTop);
    row->addStretch(0);
    scroll_->setWidget(inner);
    stack_->addWidget(scroll_);
    frame_->addWidget(dateLine_);
    frame_->addWidget(stack_, 1);
    // The floating button's corner, kept while the button is over the column.
    buttonRoom_ = new QWidget;
    buttonRoom_->setObjectName(QStringLiteral("floating-button-room"));
    buttonRoom_->setFixedHeight(0);
    frame_->addWidget(buttonRoom_);
    // The header, made again with every change of title, is read first.
    setTabBlocks(this, [this] { return QList<QWidget*>{header_, dateLine_, stack_}; });
    anchor_ = std::make_unique<ActivityListAnchor>(scroll_);
    anchor_->setTopInset(kTopInset);

    QPointer<ConversationDetailScreen> self(this);
    QScrollBar* bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [self, bar](int value) {
        if (!self || value < bar->minimum() || value > bar->maximum())
            return;
        if (auto n = self->scrollVisibility_.lock())
            n->onScroll(value - self->anchor_->scrollCorrection());
        // Worked out again on every accepted move. With a maximum of 1000, a value of 841 leaves
        // 159 and keeps following; 840 leaves 160 and stops it.
        self->stickToBottom_ = bar->maximum() - value < kStickyDistance;
    });

    // Without a container the screen still builds, but has no shared state to listen to, and
    // fetchDetails() ends in its error path for want of a client.
    ProviderContainer* c = container();
    const QString cid = id();
    if (c) {
        scrollVisibility_ = scrollVisibilityProvider.notifier(*c);
        if (!cid.isEmpty()) {
            detail_ = conversationDetailProvider(cid).notifier(*c);
            // A record already in the shared state is taken before the first render, so a titled
            // one shows its content at once instead of the loading view.
            if (detail_->state().conversation)
                detailRecord_ = detail_->state().conversation;
            // The listener is given only the new state, so the last one is kept here for
            // comparison. It is replaced before onDetailState() runs, so a change raised during
            // that call compares against the right state.
            auto previous = std::make_shared<ConversationDetailState>(detail_->state());
            detailListener_ = detail_->addListener([self, previous](const ConversationDetailState& next) {
                if (!self)
                    return;
                const ConversationDetailState before = *previous;
                *previous = next;
                self->onDetailState(before, next);
            });
        }
        watch(conversationActionsChangedProvider, [self](const std::optional<QString>& changed) {
            if (!self || !changed)
                return;
            // The notice carries a CallSid, and only the screen whose record has the same one
            // reacts. The nullopt set below is turned away by the check above and starts no fetch.
            if (*changed != wire::textAt(self->source(), "CallSid").value_or(QString()))
                return;
            QTimer::singleShot(0, self, [self] {
                if (!self)
                    return;
                if (ProviderContainer* pc = self->container())
                    conversationActionsChangedProvider.set(*pc, std::nullopt);
                self->startFetchActions();
            });
        });
        // Labels follow the contacts and the AI numbers as they load.
        watch(contactsCacheProvider, [self](const auto&) {
            if (self && self->transcript_)
                self->renderTranscript();
        });
        watch(aiNumbersProvider, [self](const auto&) {
            if (self && self->transcript_)
                self->renderTranscript();
        });
        listens_.push_back(ApiErrorListen(*c).listenForApiErrors(aiNumbersProvider, this));
    }

    // Start order: the record, the call's items, then (after the first
    // build) the shared detail state.
    tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
        if (self)
            co_await self->fetchDetails();
    });
    // Runs as its own task beside the record's fetch, so the items may arrive before or after the
    // record.
    startFetchActions();
    if (!cid.isEmpty()) {
        QTimer::singleShot(0, this, [self, cid] {
            if (!self || !self->detail_)
                return;
            // The task captures the notifier and a copy of the record instead of the screen, so
            // what it works on stays alive if the screen is deleted meanwhile.
            std::shared_ptr<ConversationDetailNotifier> n = self->detail_;
            Json record = self->conversation_;
            self->tasks().start([n, record](TaskScope::Guard) { return n->fetchIfNeeded(record); });
        });
    }
    render();
}

void ConversationDetailScreen::onDetailState(const ConversationDetailState& previous,
                                             const ConversationDetailState& next) {
    // True for any difference, not only an increase. A missing activity list counts as 0, so going
    // from none to an empty list is no change, while going from none to two items is.
    const bool grew = previous.liveChunks.size() != next.liveChunks.size() ||
                      previous.pendingPartial != next.pendingPartial ||
                      (previous.liveActivities ? previous.liveActivities->size() : 0) !=
                          (next.liveActivities ? next.liveActivities->size() : 0);
    if (next.conversation && (!detailRecord_ || *next.conversation != *detailRecord_)) {
        // Must come before the record is replaced and rendered, while the old layout is still in
        // place.
        anchor_->hold();
        detailRecord_ = next.conversation;
        conversation_ = *next.conversation;
        render();
    } else if (grew) {
        // Reached only when the record is unchanged: render() already covers the transcript, and
        // live chunks alone don't call for rebuilding the rest of the page.
        renderTranscript();
    }
    if (grew)
        scrollToBottomIfSticky();
}

QCoro::Task<void> ConversationDetailScreen::fetchDetails() {
    const QString cid = id();
    devLog(QStringLiteral("Fetching details"), kTag, {.payload = {{QStringLiteral("id"), cid}}});
    if (cid.isEmpty()) {
        devError(QStringLiteral("No conversation ID found"), kTag);
        co_return;
    }
    QPointer<ConversationDetailScreen> self(this);
    try {
        ProviderContainer* c = container();
        std::shared_ptr<ApiClient> api = c ? c->read(apiClientProvider) : nullptr;
        // Thrown inside the try so that a missing client ends in the same error view as a failed
        // request.
        if (!api)
            throw std::runtime_error("No service client");
        const Json record = co_await api->getConversation(cid);
        if (!self)
            co_return;
        const std::optional<QString> summary = wire::textAt(record, "TranscriptSummary");
        // Logs whether there is a summary and how long it is, never its text.
        devLog(QStringLiteral("Fetch details success"), kTag,
               {.payload = {{QStringLiteral("id"), cid},
                            {QStringLiteral("hasSummary"), wire::has(record, "TranscriptSummary")},
                            {QStringLiteral("summaryLength"), summary ? int(summary->size()) : 0}}});
        if (self->detail_)
            self->detail_->applyFetchedConversation(record);
        else
            self->conversation_ = record;
        self->isLoading_ = false;
        self->render();
    } catch (...) {
        // Kept as an exception_ptr because the error view is built from it after this handler has
        // ended.
        const std::exception_ptr error = std::current_exception();
        devError(QStringLiteral("Failed to fetch details"), kTag, LogError::of(error));
        if (!self)
            co_return;
        self->isLoading_ = false;
        self->error_ = error;
        // The error view appears only for a record without a title; one opened with its title
        // keeps its content.
        self->render();
    }
}

void ConversationDetailScreen::startFetchActions() {
    QPointer<ConversationDetailScreen> self(this);
    tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
        if (self)
            co_await self->fetchActions();
    });
}

// The loading and ask-AI pages are built at first use and kept, so a chat survives leaving the
// mode and coming back. The error page is made anew each time, because it is built around the
// current error_.
void ConversationDetailScreen::setView(View view) {
    view_ = view;
    QWidget* target = scroll_;
    if (view == View::loading) {
        if (!loadingView_) {
            loadingView_ = buildLoadingView();
            stack_->addWidget(loadingView_);
        }
        target = loadingView_;
    } else if (view == View::error) {
        if (errorView_)
            errorView_->deleteLater();
        QPointer<ConversationDetailScreen> self(this);
        auto* error = new RecoveryErrorView(
            error_,
            [self] {
                if (!self)
                    return;
                self->isLoading_ = true;
                // fetchDetails() does not clear error_ when it succeeds, so the old error has to
                // be dropped here before the retry.
                self->error_ = nullptr;
                self->render();
                self->tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
                    if (self)
                        co_await self->fetchDetails();
                });
                self->startFetchActions();
            },
            &AppLocalizations::dashboardConversationdetailscreenFailedToLoadConversation, std::nullopt,
            QMargins(16, 16, 16, 16));
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("error-view"));
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16, 0);
        error->setMaximumWidth(kReadingColumn);
        // The reading column's whole width: aligned sideways, the view would
        // shrink to its narrowest and its wrapped lines run into each other.
        l->addWidget(error, 0, Qt::AlignTop);
        l->addStretch();
        errorView_ = box;
        stack_->addWidget(box);
        target = box;
    } else if (view == View::askAi) {
        if (!askAi_) {
            AskAiChatPanelArgs a;
            a.conversationId = conversationIdOf(source()).value_or(QString());
            a.isLiveCall = false;
            a.showHeader = false;
            a.autofocus = true;
            askAi_ = new AskAiChatPanel(a);
            askAi_->setObjectName(QStringLiteral("ask-ai-chat-view"));
            stack_->addWidget(askAi_);
        }
        target = askAi_;
    }
    if (stack_->currentWidget() != target)
        stack_->setCurrentWidget(target);
}

// Without a title, loading and then error come before ask-AI mode; with one, both are passed over.
// A titled row that is still loading therefore shows its content, or the chat if that mode is on.
void ConversationDetailScreen::render() {
    if (!stack_)
        return;
    const bool hasTitle = wire::has(source(), "Title");
    if (isLoading_ && !hasTitle)
        setView(View::loading);
    else if (error_ && !hasTitle)
        setView(View::error);
    else if (askAiMode_)
        setView(View::askAi);
    else
        setView(View::content);
    renderHeader();
    // Hidden content is not rebuilt, so leaving ask-AI mode has to render again, as goBack() does.
    if (view_ == View::content)
        renderContent();
    placeFab();
    keepFloatingButtonCorner();
}

void ConversationDetailScreen::enterAskAiMode() {
    askAiMode_ = true;
    render();
}

// Peels off one layer per call: ask-AI mode first, then the embedding pane's onClose, and for a
// routed screen the navigation. Escape takes the same path.
void ConversationDetailScreen::goBack() {
    if (askAiMode_) {
        askAiMode_ = false;
        render();
    } else if (args_.onClose) {
        args_.onClose();
    } else {
        BackNavigation::popOrGo(this, QStringLiteral("/dashboard"));
    }
}

void ConversationDetailScreen::retranslate() {
    headerKey_.clear();
    if (loadingView_) {
        loadingView_->deleteLater();
        // deleteLater() leaves the widget alive until the event loop runs, so the pointer is
        // cleared by hand; otherwise setView() could show the page that is about to go.
        loadingView_ = nullptr;
    }
    if (summary_)
        render();
    else
        renderHeader();
}

void ConversationDetailScreen::retheme() {
    headerKey_.clear();
    render();
}

void ConversationDetailScreen::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    // The menu's entries and the action button follow the window's size class.
    if (stack_) {
        renderHeader();
        placeFab();
        keepFloatingButtonCorner();
    }
}

void ConversationDetailScreen::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    if (stack_)
        keepFloatingButtonCorner();
}

void ConversationDetailScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        goBack();
        // goBack() may close the screen, so nothing but the event is touched after it.
        event->accept();
        return;
    }
    ScreenBase::keyPressEvent(event);
}

void registerConversationDetailScreen() {
    registerAskAiChatPanel();
    registerUsageHistorySheet();
    bindRouteBuilder(QStringLiteral("/conversation/:id"), [](const RouteState& route) {
        const QString id = route.pathParameter(QStringLiteral("id"));
        // No onClose is given here, so on a routed screen goBack() ends in popOrGo() with
        // "/dashboard" as its target.
        return new ConversationDetailScreen({.conversation = conversationRouteRecord(id, route.extra)});
    });
    setConversationDetailBuilder([](const Json& conversation, std::function<void()> onClose) -> QWidget* {
        ConversationDetailArgs args;
        args.conversation = conversation;
        args.embedded = true;
        args.onClose = onClose;
        // The screen clears the pane's selection itself once the row is gone.
        args.onDeleted = [] {};
        return new ConversationDetailScreen(std::move(args));
    });
}

} // namespace velquin
