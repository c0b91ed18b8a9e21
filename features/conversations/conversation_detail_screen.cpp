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
#include "core/services/phone_number_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/section_labels.h"
#include "core/widgets/shimmer.h"
#include "core/widgets/tab_order.h"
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
constexpr int kTopInset = 100;
constexpr int kReadingColumn = 720;
constexpr int kStickyDistance = 160;
// Glyphs of the icon font that no other screen uses.
constexpr char16_t kShareGlyph = 0xF497;  // share-variant
constexpr char16_t kTrashGlyph = 0xF1C0;  // delete
constexpr char16_t kFollowGlyph = 0xF1A4; // crosshairs-gps

QToolButton* iconButton(char16_t glyph, const QString& tooltip, const QString& name) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(appIcon(glyph, &AppColors::textSecondary));
    button->setIconSize(QSize(DesignTokens::kIconMedium, DesignTokens::kIconMedium));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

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
        if (atEnd)
            row->addStretch(int((1 - share) * 100));
        row->addWidget(line, int(share * 100));
        if (!atEnd)
            row->addStretch(int((1 - share) * 100));
        l->addLayout(row);
    }
    return box;
}

std::optional<QDateTime> createdAtOf(const Json& record) {
    const std::optional<QString> text = wire::textAt(record, "CreatedAt");
    if (!text)
        return std::nullopt;
    QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(*text, Qt::ISODate);
    return at.isValid() ? std::optional(at) : std::nullopt;
}

} // namespace

Json conversationRouteRecord(const QString& id, const QVariant& extra) {
    const QVariantMap map = conversationRouteArgument(id, extra);
    const Json json =
        wire::parse(QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact).toStdString());
    return json.is_object() ? json : Json::object({{"ConversationId", sstr(id)}});
}

ConversationDetailScreen::ConversationDetailScreen(ConversationDetailArgs args, QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)), conversation_(args_.conversation) {
    setObjectName(QStringLiteral("screen.conversationDetail"));
    if (!conversation_.is_object())
        conversation_ = Json::object();
}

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
            if (auto n = weak.lock())
                n->show();
        });
}

QString ConversationDetailScreen::id() const {
    return conversationIdOf(conversation_).value_or(QString());
}

const Json& ConversationDetailScreen::source() const {
    return detailRecord_ ? *detailRecord_ : conversation_;
}

void ConversationDetailScreen::build() {
    frame_ = new QVBoxLayout(this);
    frame_->setContentsMargins(0, 0, 0, 0);
    frame_->setSpacing(0);
    dateLine_ = new QWidget;
    dateLine_->setFixedHeight(40);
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
        self->stickToBottom_ = bar->maximum() - value < kStickyDistance;
    });

    ProviderContainer* c = container();
    const QString cid = id();
    if (c) {
        scrollVisibility_ = scrollVisibilityProvider.notifier(*c);
        if (!cid.isEmpty()) {
            detail_ = conversationDetailProvider(cid).notifier(*c);
            if (detail_->state().conversation)
                detailRecord_ = detail_->state().conversation;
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
    startFetchActions();
    if (!cid.isEmpty()) {
        QTimer::singleShot(0, this, [self, cid] {
            if (!self || !self->detail_)
                return;
            std::shared_ptr<ConversationDetailNotifier> n = self->detail_;
            Json record = self->conversation_;
            self->tasks().start([n, record](TaskScope::Guard) { return n->fetchIfNeeded(record); });
        });
    }
    render();
}

void ConversationDetailScreen::onDetailState(const ConversationDetailState& previous,
                                             const ConversationDetailState& next) {
    const bool grew = previous.liveChunks.size() != next.liveChunks.size() ||
                      previous.pendingPartial != next.pendingPartial ||
                      (previous.liveActivities ? previous.liveActivities->size() : 0) !=
                          (next.liveActivities ? next.liveActivities->size() : 0);
    if (next.conversation && (!detailRecord_ || *next.conversation != *detailRecord_)) {
        anchor_->hold();
        detailRecord_ = next.conversation;
        conversation_ = *next.conversation;
        render();
    } else if (grew) {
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
        if (!api)
            throw std::runtime_error("No service client");
        const Json record = co_await api->getConversation(cid);
        if (!self)
            co_return;
        const std::optional<QString> summary = wire::textAt(record, "TranscriptSummary");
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
        const std::exception_ptr error = std::current_exception();
        devError(QStringLiteral("Failed to fetch details"), kTag, LogError::of(error));
        if (!self)
            co_return;
        self->isLoading_ = false;
        self->error_ = error;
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
                self->error_ = nullptr;
                self->render();
                self->tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
                    if (self)
                        co_await self->fetchDetails();
                });
                self->startFetchActions();
            },
            l10n().dashboardConversationdetailscreenFailedToLoadConversation(), std::nullopt,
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
    if (view_ == View::content)
        renderContent();
    placeFab();
    keepFloatingButtonCorner();
}

