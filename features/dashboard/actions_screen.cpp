/*
 * Drives a page that shows items as a timeline, by category or as jobs, with a search list and, on
 * wide windows, a detail pane beside them. build() makes the widgets and then watches shared
 * providers; a change in the feed, the categories, the search or the filter runs onState(), which
 * rebuilds the rows, picks the body, updates the headers and may choose a default item. The open
 * item lives in selectedActionProvider, which the calendar shares: the page and the pane's hooks
 * write it, and showDetail() answers by swapping the pane. Data work runs as coroutines under
 * tasks(), and callbacks that can outlast the page reach it through a QPointer.
 */
#include "features/dashboard/actions_screen.h"

#include "features/dashboard/actions_screen_parts.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/adaptive/window_size_class.h"
#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/api_error_listen.h"
#include "core/errors/error_utils.h"
#include "core/navigation/quick_action.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/server_kit/tool_item_opener.h"
#include "core/services/actions_service.h"
#include "core/services/contacts_cache_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/actions_search_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/glass/glass_header_page.h"
#include "core/widgets/linear_progress_bar.h"
#include "core/widgets/list_row_accessibility.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/screen_skeletons.h"
#include "core/widgets/search_bar_widget.h"
#include "features/build/meeting_recorder_launcher.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_state.h"
#include "features/conversations/activity_header.h"
#include "features/conversations/activity_list_anchor.h"
#include "features/conversations/activity_screen.h"
#include "features/conversations/conversations_state.h"
#include "features/conversations/dashboard_screen.h"
#include "features/dashboard/action_display.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/dashboard/action_item_tile.h"
#include "features/dashboard/actions_empty_guide.h"
#include "features/dashboard/actions_list_delegate.h"
#include "features/dashboard/actions_sheets.h"
#include "features/dashboard/edit_categories_screen.h"
#include "features/dashboard/item_detail_pane.h"
#include "features/dashboard/list_row_swipe.h"
#include "features/dashboard/recurrence_edit_dialog.h"
#include "features/dashboard/selected_action_provider.h"
#include "features/jobs/job_tile.h"
#include "features/jobs/jobs_list_state.h"
#include "features/jobs/jobs_list_view.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyleHints>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace velquin {

namespace actions_screen_parts {

char16_t modeIcon(ActionsViewMode mode) {
    switch (mode) {
    case ActionsViewMode::chronological:
        return icon_glyphs::history;
    case ActionsViewMode::categorized:
        return icon_glyphs::layers;
    case ActionsViewMode::jobs:
        return icon_glyphs::phoneOutgoing;
    }
    // Reached for a value outside the three enumerators, since the switch has no default; such a
    // mode looks like the timeline.
    return icon_glyphs::history;
}

QString modeLabel(const AppLocalizations& t, ActionsViewMode mode) {
    switch (mode) {
    case ActionsViewMode::chronological:
        return t.actionsViewModeChronological();
    case ActionsViewMode::categorized:
        return t.actionsViewModeCategorized();
    case ActionsViewMode::jobs:
        return t.actionsViewModeJobs();
    }
    // A mode outside the enumerators has no label, so callers get a null string here where
    // modeIcon falls back to a glyph.
    return {};
}

// Counts the criteria that are set, not the items they match: a category and a due date with no
// actor give 1 + 0 + 1 = 2.
int filterCriteria(const ActionsFilter& f) {
    return (f.category ? 1 : 0) + (f.actor ? 1 : 0) + (f.dueDate ? 1 : 0);
}

} // namespace actions_screen_parts

namespace {

using namespace actions_screen_parts;

// The glyph is the button's text and says nothing to a screen reader, so the tooltip doubles as
// the accessible name. The parent owns the button; the caller still has to place it in a layout.
QToolButton* headerButton(const QString& name, char16_t glyph, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QString(QChar(glyph)));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(true);
    button->setMinimumSize(48, 48);
    return button;
}

// The rows of the actions page; a gap between cards paints nothing, so it is
// no stop of the keyboard and no row a reader hears.
class ActionsListModel final : public PagedListAdapter<ActionsRow> {
public:
    using PagedListAdapter<ActionsRow>::PagedListAdapter;

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const ActionsRow* row = index.isValid() ? itemAt(index.row()) : nullptr;
        // An invalid index or a row the model no longer has falls through to the base class; a gap
        // row loses even the enabled flag, so it cannot be selected or activated.
        if (row && row->kind == ActionsRow::Kind::gap)
            return Qt::NoItemFlags;
        return PagedListAdapter<ActionsRow>::flags(index);
    }
};

// The second click of a double click whose first click was on another page
// (the button that led here) opens no row: the list takes neither the
// double click nor the release that ends it.
class StrayDoubleClickFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    // Works on press times. With presses at 1000 and 1200 and an interval of 400, the double click
    // at 1200 lies 200 after the first press and passes. If the press at 1200 is the first this
    // list has seen, firstPress_ is empty and the double click is swallowed.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Shifts the previous press into firstPress_ before storing this one. The double
            // click's own press comes through here too, so by the time the double click arrives
            // firstPress_ holds the click before it.
            firstPress_ = std::exchange(lastPress_, static_cast<QMouseEvent*>(event)->timestamp());
            swallowRelease_ = false;
            return false;
        case QEvent::MouseButtonDblClick: {
            const quint64 at = static_cast<QMouseEvent*>(event)->timestamp();
            const auto interval =
                static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
            // The times are unsigned, so a timestamp that runs backwards has to be caught before
            // the subtraction; otherwise the difference would wrap round to a huge number.
            swallowRelease_ = !firstPress_ || at < *firstPress_ || at - *firstPress_ > interval;
            return swallowRelease_;
        }
        case QEvent::MouseButtonRelease:
            // Resets the flag while reading it, so one swallowed double click costs one release
            // and the next click works as usual.
            return std::exchange(swallowRelease_, false);
        default:
            return false;
        }
    }

