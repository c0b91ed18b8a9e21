#pragma once

// The words and checks of the do-not-call list, without a window.

#include "features/jobs/job_templates_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace velquin {
class AppLocalizations;
}

namespace velquin::jobs {

// Digits only: spaces, dashes, brackets and "+" do not count.
int phoneDigitCount(const QString& text);
// Fewer digits than this are refused before the phone library is asked.
inline constexpr int kMinBlockedNumberDigits = 7;

QString dncReasonLabel(const AppLocalizations& t, const QString& reason);
// The short date with year of "created_at" in local time, empty when unreadable.
QString dncEntryDate(const QString& createdAt, const QString& localeTag);
// The reason label, with " · Added <date>" when the date can be shown.
QString dncEntrySubtitle(const AppLocalizations& t, const DNCEntry& entry, const QString& localeTag);
// The question before unblocking; phone is the number's display form.
QString dncUnblockBody(const AppLocalizations& t, const DNCEntry& entry, const QString& phone);

// The region numbers are read in: the profile's country when it has two
// letters, else the locale's.
QString blockedNumberRegion(const std::optional<QString>& profileCountry,
                            const std::optional<QString>& locale);

// Phone text to E.164, or none; never fails.
using BlockedNumberNormalizer = std::function<QCoro::Task<std::optional<QString>>(QString text)>;
// Strict parsing in the region.
BlockedNumberNormalizer strictE164In(QString region);

} // namespace velquin::jobs
