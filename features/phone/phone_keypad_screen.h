#pragma once

// The Phone destination while it holds only its keypad: the scaffold's
// requests to show the keypad (or another tab) all show it.

#include "core/navigation/adaptive_scaffold_destinations.h"
#include "core/widgets/screen_base.h"

namespace velquin {

class KeypadView;

class PhoneKeypadScreen : public ScreenBase, public PhoneDestination {
    Q_OBJECT
public:
    explicit PhoneKeypadScreen(QWidget* parent = nullptr);
    KeypadView* keypad() const { return keypad_; }

    void setPhoneInputs(const PhoneDestinationInputs& inputs) override;
    void showKeypad() override;
    void showMessages() override;
    void goToSms(const QString& phone) override;
    void refreshCurrentTab() override;

protected:
    void build() override;

private:
    KeypadView* keypad_ = nullptr;
};

// Binds "/phone" to the keypad screen.
void registerPhoneKeypadScreen();

} // namespace velquin
