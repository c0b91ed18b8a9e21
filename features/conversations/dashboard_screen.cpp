/*
 * Shows the conversations list with its header, its search results and, in a wide window, a detail
 * pane beside them. build() makes the views and subscribes to the providers; later changes of the
 * list or the search arrive in onState(), which picks the body to show, brings the header up to
 * date and may select the first row. User actions run the other way, as tasks on the notifiers,
 * whose new state comes back through the same watches. The conversation in the pane lives in
 * selectedConversationProvider: code that opens or closes it sets that provider, and its watch
 * changes the pane and the highlight. Many callbacks can outlive the screen, so they hold a
 * QPointer or weak_ptr and test it first.
 */
#include "features/conversations/dashboard_screen.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/adaptive/window_size_class.h"
#include "core/auth/user_scoped_providers.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/api_error_listen.h"
#include "core/errors/error_utils.h"
#include "core/router/app_router.h"
#include "core/services/contacts_cache_service.h"
#include "core/shared/conversations_search_state.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/glass/glass_header_page.h"
#include "core/widgets/list_row_accessibility.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/search_bar_widget.h"
#include "features/conversations/activity_header.h"
#include "features/conversations/activity_list_anchor.h"
#include "features/conversations/conversation_filter_sheet.h"
#include "features/conversations/conversation_rows.h"
#include "features/conversations/first_use_guide.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace velquin {

// Holds the map of the conversation in the detail pane, or none. The map may be a whole list item
// or, after a search hit, just its "ConversationId", so a reader cannot count on other keys.
const StateProvider<std::optional<Json>>
    selectedConversationProvider(QStringLiteral("selectedConversationProvider"),
                                 [](Ref&) { return std::optional<Json>(); });

namespace {

// Must stand below the provider: objects in one source file are initialised in the order of their
// definitions, and this one takes the provider as its argument.
const UserScopedRegistration selectedConversationReset(selectedConversationProvider);

// A static inside the function exists from the first call on, whatever the order in which other
// files start up. It is empty until setConversationDetailBuilder() fills it, and an empty builder
// means there is no detail pane: opening a row then uses the router even in a wide window.
ConversationDetailBuilder& detailBuilder() {
    static ConversationDetailBuilder builder;
    return builder;
}

// Translates the notifier's state for the paged list model. The cursor and hasMore pass through
// unchanged.
PagedListState<Conversation> listState(const ConversationsState& s) {
    PagedListState<Conversation> out;
    out.items = s.items;
    out.cursor = s.nextCursor;
    out.hasMore = s.hasMore;
    // A refresh of the list is not passed on as loading; the first load and a further page are.
    out.isLoading = s.isLoading && !s.isRefreshing;
    // With rows shown a failure is a notification; alone it has its own view.
    out.error = s.items.empty() ? s.error : nullptr;
    return out;
}

// The search's two flags, for a new search and for a further page, become one. An error is passed
// on only without results, by the same rule as above.
PagedListState<ConversationSearchResult> searchListState(const ConversationsSearchState& s) {
    PagedListState<ConversationSearchResult> out;
    out.items = s.results;
    out.cursor = s.nextCursor;
    out.hasMore = s.hasMore;
    out.isLoading = s.isLoading || s.isLoadingMore;
    out.error = s.results.empty() ? s.error : nullptr;
    return out;
}

// Reads "ConversationId" alone, unlike Conversation::id, which falls back to "SK". This matches
// removeItem(), so a row known by its sort key gives an empty id here and is offered no delete.
QString idField(const Json& map) {
    return conversationIdField(map);
}

// A list column narrower than this (beside the detail pane in a small
// window) gives its rows a card tile's narrow sides: 24 px more for the
// texts, so a caller's number and the time read whole beside each other.
constexpr int kNarrowColumn = 360;

// The list may still be null, since the presenter is set up before its view is made; the row then
// keeps its normal sides. The viewport's width is used because it is the room the rows really
// have.
RichRow inColumn(RichRow row, const PaginatedListView* list) {
    row.narrowSides = list && list->listView()->viewport()->width() < kNarrowColumn;
    return row;
}

// The swipe's delete for assistive technology: the row menu's item, asking first.
ListRowAction deleteRowAction(DashboardScreen* screen, std::function<QString(int row)> idAt) {
    // The id is looked up from the row when the action runs, not when it is installed, because
    // rows move as the list changes. A row with an empty id does not offer the action.
    return {.name = [](const AppLocalizations& t) { return t.dashboardScreenDeleteConversationConfirm(); },
            .run = [screen, idAt](const QModelIndex& index) { screen->confirmDelete(idAt(index.row())); },
            .offered = [idAt](const QModelIndex& index) { return !idAt(index.row()).isEmpty(); }};
}

} // namespace

// Details already shown are not rebuilt; the new builder is used the next time showDetail() makes
// one.
void setConversationDetailBuilder(ConversationDetailBuilder builder) {
    detailBuilder() = std::move(builder);
}

