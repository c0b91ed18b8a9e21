/*
 * Builds the calendar screen, a stack that shows the month arrangement, one of three timelines or
 * the search results, under a row of controls and a slot for an error banner. The date, view mode,
 * layout and cached months live in provider notifiers: a tap or key calls the notifier, the
 * watches set up in build() call rebuild(), and rebuild() reads the state afresh and hands inputs
 * to the child it shows. A search outranks the schedule layout, which outranks the plain view
 * mode. A single error panel moves between the banner slot, the month column and the search page.
 * Saves, loads and sheets run as tasks in the view's task scope, and widget pointers are unset
 * until build() has run.
 */
#include "features/calendar/calendar_view.h"

#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/errors/error_utils.h"
#include "core/i18n/formats.h"
#include "core/services/actions_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/linear_progress_bar.h"
#include "core/widgets/popup_placement.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/screen_skeletons.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_layout.h"
#include "features/calendar/calendar_timeline.h"
#include "features/calendar/day_items_panel.h"
#include "features/calendar/month_view.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/dashboard/selected_action_provider.h"
#include "features/profile/profile_blocks.h"
#include "l10n/app_localizations.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// Gives the notifier a moment in local time. Readers of selectedDate turn it back with
// toLocalTime().date(), so the pair returns the same day.
QDateTime dayStart(const QDate& date) {
    // Where the clock skips midnight, the day's first valid moment.
    return date.startOfDay();
}

// The line is painted by the background fill alone, so it takes its colour from the palette's
// Window role, which retranslate() sets. Without autoFillBackground that colour would not show.
QWidget* divider() {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("calendar.divider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    return line;
}

} // namespace

// No child widgets are made here, because build() needs the provider container to fetch its
// notifiers. Until then rebuild(), retranslate() and resizeEvent() return without touching any
// child.
CalendarView::CalendarView(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("calendar.view"));
}

CalendarView::~CalendarView() = default;

// The size classes are compared by order, so expanded and any class above it count as wide. The
// answer decides two things together: whether the selection is marked, and whether a tap selects
// an item or opens a sheet.
bool CalendarView::wide() const {
    return windowSizeClassOf(this) >= WindowSizeClass::expanded;
}

// On a narrow view this is empty even while the provider holds a selection. The provider is left
// as it is, so the mark comes back once the view is wide again.
std::optional<QString> CalendarView::selectedItemId() const {
    ProviderContainer* c = container();
    if (!c || !wide())
        return std::nullopt;
    const std::optional<ActionResponse> selected = c->read(selectedActionProvider);
    return selected ? std::optional<QString>(selected->id) : std::nullopt;
}

// True only while calendars load with none known yet. A reload that still has the earlier list
// does not count, so items already shown are not put back into a loading state.
bool CalendarView::calendarsPending() const {
    const CalendarsState& s = calendars_->state();
    return s.isLoading && s.calendars.empty();
}

QWidget* CalendarView::searchBody() const {
    return searchStack_;
}

// Month and search have no timeline, so they give null and callers must check for it.
CalendarTimelineView* CalendarView::timeline(Content which) const {
    switch (which) {
    case Content::week:
        return week_;
    case Content::day:
        return day_;
    case Content::schedule:
        return schedule_;
    default:
        return nullptr;
    }
}

