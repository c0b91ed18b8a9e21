#pragma once

// The shared values many features read: the signed-in profile, the numbers,
// plans, credit catalogue and service availability, the AI numbers, the
// categories and actor lists, and two last-changed-id signals fed by the
// event stream. Values whose typed models belong to their features are held
// as the service's JSON until those models exist.

#include "core/providers/provider_container.h"
#include "core/services/ai_numbers_cache.h"
#include "core/utils/json.h"

#include <QStringList>

#include <optional>

namespace velquin {

extern const FutureProvider<Json> profileProvider;
extern const FutureProvider<Json> registeredNumbersProvider;
extern const FutureProvider<Json> subscriptionsProvider;
// Empty on any failure: every service then counts as available.
extern const FutureProvider<Json> walletServiceAvailabilityProvider;
extern const Provider<Json> serviceAvailabilityProvider;
extern const FutureProvider<Json> creditPacksProvider;
extern const FutureProvider<Json> creditRatesProvider;
extern const FutureProvider<Json> bundlesProvider;
extern const FutureProvider<Json> plansProvider;
extern const FutureProvider<AINumbersData> aiNumbersProvider;
extern const FutureProvider<QStringList> categoriesProvider;
extern const ProviderFamily<QString, FutureProvider<QStringList>> actorsProvider;
extern const FutureProvider<QStringList> actionsEventsActorsProvider;
extern const StateProvider<std::optional<QString>> jobStatusChangedIdProvider;
extern const StateProvider<std::optional<QString>> conversationActionsChangedProvider;

// A list answer as a list, or a map of entries as the list of its values.
Json profileJsonMapList(const Json& answer);
// Sorted ascending by "sort_order" (absent sorts as 0), stable.
Json sortedBySortOrder(Json list);

// The delay of the registered numbers' self-refresh: to the earliest of the
// next slot time and every scheduled release; none when neither exists.
std::optional<qint64> registeredNumbersRefreshDelayMs(const Json& numbers, const QDateTime& now);

inline constexpr qint64 kMaxRefreshDelayMs = 2073600000; // 24 days
inline constexpr qint64 kOverdueRefreshDelayMs = 60000;

} // namespace velquin