private:
    // The press before the latest one; empty until the list has seen two presses.
    std::optional<quint64> firstPress_;
    std::optional<quint64> lastPress_;
    bool swallowRelease_ = false;
};

} // namespace

// Sets up the bare widget alone; the notifiers, models and lists stay null until build() runs,
// which is why several methods check them first.
ActionsScreen::ActionsScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("ActionsScreen"));
    // Its keys (F5, Escape) reach it from the controls inside; as a Tab stop
    // of its own it would be an empty container to a reader.
    setFocusPolicy(Qt::ClickFocus);
}

// Timers go first so that none can fire into a half-destroyed page. The ids still completing are
// then cleared in both notifiers, which are shared and can outlive the page; left there, the marks
// would have nothing to end them. Both are null if build() never got a container.
ActionsScreen::~ActionsScreen() {
    stopAutoScroll();
    for (ClockTimer* timer : std::as_const(completionTimers_))
        delete timer;
    completionTimers_.clear();
    for (const QString& id : std::as_const(completingIds_)) {
        if (feed_)
            feed_->clearCompleting(id);
        if (categorized_)
            categorized_->clearCompleting(id);
    }
}

bool ActionsScreen::wide() const {
    return windowSizeClassOf(this) >= WindowSizeClass::expanded;
}

// True once there is query text or a filter. A search field that is open but empty does not count,
// so the normal list goes on holding its scroll position behind it.
bool ActionsScreen::searching() const {
    if (!search_)
        return false;
    const ActionsSearchState& q = search_->state();
    return !q.fullTextQuery.isEmpty() || !q.filters.empty();
}

bool ActionsScreen::autoScrollRunning() const {
    return autoScrollTimer_ && autoScrollTimer_->isActive();
}

// Both lists share the delegates' and the accessibility callbacks, so the index's own model
// decides where to look. The pointer goes into that model's rows: copy what is needed before a
// co_await or a change to the lists.
const ActionsRow* ActionsScreen::rowAt(const QModelIndex& index) const {
    if (!index.isValid())
        return nullptr;
    if (index.model() == model_)
        return model_->itemAt(index.row());
    if (index.model() == searchModel_)
        return searchModel_->itemAt(index.row());
    return nullptr;
}

