#pragma once

// How billing screens write money, counts and moments, and the two credit
// sentences that refusals of paid work share. Every function takes the
// screen's locale tag (localeTagOf) and falls back to "en" where ICU lacks
// data for it.

#include "core/utils/iso_date_time.h"

#include <QString>

#include <optional>

namespace velquin {

class AppLocalizations;

// Local time, the locale's abbreviated date with its hour and minute
// ("Mar 5, 2024 3:07 PM").
QString formatBillingMoment(Instant instant, const QString& tag);
// Local time, the date with the year ("Mar 5, 2024").
QString formatBillingDate(Instant instant, const QString& tag);
// An amount in the currency's minor units with its symbol and its number of
// decimal digits, in Latin digits: 1250 "usd" is "$12.50", 500 "JPY" "¥500".
QString formatMinorAmount(qint64 amountMinor, const QString& currency, const QString& tag);
// The integer with the locale's grouping ("1,234,567", "1.234.567").
QString formatGroupedCount(qint64 count, const QString& tag);
// "1 credit", "1,200 credits".
QString formatCreditAmount(const AppLocalizations& catalogue, qint64 count, const QString& tag);

// Credits that no longer cover usage, until a moment when there is one.
QString unpaidUsageLimitText(const std::optional<Instant>& until, const AppLocalizations& catalogue,
                             const QString& tag);
// Work that needs credits which become available at a moment.
QString creditPaceAdmissionText(const std::optional<Instant>& availableAt, const AppLocalizations& catalogue,
                                const QString& tag);

} // namespace velquin
