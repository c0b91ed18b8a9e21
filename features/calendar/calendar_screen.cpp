/*
 * Shows the calendar under an activity header, with a detail pane for the selected item beside it.
 * Provider changes drive the page: calendar and filter state rebuild the header, while the
 * selected action opens, replaces or closes the pane. Closing, saving and deleting therefore end
 * by clearing the selection, and the pane follows through the watch. Search text is kept on the
 * screen and passed to the view, and the filter sheet writes its choice straight to the calendar
 * state. Callbacks that can outlive the screen hold a guarded pointer and check it before use.
 */
#include "features/calendar/calendar_screen.h"

#include "core/adaptive/master_detail_layout.h"
#include "core/adaptive/window_size_class.h"
#include "core/constants/icon_glyphs.h"
#include "core/models/action_response.h"
#include "core/router/focus_rules.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/chrome/duo_bar.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/glass/glass_header_page.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/calendar/calendar_layout.h"
#include "features/calendar/calendar_state.h"
#include "features/calendar/calendar_view.h"
#include "features/calendar/calendars_panel.h"
#include "features/calendar/calendars_state.h"
#include "features/conversations/activity_header.h"
#include "features/conversations/activity_screen.h"
#include "features/dashboard/action_item_detail_sheet.h"
#include "features/dashboard/item_detail_pane.h"
#include "features/dashboard/selected_action_provider.h"
#include "l10n/app_localizations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {

namespace {

// The month search field of the header: the text, and a close button.
class CalendarSearchField : public QWidget {
public:
    // Both callbacks belong to the caller. onText moves into the text connection, while onClose is
    // stored because the close button and the Escape key share it.
    CalendarSearchField(const QString& hint, const QString& closeLabel, std::function<void(QString)> onText,
                        std::function<void()> onClose)
        : onClose_(std::move(onClose)) {
        setObjectName(QStringLiteral("calendar.searchField"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(DesignTokens::kSpace8, 0, 0, 0);
        line_ = new QLineEdit;
        line_->setObjectName(QStringLiteral("calendar.searchField.text"));
        line_->setPlaceholderText(hint);
        line_->setAccessibleName(hint);
        line_->setMinimumHeight(40);
        // The line edit has the focus while the user types, so its keys have to be caught before
        // it handles them.
        line_->installEventFilter(this);
        // Reports the text exactly as typed, untrimmed, on each change, including the change back
        // to empty.
        connect(line_, &QLineEdit::textChanged, this,
                [onText = std::move(onText)](const QString& t) { onText(t); });
        row->addWidget(line_, 1);
        auto* close = new QToolButton;
        close->setObjectName(QStringLiteral("calendar.searchField.close"));
        close->setAutoRaise(true);
        close->setIcon(appIcon(icon_glyphs::close, &AppColors::textSecondary));
        close->setIconSize(QSize(20, 20));
        close->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        close->setToolTip(closeLabel);
        close->setAccessibleName(closeLabel);
        connect(close, &QToolButton::clicked, this, [this] { onClose_(); });
        row->addWidget(close);
    }
    // The line edit is a child of this widget, so the pointer must not be used once the field is
    // gone; closeSearch() resets the screen's copy.
    QLineEdit* line() const { return line_; }

protected:
    // Returning true ends the Escape here. If it travelled on to the screen, keyPressEvent() would
    // try to close an open detail pane before the search.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            onClose_();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QLineEdit* line_ = nullptr;
    std::function<void()> onClose_;
};

// The filter sheet: all calendars, one row per calendar, then the panel.
class CalendarFilterSheet : public ScreenBase {
public:
    CalendarFilterSheet() { setObjectName(QStringLiteral("calendar.filterSheet")); }

protected:
    // The column has to exist before the watches, since refill() does nothing without it. Both
    // states are watched because the rows come from the calendars and the mark comes from the
    // chosen category.
    void build() override {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, DesignTokens::kSpace16);
        column_->setSpacing(0);
        watch(calendarProvider, [this](const CalendarState&) { refill(); });
        watch(calendarsProvider, [this](const CalendarsState&) { refill(); });
    }

private:
    QWidget* option(const QString& title, std::optional<QColor> dot, bool chosen,
                    std::function<void()> onTap) {
        AppListTileParams params;
        params.title = title;
        auto* lead = new QWidget;
        // The box keeps its size when there is no dot, so the title of the "all" row lines up with
        // the calendars' titles.
        lead->setFixedSize(28, 28);
        auto* leadLayout = new QHBoxLayout(lead);
        leadLayout->setContentsMargins(0, 0, 0, 0);
        if (dot)
            leadLayout->addWidget(calendarDot(dot), 0, Qt::AlignCenter);
        params.leading = lead;
        if (chosen) {
            auto* check = new QLabel;
            check->setPixmap(appIcon(icon_glyphs::check, &AppColors::tint).pixmap(20, 20));
            check->setAccessibleName(QString());
            params.trailing = check;
        }
        params.selected = chosen;
        params.onTap = std::move(onTap);
        auto* tile = new AppListTile(params);
        return tile;
    }

    // Rebuilds all rows from the current states instead of patching them. A tap that sets the
    // category can lead back here while the tapped row's handler is still running, which is why
    // the old rows must not be destroyed on the spot.
    void refill() {
        ProviderContainer* c = container();
        if (!c || !column_)
            return;
        clearLayoutLater(column_);
        const AppLocalizations t = l10n();
        const CalendarState& s = c->read(calendarProvider);
        const CalendarsState& cs = c->read(calendarsProvider);
        auto notifier = calendarProvider.notifier(*c);
        QPointer<CalendarFilterSheet> self(this);
        // Makes the tap handler for one row, with its own copy of the category. The category is
        // set first and the sheet closed after, and the sheet is checked again in between because
        // setting the state runs other code.
        auto choose = [self, notifier](std::optional<QString> category) {
            return [self, notifier, category] {
                notifier->setCategory(category);
                if (self)
                    closeAppModal(self);
            };
        };
        // No category means all calendars, so this row is marked exactly when no filter is set.
        column_->addWidget(option(t.calendarFilterAll(), std::nullopt, !s.category, choose(std::nullopt)));
        // The raw name is what is compared and stored; the display name is only for reading. A
        // calendar named " Work " shows as "Work" but filters by " Work ", and a name with nothing
        // to display gets the uncategorized label.
        for (const Calendar& cal : cs.calendars)
            column_->addWidget(option(calendarDisplayName(cal.name).value_or(t.actionsUncategorized()),
                                      cal.color, s.category == cal.name, choose(cal.name)));
        auto* line = new QWidget;
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette p = line->palette();
        p.setColor(QPalette::Window, colors().border);
        line->setPalette(p);
        column_->addWidget(line);
        AppListTileParams manage;
        manage.title = t.calendarViewCalendarsTooltip();
        manage.showChevron = true;
        // Closes with an answer that showFilter() waits for and compares by this same string. The
        // category rows close without one, as their choice is already in the state.
        manage.onTap = [self] {
            if (self)
                closeAppModal(self, QStringLiteral("calendars"));
        };
        column_->addWidget(new AppListTile(manage));
    }

    QVBoxLayout* column_ = nullptr;
};

} // namespace

CalendarScreen::CalendarScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("CalendarScreen"));
}

CalendarScreen::~CalendarScreen() = default;

// Null while the search is closed.
QLineEdit* CalendarScreen::searchField() const {
    return searchLine_;
}