// Order matters here: the notifiers come first because later lambdas copy them, the widgets before
// the watches that update them, and the first onState() last, when everything it touches exists.
void ActionsScreen::build() {
    ProviderContainer* c = container();
    if (!c)
        return;
    feed_ = actionsFeedProvider.notifier(*c);
    categorized_ = categorizedActionsProvider.notifier(*c);
    search_ = actionsSearchProvider.notifier(*c);
    QPointer<ActionsScreen> self(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* headerBlock = new QWidget;
    headerBlock->setObjectName(QStringLiteral("actions.header_block"));
    auto* headerColumn = new QVBoxLayout(headerBlock);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerStack_ = new QStackedWidget;
    headerColumn->addWidget(headerStack_);

    // Select mode's header: the count, move, delete and done.
    selectHeader_ = new QWidget;
    selectHeader_->setObjectName(QStringLiteral("actions.select_header"));
    selectHeader_->setMinimumHeight(52);
    auto* selectRow = new QHBoxLayout(selectHeader_);
    selectRow->setContentsMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace8, 0);
    selectTitle_ = new QLabel;
    selectTitle_->setObjectName(QStringLiteral("actions.select_title"));
    selectRow->addWidget(selectTitle_, 1);
    moveButton_ =
        headerButton(QStringLiteral("actions.move"), icon_glyphs::tagOutline, QString(), selectHeader_);
    deleteButton_ = headerButton(QStringLiteral("actions.delete_selected"), icon_glyphs::deleteBin, QString(),
                                 selectHeader_);
    auto* done = new QToolButton(selectHeader_);
    done->setObjectName(QStringLiteral("actions.select_done"));
    done->setFocusPolicy(Qt::StrongFocus);
    done->setMinimumHeight(48);
    selectRow->addWidget(moveButton_);
    selectRow->addWidget(deleteButton_);
    selectRow->addWidget(done);
    connect(moveButton_, &QToolButton::clicked, this, [this] { showMoveToCategoryPicker(); });
    // Runs under tasks() because handleBulkDelete() is a coroutine, and a click handler cannot
    // wait for it.
    connect(deleteButton_, &QToolButton::clicked, this,
            [this] { tasks().start([this](TaskScope::Guard) { return handleBulkDelete(); }); });
    connect(done, &QToolButton::clicked, this, [this] { exitSelectMode(); });

    stack_ = new QStackedWidget;
    stack_->setObjectName(QStringLiteral("actions.bodies"));

    // The main list: the timeline or the categories.
    PagedListAdapter<ActionsRow>::Presenter presenter;
    presenter.id = [](const ActionsRow& row) { return row.id; };
    presenter.carried = idsShownBy;
    // Reads select mode, the selected ids and the active item at the moment a row is asked for, so
    // a change to one of them needs a repaint of the list and no new rows.
    presenter.rich = [self](const ActionsRow& row) {
        if (!self)
            return RichRow{};
        ActionsRowLook look;
        look.selectMode = self->selectMode_;
        look.selectedIds = QSet<QString>(self->selectedIds_.begin(), self->selectedIds_.end());
        look.activeId = self->activeItemId();
        // Declared outside the if so that the shared pointer keeps the cache alive while the raw
        // pointer in look is in use.
        std::shared_ptr<ContactsCacheService> contacts;
        if (ProviderContainer* pc = self->container())
            contacts = contactsCacheProvider.notifier(*pc);
        look.contacts = contacts.get();
        return actionsRichRow(self.data(), localizationsOrEnglish(self.data()), row, look);
    };
    model_ = new ActionsListModel(presenter, this);
    model_->setMessageContext(this);
    // Loading stops while a drag is on, as new rows would shift the ones being dragged over. The
    // categories go through loadMoreCategorized(), which keeps a flag of its own; the other views
    // load the feed's next page.
    model_->setLoadMore([self] {
        if (!self || self->dragging_)
            return;
        if (self->viewMode_ == ActionsViewMode::categorized)
            self->tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
                // Tested again inside the coroutine, because the page may have gone between
                // starting the task and running it.
                if (self)
                    co_await self->loadMoreCategorized();
            });
        else
            self->tasks().start([f = self->feed_](TaskScope::Guard) { return f->loadMore(); });
    });
    list_ = new PaginatedListView;
    list_->setAccessibleListName([](const AppLocalizations& t) { return t.activityOutcomes(); });
    list_->setObjectName(QStringLiteral("actions.list"));
    list_->setModel(model_);
    // A live feed of thousands: each arriving row is placed alone.
    list_->setKeepsRowOffsets(true);
    list_->setNearEndDistance(200);
    list_->setPadding(QMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, DesignTokens::kSpace16));
    list_->setOnRefresh([self]() -> QCoro::Task<void> {
        if (self)
            co_await self->refresh();
    });
    auto rowOf = [self](const QModelIndex& index) { return self ? self->rowAt(index) : nullptr; };
    // Without a container there are no contacts to look names up in, so the raw category key
    // serves as the heading.
    auto label = [self](const QString& category) {
        if (!self || !self->container())
            return category;
        return categoryHeaderLabel(localizationsOrEnglish(self.data()), category,
                                   contactsCacheProvider.notifier(*self->container()).get());
    };
    delegate_ = ActionsListDelegate::attach(list_->listView(), rowOf, label);
    // A job's card is swiped from its end edge to delete it, after asking. A
    // series row asks for the deletion the same way but stays: it goes when
    // the lists lose it.
    swipe_ = new ListRowSwipe(
        list_->listView(), {.swipeable =
                                [self](const QModelIndex& index) {
                                    // Select mode turns swiping off, and only jobs and the two
                                    // kinds of series row qualify; a plain item row does not.
                                    const ActionsRow* row = self ? self->rowAt(index) : nullptr;
                                    return row && row->item && !self->selectMode_ &&
                                           (row->kind == ActionsRow::Kind::job ||
                                            row->kind == ActionsRow::Kind::seriesHeader ||
                                            row->kind == ActionsRow::Kind::seriesInstance);
                                },
                            .confirm = [self](QPersistentModelIndex index) -> QCoro::Task<bool> {
                                // The index is a persistent one, so it follows its row when others
                                // arrive or leave; if the row itself went, rowAt() gives null and
                                // the swipe is refused.
                                const ActionsRow* row = self ? self->rowAt(index) : nullptr;
                                if (!row || !row->item)
                                    co_return false;
                                if (row->kind == ActionsRow::Kind::job)
                                    co_return co_await jobs::confirmJobDelete(self);
                                // Copied before the co_await: the lists can be rebuilt while the
                                // question is open, and row would then point at freed memory.
                                const ActionResponse item = *row->item;
                                // Tells handleItemDelete() whether the swipe was on the heading of
                                // a series or on one of its instances.
                                const bool fromHeader = row->kind == ActionsRow::Kind::seriesHeader;
                                co_await self->handleItemDelete(item, fromHeader);
                                // The deletion has already been dealt with above, so the answer is
                                // false even when the user agreed; true would have the swipe
                                // dismiss the row and run the deletion a second time.
                                co_return false;
                            },
                            .dismissed =
                                [self](QPersistentModelIndex index) {
                                    const ActionsRow* row = self ? self->rowAt(index) : nullptr;
                                    if (!row || !row->item)
                                        return;
                                    // The task takes its own copy, as the row may leave the model
                                    // before the coroutine reads it.
                                    const ActionResponse item = *row->item;
                                    self->tasks().start([self, item](TaskScope::Guard) -> QCoro::Task<void> {
                                        if (self)
                                            co_await self->handleItemDelete(item, false);
                                    });
                                }});
    // The delegate paints through this, and may still do so when the swipe helper is gone; 0.0
    // then draws the row in its resting place.
    delegate_->setSwipeOffset([swipe = QPointer<ListRowSwipe>(swipe_)](const QModelIndex& index) {
        return swipe ? swipe->offsetOf(index) : 0.0;
    });
    list_->listView()->installEventFilter(this);
    // Before the page's own filter, which so still sees every press and release.
    list_->listView()->viewport()->installEventFilter(new StrayDoubleClickFilter(list_->listView()));
    // Qt asks the filter installed last first, so this has to come after the stray-click filter
    // for the page to see events that the other one swallows.
    list_->listView()->viewport()->installEventFilter(this);
    // Shared by both lists. The row is looked up each time, so the offer follows what deletable()
    // says about the row as it is now.
    const ListRowAction deleteRow{
        .name = [](const AppLocalizations& t) { return t.commonDelete(); },
        .run =
            [self](const QModelIndex& index) {
                if (self)
                    self->askToDelete(index);
            },
        .offered = [self](const QModelIndex& index) { return self && deletable(self->rowAt(index)); }};
    installListRowAccessibility(list_->listView(), {deleteRow});
    // The flag tells activateRow() which list the index belongs to: false for this one, true for
    // the search results.
    connect(list_->listView(), &QListView::activated, this,
            [this](const QModelIndex& index) { activateRow(index, false); });
    connect(list_->listView(), &QListView::clicked, this,
            [this](const QModelIndex& index) { activateRow(index, false); });
    connect(delegate_->rich(), &RichRowDelegate::actionTriggered, this,
            [this](const QString& rowId, const QString& action) {
                // The signal carries a row id rather than an index; a row that has left the model
                // since it was painted gives a negative number and the press is dropped.
                const int r = model_->rowOfId(rowId);
                const ActionsRow* row = r >= 0 ? model_->itemAt(r) : nullptr;
                if (!row)
                    return;
                // A toggle needs an item behind the row, while "expand" acts on the row itself,
                // since a section heading need not carry one.
                if (action == QLatin1String("toggle") && row->item)
                    handleItemStatusToggle(*row->item);
                else if (action == QLatin1String("expand"))
                    toggleSection(*row);
            });
    // Keyed by the stable id, so the anchor can find the same row again after rows were inserted
    // above it and their numbers changed.
    anchor_ = std::make_unique<ActivityListAnchor>(list_->listView(), PagedListModel::StableIdRole);
    scrollVisibility_ = scrollVisibilityProvider.notifier(*c);
    // Passes the anchor's correction along so that its jumps are not taken for scrolling; the
    // search list has no anchor and passes 0.
    connect(list_->listView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { onScroll(list_->listView()->verticalScrollBar(), anchor_->scrollCorrection()); });

    // The search results, with a thin bar while a new query runs over them.
    searchModel_ = new PagedListAdapter<ActionsRow>(presenter, this);
    searchModel_->setMessageContext(this);
    // The search list's callbacks hold the notifier weakly, so the widgets do not keep it alive; a
    // task that has started holds it strongly until it ends.
    std::weak_ptr<ActionsSearchNotifier> weakSearch = search_;
    searchModel_->setLoadMore([self, weakSearch] {
        if (auto s = weakSearch.lock(); s && self)
            self->tasks().start([s](TaskScope::Guard) { return s->loadMore(); });
    });
    searchList_ = new PaginatedListView;
    searchList_->setAccessibleListName([](const AppLocalizations& t) { return t.activityOutcomes(); });
    searchList_->setObjectName(QStringLiteral("actions.search"));
    searchList_->setModel(searchModel_);
    searchList_->setPadding(
        QMargins(DesignTokens::kSpace16, 0, DesignTokens::kSpace16, DesignTokens::kSpace16));
    searchList_->setOnRefresh([weakSearch]() -> QCoro::Task<void> {
        if (auto s = weakSearch.lock())
            co_await s->search();
    });
    auto* searchDelegate = ActionsListDelegate::attach(searchList_->listView(), rowOf, label);
    connect(searchList_->listView(), &QListView::activated, this,
            [this](const QModelIndex& index) { activateRow(index, true); });
    connect(searchList_->listView(), &QListView::clicked, this,
            [this](const QModelIndex& index) { activateRow(index, true); });
    searchList_->listView()->viewport()->installEventFilter(
        new StrayDoubleClickFilter(searchList_->listView()));
    connect(searchDelegate->rich(), &RichRowDelegate::actionTriggered, this,
            [this](const QString& rowId, const QString& action) {
                // Search rows answer to "toggle" alone; there is no section here to expand.
                const int r = searchModel_->rowOfId(rowId);
                const ActionsRow* row = r >= 0 ? searchModel_->itemAt(r) : nullptr;
                if (row && row->item && action == QLatin1String("toggle"))
                    handleItemStatusToggle(*row->item);
            });
    searchList_->listView()->installEventFilter(this);
    connect(searchList_->listView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { onScroll(searchList_->listView()->verticalScrollBar(), 0); });
    installListRowAccessibility(searchList_->listView(), {deleteRow});
    searchList_->setLoadingBuilder([](QWidget* p) {
        return static_cast<QWidget*>(new ActionsScreenSkeleton(ActionsSkeletonLayout::search, 0, p));
    });
    // An unauthorised session shows the loading skeleton in place of an error with a retry button.
    // Other errors get a retry that runs the same search again.
    searchList_->setErrorBuilder([self, weakSearch](QWidget* p, std::exception_ptr error) -> QWidget* {
        if (isSessionUnauthorized(error))
            return new ActionsScreenSkeleton(ActionsSkeletonLayout::search, 0, p);
        return new RecoveryErrorView(
            error,
            [self, weakSearch] {
                if (auto s = weakSearch.lock(); s && self)
                    self->tasks().start([s](TaskScope::Guard) { return s->search(); });
            },
            &AppLocalizations::dashboardActionsscreenSearchFailed, std::nullopt, QMargins(16, 16, 16, 16), p);
    });
    // The trimmed query picks the title: " tax " is reported as "tax", and a query of blanks gets
    // the general title. The hint about adjusting filters appears only when both text and filters
    // narrow the results.
    searchList_->setEmptyBuilder([weakSearch](QWidget* p) {
        const AppLocalizations t = localizationsOrEnglish(p);
        EmptyStateParams params;
        auto s = weakSearch.lock();
        const QString query = s ? s->state().fullTextQuery.trimmed() : QString();
        params.title =
            query.isEmpty() ? t.dashboardActionsscreenNoResultsFound() : t.activitySearchNoResults(query);
        if (s && !query.isEmpty() && !s->state().filters.empty())
            params.message = t.dashboardActionsscreenTryAdjustingYourSearchOrFilt();
        return static_cast<QWidget*>(new EmptyState(params, p));
    });
    auto* searchPane = new QWidget;
    searchPane->setObjectName(QStringLiteral("actions.search_pane"));
    auto* searchColumn = new QVBoxLayout(searchPane);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    searchColumn->setSpacing(0);
    searchProgress_ = new LinearProgressBar(2);
    searchProgress_->setObjectName(QStringLiteral("actions.search_progress"));
    searchProgress_->hide();
    searchColumn->addWidget(searchProgress_);
    searchColumn->addWidget(searchList_, 1);

    stack_->addWidget(list_);
    stack_->addWidget(searchPane);

    MasterDetailLayout::Options options;
    // Choosing an item ends in showDetail(), which calls setDetail() on this same layout. The zero
    // timer lets the layout finish its own change first.
    options.onSideBySideWithoutDetail = [self] {
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->selectDefaultItem();
            });
    };
    // The flag is set before the selection is cleared, because defaultRow() reads it: without it
    // the next onState() on a wide window would open an item again right after the user closed the
    // pane.
    options.onCloseDetail = [self] {
        if (self && self->container()) {
            self->detailDismissed_ = true;
            selectedActionProvider.set(*self->container(), std::nullopt);
        }
    };
    auto* listPane = new QWidget;
    listPane->setObjectName(QStringLiteral("actions.listPane"));
    auto* paneColumn = new QVBoxLayout(listPane);
    paneColumn->addWidget(stack_);
    new PageInsets(listPane, paneColumn, 0, 0, 0, false);
    masterDetail_ = new MasterDetailLayout(listPane, options);
    column->addWidget(
        new GlassHeaderPage(headerBlock, masterDetail_, QStringLiteral("activity.outcomes"), true));
    header_ = new ActivityHeader({});
    headerStack_->addWidget(header_);
    headerStack_->addWidget(selectHeader_);

    // Each new error over items is one notification; a new list object
    // holds the visible rows first.
    ApiErrorListen errors(*c);
    // An error with no items to show returns a null pointer, so it raises no notification. The two
    // listeners below follow the same rule for their own lists.
    listeners_.push_back(
        errors.listenForStateErrors(actionsFeedProvider, this, [](const ActionsFeedState& s) {
            return s.items.isEmpty() ? std::exception_ptr() : s.error;
        }));
    listeners_.push_back(
        errors.listenForStateErrors(categorizedActionsProvider, this, [](const CategorizedActionsState& s) {
            return s.isEmpty() ? std::exception_ptr() : s.error;
        }));
    listeners_.push_back(
        errors.listenForStateErrors(actionsSearchProvider, this, [](const ActionsSearchState& s) {
            return s.results.empty() ? std::exception_ptr() : s.error;
        }));

    // Shared state for the watch below, which has to compare each new list with the one before it
    // and so must keep a copy between calls.
    auto previousFeed = std::make_shared<ActionList>(feed_->state().items);
    watch(actionsFeedProvider, [this, previousFeed](const ActionsFeedState& s) {
        // The hold has to come before onState(), as it needs the rows still in place; once they
        // are rebuilt, the position to return to is lost. The check on the view skips lists that
        // are not on screen.
        if (!s.items.isSameAs(*previousFeed) && viewMode_ == ActionsViewMode::chronological && !searching())
            anchor_->hold();
        *previousFeed = s.items;
        onState();
    });
    auto previousCat = std::make_shared<CategorizedActionsState>(categorized_->state());
    watch(categorizedActionsProvider, [this, previousCat](const CategorizedActionsState& s) {
        auto moved = [](const ActionList& a, const ActionList& b) { return !a.isSameAs(b); };
        const CategorizedActionsState& p = *previousCat;
        // The categories view is made of five lists, and a change in one of them is enough to move
        // rows. Other changes, such as a loading flag, leave the anchor alone.
        if ((moved(s.allItems, p.allItems) || moved(s.futureEvents, p.futureEvents) ||
             moved(s.pendingActions, p.pendingActions) || moved(s.pastEvents, p.pastEvents) ||
             moved(s.completedActions, p.completedActions)) &&
            viewMode_ == ActionsViewMode::categorized && !searching())
            anchor_->hold();
        *previousCat = s;
        onState();
    });
    watch(actionsSearchProvider, [this](const ActionsSearchState&) {
        // Comes before onState(), so that the body is chosen with the new results already in the
        // model.
        rebuildSearchRows();
        onState();
    });
    watch(actionsFilterProvider, [this](const ActionsFilter& filter) {
        // A notifier that already has this filter is left alone, which avoids a needless reload.
        // Both are updated whichever view is showing, so switching views keeps the same filter.
        if (feed_->filter() != filter)
            tasks().start([f = feed_, filter](TaskScope::Guard) { return f->setFilter(filter); });
        if (categorized_->filter() != filter)
            tasks().start([k = categorized_, filter](TaskScope::Guard) { return k->setFilter(filter); });
        onState();
    });
    watch(expansionStateProvider, [this](const ExpansionState&) { rebuildRows(); });
    // The active row is marked through activeItemId() when it is painted, so both lists need a
    // repaint though their rows did not change.
    watch(selectedActionProvider, [this](const std::optional<ActionResponse>&) {
        showDetail();
        list_->listView()->viewport()->update();
        searchList_->listView()->viewport()->update();
    });
    watch(contactsCacheProvider, [this](const auto&) {
        // Contact names appear in the rows, so a new name can change a row's height; sizes
        // measured with the old text have to go before the repaint.
        delegate_->forgetKeptSizes();
        list_->listView()->viewport()->update();
    });
    // The pane this page opened by itself does not take the keyboard carried
    // over from outside the page (a page that went): only a press into it, a
    // move from inside the page (Tab from the list) or one where nothing held
    // the keyboard enters it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // defaultSelectedId_ is tested before the comparison because activeItemId() is empty on a
        // narrow window, and two empty values would count as equal. A held mouse button means the
        // user pressed into the pane, so the focus stays there.
        if (!now || !masterDetail_ || !defaultSelectedId_ || activeItemId() != defaultSelectedId_ ||
            !masterDetail_->detailPane()->isAncestorOf(now) || !old || isAncestorOf(old) ||
            QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        // Only the main list takes the keyboard back; with the search results or another body in
        // front, the focus is left where it went.
        PaginatedListView* list = stack_->currentWidget() == list_ ? list_ : nullptr;
        if (list && list->listView()->isVisible())
            list->listView()->setFocus(Qt::OtherFocusReason);
    });
    // The profile matters only while guideOrder_ is unset; after that a profile change no longer
    // redraws the page.
    watch(profileProvider, [this](const auto&) {
        if (!guideOrder_)
            onState();
    });

    // After the first frame: fresh categories, contacts and feed.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->container())
            return;
        self->container()->invalidate(categoriesProvider);
        self->container()->invalidate(actionsEventsActorsProvider);
        self->tasks().start([f = self->feed_](TaskScope::Guard) { return f->refresh(); });
    });
    rebuildSearchRows();
    onState();
}

