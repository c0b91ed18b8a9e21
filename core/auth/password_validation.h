#pragma once

#include <QString>

namespace velquin {

// The password rules shown while the user types; each is checked on its own.
struct PasswordValidation {
    bool minLength = false;
    bool uppercase = false;
    bool lowercase = false;
    bool digit = false;
    bool specialChar = false;

    bool allMet() const { return minLength && uppercase && lowercase && digit && specialChar; }
    static PasswordValidation validate(const QString& password);
    bool operator==(const PasswordValidation&) const = default;
};

} // namespace velquin