// A first result takes precedence, even when its own source turns out to be none; args.source is
// then not looked at.
std::optional<QString> dashboardActivitySource(const DashboardScreenArgs& args) {
    if (args.firstResult)
        return first_result_handoff::source(*args.firstResult);
    return activitySourceType(args.source);
}

// Just stores the arguments. Providers are not touched before build(), which needs the container.
DashboardScreen::DashboardScreen(DashboardScreenArgs args, QWidget* parent)
    : ScreenBase(parent), args_(std::move(args)) {
    setObjectName(QStringLiteral("DashboardScreen"));
    // Its keys (F5, Escape) reach it from the controls inside; as a Tab stop
    // of its own it would be an empty container to a reader.
    setFocusPolicy(Qt::ClickFocus);
}

DashboardScreen::~DashboardScreen() = default;

// Worked out anew on each call, so a resized window counts from the next call on without anything
// to reset.
bool DashboardScreen::wide() const {
    return windowSizeClassOf(this) >= WindowSizeClass::expanded;
}

// Without a container nothing is built and the members stay unset, which is why other methods test
// them. The order matters: lists first, then the layout and header that surround them, then the
// watches, whose handlers use all of these, and at last one onState() for the state already there.
void DashboardScreen::build() {
    ProviderContainer* c = container();
    if (!c)
        return;
    notifier_ = conversationsProvider.notifier(*c);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* headerBlock = new QWidget;
    headerBlock->setObjectName(QStringLiteral("activity.header_block"));
    auto* headerColumn = new QVBoxLayout(headerBlock);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(0);
    headerColumn_ = headerColumn;

    stack_ = new QStackedWidget;
    stack_->setObjectName(QStringLiteral("dashboard.bodies"));

    // The list.
    QPointer<DashboardScreen> self(this);
    PagedListAdapter<Conversation>::Presenter presenter;
    // An item without an id is identified by the address of its shared map, in hexadecimal. Copies
    // of the item share the map and so keep the identity, while the same conversation read from a
    // new answer counts as a new row.
    presenter.id = [](const Conversation& c) {
        return c.id ? *c.id : QStringLiteral("conv:") + QString::number(quintptr(c.json.get()), 16);
    };
    presenter.rich = [self](const Conversation& c) {
        if (!self)
            return RichRow{};
        const AppLocalizations t = localizationsOrEnglish(self.data());
        std::shared_ptr<ContactsCacheService> contacts;
        if (ProviderContainer* pc = self->container())
            contacts = contactsCacheProvider.notifier(*pc);
        // A selected row is marked only in a wide window, where the pane shows it. Both sides use
        // "ConversationId", as selectedId_ is filled through idField() too.
        const bool selected = self->wide() && self->selectedId_ && idField(c.map()) == *self->selectedId_;
        return inColumn(conversationRichRow(self.data(), t, c.map(), contacts.get(), selected), self->list_);
    };
    model_ = new PagedListAdapter<Conversation>(presenter, this);
    model_->setMessageContext(this);
    // The model's callbacks hold the notifier weakly, so they do not keep it alive and do nothing
    // once it is gone.
    std::weak_ptr<ConversationsNotifier> weak = notifier_;
    model_->setLoadMore([this, weak] {
        if (auto n = weak.lock())
            tasks().start([n](TaskScope::Guard) { return n->loadMore(); });
    });
    // A failed page is asked for again through loadMore(), not refresh(), which would begin again
    // at the first page.
    model_->setRetry([this, weak] {
        if (auto n = weak.lock())
            tasks().start([n](TaskScope::Guard) { return n->loadMore(); });
    });
    list_ = new PaginatedListView;
    list_->setObjectName(QStringLiteral("dashboard.list"));
    list_->setAccessibleListName([](const AppLocalizations& t) { return t.activityViewConversations(); });
    list_->setModel(model_);
    list_->setNearEndDistance(200);
    // Thousands of conversations: the first rows show at once, the rest are
    // laid out a batch per turn of the event loop.
    list_->listView()->setLayoutMode(QListView::Batched);
    list_->setOnRefresh([self]() -> QCoro::Task<void> {
        if (self)
            co_await self->onRefresh();
    });
    RichRowDelegate::attach(list_->listView());
    list_->listView()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The view gets its key presses before this screen does, so the Delete key is caught in
    // eventFilter().
    list_->listView()->installEventFilter(this);
    // A scroll area reports this position in its viewport's coordinates, so the viewport maps it
    // to the screen and indexAt() takes it as it is.
    connect(list_->listView(), &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        showRowMenu(list_->listView()->viewport()->mapToGlobal(pos), list_->listView()->indexAt(pos));
    });
    auto open = [this](const QModelIndex& index) {
        if (const Conversation* c = model_->itemAt(index.row()))
            openConversation(c->map());
    };
    connect(list_->listView(), &QListView::activated, this, open);
    connect(list_->listView(), &QListView::clicked, this, open);
    // A row that holds no item gives an empty id, which deleteRowAction() takes as nothing to
    // offer.
    installListRowAccessibility(list_->listView(), {deleteRowAction(this, [this](int row) {
                                    const Conversation* c = model_->itemAt(row);
                                    return c ? idField(c->map()) : QString();
                                })});
    // Rows are recognised by their stable id instead of their number, because an insert at the top
    // shifts each number below it.
    anchor_ = std::make_unique<ActivityListAnchor>(list_->listView(), PagedListModel::StableIdRole);

    // The search results.
    PagedListAdapter<ConversationSearchResult>::Presenter searchPresenter;
    searchPresenter.id = [](const ConversationSearchResult& r) { return r.conversationId; };
    searchPresenter.rich = [self](const ConversationSearchResult& r) {
        if (!self)
            return RichRow{};
        const AppLocalizations t = localizationsOrEnglish(self.data());
        // A search hit is rewritten with the keys a conversation from the service carries, so the
        // same function draws both kinds of row. Optional fields are left out when the hit lacks
        // them, not written as empty texts.
        Json map{{"ConversationId", r.conversationId.toStdString()},
                 {"CreatedAt", r.createdAt.toString(Qt::ISODateWithMs).toStdString()}};
        if (r.title)
            map["Title"] = r.title->toStdString();
        if (r.summary)
            map["TranscriptSummary"] = r.summary->toStdString();
        if (r.type)
            map["conversation_type"] = r.type->toStdString();
        if (r.actor)
            map["Actor"] = r.actor->toStdString();
        std::shared_ptr<ContactsCacheService> contacts;
        if (ProviderContainer* pc = self->container())
            contacts = contactsCacheProvider.notifier(*pc);
        // Hits are drawn unselected, also when the conversation in the pane is among them.
        return inColumn(conversationRichRow(self.data(), t, map, contacts.get(), false), self->searchList_);
    };
    searchModel_ = new PagedListAdapter<ConversationSearchResult>(searchPresenter, this);
    searchModel_->setMessageContext(this);
    auto search = conversationsSearchProvider.notifier(*c);
    std::weak_ptr<ConversationsSearchNotifier> weakSearch = search;
    searchModel_->setLoadMore([this, weakSearch] {
        if (auto s = weakSearch.lock())
            tasks().start([s](TaskScope::Guard) { return s->loadMore(); });
    });
    // Unlike the list above, a retry here runs the whole search again instead of asking for the
    // next page.
    searchModel_->setRetry([this, weakSearch] {
        if (auto s = weakSearch.lock())
            tasks().start([s](TaskScope::Guard) { return s->search(); });
    });
    searchList_ = new PaginatedListView;
    searchList_->setObjectName(QStringLiteral("dashboard.search"));
    searchList_->setAccessibleListName(
        [](const AppLocalizations& t) { return t.activityViewConversations(); });
    searchList_->setModel(searchModel_);
    RichRowDelegate::attach(searchList_->listView());
    // Makes the view for a search without results. A widget has to be returned in each case, so
    // without a screen or container it is an empty state with no texts.
    searchList_->setEmptyBuilder([self](QWidget* p) {
        EmptyStateParams params;
        const AppLocalizations t = localizationsOrEnglish(p);
        if (!self || !self->container())
            return static_cast<QWidget*>(new EmptyState(params, p));
        auto search = conversationsSearchProvider.notifier(*self->container());
        const QString query = search->state().fullTextQuery.trimmed();
        // An empty query here means that filters alone found nothing, so there is no text to quote
        // in the title.
        params.title = query.isEmpty() ? t.dashboardFilteredEmpty() : t.activitySearchNoResults(query);
        // The button to clear the filters appears when there is both a query and a filter: the
        // query may well have hits once the filters are gone.
        if (!query.isEmpty() && !search->state().filters.empty()) {
            std::weak_ptr<ConversationsSearchNotifier> weak = search;
            params.actionLabel = t.commonClearFilters();
            params.outlinedAction = true;
            params.onAction = [weak] {
                if (auto n = weak.lock())
                    n->clearAllFilters();
            };
        }
        return static_cast<QWidget*>(new EmptyState(params, p));
    });
    // The view holds its retry for as long as it is shown, so the notifier is looked up when the
    // button is pressed instead of being captured.
    searchList_->setErrorBuilder([self](QWidget* p, std::exception_ptr error) {
        return static_cast<QWidget*>(new RecoveryErrorView(
            error,
            [self] {
                if (self && self->container()) {
                    auto n = conversationsSearchProvider.notifier(*self->container());
                    self->tasks().start([n](TaskScope::Guard) { return n->search(); });
                }
            },
            &AppLocalizations::dashboardDashboardscreenSearchFailed, std::nullopt, QMargins(16, 16, 16, 16),
            p));
    });
    searchList_->setLoadingBuilder(
        [](QWidget* p) { return static_cast<QWidget*>(new DashboardSkeleton(0, p)); });
    auto openHit = [this](const QModelIndex& index) {
        // Passes a map with nothing but the id. That is enough for both ways of opening: the pane
        // is keyed by the id, and the route is built from it.
        if (const ConversationSearchResult* r = searchModel_->itemAt(index.row()))
            openConversation(Json{{"ConversationId", r->conversationId.toStdString()}});
    };
    connect(searchList_->listView(), &QListView::activated, this, openHit);
    connect(searchList_->listView(), &QListView::clicked, this, openHit);
    installListRowAccessibility(searchList_->listView(), {deleteRowAction(this, [this](int row) {
                                    const ConversationSearchResult* r = searchModel_->itemAt(row);
                                    return r ? r->conversationId : QString();
                                })});

    // Both lists are in the stack from the start; the other bodies are made and added by
    // chooseBody() when first needed.
    stack_->addWidget(list_);
    stack_->addWidget(searchList_);

    MasterDetailLayout::Options options;
    options.onSideBySideWithoutDetail = [self] {
        if (self)
            self->selectFirstWhenWide();
    };
    // Closing the pane just clears the selection. The watch further down then takes the detail
    // out, so a close from here and one from elsewhere take the same path.
    options.onCloseDetail = [self] {
        if (self && self->container())
            selectedConversationProvider.set(*self->container(), std::nullopt);
    };
    // The bodies start below the glass header, as the phone lists do.
    auto* listPane = new QWidget;
    listPane->setObjectName(QStringLiteral("dashboard.listPane"));
    auto* paneColumn = new QVBoxLayout(listPane);
    paneColumn->addWidget(stack_);
    new PageInsets(listPane, paneColumn, 0, 0, 0, false);
    masterDetail_ = new MasterDetailLayout(listPane, options);
    column->addWidget(new GlassHeaderPage(headerBlock, masterDetail_, QStringLiteral("activity"), true));
    // Built once it is inside the page, so it follows the window's size class.
    header_ = new ActivityHeader({});
    headerColumn->addWidget(header_);
    // Comes after the header has been added, because the banner is appended to the same column and
    // must stand below it.
    placeFirstResultBanner();

    // Each list follows its notifier; the anchor holds the rows in view first.
    model_->follow(notifier_, [self](const ConversationsState& s) {
        // This runs while the new state is being converted, before the model has the new rows, so
        // the anchor still sees the old ones. During a search the list is not on screen and there
        // is nothing to hold.
        if (self && self->anchor_ && !self->searching())
            self->anchor_->hold();
        return listState(s);
    });
    searchModel_->follow(search, searchListState);

    // The list and the search share one handler, since the body and the header depend on both of
    // them.
    watch(conversationsProvider, [this](const ConversationsState&) { onState(); });
    watch(conversationsSearchProvider, [this](const ConversationsSearchState&) { onState(); });
    watch(selectedConversationProvider, [this](const std::optional<Json>& selected) {
        // The id is stored before the repaint is asked for, because the presenter compares each
        // row with it to decide on the highlight.
        selectedId_ = selected ? std::optional<QString>(idField(*selected)) : std::nullopt;
        showDetail(selected);
        list_->listView()->viewport()->update();
    });
    // The rows are drawn with the help of the contacts cache, so a change there has to reach rows
    // whose conversations did not change.
    watch(contactsCacheProvider, [this](const auto&) { list_->listView()->viewport()->update(); });
    ApiErrorListen errors(*c);
    // The counterpart of listState(): with rows present a failure is reported from here, and with
    // none it is held back because the body shows it. One failure is thus not shown twice.
    listeners_.push_back(
        errors.listenForStateErrors(conversationsProvider, this, [](const ConversationsState& s) {
            return s.items.empty() ? std::exception_ptr() : s.error;
        }));
    listeners_.push_back(
        errors.listenForStateErrors(conversationsSearchProvider, this, [](const ConversationsSearchState& s) {
            return s.results.empty() ? std::exception_ptr() : s.error;
        }));

    // The refresh waits for the next turn of the event loop, so the onState() below runs first and
    // a body is in place before the refresh begins.
    scheduleActivityRefresh(dashboardActivitySource(args_));
    onState();
}

