/*
 * Turns the server's reminder answer into checked records, earliest first, gathers them by
 * meeting, and words the offsets in the user's language. The provider at the end ties fetching and
 * parsing together, so a watcher gets either a full sorted list or an error. Grouping takes its
 * order from that sort and does none of its own.
 */
#include "features/settings/reminders.h"

#include "core/api/api_client.h"
#include "core/shared/shared_providers.h"
#include "core/utils/format_exception.h"
#include "features/settings/api_keys.h"
#include "l10n/app_localizations.h"

#include <algorithm>

namespace velquin {

Reminder Reminder::fromJson(const Json& json) {
    wire::requireObject(json, "reminder");
    Reminder r;
    r.reminderId = wire::requiredTextAt(json, "reminder_id");
    r.meetingName = wire::requiredTextAt(json, "meeting_name");
    // The value is not kept; the call makes an element without a status fail like any other
    // incomplete one.
    wire::requiredTextAt(json, "status");
    // Absent and null both mean no meeting time. A text that is no date also leaves it empty, but
    // another kind, such as the number 5, throws.
    if (const Json* meeting = wire::find(json, "meeting_time"); meeting && !meeting->is_null()) {
        if (!meeting->is_string()) {
            throw JsonTypeError("meeting_time is not a text");
        }
        r.meetingTime = wire::dateTimeAt(json, "meeting_time");
    }
    const std::optional<QDateTime> at = wire::dateTimeAt(json, "reminder_time");
    if (!at) {
        throw FormatException(QStringLiteral("Unreadable reminder time"));
    }
    r.reminderTime = *at;
    r.minutesBefore = wire::optIntegerAt(json, "minutes_before");
    return r;
}

QString formatMinutesBefore(qint64 m, const AppLocalizations& t) {
    if (m < 60) {
        return t.remindersMinutesBefore(m);
    }
    if (m < 1440) {
        const qint64 h = m / 60;
        const qint64 r = m % 60;
        return r != 0 ? t.remindersHoursMinutesBefore(h, r) : t.remindersHoursBefore(h);
    }
    if (m < 10080) {
        // Whole units only from here on: 10079 minutes reads as 6 days, and the rest is dropped.
        return t.remindersDaysBefore(m / 1440);
    }
    return t.remindersWeeksBefore(m / 10080);
}

std::vector<Reminder> remindersFromJson(const Json& answer) {
    std::vector<Reminder> out;
    for (const Json& element :
         answerObjectList(answer, "reminders", QStringLiteral("Unexpected reminder list"))) {
        out.push_back(Reminder::fromJson(element));
    }
    // Stable, so reminders due at the same moment keep the order of the answer.
    std::stable_sort(out.begin(), out.end(),
                     [](const Reminder& a, const Reminder& b) { return a.reminderTime < b.reminderTime; });
    return out;
}

std::vector<ReminderGroup> groupReminders(const std::vector<Reminder>& sorted) {
    std::vector<ReminderGroup> groups;
    for (const Reminder& r : sorted) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const ReminderGroup& g) {
            // Two empty meeting times compare equal, so reminders of one name without a time share
            // a group.
            return g.meetingName == r.meetingName && g.meetingTime == r.meetingTime;
        });
        if (group == groups.end()) {
            groups.push_back({r.meetingName, r.meetingTime, {}});
            // push_back may move the elements, so the iterator has to be taken again.
            group = std::prev(groups.end());
        }
        group->reminders.push_back(r);
    }
    return groups;
}

std::vector<qint64> toggledReminderMinutes(std::vector<qint64> current, qint64 minutes) {
    const auto found = std::find(current.begin(), current.end(), minutes);
    if (found != current.end()) {
        current.erase(found);
    } else {
        current.push_back(minutes);
        std::sort(current.begin(), current.end());
    }
    return current;
}

const AutoDisposing<FutureProvider<std::vector<Reminder>>>
    remindersProvider(QStringLiteral("remindersProvider"),
                      [](Ref& ref) -> QCoro::Task<std::vector<Reminder>> {
                          std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
                          auto reading = api->getReminders();
                          const Json answer = co_await std::move(reading);
                          co_return remindersFromJson(answer);
                      });

} // namespace velquin
