#pragma once

// The checks of the password and e-mail change forms, one result per field,
// all set at once. Nothing is trimmed but the new e-mail address and the code.

#include <QString>
#include <QVariant>

#include <optional>

namespace velquin {

class AppLocalizations;

struct ChangePasswordErrors {
    std::optional<QString> current;
    std::optional<QString> fresh;
    std::optional<QString> confirmation;
    bool any() const { return current || fresh || confirmation; }
    bool operator==(const ChangePasswordErrors&) const = default;
};

// Only an empty current password is missing (blanks count as typed); the
// new one meets all five rules; the confirmation equals it character for
// character.
ChangePasswordErrors validateChangePassword(const QString& current, const QString& fresh,
                                            const QString& confirmation, const AppLocalizations& t);

struct ChangeEmailErrors {
    std::optional<QString> address;
    std::optional<QString> password;
    bool any() const { return address || password; }
    bool operator==(const ChangeEmailErrors&) const = default;
};

// The address trimmed must not be empty (its form is the service's to
// judge); the password as typed must not be.
ChangeEmailErrors validateChangeEmail(const QString& address, const QString& password,
                                      const AppLocalizations& t);

// The error under the code field, or none for exactly 6 characters once trimmed.
std::optional<QString> confirmEmailCodeError(const QString& code, const AppLocalizations& t);

// The new address the confirmation was opened with: a non-empty text extra.
std::optional<QString> newEmailFromExtra(const QVariant& extra);

} // namespace velquin