// Makes the widgets once, then adds the watches, and ends with retranslate(), which fills in the
// texts and does the first rebuild. That call has to stay last, since it reaches into the buttons,
// the divider, the stack and the lists. With no container it returns early and leaves notifier_
// unset, the state the other methods test for.
void CalendarView::build() {
    ProviderContainer* c = container();
    if (!c)
        return;
    notifier_ = calendarProvider.notifier(*c);
    calendars_ = calendarsProvider.notifier(*c);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    selector_ = new MonthYearSelector;
    selector_->onDateSelected = [this](const QDate& d) { selectDate(d); };
    column->addWidget(selector_);

    auto* modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(DesignTokens::kSpace8, 0, DesignTokens::kSpace8, 0);
    modeButton_ = new QPushButton;
    modeButton_->setObjectName(QStringLiteral("calendar.mode"));
    modeButton_->setFlat(true);
    // A button puts its icon on the leading side. Giving it the opposite direction to the view
    // moves the arrow behind the text: in a left to right view the button runs right to left, so
    // the arrow sits to the right of the mode name.
    modeButton_->setLayoutDirection(layoutDirection() == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft);
    connect(modeButton_, &QPushButton::clicked, this, [this] { showModeMenu(); });
    modeRow->addWidget(modeButton_);
    modeRow->addStretch(1);
    today_ = new QPushButton;
    today_->setObjectName(QStringLiteral("calendar.today"));
    today_->setFlat(true);
    connect(today_, &QPushButton::clicked, this, [this] { notifier_->goToToday(); });
    modeRow->addWidget(today_);
    layoutButton_ = new QToolButton;
    layoutButton_->setObjectName(QStringLiteral("calendar.layout"));
    layoutButton_->setAutoRaise(true);
    layoutButton_->setFocusPolicy(Qt::StrongFocus);
    layoutButton_->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
    layoutButton_->setIconSize(QSize(22, 22));
    connect(layoutButton_, &QToolButton::clicked, this, [this] { showLayoutMenu(); });
    modeRow->addWidget(layoutButton_);
    column->addLayout(modeRow);

    // The strip keeps its height of 2 whether or not the bar inside is visible. rebuild() hides
    // and shows only the bar, so the content below does not jump when a load starts or ends.
    progressStrip_ = new QWidget;
    progressStrip_->setFixedHeight(2);
    auto* strip = new QVBoxLayout(progressStrip_);
    strip->setContentsMargins(0, 0, 0, 0);
    progress_ = new LinearProgressBar(2);
    strip->addWidget(progress_);
    column->addWidget(progressStrip_);

    bannerSlot_ = new QVBoxLayout;
    bannerSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bannerSlot_);

    stack_ = new QStackedWidget;
    stack_->setObjectName(QStringLiteral("calendar.content"));
    // The month arrangement: grid, divider, then the agenda (and the panel).
    monthScroll_ = new QScrollArea;
    monthScroll_->setObjectName(QStringLiteral("calendar.monthAgendaScroll"));
    monthScroll_->setFrameShape(QFrame::NoFrame);
    monthScroll_->setWidgetResizable(true);
    monthScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    monthScroll_->setFocusPolicy(Qt::NoFocus);
    auto* monthBody = new QWidget;
    monthColumn_ = new QVBoxLayout(monthBody);
    monthColumn_->setContentsMargins(0, 0, 0, 0);
    monthColumn_->setSpacing(0);
    month_ = new MonthView;
    month_->onDateSelected = [this](const QDate& d) { selectDate(d); };
    month_->onOpenDay = [this](const QDate& d) { openDay(d); };
    // This filter and the one on the day list below bring their key presses to eventFilter(),
    // which is how Page Up and Page Down work while either has the focus.
    month_->installEventFilter(this);
    monthDivider_ = divider();
    dayItems_ = new DayItemsPanel;
    dayItems_->onItemTap = [this](const CalendarItem& i) { handleItemTap(i); };
    dayItems_->onToggleDone = [this](const CalendarItem& i) { handleStatusToggle(i); };
    // The date is read when the button is pressed, so a new event starts on the day selected then,
    // not on the one selected when the panel was built.
    dayItems_->onCreate = [this] { createEvent(notifier_->state().selectedDate.toLocalTime().date()); };
    dayItems_->list()->installEventFilter(this);
    monthColumn_->addWidget(month_);
    monthColumn_->addWidget(monthDivider_);
    monthColumn_->addWidget(dayItems_, 1);
    monthScroll_->setWidget(monthBody);
    stack_->addWidget(monthScroll_);

    // One set of callbacks serves all three timelines. Each ends in the same handlers as the month
    // and search lists, so a tap or a status change behaves alike in every view.
    CalendarTimelineActions actions;
    actions.onItemTap = [this](const CalendarItem& i) { handleItemTap(i); };
    actions.onToggleDone = [this](const CalendarItem& i) { handleStatusToggle(i); };
    actions.onDateChanged = [this](const QDate& d) { selectDate(d); };
    actions.onOpenDay = [this](const QDate& d) { openDay(d); };
    actions.onShowAll = [this] { notifier_->setLayout(CalendarLayout::overlay); };
    week_ = new CalendarTimelineView(TimelineKind::week);
    day_ = new CalendarTimelineView(TimelineKind::day);
    schedule_ = new CalendarTimelineView(TimelineKind::schedule);
    for (CalendarTimelineView* v : {week_, day_, schedule_}) {
        v->setActions(actions);
        stack_->addWidget(v);
    }

    // The search results.
    searchStack_ = new QStackedWidget;
    searchStack_->setObjectName(QStringLiteral("calendar.search"));
    searchScroll_ = new QScrollArea;
    searchScroll_->setFrameShape(QFrame::NoFrame);
    searchScroll_->setWidgetResizable(true);
    searchScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    searchScroll_->setFocusPolicy(Qt::NoFocus);
    searchList_ = new CalendarAgendaList;
    searchList_->setObjectName(QStringLiteral("calendar.search.list"));
    searchList_->onItemTap = [this](const CalendarItem& i) { handleItemTap(i); };
    searchList_->onToggleDone = [this](const CalendarItem& i) { handleStatusToggle(i); };
    auto* searchBody = new QWidget;
    auto* searchColumn = new QVBoxLayout(searchBody);
    searchColumn->setContentsMargins(0, 0, 0, 0);
    searchColumn->addWidget(searchList_);
    searchColumn->addStretch(1);
    searchScroll_->setWidget(searchBody);
    // buildSearch() picks these pages by number, so the order of the addWidget calls matters: 0 is
    // the results, 1 the skeleton, 2 the error, 3 the empty state and 4 a blank page. A page added
    // in between would shift the later numbers.
    searchStack_->addWidget(searchScroll_);
    searchSkeleton_ = new ListRowSkeleton(3);
    searchStack_->addWidget(searchSkeleton_);
    auto* errorHolder = new QWidget;
    searchErrorSlot_ = new QVBoxLayout(errorHolder);
    searchErrorSlot_->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last: buildSearch() inserts the error panel at index 0, which keeps it at
    // the top of the page.
    searchErrorSlot_->addStretch(1);
    searchStack_->addWidget(errorHolder);
    searchEmpty_ = new QWidget;
    new QVBoxLayout(searchEmpty_);
    searchEmpty_->layout()->setContentsMargins(0, 0, 0, 0);
    searchStack_->addWidget(searchEmpty_);
    searchStack_->addWidget(new QWidget); // nothing
    stack_->addWidget(searchStack_);
    column->addWidget(stack_, 1);
    // The column starts below the glass header, whatever its height.
    new PageInsets(this, column, 0, 0, 0, false);

    // Each of the three sources leads to a full rebuild. The selected action is among them because
    // its id is part of the inputs the lists and timelines draw from.
    watch(calendarProvider, [this](const CalendarState&) { rebuild(); });
    watch(calendarsProvider, [this](const CalendarsState&) { rebuild(); });
    watch(selectedActionProvider, [this](const std::optional<ActionResponse>&) { rebuild(); });
    // Returning to the application reloads only when this view is the one on show. A hidden view
    // waits for showEvent() instead.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && lastVisible_)
            reloadIfStale();
    });
    // After the first frame: the selected month when it is not cached.
    QPointer<CalendarView> self(this);
    // A month that already has a cache entry is left alone here. The task holds the notifier
    // through its own shared pointer and the date by value, so the load does not reach back into
    // the view.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->notifier_)
            return;
        const CalendarState& s = self->notifier_->state();
        if (!s.currentMonthData()) {
            std::shared_ptr<CalendarNotifier> n = self->notifier_;
            const QDate date = s.selectedDate.toLocalTime().date();
            self->tasks().start([n, date](TaskScope::Guard) { return n->loadMonth(date); });
        }
    });
    retranslate();
}