// Takes new arguments for a screen that may already be showing. Before build() they are just
// stored, as build() reads them itself; afterwards the differences from the old ones decide what
// is done.
void DashboardScreen::setArgs(DashboardScreenArgs args) {
    if (args == args_)
        return;
    const DashboardScreenArgs old = std::exchange(args_, std::move(args));
    if (!isBuilt())
        return;
    const std::optional<QString> source = dashboardActivitySource(args_);
    // A changed first result replaces or removes the banner and refreshes the list, even when it
    // names no source.
    if (args_.firstResult != old.firstResult) {
        placeFirstResultBanner();
        scheduleActivityRefresh(source);
    } else if (source && source != dashboardActivitySource(old)) {
        // Reached only for a source that is set and new. Going from a source to none leaves the
        // list and its filter as they are.
        scheduleActivityRefresh(source);
    }
}

// Removes the present banner before looking at the arguments, so a call without a first result
// simply clears it.
void DashboardScreen::placeFirstResultBanner() {
    if (banner_) {
        // Deletion waits for the event loop, so the old banner is hidden now; otherwise it would
        // stand beside its successor for a moment.
        banner_->hide();
        banner_->deleteLater();
    }
    if (!headerColumn_ || !args_.firstResult)
        return;
    banner_ = new FirstResultBanner(*args_.firstResult);
    headerColumn_->addWidget(banner_);
    banner_->start();
}

