/*
 * Reads the web billing offers from the server, checks them and hands them to the widgets through
 * providers kept per user. The parsers turn an answer with a missing or inconsistent field into no
 * offer, so later code works only with complete values. The API class sends the requests and
 * checks a checkout answer against the price that was shown. The providers start again when the
 * subscriptions change, and a switch offer that waits for a store term also schedules its own
 * reload. Disposing a provider cancels its request and its timer.
 */
#include "features/billing/stripe_switch_offer.h"

#include "core/api/api_client.h"
#include "core/api/api_client_support.h"
#include "core/constants/web_hosts_settings.h"
#include "core/models/billing_json.h"
#include "core/shared/shared_providers.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "features/billing/hosted_billing_link.h"
#include "features/billing/plan_change_runner.h"
#include "features/billing/stripe_return_url.h"

#include <QSet>

#include <limits>

namespace velquin {

using namespace api_detail;

namespace {

const QString kFirst = QStringLiteral("/me/subscriptions/stripe-first-offer");
const QString kSwitch = QStringLiteral("/me/subscriptions/stripe-switch-offer");

Query platformQuery(PlanChangePlatform platform) {
    return {{QStringLiteral("platform"), wireName(platform)}};
}

// Only the JSON boolean true counts: the string "true" and the number 1 are both false.
bool isTrue(const Json& map, const char* key) {
    const Json value = wire::valueAt(map, key);
    return value.is_boolean() && value.get<bool>();
}

// An unknown state gives nothing, which makes StripeSwitchOffer::parse drop the whole offer. A new
// stage must be added here before any card can show it.
std::optional<StripeSwitchStage> stageOf(const Json& value) {
    const std::optional<QString> name = BillingJson::string(value);
    if (name == QStringLiteral("turn_off_renewal")) {
        return StripeSwitchStage::turnOffRenewal;
    }
    if (name == QStringLiteral("waiting_for_expiry")) {
        return StripeSwitchStage::waitingForExpiry;
    }
    if (name == QStringLiteral("verifying_expiry")) {
        return StripeSwitchStage::verifyingExpiry;
    }
    if (name == QStringLiteral("ready")) {
        return StripeSwitchStage::ready;
    }
    return std::nullopt;
}

} // namespace

std::optional<StripeIntroPrice> StripeIntroPrice::parse(const Json& value) {
    const std::optional<Json> map = BillingJson::map(value);
    if (!map) {
        return std::nullopt;
    }
    const std::optional<QString> plan = BillingJson::string(wire::valueAt(*map, "target_plan_id"));
    const std::optional<BillingCadence> cadence =
        fromWire<BillingCadence>(wire::valueAt(*map, "target_cadence"));
    const std::optional<qint64> list = BillingJson::integer(wire::valueAt(*map, "list_amount_minor"));
    const std::optional<qint64> offer = BillingJson::integer(wire::valueAt(*map, "offer_amount_minor"));
    const Json currency = wire::valueAt(*map, "currency");
    // Both amounts must be positive and the offer strictly below the list price, so the discount
    // is never zero or negative. The free plan is refused as a target.
    if (!plan || *plan == QLatin1String("free") || !cadence || !list || !offer || *list <= 0 || *offer <= 0 ||
        *offer >= *list || !currency.is_string() || currency.get<std::string>() != "usd") {
        return std::nullopt;
    }
    // The list amount is below 2^63 / 12 for any real price; larger ones are refused, not wrapped.
    if (*list > std::numeric_limits<qint64>::max() / 100) {
        return std::nullopt;
    }
    // The discount must be exactly 3 percent for a yearly price and 12 percent otherwise, and
    // adding 50 before dividing by 100 rounds it to the nearest minor unit. A monthly list amount
    // of 999 gives (11988 + 50) / 100 = 120, so only an offer of 879 passes. A yearly 10000 gives
    // 300, so only 9700 passes.
    const qint64 rate = *cadence == BillingCadence::yearly ? 3 : 12;
    if (*list - *offer != (rate * *list + 50) / 100) {
        return std::nullopt;
    }
    return StripeIntroPrice{*plan, *cadence, *list, *offer};
}

std::optional<StripeSwitchOffer> StripeSwitchOffer::parse(const Json& value) {
    const std::optional<Json> map = BillingJson::map(value);
    if (!map || !isTrue(*map, "eligible")) {
        return std::nullopt;
    }
    const std::optional<BillingProvider> source =
        fromWire<BillingProvider>(wire::valueAt(*map, "source_provider"));
    const std::optional<StripeSwitchStage> stage = stageOf(wire::valueAt(*map, "state"));
    // The price fields lie in the same object as the offer's own fields, so the whole map goes to
    // the price parser.
    const std::optional<StripeIntroPrice> price = StripeIntroPrice::parse(*map);
    const std::optional<Instant> paidThrough = parseBillingDateTime(wire::valueAt(*map, "paid_through"));
    // Stripe cannot be the source of a switch to Stripe. The card relies on this when it treats
    // every source as one of the two app stores.
    if (!source || *source == BillingProvider::stripe || !stage || !price || !paidThrough) {
        return std::nullopt;
    }
    // Unlike the fields above, a missing or malformed reserved flag does not refuse the offer but
    // reads as not reserved.
    return StripeSwitchOffer{*source, *stage, *price, *paidThrough, isTrue(*map, "reserved")};
}

// Gives the milliseconds until the paid term ends, or nothing when the offer is in another stage
// or the term is already over.
std::optional<qint64> stripeSwitchRereadDelay(const StripeSwitchOffer& offer, const QDateTime& now) {
    const Instant at = Instant::fromDateTime(now);
    if (offer.stage != StripeSwitchStage::waitingForExpiry || offer.paidThrough <= at) {
        return std::nullopt;
    }
    const qint64 ms = (offer.paidThrough.micros - at.micros) / 1000;
    // Less than a millisecond left divides down to 0 and is raised to 1, so the reload still goes
    // through the timer. The upper limit is about 24.8 days: a 30 day wait reloads once at that
    // point and then schedules the rest.
    return std::clamp<qint64>(ms, 1, std::numeric_limits<qint32>::max());
}

// Returns the checkout link only if the answer still matches the price the user saw, and throws
// otherwise. For a list price of 1000 and an offer of 880, the subtotal must be 1000, the discount
// 120 and the total at least 880.
QUrl stripeOfferCheckoutUrl(const Json& answer, const StripeIntroPrice& price) {
    const std::optional<Json> map = BillingJson::map(answer);
    const auto integer = [&](const char* key) {
        return map ? BillingJson::integer(wire::valueAt(*map, key)) : std::nullopt;
    };
    const Json currency = map ? wire::valueAt(*map, "currency") : Json();
    const std::optional<qint64> total = integer("amount_total");
    if (!currency.is_string() || currency.get<std::string>() != "usd" ||
        integer("amount_subtotal") != price.listAmountMinor ||
        integer("discount_minor") != price.listAmountMinor - price.offerAmountMinor || !total ||
        *total < price.offerAmountMinor) {
        throw FormatException(QStringLiteral("The Checkout price changed"));
    }
    // The map is present here, because without it the currency would be null and the check above
    // would have thrown.
    const std::optional<QString> link = BillingJson::string(wire::valueAt(*map, "checkout_url"));
    const QUrl url = link ? QUrl(*link, QUrl::StrictMode) : QUrl();
    // The link goes straight to the browser, so it must be https on the expected host, without
    // user info and on the default port. QUrl::port() gives -1 when the link names no port.
    if (!url.isValid() || url.scheme() != QLatin1String("https") ||
        url.host().compare(QStringLiteral(VELQUIN_STRIPE_CHECKOUT_HOST), Qt::CaseInsensitive) != 0 ||
        !url.userInfo().isEmpty() || (url.port() != -1 && url.port() != 443)) {
        throw FormatException(QStringLiteral("Invalid Stripe Checkout URL"));
    }
    return url;
}

StripeSwitchApi::StripeSwitchApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<std::vector<StripeIntroPrice>> StripeSwitchApi::firstPrices(PlanChangePlatform platform,
                                                                        CancelTokenPtr cancel) {
    auto fetch = api_->httpClient().fetch(request("GET", kFirst, platformQuery(platform)), std::move(cancel));
    const http::Response response = co_await fetch;
    std::vector<StripeIntroPrice> prices;
    const std::optional<Json> map = BillingJson::map(response.body);
    // Not eligible or malformed means an empty list and not an error, so the card simply stays
    // hidden.
    if (!map || !isTrue(*map, "eligible") || !wire::valueAt(*map, "offers").is_array()) {
        co_return prices;
    }
    QSet<QString> seen;
    for (const Json& item : wire::valueAt(*map, "offers")) {
        std::optional<StripeIntroPrice> price = StripeIntroPrice::parse(item);
        // One unreadable item is skipped and the others are kept.
        if (!price) {
            continue;
        }
        const QString key = price->targetPlanId + QLatin1Char('/') + wireName(price->targetCadence);
        // Two prices for the same plan and cadence leave open which one holds, so the whole list
        // is dropped instead of choosing one.
        if (seen.contains(key)) {
            co_return std::vector<StripeIntroPrice>{};
        }
        seen.insert(key);
        prices.push_back(*price);
    }
    co_return prices;
}

// Asks the server whether this offer may be shown as an advertisement. Any answer without a true
// "claimed" means no.
QCoro::Task<bool> StripeSwitchApi::claimImpression(PlanChangePlatform platform, bool first,
                                                   CancelTokenPtr cancel) {
    auto fetch = api_->httpClient().fetch(
        request("POST", (first ? kFirst : kSwitch) + QStringLiteral("/impression"), platformQuery(platform)),
        std::move(cancel));
    const http::Response response = co_await fetch;
    const std::optional<Json> map = BillingJson::map(response.body);
    co_return map&& isTrue(*map, "claimed");
}

QCoro::Task<std::optional<StripeSwitchOffer>> StripeSwitchApi::offer(PlanChangePlatform platform,
                                                                     CancelTokenPtr cancel) {
    auto fetch =
        api_->httpClient().fetch(request("GET", kSwitch, platformQuery(platform)), std::move(cancel));
    const http::Response response = co_await fetch;
    co_return StripeSwitchOffer::parse(response.body);
}

// Takes no cancel token, so a disposed provider does not stop it. The result can be empty or still
// unreserved, which the caller has to check.
QCoro::Task<std::optional<StripeSwitchOffer>> StripeSwitchApi::reserve(PlanChangePlatform platform) {
    auto fetch = api_->httpClient().fetch(
        request("POST", kSwitch + QStringLiteral("/reserve"), platformQuery(platform)));
    const http::Response response = co_await fetch;
    co_return StripeSwitchOffer::parse(response.body);
}

QCoro::Task<QUrl> StripeSwitchApi::checkout(PlanChangePlatform platform, StripeSwitchOffer offer) {
    // Refused before anything is sent, since the old store term must have ended before the switch
    // can be paid.
    if (offer.stage != StripeSwitchStage::ready) {
        throw StateError(QStringLiteral("Store term is pending"));
    }
    auto sending = sendCheckout(platform, offer.price, OrderedJson{{"switch_offer", true}});
    co_return co_await sending;
}

QCoro::Task<QUrl> StripeSwitchApi::firstCheckout(PlanChangePlatform platform, StripeIntroPrice price) {
    auto sending = sendCheckout(
        platform, price,
        OrderedJson{{"require_first_offer", true}, {"expected_offer_amount_minor", price.offerAmountMinor}});
    co_return co_await sending;
}

// Shared by both kinds of checkout. The common fields are set after the extra ones and would
// overwrite an extra field of the same name.
QCoro::Task<QUrl> StripeSwitchApi::sendCheckout(PlanChangePlatform platform, StripeIntroPrice price,
                                                OrderedJson extra) {
    const std::string back = stripeReturnUrl(QStringLiteral("/profile?tab=1")).toStdString();
    OrderedJson body = std::move(extra);
    body["product_id"] = price.targetPlanId.toStdString();
    body["billing_period"] = wireName(price.targetCadence).toStdString();
    // Paying and cancelling lead back to the same place, so the return itself does not tell which
    // of them happened.
    body["success_url"] = back;
    body["cancel_url"] = back;
    auto fetch = api_->httpClient().fetch(
        withText(request("POST", QStringLiteral("/me/purchases/stripe/checkout"), platformQuery(platform)),
                 QByteArray::fromStdString(body.dump())));
    const http::Response response = co_await fetch;
    co_return stripeOfferCheckoutUrl(response.body, price);
}

// Empty on every platform except web. The offer, price and impression providers all check this
// first and then finish without a request.
const Provider<std::optional<PlanChangePlatform>>
    stripeSwitchSurfaceProvider(QStringLiteral("stripeSwitchSurfaceProvider"), [](Ref& ref) {
        const PlanChangePlatform platform = ref.watch(planChangePlatformProvider);
        return platform == PlanChangePlatform::web ? std::optional<PlanChangePlatform>(platform)
                                                   : std::nullopt;
    });

const Provider<std::shared_ptr<StripeSwitchApi>>
    stripeSwitchApiProvider(QStringLiteral("stripeSwitchApiProvider"), [](Ref& ref) {
        return std::make_shared<StripeSwitchApi>(ref.watch(apiClientProvider));
    });

namespace {

QCoro::Task<std::vector<StripeIntroPrice>> loadFirstPrices(std::shared_ptr<StripeSwitchApi> api,
                                                           ProviderContainer* container,
                                                           PlanChangePlatform platform,
                                                           CancelTokenPtr cancel) {
    auto subscriptions = subscriptionsProvider.future(*container);
    const SubscriptionsData data = co_await subscriptions;
    // A paid bundle rules out a first offer, so the server is not asked at all.
    if (const auto bundle = data.entitled(QStringLiteral("bundle")); bundle && !bundle->isFreePlan()) {
        co_return std::vector<StripeIntroPrice>{};
    }
    auto prices = api->firstPrices(platform, std::move(cancel));
    co_return co_await prices;
}

// State shared by the loading task, the timer callback and the dispose hook. Each holds a shared
// pointer, because any of them can outlast the others.
struct OfferLife {
    bool disposed = false;
    std::optional<Clock::TimerId> timer;
    CancelTokenPtr cancel = CancelToken::create();
};

QCoro::Task<std::optional<StripeSwitchOffer>>
loadOffer(std::shared_ptr<StripeSwitchApi> api, ProviderContainer* container, PlanChangePlatform platform,
          std::shared_ptr<OfferLife> life, std::function<void()> invalidate) {
    auto subscriptions = subscriptionsProvider.future(*container);
    co_await subscriptions;
    // The provider may have been dropped while the subscriptions loaded, and then no request is
    // sent.
    if (life->disposed) {
        co_return std::nullopt;
    }
    auto asking = api->offer(platform, life->cancel);
    std::optional<StripeSwitchOffer> offer = co_await asking;
    // Checked again after the request: a timer set once the dispose hook has run would have
    // nothing left to cancel it.
    if (!life->disposed && offer) {
        if (const auto delay = stripeSwitchRereadDelay(*offer, Clock::instance().now())) {
            life->timer = Clock::instance().schedule(*delay, [life, invalidate] {
                // The id is cleared before invalidate(), which can lead to the dispose hook, so
                // that hook does not cancel a timer that has already fired.
                life->timer.reset();
                if (!life->disposed) {
                    invalidate();
                }
            });
        }
    }
    co_return offer;
}

} // namespace

const ProviderFamily<QString, FutureProvider<std::vector<StripeIntroPrice>>> stripeFirstPricesProvider(
    QStringLiteral("stripeFirstPricesProvider"),
    [](Ref& ref, const QString& userId) {
        const std::optional<PlanChangePlatform> surface = ref.watch(stripeSwitchSurfaceProvider);
        // Watched here so that a change of subscriptions starts the load again; the task itself
        // only waits for their current value.
        ref.watch(subscriptionsProvider);
        if (!surface || userId.isEmpty()) {
            // The lambda captures nothing, so the task it returns does not depend on the lambda
            // object, which is gone after this statement.
            return []() -> QCoro::Task<std::vector<StripeIntroPrice>> { co_return {}; }();
        }
        const CancelTokenPtr cancel = CancelToken::create();
        ref.onDispose([cancel] { cancel->cancel(QStringLiteral("first prices dropped")); });
        return loadFirstPrices(ref.watch(stripeSwitchApiProvider), &ref.container(), *surface, cancel);
    },
    AutoDispose{0});

const ProviderFamily<QString, FutureProvider<std::optional<StripeSwitchOffer>>> stripeSwitchOfferProvider(
    QStringLiteral("stripeSwitchOfferProvider"),
    [](Ref& ref, const QString& userId) {
        const std::optional<PlanChangePlatform> surface = ref.watch(stripeSwitchSurfaceProvider);
        if (!surface || userId.isEmpty()) {
            return []() -> QCoro::Task<std::optional<StripeSwitchOffer>> { co_return std::nullopt; }();
        }
        auto life = std::make_shared<OfferLife>();
        // Registered before the load starts, so a drop at any later moment is seen by the task.
        ref.onDispose([life] {
            life->disposed = true;
            life->cancel->cancel(QStringLiteral("switch offer dropped"));
            if (life->timer) {
                Clock::instance().cancel(*life->timer);
            }
        });
        ref.watch(subscriptionsProvider);
        ProviderContainer* container = &ref.container();
        // The callback invalidates this same family entry, which runs the provider again with a
        // fresh OfferLife.
        return loadOffer(ref.watch(stripeSwitchApiProvider), container, *surface, life,
                         [container, userId] { container->invalidate(stripeSwitchOfferProvider(userId)); });
    },
    AutoDispose{0});

namespace {

// Builds the claim for either kind of offer. It does not watch the subscriptions, unlike the offer
// providers, so a change there does not claim a second impression.
auto impression(bool first) {
    return [first](Ref& ref, const QString& userId) -> QCoro::Task<bool> {
        const std::optional<PlanChangePlatform> surface = ref.watch(stripeSwitchSurfaceProvider);
        if (!surface || userId.isEmpty()) {
            return []() -> QCoro::Task<bool> { co_return false; }();
        }
        const CancelTokenPtr cancel = CancelToken::create();
        ref.onDispose([cancel] { cancel->cancel(QStringLiteral("impression dropped")); });
        return ref.watch(stripeSwitchApiProvider)->claimImpression(*surface, first, cancel);
    };
}

} // namespace

const ProviderFamily<QString, FutureProvider<bool>>
    stripeSwitchImpressionProvider(QStringLiteral("stripeSwitchImpressionProvider"), impression(false),
                                   AutoDispose{0});
const ProviderFamily<QString, FutureProvider<bool>>
    stripeFirstImpressionProvider(QStringLiteral("stripeFirstImpressionProvider"), impression(true),
                                  AutoDispose{0});

// The task's result tells whether the link opened; act() turns false into an error on the card.
const Provider<StripeSwitchLauncher>
    stripeSwitchLauncherProvider(QStringLiteral("stripeSwitchLauncherProvider"), [](Ref&) {
        return StripeSwitchLauncher([](QUrl url) { return launchHostedBillingLink(std::move(url)); });
    });

} // namespace velquin
