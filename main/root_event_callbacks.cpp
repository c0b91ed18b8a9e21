/*
 * Connects the server's event stream to the app's state: installRootEventCallbacks fills the
 * stream's callback slots, and each callback reads its fields from the JSON and passes them to the
 * notifiers, the call engine or the session. Events about actions, calendar entries and jobs go
 * through shared helpers that keep the feed, the categorized list and the calendar in step and
 * then tell the conversation and the search. Call events go to the engine that engineOf picks, and
 * small functions without side effects decide whether an event concerns this device's call. The
 * container is held as a plain pointer, so it must outlive the installed callbacks.
 */
#include "main/root_event_callbacks.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/calling/calling_providers.h"
#include "core/calling/incoming_call_alert_service.h"
#include "core/calling/voip_service.h"
#include "core/desktop/notification_presentation.h"
#include "core/i18n/locale_provider.h"
#include "core/logging/dev_log.h"
#include "core/navigation/shell_state.h"
#include "core/providers/app_providers.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/notification_arbitration.h"
#include "core/services/session_refresh_callback.h"
#include "core/services/sse_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/actions_search_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "core/utils/clock.h"
#include "core/utils/task_scope.h"
#include "features/billing/billing_notices.h"
#include "features/calendar/calendar_state.h"
#include "features/conversations/conversation_detail_state.h"
#include "features/conversations/conversations_state.h"
#include "features/jobs/jobs_list_state.h"
#include "features/phone/call_history_item.h"
#include "features/phone/in_velquin_state.h"
#include "features/phone/messages_state.h"
#include "features/phone/recents_state.h"
#include "l10n/app_localizations.h"
#include "main/contacts_server_sync.h"

#include <QApplication>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Main");

// Without a fallback a missing field comes out as a null QString, for which isEmpty() is true.
// Callers use that as their one test for "not given".
QString textOr(const Json& data, const char* key, const QString& fallback = QString()) {
    return wire::optTextAt(data, key).value_or(fallback);
}

// Snake case first, then upper camel case.
std::optional<QString> eitherText(const Json& data, const char* snake, const char* camel) {
    // The optional is tested, not the text, so a snake case value that is present wins even when
    // it is empty; the camel case key is read only when the first gives nothing.
    if (auto v = wire::optTextAt(data, snake)) {
        return v;
    }
    return wire::optTextAt(data, camel);
}

// Ends the session only if the removed device is this one. The arguments are taken by value
// because the coroutine can still be running after the callback that started it has returned, when
// references to the event's data would be gone.
QCoro::Task<void> onDeviceRemoved(RootEventContext context, QString removed) {
    // An if, not a ?: around the co_await: GCC 12 destroys the ?: result twice.
    QString current;
    if (context.deviceId) {
        current = co_await context.deviceId();
    }
    // The check for empty comes first: with no id in the event and no deviceId function, both
    // texts would be empty and equal, and the user would be logged out by an event that names
    // nobody.
    if (!removed.isEmpty() && removed == current) {
        devLog(QStringLiteral("SSE: This device was removed, logging out"), kTag);
        std::shared_ptr<AuthService> auth = context.container->read(authServiceProvider);
        // The local session is cleared before the move to the login page, so that page does not
        // open on a session that still exists.
        co_await auth->clearLocalSession();
        if (context.go) {
            context.go(QStringLiteral("/login"));
        }
        co_return;
    }
    devLog(QStringLiteral("SSE: Another device was removed, ignoring"), kTag,
           {.payload = {{QStringLiteral("removed"), removed}, {QStringLiteral("current"), current}}});
}

// The same comparison as for a removed device, but it ends in forceLogout with a reason and leaves
// navigation alone. An event that names no device is ignored.
QCoro::Task<void> onTokenRevoked(RootEventContext context, QString device, std::optional<QString> reason) {
    // An if, not a ?: around the co_await: GCC 12 destroys the ?: result twice.
    QString current;
    if (context.deviceId) {
        current = co_await context.deviceId();
    }
    if (device.isEmpty() || device != current) {
        co_return;
    }
    std::shared_ptr<AuthService> auth = context.container->read(authServiceProvider);
    // The server's reason is appended for tracing; an event without one gives
    // "sse_token_revoked:null".
    co_await auth->forceLogout(QStringLiteral("sse_token_revoked:") +
                               reason.value_or(QStringLiteral("null")));
}