// May be called before build(): updateHeader() returns without a header, and the list is tested
// here.
void DashboardScreen::retranslate() {
    updateHeader();
    if (list_)
        list_->listView()->viewport()->update();
}

// An open but empty search field is not yet a search, so the list stays in view until there is a
// text or a filter. chooseBody() decides by the same test.
bool DashboardScreen::searching() const {
    ProviderContainer* c = container();
    if (!c)
        return false;
    const ConversationsSearchState q = c->read(conversationsSearchProvider);
    return !q.fullTextQuery.isEmpty() || !q.filters.empty();
}

// chooseBody() comes first because it sets whether the layout shows the list alone, and
// selectFirstWhenWide() reads the layout's form afterwards.
void DashboardScreen::onState() {
    ProviderContainer* c = container();
    if (!c || !stack_)
        return;
    chooseBody();
    updateHeader();
    if (wide())
        selectFirstWhenWide();
}

// Picks one body from the state of the list and the search, makes its widget if there is none yet,
// and brings it to the front. The caller has checked that the container and the stack exist.
void DashboardScreen::chooseBody() {
    ProviderContainer* c = container();
    const ConversationsState& s = notifier_->state();
    const ConversationsSearchState q = c->read(conversationsSearchProvider);
    const bool isSearching = !q.fullTextQuery.isEmpty() || !q.filters.empty();
    const bool filtered = s.typeFilter || s.actorFilter;
    // An unauthorized session counts as still loading, so an empty list then shows the skeleton
    // and not the failure view. Once a load has completed, a later one over an empty list no
    // longer brings the skeleton back.
    const bool loadingFirst =
        s.items.empty() && ((s.isLoading && !s.loadedOnce) || isSessionUnauthorized(s.error));
    // The first match wins. An empty list with no error and the type filter "ai_talk", for
    // example, passes search, skeleton and failure and ends at filteredEmpty; without the filter
    // it ends at the guide. Rows with an error stay at the list.
    Body next = Body::list;
    if (isSearching)
        next = Body::search;
    else if (loadingFirst)
        next = Body::skeleton;
    else if (s.items.empty() && s.error)
        next = Body::failure;
    else if (s.items.empty() && filtered)
        next = Body::filteredEmpty;
    else if (s.items.empty())
        next = Body::guide;
    // With nothing to select the list (guide, failure) has the page to itself.
    masterDetail_->setMasterOnly(next == Body::failure || next == Body::filteredEmpty || next == Body::guide);
    // A new failure gets a new view; the others are built once.
    const bool rebuild = next == Body::failure && body_ != Body::failure;
    // Set only after the line above has compared the old body with the new one. Failure after
    // skeleton makes a new view, while further changes during the same failure keep the one on
    // screen.
    body_ = next;
    // A reference into the array, so the assignments below are remembered for the next call. As a
    // QPointer it turns null if the widget is destroyed elsewhere, and the body is then made
    // again.
    QPointer<QWidget>& slot = bodyWidgets_[static_cast<int>(next)];
    if (rebuild && slot) {
        // The old view may be the one whose button led here, so it is not deleted on the spot. The
        // slot is emptied by hand because the QPointer keeps pointing at the widget until it is
        // really gone.
        slot->deleteLater();
        slot = nullptr;
    }
    if (!slot) {
        QPointer<DashboardScreen> self(this);
        switch (next) {
        case Body::search:
            slot = searchList_;
            break;
        case Body::list:
            slot = list_;
            break;
        case Body::skeleton:
            slot = new DashboardSkeleton();
            break;
        case Body::failure:
            slot = new RecoveryErrorView(
                s.error,
                [self] {
                    // The screen is tested twice: when the button is pressed and again when the
                    // task's body runs.
                    if (self)
                        self->tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
                            if (self)
                                co_await self->onRefresh();
                        });
                },
                &AppLocalizations::activityConversationsLoadFailed, std::nullopt, QMargins(16, 8, 16, 16));
            break;
        case Body::filteredEmpty: {
            EmptyStateParams params;
            params.title = l10n().dashboardFilteredEmpty();
            params.outlinedAction = true;
            params.actionLabel = l10n().commonClearFilters();
            params.onAction = [self] {
                // Clears the type and the actor together, as either one may have emptied the list.
                if (self)
                    self->setFilters(std::nullopt, std::nullopt);
            };
            slot = new EmptyState(params);
            break;
        }
        case Body::guide:
            slot = new FirstUseGuide([self]() -> QCoro::Task<void> {
                if (self)
                    co_await self->onRefresh();
            });
            break;
        }
        // The two lists were added in build() and are found here, so this adds only the bodies
        // made above.
        if (stack_->indexOf(slot) < 0)
            stack_->addWidget(slot);
    }
    stack_->setCurrentWidget(slot);
}

