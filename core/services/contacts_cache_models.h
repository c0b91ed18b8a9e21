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
using ContactNameIndex = QHash<QString, CachedContactList>;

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

// Adds one contact to the phone and e-mail indexes, and to the name index when given.
void indexCachedContact(const CachedContactPtr& contact, ContactIndex& phones, ContactIndex& emails,
                        ContactNameIndex* names);

} // namespace velquin
