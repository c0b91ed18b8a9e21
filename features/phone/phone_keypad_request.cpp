/*
 * Starts phone calls and passes requests to the phone screens through shared providers. A call
 * runs as a task in the voice service's own scope, and a failed start is reported over the widget
 * that asked for it, if that widget still exists. The keypad request is a counter, so a second
 * request in a row is still a change that watchers can see. The two booleans carry the messages
 * tab's recipient field state between widgets that hold no pointer to each other.
 */
#include "features/phone/phone_keypad_request.h"

#include "core/calling/calling_providers.h"
#include "core/calling/voip_service.h"
#include "core/models/prepaid_refusal.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/utils/task_scope.h"
#include "core/widgets/app_notification_overlay.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QPointer>

namespace velquin {

const StateProvider<int> phoneKeypadRequestProvider(QStringLiteral("phoneKeypadRequestProvider"),
                                                    [](Ref&) { return 0; });
const StateProvider<bool> phoneNewMessageRequestProvider(QStringLiteral("phoneNewMessageRequestProvider"),
                                                         [](Ref&) { return false; });
const StateProvider<bool> phoneRecipientFieldOpenProvider(QStringLiteral("phoneRecipientFieldOpenProvider"),
                                                          [](Ref&) { return false; });

void startPhoneCall(ProviderContainer& container, const QString& number, QWidget* context,
                    std::optional<QString> callerId) {
    std::shared_ptr<VoIPService> voip = voipServiceProvider.notifier(container);
    MakeCallOptions options;
    options.callerId = std::move(callerId);
    options.surfaceStartupErrors = true;
    // Turns null when the widget is destroyed, so the task can outlive the screen without touching
    // it.
    QPointer<QWidget> where(context);
    // The engine's scope, not the screen's: the screen may be covered or go
    // while the call starts.
    voip->tasks().start([voip, number, options, where](TaskScope::Guard) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto call = voip->makeCall(number, options);
            co_await std::move(call);
        } catch (...) {
            // Held here so the exception ends inside the task and is judged below.
            failure = std::current_exception();
        }
        if (failure && where && callStartErrorNeedsOwnMessage(failure)) {
            showCallStartFailure(where);
        }
    });
}

void showCallStartFailure(QWidget* where) {
    if (where) {
        AppNotificationOverlay::show(where, localizationsOrEnglish(where).workflowCallStartFailed(),
                                     {.isError = true});
    }
}

bool routeHasScreen(const QString& probe, const QString& pattern) {
    const std::optional<RouteMatch> match = matchRoute(probe);
    // The leaf is checked for a negative value before the cast, which would turn -1 into a huge
    // index.
    return match && match->leaf() >= 0 && match->pattern() == pattern &&
           routeTable()[static_cast<size_t>(match->leaf())].builder;
}

void openPhoneKeypad(ProviderContainer& container, AppRouter& router) {
    // Counting from 3 to 4 moves a screen that is already open; one built afterwards takes 4 as
    // its starting point.
    phoneKeypadRequestProvider.update(container, [](int n) { return n + 1; });
    router.go(QStringLiteral("/phone"));
}

void openPhoneKeypad(ProviderContainer& container) {
    openPhoneKeypad(container, AppRouter::instance());
}

} // namespace velquin
