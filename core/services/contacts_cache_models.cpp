/*
 * Converts contacts between the service's form, the cached form and the stored JSON, and builds
 * the indexes that look-ups use. Phone numbers are reduced to one key, both when a contact is
 * indexed and when a number is looked up, so differently written numbers meet. The phone and
 * e-mail indexes are filled at once by indexCachedContact, while the name index waits in
 * ContactNameIndex until someone asks for it.
 */
#include "core/services/contacts_cache_models.h"

#include "core/models/auth_token_response.h"
#include "core/services/phone_number_service.h"
#include "core/utils/json.h"

#include <algorithm>
#include <mutex>

namespace velquin {

namespace {

Json textArray(const QStringList& texts) {
    Json array = Json::array();
    for (const QString& t : texts) {
        array.push_back(sstr(t));
    }
    return array;
}

// An absent or null key gives an empty list, but a wrong type throws: the reader then refuses the
// record instead of keeping half of it.
QStringList textsAt(const Json& json, const char* key) {
    QStringList texts;
    const Json* value = wire::find(json, key);
    if (!value || value->is_null()) {
        return texts;
    }
    if (!value->is_array()) {
        throw JsonTypeError(std::string("\"") + key + "\" is not a list of texts");
    }
    for (const Json& item : *value) {
        const auto text = wire::text(&item);
        if (!text) {
            throw JsonTypeError(std::string("\"") + key + "\" holds a value that is not a text");
        }
        texts.append(*text);
    }
    return texts;
}

} // namespace

Json CachedContact::toJson() const {
    return Json{{"id", sstr(id)},
                {"displayName", sstr(displayName)},
                {"phoneNumbers", textArray(phoneNumbers)},
                {"originalPhoneNumbers", textArray(originalPhoneNumbers)},
                {"emails", textArray(emails)},
                {"photoUrl", photoUrl ? Json(sstr(*photoUrl)) : Json()},
                {"isFromServer", isFromServer},
                {"source", sstr(source)}};
}

// Only the id and the name are required; the other fields fall back to empty, null or false when
// absent.
CachedContact CachedContact::fromJson(const Json& json) {
    wire::requireObject(json, "cached contact");
    CachedContact c;
    c.id = wire::requiredTextAt(json, "id");
    c.displayName = wire::requiredTextAt(json, "displayName");
    c.phoneNumbers = textsAt(json, "phoneNumbers");
    c.originalPhoneNumbers = textsAt(json, "originalPhoneNumbers");
    c.emails = textsAt(json, "emails");
    c.photoUrl = wire::optTextAt(json, "photoUrl");
    c.isFromServer = wire::optBooleanAt(json, "isFromServer").value_or(false);
    c.source = wire::optTextAt(json, "source").value_or(QString());
    return c;
}

CachedContact CachedContact::fromServerContact(const ServerContact& contact) {
    CachedContact c;
    c.id = contact.contactId;
    c.displayName = contact.displayName;
    // Sized once: a merge makes thousands of these lists.
    c.phoneNumbers.reserve(static_cast<qsizetype>(contact.phoneNumbers.size()));
    c.originalPhoneNumbers.reserve(static_cast<qsizetype>(contact.phoneNumbers.size()));
    c.emails.reserve(static_cast<qsizetype>(contact.emails.size()));
    for (const ContactPhoneNumber& phone : contact.phoneNumbers) {
        const QString digits = PhoneNumberService::digitsOf(phone.number);
        // Both lists grow together or not at all, which keeps entry i of one the same number as
        // entry i of the other.
        if (digits.size() >= 7) {
            c.phoneNumbers.append(digits);
            c.originalPhoneNumbers.append(phone.number);
        }
    }
    for (const ContactEmail& email : contact.emails) {
        c.emails.append(email.address);
    }
    c.photoUrl = contact.avatarUrl;
    c.isFromServer = true;
    c.source = contact.source;
    return c;
}

namespace {

// For example 12125550199 has 11 digits and gives 2125550199, the same key as the number without
// its country code. 5550199 has 7 digits and stays whole; 911 gives no key.
std::optional<QString> keyOfDigits(const QString& digits) {
    if (digits.size() >= 10) {
        return digits.right(10);
    }
    if (digits.size() >= 7) {
        return digits;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> contactPhoneKey(const QString& number) {
    return keyOfDigits(PhoneNumberService::digitsOf(number));
}

// An insert replaces the entry already under a key, so of two contacts with the same number or
// address the one indexed last is found.
void indexCachedContact(const CachedContactPtr& contact, ContactIndex& phones, ContactIndex& emails,
                        ContactNameWords* names) {
    for (const QString& number : contact->phoneNumbers) {
        // Numbers of a merged contact are digits already; a stored one may not be.
        const bool digitsOnly = std::all_of(number.cbegin(), number.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (const auto key = keyOfDigits(digitsOnly ? number : PhoneNumberService::digitsOf(number))) {
            phones.insert(*key, contact);
        }
    }
    // Keys are lower case, so a look-up must lower its address as well.
    for (const QString& email : contact->emails) {
        emails.insert(email.toLower(), contact);
    }
    if (names) {
        indexContactName(contact, *names);
    }
}

void indexContactName(const CachedContactPtr& contact, ContactNameWords& names) {
    const QString lower = contact->displayName.toLower();
    // Words are the runs between white space; only words of two or more characters are keys.
    qsizetype start = -1;
    // Runs one step past the end, which counts as a space and closes the last word. "Al B Cho"
    // gives "al" and "cho", the latter at i = 8; "b" is too short. The whole name "al b cho" is
    // added after the loop.
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        const bool space = i == lower.size() || lower[i].isSpace();
        if (!space && start < 0) {
            start = i;
        } else if (space && start >= 0) {
            if (i - start >= 2) {
                names[lower.mid(start, i - start)].append(contact);
            }
            start = -1;
        }
    }
    names[lower].append(contact);
}

// Held through a shared pointer because a once_flag can be neither copied nor moved, and so that
// copies of the index share one build.
struct ContactNameIndex::Lazy {
    CachedContactList contacts;
    std::once_flag made;
    ContactNameWords words;
};

ContactNameIndex::ContactNameIndex(CachedContactList contacts) : lazy_(std::make_shared<Lazy>()) {
    lazy_->contacts = std::move(contacts);
}

// A default-made index has no list behind it and answers with the shared empty map. Otherwise the
// first caller builds the words while callers on other threads wait in call_once; afterwards the
// map is only read.
const ContactNameWords& ContactNameIndex::words() const {
    static const ContactNameWords none;
    if (!lazy_) {
        return none;
    }
    std::call_once(lazy_->made, [lazy = lazy_.get()] {
        lazy->words.reserve(lazy->contacts.size() * 3);
        for (const auto& c : lazy->contacts) {
            indexContactName(c, lazy->words);
        }
    });
    return lazy_->words;
}

} // namespace velquin