// Can be called before build(), hence the null checks. Row heights were measured with the old
// language's text and are dropped before the repaint.
void ActionsScreen::retranslate() {
    updateHeader();
    updateSelectHeader();
    if (delegate_)
        delegate_->forgetKeptSizes();
    if (list_)
        list_->listView()->viewport()->update();
}

// Empty on a narrow window even when an item is selected, so no row is marked as open where there
// is no pane beside the list.
std::optional<QString> ActionsScreen::activeItemId() const {
    ProviderContainer* c = container();
    if (!c || !wide())
        return std::nullopt;
    const std::optional<ActionResponse> selected = c->read(selectedActionProvider);
    return selected ? std::optional<QString>(selected->id) : std::nullopt;
}

// Lets several changes end in one update. With two nested holds and three onState() calls inside
// them, the inner release counts from 2 to 1 and does nothing; the outer one reaches 0 and runs
// onState() once. With no call in between, nothing runs. The page must outlive the hold.
ActionsScreen::StateHold::~StateHold() {
    if (--screen_->stateHolds_ == 0 && std::exchange(screen_->stateHeld_, false))
        screen_->onState();
}

// The rows come first because choosing a default item reads them from model_, and the body has to
// be settled before that item is scrolled into view. Calls before build() return at once; calls
// under a StateHold are only noted.
void ActionsScreen::onState() {
    if (!stack_ || !container())
        return;
    if (stateHolds_ > 0) {
        stateHeld_ = true;
        return;
    }
    rebuildRows();
    chooseBody();
    updateHeader();
    updateSelectHeader();
    if (wide())
        selectDefaultItem();
}

