#pragma once

// The two web billing offers: a discounted first period for an account
// without a paid plan, and the same discount for a plan billed by a store
// once that store subscription has ended. Their readers, the client of the
// offer endpoints and the shared values the offer card watches.

#include "core/api/http_client.h"
#include "core/models/plan_change.h"
#include "core/models/subscriptions.h"
#include "core/providers/provider_container.h"
#include "core/utils/iso_date_time.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

class ApiClient;

// One discounted price in US cents: 12 % off a monthly bill or 3 % off a
// year, the discount rounded to the nearest cent with halves up.
struct StripeIntroPrice {
    QString targetPlanId;
    BillingCadence targetCadence = BillingCadence::monthly;
    qint64 listAmountMinor = 0;
    qint64 offerAmountMinor = 0;

    bool operator==(const StripeIntroPrice&) const = default;
    // None for anything that breaks a rule ("currency" must be "usd").
    static std::optional<StripeIntroPrice> parse(const Json& value);
};

enum class StripeSwitchStage { turnOffRenewal, waitingForExpiry, verifyingExpiry, ready };

struct StripeSwitchOffer {
    BillingProvider sourceProvider = BillingProvider::apple;
    StripeSwitchStage stage = StripeSwitchStage::turnOffRenewal;
    StripeIntroPrice price;
    Instant paidThrough;
    bool reserved = false;

    bool operator==(const StripeSwitchOffer&) const = default;
    // Only an "eligible" offer from the App Store or Google Play.
    static std::optional<StripeSwitchOffer> parse(const Json& value);
};

// When an offer waiting for its store term to end is read again: the time
// left in whole milliseconds, 1 to 2^31-1; none for any other offer or a
// term already over.
std::optional<qint64> stripeSwitchRereadDelay(const StripeSwitchOffer& offer, const QDateTime& now);

// The checkout page of an answer that matches the price; FormatException
// "The Checkout price changed" or "Invalid Stripe Checkout URL" otherwise.
QUrl stripeOfferCheckoutUrl(const Json& answer, const StripeIntroPrice& price);

// The offer endpoints, with the platform query on every request.
class StripeSwitchApi {
public:
    explicit StripeSwitchApi(std::shared_ptr<ApiClient> api);

    // The first offer's prices; empty for an ineligible answer or one that
    // names a plan and cadence twice.
    // A cancelled token calls the request off (the value reading it is gone).
    QCoro::Task<std::vector<StripeIntroPrice>> firstPrices(PlanChangePlatform platform,
                                                           CancelTokenPtr cancel = nullptr);
    QCoro::Task<bool> claimImpression(PlanChangePlatform platform, bool first = false,
                                      CancelTokenPtr cancel = nullptr);
    QCoro::Task<std::optional<StripeSwitchOffer>> offer(PlanChangePlatform platform,
                                                        CancelTokenPtr cancel = nullptr);
    QCoro::Task<std::optional<StripeSwitchOffer>> reserve(PlanChangePlatform platform);
    // StateError "Store term is pending" before the offer is ready.
    QCoro::Task<QUrl> checkout(PlanChangePlatform platform, StripeSwitchOffer offer);
    QCoro::Task<QUrl> firstCheckout(PlanChangePlatform platform, StripeIntroPrice price);

private:
    QCoro::Task<QUrl> sendCheckout(PlanChangePlatform platform, StripeIntroPrice price, OrderedJson extra);

    std::shared_ptr<ApiClient> api_;
};

using StripeSwitchLauncher = std::function<QCoro::Task<bool>(QUrl)>;

// The platform when it is the web, else none (no offer anywhere).
extern const Provider<std::optional<PlanChangePlatform>> stripeSwitchSurfaceProvider;
extern const Provider<std::shared_ptr<StripeSwitchApi>> stripeSwitchApiProvider;
// Keyed by the user id.
extern const ProviderFamily<QString, FutureProvider<std::vector<StripeIntroPrice>>> stripeFirstPricesProvider;
extern const ProviderFamily<QString, FutureProvider<std::optional<StripeSwitchOffer>>>
    stripeSwitchOfferProvider;
extern const ProviderFamily<QString, FutureProvider<bool>> stripeSwitchImpressionProvider;
extern const ProviderFamily<QString, FutureProvider<bool>> stripeFirstImpressionProvider;
extern const Provider<StripeSwitchLauncher> stripeSwitchLauncherProvider;

} // namespace velquin
