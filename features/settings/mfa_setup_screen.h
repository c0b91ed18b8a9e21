#pragma once

#include "features/settings/mfa_setup_state.h"
#include "features/settings/settings_page.h"

#include <memory>

class QPushButton;

namespace velquin {

class AppTextController;
class AppTextField;
class AuthActionButton;

// "/settings/mfa/setup": the QR code and setup key, the code check, the
// backup codes. Popped with the number of issued codes once enrolled, with
// nothing otherwise. Leaving from the code check goes back to the QR step;
// leaving from the codes asks first.
class MFASetupScreen : public NotifierPage<MFASetupNotifier> {
    Q_OBJECT
public:
    // routeEntry: the router entry the page stands on, whose pops it guards.
    explicit MFASetupScreen(quint64 routeEntry = 0, QWidget* parent = nullptr);

    AppTextField* codeField() const { return field_; }
    QPushButton* button(const QString& name) const;

protected:
    void build() override;
    void retranslate() override { render(true); }

private:
    void render() override { render(false); }
    void render(bool rebuild);
    void refreshControls();
    void startSetup();
    void verifyCode();
    void copySecret();
    void finish();
    void handleBack();

    quint64 routeEntry_;
    AppTextController* code_ = nullptr;
    AppTextField* field_ = nullptr;
    AuthActionButton* verify_ = nullptr;
    QString shownKey_;
};

} // namespace velquin