// Builds the whole header configuration from the present state each time instead of changing
// single parts. Besides state changes, retranslate() calls it, so the texts are read anew here.
void DashboardScreen::updateHeader() {
    ProviderContainer* c = container();
    if (!c || !header_ || !notifier_)
        return;
    const AppLocalizations t = l10n();
    const ConversationsState& s = notifier_->state();
    const ConversationsSearchState q = c->read(conversationsSearchProvider);
    QPointer<DashboardScreen> self(this);
    ActivityHeaderConfig config;
    config.selectedView = 0;
    config.shortcutIcon =
        s.typeFilter ? conversationTypeIcon(*s.typeFilter) : icon_glyphs::formatListBulleted;
    // The tooltip names the type in force, while the hint below names the one the next press will
    // choose.
    config.shortcutTooltip = t.activityTypeShortcutTooltip(conversationTypeLabel(t, s.typeFilter));
    config.shortcutHint =
        t.activityTypeShortcutHint(conversationTypeLabel(t, nextShortcutType(s.typeFilter)));
    config.shortcutActive = s.typeFilter.has_value();
    // The state is read when the button is pressed, not when this configuration was made. The
    // search is closed first, since its results would cover the list being filtered. The actor
    // filter stays; only the type moves on.
    config.onShortcut = [self] {
        if (!self)
            return;
        self->closeSearch();
        const ConversationsState& st = self->notifier_->state();
        self->setFilters(st.actorFilter, nextShortcutType(st.typeFilter));
    };
    config.onSearch = [self] {
        if (self)
            self->toggleSearch();
    };
    // Search filters count as an active search even while the field is closed. toggleSearch() uses
    // the same rule, so a press on a lit button ends the search.
    config.searchActive = q.isExpanded || q.hasFilters();
    config.onFilter = [self] {
        if (self)
            self->showFilterSheet();
    };
    // From 0 to 2: a type without an actor, for example, gives 1. Filters of the search are not
    // counted here.
    config.filterCount = (s.typeFilter ? 1 : 0) + (s.actorFilter ? 1 : 0);
    // Refresh is the one entry of this menu, so the handler below does not look at which one was
    // chosen.
    if (!header_->isCompactForm())
        config.moreItems = {{QStringLiteral("refresh"), t.activityRefresh(), icon_glyphs::refresh}};
    config.onMoreSelected = [self](const QString&) {
        if (self)
            self->tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
                if (self)
                    co_await self->onRefresh();
            });
    };
    header_->setConfig(config);

    // The search field stands in the switcher's place while the search is open.
    if (q.isExpanded && !searchBar_) {
        auto search = conversationsSearchProvider.notifier(*c);
        std::weak_ptr<ConversationsSearchNotifier> weak = search;
        SearchBarActions actions;
        // The bar's actions reach the notifier weakly. The changes they make come back through
        // onState() to this method, which passes them on to the bar.
        actions.setFullTextQuery = [weak](const QString& text) {
            if (auto n = weak.lock())
                n->setFullTextQuery(text);
        };
        actions.clearSearch = [weak] {
            if (auto n = weak.lock())
                n->clearSearch();
        };
        actions.setExpanded = [weak](bool expanded) {
            if (auto n = weak.lock())
                n->setExpanded(expanded);
        };
        searchBar_ =
            new SearchBarWidget(SearchType::conversations,
                                {q.fullTextQuery, static_cast<int>(q.filters.size()), true}, actions, [self] {
                                    if (self)
                                        self->closeSearch();
                                });
        header_->setSearchField(searchBar_);
        searchBar_->field()->setFocus();
    } else if (!q.isExpanded && searchBar_) {
        // The header lets go of the field first, then the pointer is cleared. searchBar_ also
        // serves as the sign that the field is open: keyPressEvent() uses it to decide whether
        // Escape closes the search.
        header_->setSearchField(nullptr);
        searchBar_ = nullptr;
    } else if (searchBar_) {
        // An open field is given the new state instead of being replaced, so typing goes on in the
        // same widget.
        searchBar_->setState({q.fullTextQuery, static_cast<int>(q.filters.size()), true});
    }
}

