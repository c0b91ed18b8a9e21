/*
 * Chooses the caller id for an outgoing call from a requested number, a saved one, the current one
 * and the user's registered numbers. Texts are matched by their digits through sameCallerNumber,
 * so "+1 (555) 010-0123" and "5550100123" are one number. With the registered numbers at hand,
 * pickOutboundCallerId checks against their eligible rows; without them it has just a refused list
 * to go by, of the kind refusedCallerIdDigits builds and publishRefusedCallerIds stores.
 */
#include "core/calling/outbound_caller_id.h"

#include "core/calling/caller_id_prefs.h"

#include <algorithm>
#include <exception>

namespace velquin {

namespace {

QString digitsOf(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
        }
    }
    return digits;
}

bool knownRefused(const QStringList& refused, const QString& id) {
    return std::any_of(refused.begin(), refused.end(),
                       [&](const QString& entry) { return sameCallerNumber(entry, id); });
}

} // namespace

bool isUsableCallerIdCandidate(const std::optional<QString>& text) {
    return text && !text->trimmed().isEmpty() && !text->startsWith(QLatin1String("gencred"));
}

bool sameCallerNumber(const QString& a, const QString& b) {
    const QString da = digitsOf(a);
    const QString db = digitsOf(b);
    // Without this check two texts that hold no digits, such as "abc" and "abc", would compare
    // equal as empty strings.
    if (da.isEmpty() || db.isEmpty()) {
        return false;
    }
    if (da == db) {
        return true;
    }
    const QString one = QStringLiteral("1");
    // 5550100123 matches 15550100123, but 445550100123 has twelve digits and matches neither way
    // round. The size test keeps the nine digits 555010012 from matching 1555010012.
    return (da.size() == 10 && db == one + da) || (db.size() == 10 && da == one + db);
}

std::vector<ProfileRegisteredNumber>
selectableCallerIds(const std::vector<ProfileRegisteredNumber>& numbers) {
    std::vector<ProfileRegisteredNumber> out;
    std::copy_if(numbers.begin(), numbers.end(), std::back_inserter(out),
                 [](const auto& n) { return n.isOutboundEligible(); });
    return out;
}

std::optional<ProfileRegisteredNumber>
selectableCallerIdRow(const std::vector<ProfileRegisteredNumber>& numbers, const std::optional<QString>& id) {
    if (!isUsableCallerIdCandidate(id)) {
        return std::nullopt;
    }
    for (const auto& n : numbers) {
        if (!n.isOutboundEligible()) {
            continue;
        }
        // A row whose number is only a local label can still match through its E.164 form. The
        // first eligible match in list order wins.
        if (sameCallerNumber(n.number, *id) || (n.phoneE164 && sameCallerNumber(*n.phoneE164, *id))) {
            return n;
        }
    }
    return std::nullopt;
}

std::vector<ProfileRegisteredNumber> blockedCallerIds(const std::vector<ProfileRegisteredNumber>& numbers) {
    std::vector<ProfileRegisteredNumber> out;
    std::copy_if(numbers.begin(), numbers.end(), std::back_inserter(out),
                 [](const auto& n) { return n.isPrepaidCallerBlocked(); });
    return out;
}

QStringList refusedCallerIdDigits(const std::vector<ProfileRegisteredNumber>& numbers) {
    QStringList out;
    const auto add = [&](const QString& text) {
        const QString digits = digitsOf(text);
        // Duplicates are judged by exact digits, not by sameCallerNumber, so 5550100222 and
        // 15550100222 both stay in the list.
        if (!digits.isEmpty() && !out.contains(digits)) {
            out.append(digits);
        }
    };
    for (const auto& n : blockedCallerIds(numbers)) {
        add(n.number);
        if (n.phoneE164) {
            add(*n.phoneE164);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

QCoro::Task<void> publishRefusedCallerIds(std::shared_ptr<PreferencesStore> preferences,
                                          std::vector<ProfileRegisteredNumber> numbers) {
    try {
        // A null store skips the write. A std::exception from building or storing the list is
        // swallowed below, so the awaiting caller sees a normal end.
        if (preferences) {
            preferences->setValue(caller_id_keys::prepaidRefusedCallerIds, refusedCallerIdDigits(numbers));
        }
    } catch (const std::exception&) {
        // The previous list stays.
    }
    co_return;
}

OutboundCallerIdPick pickOutboundCallerId(const std::optional<QString>& requested,
                                          const std::optional<std::vector<ProfileRegisteredNumber>>& numbers,
                                          const QStringList& refused, const std::optional<QString>& current,
                                          const std::optional<QString>& saved) {
    // A usable request beats the saved number. The current number is no candidate: it is looked at
    // when neither of these two is usable.
    std::optional<QString> candidate;
    if (isUsableCallerIdCandidate(requested)) {
        candidate = requested;
    } else if (isUsableCallerIdCandidate(saved)) {
        candidate = saved;
    }
    if (!numbers) {
        if (candidate) {
            return knownRefused(refused, *candidate) ? OutboundCallerIdPick{std::nullopt, candidate}
                                                     : OutboundCallerIdPick{candidate, std::nullopt};
        }
        if (!isUsableCallerIdCandidate(current) || knownRefused(refused, *current)) {
            return {};
        }
        return {current, std::nullopt};
    }
    if (candidate) {
        // The candidate's own text is returned, not the row's, so a request for "5550100111" keeps
        // that form. A miss comes back as the refused number and does not fall through to current
        // or to the first selectable row.
        return selectableCallerIdRow(*numbers, candidate) ? OutboundCallerIdPick{candidate, std::nullopt}
                                                          : OutboundCallerIdPick{std::nullopt, candidate};
    }
    if (selectableCallerIdRow(*numbers, current)) {
        return {current, std::nullopt};
    }
    const auto selectable = selectableCallerIds(*numbers);
    if (!selectable.empty()) {
        return {selectable.front().number, std::nullopt};
    }
    return {};
}

QString noSelectableCallerIdMessage(const QString& noneEligibleText,
                                    const std::optional<std::vector<ProfileRegisteredNumber>>& numbers,
                                    const QString& fallback) {
    if (numbers && !blockedCallerIds(*numbers).empty()) {
        return noneEligibleText;
    }
    return fallback;
}

} // namespace velquin
