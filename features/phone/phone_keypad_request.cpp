#include "features/phone/phone_keypad_request.h"

#include "core/calling/calling_providers.h"
#include "core/calling/voip_service.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/utils/task_scope.h"

namespace velquin {

const StateProvider<int> phoneKeypadRequestProvider(QStringLiteral("phoneKeypadRequestProvider"),
                                                    [](Ref&) { return 0; });
const StateProvider<bool> phoneNewMessageRequestProvider(QStringLiteral("phoneNewMessageRequestProvider"),
                                                         [](Ref&) { return false; });
const StateProvider<bool> phoneRecipientFieldOpenProvider(QStringLiteral("phoneRecipientFieldOpenProvider"),
                                                          [](Ref&) { return false; });

void startPhoneCall(ProviderContainer& container, const QString& number) {
    std::shared_ptr<VoIPService> voip = voipServiceProvider.notifier(container);
    voip->tasks().start([voip, number](TaskScope::Guard) { return voip->makeCall(number); });
}

bool routeHasScreen(const QString& probe, const QString& pattern) {
    const std::optional<RouteMatch> match = matchRoute(probe);
    return match && match->leaf() >= 0 && match->pattern() == pattern &&
           routeTable()[static_cast<size_t>(match->leaf())].builder;
}

void openPhoneKeypad(ProviderContainer& container, AppRouter& router) {
    phoneKeypadRequestProvider.update(container, [](int n) { return n + 1; });
    router.go(QStringLiteral("/phone"));
}

void openPhoneKeypad(ProviderContainer& container) {
    openPhoneKeypad(container, AppRouter::instance());
}

} // namespace velquin