// Reloads both lists from the service, for the cases where an event says that something changed
// but does not bring usable rows. Each task runs in the scope of the notifier it points to, and
// its raw pointer relies on that scope not outliving the notifier.
void refreshActionStates(ProviderContainer* container) {
    auto feed = actionsFeedProvider.notifier(*container);
    ActionsFeedNotifier* feedRaw = feed.get();
    feed->tasks().start([feedRaw](TaskScope::Guard) { return feedRaw->refresh(); });
    auto categorized = categorizedActionsProvider.notifier(*container);
    CategorizedActionsNotifier* categorizedRaw = categorized.get();
    categorized->tasks().start([categorizedRaw](TaskScope::Guard) { return categorizedRaw->refresh(); });
}

// After every change of an item: the conversation of its call follows it, and
// an active actions search runs again so its hits stay current.
void onItemMutated(ProviderContainer* container, const std::optional<QString>& callId) {
    // An item without a call belongs to no conversation, so nothing is announced for it.
    if (callId && !callId->isEmpty()) {
        conversationActionsChangedProvider.set(*container, *callId);
    }
    // exists() is asked first so that an event does not create a search state that nobody has
    // opened.
    if (!container->exists(actionsSearchProvider)) {
        return;
    }
    auto search = actionsSearchProvider.notifier(*container);
    if (search->state().isSearchActive) {
        ActionsSearchNotifier* raw = search.get();
        search->tasks().start([raw](TaskScope::Guard) { return raw->search(); });
    }
}

// add is for "created" events and upsert for "updated" ones, where the row may or may not be held
// already.
enum class ItemChange { add, upsert };

// The log lines of one kind of event, so that actions and calendar entries can share onItemRow and
// still be told apart in the log.
struct ItemRowTexts {
    QString received;
    QString applied;
    QString failed;
};

// The common path for created and updated rows: parse once, then give the same item to the feed,
// the categorized list and, if there is one, the calendar.
void onItemRow(ProviderContainer* container, const Json& data, ItemChange change, const ItemRowTexts& texts) {
    devLog(texts.received, kTag);
    try {
        // Parsing comes before any state is touched, so an entry that cannot be read leaves all
        // three as they were.
        const ActionResponse item = ActionResponse::fromJson(data);
        auto feed = actionsFeedProvider.notifier(*container);
        auto categorized = categorizedActionsProvider.notifier(*container);
        if (change == ItemChange::add) {
            feed->addItem(item);
            categorized->addItem(item);
        } else {
            feed->upsertItem(item);
            categorized->upsertItem(item);
        }
        // A calendar not yet made has no months to patch.
        if (container->exists(calendarProvider)) {
            // The calendar has a single entry point for both kinds of change, so the add or upsert
            // choice is not passed on.
            calendarProvider.notifier(*container)->applyServerItem(item);
        }
        devLog(texts.applied, kTag, {.payload = {{QStringLiteral("id"), item.id}}});
    } catch (...) {
        // Everything is caught here, so one malformed event does not throw into the stream that
        // delivered it.
        devError(texts.failed, kTag, LogError::of(std::current_exception()));
    }
    // This runs after a failure too. The call id is read from the raw data and not from the parsed
    // item, so the conversation still learns that something of its call changed.
    onItemMutated(container, wire::optTextAt(data, "call_sid"));
}

// Removed events may end a series the calendar shows; a removed action cannot.
void onItemsRemoved(ProviderContainer* container, const QStringList& ids, bool events) {
    actionsFeedProvider.notifier(*container)->removeItems(ids);
    categorizedActionsProvider.notifier(*container)->removeItems(ids);
    if (container->exists(calendarProvider)) {
        auto calendar = calendarProvider.notifier(*container);
        // The flag separates the two removals only for the calendar; the feed and the categorized
        // list treat events and actions alike.
        if (events) {
            calendar->applyServerRemoval(ids);
        } else {
            calendar->removeItems(ids);
        }
    }
    // A removal brings item ids but no call id, so only an active search is affected by this.
    onItemMutated(container, std::nullopt);
}

