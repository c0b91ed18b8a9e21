#pragma once

#include "core/api/http_types.h"
#include "core/models/server_contact.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velquin {

// One contact as the cache holds it; phone numbers as digits beside the
// numbers as received (same order and length).
struct CachedContact {
    QString id;
    QString displayName;
    QStringList phoneNumbers;
    QStringList originalPhoneNumbers;
    QStringList emails;
    std::optional<QString> photoUrl;
    bool isFromServer = false;
    QString source;

    // Only contacts the user made by hand may be deleted by the user.
    bool isManual() const { return source == QLatin1String("manual"); }

    Json toJson() const;
    // "id" and "displayName" must be texts; throws JsonTypeError otherwise.
    static CachedContact fromJson(const Json& json);
    // Numbers with fewer than 7 digits are dropped from both phone lists.
    static CachedContact fromServerContact(const ServerContact& contact);

    bool operator==(const CachedContact& other) const = default;
};

using CachedContactPtr = std::shared_ptr<const CachedContact>;
using CachedContactList = QList<CachedContactPtr>;
using ContactIndex = QHash<QString, CachedContactPtr>;
// Contacts by the lower-case words of their names and by the whole lower-case name.
using ContactNameWords = QHash<QString, CachedContactList>;

// The name index of a list of contacts, made on the first question: a merge
// of thousands does not pay for making (and later freeing) it. Copies share
// one index; it is safe to ask from any thread.
class ContactNameIndex {
public:
    ContactNameIndex() = default;
    explicit ContactNameIndex(CachedContactList contacts);

    CachedContactList value(const QString& key) const { return words().value(key); }
    bool contains(const QString& key) const { return words().contains(key); }
    const ContactNameWords& words() const;

private:
    struct Lazy;
    std::shared_ptr<Lazy> lazy_;
};

// The key every number is looked up under: the last 10 digits of 10 or more,
// all of 7 to 9, none below 7.
std::optional<QString> contactPhoneKey(const QString& number);

// The answer of a number look-up; contactId is null when no contact was found.
struct ContactLookupResult {
    QString displayName;
    std::optional<QString> number;
    std::optional<QString> contactId;
    bool isUnknown = false;

    bool operator==(const ContactLookupResult& other) const = default;
};

// Immutable; Qt's containers share their data, so a copy is cheap.
struct ContactsCacheState {
    CachedContactList contacts;
    CachedContactList serverContacts;
    ContactIndex phoneToContact;
    ContactIndex emailToContact;
    ContactNameIndex nameIndex;
    std::optional<QDateTime> lastSync;
    std::optional<QDateTime> serverLastSync;
    std::optional<QDateTime> serverLastUpdated;
    qint64 contactsVersion = 0;
    bool isLoaded = false;
};

// Adds one contact to the phone and e-mail indexes, and to the name words when given.
void indexCachedContact(const CachedContactPtr& contact, ContactIndex& phones, ContactIndex& emails,
                        ContactNameWords* names);
// Adds one contact to the name words only.
void indexContactName(const CachedContactPtr& contact, ContactNameWords& names);

} // namespace velquin
