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

QCoro::Task<Json> ApiClient::getRegisteredNumbers() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/numbers"))));
}

// The phone is taken by value, as in the other coroutines here, so it lives in the coroutine
// frame; a reference could dangle once the call is suspended.
QCoro::Task<void> ApiClient::sendVerificationCode(QString phone) {
    http::Request req =
        withBody(request("POST", QStringLiteral("/me/numbers/verify")), {{"phone", sstr(phone)}});
    // The answer is not used, but it is still awaited so that an exception from fetch reaches the
    // caller.
    co_await http_->fetch(std::move(req));
}

// All four parameters are QString, in the order code, country, label, phone. Swapped arguments
// would compile and send wrong fields.
QCoro::Task<Json> ApiClient::addRegisteredNumber(QString code, QString country, QString label,
                                                 QString phone) {
    http::Request req = withBody(
        request("POST", QStringLiteral("/me/numbers/add")),
        {{"label", sstr(label)}, {"phone", sstr(phone)}, {"country", sstr(country)}, {"code", sstr(code)}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

// apiPath encodes the number as one path segment: "+15550100" is sent as %2B15550100.
QCoro::Task<void> ApiClient::deleteRegisteredNumber(QString phone) {
    http::Request req = request("DELETE", apiPath(u"/me/numbers/{}", phone));
    co_await http_->fetch(std::move(req));
}

QCoro::Task<void> ApiClient::setPrimaryNumber(QString phone) {
    http::Request req = request("PUT", apiPath(u"/me/numbers/{}/primary", phone));
    co_await http_->fetch(std::move(req));
}

QCoro::Task<Json> ApiClient::startOutboundVerification(QString phone) {
    http::Request req = withBody(request("POST", QStringLiteral("/me/numbers/verify-outbound")),
                                 {{"phone", sstr(phone)}, {"method", "sms"}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

// Nothing is kept in the client after startOutboundVerification, so the caller has to pass the
// phone again along with the code.
QCoro::Task<Json> ApiClient::completeOutboundVerification(QString phone, QString code) {
    http::Request req = withBody(request("POST", QStringLiteral("/me/numbers/verify-outbound-complete")),
                                 {{"phone", sstr(phone)}, {"code", sstr(code)}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::getNumberCountries() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/numbers/countries"))));
}

QCoro::Task<Json> ApiClient::searchAvailableNumbers(QString contains, QString country, QString endsWith,
                                                    QString startsWith) {
    // The country is sent even when empty, while the three filters are added only if they have
    // text. With "US" and startsWith "555", the query holds just country and starts_with.
    Query query{{QStringLiteral("country"), country}};
    addIfNonEmpty(query, "starts_with", startsWith);
    addIfNonEmpty(query, "ends_with", endsWith);
    addIfNonEmpty(query, "contains", contains);
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/numbers/available"), query)));
}

// The parameter hides the request helper used elsewhere in this code. The temporary NumberOrderApi
// lives until the whole co_await expression ends, so it outlasts the submit it runs.
QCoro::Task<NumberOrderResult> ApiClient::orderPhoneNumber(NumberOrderRequest request) {
    co_return co_await NumberOrderApi(*http_).submit(std::move(request));
}

QCoro::Task<std::optional<NumberOrderResult>> ApiClient::getNumberOrderStatus(NumberOrderRequest request) {
    co_return co_await NumberOrderApi(*http_).status(std::move(request));
}

QCoro::Task<Json> ApiClient::getNumberRequirements(QString country) {
    http::Request req =
        request("GET", QStringLiteral("/me/numbers/requirements"), {{QStringLiteral("country"), country}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::getRequirementGroupStatus(QString country) {
    http::Request req = request("GET", QStringLiteral("/me/numbers/requirement-groups"),
                                {{QStringLiteral("country"), country}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::createRegulatoryAddress(Json address) {
    co_return objectBody(co_await http_->fetch(
        withBody(request("POST", QStringLiteral("/me/numbers/addresses")), std::move(address))));
}

// filePath says where the bytes are read; fileName is the name the service sees and decides the
// content type. "passport.pdf" goes out as application/pdf, "notes" as application/octet-stream. A
// file that can't be opened throws UploadFileError before a request is sent.
QCoro::Task<Json> ApiClient::uploadRegulatoryDocument(QString filePath, QString fileName) {
    http::Request r = request("POST", QStringLiteral("/me/numbers/documents"));
    r.multipart = fileUpload(filePath, fileName);
    co_return objectBody(co_await http_->fetch(std::move(r)));
}

// The values go along only here; status, cancel and resume work from the RegulatoryRequest alone.
QCoro::Task<RegulatoryResult> ApiClient::createRequirementGroup(RegulatoryRequest request, Json values) {
    co_return co_await RegulatorySubmissionApi(*http_).submit(std::move(request), std::move(values));
}

QCoro::Task<std::optional<RegulatoryResult>> ApiClient::getRegulatorySubmission(RegulatoryRequest request) {
    co_return co_await RegulatorySubmissionApi(*http_).status(std::move(request));
}

QCoro::Task<RegulatoryResult> ApiClient::cancelRegulatorySubmission(RegulatoryRequest request) {
    co_return co_await RegulatorySubmissionApi(*http_).cancel(std::move(request));
}

QCoro::Task<RegulatoryResult> ApiClient::resumeRegulatorySubmission(RegulatoryRequest request) {
    co_return co_await RegulatorySubmissionApi(*http_).resume(std::move(request));
}

QCoro::Task<std::optional<NumberRelease>> ApiClient::getNumberRelease(NumberReleaseTarget target) {
    co_return co_await NumberReleaseApi(*http_).status(std::move(target));
}

QCoro::Task<NumberReleaseSchedule> ApiClient::getNumberReleaseSchedule(NumberReleaseTarget target) {
    co_return co_await NumberReleaseApi(*http_).preview(std::move(target));
}

// Takes a NumberReleaseSchedule, the type that getNumberReleaseSchedule returns, so the preview is
// fetched first. The key comes from the caller, who has to pass the same one again when repeating
// the call; restoreRentedNumber derives its own.
QCoro::Task<NumberReleaseSchedule> ApiClient::scheduleNumberRelease(NumberReleaseTarget target,
                                                                    NumberReleaseSchedule preview,
                                                                    QString idempotencyKey) {
    co_return co_await NumberReleaseApi(*http_).schedule(std::move(target), std::move(preview),
                                                         std::move(idempotencyKey));
}

QCoro::Task<NumberRestoreStatus> ApiClient::restoreRentedNumber(QString purchaseId, QString generation) {
    // Runs before anything is sent, since the id goes into both the path and the key. An id such
    // as "pur/1", one of 129 characters, or an empty generation ends here.
    if (!validNumberPurchaseId(std::optional<QString>(purchaseId)) || generation.isEmpty()) {
        throw FormatException(QStringLiteral("Missing rental assignment"));
    }
    // The key is built from the purchase and its generation, so repeating the same restore sends
    // the same key without the caller having to store one.
    const RequestOptions options = fundedRequestOptions(numberRestoreKey(purchaseId, generation));
    http::Request req = withBody(request("POST", apiPath(u"/me/numbers/{}/restore", purchaseId)),
                                 Json{{"generation", sstr(generation)}});
    // Has to come before req is moved into fetch, or the request would go out without its
    // idempotency-key header.
    options.applyTo(req);
    const http::Response response = co_await http_->fetch(std::move(req));
    // A successful status is not enough: the answer must also name the purchase that was asked
    // for. A 201, an empty body or "pur_2" in reply to "pur_1" all fail. The is_object test comes
    // first so that fields are looked up only in an object, and a missing id compares unequal.
    const bool verified = (response.statusCode == 200 || response.statusCode == 202) &&
                          response.body.is_object() &&
                          wire::textAt(response.body, "purchase_id") == std::optional<QString>(purchaseId);
    if (!verified) {
        throw FormatException(QStringLiteral("Unverified number restoration"));
    }
    const auto status = wire::textAt(response.body, "status");
    // A missing status and an unknown one both end as nullopt, so a single check covers them.
    const auto restored = status ? numberRestoreStatusFromWire(*status) : std::nullopt;
    if (!restored) {
        throw FormatException(QStringLiteral("Unknown number restoration status"));
    }
    co_return *restored;
}

} // namespace velquin
