#pragma once

// How item data reads the same on every actions screen: when an event or
// outcome happens, a category's label, whether an item concerns the user,
// and the due-date texts of the row and the editor.

#include "core/models/action_response.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QString>

#include <optional>

class QWidget;

namespace velquin {

class AppLocalizations;

// "Today at 14:05", "Tomorrow at …", "Yesterday at …", else the date with
// its weekday (this year) or with its year, then the clock time. Days are
// counted on the calendar, so a night that changes the clock still counts
// as one day.
QString formatOutcomeWhen(const QWidget* context, const QDateTime& time,
                          const QDateTime& now = Clock::instance().now());

// The trimmed name; empty or exactly "Uncategorized" reads as the localised label.
QString categoryDisplayName(const std::optional<QString>& category, const AppLocalizations& catalogue);

// Absent, blank, or "personal" in any letter case (not trimmed).
bool isPersonalActor(const std::optional<QString>& actor);

// The due run of an item row: today, tomorrow, "3 days overdue" for less
// than a week late, else the short date (with its year outside this year).
QString actionRowDueText(const QWidget* context, const ActionResponse& item,
                         const QDateTime& now = Clock::instance().now());

// The editor's due label: a time of day reads as formatOutcomeWhen; 23:59,
// a day without a time, reads as today, tomorrow, yesterday or the date.
QString actionEditorDueText(const QWidget* context, const QDateTime& localDue,
                            const QDateTime& now = Clock::instance().now());

// 23:59: the due date names a day, not a time of day.
bool isWholeDayDue(const QDateTime& localDue);

} // namespace velquin