void DashboardScreen::toggleSearch() {
    ProviderContainer* c = container();
    if (!c)
        return;
    auto search = conversationsSearchProvider.notifier(*c);
    // Opens the field only when it is closed and no search filter is set. With the field closed
    // but a filter in force, the press closes the search instead.
    if (!search->state().isExpanded && !search->state().hasFilters())
        search->setExpanded(true);
    else
        closeSearch();
}

void DashboardScreen::closeSearch() {
    ProviderContainer* c = container();
    if (!c)
        return;
    auto search = conversationsSearchProvider.notifier(*c);
    // Collapsing the field alone is not enough: a query left behind would keep searching() true,
    // and the results would stay on screen without their field.
    search->clearSearch();
    search->setExpanded(false);
}

// Sets both filters at once; none removes that filter. A caller that wants to change one has to
// pass the other's present value along, as the header's type shortcut does.
void DashboardScreen::setFilters(std::optional<QString> actor, std::optional<QString> type) {
    QPointer<DashboardScreen> self(this);
    std::shared_ptr<ConversationsNotifier> n = notifier_;
    tasks().start([n, actor, type, self](TaskScope::Guard) -> QCoro::Task<void> {
        // The screen may be closed while the list reloads, so nothing of it is used after this
        // wait without testing self again.
        co_await n->setFilters(actor, type);
        // A selection the reloaded list leaves out is cleared.
        ProviderContainer* c = self ? self->container() : nullptr;
        if (!c)
            co_return;
        const std::optional<Json> selected = c->read(selectedConversationProvider);
        if (!selected)
            co_return;
        // Read after the wait, so these are the reloaded rows. A conversation opened from a search
        // hit is judged by them too.
        const auto& items = n->state().items;
        const QString id = idField(*selected);
        const bool kept = std::any_of(items.begin(), items.end(),
                                      [&id](const Conversation& item) { return idField(item.map()) == id; });
        if (!kept)
            selectedConversationProvider.set(*c, std::nullopt);
    });
}

