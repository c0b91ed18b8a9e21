/*
 * Sets the rule flags from the length and one pass over the characters; letters and digits count
 * in ASCII only, so "É" adds to the length but sets no other flag.
 */
#include "core/auth/password_validation.h"

namespace velquin {

PasswordValidation PasswordValidation::validate(const QString& password) {
    static const QString specials = QStringLiteral("!@#$%^&*()_+-=[]{};:\"|,.<>?/\\`~");
    PasswordValidation v;
    v.minLength = password.size() >= 8; // UTF-16 code units
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        v.uppercase = v.uppercase || (u >= u'A' && u <= u'Z');
        v.lowercase = v.lowercase || (u >= u'a' && u <= u'z');
        v.digit = v.digit || (u >= u'0' && u <= u'9');
        v.specialChar = v.specialChar || specials.contains(c);
    }
    return v;
}

} // namespace velquin
