#pragma once

// The words and figures of a call quote, apart from the element that shows it.

#include "core/models/call_quote.h"

#include <QString>

#include <vector>

namespace velquin {

class AppLocalizations;
struct AppTextStyle;

// Minutes, ":" and two-digit seconds (125 s reads 2:05, 3600 s 60:00).
QString callQuoteTimeText(qint64 seconds);
// The heading by the quote's service.
QString callQuoteTitle(const AppLocalizations& l10n, const CallQuote& quote);
QString callQuoteAmountText(const AppLocalizations& l10n, const CallQuote& quote);

struct CallQuoteBreakdownRow {
    QString label;
    qint64 credits = 0;
    bool operator==(const CallQuoteBreakdownRow&) const = default;
};
// Components in the quote's order, then protected completion, then setup
// and allowances for what the parts leave of the total.
std::vector<CallQuoteBreakdownRow> callQuoteBreakdown(const AppLocalizations& l10n, const CallQuote& quote);

// Why a call will not be recorded.
QString recordingUnavailableMessage(const AppLocalizations& l10n, const QString& reason);

// The height a preview takes at the given text scale, so a screen can
// reserve it before the quote is known.
qreal callQuoteReservedHeight(qreal textScale, bool compact);

} // namespace velquin