// Sets again what depends on language or theme. The mode name, column labels and search texts are
// made in rebuild(), hence the call at the end. A null today_ means build() has not got that far,
// and there is nothing to label.
void CalendarView::retranslate() {
    if (!today_)
        return;
    const AppLocalizations t = l10n();
    today_->setText(t.calendarGoToToday());
    modeButton_->setToolTip(t.calendarViewModeTooltip());
    layoutButton_->setToolTip(t.calendarViewLayoutTooltip());
    layoutButton_->setAccessibleName(t.calendarViewLayoutTooltip());
    layoutButton_->setIcon(appIcon(icon_glyphs::menuDown, &AppColors::textSecondary));
    modeButton_->setIcon(appIcon(icon_glyphs::menuDown, &AppColors::textSecondary));
    QPalette p = monthDivider_->palette();
    p.setColor(QPalette::Window, colors().border);
    monthDivider_->setPalette(p);
    rebuild();
}

// The query is kept as typed, and rebuild() trims it to decide whether a search is on, so a query
// of spaces leaves the normal content in place. A query set before build() is only stored, and the
// first rebuild picks it up.
void CalendarView::setSearchQuery(const QString& query) {
    if (query == searchQuery_)
        return;
    searchQuery_ = query;
    rebuild();
}

// The first show queues no reload, because visibleKnown_ is still false and build() has its own
// first load. On a later show the reload waits for the event loop, and reloadIfStale() tests
// lastVisible_ again, so a view hidden in the meantime does nothing.
void CalendarView::showEvent(QShowEvent* event) {
    ScreenBase::showEvent(event);
    // Back into view: months that went stale meanwhile reload quietly.
    if (visibleKnown_ && !lastVisible_) {
        QPointer<CalendarView> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->reloadIfStale();
        });
    }
    visibleKnown_ = true;
    lastVisible_ = true;
}

void CalendarView::hideEvent(QHideEvent* event) {
    ScreenBase::hideEvent(event);
    if (visibleKnown_)
        lastVisible_ = false;
}

// Most resizes need no new inputs, as the layouts follow by themselves. A rebuild is due only when
// the height and text scale give another compact answer than compact_, or when wide() differs from
// the value the last rebuild drew with.
void CalendarView::resizeEvent(QResizeEvent* event) {
    ScreenBase::resizeEvent(event);
    // The selection is drawn only beside its pane: a resize across the
    // expanded size class drops or restores the mark with the layout change.
    if (notifier_ && stack_ &&
        (calendarMonthCompact(stack_->height(), textScaleOf(this)) != compact_ || wide() != drawnWide_))
        rebuild();
}

void CalendarView::reloadIfStale() {
    if (notifier_ && lastVisible_)
        notifier_->reloadIfStale();
}

// Changes no widget itself: the new date goes to the notifier and comes back through the watch. An
// invalid date is dropped, so it cannot become the selection.
void CalendarView::selectDate(const QDate& date) {
    if (notifier_ && date.isValid())
        notifier_->selectDate(dayStart(date));
}

// The date is set ahead of the mode, so the day view starts on the tapped day and not on the one
// selected before.
void CalendarView::openDay(const QDate& date) {
    selectDate(date);
    notifier_->setViewMode(CalendarViewMode::day);
}

