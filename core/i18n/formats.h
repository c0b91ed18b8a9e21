#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class QWidget;

namespace velquin {

class AppLocalizations;

// The locale tag every format uses ("pt_BR", "zh_Hans", "en"): the nearest
// localisation scope's locale, else the formatting default, else "en";
// reduced to the language, then to "en", when the date data lacks it.
QString localeTagOf(const QWidget* context);
// The tag for an app locale tag or catalogue name, by the same rule.
QString formattingTagFor(const QString& localeTagOrName);
// Whether ICU has data for a locale name ("pt_BR", "zh_Hans", "en"): its
// available locales, the same for dates and numbers.
bool icuHasLocale(const QString& name);
bool use24HourClock(const QWidget* context);

// Date and time formats by CLDR skeleton. Versions without a context format
// the time as given (in its own offset); context versions convert to local
// time first. An empty tag means the formatting default locale.
QString formatTime(const QDateTime& time, bool use24Hour, const QString& tag = {});
QString formatClockTime(const QWidget* context, const QDateTime& time);
QString formatTimeRange(const QWidget* context, const QDateTime& start, const QDateTime& end);
QString formatShortDate(const QDateTime& time, const QString& tag = {});
QString formatShortDateWithYear(const QDateTime& time, const QString& tag = {});
QString formatShortDateWithWeekday(const QDateTime& time, const QString& tag = {});
QString formatLongDate(const QDateTime& time, const QString& tag = {});
QString formatFullDate(const QDateTime& time, const QString& tag = {});
QString formatWeekday(const QDateTime& time, const QString& tag = {});
QString formatDayHeader(const QWidget* context, const QDateTime& time);
QString formatShortDateTime(const QDateTime& time, bool use24Hour, const QString& tag = {});
QString formatShortDateTimeWithWeekday(const QDateTime& time, bool use24Hour, const QString& tag = {});
QString formatLongDateTime(const QDateTime& time, const QString& tag = {}, bool force24Hour = false);
// The date by one CLDR skeleton, a space, the time by another ("yMMMMd", "jm").
QString formatDateAndTimeBySkeletons(const QDateTime& time, const char* dateSkeleton,
                                     const char* timeSkeleton, const QString& tag = {});
// The date alone by one CLDR skeleton.
QString formatDateBySkeleton(const QDateTime& time, const char* skeleton, const QString& tag = {});
QString formatDateTime(const QWidget* context, const QDateTime& time, bool withYear = false);
QString formatRelativeListTime(const QWidget* context, const QDateTime& time);

QString formatCount(const QWidget* context, qint64 number);
QString formatCountForTag(qint64 number, const QString& tag);
// The locale's decimal pattern with at most three decimals (English "#,##0.###").
QString formatDecimalForTag(double number, const QString& tag);
QString formatCredits(const QWidget* context, qint64 credits);
QString formatCompactDuration(const AppLocalizations& catalogue, qint64 seconds);
QString formatTimer(qint64 seconds);

} // namespace velquin
