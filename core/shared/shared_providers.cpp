/*
 * Defines the providers for the profile, registered numbers, subscriptions, wallet, catalogues and
 * actor lists, along with a few plain state values. Most builders take the API client and hand it
 * to a coroutine that awaits the answer, reads it into a record and, for some, mirrors it to
 * preferences or a cache. Two values also refresh themselves: the registered numbers set a timer
 * for their next known change, and the wallet read follows reloads of the subscriptions. The
 * registrations at the end hook the user-scoped providers up.
 */
#include "core/shared/shared_providers.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/calling/outbound_caller_id.h"
#include "core/logging/dev_log.h"
#include "core/models/profile_json.h"
#include "core/providers/app_providers.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace velquin {

namespace {

// The shared pointers are taken by value so that the client and the store outlive the await.
// Without a store the mirroring is skipped; a failed request or unreadable answer leaves the
// stored values as they were.
QCoro::Task<BasicProfile> loadProfile(std::shared_ptr<ApiClient> api,
                                      std::shared_ptr<PreferencesStore> prefs) {
    const Json answer = co_await api->getProfile();
    // A value of the wrong kind fails here, before anything is mirrored or logged as loaded.
    BasicProfile profile = BasicProfile::fromJson(answer);
    if (prefs) {
        prefs->setValue(QStringLiteral("auto_recording_inbound_enabled"),
                        profile.autoRecordingInboundEnabled);
        prefs->setValue(QStringLiteral("auto_recording_outbound_enabled"),
                        profile.autoRecordingOutboundEnabled);
        prefs->setValue(QStringLiteral("ai_voice"), profile.aiVoice);
    }
    devLog(
        QStringLiteral("Profile loaded"), QStringLiteral("Providers"),
        {.payload = {{QStringLiteral("autoRecordingInboundEnabled"), profile.autoRecordingInboundEnabled},
                     {QStringLiteral("autoRecordingOutboundEnabled"), profile.autoRecordingOutboundEnabled},
                     {QStringLiteral("aiVoice"), profile.aiVoice}}});
    co_return profile;
}

// Loads the numbers and, if they hold a future or overdue change, arms one timer that invalidates
// this same provider, so the next load computes the next delay.
QCoro::Task<RegisteredNumbersData> loadRegisteredNumbers(std::shared_ptr<ApiClient> api,
                                                         std::shared_ptr<PreferencesStore> prefs,
                                                         QObject* lifetime,
                                                         std::function<void()> invalidateSelf) {
    // The value may be discarded while the request runs; the pointer then turns null and no timer
    // is made, but the numbers are still published and returned.
    QPointer<QObject> alive(lifetime);
    const Json answer = co_await api->getRegisteredNumbers();
    RegisteredNumbersData numbers = RegisteredNumbersData::fromJson(answer);
    if (alive) {
        if (const auto delay = registeredNumbersRefreshDelayMs(numbers, Clock::instance().now())) {
            // Parented to the value's lifetime: invalidating or rebuilding it cancels the timer.
            auto* timer = new ClockTimer(alive);
            timer->setSingleShot(true);
            // The deferred call below is posted to qApp, so it outlives the lifetime object. This
            // shared flag tells it that the value has gone in the meantime and must not be
            // invalidated again.
            auto live = std::make_shared<bool>(true);
            QObject::connect(alive.data(), &QObject::destroyed, [live] { *live = false; });
            // Invalidated outside the timer's own signal, which the invalidation deletes.
            QObject::connect(timer, &ClockTimer::timeout, alive.data(), [live, invalidateSelf] {
                QTimer::singleShot(0, qApp, [live, invalidateSelf] {
                    if (*live) {
                        invalidateSelf();
                    }
                });
            });
            timer->start(*delay);
        }
    }
    // prefs is moved here as its last use. The load completes only after this task does, and a
    // throw from it fails the load.
    auto publish = publishRefusedCallerIds(std::move(prefs), numbers.registeredNumbers);
    co_await std::move(publish);
    co_return numbers;
}

QCoro::Task<SubscriptionsData> loadSubscriptions(std::shared_ptr<ApiClient> api) {
    const Json answer = co_await api->getSubscriptions();
    co_return SubscriptionsData::fromJson(answer);
}

// Subscriptions going back to loading (an invalidation) re-runs the wallet
// read; their data arriving does not, so one invalidation is one request.
void followSubscriptionsReloads(Ref& ref) {
    // The listener outlives this call, so it captures the container and a guarded lifetime pointer
    // instead of the ref parameter.
    ProviderContainer* container = &ref.container();
    QPointer<QObject> life(ref.lifetime());
    ref.listen(subscriptionsProvider, [container, life](const AsyncValue<SubscriptionsData>& value) {
        if (!value.isLoading() || !life) {
            return;
        }
        // Waits for the event loop so that the invalidation does not run inside the subscriptions'
        // own notification. With life as the context object, Qt drops the call if that object is
        // destroyed first.
        QTimer::singleShot(0, life.data(),
                           [container] { container->invalidate(walletServiceAvailabilityProvider); });
    });
}

// A throw from the request or the reading is caught and becomes a default-built
// ServiceAvailability, so watchers get data and not an error.
QCoro::Task<ServiceAvailability> loadWalletAvailability(std::shared_ptr<ApiClient> api) {
    try {
        const Json wallet = co_await api->getPrepaidWallet();
        co_return ServiceAvailability::fromWalletJson(wallet);
    } catch (...) {
        // The type only: a failure's text may carry what the service sent.
        devLog(QStringLiteral("Service availability unavailable: ") +
                   LogError::of(std::current_exception()).type,
               QStringLiteral("Billing"));
    }
    co_return ServiceAvailability();
}

// Each object of the answer (a list, or a map of entries) read by the record's
// reader; records with a sort order by ascending order, the rest as they came.
template <typename T> QCoro::Task<std::vector<T>> loadCatalogue(QCoro::Task<Json> answer) {
    // The caller has already made the request; this only awaits its task. A throw from that task
    // or from one entry's reader fails the whole list.
    const Json list = co_await std::move(answer);
    std::vector<T> out;
    for (const Json& entry : profileJsonMapList(list)) {
        out.push_back(T::fromJson(entry));
    }
    // Decided at compile time: a record type without a sortOrder member skips the sort. Equal
    // orders keep their place, so A=2, B=1, C=2 comes out as B, A, C.
    if constexpr (requires(const T& record) { record.sortOrder; }) {
        std::stable_sort(out.begin(), out.end(),
                         [](const T& a, const T& b) { return a.sortOrder < b.sortOrder; });
    }
    co_return out;
}

QCoro::Task<AINumbersData> loadAiNumbers(std::shared_ptr<ApiClient> api,
                                         std::shared_ptr<AINumbersCache> cache) {
    const Json answer = co_await api->getAINumbers();
    // Both keys may be missing or null; only a value of another kind is refused. The checks come
    // before the cache update, so a refused answer leaves the cache as it was.
    if (const Json* country = wire::find(answer, "user_country");
        country && !country->is_null() && !country->is_string()) {
        throw JsonTypeError("user_country is not text");
    }
    if (const Json* numbers = wire::find(answer, "numbers");
        numbers && !numbers->is_null() && !numbers->is_array()) {
        throw JsonTypeError("numbers is not a list");
    }
    AINumbersData data = AINumbersData::fromJson(answer);
    if (cache) {
        cache->update(data);
    }
    co_return data;
}

QCoro::Task<QStringList> loadUnionOfActors(std::shared_ptr<ApiClient> api) {
    // Both calls are made before either is awaited, so the second does not wait for the first
    // answer.
    auto actions = api->getActors(QStringLiteral("actions"));
    auto events = api->getActors(QStringLiteral("events"));
    QStringList all = co_await std::move(actions);
    all += co_await std::move(events);
    all.removeDuplicates();
    // QString's < compares character codes, not the user's locale, so "Zoo" comes before "apple".
    // The duplicates removed above are exact matches, case included.
    std::sort(all.begin(), all.end(), [](const QString& a, const QString& b) { return a < b; });
    co_return all;
}

} // namespace

