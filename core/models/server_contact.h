#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace velquin {

struct ContactPhoneNumber {
    QString number;
    QString label;

    static ContactPhoneNumber fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
};

struct ContactEmail {
    QString address;
    QString label;

    static ContactEmail fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
};

// One contact of the service's contact book. The reader checks types, not
// values: a key of the wrong type fails the whole reading with JsonTypeError.
struct ServerContact {
    QString contactId;
    QString displayName;
    std::vector<ContactPhoneNumber> phoneNumbers;
    std::vector<ContactEmail> emails;
    std::optional<QString> avatarUrl;
    QString source = QStringLiteral("device_sync");
    std::optional<QDateTime> deletedAt;

    static ServerContact fromJson(const Json& json);

    std::optional<QString> primaryPhone() const;
    std::optional<QString> primaryEmail() const;
    QString toString() const;
};

} // namespace velquin
