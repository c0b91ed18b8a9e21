#pragma once

// Meeting reminders: the records of "/me/reminders", their grouping by
// meeting, and the texts of a reminder's offset.

#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

struct Reminder {
    QString reminderId;
    QString meetingName;
    std::optional<QDateTime> meetingTime;
    QDateTime reminderTime;
    // None: a reminder at a fixed time.
    std::optional<qint64> minutesBefore;

    // Throws for a missing required key, a wrong kind or an unreadable reminder time.
    static Reminder fromJson(const Json& json);
    bool operator==(const Reminder&) const = default;
};

// The default times offered, in minutes (the last is one week).
inline constexpr qint64 kDefaultReminderMinutes[] = {1, 5, 10, 15, 30, 60, 120, 240, 1440, 2880, 10080};

// "10 min before", "1 hr 30 min before", "2 days before", "1 week before".
QString formatMinutesBefore(qint64 minutes, const AppLocalizations& t);

// "reminders" of GET "/me/reminders", earliest reminder first.
std::vector<Reminder> remindersFromJson(const Json& answer);

struct ReminderGroup {
    QString meetingName;
    std::optional<QDateTime> meetingTime;
    std::vector<Reminder> reminders;
};
// By meeting name and time, in the order of each group's first reminder.
std::vector<ReminderGroup> groupReminders(const std::vector<Reminder>& sorted);

// The default times after a tap on one: removed when chosen, else added in order.
std::vector<qint64> toggledReminderMinutes(std::vector<qint64> current, qint64 minutes);

extern const AutoDisposing<FutureProvider<std::vector<Reminder>>> remindersProvider;

} // namespace velquin
