/*
 * Holds the three password fields, the rule list and the submit button of a ScreenBase page, and
 * hands them out through inline getters. Text controllers sit beside the fields in separate
 * members, while the notice and the page frame stay private. build() and retranslate() are the
 * hooks overridden from the base.
 */
#pragma once

#include "core/widgets/screen_base.h"

namespace velquin {

class AppTextController;
class AppTextField;
class AuthActionButton;
class PasswordRequirements;
class SettingsPage;

// "/settings/change-password": the current password, a new one checked live
// against the five rules, and the new one again.
class ChangePasswordScreen : public ScreenBase {
    Q_OBJECT
public:
    explicit ChangePasswordScreen(QWidget* parent = nullptr);

    AppTextField* currentField() const { return current_; }
    AppTextField* newField() const { return fresh_; }
    AppTextField* confirmField() const { return confirm_; }
    PasswordRequirements* requirements() const { return requirements_; }
    AuthActionButton* submitButton() const { return submit_; }
    bool isBusy() const { return busy_; }

protected:
    void build() override;
    void retranslate() override;

private:
    void changePassword();
    void refresh();

    // The widget pointers start null, so a getter called before its widget is assigned returns
    // null.
    SettingsPage* page_ = nullptr;
    AppTextController* currentText_ = nullptr;
    AppTextController* freshText_ = nullptr;
    AppTextController* confirmText_ = nullptr;
    AppTextField* current_ = nullptr;
    AppTextField* fresh_ = nullptr;
    AppTextField* confirm_ = nullptr;
    PasswordRequirements* requirements_ = nullptr;
    QWidget* notice_ = nullptr;
    AuthActionButton* submit_ = nullptr;
    bool busy_ = false;
};

} // namespace velquin