// Each listed entry is updated where it is held and added where it is not;
// one that does not read is logged and skipped.
void onItemsSync(ProviderContainer* container, const Json& data) {
    devLog(QStringLiteral("SSE: Items sync"), kTag);
    // A missing list is read as an empty one, so an event may carry actions, events, both or
    // neither.
    const Json actions = wire::optListAt(data, "actions").value_or(Json::array());
    const Json events = wire::optListAt(data, "events").value_or(Json::array());
    auto feed = actionsFeedProvider.notifier(*container);
    auto categorized = categorizedActionsProvider.notifier(*container);
    std::vector<ActionResponse> items;
    // The try stands inside the loop, so with three entries and a bad second one the first and
    // third are still collected. Both lists end up in the same vector, actions before events.
    auto read = [&](const Json& list, const QString& failure) {
        for (const Json& entry : list) {
            try {
                items.push_back(ActionResponse::fromJson(entry));
            } catch (...) {
                devLog(failure, kTag,
                       {.error = LogError::of(std::current_exception()), .level = LogLevel::error});
            }
        }
    };
    read(actions, QStringLiteral("SSE: Error parsing items_sync action"));
    read(events, QStringLiteral("SSE: Error parsing items_sync event"));
    // Updated where held, added where not, in one change per state.
    feed->upsertItems(items);
    categorized->upsertItems(items);
    // With nothing parsed the calendar is left alone, and a calendar that does not exist is not
    // created for this.
    if (!items.empty() && container->exists(calendarProvider)) {
        calendarProvider.notifier(*container)->applyServerItems(items);
    }
    const qint64 actionCount =
        wire::integerAt(data, "action_count", wire::kMinInteger, wire::kMaxInteger).value_or(0);
    const qint64 eventCount =
        wire::integerAt(data, "event_count", wire::kMinInteger, wire::kMaxInteger).value_or(0);
    // Counts without lists mean that the rows were left out of the event, so they are fetched. For
    // example, action_count 40 with no lists reloads both states, while two listed actions with
    // the same count do not. The raw lists are tested, so entries that merely failed to parse do
    // not cause a reload.
    if (actions.empty() && events.empty() && (actionCount > 0 || eventCount > 0)) {
        refreshActionStates(container);
    }
    onItemMutated(container, wire::optTextAt(data, "call_sid"));
}

// The campaigns list and the action lists are updated in separate try blocks, so a failure in the
// first does not keep the job's row from being updated.
void onJobStatus(ProviderContainer* container, const Json& data) {
    devLog(QStringLiteral("SSE: Job status changed"), kTag);
    try {
        jobs::jobsListProvider.notifier(*container)->applyJobStatusEvent(data);
    } catch (...) {
        devError(QStringLiteral("SSE: Error applying job status to the campaigns list"), kTag,
                 LogError::of(std::current_exception()));
    }
    try {
        // The event has its own shape, so it is first rewritten as an item record, which lets
        // fromJson treat the job like any other row.
        const Json record = jobStatusRecord(data, Clock::instance().now());
        const ActionResponse job = ActionResponse::fromJson(record);
        // A change that names no job has no row to go to.
        if (!job.id.isEmpty()) {
            actionsFeedProvider.notifier(*container)->upsertItem(job);
            categorizedActionsProvider.notifier(*container)->upsertItem(job);
        }
        jobStatusChangedIdProvider.set(*container, job.id);
        devLog(QStringLiteral("SSE: Upserted job in providers"), kTag,
               {.payload = {{QStringLiteral("id"), job.id}}});
    } catch (...) {
        devError(QStringLiteral("SSE: Error parsing job status"), kTag,
                 LogError::of(std::current_exception()));
        // The status did change even though the event could not be read, so the lists are loaded
        // again to pick it up.
        refreshActionStates(container);
    }
    onItemMutated(container, std::nullopt);
}

// The window alerts are shown over: the active one, else the first shown.
QWidget* appWindow() {
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->isWindow() && !(w->windowFlags() & Qt::Popup)) {
            return w;
        }
    }
    return nullptr;
}

// A context may bring its own engine; otherwise the provider's is used. Callbacks ask when the
// event arrives and not at installation, so they get the engine that is current then.
std::shared_ptr<VoIPService> engineOf(const RootEventContext& context) {
    return context.voip ? context.voip() : voipServiceProvider.notifier(*context.container);
}

// "call_answered" and "call_declined" from another device.
QCoro::Task<void> onRemoteAnswer(RootEventContext context, Json data, const char* actorKey) {
    // Runs when another device answered or declined. It closes the second-call banner, then a
    // matching incoming ring, and only if that ring was not there considers resetting the call.
    // actorKey names the field holding the acting device, which differs between the two events.
    const QString callId = textOr(data, "call_id");
    const QString bridgeId = textOr(data, "bridge_id");
    const auto actor = wire::optTextAt(data, actorKey);
    // The shared pointer is kept through the wait below, so the engine object is still there when
    // the coroutine goes on.
    std::shared_ptr<VoIPService> voip = engineOf(context);
    voip->dismissSecondaryIfMatches(callId, bridgeId);
    auto dismiss = voip->dismissIncomingIfMatchesBridge(bridgeId, actor);
    const bool dismissed = co_await dismiss;
    // The engine may have been shut down during the wait, so mounted() is asked before its state
    // is read again.
    if (dismissed || !voip->mounted()) {
        co_return;
    }
    // Only the ring or placement the event names ends here; another call's
    // answer leaves this device's call (and its ringtone) alone.
    if (remoteAnswerResetsCall(deviceCallState(*voip), callId, bridgeId)) {
        voip->resetCallState();
    } else {
        devLog(QStringLiteral("SSE: answered/declined call is not this device's call, keeping it"), kTag);
    }
}

