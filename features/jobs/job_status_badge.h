#pragma once

// The status pill of a call task and the words and glyph of each status.
// Tokens compare exactly; anything else reads "Unknown".

#include "core/widgets/app_chip.h"
#include "core/widgets/rich_row.h"

#include <QString>

class QWidget;

namespace velquin {
class AppLocalizations;
class AppStatusBadge;
} // namespace velquin

namespace velquin::jobs {

QString jobStatusLabel(const AppLocalizations& l10n, const QString& status);
char16_t jobStatusIcon(const QString& status);
// The colour family of the status; neutral for the statuses without one.
RichRowTone jobStatusTone(const QString& status);
// Whether the job's progress reads as a recipient count rather than finished-of-total.
bool jobNotStarted(const QString& status, qint64 finishedTargets);
// "completed", "partially_completed", "failed" or "cancelled".
bool jobStatusIsTerminal(const QString& status);

// The status as a row badge (soft, in the status' tone).
RichRowBadge jobStatusRowBadge(const AppLocalizations& l10n, const QString& status);
// The kit's status badge's look for the status (its words, glyph and colour).
AppStatusBadgeParams jobStatusBadgeParams(const AppLocalizations& l10n, const QString& status);
// The kit's status badge for the status.
AppStatusBadge* newJobStatusBadge(const AppLocalizations& l10n, const QString& status,
                                  QWidget* parent = nullptr);

} // namespace velquin::jobs
