#pragma once

#include "core/models/registered_numbers.h"
#include "features/inbound_agents/inbound_agent.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace velquin {

class AppLocalizations;

// The record as the editor compares it: the update body without "enabled"
// and the webhook secret, so neither makes the editor dirty.
QString agentComparableJson(const InboundAgent& agent);

// "+" and a country code, then 6 to 14 more digits, exactly as stored.
bool isExactCallerNumber(const QString& number);
// 7 to 15 digits with an optional leading "+", once spaces, dashes,
// parentheses and full stops are removed.
bool looksLikePhone(const QString& number);
// An absolute http or https address with a host, once trimmed.
bool isValidHttpUrl(const QString& address);

// Field id and message, in the order the rules run. Without the user's
// numbers the summary-number rule is skipped.
using FieldErrors = std::vector<std::pair<QString, QString>>;
FieldErrors collectAgentErrors(const InboundAgent& agent, const AppLocalizations& l10n, bool activating,
                               const std::optional<std::vector<ProfileRegisteredNumber>>& numbers);

// What an activation quote allows.
struct ActivationQuote {
    // Shown in the confirmation, truncated.
    qint64 minimumCredits = 0;
    // Too few credits, or the service refused ("insufficient_credits", "funds_reserved").
    bool needsCredits = false;
};
// Throws FormatException "Unconfirmed activation quote" when either amount is missing or not a number.
ActivationQuote readActivationQuote(const Json& answer);

// The ready numbers, in order, that no other receptionist answers.
QStringList assignableNumbers(const QStringList& readyNumbers, const std::vector<InboundAgent>& agents,
                              const QString& agentId);

} // namespace velquin