// Tries the narrowest match first. An ended second call removes only its banner, and an ended ring
// beside the current call changes nothing here. Only after those two does the event get a chance
// to hang up the current call.
void onCallEndedForEngine(const RootEventContext& context, const QString& callId) {
    std::shared_ptr<VoIPService> voip = engineOf(context);
    if (voip->isSecondaryCallId(callId)) {
        devLog(QStringLiteral("SSE: call_ended matches secondary banner — dismissing banner only"), kTag);
        voip->dismissSecondaryIfMatches(callId, std::nullopt);
        return;
    }
    if (voip->isOtherRingCallId(callId)) {
        devLog(QStringLiteral("SSE: call_ended is for a ring beside the current call"), kTag);
        return;
    }
    // The id must match as well: an event for call B must not end active call A. Both the active
    // and the pending id are passed, as the call may be known under either.
    if (voip->hasActiveCall() &&
        callEndedHangsUp(callId, voip->state().activeCallId, voip->pendingCallId())) {
        devLog(QStringLiteral("SSE: call_ended triggering active call hangup"), kTag);
        // The task holds its own shared pointer, so the engine stays alive until the hangup has
        // finished.
        voip->tasks().start([voip](TaskScope::Guard) { return voip->hangup(); });
    }
}

} // namespace

// Takes a plain snapshot of the engine, so that remoteAnswerResetsCall can decide from values
// alone and needs no engine.
DeviceCallState deviceCallState(const VoIPService& voip) {
    DeviceCallState local;
    switch (voip.state().status) {
    case VoIPCallStatus::disconnected:
        local.phase = DeviceCallState::Phase::idle;
        break;
    case VoIPCallStatus::connecting:
        local.phase = DeviceCallState::Phase::connecting;
        break;
    case VoIPCallStatus::ringing:
        local.phase = DeviceCallState::Phase::ringing;
        break;
    case VoIPCallStatus::connected:
        local.phase = DeviceCallState::Phase::connected;
        break;
    }
    // The pending id goes before the active one: with "a" pending and "b" active the snapshot says
    // "a". With neither it is empty, and an empty id never matches in remoteAnswerResetsCall.
    local.callId = voip.pendingCallId().value_or(voip.state().activeCallId.value_or(QString()));
    local.bridgeId = voip.pendingBridgeId().value_or(QString());
    return local;
}

// True when a call that is still ringing or connecting is the one the event names, by call id or
// by bridge id. One match is enough: local call "a" on bridge "x" is reset by an event with call
// "b" on bridge "x", but not by one with call "b" on bridge "y".
bool remoteAnswerResetsCall(const DeviceCallState& local, const QString& eventCallId,
                            const QString& eventBridgeId) {
    using Phase = DeviceCallState::Phase;
    // A connected call is kept even when the ids match, and an idle device has nothing to reset.
    if (local.phase != Phase::ringing && local.phase != Phase::connecting) {
        return false;
    }
    // The checks for empty matter because both sides use empty text for "unknown". Without them an
    // event without a bridge would match any local call without one.
    const bool sameCall = !eventCallId.isEmpty() && eventCallId == local.callId;
    const bool sameBridge = !eventBridgeId.isEmpty() && eventBridgeId == local.bridgeId;
    return sameCall || sameBridge;
}

// Either id is enough. With "a" active and "b" pending, an end of "a" or "b" hangs up and an end
// of "c" does not.
bool callEndedHangsUp(const QString& endedCallId, const std::optional<QString>& activeCallId,
                      const std::optional<QString>& pendingCallId) {
    // An event without a call id must not end a call, so it stops here before any comparison.
    if (endedCallId.isEmpty()) {
        return false;
    }
    return (activeCallId && *activeCallId == endedCallId) || (pendingCallId && *pendingCallId == endedCallId);
}