void ConversationDetailScreen::renderHeader() {
    const AppLocalizations t = l10n();
    const Json& s = source();
    QString title = wire::textAt(s, "Title").value_or(QString()).trimmed();
    if (title.isEmpty())
        title = t.conversationDetailDefaultTitle();
    const bool expanded = isExpandedOrLarger(this);
    const bool aiTalk = wire::textAt(conversation_, "conversation_type") == QStringLiteral("ai_talk");
    const bool showBack = !(args_.embedded && !args_.onClose) || askAiMode_;
    QStringList labels;
    if (expanded && !aiTalk && !askAiMode_)
        labels << t.dashboardConversationdetailscreenAskAi();
    if (expanded)
        labels << t.dashboardConversationdetailscreenNewAction()
               << t.dashboardConversationdetailscreenNewEvent();
    labels << t.dashboardScreenDeleteConversationConfirm();
    const std::optional<QDateTime> created = createdAtOf(s);
    const QString date = created ? formatDateTime(this, created->toLocalTime(), true) : QString();
    const QString key = QStringList{title,
                                    labels.join(u'|'),
                                    QString::number(showBack),
                                    QString::number(isPlaying_),
                                    QString::number(followPlayback_),
                                    date,
                                    QString::number(isLoading_)}
                            .join(u'\n');
    if (key == headerKey_ && header_)
        return;
    headerKey_ = key;
    menuLabels_ = labels;
    QPointer<ConversationDetailScreen> self(this);
    AppPageHeaderParams p;
    p.titleText = title;
    p.showBack = showBack;
    p.localBack = args_.embedded;
    AppBackButtonParams back;
    back.onPressed = [self] {
        if (self)
            self->goBack();
    };
    back.deferToTitleBar = !args_.embedded;
    p.leading = new AppBackButton(back);
    if (isPlaying_) {
        auto* follow =
            iconButton(kFollowGlyph, t.conversationDetailFollowPlayback(), QStringLiteral("follow-playback"));
        follow->setCheckable(true);
        follow->setChecked(followPlayback_);
        follow->setIcon(
            appIcon(kFollowGlyph, followPlayback_ ? &AppColors::tint : &AppColors::textSecondary));
        connect(follow, &QToolButton::clicked, this, [self] {
            if (self)
                self->setFollowPlayback(!self->followPlayback_);
        });
        p.actions << follow;
    }
    if (expanded && !aiTalk && !askAiMode_)
        p.overflowActions << AppHeaderAction{t.dashboardConversationdetailscreenAskAi(), icon_glyphs::autoFix,
                                             [self] {
                                                 if (self)
                                                     self->handleHeaderAction(QStringLiteral("ask_ai"));
                                             }};
    if (expanded) {
        p.overflowActions << AppHeaderAction{t.dashboardConversationdetailscreenNewAction(),
                                             icon_glyphs::playlistPlus, [self] {
                                                 if (self)
                                                     self->handleHeaderAction(QStringLiteral("action"));
                                             }};
        p.overflowActions << AppHeaderAction{t.dashboardConversationdetailscreenNewEvent(),
                                             icon_glyphs::calendarPlus, [self] {
                                                 if (self)
                                                     self->handleHeaderAction(QStringLiteral("event"));
                                             }};
    }
    p.overflowActions << AppHeaderAction{t.dashboardScreenDeleteConversationConfirm(), kTrashGlyph,
                                         [self] {
                                             if (!self)
                                                 return;
                                             self->tasks().start(
                                                 [self](TaskScope::Guard) -> QCoro::Task<void> {
                                                     if (self)
                                                         co_await self->deleteConversation();
                                                 });
                                         },
                                         true};
    auto* header = new AppPageHeader(p);
    header->setObjectName(QStringLiteral("conversation-header"));
    if (header_) {
        delete frame_->replaceWidget(header_, header);
        header_->deleteLater();
    } else {
        frame_->insertWidget(0, header);
    }
    header_ = header;

    // The date line under the title, indented to line up with it.
    QLayout* dl = dateLine_->layout();
    while (QLayoutItem* item = dl->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    dl->setContentsMargins(AppPageHeader::metadataStartInset(this, showBack, args_.embedded), 0, 16, 0);
    if (!date.isEmpty()) {
        auto* label = new ElidedLabel(date, settingsTextTheme(this).bodySmall, &AppColors::textSecondary);
        label->setObjectName(QStringLiteral("conversation-date"));
        dl->addWidget(label);
    } else if (isLoading_) {
        auto* line = new SkeletonLine(120, settingsTextTheme(this).bodySmall.lineHeight());
        dl->addWidget(new ShimmerLoading(line));
    }
    static_cast<QHBoxLayout*>(dl)->addStretch();
}

QWidget* ConversationDetailScreen::buildSummary(bool placeholder) {
    const AppLocalizations t = l10n();
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("summary"));
    auto* l = new QVBoxLayout(block);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* trailing = new QWidget;
    auto* tl = new QHBoxLayout(trailing);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    QToolButton* copy = iconButton(icon_glyphs::contentCopy, t.conversationDetailCopyConversation(),
                                   QStringLiteral("summary-copy"));
    QToolButton* share =
        iconButton(kShareGlyph, t.conversationDetailShareConversation(), QStringLiteral("summary-share"));
    QPointer<ConversationDetailScreen> self(this);
    connect(copy, &QToolButton::clicked, this, [self] {
        if (self)
            self->copyConversation();
    });
    connect(share, &QToolButton::clicked, this, [self] {
        if (self)
            self->shareConversation();
    });
    if (placeholder) {
        // Disabled and unseen, but holding their room.
        for (QToolButton* b : {copy, share}) {
            b->setEnabled(false);
            QSizePolicy keep = b->sizePolicy();
            keep.setRetainSizeWhenHidden(true);
            b->setSizePolicy(keep);
            b->hide();
        }
    }
    tl->addWidget(copy);
    tl->addWidget(share);
    shareButton_ = share;
    l->addWidget(new AppSectionHeader(t.dashboardConversationdetailscreenSummary(), trailing));
    if (placeholder)
        return block;
    const ConversationSummaryState state = conversationSummaryState(conversation_);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DesignTokens::kSpace8);
    if (state == ConversationSummaryState::pending || state == ConversationSummaryState::unavailable) {
        auto* glyph = new QToolButton;
        glyph->setEnabled(false);
        glyph->setAutoRaise(true);
        glyph->setIcon(appIcon(state == ConversationSummaryState::pending ? icon_glyphs::timerSand
                                                                          : icon_glyphs::alertCircleOutline,
                               &AppColors::textSecondary));
        glyph->setIconSize(QSize(DesignTokens::kIconSmall, DesignTokens::kIconSmall));
        glyph->setFixedSize(DesignTokens::kIconSmall, DesignTokens::kIconSmall);
        glyph->setFocusPolicy(Qt::NoFocus);
        row->addWidget(glyph, 0, Qt::AlignTop);
    }
    // The account's summary reads in its own direction: a Latin one keeps its
    // order (its closing period at its end) in a right-to-left window.
    QString summary = conversationSummaryText(conversation_, t);
    if (state == ConversationSummaryState::ready &&
        textDirectionIn(summary, Qt::RightToLeft) == Qt::LeftToRight)
        summary = PhoneNumberService::ltrIsolate(summary);
    auto* text = new ElidedLabel(summary, settingsTextTheme(this).bodyMedium,
                                 state == ConversationSummaryState::ready ? &AppColors::textPrimary
                                                                          : &AppColors::textSecondary);
    text->setObjectName(QStringLiteral("summary-text"));
    text->setMaxLines(0);

    row->addWidget(text, 1);
    l->addWidget(new AppCard(content));
    return block;
}

