// Phone numbers and regulatory documents.
#include "core/api/api_client.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/api/number_order_api.h"
#include "core/api/number_release_api.h"
#include "core/api/regulatory_submission_api.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"

namespace velquin {

using namespace api_detail;

QCoro::Task<Json> ApiClient::getRegisteredNumbers(CancelTokenPtr cancelToken) {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/numbers")), cancelToken));
}

QCoro::Task<void> ApiClient::sendVerificationCode(QString phone, CancelTokenPtr cancelToken) {
    http::Request req =
        withBody(request("POST", QStringLiteral("/me/numbers/verify")), {{"phone", sstr(phone)}});
    co_await http_->fetch(std::move(req), cancelToken);
}

QCoro::Task<Json> ApiClient::addRegisteredNumber(QString code, QString country, QString label, QString phone,
                                                 CancelTokenPtr cancelToken) {
    http::Request req = withBody(
        request("POST", QStringLiteral("/me/numbers/add")),
        {{"label", sstr(label)}, {"phone", sstr(phone)}, {"country", sstr(country)}, {"code", sstr(code)}});
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<void> ApiClient::deleteRegisteredNumber(QString phone, CancelTokenPtr cancelToken) {
    http::Request req = request("DELETE", apiPath(u"/me/numbers/{}", phone));
    co_await http_->fetch(std::move(req), cancelToken);
}

QCoro::Task<void> ApiClient::setPrimaryNumber(QString phone, CancelTokenPtr cancelToken) {
    http::Request req = request("PUT", apiPath(u"/me/numbers/{}/primary", phone));
    co_await http_->fetch(std::move(req), cancelToken);
}

QCoro::Task<Json> ApiClient::startOutboundVerification(QString phone, CancelTokenPtr cancelToken) {
    http::Request req = withBody(request("POST", QStringLiteral("/me/numbers/verify-outbound")),
                                 {{"phone", sstr(phone)}, {"method", "sms"}});
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<Json> ApiClient::completeOutboundVerification(QString phone, QString code,
                                                          CancelTokenPtr cancelToken) {
    http::Request req = withBody(request("POST", QStringLiteral("/me/numbers/verify-outbound-complete")),
                                 {{"phone", sstr(phone)}, {"code", sstr(code)}});
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<Json> ApiClient::getNumberCountries(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/numbers/countries")), cancelToken));
}

QCoro::Task<Json> ApiClient::searchAvailableNumbers(QString contains, QString country, QString endsWith,
                                                    QString startsWith, CancelTokenPtr cancelToken) {
    Query query{{QStringLiteral("country"), country}};
    addIfNonEmpty(query, "starts_with", startsWith);
    addIfNonEmpty(query, "ends_with", endsWith);
    addIfNonEmpty(query, "contains", contains);
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/numbers/available"), query), cancelToken));
}

QCoro::Task<NumberOrderResult> ApiClient::orderPhoneNumber(NumberOrderRequest request,
                                                           CancelTokenPtr cancelToken) {
    co_return co_await NumberOrderApi(*http_).submit(std::move(request), cancelToken);
}

QCoro::Task<std::optional<NumberOrderResult>> ApiClient::getNumberOrderStatus(NumberOrderRequest request,
                                                                              CancelTokenPtr cancelToken) {
    co_return co_await NumberOrderApi(*http_).status(std::move(request), cancelToken);
}

QCoro::Task<Json> ApiClient::getNumberRequirements(QString country, CancelTokenPtr cancelToken) {
    http::Request req =
        request("GET", QStringLiteral("/me/numbers/requirements"), {{QStringLiteral("country"), country}});
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<Json> ApiClient::getRequirementGroupStatus(QString country, CancelTokenPtr cancelToken) {
    http::Request req = request("GET", QStringLiteral("/me/numbers/requirement-groups"),
                                {{QStringLiteral("country"), country}});
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<Json> ApiClient::createRegulatoryAddress(Json address, CancelTokenPtr cancelToken) {
    co_return objectBody(co_await http_->fetch(
        withBody(request("POST", QStringLiteral("/me/numbers/addresses")), std::move(address)), cancelToken));
}

QCoro::Task<Json> ApiClient::uploadRegulatoryDocument(QString filePath, QString fileName,
                                                      CancelTokenPtr cancelToken) {
    http::Request r = request("POST", QStringLiteral("/me/numbers/documents"));
    r.multipart = fileUpload(filePath, fileName);
    co_return objectBody(co_await http_->fetch(std::move(r), cancelToken));
}

QCoro::Task<RegulatoryResult> ApiClient::createRequirementGroup(RegulatoryRequest request, Json values,
                                                                CancelTokenPtr cancelToken) {
    co_return co_await RegulatorySubmissionApi(*http_).submit(std::move(request), std::move(values),
                                                              cancelToken);
}

QCoro::Task<std::optional<RegulatoryResult>> ApiClient::getRegulatorySubmission(RegulatoryRequest request,
                                                                                CancelTokenPtr cancelToken) {
    co_return co_await RegulatorySubmissionApi(*http_).status(std::move(request), cancelToken);
}

QCoro::Task<RegulatoryResult> ApiClient::cancelRegulatorySubmission(RegulatoryRequest request,
                                                                    CancelTokenPtr cancelToken) {
    co_return co_await RegulatorySubmissionApi(*http_).cancel(std::move(request), cancelToken);
}

QCoro::Task<RegulatoryResult> ApiClient::resumeRegulatorySubmission(RegulatoryRequest request,
                                                                    CancelTokenPtr cancelToken) {
    co_return co_await RegulatorySubmissionApi(*http_).resume(std::move(request), cancelToken);
}

QCoro::Task<std::optional<NumberRelease>> ApiClient::getNumberRelease(NumberReleaseTarget target,
                                                                      CancelTokenPtr cancelToken) {
    co_return co_await NumberReleaseApi(*http_).status(std::move(target), cancelToken);
}

QCoro::Task<NumberReleaseSchedule> ApiClient::getNumberReleaseSchedule(NumberReleaseTarget target,
                                                                       CancelTokenPtr cancelToken) {
    co_return co_await NumberReleaseApi(*http_).preview(std::move(target), cancelToken);
}

QCoro::Task<NumberReleaseSchedule> ApiClient::scheduleNumberRelease(NumberReleaseTarget target,
                                                                    NumberReleaseSchedule preview,
                                                                    QString idempotencyKey,
                                                                    CancelTokenPtr cancelToken) {
    co_return co_await NumberReleaseApi(*http_).schedule(std::move(target), std::move(preview),
                                                         std::move(idempotencyKey), cancelToken);
}

QCoro::Task<NumberRestoreStatus> ApiClient::restoreRentedNumber(QString purchaseId, QString generation,
                                                                CancelTokenPtr cancelToken) {
    if (!validNumberPurchaseId(std::optional<QString>(purchaseId)) || generation.isEmpty()) {
        throw FormatException(QStringLiteral("Missing rental assignment"));
    }
    const RequestOptions options = fundedRequestOptions(numberRestoreKey(purchaseId, generation));
    http::Request req = withBody(request("POST", apiPath(u"/me/numbers/{}/restore", purchaseId)),
                                 Json{{"generation", sstr(generation)}});
    options.applyTo(req);
    const http::Response response = co_await http_->fetch(std::move(req), cancelToken);
    const bool verified = (response.statusCode == 200 || response.statusCode == 202) &&
                          response.body.is_object() &&
                          wire::textAt(response.body, "purchase_id") == std::optional<QString>(purchaseId);
    if (!verified) {
        throw FormatException(QStringLiteral("Unverified number restoration"));
    }
    const auto status = wire::textAt(response.body, "status");
    const auto restored = status ? numberRestoreStatusFromWire(*status) : std::nullopt;
    if (!restored) {
        throw FormatException(QStringLiteral("Unknown number restoration status"));
    }
    co_return *restored;
}

} // namespace velquin