// The sheet starts from the filters now in force. Its answer may come after this screen has gone,
// hence the test before it is applied.
void DashboardScreen::showFilterSheet() {
    ProviderContainer* c = container();
    if (!c)
        return;
    QPointer<DashboardScreen> self(this);
    showConversationFilterSheet(this, *c, notifier_->state(),
                                [self](std::optional<QString> actor, std::optional<QString> type) {
                                    if (self)
                                        self->setFilters(std::move(actor), std::move(type));
                                });
}

// Brings the list up to date when the screen is opened or its arguments change; a type also
// becomes the list's filter. The work is put off by one turn of the event loop, so it begins after
// the running build() or setArgs() is done.
void DashboardScreen::scheduleActivityRefresh(std::optional<QString> type) {
    QPointer<DashboardScreen> self(this);
    QTimer::singleShot(0, this, [self, type] {
        if (!self || !self->notifier_)
            return;
        ProviderContainer* c = self->container();
        if (!c)
            return;
        c->invalidate(actorsProvider(QStringLiteral("conversations")));
        const ConversationsState& s = self->notifier_->state();
        if (type) {
            selectedConversationProvider.set(*c, std::nullopt);
            // When the list already shows exactly this type and no actor, the filters stay and the
            // refresh below is enough. Otherwise setFilters() loads the list itself, and a refresh
            // on top would ask for the same page twice. With "ai_talk" in force and an actor
            // chosen, a call for "ai_talk" goes this way to drop the actor.
            if (s.typeFilter != type || s.actorFilter) {
                self->setFilters(std::nullopt, type);
                return;
            }
        }
        // The notifier's own first load is still under way, as when this screen has just created
        // it, and its answer will be as fresh as a refresh.
        if (s.items.empty() && s.isLoading && !s.loadedOnce)
            return;
        std::shared_ptr<ConversationsNotifier> n = self->notifier_;
        self->tasks().start([n](TaskScope::Guard) { return n->refresh(); });
    });
}

QCoro::Task<void> DashboardScreen::onRefresh() {
    // The local pointer keeps the notifier alive across the wait, and no member is used after it,
    // so the screen may go away in the meantime.
    std::shared_ptr<ConversationsNotifier> n = notifier_;
    if (ProviderContainer* c = container())
        c->invalidate(actorsProvider(QStringLiteral("conversations")));
    co_await n->refresh();
}

// Fills an empty pane with the first conversation. It needs a builder, the side-by-side form and
// at least one row, and it leaves an existing selection alone, so repeated calls from onState() do
// not take the user's choice away.
void DashboardScreen::selectFirstWhenWide() {
    ProviderContainer* c = container();
    if (!c || !wide() || !detailBuilder() || masterDetail_->form() != MasterDetailLayout::Form::sideBySide)
        return;
    const ConversationsState& s = notifier_->state();
    if (s.items.empty() || c->read(selectedConversationProvider))
        return;
    // Only the provider is set; its watch then shows the detail and marks the row.
    selectedConversationProvider.set(*c, s.items.front().map());
}

