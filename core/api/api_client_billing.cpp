// Plans, credits and payments.
#include "core/api/api_client.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/api/billing_reservation_api.h"
#include "core/api/subscription_change_api.h"

namespace velquin {

using namespace api_detail;

namespace {

// A catalogue answer: the list under key of an object, or a bare list.
Json catalogueList(const http::Response& response, const char* key) {
    // Once the key is present it decides the outcome: a value of the wrong type throws here and is
    // not passed on to the bare-list reading. With key "bundles", {"bundles":{}} throws, while
    // {"bundles":[]} gives an empty list.
    if (response.body.is_object() && response.body.contains(key)) {
        const Json& value = response.body[key];
        if (!value.is_array()) {
            throw JsonTypeError(std::string("\"") + key + "\" is not a JSON list");
        }
        // Returned by value, so the result stays valid after the caller's response is gone.
        // Entries are not filtered: a plans list holding an object and "raw" comes back with both.
        return value;
    }
    // An object without the key also lands here and is refused as not being a list, so
    // {"items":[]} doesn't pass as an empty catalogue.
    return listBody(response);
}

// Reads the list under key into typed records. A missing key gives an empty vector and entries
// that are no objects are skipped, but an exception from Record::fromJson is not caught, so one
// malformed object fails the whole list.
template <typename Record> std::vector<Record> records(const http::Response& response, const char* key) {
    std::vector<Record> result;
    for (const Json& item : wire::optListAt(objectBody(response), key).value_or(Json::array())) {
        if (item.is_object()) {
            result.push_back(Record::fromJson(item));
        }
    }
    return result;
}

} // namespace

// The key passed must match the wrapper used by this endpoint, because catalogueList looks at no
// other.
QCoro::Task<Json> ApiClient::getPlans() {
    co_return catalogueList(co_await http_->fetch(request("GET", QStringLiteral("/me/plans"))), "plans");
}

QCoro::Task<Json> ApiClient::getBundles() {
    co_return catalogueList(co_await http_->fetch(request("GET", QStringLiteral("/me/bundles"))), "bundles");
}

// The wrapper key is "packs", shorter than the name in the path.
QCoro::Task<Json> ApiClient::getCreditPacks() {
    co_return catalogueList(co_await http_->fetch(request("GET", QStringLiteral("/me/credit-packs"))),
                            "packs");
}

// As with the packs, the key "rates" differs from the path's credit-rates.
QCoro::Task<Json> ApiClient::getCreditRates() {
    co_return catalogueList(co_await http_->fetch(request("GET", QStringLiteral("/me/credit-rates"))),
                            "rates");
}

QCoro::Task<Json> ApiClient::getPrepaidWallet() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/billing/wallet"))));
}

// The temporary API object lives until the full co_await expression ends, so it outlasts the
// suspension. The arguments are by-value parameters kept in this coroutine's frame and can be
// moved on; the client itself is held just through this, not copied.
QCoro::Task<BillingReservationStatus> ApiClient::getBillingReservation(BillingReservationTarget target,
                                                                       CancelTokenPtr cancelToken) {
    co_return co_await BillingReservationApi(*http_).status(std::move(target), std::move(cancelToken));
}

