#pragma once

// The calendar's shared state: the selected date and view, and a cache of
// loaded months kept current by the event stream. Each month loads through
// the two searches (events by date, actions by due date), paged in full; a
// per-month generation drops a superseded answer.

#include "core/models/action_response.h"
#include "core/providers/provider_container.h"
#include "core/utils/clock.h"
#include "features/calendar/calendar_item.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velquin {

class ApiClient;

enum class CalendarViewMode { month, week, day };
enum class CalendarLayout { overlay, schedule };

struct CalendarMonthData {
    QDate month; // the first day
    QMap<int, std::vector<CalendarItem>> itemsByDay;
    bool isLoading = false;
    std::exception_ptr error;
    std::optional<QDateTime> loadedAt;

    const std::vector<CalendarItem>& itemsForDay(int day) const;
    bool operator==(const CalendarMonthData& other) const = default;
};

// Insertion-ordered map of month key to month.
using CalendarMonthCache = std::vector<std::pair<QString, CalendarMonthData>>;

struct CalendarState {
    QDateTime selectedDate;
    CalendarViewMode viewMode = CalendarViewMode::month;
    CalendarLayout layout = CalendarLayout::overlay;
    CalendarMonthCache monthCache;
    bool isLoading = false;
    std::optional<QString> category;

    QString selectedMonthKey() const;
    const CalendarMonthData* currentMonthData() const;
    const CalendarMonthData* monthDataFor(const QDate& date) const;
    std::vector<CalendarItem> selectedDayItems() const;
    bool operator==(const CalendarState& other) const = default;
};

// "yyyy-MM" of a local calendar date.
QString calendarMonthKey(const QDate& date);
// Timed items first, then all-day ones, each by start.
bool calendarDayOrder(const CalendarItem& a, const CalendarItem& b);
// The items placed in that month by their local start, each day sorted.
QMap<int, std::vector<CalendarItem>> placeInMonth(const std::vector<CalendarItem>& items, const QDate& month);
// The months the views can show around date: in week mode also 6 days either side.
QStringList shownMonthKeys(const QDate& date, CalendarViewMode mode);

class CalendarNotifier : public StateNotifier<CalendarState> {
public:
    static constexpr qint64 kStaleMs = 60'000;
    static constexpr qint64 kSeriesDebounceMs = 5'000;
    static constexpr qint64 kSeriesMaxWaitMs = 30'000;
    static constexpr int kPageLimit = 200;
    // A cursor chain longer than this fails the load.
    static constexpr int kMaxPages = 500;

    explicit CalendarNotifier(std::shared_ptr<ApiClient> api);
    ~CalendarNotifier() override;

    QCoro::Task<void> loadMonth(QDate date, bool quiet = false);
    void reloadIfStale();
    QCoro::Task<void> refresh();
    void selectDate(const QDateTime& date);
    void goToToday();
    void setViewMode(CalendarViewMode mode);
    void setLayout(CalendarLayout layout);
    void setCategory(std::optional<QString> category);
    void toggleItemStatus(const QString& id, const QString& status);
    void applyServerItem(const ActionResponse& record);
    // Several records with one state change (an "items_sync").
    void applyServerItems(const std::vector<ActionResponse>& records);
    void applyServerRemoval(const QStringList& ids);
    void removeItem(const QString& id);
    void removeItems(const QStringList& ids);
    void upsertItem(const CalendarItem& item);
    void dispose() override;

    bool isInFlight(const QString& key) const { return inFlight_.contains(key); }

private:
    void scheduleSeriesReload();
    void reloadAfterSeriesChange();
    void cancelSeriesTimers();
    void startLoad(QDate date, bool quiet);
    CalendarState withCache(CalendarMonthCache cache) const;

    std::shared_ptr<ApiClient> api_;
    QHash<QString, quint64> generations_;
    QHash<QString, quint64> inFlight_;
    std::optional<Clock::TimerId> seriesDebounce_;
    std::optional<Clock::TimerId> seriesMaxWait_;
    bool disposed_ = false;
};

// Reset at a change of user.
extern const StateNotifierProvider<CalendarNotifier> calendarProvider;
// The newest record of an item: the actions feed's copy, else the calendar's.
extern const ProviderFamily<QString, Provider<std::optional<ActionResponse>>> liveCalendarEventProvider;

} // namespace velquin
