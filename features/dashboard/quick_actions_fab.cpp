/*
 * Fills in the callbacks behind the quick-action button, tying them to the sheets, the router and
 * the feed providers. The callbacks can run long after this function returned, so they hold the
 * owner through a QPointer and look the container up at each use. Creating an item ends in an
 * ItemSheetAnswer, whichever of the two sheets was shown.
 */
#include "features/dashboard/quick_actions_fab.h"

#include "core/errors/error_utils.h"
#include "core/navigation/quick_action.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "features/calendar/calendar_event_editor.h"
#include "features/dashboard/action_item_detail_sheet.h"

namespace velquin {

// No result or an invalid variant leaves the default answer. A bool sets only saved, so false is
// an answer without a save; a value of another type is passed on as the item and leaves saved
// alone.
ItemSheetAnswer eventSheetAnswer(const std::optional<QVariant>& result) {
    ItemSheetAnswer answer;
    if (!result || !result->isValid()) {
        return answer;
    }
    if (result->typeId() == QMetaType::Bool) {
        answer.saved = result->toBool();
    } else {
        answer.item = *result;
    }
    return answer;
}

ActionsFabInputs quickActionsFabInputs(QWidget* owner, ProviderContainer* container,
                                       QuickActionsFabOptions options) {
    QPointer<QWidget> context(owner);
    // A null container means asking appContainer() on each call, which may still return null. A
    // container that was given is held as a plain pointer and has to outlive these inputs.
    const auto containerNow = [container] { return container ? container : appContainer(); };
    ActionsFabInputs in;
    in.isAvailable = [containerNow](const QString& service) {
        ProviderContainer* c = containerNow();
        // With no container a service counts as unavailable.
        return c && c->read(serviceAvailabilityProvider).isAvailable(service);
    };
    in.callSid = options.callSid;
    in.defaultActor = options.defaultActor;
    in.openItemSheet = [context, callSid = options.callSid,
                        actor = options.defaultActor](bool event) -> QCoro::Task<ItemSheetAnswer> {
        if (!context) {
            co_return ItemSheetAnswer{};
        }
        if (event) {
            CalendarEventEditorArgs args;
            args.callSid = callSid;
            args.defaultActor = actor;
            const std::optional<QVariant> result = co_await showCalendarEventDetailSheet(context, args);
            co_return eventSheetAnswer(result);
        }
        const std::optional<bool> saved =
            co_await showActionItemDetailSheet(context, std::nullopt, callSid, actor);
        ItemSheetAnswer answer;
        // A sheet closed without an answer counts as not saved.
        answer.saved = saved.value_or(false);
        co_return answer;
    };
    in.refreshFeeds = [containerNow] {
        ProviderContainer* c = containerNow();
        if (!c) {
            return;
        }
        // Run in the notifiers' own scopes: the button may be gone before they end.
        auto feed = actionsFeedProvider.notifier(*c);
        // The two refreshes are separate tasks; neither waits for the other.
        feed->tasks().start([feed](TaskScope::Guard) { return feed->refresh(); });
        auto categorized = categorizedActionsProvider.notifier(*c);
        categorized->tasks().start([categorized](TaskScope::Guard) { return categorized->refresh(); });
    };
    in.onCreated = std::move(options.onCreated);
    in.onCreateJob = [] { AppRouter::instance().push(QStringLiteral("/job/create")); };
    in.onChatAi = [] { AppRouter::instance().push(QStringLiteral("/chat")); };
    in.onAskAi = std::move(options.onAskAi);
    in.startSession = [context](bool recorder) -> QCoro::Task<void> {
        if (!context) {
            co_return;
        }
        try {
            co_await startStandaloneQuickAction(context, recorder);
        } catch (...) {
            // The owner may have gone while the session was starting, so it is checked again;
            // without it the error is dropped silently.
            if (context) {
                showApiErrorNotification(context, std::current_exception());
            }
        }
    };
    in.scrollArea = options.scrollArea;
    in.inRail = options.inRail;
    return in;
}

} // namespace velquin
