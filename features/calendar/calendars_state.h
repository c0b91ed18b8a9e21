#pragma once

// The user's calendars as the service holds them: colour and visibility live
// on the service, changed optimistically and undone when it refuses.

#include "core/providers/provider_container.h"
#include "features/calendar/calendar_item.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <vector>

namespace velquin {

class ApiClient;

struct CalendarsState {
    std::vector<Calendar> calendars; // by sortOrder, then lower-cased name
    bool isLoading = false;
    std::exception_ptr error;

    // Keys of the hidden calendars.
    QSet<QString> hiddenKeys() const;
    // Key to colour; of two calendars with one key the later wins.
    QHash<QString, QColor> colorByKey() const;
    bool operator==(const CalendarsState& other) const = default;
};

// In place: by sortOrder ascending, then lower-cased names code unit by code unit.
void sortCalendars(std::vector<Calendar>& calendars);

// The keys visible after toggling key, given the calendars as listed.
QSet<QString> visibleKeysAfterToggle(const std::vector<Calendar>& calendars, const QString& key);

class CalendarsNotifier : public StateNotifier<CalendarsState> {
public:
    explicit CalendarsNotifier(std::shared_ptr<ApiClient> api);

    QCoro::Task<void> load();
    // Throws what the service answered; the list is untouched then.
    QCoro::Task<void> createCalendar(QString name);
    // These apply at once and throw after undoing their own calendars.
    QCoro::Task<void> updateColor(QString nameOrKey, QColor color);
    QCoro::Task<void> toggleVisibility(QString nameOrKey);
    QCoro::Task<void> showAll();

private:
    QCoro::Task<void> setVisibleKeys(QSet<QString> keys);
    // Puts back the given calendars by key, leaving later changes of others.
    void undo(const std::vector<Calendar>& before, const QSet<QString>& keys);

    std::shared_ptr<ApiClient> api_;
};

// Created on first use; loads at once. Reset at a change of user.
extern const StateNotifierProvider<CalendarsNotifier> calendarsProvider;

} // namespace velquin