// Returns the error to show for the date's month, or null, and notes a fresh error in failures_ on
// the way. Say March fails: its error is stored under March's key. During the retry the entry is
// loading with no error, and the stored one is returned. Once the entry has neither, the result is
// null and rebuild() drops the key. A month that loads for the first time has no stored error and
// also gives null.
std::exception_ptr CalendarView::monthFailure(const QDate& date) {
    const CalendarMonthData* entry = notifier_->state().monthDataFor(date);
    if (!entry)
        return nullptr;
    const QString key = calendarMonthKey(date);
    if (entry->error) {
        failures_[key] = entry->error;
        return entry->error;
    }
    // The panel stays while the retry runs.
    if (entry->isLoading)
        return failures_.value(key);
    return nullptr;
}

// A failure, even one being retried, is never reported as loading, so the error and the loading
// state do not show together. A month without a cache entry counts as loading. A month that has
// loaded still counts while the calendars are pending, as its items cannot yet be matched to
// visible calendars.
bool CalendarView::monthLoading(const QDate& date) {
    if (monthFailure(date))
        return false;
    const CalendarMonthData* entry = notifier_->state().monthDataFor(date);
    if (entry && !entry->isLoading)
        return calendarsPending();
    return true;
}

// Pressing retry again while the month is loading does nothing, so presses do not stack up loads.
void CalendarView::retryMonth(const QDate& date) {
    const CalendarMonthData* entry = notifier_->state().monthDataFor(date);
    if (entry && entry->isLoading)
        return;
    std::shared_ptr<CalendarNotifier> n = notifier_;
    tasks().start([n, date](TaskScope::Guard) { return n->loadMonth(date); });
}

// The id goes to both the day list and the search list, so the caller need not know which one is
// showing.
void CalendarView::setKeyboardRow(const QString& itemId) {
    if (dayItems_)
        dayItems_->list()->focusItem(itemId);
    if (searchList_)
        searchList_->focusItem(itemId);
}

// Seven days touch at most two months, so checking the first and last day is enough. The week from
// 30 March to 5 April 2026 asks for March and April. When both ends share a month, the second pass
// finds the key already pending and skips it. The load is deferred because this runs inside
// rebuild(), and starting it here could change the state being drawn. The pending set keeps
// further rebuilds from queueing the same month twice.
void CalendarView::loadWeekMonths(const QDate& date) {
    const QDate start = calendarWeekStart(date, calendarFirstDayOfWeek(QLocale(localeTagOf(this))));
    for (const QDate& d : {start, start.addDays(6)}) {
        const QString key = calendarMonthKey(d);
        if (notifier_->state().monthDataFor(d) || pendingWeekMonths_.contains(key))
            continue;
        pendingWeekMonths_.insert(key);
        QPointer<CalendarView> self(this);
        QTimer::singleShot(0, this, [self, key, d] {
            if (!self)
                return;
            // The key is released before the second check, so a later rebuild can queue the month
            // again if it still has no entry. The check itself is needed because another path may
            // have begun the load since the timer was set.
            self->pendingWeekMonths_.remove(key);
            if (self->notifier_->state().monthDataFor(d))
                return;
            std::shared_ptr<CalendarNotifier> n = self->notifier_;
            self->tasks().start([n, d](TaskScope::Guard) { return n->loadMonth(d); });
        });
    }
}

// Keeps the existing panel while both the error and the month are unchanged, so the frequent
// rebuilds do not replace a panel the user may be about to press. Errors are compared as exception
// pointers, by object and not by message, so a retry that throws a new exception gets a new panel.
// A null error removes the panel. With an error, month must be set, because it is read for the
// retry. The panel is not placed here; the caller does that.
void CalendarView::setErrorPanel(std::exception_ptr error, const std::optional<QDate>& month, bool banner) {
    const QString key = month ? calendarMonthKey(*month) : QString();
    if (!error) {
        delete errorPanel_;
        shownError_ = nullptr;
        return;
    }
    if (!errorPanel_ || shownError_ != error || shownErrorMonth_ != key) {
        delete errorPanel_;
        QPointer<CalendarView> self(this);
        const QDate d = *month;
        errorPanel_ = new RecoveryErrorView(
            error,
            [self, d] {
                if (self)
                    self->retryMonth(d);
            },
            &AppLocalizations::calendarLoadFailedTitle, &AppLocalizations::commonConnectionErrorRetry,
            QMargins(16, 16, 16, 16));
        errorPanel_->setObjectName(QStringLiteral("calendar.error"));
        shownError_ = error;
        shownErrorMonth_ = key;
    }
    errorBanner_ = banner;
}

// Where the panel sits is not recorded, so it is taken out of all three possible layouts; removing
// it from a layout that does not hold it has no effect. The widget itself lives on and can be
// added elsewhere.
void CalendarView::takeErrorPanel() {
    if (!errorPanel_)
        return;
    for (QBoxLayout* layout : {static_cast<QBoxLayout*>(bannerSlot_), static_cast<QBoxLayout*>(monthColumn_),
                               static_cast<QBoxLayout*>(searchErrorSlot_)})
        layout->removeWidget(errorPanel_);
}

