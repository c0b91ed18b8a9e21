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
    if (response.body.is_object() && response.body.contains(key)) {
        const Json& value = response.body[key];
        if (!value.is_array()) {
            throw JsonTypeError(std::string("\"") + key + "\" is not a JSON list");
        }
        return value;
    }
    return listBody(response);
}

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

QCoro::Task<Json> ApiClient::getPlans(CancelTokenPtr cancelToken) {
    co_return catalogueList(co_await http_->fetch(request("GET", QStringLiteral("/me/plans")), cancelToken),
                            "plans");
}

QCoro::Task<Json> ApiClient::getBundles(CancelTokenPtr cancelToken) {
    co_return catalogueList(co_await http_->fetch(request("GET", QStringLiteral("/me/bundles")), cancelToken),
                            "bundles");
}

QCoro::Task<Json> ApiClient::getCreditPacks(CancelTokenPtr cancelToken) {
    co_return catalogueList(
        co_await http_->fetch(request("GET", QStringLiteral("/me/credit-packs")), cancelToken), "packs");
}

QCoro::Task<Json> ApiClient::getCreditRates(CancelTokenPtr cancelToken) {
    co_return catalogueList(
        co_await http_->fetch(request("GET", QStringLiteral("/me/credit-rates")), cancelToken), "rates");
}

QCoro::Task<Json> ApiClient::getPrepaidWallet(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/billing/wallet")), cancelToken));
}

QCoro::Task<BillingReservationStatus> ApiClient::getBillingReservation(BillingReservationTarget target,
                                                                       CancelTokenPtr cancelToken) {
    co_return co_await BillingReservationApi(*http_).status(std::move(target), std::move(cancelToken));
}

QCoro::Task<Json> ApiClient::purchaseStripeSubscription(QString billingPeriod, QString cancelUrl,
                                                        QString productId, QString successUrl,
                                                        CancelTokenPtr cancelToken) {
    http::Request req = withBody(request("POST", QStringLiteral("/me/purchases/stripe/checkout"),
                                         {{QStringLiteral("platform"), QStringLiteral("windows")}}),
                                 {{"product_id", sstr(productId)},
                                  {"billing_period", sstr(billingPeriod)},
                                  {"success_url", sstr(successUrl)},
                                  {"cancel_url", sstr(cancelUrl)}});
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<QString> ApiClient::purchaseStripeCreditPack(QString cancelUrl, QString idempotencyKey,
                                                         QString packId, QString successUrl,
                                                         CancelTokenPtr cancelToken) {
    http::Request req = withBody(request("POST", QStringLiteral("/me/purchases/stripe/credit-pack")),
                                 {{"pack_id", sstr(packId)},
                                  {"success_url", sstr(successUrl)},
                                  {"cancel_url", sstr(cancelUrl)},
                                  {"idempotency_key", sstr(idempotencyKey)}});
    const Json answer = objectBody(co_await http_->fetch(std::move(req), cancelToken));
    co_return wire::requiredTextAt(answer, "checkout_url");
}

QCoro::Task<Json> ApiClient::resumeStripeSubscription(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("POST", QStringLiteral("/me/purchases/stripe/resume")), cancelToken));
}

QCoro::Task<Json> ApiClient::cancelStripeDowngrade(CancelTokenPtr cancelToken) {
    co_return objectBody(co_await http_->fetch(
        request("POST", QStringLiteral("/me/purchases/stripe/cancel-downgrade")), cancelToken));
}

QCoro::Task<QString> ApiClient::createStripeSetupSession(QString cancelUrl, QString successUrl,
                                                         CancelTokenPtr cancelToken) {
    http::Request req =
        withBody(request("POST", QStringLiteral("/me/purchases/stripe/payment-methods/setup-session")),
                 {{"success_url", sstr(successUrl)}, {"cancel_url", sstr(cancelUrl)}});
    const Json answer = objectBody(co_await http_->fetch(std::move(req), cancelToken));
    co_return wire::requiredTextAt(answer, "checkout_url");
}

QCoro::Task<std::vector<StripeInvoice>> ApiClient::listStripeInvoices(CancelTokenPtr cancelToken) {
    co_return records<StripeInvoice>(
        co_await http_->fetch(request("GET", QStringLiteral("/me/purchases/stripe/invoices")), cancelToken),
        "invoices");
}