// Builds the item record for a job from either spelling of the event's keys. The time is a
// parameter and not read here, so the same input gives the same record.
Json jobStatusRecord(const Json& data, const QDateTime& now) {
    Json record = Json::object();
    record["type"] = "job";
    // A missing id becomes empty text, not an error; onJobStatus looks for that before it adds a
    // row.
    record["id"] = sstr(eitherText(data, "job_id", "JobId").value_or(QString()));
    record["title"] = sstr(eitherText(data, "objective", "Objective").value_or(QString()));
    record["category"] = sstr(eitherText(data, "category", "Category").value_or(QString()));
    record["status"] = sstr(eitherText(data, "status", "Status").value_or(QString()));
    // Without a time in the event the moment of arrival stands in, written as local time with
    // milliseconds. On a machine one hour ahead of UTC, 09:00 UTC becomes 10:00:00.000.
    record["created_at"] = sstr(
        eitherText(data, "created_at", "CreatedAt").value_or(now.toLocalTime().toString(Qt::ISODateWithMs)));
    record["call_sid"] = "";
    // Unlike the fields above, actor and target_phone are left out when absent, so a reader of the
    // record can tell "not given" from empty.
    if (auto actor = eitherText(data, "actor", "Actor")) {
        record["actor"] = sstr(*actor);
    }
    if (auto target = eitherText(data, "target_phone", "TargetPhone")) {
        record["target_phone"] = sstr(*target);
    }
    return record;
}