void DashboardScreen::showDetail(const std::optional<Json>& selected) {
    if (!masterDetail_)
        return;
    if (!selected || !detailBuilder()) {
        masterDetail_->setDetail(nullptr);
        return;
    }
    const QString id = idField(*selected);
    // The widget's name carries the id it was built for. When the same conversation is selected
    // again, perhaps with a newer map, the detail stays as it is instead of being rebuilt under
    // the user.
    if (QWidget* shown = masterDetail_->detail();
        shown && shown->objectName() == QStringLiteral("detail-") + id)
        return;
    // An absent flag counts as false, so conversations chosen in this list get no way back of
    // their own.
    const bool fromActions = wire::booleanAt(*selected, "_openedFromActions").value_or(false);
    // The pane's own close button closes it; the detail's back leads on
    // only where it has somewhere else to go (the actions it came from).
    std::function<void()> back;
    if (fromActions)
        back = [] { AppRouter::instance().go(QStringLiteral("/actions")); };
    // The builder has to return a widget, since it is named right away; without that name the test
    // above could not recognise it the next time.
    QWidget* detail = detailBuilder()(*selected, std::move(back));
    detail->setObjectName(QStringLiteral("detail-") + id);
    masterDetail_->setDetail(detail);
}

// Two ways to open: a wide window with a builder selects the conversation for the pane, and
// otherwise a page is pushed onto the router. The route needs an id, so there a row without one
// opens nothing.
void DashboardScreen::openConversation(const Json& conversation) {
    ProviderContainer* c = container();
    if (!c)
        return;
    const QString id = idField(conversation);
    if (wide() && detailBuilder()) {
        selectedConversationProvider.set(*c, conversation);
        return;
    }
    if (!id.isEmpty())
        AppRouter::instance().push(QStringLiteral("/conversation/") + id);
}

// The Delete key, the row menu and the action for assistive technology all lead here, so each of
// them asks before deleting. An empty id is turned away first.
void DashboardScreen::confirmDelete(const QString& id) {
    if (id.isEmpty())
        return;
    QPointer<DashboardScreen> self(this);
    std::shared_ptr<ConversationsNotifier> n = notifier_;
    tasks().start([self, n, id](TaskScope::Guard) -> QCoro::Task<void> {
        if (!self)
            co_return;
        // The texts are fetched before the first wait and kept for the whole task, as the failure
        // message needs them after the screen has been waiting.
        const AppLocalizations t = self->l10n();
        const bool confirmed = co_await showAppConfirmDialog(
            self, t.dashboardScreenDeleteConversationTitle(), t.dashboardScreenDeleteConversationMessage(),
            t.dashboardScreenDeleteConversationConfirm(), true);
        // The screen can be closed while the dialog is open; nothing is deleted then, even after a
        // yes.
        if (!confirmed || !self)
            co_return;
        std::exception_ptr failure;
        try {
            // The notifier is held by the task itself, so the deletion does not depend on the
            // screen. The row leaves the list at once, before the service answers.
            co_await n->deleteConversation(id);
        } catch (...) {
            // The failure is carried out of the handler, so that the test for a closed screen
            // below serves both outcomes.
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            // The notifier has already put the row back, so all that is left is to tell the user.
            // The selection was not touched and the detail stays open.
            showApiErrorNotification(
                self, failure, {.prefix = t.dashboardScreenDeleteConversationFailed(), .atBottom = true});
            co_return;
        }
        if (ProviderContainer* c = self->container()) {
            const std::optional<Json> selected = c->read(selectedConversationProvider);
            // Compared again after the waits, because another conversation may have been opened in
            // the meantime, and that one must stay.
            if (selected && idField(*selected) == id)
                selectedConversationProvider.set(*c, std::nullopt);
        }
    });
}

void DashboardScreen::showRowMenu(const QPoint& globalPos, const QModelIndex& index) {
    // A click below the last row gives an invalid index, whose row is -1. No item belongs to it,
    // and no menu opens.
    const Conversation* c = model_->itemAt(index.row());
    if (!c)
        return;
    // The id is copied out, since the item may be gone from the model by the time an entry is
    // chosen.
    const QString id = idField(c->map());
    auto* menu = new QMenu(this);
    // popup() returns while the menu is still open, so the menu cannot be a local object and
    // deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!id.isEmpty()) {
        QAction* remove = menu->addAction(l10n().dashboardScreenDeleteConversationConfirm());
        remove->setObjectName(QStringLiteral("dashboard.row.delete"));
        connect(remove, &QAction::triggered, this, [this, id] { confirmDelete(id); });
    }
    menu->popup(globalPos);
}

// Watches the list view for the Delete key; other events go on to the base class and then to the
// view.
bool DashboardScreen::eventFilter(QObject* watched, QEvent* event) {
    if (list_ && watched == list_->listView() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            if (const Conversation* c = model_->itemAt(list_->listView()->currentIndex().row()))
                confirmDelete(idField(c->map()));
            // The key counts as handled even when no row is current, so the view does not see it.
            return true;
        }
    }
    return ScreenBase::eventFilter(watched, event);
}

// Receives the keys that the focused control inside the screen did not use. F5 refreshes wherever
// the focus is, and Escape is taken only while the search field is open; otherwise it is left to
// the base class.
void DashboardScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        tasks().start([this](TaskScope::Guard) { return onRefresh(); });
        return;
    }
    if (event->key() == Qt::Key_Escape && searchBar_) {
        closeSearch();
        return;
    }
    ScreenBase::keyPressEvent(event);
}

} // namespace velquin