QWidget* ConversationDetailScreen::buildActions() {
    const AppLocalizations t = l10n();
    std::vector<const ActionResponse*> events;
    std::vector<const ActionResponse*> todos;
    for (const ActionResponse& item : actions_) {
        if (item.type == QLatin1String("event"))
            events.push_back(&item);
        else if (item.isAction())
            todos.push_back(&item);
    }
    if (events.empty() && todos.empty())
        return nullptr;
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("actions"));
    auto* l = new QVBoxLayout(block);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    QPointer<ConversationDetailScreen> self(this);
    const auto group = [&](const std::vector<const ActionResponse*>& items, const QString& title) {
        if (items.empty())
            return;
        l->addWidget(new AppSectionHeader(title));
        QList<QWidget*> rows;
        for (const ActionResponse* item : items) {
            ActionItemTileParams p;
            p.item = *item;
            p.showCategory = true;
            const QString itemId = item->id;
            p.onTap = [self, itemId] {
                if (!self)
                    return;
                for (const ActionResponse& a : self->actions_)
                    if (a.id == itemId) {
                        self->openItem(a);
                        return;
                    }
            };
            if (item->type == QLatin1String("action"))
                p.onToggleStatus = [self, itemId] {
                    if (self)
                        self->tasks().start([self, itemId](TaskScope::Guard) -> QCoro::Task<void> {
                            if (self)
                                co_await self->toggleStatus(itemId);
                        });
                };
            // The delete runs in the screen's scope: the tile goes with the next render.
            p.onDelete = [self, itemId]() -> QCoro::Task<void> {
                if (self)
                    self->tasks().start([self, itemId](TaskScope::Guard) -> QCoro::Task<void> {
                        if (self)
                            co_await self->deleteItem(itemId);
                    });
                co_return;
            };
            auto* tile = new ActionItemTile(p);
            tile->setObjectName(QStringLiteral("item-") + item->id);
            rows << tile;
        }
        l->addWidget(AppCard::group(rows, DesignTokens::kSpace16));
        l->addSpacing(DesignTokens::kSpace16);
    };
    group(events, t.dashboardConversationdetailscreenCalendarEvents());
    group(todos, t.dashboardConversationdetailscreenActionItems());
    return block;
}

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
    shortLine->setMaximumWidth(240);
    ll->addWidget(shortLine);
    auto* card = new SkeletonContainer(lines, QMargins(16, 16, 16, 16));
    card->setAccessibleName(QString());
    l->addWidget(card);
    l->addWidget(transcriptSkeleton());
    outer->addWidget(new ShimmerLoading(column), 0, Qt::AlignTop | Qt::AlignLeading);
    outer->addStretch();
    return view;
}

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
        recording_->deleteLater();
        recording_ = nullptr;
    }
    if (recording_) {
        recording_->setPlaying(isPlaying_);
        recording_->setDurationMs(durationMs_);
        recording_->setPositionMs(positionMs_);
    }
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
    if (wire::textAt(conversation_, "conversation_type").value_or(QString()).toLower() ==
        QLatin1String("inbound_ai_answered")) {
        const QString outcome = wire::textAt(conversation_, "outcome").value_or(QString());
        auto data = parseCollectedData(wire::valueAt(conversation_, "collected_data"));
        if (!outcome.isEmpty() || !data.empty())
            collected = new InboundCollectedDataPanel(outcome, std::move(data));
    }
    if (collected_ && columnLayout_->indexOf(collected_) < 0)
        collected_ = nullptr;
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
    QWidget* actionsBlock = actionsLoaded_ ? buildActions() : nullptr;
    if (actionsBlock)
        actionsBlock = anchor_->wrap(actionsBlock, QStringLiteral("actions"));
    if (!actionsBlock_ && actionsBlock)
        columnLayout_->insertWidget(columnLayout_->indexOf(summary_) + 1, actionsBlock),
            actionsBlock_ = actionsBlock;
    else
        replace(actionsBlock_, actionsBlock);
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

