/*
 * Turns contacts, message threads, calls and pasted text into the recipient rows and number lists
 * of the create-job wizard. A search goes through searchSuggestions; defaultSuggestions and
 * contactChoices supply rows when nothing is typed. Pasted text is first cut by splitBulkEntries;
 * the caller normalises each piece and hands it to BulkPreviewBuilder, whose set of known numbers
 * grows as entries are accepted, so their order matters. The one piece of shared state is the
 * registered message thread source.
 */
#include "features/jobs/create_job_recipients.h"

#include "core/services/phone_number_service.h"

#include <QRegularExpression>
#include <QSet>

namespace velquin::jobs {

namespace {

// A function-local static is built on first use, so a source can be registered early in start-up.
// Until then it is an empty std::function, which tests false.
MessageThreadSource& threadSource() {
    static MessageThreadSource source;
    return source;
}

QString digitsAndPlus(const QString& text) {
    QString out;
    for (QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+'))
            out += c;
    }
    return out;
}

// originalPhoneNumbers wins; phoneNumbers is only the fallback. The reference points into the
// contact, so it must not outlive it.
const QStringList& numbersOf(const CachedContact& c) {
    return c.originalPhoneNumbers.isEmpty() ? c.phoneNumbers : c.originalPhoneNumbers;
}

} // namespace

std::optional<QString> directNumberOf(const QString& query) {
    if (PhoneNumberService::digitsOf(query).size() < kDirectNumberDigits)
        return std::nullopt;
    return digitsAndPlus(query);
}

std::vector<RecipientSuggestion> searchSuggestions(const CachedContactList& found, const QString& query) {
    std::vector<RecipientSuggestion> out;
    QSet<QString> seen;
    const QString lower = query.toLower();
    for (const CachedContactPtr& c : found) {
        if (int(out.size()) >= kMostContactSuggestions)
            break;
        if (!c)
            continue;
        const QStringList& numbers = numbersOf(*c);
        if (numbers.isEmpty())
            continue;
        const QString number = numbers.front();
        const QString digits = PhoneNumberService::digitsOf(number);
        // Contacts sharing a number give one row, that of the first found: "+1 415 555 0100" and
        // "14155550100" have the same digits. A skipped contact does not use up one of the 8
        // places.
        if (seen.contains(digits))
            continue;
        seen.insert(digits);
        const bool byName = c->displayName.toLower().contains(lower);
        out.push_back({c->displayName, number, numbers, c->id,
                       byName ? RecipientMatchType::name : RecipientMatchType::phone,
                       byName ? RecipientNote::number : RecipientNote::none});
    }
    // The typed number is not checked against seen and comes after the cap, so a full list can
    // hold 9 rows.
    if (auto direct = directNumberOf(query))
        out.push_back(
            {QString(), *direct, {}, std::nullopt, RecipientMatchType::directNumber, RecipientNote::none});
    return out;
}

std::vector<RecipientSuggestion> defaultSuggestions(const QStringList& threadPhones,
                                                    const std::vector<CallHistoryItem>& calls,
                                                    const ContactIndex& phoneToContact) {
    std::vector<RecipientSuggestion> out;
    QSet<QString> seen;
    const auto add = [&](const QString& number, RecipientNote note) {
        const QString digits = PhoneNumberService::digitsOf(number);
        if (number.isEmpty() || seen.contains(digits))
            return;
        seen.insert(digits);
        // The index is looked up by the last 10 digits: 14155550200 becomes 4155550200, while a
        // shorter number is used whole.
        const QString key = digits.size() >= 10 ? digits.right(10) : digits;
        const CachedContactPtr contact = phoneToContact.value(key);
        RecipientSuggestion s;
        s.number = number;
        s.name = contact && !contact->displayName.isEmpty() ? contact->displayName
                                                            : PhoneNumberService::formatForDisplay(number);
        if (contact)
            s.contactId = contact->id;
        s.matchType = RecipientMatchType::recent;
        s.note = note;
        out.push_back(std::move(s));
    };
    for (const QString& phone : threadPhones) {
        // Counts rows rather than threads, so a repeated phone leaves its place to the next one.
        if (int(out.size()) >= kMostThreadSuggestions)
            break;
        add(phone, RecipientNote::recentMessage);
    }
    for (const CallHistoryItem& call : calls) {
        if (int(out.size()) >= kMostDefaultSuggestions)
            break;
        add(call.otherPartyNumber(), RecipientNote::recentCall);
    }
    return out;
}

std::vector<RecipientSuggestion> contactChoices(const ContactsCacheState& cache,
                                                const std::vector<RecipientSuggestion>& kept) {
    CachedContactList merged;
    QHash<QString, qsizetype> at;
    for (const CachedContactList* list : {&cache.contacts, &cache.serverContacts}) {
        for (const CachedContactPtr& c : *list) {
            if (!c)
                continue;
            // A server contact with a known id replaces the local one but keeps its position.
            if (auto it = at.constFind(c->id); it != at.cend()) {
                merged[*it] = c;
            } else {
                at.insert(c->id, merged.size());
                merged << c;
            }
        }
    }
    std::vector<RecipientSuggestion> out;
    for (const CachedContactPtr& c : merged) {
        if (int(out.size()) >= kMostContactRows)
            break;
        const QStringList& numbers = numbersOf(*c);
        if (numbers.isEmpty())
            continue;
        out.push_back(
            {c->displayName, numbers.front(), numbers, c->id, RecipientMatchType::name, RecipientNote::none});
    }
    // Recents are added after the cap and do not count towards the 12.
    for (const RecipientSuggestion& s : kept) {
        if (s.matchType == RecipientMatchType::recent)
            out.push_back(s);
    }
    return out;
}

void setMessageThreadSource(MessageThreadSource source) {
    threadSource() = std::move(source);
}

QStringList messageThreadPhones(ProviderContainer& container) {
    return threadSource() ? threadSource()(container) : QStringList{};
}

QStringList splitBulkEntries(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[\\n,;]+"));
    QStringList out;
    for (const QString& piece : text.split(separators)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

bool isDiallableE164(const QString& number) {
    static const QRegularExpression e164(QStringLiteral("^\\+[1-9]\\d{6,14}$"));
    return e164.match(number).hasMatch();
}

bool BulkPreview::allowsAdding() const {
    return !accepted.isEmpty() || std::any_of(rejected.begin(), rejected.end(),
                                              [](const BulkRejectedRow& r) { return r.duplicate; });
}

// Joined by newlines, at which splitBulkEntries cuts, so the text can be previewed again.
QString BulkPreview::remainingText() const {
    QStringList kept;
    for (const BulkRejectedRow& r : rejected) {
        if (!r.duplicate)
            kept << r.input;
    }
    return kept.join(QLatin1Char('\n'));
}

// Current targets count towards the limit, because known_ starts with them.
BulkPreviewBuilder::BulkPreviewBuilder(const QStringList& targetPhones, int limit)
    : known_(targetPhones.begin(), targetPhones.end()), limit_(limit) {}

// A known number is a duplicate even when the limit is reached, as that check comes first. With
// one target and a limit of 3, two new numbers are accepted and a third is over the limit; it is
// not remembered, so repeating it gives over the limit again, not duplicate.
void BulkPreviewBuilder::add(const QString& input, const std::optional<QString>& normalised) {
    if (!normalised || !isDiallableE164(*normalised)) {
        preview_.rejected.push_back({false, input, BulkRejection::invalid});
    } else if (known_.contains(*normalised)) {
        preview_.rejected.push_back({true, input, BulkRejection::duplicate});
    } else if (known_.size() < limit_) {
        known_.insert(*normalised);
        preview_.accepted << *normalised;
    } else {
        preview_.rejected.push_back({false, input, BulkRejection::overLimit});
    }
}

} // namespace velquin::jobs