// Reports the position without the anchor's share: a bar at 620 with a correction of 120 is passed
// on as 500, so rows arriving above do not look like the reader scrolling down.
void ActionsScreen::onScroll(const QScrollBar* bar, qreal correction) {
    // The bar's value now: an anchor's hold may have moved it inside this signal.
    const int value = bar->value();
    auto n = scrollVisibility_.lock();
    // Overscroll at either end and the anchor's own jumps are no scrolling of the reader's.
    if (n && value >= bar->minimum() && value <= bar->maximum())
        n->onScroll(value - correction);
}

// Search is closed before the mode changes, so the chosen view is not left behind old results. The
// header is shown again because scrolling may have hidden it. Only the categories are fetched on
// the switch.
void ActionsScreen::selectView(ActionsViewMode mode) {
    closeSearch();
    viewMode_ = mode;
    if (auto n = scrollVisibility_.lock())
        n->show();
    if (mode == ActionsViewMode::categorized)
        tasks().start([k = categorized_](TaskScope::Guard) { return k->refresh(); });
    onState();
}

// Takes the id of a menu entry: "select", "categories" or the name of a view mode. An id that is
// none of these does nothing.
void ActionsScreen::chooseMore(const QString& id) {
    ProviderContainer* c = container();
    if (!c)
        return;
    if (id == QLatin1String("select")) {
        selectMode_ = true;
        // Selecting works on the categories view, so the mode is switched along with it. onState()
        // runs before the refresh starts, so the page changes at once with the rows it already
        // has.
        viewMode_ = ActionsViewMode::categorized;
        onState();
        c->invalidate(categoriesProvider);
        tasks().start([k = categorized_](TaskScope::Guard) { return k->refresh(); });
        return;
    }
    if (id == QLatin1String("categories")) {
        AppRouter::instance().push(QStringLiteral("/actions/edit-categories"));
        return;
    }
    if (const std::optional<ActionsViewMode> mode = viewModeFromName(id))
        selectView(*mode);
}

