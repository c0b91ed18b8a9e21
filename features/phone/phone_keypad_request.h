#pragma once

// Other parts of the client bring the phone destination to its keypad by
// counting up one shared request; a shown phone screen follows each change.

#include "core/providers/provider_container.h"

#include <QString>

#include <optional>

class QWidget;

namespace velquin {

class AppRouter;

extern const StateProvider<int> phoneKeypadRequestProvider;
// Set to ask the messages tab to open its recipient field; the tab sets it
// back when it takes the request.
extern const StateProvider<bool> phoneNewMessageRequestProvider;
// Whether the recipient field of the messages tab is open.
extern const StateProvider<bool> phoneRecipientFieldOpenProvider;

// Starts a phone call to the number; the engine owns it from here and picks
// the caller id when none is given. A start that fails for another reason
// than a paid refusal (which has its own notice) is said over the screen
// that started it, while that screen is still there.
void startPhoneCall(ProviderContainer& container, const QString& number, QWidget* context,
                    std::optional<QString> callerId = std::nullopt);

// "Couldn't start the call. Try again." over the window of where, in its language.
void showCallStartFailure(QWidget* where);

// Whether a location of the pattern shows a screen yet ("/sms/x" for
// "/sms/:phone").
bool routeHasScreen(const QString& probe, const QString& pattern);

// Adds one request, then goes to "/phone".
void openPhoneKeypad(ProviderContainer& container, AppRouter& router);
void openPhoneKeypad(ProviderContainer& container);

} // namespace velquin