QCoro::Task<std::vector<StripePaymentMethod>>
ApiClient::listStripePaymentMethods(CancelTokenPtr cancelToken) {
    co_return records<StripePaymentMethod>(
        co_await http_->fetch(request("GET", QStringLiteral("/me/purchases/stripe/payment-methods")),
                              cancelToken),
        "methods");
}

QCoro::Task<void> ApiClient::detachStripePaymentMethod(QString paymentMethodId, CancelTokenPtr cancelToken) {
    http::Request req =
        request("DELETE", apiPath(u"/me/purchases/stripe/payment-methods/{}", paymentMethodId));
    co_await http_->fetch(std::move(req), cancelToken);
}

QCoro::Task<void> ApiClient::setDefaultStripePaymentMethod(QString paymentMethodId,
                                                           CancelTokenPtr cancelToken) {
    http::Request req =
        withBody(request("PATCH", QStringLiteral("/me/purchases/stripe/default-payment-method")),
                 {{"payment_method_id", sstr(paymentMethodId)}});
    co_await http_->fetch(std::move(req), cancelToken);
}

QCoro::Task<Json> ApiClient::getSubscriptions(CancelTokenPtr cancelToken) {
    co_return co_await SubscriptionChangeApi(*http_).subscriptions(PlanChangePlatform::web, cancelToken);
}

QCoro::Task<bool> ApiClient::cancelOverlappingStripePlan(QString group, std::optional<QString> chainId,
                                                         CancelTokenPtr cancelToken) {
    co_return co_await SubscriptionChangeApi(*http_).cancelOverlappingStripePlan(
        std::move(group), std::move(chainId), cancelToken);
}

QCoro::Task<ChangeOptions> ApiClient::getChangeOptions(QString group, CancelTokenPtr cancelToken) {
    co_return co_await SubscriptionChangeApi(*http_).changeOptions(std::move(group), PlanChangePlatform::web,
                                                                   cancelToken);
}

QCoro::Task<ChangePreview> ApiClient::previewSubscriptionChange(QString group, ChangePreviewRequest request,
                                                                CancelTokenPtr cancelToken) {
    co_return co_await SubscriptionChangeApi(*http_).preview(std::move(group), std::move(request),
                                                             PlanChangePlatform::web, cancelToken);
}

QCoro::Task<ChangeResult> ApiClient::confirmSubscriptionChange(QString group, ChangeConfirmRequest request,
                                                               CancelTokenPtr cancelToken) {
    co_return co_await SubscriptionChangeApi(*http_).confirm(std::move(group), std::move(request),
                                                             PlanChangePlatform::web, cancelToken);
}

QCoro::Task<ChangeAttemptStatus> ApiClient::getSubscriptionChangeAttempt(QString group, QString attemptId,
                                                                         CancelTokenPtr cancelToken) {
    co_return co_await SubscriptionChangeApi(*http_).attempt(std::move(group), std::move(attemptId),
                                                             PlanChangePlatform::web, cancelToken);
}

QCoro::Task<ChangeResult> ApiClient::continueSubscriptionChange(QString group, QString attemptId,
                                                                CancelTokenPtr cancelToken) {
    co_return co_await SubscriptionChangeApi(*http_).continueSwitch(std::move(group), std::move(attemptId),
                                                                    PlanChangePlatform::web, cancelToken);
}

QCoro::Task<ChangeResult> ApiClient::undoSubscriptionChange(QString group, CancelTokenPtr cancelToken) {
    co_return co_await SubscriptionChangeApi(*http_).undo(std::move(group), PlanChangePlatform::web,
                                                          cancelToken);
}

QCoro::Task<ChangeResult> ApiClient::resumeSubscription(QString group, CancelTokenPtr cancelToken) {
    co_return co_await SubscriptionChangeApi(*http_).resume(std::move(group), PlanChangePlatform::web,
                                                            cancelToken);
}

QCoro::Task<NumberKeepResult> ApiClient::keepNumbers(QStringList assignmentIds, QString group,
                                                     CancelTokenPtr cancelToken) {
    co_return co_await SubscriptionChangeApi(*http_).keepNumbers(std::move(assignmentIds), std::move(group),
                                                                 cancelToken);
}

} // namespace velquin
