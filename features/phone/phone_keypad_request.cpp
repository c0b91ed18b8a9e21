#include "features/phone/phone_keypad_request.h"

#include "core/router/app_router.h"

namespace velquin {

const StateProvider<int> phoneKeypadRequestProvider(QStringLiteral("phoneKeypadRequestProvider"),
                                                    [](Ref&) { return 0; });

void openPhoneKeypad(ProviderContainer& container, AppRouter& router) {
    phoneKeypadRequestProvider.update(container, [](int n) { return n + 1; });
    router.go(QStringLiteral("/phone"));
}

void openPhoneKeypad(ProviderContainer& container) {
    openPhoneKeypad(container, AppRouter::instance());
}

} // namespace velquin