// Finds the earliest of the next slot time and the confirmed release times, and turns it into a
// wait from now. Without such a time there is none, and the caller sets no timer.
std::optional<qint64> registeredNumbersRefreshDelayMs(const RegisteredNumbersData& numbers,
                                                      const QDateTime& now) {
    std::optional<QDateTime> earliest;
    auto consider = [&earliest](const std::optional<QDateTime>& t) {
        // The first time present is taken; a later one replaces it only when strictly earlier.
        if (t && (!earliest || *t < *earliest)) {
            earliest = t;
        }
    };
    consider(numbers.didNextSlotAvailableAt);
    // Only schedules the number's reader kept, and only confirmed ones.
    for (const ProfileRegisteredNumber& number : numbers.registeredNumbers) {
        if (number.releaseSchedule && number.releaseSchedule->isScheduled()) {
            consider(number.releaseSchedule->releaseAt);
        }
    }
    if (!earliest) {
        return std::nullopt;
    }
    const qint64 ms = now.msecsTo(*earliest);
    // A time already past gives a fixed delay, however late it is.
    if (ms < 0) {
        return kOverdueRefreshDelayMs;
    }
    // Five seconds ahead gives 5000, unless the maximum is lower; exactly now gives 0, raised to
    // 1. When the maximum cuts the wait short, the timer fires early and the reload works out the
    // rest.
    return std::clamp<qint64>(ms, 1, kMaxRefreshDelayMs);
}

const FutureProvider<BasicProfile> profileProvider(QStringLiteral("profileProvider"), [](Ref& ref) {
    return loadProfile(ref.watch(apiClientProvider), ref.read(preferencesProvider));
});

const FutureProvider<RegisteredNumbersData>
    registeredNumbersProvider(QStringLiteral("registeredNumbersProvider"), [](Ref& ref) {
        // Captured in place of ref, because the callback runs from a timer long after this builder
        // has returned.
        ProviderContainer* container = &ref.container();
        return loadRegisteredNumbers(ref.watch(apiClientProvider), ref.read(preferencesProvider),
                                     ref.lifetime(),
                                     [container] { container->invalidate(registeredNumbersProvider); });
    });