// Opens the search only when it is collapsed and has no filters. With a filter set and the field
// collapsed, the press clears the search instead of opening it.
void ActionsScreen::toggleSearch() {
    const ActionsSearchState& q = search_->state();
    if (!q.isExpanded && !q.hasFilters())
        search_->setExpanded(true);
    else
        closeSearch();
}

// Moves the keyboard to the page before the search is cleared: if the field that holds the focus
// is then hidden, Qt would hand the focus to some other widget.
void ActionsScreen::closeSearch() {
    if (QWidget* focused = focusWidget(); focused && isAncestorOf(focused))
        setFocus();
    search_->clearSearch();
}

void ActionsScreen::setJobsStatusFilter(std::optional<QString> status) {
    // The parameter is moved from here, so the lines below read the field. The value is kept even
    // while there is no jobs list to give it to.
    jobsStatusFilter_ = std::move(status);
    if (jobsList_)
        jobsList_->setStatusFilter(jobsStatusFilter_);
    updateHeader();
}

// Fetches the current view again; the jobs view takes the feed's branch. Waits for the fetch, so a
// caller such as the list's pull to refresh can tell when it has ended.
QCoro::Task<void> ActionsScreen::refresh() {
    ProviderContainer* c = container();
    if (!c)
        co_return;
    c->invalidate(categoriesProvider);
    c->invalidate(actionsEventsActorsProvider);
    if (viewMode_ == ActionsViewMode::categorized) {
        // A local copy keeps the notifier alive through the co_await even if the page is destroyed
        // meanwhile, and nothing of the page is touched afterwards.
        std::shared_ptr<CategorizedActionsNotifier> k = categorized_;
        co_await k->refresh();
    } else {
        std::shared_ptr<ActionsFeedNotifier> f = feed_;
        co_await f->refresh();
    }
}