// Assigns the stream's callbacks, so a second call replaces the first set and does not add to it.
// The lambdas copy the context, but the container inside it remains a plain pointer.
void installRootEventCallbacks(SSEService& stream, RootEventContext context) {
    devLog(QStringLiteral("Setting up SSE callbacks"), kTag);
    ProviderContainer* container = context.container;
    SSECallbacks& cb = stream.callbacks();

    // The stream and the notification delivery share one refresh callback, so both renew the
    // session in the same way.
    auto refresh = sessionRefreshCallback(*container);
    cb.onAuthRefresh = refresh;
    // The delivery service can be null, in which case only the stream gets the callback.
    if (auto delivery = container->read(notificationDeliveryProvider)) {
        delivery->onAuthRefresh = refresh;
    }

    cb.onTranscriptChunk = [container, context](const Json& data) {
        const QString callId = textOr(data, "call_id");
        const QString text = textOr(data, "text");
        const bool isFinal = wire::optBooleanAt(data, "is_final").value_or(false);
        const int turnOrder = static_cast<int>(truncatedNumberAt(data, "turn_order"));
        const auto speaker = wire::optTextAt(data, "speaker");
        // The live transcript is kept by call and the detail page by conversation. An event may
        // carry only one of the ids, so each is updated on its own.
        if (!callId.isEmpty()) {
            liveTranscriptProvider.notifier(*container)
                ->appendChunk(callId, isFinal, speaker, text, turnOrder);
        }
        const QString conversationId = textOr(data, "conversation_id");
        if (!conversationId.isEmpty()) {
            conversationDetailProvider(conversationId).notifier(*container)->applyTranscriptChunk(data);
        }
        if (!conversationId.isEmpty() && !callId.isEmpty()) {
            std::shared_ptr<VoIPService> voip = engineOf(context);
            // This is how the engine learns which conversation its current call belongs to. With
            // no active call the optional is empty and equals no id, so a transcript from another
            // call changes nothing.
            if (voip->state().activeCallId == callId) {
                voip->setActiveConversationId(conversationId);
            }
        }
    };
    cb.onTranscriptToolActivity = [container](const Json& data) {
        const QString callId = textOr(data, "call_id");
        if (!callId.isEmpty()) {
            liveTranscriptProvider.notifier(*container)->applyToolActivity(callId, data);
        }
        const QString conversationId = textOr(data, "conversation_id");
        if (!conversationId.isEmpty()) {
            conversationDetailProvider(conversationId).notifier(*container)->applyToolActivity(data);
        }
    };
    cb.onJobStatus = [container](const Json& data) { onJobStatus(container, data); };
    cb.onActionCreated = [container](const Json& data) {
        onItemRow(container, data, ItemChange::add,
                  {QStringLiteral("SSE: Action item created"),
                   QStringLiteral("SSE: Added action item to providers"),
                   QStringLiteral("SSE: Error parsing action item")});
    };
    cb.onActionUpdated = [container](const Json& data) {
        onItemRow(container, data, ItemChange::upsert,
                  {QStringLiteral("SSE: Action item updated"),
                   QStringLiteral("SSE: Upserted action item in providers"),
                   QStringLiteral("SSE: Error parsing action item")});
    };
    cb.onActionDeleted = [container](const QString& id) {
        devLog(QStringLiteral("SSE: Action item deleted"), kTag,
               {.payload = {{QStringLiteral("itemId"), id}}});
        // false marks an action, so the calendar takes the plain removal and not the one for
        // events.
        onItemsRemoved(container, {id}, false);
    };
    cb.onEventCreated = [container](const Json& data) {
        onItemRow(container, data, ItemChange::add,
                  {QStringLiteral("SSE: Calendar event created"),
                   QStringLiteral("SSE: Added calendar event to providers"),
                   QStringLiteral("SSE: Error parsing calendar event")});
    };
    cb.onEventUpdated = [container](const Json& data) {
        onItemRow(container, data, ItemChange::upsert,
                  {QStringLiteral("SSE: Calendar event updated"),
                   QStringLiteral("SSE: Upserted calendar event in providers"),
                   QStringLiteral("SSE: Error parsing calendar event")});
    };
    cb.onEventDeleted = [container](const QString& id) {
        devLog(QStringLiteral("SSE: Calendar event deleted"), kTag,
               {.payload = {{QStringLiteral("eventId"), id}}});
        onItemsRemoved(container, {id}, true);
    };
    cb.onEventsDeletedBatch = [container](const QStringList& ids) {
        devLog(QStringLiteral("SSE: Calendar events deleted (batch)"), kTag,
               {.payload = {{QStringLiteral("count"), ids.size()}}});
        // The whole batch goes through in one call, so each state changes once and not once for
        // every id.
        onItemsRemoved(container, ids, true);
    };
    cb.onItemsSync = [container](const Json& data) { onItemsSync(container, data); };
    cb.onDeviceRemoved = [context](const Json& data) {
        devLog(QStringLiteral("SSE: Device removed"), kTag);
        // The returned task is dropped on purpose of the call's form: a QCoro task starts at once
        // and goes on without its Task object. It works on its own copies of the context and the
        // id.
        onDeviceRemoved(context, textOr(data, "device_id"));
    };
    cb.onTokenRevoked = [context](const Json& data) {
        devLog(QStringLiteral("SSE: token_revoked received"), kTag);
        onTokenRevoked(context, textOr(data, "device_id"), wire::optTextAt(data, "reason"));
    };
    cb.onCallEnded = [container, context](const Json& data) {
        devLog(QStringLiteral("SSE: call_ended received"), kTag);
        QString callId = textOr(data, "call_id");
        // The id may come under either key; call_session_id is used only when call_id is missing
        // or empty.
        if (callId.isEmpty()) {
            callId = textOr(data, "call_session_id");
        }
        if (!callId.isEmpty()) {
            liveTranscriptProvider.notifier(*container)->clear(callId);
        }
        // The engine is asked even without an id. Its hangup check refuses an empty one, and the
        // history entry below is added in either case.
        onCallEndedForEngine(context, callId);
        // A history row can be made only from an object, so any other JSON ends here, after the
        // engine has been told.
        if (data.is_object()) {
            recentsProvider.notifier(*container)->prependItem(CallHistoryItem::fromCallEndedEvent(data));
        }
    };
    cb.onSmsMessage = [container](const Json& data) {
        devLog(QStringLiteral("SSE: SMS message received"), kTag);
        const std::optional<SmsEventRow> row = smsEventRow(data);
        if (!row) {
            return;
        }
        std::shared_ptr<MessagesNotifier> messages = messagesProvider.notifier(*container);
        // The conversation row is brought up to date first. The message itself is optional, so an
        // event can refresh the row without adding a message.
        messages->upsertConversation(row->text, row->phone);
        if (row->message) {
            messages->addReceivedMessage(*row->message);
        }
    };
    cb.onCallPhaseChanged = [container](const Json& data) {
        devLog(QStringLiteral("SSE: Call phase changed"), kTag);
        const auto callId = wire::optTextAt(data, "call_id");
        const auto phase = wire::optTextAt(data, "phase");
        // The state is kept per call, so a phase without a call id has nowhere to go and is
        // dropped.
        if (callId && phase) {
            inVelquinProvider(*callId).notifier(*container)->onPhaseChanged(*phase);
        }
    };
    cb.onAIAddedToCall = [container](const Json& data) {
        devLog(QStringLiteral("SSE: AI added to call"), kTag);
        if (const auto callId = wire::optTextAt(data, "call_id")) {
            inVelquinProvider(*callId).notifier(*container)->onAIAdded(textOr(data, "ai_call_id"));
        }
    };
    cb.onAIDroppedFromCall = [container](const Json& data) {
        devLog(QStringLiteral("SSE: AI dropped from call"), kTag);
        if (const auto callId = wire::optTextAt(data, "call_id")) {
            inVelquinProvider(*callId).notifier(*container)->onAIDropped();
        }
    };
    cb.onPreferredNumberChanged = [context](const Json& data) {
        devLog(QStringLiteral("SSE: Preferred number changed"), kTag);
        const QString number = textOr(data, "phone_number");
        // Values beginning with "gencred" are not passed on as a caller id; a number such as
        // +15550100 is.
        if (!number.isEmpty() && !number.startsWith(QLatin1String("gencred"))) {
            std::shared_ptr<VoIPService> voip = engineOf(context);
            voip->tasks().start(
                [voip, number](TaskScope::Guard) { return voip->setPreferredCallerId(number); });
        }
    };
    cb.onCallAnswered = [context](const Json& data) {
        devLog(QStringLiteral("SSE: call_answered received"), kTag);
        const QString answeredBy = textOr(data, "answered_device_id");
        std::shared_ptr<VoIPService> voip = engineOf(context);
        voip->tasks().start([context, data, answeredBy](TaskScope::Guard) -> QCoro::Task<void> {
            // The event also reaches the device that answered. Its own answer has to be recognised
            // before onRemoteAnswer, which would otherwise treat it as taken elsewhere and could
            // end the ring or the call being set up.
            if (!answeredBy.isEmpty() && context.deviceId) {
                const QString own = co_await context.deviceId();
                if (answeredBy == own) {
                    devLog(QStringLiteral("SSE: call_answered by this device, ignoring broadcast echo"),
                           kTag);
                    co_return;
                }
            }
            co_await onRemoteAnswer(context, data, "answered_device_id");
        });
    };
    cb.onCallDeclined = [context](const Json& data) {
        devLog(QStringLiteral("SSE: call_declined received"), kTag);
        std::shared_ptr<VoIPService> voip = engineOf(context);
        // A decline is not compared with this device's id here; the id goes along under its own
        // key, for the engine to use when it dismisses the ring.
        voip->tasks().start([context, data](TaskScope::Guard) {
            return onRemoteAnswer(context, data, "declined_device_id");
        });
    };
    cb.onIncomingOffer = [context](const Json& data) {
        devLog(QStringLiteral("SSE: webrtc_offer received"), kTag,
               {.payload = {{QStringLiteral("call_id"), textOr(data, "call_id")}}});
        // An offer without a call id or session description cannot be answered, so fromEvent gives
        // nothing and the engine is not disturbed.
        auto offer = IncomingCallOffer::fromEvent(data);
        if (!offer) {
            devLog(QStringLiteral("SSE: webrtc_offer missing callId or sdp, ignoring"), kTag);
            return;
        }
        engineOf(context)->handleIncomingWebRTCOffer(std::move(*offer));
    };
    cb.onOfferAvailable = [context](const Json& data) {
        const QString callId = textOr(data, "call_id");
        // This event is only a hint that an offer exists. It carries no offer itself, so the call
        // id is all the engine gets.
        if (!callId.isEmpty()) {
            devLog(QStringLiteral("SSE: webrtc_offer_available received"), kTag);
            engineOf(context)->handleOfferAvailableHint(callId);
        }
    };
    cb.onServerIceCandidate = [context](const Json& data) {
        engineOf(context)->handleServerICECandidate(data);
    };
    cb.onRecordingStarted = [context](const Json& data) {
        // Recording events name the call under rtc_call_id and not call_id, both here and for the
        // stop below.
        const QString callId = textOr(data, "rtc_call_id");
        devLog(QStringLiteral("SSE: Recording started"), kTag,
               {.payload = {{QStringLiteral("callId"), callId}}});
        engineOf(context)->onRecordingStarted(callId);
    };
    cb.onRecordingStopped = [context](const Json& data) {
        const QString callId = textOr(data, "rtc_call_id");
        devLog(QStringLiteral("SSE: Recording stopped"), kTag,
               {.payload = {{QStringLiteral("callId"), callId}}});
        engineOf(context)->onRecordingStopped(callId);
    };
    cb.onRecordingUnavailable = [context](const Json& data) {
        engineOf(context)->onRecordingUnavailable(data);
    };
    cb.onCallRinging = [context](const Json&) {
        devLog(QStringLiteral("SSE: call_ringing received"), kTag);
        engineOf(context)->handleCallRinging();
    };
    cb.onConversationCreated = [container, context](const Json& data) {
        conversationsProvider.notifier(*container)->prependItem(data);
        // This event spells its keys in upper camel case, unlike the transcript events, so CallSid
        // is compared with the same active call id that call_id is there.
        const QString callId = textOr(data, "CallSid");
        const QString conversationId = textOr(data, "ConversationId");
        if (!callId.isEmpty() && !conversationId.isEmpty()) {
            std::shared_ptr<VoIPService> voip = engineOf(context);
            // The same link as in the transcript callback: whichever of the two events arrives
            // first gives the engine its conversation.
            if (voip->state().activeCallId == callId) {
                voip->setActiveConversationId(conversationId);
            }
        }
    };
    cb.onConversationUpdated = [container](const Json& data) {
        conversationsProvider.notifier(*container)->upsertItem(data);
        const QString conversationId = textOr(data, "ConversationId");
        if (!conversationId.isEmpty()) {
            // The list row and the open conversation are separate states, so an update has to be
            // given to both.
            conversationDetailProvider(conversationId).notifier(*container)->applyConversationUpdated(data);
        }
    };
    cb.onConversationDeleted = [container](const QString& id) {
        conversationsProvider.notifier(*container)->removeItem(id);
    };
    cb.onVoicemailReceived = [container](const Json& data) {
        const QString conversationId = textOr(data, "conversation_id");
        // The event is used only for its id, and the conversation is fetched with it, so without
        // one there is nothing to do.
        if (conversationId.isEmpty()) {
            return;
        }
        auto list = conversationsProvider.notifier(*container);
        std::shared_ptr<ApiClient> api = container->read(apiClientProvider);
        // The task holds the list weakly, so a slow request does not keep a discarded list alive.
        std::weak_ptr<ConversationsNotifier> weak = list;
        list->tasks().start([api, weak, conversationId](TaskScope::Guard guard) -> QCoro::Task<void> {
            try {
                const Json conversation = co_await api->getConversation(conversationId, guard.token());
                // After the wait both the list and its scope may have ended. The row is added only
                // if the list still exists and the guard still holds.
                if (auto n = weak.lock(); n && guard) {
                    n->prependItem(conversation);
                }
            } catch (const std::exception& e) {
                // A failed fetch is logged and leaves the list unchanged; the voicemail is not
                // asked for again here.
                devError(QStringLiteral("SSE: Failed to fetch voicemail conversation"), QStringLiteral("SSE"),
                         LogError::of(e));
            }
        });
    };
    cb.onContactChanged = [container](const Json& data) {
        devLog(QStringLiteral("SSE: Contact changed"), kTag);
        const qint64 version = truncatedNumberAt(data, "version");
        // Contacts are loaded again only when the cache says it is behind the event's version, so
        // an event for a version already held costs no request.
        if (contactsCacheProvider.notifier(*container)->isVersionBehind(version)) {
            refreshServerContacts(container, version);
        }
    };
    // Events that may notify: the service decides whether this device shows them.
    auto presentation = std::make_shared<SseNotificationPresentation>(
        container->read(notificationDeliveryProvider), [](const NotificationPresentation& n) {
            IncomingCallAlertService::showGenericNotification(n.title, n.body, n.path, n.tag);
        });
    cb.onNotifiableEvent = [container, presentation](const QString& type, const Json& payload,
                                                     const std::optional<QString>& streamOwner) {
        // The texts are read anew for each event, so a notification follows a language change made
        // after the callbacks were installed.
        const AppLocalizations catalogue = *container->read(appLocalizationsProvider);
        presentation->handle(type, payload, streamOwner.value_or(QString()), catalogue);
    };
    cb.onSubscriptionUpdated = [container, go = context.go](const Json& data) {
        devLog(QStringLiteral("SSE: Subscription updated"), kTag);
        // A new plan can change numbers, bundles, rates and packs together, so all five are
        // invalidated and not patched from the event.
        container->invalidate(registeredNumbersProvider);
        container->invalidate(subscriptionsProvider);
        container->invalidate(bundlesProvider);
        container->invalidate(creditRatesProvider);
        container->invalidate(creditPacksProvider);
        // The notice gets only the navigation function out of the context, captured separately, as
        // nothing else of it is needed here.
        announceOverlappingPlans(appWindow(), data, go);
    };
}

} // namespace velquin
