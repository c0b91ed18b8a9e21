/*
 * Decides whether edits to an inbound agent can be accepted and prepares the data those decisions
 * need. Field checks gather their findings into one list keyed by field name, leaning on two phone
 * tests of different strictness and a URL test. Separate functions reduce an agent to comparable
 * text, turn a server's activation answer into a quote, and filter the phone numbers an agent may
 * take. None of them keeps state between calls, so they can be called in any order.
 */
#include "features/inbound_agents/inbound_agent_editor_rules.h"

#include "core/utils/format_exception.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <cmath>

namespace velquin {

namespace {
constexpr int kMaxListedCallers = 64;
constexpr qint64 kMaxDurationSeconds = 7200;
} // namespace

// Two agents that differ only in the enabled flag or the webhook secret give the same string. The
// removals touch a local JSON body, so the agent itself keeps both values.
QString agentComparableJson(const InboundAgent& agent) {
    OrderedJson body = agent.toUpdateJson();
    body.erase("enabled");
    // The object test matters because erasing by key from a JSON null or scalar throws.
    if (auto it = body.find("outcome_wiring"); it != body.end() && it->is_object()) {
        it->erase("webhook_secret");
    }
    return QString::fromStdString(body.dump());
}

// Accepts a plus, a non-zero digit and 6 to 14 more digits, so 7 to 15 in total. Nothing is
// stripped first: "+15550100123" passes, "+1 555 010 0123" fails.
bool isExactCallerNumber(const QString& number) {
    return wire::fullMatch(u"\\+[1-9][0-9]{6,14}", number);
}

// Looser than isExactCallerNumber: spaces, hyphens, dots and parentheses are dropped before
// counting, and the plus is optional. "(555) 010-0123" becomes ten digits and passes; an empty
// string fails.
bool looksLikePhone(const QString& number) {
    static const QRegularExpression punctuation(QStringLiteral("[\\s\\-().]"));
    QString digits = number;
    digits.remove(punctuation);
    return wire::fullMatch(u"\\+?[0-9]{7,15}", digits);
}

bool isValidHttpUrl(const QString& address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// Runs every check instead of stopping at the first failure, and each adds at most one entry.
// Passing activating as true demands a greeting even while the agent is still disabled.
FieldErrors collectAgentErrors(const InboundAgent& a, const AppLocalizations& l10n, bool activating,
                               const std::optional<std::vector<ProfileRegisteredNumber>>& numbers) {
    FieldErrors errors;
    if ((a.enabled || activating) && a.greeting.trimmed().isEmpty()) {
        errors.emplace_back(QStringLiteral("greeting"), l10n.inboundAgentValidationGreetingRequired());
    }
    // Without a number list this check is skipped, so an unknown list doesn't block the edit; a
    // list that is present but empty is still consulted.
    if (a.outcomeWiring && a.outcomeWiring->notifyOwnerSms &&
        !a.outcomeWiring->notifyOwnerSMSPhone.isEmpty() && numbers &&
        !isOwnerTextNumber(*numbers, a.outcomeWiring->notifyOwnerSMSPhone)) {
        errors.emplace_back(QStringLiteral("smsPhone"), l10n.inboundAgentOutcomeSmsPhoneNotVerified());
    }
    if (a.routing && a.routing->mode == QLatin1String("listed_callers_ai")) {
        const QStringList& callers = a.routing->aiCallerPhones;
        // A set smaller than the list reveals duplicates: three entries with one repeated leave
        // two. Comparing raw strings suffices because the exact format allows just one spelling
        // per number.
        const bool invalid = callers.isEmpty() || callers.size() > kMaxListedCallers ||
                             QSet<QString>(callers.begin(), callers.end()).size() != callers.size() ||
                             std::any_of(callers.begin(), callers.end(),
                                         [](const QString& c) { return !isExactCallerNumber(c); });
        if (invalid) {
            errors.emplace_back(QStringLiteral("aiCallers"), l10n.inboundAgentListedCallerInvalid());
        }
    }
    // An empty list passes, since any_of finds nothing to reject.
    auto badList = [](const QStringList& list) {
        return std::any_of(list.begin(), list.end(), [](const QString& n) { return !looksLikePhone(n); });
    };
    if (a.routing && badList(a.routing->whitelistPhones)) {
        errors.emplace_back(QStringLiteral("whitelist"), l10n.inboundAgentValidationPhoneListInvalid());
    }
    if (a.routing && badList(a.routing->blacklistPhones)) {
        errors.emplace_back(QStringLiteral("blacklist"), l10n.inboundAgentValidationPhoneListInvalid());
    }
    if (a.escalationRules && badList(a.escalationRules->vipNumbers)) {
        errors.emplace_back(QStringLiteral("vip"), l10n.inboundAgentValidationPhoneListInvalid());
    }
    if (a.outcomeWiring && !a.outcomeWiring->webhook.trimmed().isEmpty() &&
        !isValidHttpUrl(a.outcomeWiring->webhook)) {
        errors.emplace_back(QStringLiteral("webhook"), l10n.inboundAgentValidationUrlInvalid());
    }
    // Both ends are allowed: 0 and 7200 pass, -1 and 7201 fail.
    if (a.constraints &&
        (a.constraints->maxDurationSeconds < 0 || a.constraints->maxDurationSeconds > kMaxDurationSeconds)) {
        errors.emplace_back(QStringLiteral("maxDuration"), l10n.inboundAgentValidationMaxDurationRange());
    }
    return errors;
}

// Throws FormatException unless both credit amounts are finite JSON numbers; a quoted "12" counts
// as missing. The code is optional.
ActivationQuote readActivationQuote(const Json& answer) {
    const auto number = [&](const char* key) -> std::optional<double> {
        const Json* v = wire::find(answer, key);
        if (!v || !v->is_number()) {
            return std::nullopt;
        }
        return v->get<double>();
    };
    const std::optional<double> minimum = number("minimum_required_credits");
    const std::optional<double> available = number("available_credits");
    if (!minimum || !available || !std::isfinite(*minimum) || !std::isfinite(*available)) {
        throw FormatException(QStringLiteral("Unconfirmed activation quote"));
    }
    const QString code = wire::textAt(answer, "code").value_or(QString());
    ActivationQuote quote;
    // Clamping comes before the cast because converting a double outside the qint64 range is
    // undefined behaviour. Fractions are cut towards zero, so 12.7 becomes 12.
    quote.minimumCredits = static_cast<qint64>(std::trunc(std::clamp(*minimum, -9.0e15, 9.0e15)));
    // Compares the untruncated amounts; either code also sets the flag, even when the balance
    // looks sufficient.
    quote.needsCredits = *available < *minimum || code == QLatin1String("insufficient_credits") ||
                         code == QLatin1String("funds_reserved");
    return quote;
}

// The agent's own number stays assignable because its entry is skipped when collecting taken ones.
// Matching is by exact string, and the order of readyNumbers is kept.
QStringList assignableNumbers(const QStringList& readyNumbers, const std::vector<InboundAgent>& agents,
                              const QString& agentId) {
    QSet<QString> taken;
    for (const InboundAgent& other : agents) {
        if (other.agentId != agentId) {
            taken.insert(other.didPhoneE164);
        }
    }
    QStringList out;
    for (const QString& phone : readyNumbers) {
        if (!taken.contains(phone)) {
            out << phone;
        }
    }
    return out;
}

} // namespace velquin