// Returns at once if a load is already running, so reaching the list's end repeatedly does not ask
// for the same page twice.
QCoro::Task<void> ActionsScreen::loadMoreCategorized() {
    if (categorized_->state().isLoading)
        co_return;
    QPointer<ActionsScreen> self(this);
    std::shared_ptr<CategorizedActionsNotifier> k = categorized_;
    loadingMoreCategorized_ = true;
    co_await k->loadMore();
    // The page may have been destroyed during the wait, so its field is reached only through the
    // guarded pointer.
    if (self)
        self->loadingMoreCategorized_ = false;
}

// Refreshes both notifiers because one item can stand in both. They run as separate tasks, so
// neither waits for the other.
void ActionsScreen::reloadLists() {
    tasks().start([f = feed_](TaskScope::Guard) { return f->refresh(); });
    tasks().start([k = categorized_](TaskScope::Guard) { return k->refresh(); });
}

// Finds the first row that is a plain item, passing over headings and gaps: with a heading at 0, a
// gap at 1 and an item at 2 the result is 2. Empty in the jobs view, after the user closed the
// pane, or when no such row exists.
std::optional<int> ActionsScreen::defaultRow() const {
    if (viewMode_ == ActionsViewMode::jobs || detailDismissed_)
        return std::nullopt;
    // The first item the list shows: the feed's first may stand in a closed
    // section ("Completed", "Past events") or under another heading.
    if (model_) {
        for (int i = 0; i < model_->rowCount(); ++i) {
            const ActionsRow* row = model_->itemAt(i);
            if (row && row->kind == ActionsRow::Kind::item && row->item)
                return i;
        }
    }
    return std::nullopt;
}

std::optional<ActionResponse> ActionsScreen::defaultItem() const {
    const std::optional<int> row = defaultRow();
    // defaultRow() returns only rows whose item is set, so both dereferences hold as long as the
    // model does not change in between.
    return row ? std::optional<ActionResponse>(*model_->itemAt(*row)->item) : std::nullopt;
}