const FutureProvider<SubscriptionsData>
    subscriptionsProvider(QStringLiteral("subscriptionsProvider"),
                          [](Ref& ref) { return loadSubscriptions(ref.watch(apiClientProvider)); });

const FutureProvider<ServiceAvailability>
    walletServiceAvailabilityProvider(QStringLiteral("walletServiceAvailabilityProvider"), [](Ref& ref) {
        // Attached before the wallet request starts, and again on each rebuild, since it is tied
        // to this build's lifetime.
        followSubscriptionsReloads(ref);
        return loadWalletAvailability(ref.watch(apiClientProvider));
    });

const Provider<ServiceAvailability>
    serviceAvailabilityProvider(QStringLiteral("serviceAvailabilityProvider"), [](Ref& ref) {
        // While the wallet has no data, watchers see the same default that a failed read produces,
        // so they cannot tell the two apart. The value is dereferenced only after hasData().
        const AsyncValue<ServiceAvailability>& wallet = ref.watch(walletServiceAvailabilityProvider);
        return wallet.hasData() ? *wallet.value : ServiceAvailability();
    });

const FutureProvider<std::vector<CreditPack>>
    creditPacksProvider(QStringLiteral("creditPacksProvider"), [](Ref& ref) {
        return loadCatalogue<CreditPack>(ref.watch(apiClientProvider)->getCreditPacks());
    });

const FutureProvider<std::vector<CreditRate>>
    creditRatesProvider(QStringLiteral("creditRatesProvider"), [](Ref& ref) {
        return loadCatalogue<CreditRate>(ref.watch(apiClientProvider)->getCreditRates());
    });

const FutureProvider<std::vector<Bundle>> bundlesProvider(QStringLiteral("bundlesProvider"), [](Ref& ref) {
    return loadCatalogue<Bundle>(ref.watch(apiClientProvider)->getBundles());
});

// Passes the answer on as raw JSON: it is neither read into records nor sorted here, unlike the
// catalogues above.
const FutureProvider<Json> plansProvider(QStringLiteral("plansProvider"),
                                         [](Ref& ref) { return ref.watch(apiClientProvider)->getPlans(); });

const FutureProvider<AINumbersData> aiNumbersProvider(QStringLiteral("aiNumbersProvider"), [](Ref& ref) {
    return loadAiNumbers(ref.watch(apiClientProvider), ref.read(aiNumbersCacheProvider));
});

const FutureProvider<QStringList> categoriesProvider(QStringLiteral("categoriesProvider"), [](Ref& ref) {
    return ref.watch(apiClientProvider)->getCategories();
});

// One provider per kind, with the kind handed to the request unchanged.
const ProviderFamily<QString, FutureProvider<QStringList>>
    actorsProvider(QStringLiteral("actorsProvider"), [](Ref& ref, const QString& kind) {
        return ref.watch(apiClientProvider)->getActors(kind);
    });

// Asks the client for both kinds directly instead of going through actorsProvider, so it sends its
// own requests even when those lists are already loaded.
const FutureProvider<QStringList>
    actionsEventsActorsProvider(QStringLiteral("actionsEventsActorsProvider"),
                                [](Ref& ref) { return loadUnionOfActors(ref.watch(apiClientProvider)); });

// Starts without an id; an empty optional means that no change has been noted.
const StateProvider<std::optional<QString>>
    jobStatusChangedIdProvider(QStringLiteral("jobStatusChangedIdProvider"),
                               [](Ref&) { return std::optional<QString>(); });

const StateProvider<std::optional<QString>>
    conversationActionsChangedProvider(QStringLiteral("conversationActionsChangedProvider"),
                                       [](Ref&) { return std::optional<QString>(); });

const StateProvider<bool> topUpOverCallProvider(QStringLiteral("topUpOverCallProvider"),
                                                [](Ref&) { return false; });

namespace {
// These must stay below the providers they take, because constants in one source file are
// initialised in order of definition. serviceAvailabilityProvider has no entry of its own; it is
// derived from the wallet provider, which has one.
const UserScopedRegistration profileReset(profileProvider);
const UserScopedRegistration numbersReset(registeredNumbersProvider);
const UserScopedRegistration subscriptionsReset(subscriptionsProvider);
const UserScopedRegistration walletReset(walletServiceAvailabilityProvider);
const UserScopedRegistration aiNumbersReset(aiNumbersProvider);
const UserScopedRegistration categoriesReset(categoriesProvider);
// A family is registered with its name passed alongside, unlike the single providers around it.
const UserScopedRegistration actorsReset(QStringLiteral("actorsProvider"), actorsProvider);
const UserScopedRegistration actionsEventsActorsReset(actionsEventsActorsProvider);
const UserScopedRegistration jobStatusChangedReset(jobStatusChangedIdProvider);
const UserScopedRegistration conversationActionsChangedReset(conversationActionsChangedProvider);
} // namespace

} // namespace velquin
