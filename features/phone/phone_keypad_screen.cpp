/*
 * Fills the "/phone" route with a single keypad view. Requests for the keypad, the messages or a
 * text thread all end in showKeypad(), which builds the screen if needed, has the registered
 * numbers read again and focuses the keypad when it is visible.
 */
#include "features/phone/phone_keypad_screen.h"

#include "core/router/route_table.h"
#include "core/shared/shared_providers.h"
#include "features/phone/keypad_view.h"

#include <QVBoxLayout>

namespace velquin {

PhoneKeypadScreen::PhoneKeypadScreen(QWidget* parent) : ScreenBase(parent) {
    setObjectName(QStringLiteral("phone.keypad"));
}

void PhoneKeypadScreen::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    keypad_ = new KeypadView;
    keypad_->setContainer(container());
    layout->addWidget(keypad_);
    // Focus given to the screen lands on the keypad.
    setFocusProxy(keypad_);
}

// With one page and no tabs, no input changes the layout.
void PhoneKeypadScreen::setPhoneInputs(const PhoneDestinationInputs&) {}

void PhoneKeypadScreen::showKeypad() {
    ensureBuilt();
    // Each showing reads the numbers again; the keypad's own choice stays.
    if (ProviderContainer* c = container()) {
        c->invalidate(registeredNumbersProvider);
    }
    if (keypad_ && keypad_->isVisible()) {
        keypad_->setFocus(Qt::OtherFocusReason);
    }
}

void PhoneKeypadScreen::showMessages() {
    showKeypad();
}

// The number is dropped, as this screen has no thread to open.
void PhoneKeypadScreen::goToSms(const QString&) {
    showKeypad();
}

void PhoneKeypadScreen::refreshCurrentTab() {}

void registerPhoneKeypadScreen() {
    bindRouteBuilder(QStringLiteral("/phone"), [](const RouteState&) { return new PhoneKeypadScreen; });
}

} // namespace velquin
