#pragma once

// A calendar event's repeat rule as the client holds it, and its one-line
// summary.

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

enum class RecurrenceFrequency { none, daily, weekly, monthly, yearly };

struct RecurrenceConfig {
    RecurrenceFrequency frequency = RecurrenceFrequency::none;
    // Periods between occurrences (1: every period).
    int interval = 1;
    // Weekdays, 0 = Sunday … 6 = Saturday (weekly).
    std::vector<int> byDay;
    // Day of the month (monthly).
    std::optional<int> byMonthDay;
    // Ends after this many occurrences, or on this date.
    std::optional<int> count;
    std::optional<QDateTime> until;

    struct Changes {
        std::optional<RecurrenceFrequency> frequency;
        std::optional<int> interval;
        std::optional<std::vector<int>> byDay;
        std::optional<int> byMonthDay;
        std::optional<int> count;
        std::optional<QDateTime> until;
        bool clearCount = false;
        bool clearUntil = false;
    };
    // Given values replace, the rest stay; the clear flags win over a given value.
    RecurrenceConfig copyWith(Changes changes) const;

    // "Weekly on Mon, Wed, 10 times"; a count above 0 wins over an end date.
    QString toDisplayString(const AppLocalizations& catalogue, const QString& locale) const;

    bool operator==(const RecurrenceConfig& other) const = default;
};

// The abbreviated weekday name of a weekday number (0 = Sunday).
QString weekdayShortName(int day, const QString& locale);

} // namespace velquin
