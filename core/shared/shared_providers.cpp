#include "core/shared/shared_providers.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/utils/clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace velquin {

namespace {

QCoro::Task<Json> loadProfile(std::shared_ptr<ApiClient> api, std::shared_ptr<PreferencesStore> prefs) {
    Json profile = co_await api->getProfile();
    const auto inbound = wire::optBooleanAt(profile, "auto_recording_inbound_enabled");
    const auto outbound = wire::optBooleanAt(profile, "auto_recording_outbound_enabled");
    const auto voice = wire::optTextAt(profile, "ai_voice");
    if (prefs) {
        if (inbound) {
            prefs->setValue(QStringLiteral("auto_recording_inbound_enabled"), *inbound);
        }
        if (outbound) {
            prefs->setValue(QStringLiteral("auto_recording_outbound_enabled"), *outbound);
        }
        if (voice) {
            prefs->setValue(QStringLiteral("ai_voice"), *voice);
        }
    }
    devLog(QStringLiteral("Profile loaded"), QStringLiteral("Providers"),
           {.payload = {
                {QStringLiteral("autoRecordingInboundEnabled"), inbound ? QVariant(*inbound) : QVariant()},
                {QStringLiteral("autoRecordingOutboundEnabled"), outbound ? QVariant(*outbound) : QVariant()},
                {QStringLiteral("aiVoice"), voice ? QVariant(*voice) : QVariant()}}});
    co_return profile;
}

QCoro::Task<Json> loadRegisteredNumbers(std::shared_ptr<ApiClient> api, QObject* lifetime,
                                        std::function<void()> invalidateSelf) {
    QPointer<QObject> alive(lifetime);
    Json numbers = co_await api->getRegisteredNumbers();
    if (alive) {
        if (const auto delay = registeredNumbersRefreshDelayMs(numbers, Clock::instance().now())) {
            // Parented to the value's lifetime: invalidating or rebuilding it cancels the timer.
            auto* timer = new ClockTimer(alive);
            timer->setSingleShot(true);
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
    co_return numbers;
}

// Subscriptions going back to loading (an invalidation) re-runs the wallet
// read; their data arriving does not, so one invalidation is one request.
void followSubscriptionsReloads(Ref& ref) {
    ProviderContainer* container = &ref.container();
    QPointer<QObject> life(ref.lifetime());
    ref.listen(subscriptionsProvider, [container, life](const AsyncValue<Json>& value) {
        if (!value.isLoading() || !life) {
            return;
        }
        QTimer::singleShot(0, life.data(),
                           [container] { container->invalidate(walletServiceAvailabilityProvider); });
    });
}

QCoro::Task<Json> loadWalletAvailability(std::shared_ptr<ApiClient> api) {
    try {
        Json wallet = co_await api->getPrepaidWallet();
        co_return wallet.is_object() ? wallet : Json::object();
    } catch (...) {
        // The type only: a failure's text may carry what the service sent.
        devLog(QStringLiteral("Service availability unavailable: ") +
                   LogError::of(std::current_exception()).type,
               QStringLiteral("Billing"));
    }
    co_return Json::object();
}

QCoro::Task<Json> loadSortedList(QCoro::Task<Json> answer, bool sort) {
    Json list = profileJsonMapList(co_await std::move(answer));
    co_return sort ? sortedBySortOrder(std::move(list)) : list;
}

QCoro::Task<AINumbersData> loadAiNumbers(std::shared_ptr<ApiClient> api,
                                         std::shared_ptr<AINumbersCache> cache) {
    const Json answer = co_await api->getAINumbers();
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
    auto actions = api->getActors(QStringLiteral("actions"));
    auto events = api->getActors(QStringLiteral("events"));
    QStringList all = co_await std::move(actions);
    all += co_await std::move(events);
    all.removeDuplicates();
    std::sort(all.begin(), all.end(), [](const QString& a, const QString& b) { return a < b; });
    co_return all;
}

} // namespace

Json profileJsonMapList(const Json& answer) {
    Json list = Json::array();
    if (answer.is_array()) {
        for (const Json& entry : answer) {
            if (entry.is_object()) {
                list.push_back(entry);
            }
        }
    } else if (answer.is_object()) {
        for (const auto& [key, entry] : answer.items()) {
            if (entry.is_object()) {
                list.push_back(entry);
            }
        }
    }
    return list;
}

Json sortedBySortOrder(Json list) {
    if (!list.is_array()) {
        return list;
    }
    auto order = [](const Json& entry) {
        const Json* v = wire::find(entry, "sort_order");
        return v && v->is_number() ? v->get<double>() : 0.0;
    };
    std::stable_sort(list.begin(), list.end(),
                     [&order](const Json& a, const Json& b) { return order(a) < order(b); });
    return list;
}

std::optional<qint64> registeredNumbersRefreshDelayMs(const Json& numbers, const QDateTime& now) {
    std::optional<QDateTime> earliest;
    auto consider = [&earliest](const std::optional<QDateTime>& t) {
        if (t && (!earliest || *t < *earliest)) {
            earliest = t;
        }
    };
    consider(wire::dateTimeAt(numbers, "did_next_slot_available_at"));
    if (const Json* list = wire::find(numbers, "numbers"); list && list->is_array()) {
        for (const Json& number : *list) {
            const Json* schedule = wire::find(number, "release_schedule");
            if (schedule && schedule->is_object() && wire::find(*schedule, "generation")) {
                consider(wire::dateTimeAt(*schedule, "release_at"));
            }
        }
    }
    if (!earliest) {
        return std::nullopt;
    }
    const qint64 ms = now.msecsTo(*earliest);
    if (ms < 0) {
        return kOverdueRefreshDelayMs;
    }
    return std::clamp<qint64>(ms, 1, kMaxRefreshDelayMs);
}

const FutureProvider<Json> profileProvider(QStringLiteral("profileProvider"), [](Ref& ref) {
    return loadProfile(ref.watch(apiClientProvider), ref.read(preferencesProvider));
});

const FutureProvider<Json>
    registeredNumbersProvider(QStringLiteral("registeredNumbersProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        return loadRegisteredNumbers(ref.watch(apiClientProvider), ref.lifetime(),
                                     [container] { container->invalidate(registeredNumbersProvider); });
    });

const FutureProvider<Json> subscriptionsProvider(QStringLiteral("subscriptionsProvider"), [](Ref& ref) {
    return ref.watch(apiClientProvider)->getSubscriptions();
});

const FutureProvider<Json>
    walletServiceAvailabilityProvider(QStringLiteral("walletServiceAvailabilityProvider"), [](Ref& ref) {
        followSubscriptionsReloads(ref);
        return loadWalletAvailability(ref.watch(apiClientProvider));
    });

const Provider<Json> serviceAvailabilityProvider(QStringLiteral("serviceAvailabilityProvider"), [](Ref& ref) {
    const AsyncValue<Json>& wallet = ref.watch(walletServiceAvailabilityProvider);
    return wallet.hasData() ? *wallet.value : Json::object();
});

const FutureProvider<Json> creditPacksProvider(QStringLiteral("creditPacksProvider"), [](Ref& ref) {
    return loadSortedList(ref.watch(apiClientProvider)->getCreditPacks(), true);
});

const FutureProvider<Json> creditRatesProvider(QStringLiteral("creditRatesProvider"), [](Ref& ref) {
    return loadSortedList(ref.watch(apiClientProvider)->getCreditRates(), false);
});

const FutureProvider<Json> bundlesProvider(QStringLiteral("bundlesProvider"), [](Ref& ref) {
    return loadSortedList(ref.watch(apiClientProvider)->getBundles(), true);
});

const FutureProvider<Json> plansProvider(QStringLiteral("plansProvider"),
                                         [](Ref& ref) { return ref.watch(apiClientProvider)->getPlans(); });

const FutureProvider<AINumbersData> aiNumbersProvider(QStringLiteral("aiNumbersProvider"), [](Ref& ref) {
    return loadAiNumbers(ref.watch(apiClientProvider), ref.read(aiNumbersCacheProvider));
});

const FutureProvider<QStringList> categoriesProvider(QStringLiteral("categoriesProvider"), [](Ref& ref) {
    return ref.watch(apiClientProvider)->getCategories();
});

const ProviderFamily<QString, FutureProvider<QStringList>>
    actorsProvider(QStringLiteral("actorsProvider"), [](Ref& ref, const QString& kind) {
        return ref.watch(apiClientProvider)->getActors(kind);
    });

const FutureProvider<QStringList>
    actionsEventsActorsProvider(QStringLiteral("actionsEventsActorsProvider"),
                                [](Ref& ref) { return loadUnionOfActors(ref.watch(apiClientProvider)); });

const StateProvider<std::optional<QString>>
    jobStatusChangedIdProvider(QStringLiteral("jobStatusChangedIdProvider"),
                               [](Ref&) { return std::optional<QString>(); });

const StateProvider<std::optional<QString>>
    conversationActionsChangedProvider(QStringLiteral("conversationActionsChangedProvider"),
                                       [](Ref&) { return std::optional<QString>(); });

namespace {
const UserScopedRegistration profileReset(profileProvider);
const UserScopedRegistration numbersReset(registeredNumbersProvider);
const UserScopedRegistration subscriptionsReset(subscriptionsProvider);
const UserScopedRegistration walletReset(walletServiceAvailabilityProvider);
const UserScopedRegistration aiNumbersReset(aiNumbersProvider);
const UserScopedRegistration categoriesReset(categoriesProvider);
const UserScopedRegistration actorsReset(QStringLiteral("actorsProvider"), actorsProvider);
const UserScopedRegistration actionsEventsActorsReset(actionsEventsActorsProvider);
const UserScopedRegistration jobStatusChangedReset(jobStatusChangedIdProvider);
const UserScopedRegistration conversationActionsChangedReset(conversationActionsChangedProvider);
} // namespace

} // namespace velquin
