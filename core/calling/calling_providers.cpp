/*
 * Wires the calling engine into the provider container. The media engine feeds WebRTCCallService,
 * VoIPService drives that service, and two stream providers pass its budget and audio levels on to
 * readers. Control goes back out of the engine through CallFlowHooks, whose lambdas reach the
 * caches, the router and the alerts. Dispose callbacks hold weak pointers, so registering one does
 * not keep a service alive. The registrations at the end make a user change drop the engine, the
 * call service and the refused caller id together.
 */
#include "core/calling/calling_providers.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/user_scoped_providers.h"
#include "core/calling/audio_devices.h"
#include "core/calling/incoming_call_alert_service.h"
#include "core/calling/media_module.h"
#include "core/calling/webrtc_call_service.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/services/ai_numbers_cache.h"
#include "core/services/contacts_cache_service.h"
#include "core/services/device_id_manager.h"
#include "core/services/notification_arbitration.h"
#include "core/services/receptionist_preview_recovery_store.h"
#include "core/services/sse_service.h"
#include "core/shared/shared_providers.h"

#include <QMetaObject>

namespace velquin {

// The media module is loaded on the engine's first use, not here.
const Provider<std::shared_ptr<MediaEngine>> mediaEngineProvider(QStringLiteral("mediaEngineProvider"),
                                                                 [](Ref&) -> std::shared_ptr<MediaEngine> {
                                                                     return makeModuleMediaEngine();
                                                                 });

const Provider<std::shared_ptr<IncomingCallAlerts>> incomingCallAlertsProvider(
    QStringLiteral("incomingCallAlertsProvider"),
    [](Ref&) -> std::shared_ptr<IncomingCallAlerts> { return std::make_shared<SystemIncomingCallAlerts>(); });

// Empty means that no refusal is stored. The value is written through the setRefusedCallerIdChoice
// hook below.
const StateProvider<std::optional<QString>>
    refusedCallerIdChoiceProvider(QStringLiteral("refusedCallerIdChoiceProvider"),
                                  [](Ref&) { return std::optional<QString>(); });

const Provider<std::shared_ptr<WebRTCCallService>>
    webrtcCallServiceProvider(QStringLiteral("webrtcCallServiceProvider"), [](Ref& ref) {
        // These are read, not watched, so a later change in one of them does not by itself rebuild
        // the service.
        std::shared_ptr<ApiClient> api = ref.read(apiClientProvider);
        std::shared_ptr<SSEService> stream = ref.read(sseServiceProvider);
        std::shared_ptr<AuthTokens> tokens = ref.read(authTokensProvider);
        // The process-wide store outlives every service built on it.
        std::shared_ptr<ReceptionistPreviewRecoveryStore> previewStore(std::shared_ptr<void>(),
                                                                       &receptionistPreviewRecoveryStore());
        // The previewStore pointer has an empty owner, so dropping its last copy frees nothing.
        // The signedInUserId lambda holds the tokens object and asks it on demand, so the user id
        // is not fixed when the service is built.
        auto service = std::make_shared<WebRTCCallService>(WebRTCCallService::Dependencies{
            .http = &api->httpClient(),
            .callbacks = &stream->callbacks(),
            .budgetEvents = &stream->callBudgetEvents(),
            .engine = ref.read(mediaEngineProvider),
            .breadcrumbs = CallBreadcrumbs(),
            .signedInUserId = [tokens]() { return tokens->getUserId(); },
            .previewStore = previewStore,
        });
        // A strong pointer here would keep the service alive for as long as the container holds
        // the callback. With the weak one, a service that has already gone is simply skipped.
        std::weak_ptr<WebRTCCallService> weak = service;
        // The raw pointers above point into the client and the stream: held until the service goes.
        ref.onDispose([weak, api, stream] {
            if (auto s = weak.lock()) {
                s->dispose();
            }
        });
        return service;
    });

// Fills in the hooks that need nothing but the container. The five recording and device hooks and
// keepAlive need the engine itself, so voipServiceProvider adds them afterwards; hooks taken
// straight from here leave those at their defaults.
CallFlowHooks applicationCallFlowHooks(ProviderContainer& container) {
    // The lambdas keep this raw pointer, so the hooks must not be called after the container is
    // destroyed.
    ProviderContainer* c = &container;
    CallFlowHooks hooks;
    hooks.alerts = container.read(incomingCallAlertsProvider);
    // Resolved once and held by the lambda: lookups go to the cache object that was current when
    // the hooks were built.
    std::shared_ptr<AINumbersCache> aiNumbers = container.read(aiNumbersCacheProvider);
    hooks.aiNumberType = [aiNumbers](const QString& number) { return aiNumbers->getTypeForNumber(number); };
    std::shared_ptr<ContactsCacheService> contacts = contactsCacheProvider.notifier(container);
    hooks.lookupContact = [contacts](const QString& number) { return contacts->lookupByPhone(number); };
    // Asks the provider at the time of the call, not at wiring, so a reset of the registered
    // numbers in between is taken into account.
    hooks.registeredNumbers = [c]() { return registeredNumbersProvider.future(*c); };
    hooks.setRefusedCallerIdChoice = [c](std::optional<QString> refused) {
        refusedCallerIdChoiceProvider.set(*c, std::move(refused));
    };
    hooks.router = &AppRouter::instance();
    std::shared_ptr<NotificationDelivery> delivery = container.read(notificationDeliveryProvider);
    hooks.approveRing = [delivery](IncomingRingTarget target) { return target.approved(delivery); };
    return hooks;
}

// Builds the engine in a fixed order: construct it, install the hooks, then queue initialize().
// Because initialize() is queued, it finds the hooks in place.
const StateNotifierProvider<VoIPService>
    voipServiceProvider(QStringLiteral("voipServiceProvider"), [](Ref& ref) {
        std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
        // Watched, so a new media service brings a new engine with it. The engine gets a raw
        // pointer to this service, which would otherwise still refer to the replaced one.
        std::shared_ptr<WebRTCCallService> media = ref.watch(webrtcCallServiceProvider);
        // The contacts cache is read, not watched: a change of its contents must
        // not rebuild the engine in the middle of a call. Both are reset together
        // when a new session begins.
        ProviderContainer* c = &ref.container();
        // The engine field comes from the same provider that the call service reads, so the two
        // share one media engine.
        auto voip = std::make_shared<VoIPService>(VoIPService::Dependencies{
            .api = api,
            .media = media.get(),
            .preferences = ref.read(preferencesProvider),
            .deviceIds = ref.read(deviceIdManagerProvider),
            .invalidateProfile = [c] { c->invalidate(profileProvider); },
            .audioDevices = std::make_shared<GstAudioDeviceBackend>(),
            .engine = ref.read(mediaEngineProvider),
        });
        CallFlowHooks hooks = applicationCallFlowHooks(*c);
        // The call flows drive the recording control and the device lists of the same engine.
        std::weak_ptr<VoIPService> engine = voip;
        // Turns a function on the engine into a hook that does nothing once the engine is gone.
        // The engine stores these hooks itself, so a shared pointer in them would form a cycle and
        // keep it alive. For example, publishRecordingUnavailable(notice) locks the weak pointer
        // and then calls v.publishRecordingUnavailable(notice).
        const auto with = [engine](auto fn) {
            return [engine, fn](auto&&... args) {
                if (auto v = engine.lock()) {
                    fn(*v, std::forward<decltype(args)>(args)...);
                }
            };
        };
        hooks.resetRecordingState = with([](VoIPService& v) { v.resetRecordingState(); });
        hooks.confirmRecordingStart = with([](VoIPService& v) { v.onRecordingConfirmedStart(); });
        hooks.startRecordingFallbackTimer = with([](VoIPService& v) { v.startRecordingFallbackTimer(); });
        hooks.publishRecordingUnavailable =
            with([](VoIPService& v, const RecordingUnavailableNotice& notice) {
                v.publishRecordingUnavailable(notice);
            });
        hooks.refreshAudioDevices = with([](VoIPService& v) {
            // Two separate tasks, so the list of outputs does not wait for the list of inputs to
            // finish.
            v.tasks().start([&v](TaskScope::Guard) { return v.refreshAudioInputDevices(); });
            v.tasks().start([&v](TaskScope::Guard) { return v.refreshAudioOutputDevices(); });
        });
        // The engine points at the media service; it lives as long as the engine.
        hooks.keepAlive = media;
        voip->setCallFlowHooks(std::move(hooks));
        // After the first frame, as the start-up expects of every service.
        std::weak_ptr<VoIPService> weak = voip;
        // The queued call runs from the event loop, after this function has returned the engine to
        // the container. Qt drops it if the scope object is destroyed first, and the weak pointer
        // covers an engine released in between.
        QMetaObject::invokeMethod(
            voip->scope(),
            [weak] {
                if (auto v = weak.lock()) {
                    v->initialize();
                }
            },
            Qt::QueuedConnection);
        return voip;
    });

const StreamProvider<std::optional<CallBudget>>
    callBudgetProvider(QStringLiteral("callBudgetProvider"),
                       [](Ref& ref, StreamProvider<std::optional<CallBudget>>::Sink sink) {
                           std::shared_ptr<WebRTCCallService> media = ref.watch(webrtcCallServiceProvider);
                           // Sent before listening, so a reader does not have to wait for a
                           // change. An empty budget still counts as a value: the reader gets a
                           // filled outer optional around an empty inner one, which differs from
                           // having received nothing.
                           sink.next(media->currentBudget());
                           const quint64 id = media->budgetStream().listen(sink.next);
                           std::weak_ptr<WebRTCCallService> weak = media;
                           // The id from listen() is what ends the subscription. Without the
                           // cancel, a service that outlives this provider would go on calling its
                           // sink.
                           ref.onDispose([weak, id] {
                               if (auto m = weak.lock()) {
                                   m->budgetStream().cancel(id);
                               }
                           });
                       });

// Unlike the budget, no first value is sent: the provider has none until the service publishes
// levels.
const StreamProvider<AudioLevels> audioLevelProvider(QStringLiteral("audioLevelProvider"),
                                                     [](Ref& ref, StreamProvider<AudioLevels>::Sink sink) {
                                                         std::shared_ptr<WebRTCCallService> media =
                                                             ref.watch(webrtcCallServiceProvider);
                                                         const quint64 id =
                                                             media->audioLevelsStream().listen(sink.next);
                                                         std::weak_ptr<WebRTCCallService> weak = media;
                                                         ref.onDispose([weak, id] {
                                                             if (auto m = weak.lock()) {
                                                                 m->audioLevelsStream().cancel(id);
                                                             }
                                                         });
                                                     });

namespace {
// These stand below the providers because objects in one source file are initialised in order of
// definition, and a registration needs its provider built. The budget and level providers are not
// registered: they watch the call service and so follow its reset.
const UserScopedRegistration refusedCallerIdChoiceIsUserScoped(refusedCallerIdChoiceProvider);
const UserScopedRegistration webrtcCallServiceIsUserScoped(webrtcCallServiceProvider);
const UserScopedRegistration voipServiceIsUserScoped(voipServiceProvider);
} // namespace

} // namespace velquin