// Creates the view, the layout and the header before it watches anything, because the callbacks
// use all three.
void CalendarScreen::build() {
    ProviderContainer* c = container();
    if (!c)
        return;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* headerBlock = new QWidget;
    headerBlock->setObjectName(QStringLiteral("activity.header_block"));
    auto* headerColumn = new QVBoxLayout(headerBlock);
    headerColumn->setContentsMargins(0, 0, 0, 0);

    view_ = new CalendarView;
    // The layout's close action is given with each selection (showDetail).
    masterDetail_ = new MasterDetailLayout(view_, {});
    column->addWidget(
        new GlassHeaderPage(headerBlock, masterDetail_, QStringLiteral("activity.calendar"), true));
    // Starts with an empty configuration; updateHeader() at the end of build() gives it its
    // content.
    header_ = new ActivityHeader({});
    headerColumn->addWidget(header_);

    // The header draws on both states: the filter count comes from the calendar state, the active
    // shortcut from the hidden calendars.
    watch(calendarProvider, [this](const CalendarState&) { updateHeader(); });
    watch(calendarsProvider, [this](const CalendarsState&) { updateHeader(); });
    // The one way into the pane: code that wants to open or close it changes the selection, not
    // the layout.
    watch(selectedActionProvider, [this](const std::optional<ActionResponse>& s) { showDetail(s); });
    updateHeader();
}

void CalendarScreen::retranslate() {
    updateHeader();
}

// Puts the whole configuration together anew on each call, from the providers and the search
// members. Whoever changes searchOpen_ or searchText_ has to call it afterwards, or the header
// shows the earlier state.
void CalendarScreen::updateHeader() {
    ProviderContainer* c = container();
    if (!c || !header_)
        return;
    const AppLocalizations t = l10n();
    const CalendarState& s = c->read(calendarProvider);
    const CalendarsState& cs = c->read(calendarsProvider);
    QPointer<CalendarScreen> self(this);
    ActivityHeaderConfig config;
    // The same number under which registerCalendarScreen() files this page; the two must change
    // together.
    config.selectedView = 2;
    config.shortcutIcon = icon_glyphs::calendar;
    config.shortcutTooltip = t.calendarViewCalendarsTooltip();
    config.shortcutActive = !cs.hiddenKeys().isEmpty();
    config.onShortcut = [self] {
        if (self)
            self->showCalendars();
    };
    config.onSearch = [self] {
        if (self)
            self->toggleSearch();
    };
    // Stays active while there is text, even apart from the open flag, since the view is still
    // narrowed by it.
    config.searchActive = searchOpen_ || !searchText_.isEmpty();
    config.onFilter = [self] {
        if (self)
            self->showFilter();
    };
    // At most one category can be chosen, so the count is 0 or 1.
    config.filterCount = s.category ? 1 : 0;
    config.moreItems = {
        {QStringLiteral("calendars"), t.calendarViewCalendarsTooltip(), icon_glyphs::calendar}};
    // Refresh goes into the menu only when the bottom bar does not offer its tools.
    if (!hasBottomBarTools(this))
        config.moreItems.append({QStringLiteral("refresh"), t.activityRefresh(), icon_glyphs::refresh});
    // Only "calendars" is tested by name; any other id refreshes. A further menu item therefore
    // needs its own branch before that fallback.
    config.onMoreSelected = [self](const QString& id) {
        if (!self || !self->container())
            return;
        if (id == QLatin1String("calendars")) {
            self->showCalendars();
            return;
        }
        auto n = calendarProvider.notifier(*self->container());
        self->tasks().start([n](TaskScope::Guard) { return n->refresh(); });
    };
    header_->setConfig(config);
}

// The same control opens and closes the search, so a second press also drops the text through
// closeSearch().
void CalendarScreen::toggleSearch() {
    if (searchOpen_) {
        closeSearch();
        return;
    }
    searchOpen_ = true;
    const AppLocalizations t = l10n();
    QPointer<CalendarScreen> self(this);
    auto* field = new CalendarSearchField(
        t.activityCalendarSearchMonth(), t.commonClose(),
        [self](const QString& text) {
            if (!self)
                return;
            // The header depends only on whether there is text. Typing "a" into an empty field
            // rebuilds it, going on to "ab" does not, and deleting everything does again.
            const bool wasEmpty = self->searchText_.isEmpty();
            self->searchText_ = text;
            self->view_->setSearchQuery(text);
            if (wasEmpty != text.isEmpty())
                self->updateHeader();
        },
        [self] {
            if (self)
                self->closeSearch();
        });
    searchBar_ = field;
    searchLine_ = field->line();
    header_->setSearchField(field);
    updateHeader();
    // Focus comes last, once the field sits in the header.
    field->line()->setFocus(Qt::OtherFocusReason);
}

