#pragma once

// The shared values many features read: the signed-in profile, the numbers,
// plans, credit catalogue and service availability, the AI numbers, the
// categories and actor lists, and two last-changed-id signals fed by the
// event stream.

#include "core/models/basic_profile.h"
#include "core/models/billing_catalogue.h"
#include "core/models/registered_numbers.h"
#include "core/models/service_availability.h"
#include "core/models/subscriptions.h"
#include "core/providers/provider_container.h"
#include "core/services/ai_numbers_cache.h"
#include "core/utils/json.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace velquin {

// A malformed profile is the provider's error, never a half-read record.
extern const FutureProvider<BasicProfile> profileProvider;
// Re-reads itself at the next slot or scheduled release time.
extern const FutureProvider<RegisteredNumbersData> registeredNumbersProvider;
extern const FutureProvider<SubscriptionsData> subscriptionsProvider;
// Empty on any failure: every service then counts as available.
extern const FutureProvider<ServiceAvailability> walletServiceAvailabilityProvider;
extern const Provider<ServiceAvailability> serviceAvailabilityProvider;
// Sorted by ascending sort order.
extern const FutureProvider<std::vector<CreditPack>> creditPacksProvider;
// In the answer's order.
extern const FutureProvider<std::vector<CreditRate>> creditRatesProvider;
// Sorted by ascending sort order.
extern const FutureProvider<std::vector<Bundle>> bundlesProvider;
extern const FutureProvider<Json> plansProvider;
extern const FutureProvider<AINumbersData> aiNumbersProvider;
extern const FutureProvider<QStringList> categoriesProvider;
extern const ProviderFamily<QString, FutureProvider<QStringList>> actorsProvider;
extern const FutureProvider<QStringList> actionsEventsActorsProvider;
extern const StateProvider<std::optional<QString>> jobStatusChangedIdProvider;
extern const StateProvider<std::optional<QString>> conversationActionsChangedProvider;
// True while a credit purchase was opened over a running call.
extern const StateProvider<bool> topUpOverCallProvider;

// The delay of the registered numbers' self-refresh: to the earliest of the
// next slot time and every scheduled release; none when neither exists.
std::optional<qint64> registeredNumbersRefreshDelayMs(const RegisteredNumbersData& numbers,
                                                      const QDateTime& now);

inline constexpr qint64 kMaxRefreshDelayMs = 2073600000; // 24 days
inline constexpr qint64 kOverdueRefreshDelayMs = 60000;

} // namespace velquin
