/*
 * Runs a credit pack purchase from the user lookup to the opened payment page, and settles the
 * local record of the attempt according to how it went. purchaseCreditPack() works only through
 * the injected steps, which creditPackPurchaseSteps() wires to the container's services. The order
 * matters: the store supplies the attempt first, its request id then goes into the checkout call,
 * and the record is retired only after the page has opened or the service has declared the attempt
 * over. Errors do not leave the coroutine as exceptions but come back in the outcome.
 */
#include "features/profile/credit_pack_purchase.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/auth/auth_tokens.h"
#include "core/logging/dev_log.h"
#include "core/providers/provider_container.h"
#include "features/billing/plan_change_runner.h"
#include "features/billing/stripe_return_url.h"

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Profile");

struct Refusal {
    int status = 0;
    QString code;
    std::optional<QString> requestId;
};

// Rethrows the stored exception to learn its type. A failure of another kind, or one without a
// JSON object as its body, gives nullopt; a missing code stays empty and so matches neither case
// in purchaseCreditPack().
std::optional<Refusal> refusalOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        const Json* body = failure.jsonObjectBody();
        if (!body) {
            return std::nullopt;
        }
        Refusal r{failure.statusCode(), {}, {}};
        if (auto it = body->find("code"); it != body->end() && it->is_string()) {
            r.code = qstr(it->get<std::string>());
        }
        if (auto it = body->find("request_id"); it != body->end() && it->is_string()) {
            r.requestId = qstr(it->get<std::string>());
        }
        return r;
    } catch (...) {
        return std::nullopt;
    }
}

// Retiring a record never fails the purchase; a failure is only logged.
QCoro::Task<void> finishQuietly(std::shared_ptr<StripeCreditPackCheckoutStore> store,
                                PendingStripeCreditPackCheckout attempt, QString failureLine) {
    try {
        auto finishing = store->finish(attempt);
        co_await finishing;
    } catch (...) {
        devError(failureLine, kTag);
    }
}

} // namespace

// The steps are held by value, which keeps their closures alive across every suspension. Both
// attempt and failure are declared outside the try block because the handling after it needs them.
QCoro::Task<CreditPackPurchaseOutcome> purchaseCreditPack(CreditPackPurchaseSteps steps, CreditPack pack) {
    std::optional<PendingStripeCreditPackCheckout> attempt;
    std::exception_ptr failure;
    try {
        auto reading = steps.userId();
        const std::optional<QString> user = co_await reading;
        // A missing and an empty user id both end here, before any record is prepared.
        if (!user || user->isEmpty()) {
            co_return CreditPackPurchaseOutcome{CreditPackPurchaseEnd::noUser, {}};
        }
        // The same address serves as success and cancel URL, so the return alone does not tell
        // whether the user paid.
        const QString back = stripeReturnUrl(QStringLiteral("/profile"));
        auto preparing = steps.store->prepare(*user, pack.id, back, back);
        attempt = co_await preparing;
        auto asking = steps.createCheckout(pack.id, back, attempt->requestId);
        const QString checkout = co_await asking;
        // The caller may have gone away during the request, in which case no page is opened. An
        // empty alive function counts as alive. The attempt is not retired here, nor when the link
        // fails to open.
        if (steps.alive && !steps.alive()) {
            co_return CreditPackPurchaseOutcome{CreditPackPurchaseEnd::abandoned, {}};
        }
        auto opener = steps.openLink;
        auto opening = steps.store->openCheckout(*attempt, [opener, checkout]() -> QCoro::Task<bool> {
            auto open = opener(checkout);
            co_return co_await open;
        });
        const bool opened = co_await opening;
        if (!opened) {
            co_return CreditPackPurchaseOutcome{CreditPackPurchaseEnd::notOpened, {}};
        }
        auto retiring = finishQuietly(steps.store, *attempt,
                                      QStringLiteral("Could not finish local Stripe purchase attempt"));
        co_await retiring;
        co_return CreditPackPurchaseOutcome{CreditPackPurchaseEnd::opened, {}};
    } catch (...) {
        failure = std::current_exception();
    }
    // The service's word on this very attempt ends it: expired unpaid, or
    // already paid (which would otherwise block the pack for good).
    if (attempt) {
        if (const auto refusal = refusalOf(failure); refusal && refusal->status == 409) {
            // Expiry must name this attempt's id, and a reply without an id does not count. Paid
            // also accepts a missing id but not a different one: for attempt A, a paid reply
            // naming B retires nothing and ends as failed.
            const bool expired = refusal->code == QLatin1String("checkout_expired_unpaid") &&
                                 refusal->requestId == attempt->requestId;
            const bool paid = refusal->code == QLatin1String("checkout_already_paid") &&
                              (!refusal->requestId || refusal->requestId == attempt->requestId);
            // An expired attempt is retired but still falls through to the failed outcome; only
            // the paid case has an end of its own.
            if (expired) {
                auto retiring = finishQuietly(
                    steps.store, *attempt, QStringLiteral("Could not retire local expired Stripe checkout"));
                co_await retiring;
            } else if (paid) {
                auto retiring = finishQuietly(steps.store, *attempt,
                                              QStringLiteral("Could not retire local paid Stripe checkout"));
                co_await retiring;
                co_return CreditPackPurchaseOutcome{CreditPackPurchaseEnd::alreadyPaid, failure};
            }
        }
    }
    co_return CreditPackPurchaseOutcome{CreditPackPurchaseEnd::failed, failure};
}

// The container is read only before the first suspension. No usable URL, no launcher and a
// throwing launcher all give false, which purchaseCreditPack() reports as notOpened.
QCoro::Task<bool> openStripeLink(ProviderContainer& container, std::optional<QString> link) {
    const std::optional<QUrl> url = stripeUrlFor(link, container.read(planChangePlatformProvider));
    const PlanChangeUrlLauncher launch = container.read(planChangeUrlLauncherProvider);
    if (!url || !launch) {
        co_return false;
    }
    try {
        auto launching = launch(*url);
        co_return co_await launching;
    } catch (...) {
        co_return false;
    }
}

CreditPackPurchaseSteps creditPackPurchaseSteps(ProviderContainer& container,
                                                std::shared_ptr<StripeCreditPackCheckoutStore> store,
                                                std::function<bool()> alive) {
    CreditPackPurchaseSteps steps;
    steps.store = std::move(store);
    // The services are resolved once, here, and the closures share ownership of them, so they
    // outlive this call.
    std::shared_ptr<AuthTokens> tokens = container.read(authTokensProvider);
    steps.userId = [tokens]() -> QCoro::Task<std::optional<QString>> {
        auto reading = tokens->getUserId();
        co_return co_await reading;
    };
    std::shared_ptr<ApiClient> api = container.read(apiClientProvider);
    steps.createCheckout = [api](QString pack, QString back, QString key) -> QCoro::Task<QString> {
        // The return address fills both the first and the last argument, with the attempt's
        // request id as the key between them.
        auto asking = api->purchaseStripeCreditPack(back, key, pack, back);
        co_return co_await asking;
    };
    // Held as a plain pointer, so the container must outlive any call of openLink.
    ProviderContainer* c = &container;
    steps.openLink = [c](QString link) -> QCoro::Task<bool> {
        auto opening = openStripeLink(*c, link);
        co_return co_await opening;
    };
    steps.alive = std::move(alive);
    return steps;
}

} // namespace velquin
