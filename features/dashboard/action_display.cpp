/*
 * Turns dates, categories and actors of action items into the texts shown to the user. The date
 * functions count calendar days from today to the target and try a word such as "Tomorrow" first,
 * then fall back to a date whose form depends on the year. The current time comes in as a
 * parameter, and language and locale come from the context widget.
 */
#include "features/dashboard/action_display.h"

#include "core/i18n/formats.h"
#include "core/utils/local_time.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

namespace velquin {

namespace {

// The word for a day one step from today, or none.
std::optional<QString> nearDayWord(const AppLocalizations& t, qint64 days) {
    switch (days) {
    case 0:
        return t.dashboardDayItemsPanelToday();
    case 1:
        return t.dashboardDayItemsPanelTomorrow();
    case -1:
        return t.dashboardDayItemsPanelYesterday();
    default:
        return std::nullopt;
    }
}

// Drops the year when it matches today's: on 9 March 2026, 20 February 2026 goes without a year
// and 20 December 2025 keeps it.
QString shortDateFor(const QDateTime& local, const QDate& today, const QString& tag) {
    return local.date().year() == today.year() ? formatShortDate(local, tag)
                                               : formatShortDateWithYear(local, tag);
}

} // namespace

QString formatOutcomeWhen(const QWidget* context, const QDateTime& time, const QDateTime& now) {
    const AppLocalizations t = localizationsOrEnglish(context);
    // The day is taken after conversion to local time; near midnight the same instant can fall on
    // another date in UTC.
    const QDateTime local = local_time::toLocal(time);
    const QDate today = local_time::localDate(now);
    QString day;
    if (const auto word = nearDayWord(t, today.daysTo(local.date()))) {
        day = *word;
    } else if (local.date().year() == today.year()) {
        day = formatShortDateWithWeekday(local, localeTagOf(context));
    } else {
        day = formatShortDateWithYear(local, localeTagOf(context));
    }
    return t.recurringSeriesTileDateAtTime(day, formatClockTime(context, local));
}

QString categoryDisplayName(const std::optional<QString>& category, const AppLocalizations& catalogue) {
    const QString name = category.value_or(QString()).trimmed();
    if (name.isEmpty() || name == QLatin1String("Uncategorized")) {
        return catalogue.actionsUncategorized();
    }
    return name;
}

bool isPersonalActor(const std::optional<QString>& actor) {
    // Trimming serves the blank test only, so " personal" with a leading space is not personal.
    if (!actor || actor->trimmed().isEmpty()) {
        return true;
    }
    return actor->toLower() == QLatin1String("personal");
}

QString actionRowDueText(const QWidget* context, const ActionResponse& item, const QDateTime& now) {
    const auto due = item.dueDateDateTime();
    if (!due) {
        return {};
    }
    const AppLocalizations t = localizationsOrEnglish(context);
    const QDate today = local_time::localDate(now);
    const qint64 days = today.daysTo(due->date());
    if (days == 0) {
        return t.dashboardDayItemsPanelToday();
    }
    if (days == 1) {
        return t.dashboardDayItemsPanelTomorrow();
    }
    // For a due date two days back, days is -2 and the text gets 2. From seven days late on, or
    // when the item does not count as overdue, the plain date is used.
    if (item.isOverdue(now) && -days < 7) {
        return t.actionItemDueDaysAgo(-days);
    }
    return shortDateFor(*due, today, localeTagOf(context));
}

bool isWholeDayDue(const QDateTime& localDue) {
    const QTime time = localDue.time();
    return time.hour() == 23 && time.minute() == 59;
}

QString actionEditorDueText(const QWidget* context, const QDateTime& localDue, const QDateTime& now) {
    // A real time of day has to stay visible, so it takes the longer form with the clock time.
    if (!isWholeDayDue(localDue)) {
        return formatOutcomeWhen(context, localDue, now);
    }
    const AppLocalizations t = localizationsOrEnglish(context);
    const QDate today = local_time::localDate(now);
    if (const auto word = nearDayWord(t, today.daysTo(localDue.date()))) {
        return *word;
    }
    return shortDateFor(localDue, today, localeTagOf(context));
}

} // namespace velquin
