/*
 * Turns what was typed into the password and e-mail forms into translated errors, one optional
 * text per field. The checks don't stop at the first failure, so one call can report several
 * fields, and an unset member means that field passed.
 */
#include "features/settings/account_form_rules.h"

#include "core/auth/password_validation.h"
#include "l10n/app_localizations.h"

namespace velquin {

namespace {
constexpr int kCodeLength = 6;
}

ChangePasswordErrors validateChangePassword(const QString& current, const QString& fresh,
                                            const QString& confirmation, const AppLocalizations& t) {
    ChangePasswordErrors errors;
    if (current.isEmpty()) {
        errors.current = t.settingsChangepasswordscreenEnterCurrentPassword();
    }
    if (!PasswordValidation::validate(fresh).allMet()) {
        errors.fresh = t.authResetValidatorPasswordRequirements();
    }
    // Compared even when both are empty, so an untouched form gets errors for the first two fields
    // but none here.
    if (confirmation != fresh) {
        errors.confirmation = t.authResetValidatorPasswordMismatch();
    }
    return errors;
}

ChangeEmailErrors validateChangeEmail(const QString& address, const QString& password,
                                      const AppLocalizations& t) {
    ChangeEmailErrors errors;
    if (address.trimmed().isEmpty()) {
        errors.address = t.settingsChangeemailscreenPleaseFillInAllFields();
    }
    if (password.isEmpty()) {
        errors.password = t.settingsChangepasswordscreenEnterCurrentPassword();
    }
    return errors;
}

std::optional<QString> confirmEmailCodeError(const QString& code, const AppLocalizations& t) {
    // Any characters count: " 246810 " passes with 6 after trimming, "12345" fails with 5.
    if (code.trimmed().size() != kCodeLength) {
        return t.confirmEmailCodeRequired();
    }
    return std::nullopt;
}

std::optional<QString> newEmailFromExtra(const QVariant& extra) {
    // The type is tested first because toString would also turn a number into text.
    if (extra.metaType().id() == QMetaType::QString && !extra.toString().isEmpty()) {
        return extra.toString();
    }
    return std::nullopt;
}

} // namespace velquin
