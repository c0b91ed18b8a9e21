#pragma once

// The calendar page's body: the period title and its arrows, the mode row,
// a loading strip, a banner for a month that failed, then the month grid
// with the day's agenda, the week, the day, the calendars side by side, or
// the month's search results. Hidden calendars are left out everywhere.

#include "core/widgets/screen_base.h"
#include "features/calendar/calendar_state.h"
#include "features/calendar/calendars_state.h"

#include <QHash>
#include <QPointer>
#include <QSet>

#include <exception>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace velquin {

class CalendarAgendaList;
class CalendarTimelineView;
class DayItemsPanel;
class LinearProgressBar;
class MonthView;
class MonthYearSelector;

class CalendarView : public ScreenBase {
    Q_OBJECT
public:
    enum class Content { month, week, day, schedule, search };

    explicit CalendarView(QWidget* parent = nullptr);
    ~CalendarView() override;

    void setSearchQuery(const QString& query);

    Content content() const { return content_; }
    MonthYearSelector* selector() const { return selector_; }
    MonthView* monthView() const { return month_; }
    DayItemsPanel* dayItems() const { return dayItems_; }
    CalendarTimelineView* timeline(Content which) const;
    CalendarAgendaList* searchList() const { return searchList_; }
    QWidget* searchBody() const;
    QPushButton* modeButton() const { return modeButton_; }
    QPushButton* todayButton() const { return today_; }
    QToolButton* layoutButton() const { return layoutButton_; }
    // The failure panel, and whether it stands as a banner above the content.
    QWidget* errorPanel() const { return errorPanel_; }
    bool errorIsBanner() const { return errorBanner_; }
    bool monthCompact() const { return compact_; }

    // What the views' actions do; public for the screen and the tests.
    void handleItemTap(const CalendarItem& item);
    void handleStatusToggle(const CalendarItem& item);
    void createEvent(const QDate& date);
    void retryMonth(const QDate& date);
    // The keyboard comes back to the row of that item (the pane it opened
    // closes): the lists that show it stand on it.
    void setKeyboardRow(const QString& itemId);

protected:
    void build() override;
    void retranslate() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void reloadIfStale();
    void loadWeekMonths(const QDate& date);
    void selectDate(const QDate& date);
    void openDay(const QDate& date);
    void refreshAfterSheet();
    void showModeMenu();
    void showLayoutMenu();
    void placeMonthArrangement(bool hasItems, bool errorInPlace);
    // Out of whichever layout holds it.
    void takeErrorPanel();
    void setErrorPanel(std::exception_ptr error, const std::optional<QDate>& month, bool banner);
    void buildSearch(const CalendarState& s, bool errorInPlace);
    bool wide() const;
    bool calendarsPending() const;
    std::exception_ptr monthFailure(const QDate& date);
    bool monthLoading(const QDate& date);
    std::optional<QString> selectedItemId() const;

    std::shared_ptr<CalendarNotifier> notifier_;
    std::shared_ptr<CalendarsNotifier> calendars_;
    QString searchQuery_;
    Content content_ = Content::month;
    bool compact_ = false;
    // Whether the last build drew the selection (a wide window).
    bool drawnWide_ = false;
    bool visibleKnown_ = false;
    bool lastVisible_ = false;
    QSet<QString> pendingWeekMonths_;
    QHash<QString, std::exception_ptr> failures_;

    MonthYearSelector* selector_ = nullptr;
    QPushButton* modeButton_ = nullptr;
    QPushButton* today_ = nullptr;
    QToolButton* layoutButton_ = nullptr;
    LinearProgressBar* progress_ = nullptr;
    QWidget* progressStrip_ = nullptr;
    QVBoxLayout* bannerSlot_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* monthScroll_ = nullptr;
    QVBoxLayout* monthColumn_ = nullptr;
    MonthView* month_ = nullptr;
    QWidget* monthDivider_ = nullptr;
    DayItemsPanel* dayItems_ = nullptr;
    CalendarTimelineView* week_ = nullptr;
    CalendarTimelineView* day_ = nullptr;
    CalendarTimelineView* schedule_ = nullptr;
    QStackedWidget* searchStack_ = nullptr;
    QScrollArea* searchScroll_ = nullptr;
    CalendarAgendaList* searchList_ = nullptr;
    QWidget* searchSkeleton_ = nullptr;
    QWidget* searchEmpty_ = nullptr;
    QVBoxLayout* searchErrorSlot_ = nullptr;
    QPointer<QWidget> errorPanel_;
    std::exception_ptr shownError_;
    QString shownErrorMonth_;
    bool errorBanner_ = false;
};

} // namespace velquin