void ConversationDetailScreen::renderTranscript() {
    if (!transcript_ || !transcriptBlock_)
        return;
    const AppLocalizations t = l10n();
    auto* layout = static_cast<QVBoxLayout*>(transcriptBlock_->layout());
    if (!layout)
        layout = static_cast<QVBoxLayout*>(transcriptBlock_->findChild<QWidget*>()->layout());
    if (transcriptPlaceholder_) {
        transcriptPlaceholder_->deleteLater();
        transcriptPlaceholder_ = nullptr;
    }
    QWidget* placeholder = nullptr;
    const Json transcript = wire::valueAt(source(), "Transcript");
    TranscriptViewInputs in;
    const bool stored = transcript.is_array() && !transcript.empty();
    const bool live =
        detail_ && (detail_->state().hasLiveContent() ||
                    (detail_->state().liveActivities && !detail_->state().liveActivities->empty()));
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
        std::weak_ptr<ContactsCacheService> contacts = contactsCacheProvider.notifier(*c);
        in.lookup = [contacts](const QString& number) {
            if (auto cache = contacts.lock())
                return cache->lookupByPhone(number).displayName;
            return number;
        };
    }
    in.seekable = playerReady_ && !wire::textAt(conversation_, "RecordingURL").value_or(QString()).isEmpty();
    transcript_->setVisible(placeholder == nullptr);
    transcript_->setInputs(std::move(in));
    transcript_->setCurrentIndex(isPlaying_ ? currentTurnIndex_ : std::nullopt);
    if (placeholder) {
        transcriptPlaceholder_ = placeholder;
        transcriptBlock_->layout()->addWidget(placeholder);
    }
    (void)layout;
}

void ConversationDetailScreen::enterAskAiMode() {
    askAiMode_ = true;
    render();
}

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