// Moves the focus before the field is removed, while it can still be seen that the keyboard was
// inside this screen. Focus held elsewhere is left alone.
void CalendarScreen::closeSearch() {
    // The keyboard goes back to the Search that opened the field (in the
    // header, or the bottom bar's), else to the calendar; never nowhere.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
        QWidget* back = nullptr;
        // Several controls in the window can bear this name, for instance one that cannot take the
        // keyboard at present; the first that can is kept.
        for (QWidget* w : window()->findChildren<QWidget*>(QStringLiteral("activity.search")))
            if (!back && takesKeyboard(w))
                back = w;
        if (!back)
            back = firstFocusableControl(view_);
        if (back)
            back->setFocus(Qt::OtherFocusReason);
        else
            focus->clearFocus();
    }
    searchOpen_ = false;
    searchText_.clear();
    // The view is told directly, because the field is removed without being emptied and so sends
    // no text change.
    view_->setSearchQuery(QString());
    if (searchBar_) {
        header_->setSearchField(nullptr);
        // Deletion is deferred because this often runs from the field's own close button or key
        // filter, which must still return.
        searchBar_->deleteLater();
    }
    searchBar_ = nullptr;
    searchLine_ = nullptr;
    updateHeader();
}

// Shared by the header's shortcut, the menu entry and the last row of the filter sheet.
void CalendarScreen::showCalendars() {
    QPointer<CalendarScreen> self(this);
    tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
        if (self)
            co_await showCalendarsPanel(self);
    });
}

// The task sleeps while the sheet is open. The screen may be gone when it wakes, so it is checked
// again before the answer is used; a dismissed sheet or a chosen category leaves nothing more to
// do here.
void CalendarScreen::showFilter() {
    QPointer<CalendarScreen> self(this);
    tasks().start([self](TaskScope::Guard) -> QCoro::Task<void> {
        if (!self)
            co_return;
        AppBottomSheetOptions options;
        options.title = self->l10n().activityFilter();
        options.edgeToEdge = true; // rows
        auto showing = showAppBottomSheetValue(self, new CalendarFilterSheet, options);
        const std::optional<QVariant> answer = co_await showing;
        if (self && answer && answer->toString() == QLatin1String("calendars"))
            self->showCalendars();
    });
}

// Leaves the pane itself alone: the watch set up in build() answers the empty selection by calling
// showDetail(), which closes it.
void CalendarScreen::clearSelection() {
    if (ProviderContainer* c = container())
        selectedActionProvider.set(*c, std::nullopt);
}

// A save can change how an item sorts or where it belongs, so all three lists are fetched again.
// The refreshes run as separate tasks, and the pane closes without waiting for them.
void CalendarScreen::savedInPane() {
    ProviderContainer* c = container();
    if (!c)
        return;
    auto calendar = calendarProvider.notifier(*c);
    auto feed = actionsFeedProvider.notifier(*c);
    auto categorized = categorizedActionsProvider.notifier(*c);
    tasks().start([calendar](TaskScope::Guard) { return calendar->refresh(); });
    tasks().start([feed](TaskScope::Guard) { return feed->refresh(); });
    tasks().start([categorized](TaskScope::Guard) { return categorized->refresh(); });
    clearSelection();
}

// The id is enough to take the item out of the three lists, so nothing is fetched again. A new
// list that shows the same items would need its own removal here.
void CalendarScreen::deletedInPane(const QString& id) {
    ProviderContainer* c = container();
    if (!c)
        return;
    actionsFeedProvider.notifier(*c)->removeItem(id);
    categorizedActionsProvider.notifier(*c)->removeItem(id);
    calendarProvider.notifier(*c)->removeItem(id);
    clearSelection();
}

