/*
 * Makes changed copies of a repeat rule and puts the rule into one localized line. The line grows
 * in two steps: the frequency picks the base phrase, then a positive count or else an end date
 * wraps it.
 */
#include "features/dashboard/recurrence_config.h"

#include "core/i18n/formats.h"
#include "l10n/app_localizations.h"

#include <QStringList>

namespace velquin {

RecurrenceConfig RecurrenceConfig::copyWith(Changes c) const {
    RecurrenceConfig next = *this;
    if (c.frequency) {
        next.frequency = *c.frequency;
    }
    if (c.interval) {
        next.interval = *c.interval;
    }
    if (c.byDay) {
        next.byDay = std::move(*c.byDay);
    }
    // There is no clear flag for this field, so a copy can replace the day of the month but not
    // remove it. byDay can be emptied by giving an empty vector.
    if (c.byMonthDay) {
        next.byMonthDay = c.byMonthDay;
    }
    if (c.count) {
        next.count = c.count;
    }
    if (c.until) {
        next.until = c.until;
    }
    // Tested after the given values were stored, which is what lets a clear flag win.
    if (c.clearCount) {
        next.count.reset();
    }
    if (c.clearUntil) {
        next.until.reset();
    }
    return next;
}

// day is expected in 0 to 6: 3 gives 10 January 2024, a Wednesday.
QString weekdayShortName(int day, const QString& locale) {
    // 7 January 2024 was a Sunday.
    return formatWeekday(QDateTime(QDate(2024, 1, 7 + day), QTime(12, 0), Qt::UTC), locale);
}

QString RecurrenceConfig::toDisplayString(const AppLocalizations& t, const QString& locale) const {
    QString text;
    switch (frequency) {
    case RecurrenceFrequency::none:
        // Returns at once, so a count or end date left in the rule is not mentioned.
        return t.recurrencePickerDoesNotRepeat();
    case RecurrenceFrequency::daily:
        text = t.recurrencePickerFreqDaily(interval);
        break;
    case RecurrenceFrequency::weekly:
        if (byDay.empty()) {
            text = t.recurrencePickerFreqWeekly(interval);
        } else {
            QStringList days;
            // Days appear in stored order, not sorted: {3, 1} reads Wed before Mon.
            for (const int day : byDay) {
                days << weekdayShortName(day, locale);
            }
            text = t.recurrenceSummaryWeeklyOnDays(interval, days.join(QStringLiteral(", ")));
        }
        break;
    case RecurrenceFrequency::monthly:
        text = byMonthDay ? t.recurrenceSummaryMonthlyOnDay(interval, *byMonthDay)
                          : t.recurrencePickerFreqMonthly(interval);
        break;
    case RecurrenceFrequency::yearly:
        text = t.recurrencePickerFreqYearly(interval);
        break;
    }
    if (count && *count > 0) {
        return t.recurrenceSummaryEndsAfter(*count, text);
    }
    if (until) {
        return t.recurrenceSummaryEndsUntil(text, formatShortDateWithYear(*until, locale));
    }
    return text;
}

} // namespace velquin