// Lays out again what follows the grid and the divider, which keep their places at the top. With a
// failure and items the order is error, then agenda. With a failure and an empty day it is agenda,
// error, then a stretch.
void CalendarView::placeMonthArrangement(bool hasItems, bool errorInPlace) {
    monthColumn_->removeWidget(dayItems_);
    // Stretches left by the previous pass would add up if they stayed. The loop runs from the end
    // because takeAt() moves later entries down, and it deletes what it takes, since the layout no
    // longer owns it.
    for (int i = monthColumn_->count() - 1; i >= 0; --i) {
        if (monthColumn_->itemAt(i)->spacerItem())
            delete monthColumn_->takeAt(i);
    }
    const bool panel = errorInPlace && errorPanel_;
    if (panel)
        takeErrorPanel();
    // The panel goes above the agenda when the day has items, below it otherwise.
    if (panel && hasItems)
        monthColumn_->addWidget(errorPanel_);
    monthColumn_->addWidget(dayItems_, compact_ ? 0 : 1);
    if (panel && !hasItems)
        monthColumn_->addWidget(errorPanel_);
    // A day panel that cannot take the height (an empty day, a short list
    // shown whole) leaves the rest below it, not spread over the grid.
    const bool panelGrows = dayItems_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    if (compact_ || !panelGrows || (panel && !hasItems))
        monthColumn_->addStretch(1);
    if (panel)
        errorPanel_->show();
    // In the compact form the day panel is embedded and the whole column scrolls as one. Otherwise
    // the outer scroll bar stays off.
    monthScroll_->setVerticalScrollBarPolicy(compact_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// Fills the result list, then picks a page, the first that applies: results, the error panel, a
// blank page for a failed month, the skeleton while loading, and last the message that nothing was
// found. That message comes after the loading test, so it does not appear before the month is
// there to be searched.
void CalendarView::buildSearch(const CalendarState& s, bool errorInPlace) {
    const CalendarsState& cs = calendars_->state();
    const std::vector<CalendarItem> matches =
        calendarSearchMatches(s.currentMonthData(), searchQuery_, cs.hiddenKeys(), calendarsPending());
    const QString tag = localeTagOf(this);
    std::vector<AgendaEntry> entries;
    QDate lastDay;
    // A day heading goes in wherever the date differs from that of the item before, so the matches
    // have to arrive grouped by day. Items on the 3rd, 3rd and 5th give heading, item, item,
    // heading, item. lastDay starts as a null date, so the first item gets a heading too.
    for (const CalendarItem& item : matches) {
        const QDate day = item.startTime.toLocalTime().date();
        if (day != lastDay)
            entries.push_back({formatFullDate(dayStart(day), tag), {}});
        lastDay = day;
        entries.push_back({std::nullopt, item});
    }
    searchList_->setEntries(std::move(entries), cs.colorByKey(), selectedItemId());
    // The month searched names the list.
    searchList_->setAccessibleName(selector_->title());
    searchList_->setBottomPadding(DesignTokens::adaptiveBottomPadding(this, true));
    const QDate selected = s.selectedDate.toLocalTime().date();
    if (!matches.empty()) {
        searchStack_->setCurrentIndex(0);
    } else if (errorInPlace && errorPanel_) {
        takeErrorPanel();
        searchErrorSlot_->insertWidget(0, errorPanel_);
        errorPanel_->show();
        searchStack_->setCurrentIndex(2);
    } else if (monthFailure(selected)) {
        searchStack_->setCurrentIndex(4);
    } else if (monthLoading(selected)) {
        searchStack_->setCurrentIndex(1);
    } else {
        QLayout* layout = searchEmpty_->layout();
        // The old message names an earlier query and month, so it is replaced. Deleting a layout
        // item does not delete its widget, which is why both are deleted.
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        EmptyStateParams params;
        params.title = l10n().calendarSearchNoResults(searchQuery_.trimmed(),
                                                      formatDateBySkeleton(dayStart(selected), "yMMMM", tag));
        layout->addWidget(new EmptyState(params));
        searchStack_->setCurrentIndex(3);
    }
}

// Settles what all views share first, namely failures, the banner and the controls, and then fills
// just the one view that will be shown. The others keep their old inputs until a rebuild selects
// them. It may be called at any time; before build() it does nothing.
void CalendarView::rebuild() {
    if (!notifier_ || !calendars_)
        return;
    const CalendarState& s = notifier_->state();
    const CalendarsState& cs = calendars_->state();
    const AppLocalizations t = l10n();
    const QDate selected = s.selectedDate.toLocalTime().date();
    const QSet<QString> hidden = cs.hiddenKeys();
    const QHash<QString, QColor> colorByKey = cs.colorByKey();
    const bool pending = calendarsPending();
    // Remembered so that resizeEvent() can tell when the width has crossed the limit since this
    // drawing.
    drawnWide_ = wide();
    const std::optional<QString> selectedId = selectedItemId();

    // Failures whose month is gone or loaded again are forgotten.
    for (auto it = failures_.begin(); it != failures_.end();) {
        const CalendarMonthData* entry = nullptr;
        // failures_ knows only month keys while monthDataFor() wants a date, so the cache is
        // searched by key.
        for (const auto& [key, data] : s.monthCache) {
            if (key == it.key())
                entry = &data;
        }
        if (!entry || (!entry->isLoading && !entry->error))
            it = failures_.erase(it);
        else
            ++it;
    }
    const bool searching = !searchQuery_.trimmed().isEmpty();
    // A week can fail at either end, so both its months are candidates, and the first failure
    // found is the one shown and retried. Search and the other modes draw on the selected date's
    // month alone.
    std::vector<QDate> candidates{selected};
    if (s.viewMode == CalendarViewMode::week && !searching) {
        const QDate start = calendarWeekStart(selected, calendarFirstDayOfWeek(QLocale(localeTagOf(this))));
        candidates = {start, start.addDays(6)};
    }
    std::exception_ptr failure;
    std::optional<QDate> failedMonth;
    for (const QDate& d : candidates) {
        if (std::exception_ptr e = monthFailure(d)) {
            failure = e;
            failedMonth = d;
            break;
        }
    }
    const bool searchHasMatches =
        searching && !calendarSearchMatches(s.currentMonthData(), searchQuery_, hidden, pending).empty();
    // The panel takes a place in the content in month mode, or in a search without matches. In
    // week and day mode, and above search results, there is content to keep, so it becomes a
    // banner.
    const bool inPlace = failure && ((searching && !searchHasMatches) ||
                                     (!searching && s.viewMode == CalendarViewMode::month));
    setErrorPanel(failure, failedMonth, !inPlace);
    // A panel already in the banner slot is left where it is. The placement within the content is
    // done later, by buildSearch() or placeMonthArrangement().
    if (errorPanel_ && !inPlace && bannerSlot_->indexOf(errorPanel_) < 0) {
        takeErrorPanel();
        bannerSlot_->addWidget(errorPanel_);
        errorPanel_->show();
    }

    selector_->setInputs(selected, s.viewMode);
    // Indexed by the enum's value, so the names must stand in the order of CalendarViewMode.
    const QString modeNames[] = {t.calendarViewModeMonth(), t.calendarViewModeWeek(),
                                 t.calendarViewModeDay()};
    modeButton_->setText(modeNames[static_cast<int>(s.viewMode)]);
    layoutButton_->setVisible(s.viewMode == CalendarViewMode::day);
    progress_->setVisible(s.isLoading);

    const bool anyVisible =
        std::any_of(cs.calendars.begin(), cs.calendars.end(), [](const Calendar& c) { return c.visible; });
    // The schedule needs day mode and a visible calendar to make columns from. When a condition
    // fails, the ordinary day timeline is shown while the chosen layout stays in the state, so the
    // schedule returns once the conditions hold again.
    const bool useSchedule =
        s.layout == CalendarLayout::schedule && s.viewMode == CalendarViewMode::day && anyVisible && !pending;
    if (searching) {
        content_ = Content::search;
        buildSearch(s, inPlace);
        stack_->setCurrentWidget(searchStack_);
        return;
    }
    const std::vector<CalendarItem> dayItems = calendarFilterVisible(s.selectedDayItems(), hidden, pending);
    if (useSchedule) {
        content_ = Content::schedule;
        // Unlike dayItems, these items are not filtered beforehand. Hidden calendars are left out
        // by the loop below, which reads a group only for a visible calendar.
        const ScheduleGroups groups = calendarScheduleGroups(
            pending ? std::vector<CalendarItem>{} : s.selectedDayItems(), cs.calendars);
        CalendarTimelineInputs in;
        in.kind = TimelineKind::schedule;
        in.date = selected;
        in.colorByKey = colorByKey;
        in.selectedItemId = selectedId;
        // Every visible calendar gets a column, even one without items that day, so columns do not
        // come and go from day to day. The column for other items is added only when there are
        // some.
        for (const Calendar& c : cs.calendars) {
            if (!c.visible)
                continue;
            TimelineColumn col;
            col.label = calendarDisplayName(c.name).value_or(t.actionsUncategorized());
            col.color = colorByKey.value(c.key(), c.color);
            col.date = selected;
            if (auto it = groups.byCalendar.find(c.key()); it != groups.byCalendar.end())
                col.items = it->second;
            in.columns.push_back(std::move(col));
        }
        if (!groups.other.empty())
            in.columns.push_back({t.calendarOtherColumn(), colors().textTertiary, selected, groups.other});
        schedule_->setInputs(std::move(in));
        stack_->setCurrentWidget(schedule_);
        return;
    }
    switch (s.viewMode) {
    case CalendarViewMode::day: {
        content_ = Content::day;
        CalendarTimelineInputs in;
        in.kind = TimelineKind::day;
        in.date = selected;
        in.colorByKey = colorByKey;
        in.selectedItemId = selectedId;
        in.columns.push_back({QString(), QColor(), selected, dayItems});
        day_->setInputs(std::move(in));
        stack_->setCurrentWidget(day_);
        break;
    }
    case CalendarViewMode::week: {
        content_ = Content::week;
        // This only queues loads. The present pass draws what is cached, and the state change from
        // a finished load brings another rebuild.
        loadWeekMonths(selected);
        CalendarTimelineInputs in;
        in.kind = TimelineKind::week;
        in.date = selected;
        in.colorByKey = colorByKey;
        in.selectedItemId = selectedId;
        for (const QDate& d :
             calendarWeekDays(selected, calendarFirstDayOfWeek(QLocale(localeTagOf(this))))) {
            std::vector<CalendarItem> items;
            // Each day is looked up in its own month: for 30 March to 5 April, days 30 and 31 come
            // from March's data and 1 to 5 from April's. A day whose month is not cached still
            // gets its column, left empty, so the week keeps its seven columns.
            if (const CalendarMonthData* m = s.monthDataFor(d))
                items = calendarFilterVisible(m->itemsForDay(d.day()), hidden, pending);
            in.columns.push_back({QString(), QColor(), d, std::move(items)});
        }
        week_->setInputs(std::move(in));
        stack_->setCurrentWidget(week_);
        break;
    }
    case CalendarViewMode::month: {
        content_ = Content::month;
        // Has to be set before the panel's inputs and placeMonthArrangement(), which both use it.
        // It is also the value resizeEvent() compares against.
        compact_ = calendarMonthCompact(stack_->height(), textScaleOf(this));
        const QDate first(selected.year(), selected.month(), 1);
        month_->setInputs(
            {selected, first, calendarFilterMonth(s.currentMonthData(), hidden, pending), colorByKey});
        DayItemsPanelInputs panel;
        panel.embedded = compact_;
        panel.date = selected;
        panel.items = dayItems;
        panel.isLoading = monthLoading(selected);
        panel.isFailed = monthFailure(selected) != nullptr;
        panel.selectedItemId = selectedId;
        panel.colorByKey = colorByKey;
        dayItems_->setInputs(std::move(panel));
        // Runs after the panel has its inputs, because it reads the panel's size policy to decide
        // on the stretch at the bottom.
        placeMonthArrangement(!dayItems.empty(), inPlace);
        stack_->setCurrentWidget(monthScroll_);
        break;
    }
    }
}

// The menu is built anew each time, so its marked entry matches the current mode, and it deletes
// itself on closing. Otherwise each one would stay as a child of the view.
void CalendarView::showModeMenu() {
    const AppLocalizations t = l10n();
    const CalendarViewMode mode = notifier_->state().viewMode;
    QList<GlassMenuItem> items = {
        {QStringLiteral("month"), t.calendarViewModeMonth(), icon_glyphs::calendar, true, false, 0,
         mode == CalendarViewMode::month},
        {QStringLiteral("week"), t.calendarViewModeWeek(), icon_glyphs::calendar, true, false, 0,
         mode == CalendarViewMode::week},
        {QStringLiteral("day"), t.calendarViewModeDay(), icon_glyphs::calendarBlank, true, false, 0,
         mode == CalendarViewMode::day},
    };
    QMenu* menu = buildMaterialMenu(items, this);
    menu->setObjectName(QStringLiteral("calendar.mode.menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CalendarView> self(this);
    // The action's data is the id given in the items above, and the strings must match. Any id
    // other than week or day selects the month.
    connect(menu, &QMenu::triggered, this, [self](QAction* action) {
        if (!self)
            return;
        const QString id = action->data().toString();
        self->notifier_->setViewMode(id == QLatin1String("week")  ? CalendarViewMode::week
                                     : id == QLatin1String("day") ? CalendarViewMode::day
                                                                  : CalendarViewMode::month);
    });
    popupMenuUnder(menu, modeButton_);
}

void CalendarView::showLayoutMenu() {
    const AppLocalizations t = l10n();
    const CalendarLayout layout = notifier_->state().layout;
    QList<GlassMenuItem> items = {
        {QStringLiteral("overlay"), t.calendarViewLayoutOverlay(), icon_glyphs::calendarBlank, true, false, 0,
         layout == CalendarLayout::overlay},
        {QStringLiteral("schedule"), t.calendarViewLayoutSchedule(), icon_glyphs::calendar, true, false, 0,
         layout == CalendarLayout::schedule},
    };
    QMenu* menu = buildMaterialMenu(items, this);
    menu->setObjectName(QStringLiteral("calendar.layout.menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CalendarView> self(this);
    // As in the mode menu, the choice goes only to the notifier. Any id other than schedule
    // selects the overlay.
    connect(menu, &QMenu::triggered, this, [self](QAction* action) {
        if (self)
            self->notifier_->setLayout(action->data().toString() == QLatin1String("schedule")
                                           ? CalendarLayout::schedule
                                           : CalendarLayout::overlay);
    });
    popupMenuUnder(menu, layoutButton_);
}

bool CalendarView::eventFilter(QObject* watched, QEvent* event) {
    // Page Up and Page Down step the period from the grid and the agenda too.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) {
            // Page Up goes one period back and Page Down one forward, with the selector working
            // out the date. The event ends here, so the list or grid does not scroll on the same
            // key press.
            selectDate(selector_->step(key->key() == Qt::Key_PageUp ? -1 : 1));
            return true;
        }
    }
    return ScreenBase::eventFilter(watched, event);
}

// Only actions can be toggled. The new status is applied to the calendar, the feed and the
// categorized list at once, before the service answers, and put back in all three if the update
// fails.
void CalendarView::handleStatusToggle(const CalendarItem& shown) {
    // A copy: the change below rebuilds the list the caller's item lives in.
    const CalendarItem item = shown;
    if (!item.isAction())
        return;
    ProviderContainer* c = container();
    if (!c)
        return;
    const QString next = calendarToggledStatus(item);
    const QString previous = item.isCompleted() ? QStringLiteral("completed") : QStringLiteral("open");
    auto feed = actionsFeedProvider.notifier(*c);
    auto categorized = categorizedActionsProvider.notifier(*c);
    std::shared_ptr<CalendarNotifier> calendar = notifier_;
    // Holds the notifiers and the id but no pointer to the view, so the same function can undo the
    // change after the view is gone.
    auto apply = [calendar, feed, categorized, id = item.id](const QString& status) {
        calendar->toggleItemStatus(id, status);
        feed->toggleItemStatus(id, status);
        if (status == QLatin1String("completed"))
            categorized->completeItemOptimistically(id);
        else
            categorized->uncompleteItemOptimistically(id);
    };
    apply(next);
    std::shared_ptr<ActionsService> service = c->read(actionsServiceProvider);
    QPointer<CalendarView> self(this);
    const QString id = item.id;
    tasks().start([self, service, apply, id, next, previous](TaskScope::Guard guard) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            // A missing service is thrown as an error so that it takes the same way back as a
            // failed request.
            if (!service)
                throw std::runtime_error("no actions service");
            ActionChanges changes;
            changes.status = next;
            auto updating = service->updateAction(id, changes, guard.token());
            co_await updating;
        } catch (...) {
            failure = std::current_exception();
        }
        // If the guard tests false, the undo and the message are both skipped. The message also
        // needs the view, so it has a check of its own.
        if (!failure || !guard)
            co_return;
        apply(previous);
        if (self) {
            ApiErrorNotificationOptions options;
            options.fallbackMessage = self->l10n().calendarActionItemUpdateFailed();
            showApiErrorNotification(self, failure, options);
        }
    });
}

// The calendar and the feed both show items a sheet can change. They refresh as separate tasks, so
// neither waits for the other.
void CalendarView::refreshAfterSheet() {
    ProviderContainer* c = container();
    if (!c)
        return;
    std::shared_ptr<CalendarNotifier> n = notifier_;
    auto feed = actionsFeedProvider.notifier(*c);
    tasks().start([n](TaskScope::Guard) { return n->refresh(); });
    tasks().start([feed](TaskScope::Guard) { return feed->refresh(); });
}

// In a wide view the tap only sets the shared selection, and the watch on it redraws the mark. In
// a narrow view the item opens in a sheet, one kind for events and another for actions. The item
// is copied because either way a rebuild may replace the list it came from.
void CalendarView::handleItemTap(const CalendarItem& shown) {
    const CalendarItem item = shown;
    ProviderContainer* c = container();
    if (!c)
        return;
    if (wide()) {
        selectedActionProvider.set(*c, item.source);
        return;
    }
    QPointer<CalendarView> self(this);
    if (item.isEvent()) {
        const ActionResponse source = item.source;
        tasks().start([self, source](TaskScope::Guard) -> QCoro::Task<void> {
            ActionResponse event = source;
            // "View series" answers with the master: the sheet opens again for it.
            for (;;) {
                CalendarEventEditorArgs args;
                args.event = event;
                auto showing = showCalendarEventDetailSheet(self, args);
                const std::optional<QVariant> answer = co_await showing;
                // The view may be destroyed while the sheet is open, so self is tested again after
                // the wait and before each further use.
                if (!self)
                    co_return;
                // The exact type is compared as well, since canConvert() can also accept a value
                // of another type. An event opens the sheet again, a true value refreshes, and
                // anything else, including no answer, ends the loop.
                if (answer && answer->canConvert<ActionResponse>() &&
                    answer->metaType() == QMetaType::fromType<ActionResponse>()) {
                    event = answer->value<ActionResponse>();
                    continue;
                }
                if (answer && answer->toBool())
                    self->refreshAfterSheet();
                co_return;
            }
        });
    } else if (item.isAction()) {
        const ActionResponse source = item.source;
        tasks().start([self, source](TaskScope::Guard) -> QCoro::Task<void> {
            auto showing = showActionItemDetailSheet(self, source);
            const std::optional<bool> answer = co_await showing;
            if (self && answer.value_or(false))
                self->refreshAfterSheet();
        });
    }
}

// Opens the event sheet with a starting date and no event. Only an answer that reads as true
// causes a refresh, so a dismissed sheet loads nothing.
void CalendarView::createEvent(const QDate& date) {
    QPointer<CalendarView> self(this);
    tasks().start([self, date](TaskScope::Guard) -> QCoro::Task<void> {
        CalendarEventEditorArgs args;
        args.initialDate = date;
        auto showing = showCalendarEventDetailSheet(self, args);
        const std::optional<QVariant> answer = co_await showing;
        if (self && answer && answer->toBool())
            self->refreshAfterSheet();
    });
}

} // namespace velquin