// All four parameters are QString, so swapped arguments still compile. The order is period, cancel
// address, product, success address, which differs from the order of the body fields.
QCoro::Task<Json> ApiClient::purchaseStripeSubscription(QString billingPeriod, QString cancelUrl,
                                                        QString productId, QString successUrl) {
    // The platform travels in the query and not in the body. It is "windows" here, whereas the
    // subscription change calls below pass PlanChangePlatform::web.
    http::Request req = withBody(request("POST", QStringLiteral("/me/purchases/stripe/checkout"),
                                         {{QStringLiteral("platform"), QStringLiteral("windows")}}),
                                 {{"product_id", sstr(productId)},
                                  {"billing_period", sstr(billingPeriod)},
                                  {"success_url", sstr(successUrl)},
                                  {"cancel_url", sstr(cancelUrl)}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

// The idempotency key is sent exactly as given. Nothing here creates or remembers one, so keeping
// it the same across repeats of one purchase is up to the caller.
QCoro::Task<QString> ApiClient::purchaseStripeCreditPack(QString cancelUrl, QString idempotencyKey,
                                                         QString packId, QString successUrl) {
    http::Request req = withBody(request("POST", QStringLiteral("/me/purchases/stripe/credit-pack")),
                                 {{"pack_id", sstr(packId)},
                                  {"success_url", sstr(successUrl)},
                                  {"cancel_url", sstr(cancelUrl)},
                                  {"idempotency_key", sstr(idempotencyKey)}});
    const Json answer = objectBody(co_await http_->fetch(std::move(req)));
    // Throws JsonTypeError if the address is missing or not a text, so a caller doesn't receive an
    // empty address to open.
    co_return wire::requiredTextAt(answer, "checkout_url");
}

QCoro::Task<Json> ApiClient::resumeStripeSubscription() {
    co_return objectBody(
        co_await http_->fetch(request("POST", QStringLiteral("/me/purchases/stripe/resume"))));
}

QCoro::Task<Json> ApiClient::cancelStripeDowngrade() {
    co_return objectBody(
        co_await http_->fetch(request("POST", QStringLiteral("/me/purchases/stripe/cancel-downgrade"))));
}

// Reads the same "checkout_url" field as the credit pack purchase, although this session sets up a
// payment method.
QCoro::Task<QString> ApiClient::createStripeSetupSession(QString cancelUrl, QString successUrl) {
    http::Request req =
        withBody(request("POST", QStringLiteral("/me/purchases/stripe/payment-methods/setup-session")),
                 {{"success_url", sstr(successUrl)}, {"cancel_url", sstr(cancelUrl)}});
    const Json answer = objectBody(co_await http_->fetch(std::move(req)));
    co_return wire::requiredTextAt(answer, "checkout_url");
}

QCoro::Task<std::vector<StripeInvoice>> ApiClient::listStripeInvoices() {
    co_return records<StripeInvoice>(
        co_await http_->fetch(request("GET", QStringLiteral("/me/purchases/stripe/invoices"))), "invoices");
}

// The wrapper key is "methods", not the payment-methods of the path.
QCoro::Task<std::vector<StripePaymentMethod>> ApiClient::listStripePaymentMethods() {
    co_return records<StripePaymentMethod>(
        co_await http_->fetch(request("GET", QStringLiteral("/me/purchases/stripe/payment-methods"))),
        "methods");
}

// The id becomes a path segment through apiPath. The response body is ignored; awaiting the fetch
// still matters, since it keeps the task open until the request has finished and lets a failure
// reach the caller.
QCoro::Task<void> ApiClient::detachStripePaymentMethod(QString paymentMethodId) {
    http::Request req =
        request("DELETE", apiPath(u"/me/purchases/stripe/payment-methods/{}", paymentMethodId));
    co_await http_->fetch(std::move(req));
}

// Here the id goes into the body, unlike the detach call, and the answer is dropped in the same
// way.
QCoro::Task<void> ApiClient::setDefaultStripePaymentMethod(QString paymentMethodId) {
    http::Request req =
        withBody(request("PATCH", QStringLiteral("/me/purchases/stripe/default-payment-method")),
                 {{"payment_method_id", sstr(paymentMethodId)}});
    co_await http_->fetch(std::move(req));
}

QCoro::Task<Json> ApiClient::getSubscriptions() {
    co_return co_await SubscriptionChangeApi(*http_).subscriptions(PlanChangePlatform::web);
}

// The result is the answer's "ended" flag, not its "success" flag: success true with ended false
// returns false, and success false throws. A given chainId is sent as the chain_id query value.
QCoro::Task<bool> ApiClient::cancelOverlappingStripePlan(QString group, std::optional<QString> chainId) {
    co_return co_await SubscriptionChangeApi(*http_).cancelOverlappingStripePlan(std::move(group),
                                                                                 std::move(chainId));
}

QCoro::Task<ChangeOptions> ApiClient::getChangeOptions(QString group) {
    co_return co_await SubscriptionChangeApi(*http_).changeOptions(std::move(group), PlanChangePlatform::web);
}

// The parameter named request hides the request() helper used elsewhere in this file, so the
// helper can't be called by its plain name in this body.
QCoro::Task<ChangePreview> ApiClient::previewSubscriptionChange(QString group, ChangePreviewRequest request) {
    co_return co_await SubscriptionChangeApi(*http_).preview(std::move(group), std::move(request),
                                                             PlanChangePlatform::web);
}

// A 402 whose state is payment_action_required comes back as a ChangeResult alternative, not as an
// exception, so callers have to look at which alternative they hold.
QCoro::Task<ChangeResult> ApiClient::confirmSubscriptionChange(QString group, ChangeConfirmRequest request) {
    co_return co_await SubscriptionChangeApi(*http_).confirm(std::move(group), std::move(request),
                                                             PlanChangePlatform::web);
}

// Group first, attempt second: both are QString, so the compiler won't notice a swap.
QCoro::Task<ChangeAttemptStatus> ApiClient::getSubscriptionChangeAttempt(QString group, QString attemptId) {
    co_return co_await SubscriptionChangeApi(*http_).attempt(std::move(group), std::move(attemptId),
                                                             PlanChangePlatform::web);
}

QCoro::Task<ChangeResult> ApiClient::continueSubscriptionChange(QString group, QString attemptId) {
    co_return co_await SubscriptionChangeApi(*http_).continueSwitch(std::move(group), std::move(attemptId),
                                                                    PlanChangePlatform::web);
}

QCoro::Task<ChangeResult> ApiClient::undoSubscriptionChange(QString group) {
    co_return co_await SubscriptionChangeApi(*http_).undo(std::move(group), PlanChangePlatform::web);
}

// Acts on a subscription group through /me/subscription/{group}/resume; resumeStripeSubscription
// posts to a different path and takes no group.
QCoro::Task<ChangeResult> ApiClient::resumeSubscription(QString group) {
    co_return co_await SubscriptionChangeApi(*http_).resume(std::move(group), PlanChangePlatform::web);
}

// Takes the ids before the group, unlike its neighbours, and passes no platform.
QCoro::Task<NumberKeepResult> ApiClient::keepNumbers(QStringList assignmentIds, QString group) {
    co_return co_await SubscriptionChangeApi(*http_).keepNumbers(std::move(assignmentIds), std::move(group));
}

} // namespace velquin