// Fills the pane when it stands beside the list and nothing the user chose is in it. Safe to
// repeat: it returns early when there is nothing to change, and onState() calls it on each update
// of a wide page.
void ActionsScreen::selectDefaultItem() {
    ProviderContainer* c = container();
    // The selection is shared with the calendar: a page in the activity
    // stack that is not shown leaves it alone.
    if (!c || !masterDetail_ || !isVisibleTo(window()) ||
        masterDetail_->form() != MasterDetailLayout::Form::sideBySide)
        return;
    // An item the user opened stays; one this page chose follows the view shown.
    const std::optional<ActionResponse> selected = c->read(selectedActionProvider);
    // If the page chose "a" and "b" is now selected, "b" was opened by someone else and stays. If
    // "a" is still selected, it is replaced only when the view has changed since. An empty
    // defaultSelectedId_ differs from every id, so a selection from elsewhere stays too.
    if (selected && (selected->id != defaultSelectedId_ || defaultView_ == viewMode_))
        return;
    const std::optional<int> row = defaultRow();
    if (!row)
        return;
    const ActionResponse item = *model_->itemAt(*row)->item;
    // Recorded even when the item turns out to be the same, so the check above treats the choice
    // as made for this view.
    defaultView_ = viewMode_;
    if (selected && selected->id == item.id)
        return;
    // Set before the provider, whose watchers may run at once and move the focus; the focus
    // handler must already know the item as the page's own choice.
    defaultSelectedId_ = item.id;
    selectedActionProvider.set(*c, item);
    // The pane's item stands in view, marked, where the list starts.
    if (list_ && stack_->currentWidget() == list_)
        list_->listView()->scrollTo(model_->index(*row), QAbstractItemView::EnsureVisible);
}

void ActionsScreen::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    // A spontaneous show comes from the window system, such as a restored window, and leaves the
    // selection as it was. The first show can come before build(), when there are no rows to
    // choose from.
    if (!event->spontaneous() && isBuilt() && wide())
        selectDefaultItem();
}

void ActionsScreen::hideEvent(QHideEvent* event) {
    ScreenBase::hideEvent(event);
    // A minimised window keeps its pane; another page taking the place
    // does not inherit an item the user never opened.
    if (event->spontaneous() || !defaultSelectedId_)
        return;
    const QString id = *std::exchange(defaultSelectedId_, std::nullopt);
    if (ProviderContainer* c = container()) {
        const std::optional<ActionResponse> selected = c->read(selectedActionProvider);
        // The id is compared once more because the user may have opened another item since; that
        // selection survives the page being hidden.
        if (selected && selected->id == id)
            selectedActionProvider.set(*c, std::nullopt);
    }
}

// Runs on each change of the selection. An empty selection takes the pane down and forgets its
// key, so the same item can be opened afresh later.
void ActionsScreen::showDetail() {
    ProviderContainer* c = container();
    if (!c || !masterDetail_)
        return;
    const std::optional<ActionResponse> item = c->read(selectedActionProvider);
    if (!item) {
        shownDetailKey_.clear();
        masterDetail_->setDetail(nullptr);
        return;
    }
    // The prefix keeps an event and an action with the same id apart: id 42 gives
    // "event-detail-42" or "action-detail-42".
    const QString key =
        (item->isEvent() ? QStringLiteral("event-detail-") : QStringLiteral("action-detail-")) + item->id;
    // Selecting the same item again keeps the pane and whatever state it holds. The second test
    // covers a layout that no longer has a pane although the key still matches.
    if (key == shownDetailKey_ && masterDetail_->detail())
        return;
    shownDetailKey_ = key;
    QPointer<ActionsScreen> self(this);
    auto clearPane = [self] {
        if (self && self->container())
            selectedActionProvider.set(*self->container(), std::nullopt);
    };
    // A saved item may have changed its date or category, so the lists and the calendar are
    // fetched again. Clearing comes last because it takes down the pane this hook was called from.
    auto onSaved = [self, clearPane] {
        if (!self)
            return;
        self->reloadLists();
        if (ProviderContainer* pc = self->container())
            self->tasks().start(
                [n = calendarProvider.notifier(*pc)](TaskScope::Guard) { return n->refresh(); });
        clearPane();
    };
    const QString id = item->id;
    // Takes the item out of both lists by id straight away, without fetching them again. Unlike
    // closing, a deletion does not set detailDismissed_, so a wide page may go on to open the next
    // default item.
    auto onDeleted = [self, clearPane, id] {
        if (!self)
            return;
        self->feed_->removeItem(id);
        self->categorized_->removeItem(id);
        clearPane();
    };
    auto onClose = [self, clearPane] {
        // Marks the close as the user's wish before clearing, as the layout's own close callback
        // does; the two have to stay alike or one way of closing would let a default item
        // reappear.
        if (self)
            self->detailDismissed_ = true;
        clearPane();
    };
    ItemDetailPaneHooks hooks;
    hooks.onSaved = onSaved;
    hooks.onDeleted = onDeleted;
    hooks.onClose = onClose;
    masterDetail_->setDetail(itemDetailPane(*item, key, std::move(hooks), this));
}

// Has to run before the activity page asks for its page at index 1 and before chooseMore() pushes
// the categories route, as both look up what is registered here. Each factory call makes a new
// widget.
void registerActionsScreens() {
    setActivityPageFactory(1, [] { return new ActionsScreen; });
    bindRouteBuilder(QStringLiteral("/actions/edit-categories"),
                     [](const RouteState&) { return new EditCategoriesScreen; });
}

} // namespace velquin