void CalendarScreen::showDetail(const std::optional<ActionResponse>& selected) {
    if (!masterDetail_)
        return;
    // Nothing opened: the views have the page's whole width, once the pane
    // has gone. Closed holding the keyboard, the pane gives it to its item's
    // row, not to whichever row the list had last.
    if (!selected) {
        // The focus is read before the pane is emptied, and the item's id is cleared only after
        // the view has used it to find the row.
        QWidget* focused = window()->focusWidget();
        if (view_ && focused && masterDetail_->detailPane()->isAncestorOf(focused))
            view_->setKeyboardRow(paneItemId_);
        paneItemId_.clear();
        masterDetail_->setDetail(nullptr);
        masterDetail_->setMasterOnly(true);
        return;
    }
    masterDetail_->setMasterOnly(false);
    paneItemId_ = selected->id;
    const bool event = selected->type == QLatin1String("event");
    // The type is part of the key, so an event and an action with the same id, say
    // "event-detail-7" and "action-detail-7", count as different panes.
    const QString key =
        (event ? QStringLiteral("event-detail-") : QStringLiteral("action-detail-")) + selected->id;
    // The selection can be announced again for the item already shown. Keeping its pane preserves
    // what the user has typed; this relies on the pane bearing the key as its object name.
    if (QWidget* shown = masterDetail_->detail(); shown && shown->objectName() == key)
        return;
    QPointer<CalendarScreen> self(this);
    // A copy, because the delete hook runs long after the reference passed in has ended.
    const QString id = selected->id;
    auto onSaved = [self] {
        if (self)
            self->savedInPane();
    };
    auto onDeleted = [self, id] {
        if (self)
            self->deletedInPane(id);
    };
    auto onClose = [self] {
        if (self)
            self->clearSelection();
    };
    ItemDetailPaneHooks hooks;
    hooks.onSaved = onSaved;
    hooks.onDeleted = onDeleted;
    hooks.onClose = onClose;
    // The event editor has its own close (which asks before dropping
    // changes); the layout's is for actions. Given before the detail, which
    // looks for the layout's close when it shows.
    masterDetail_->setOnCloseDetail(event ? std::function<void()>() : onClose);
    masterDetail_->setDetail(itemDetailPane(*selected, key, std::move(hooks), this));
}

// Returns true when a visible pane took the key, even if its editor then asks and stays open.
// False lets the caller use Escape for something else.
bool CalendarScreen::closePaneByEscape() {
    QWidget* shown = masterDetail_ ? masterDetail_->detail() : nullptr;
    // A pane that exists but is not visible must not swallow the key.
    if (!shown || !shown->isVisible())
        return false;
    // Through the editor's own close, which asks before dropping changes.
    if (auto* event = shown->findChild<CalendarEventDetailSheetContent*>())
        event->requestClose();
    else if (auto* action = shown->findChild<ActionItemDetailSheetContent*>())
        action->requestClose();
    else
        clearSelection();
    return true;
}

void CalendarScreen::keyPressEvent(QKeyEvent* event) {
    // Escape from the calendar (the row that opened the pane) closes the
    // pane and leaves the keyboard where it is; the pane's editor takes its
    // own Escape.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && closePaneByEscape()) {
        event->accept();
        return;
    }
    // Reached when no pane took the key, so with both open the first Escape closes the pane and
    // the next one the search. Escape typed in the field itself is handled by the field's filter
    // and does not come here.
    if (event->key() == Qt::Key_Escape && searchOpen_) {
        closeSearch();
        return;
    }
    ScreenBase::keyPressEvent(event);
}

// Each call of the factory makes a fresh screen, so search text and focus memory are not shared
// between instances, while selection and filter live in the providers.
void registerCalendarScreen() {
    setActivityPageFactory(2, [] { return static_cast<QWidget*>(new CalendarScreen); });
}

} // namespace velquin
