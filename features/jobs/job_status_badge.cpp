#include "features/jobs/job_status_badge.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_chip.h"
#include "l10n/app_localizations.h"

namespace velquin::jobs {

QString jobStatusLabel(const AppLocalizations& t, const QString& status) {
    if (status == QLatin1String("scheduled"))
        return t.jobStatusScheduled();
    if (status == QLatin1String("queued"))
        return t.jobStatusQueued();
    if (status == QLatin1String("in_progress"))
        return t.jobStatusCalling();
    if (status == QLatin1String("paused"))
        return t.jobStatusPaused();
    if (status == QLatin1String("completed"))
        return t.jobStatusCompleted();
    if (status == QLatin1String("partially_completed"))
        return t.jobStatusPartiallyCompleted();
    if (status == QLatin1String("failed"))
        return t.jobStatusFailed();
    if (status == QLatin1String("cancelled"))
        return t.jobStatusCancelled();
    if (status == QLatin1String("draft"))
        return t.jobStatusDraft();
    return t.jobStatusUnknown();
}

char16_t jobStatusIcon(const QString& status) {
    namespace g = icon_glyphs;
    if (status == QLatin1String("scheduled"))
        return g::calendarBlank;
    if (status == QLatin1String("queued"))
        return g::clock;
    if (status == QLatin1String("in_progress"))
        return g::phone;
    if (status == QLatin1String("paused"))
        return g::pause;
    if (status == QLatin1String("completed"))
        return g::checkCircleOutline;
    if (status == QLatin1String("partially_completed"))
        return g::alertCircleOutline;
    if (status == QLatin1String("failed"))
        return g::closeCircleOutline;
    if (status == QLatin1String("cancelled"))
        return g::blockHelper;
    if (status == QLatin1String("draft"))
        return g::pencil;
    return g::helpCircleOutline;
}

RichRowTone jobStatusTone(const QString& status) {
    if (status == QLatin1String("in_progress"))
        return RichRowTone::tint;
    if (status == QLatin1String("paused") || status == QLatin1String("partially_completed"))
        return RichRowTone::warning;
    if (status == QLatin1String("completed"))
        return RichRowTone::success;
    if (status == QLatin1String("failed"))
        return RichRowTone::error;
    return RichRowTone::neutral;
}

bool jobNotStarted(const QString& status, qint64 finishedTargets) {
    if (finishedTargets != 0)
        return false;
    return status == QLatin1String("draft") || status == QLatin1String("scheduled") ||
           status == QLatin1String("queued");
}

bool jobStatusIsTerminal(const QString& status) {
    return status == QLatin1String("completed") || status == QLatin1String("partially_completed") ||
           status == QLatin1String("failed") || status == QLatin1String("cancelled");
}

RichRowBadge jobStatusRowBadge(const AppLocalizations& t, const QString& status) {
    return RichRowBadge{jobStatusLabel(t, status), jobStatusTone(status), false};
}

AppStatusBadgeParams jobStatusBadgeParams(const AppLocalizations& t, const QString& status) {
    AppStatusBadgeParams p;
    p.label = jobStatusLabel(t, status);
    p.icon = jobStatusIcon(status);
    const RichRowTone tone = jobStatusTone(status);
    p.neutral = tone == RichRowTone::neutral;
    p.color = [tone](const AppColors& c) {
        switch (tone) {
        case RichRowTone::tint:
            return c.tint;
        case RichRowTone::warning:
            return c.warning;
        case RichRowTone::success:
            return c.success;
        case RichRowTone::error:
            return c.error;
        case RichRowTone::neutral:
            break;
        }
        return c.textSecondary;
    };
    return p;
}

AppStatusBadge* newJobStatusBadge(const AppLocalizations& t, const QString& status, QWidget* parent) {
    return new AppStatusBadge(jobStatusBadgeParams(t, status), parent);
}

} // namespace velquin::jobs
