// Receptionist, voice and voicemail.
#include "core/api/api_client.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/api/receptionist_result_api.h"
#include "core/utils/format_exception.h"

namespace velquin {

using namespace api_detail;

QCoro::Task<Json> ApiClient::listInboundAgents(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/inbound-agents")), cancelToken));
}

QCoro::Task<Json> ApiClient::getInboundAgent(QString agentId, CancelTokenPtr cancelToken) {
    http::Request req = request("GET", apiPath(u"/me/inbound-agents/{}", agentId));
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

// Looks an agent up by its number and takes 404 as "no agent", giving nullopt. Other failures,
// such as a 500, pass through, and a successful answer that is no object throws.
QCoro::Task<std::optional<Json>> ApiClient::getInboundAgentByDID(QString phone, CancelTokenPtr cancelToken) {
    // Kept outside the try block so that the body is checked after it; the handler then sees
    // failures of the request and nothing from objectBody.
    std::optional<http::Response> response;
    try {
        http::Request req = request("GET", apiPath(u"/me/inbound-agents/by-did/{}", phone));
        response = co_await http_->fetch(std::move(req), cancelToken);
    } catch (const http::HttpFailure& failure) {
        // A bare throw passes on the same exception with its status and message intact.
        if (failure.statusCode() != 404) {
            throw;
        }
    }
    // Empty here means that a 404 was caught above, as every other failure has left the function.
    if (!response) {
        co_return std::nullopt;
    }
    co_return objectBody(*response);
}

QCoro::Task<Json> ApiClient::updateInboundAgent(QString agentId, Json update, CancelTokenPtr cancelToken) {
    http::Request req =
        withBody(request("PUT", apiPath(u"/me/inbound-agents/{}", agentId)), std::move(update));
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

// Does the same PUT as the Json overload, but takes a body the caller has already serialised and
// hands it to withText without parsing it here.
QCoro::Task<Json> ApiClient::updateInboundAgent(QString agentId, QByteArray updateText,
                                                CancelTokenPtr cancelToken) {
    http::Request req =
        withText(request("PUT", apiPath(u"/me/inbound-agents/{}", agentId)), std::move(updateText));
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<void> ApiClient::setInboundAgentEnabled(QString agentId, bool enabled,
                                                    CancelTokenPtr cancelToken) {
    http::Request req = withBody(request("PATCH", apiPath(u"/me/inbound-agents/{}/enabled", agentId)),
                                 {{"enabled", enabled}});
    co_await http_->fetch(std::move(req), cancelToken);
}

QCoro::Task<void> ApiClient::deleteInboundAgent(QString agentId, CancelTokenPtr cancelToken) {
    http::Request req = request("DELETE", apiPath(u"/me/inbound-agents/{}", agentId));
    co_await http_->fetch(std::move(req), cancelToken);
}

QCoro::Task<Json> ApiClient::listInboundAgentTemplates(std::optional<QString> category,
                                                       CancelTokenPtr cancelToken) {
    Query query;
    // nullopt adds no parameter, while an empty text is sent as an empty category. The two are
    // different requests.
    addIfGiven(query, "category", category);
    co_return objectBody(co_await http_->fetch(
        request("GET", QStringLiteral("/me/inbound-agent-templates"), query), cancelToken));
}

QCoro::Task<Json> ApiClient::cloneInboundAgentTemplate(QString templateId, QString businessName,
                                                       QString phone, CancelTokenPtr cancelToken) {
    Json body{{"did_phone_e164", sstr(phone)}};
    // Unlike the category filter, an empty business name is left out: the body is then
    // did_phone_e164 alone.
    putIfNonEmpty(body, "business_name", businessName);
    http::Request req =
        withBody(request("POST", apiPath(u"/me/inbound-agent-templates/{}/clone", templateId)), body);
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<QString> ApiClient::regenerateInboundAgentWebhookSecret(QString agentId,
                                                                    CancelTokenPtr cancelToken) {
    http::Request req = request("POST", apiPath(u"/me/inbound-agents/{}/regenerate-webhook-secret", agentId));
    const Json answer = objectBody(co_await http_->fetch(std::move(req), cancelToken));
    // The old secret is revoked already; an answer without the new one is a failure.
    QString secret = wire::optTextAt(answer, "secret").value_or(QString());
    // Catches an absent and an empty secret. One of another type, such as 12, has already thrown
    // JsonTypeError in optTextAt.
    if (secret.isEmpty())
        throw FormatException(QStringLiteral("Regenerated webhook secret missing"));
    co_return secret;
}

// A 402 counts as an answer here because its body is a quote as well. The status is not passed on,
// so the caller has to tell the two cases apart from the body, for example by its code field.
QCoro::Task<Json> ApiClient::getReceptionistActivationQuote(QString agentId, CancelTokenPtr cancelToken) {
    http::Request r = request("GET", apiPath(u"/me/inbound-agents/{}/activation-quote", agentId));
    // Another 2xx is a failure, reported through the client's failure handling.
    r.onlyStatuses = std::set<int>{200, 402};
    http::Response response = co_await http_->fetch(std::move(r), cancelToken);
    co_return objectBody(response);
}

// Unwraps the list under "entries". A missing or null list becomes [], and a value that is no list
// throws. The elements are not checked: [{"phone":"+1"},"raw"] comes back as it is, so callers
// must allow for odd entries.
QCoro::Task<Json> ApiClient::listRecordingOptOuts(CancelTokenPtr cancelToken) {
    const Json answer = objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/recording-optouts")), cancelToken));
    co_return wire::optListAt(answer, "entries").value_or(Json::array());
}

QCoro::Task<void> ApiClient::deleteRecordingOptOut(QString phone, CancelTokenPtr cancelToken) {
    // apiPath encodes the number for the path: +15550100 is sent as %2B15550100.
    http::Request req = request("DELETE", apiPath(u"/me/recording-optouts/{}", phone));
    co_await http_->fetch(std::move(req), cancelToken);
}

QCoro::Task<Json> ApiClient::getAIModels(QString service, CancelTokenPtr cancelToken) {
    http::Request req =
        request("GET", QStringLiteral("/me/ai-models"), {{QStringLiteral("service"), service}});
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<Json> ApiClient::getVoiceRecognitionSample(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/voice-recognition/sample")), cancelToken));
}

QCoro::Task<Json> ApiClient::uploadVoiceRecognitionSample(QString filePath, CancelTokenPtr cancelToken) {
    http::Request r = request("POST", QStringLiteral("/me/voice-recognition/upload"));
    // Built before the fetch, so a file that isn't there fails without a request, as in
    // uploadVoicemailGreeting.
    r.multipart = fileUpload(filePath, QString());
    co_return objectBody(co_await http_->fetch(std::move(r), cancelToken));
}

QCoro::Task<void> ApiClient::deleteVoiceRecognitionSample(CancelTokenPtr cancelToken) {
    co_await http_->fetch(request("DELETE", QStringLiteral("/me/voice-recognition/sample")), cancelToken);
}

QCoro::Task<Json> ApiClient::getVoicemailGreeting(CancelTokenPtr cancelToken) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/voicemail/greeting")), cancelToken));
}

QCoro::Task<Json> ApiClient::uploadVoicemailGreeting(QString filePath, CancelTokenPtr cancelToken) {
    http::Request r = request("POST", QStringLiteral("/me/voicemail/upload"));
    r.multipart = fileUpload(filePath, QString());
    co_return objectBody(co_await http_->fetch(std::move(r), cancelToken));
}

// Starts a generation under an idempotency key: the caller's requestId, or a fresh one for
// nullopt. An ill-formed id such as "bad id" throws ArgumentError before anything is sent. The key
// comes back as request_id, which getVoicemailGreetingRequest takes to look the result up.
QCoro::Task<Json> ApiClient::generateVoicemailGreeting(std::optional<QString> requestId,
                                                       CancelTokenPtr cancelToken) {
    const RequestOptions options = fundedRequestOptions(requestId);
    // Read back from the options because, for nullopt, the fresh key exists nowhere else. The same
    // value is sent, verified and returned.
    const QString key = options.headers.valueOr(kIdempotencyKeyHeader);
    http::Request r = withBody(request("POST", QStringLiteral("/me/voicemail/generate")), Json::object());
    options.applyTo(r);
    const http::Response response = co_await http_->fetch(std::move(r), cancelToken);
    Json answer = objectBody(response);
    // The response headers must echo the key that was sent. With "g-1" sent, an answer without the
    // header or with "g-2" throws FormatException instead of being taken for this request's
    // result.
    verifyGreetingMutationIdentity(response.headers, key);
    // Replaces whatever request_id the body held, so an answer that says "other" is still returned
    // with the verified key.
    answer["request_id"] = sstr(key);
    co_return answer;
}

// Here the identity is proved by the body, not by a header: asking for "g-1" and getting
// request_id "g-9" throws. The id goes out twice, in the path and as the idempotency key.
QCoro::Task<Json> ApiClient::getVoicemailGreetingRequest(QString requestId, CancelTokenPtr cancelToken) {
    const RequestOptions options = fundedRequestOptions(requestId);
    http::Request r = request("GET", apiPath(u"/me/voicemail/requests/{}", requestId));
    options.applyTo(r);
    const http::Response response = co_await http_->fetch(std::move(r), cancelToken);
    co_return verifyGreetingRequestIdentity(objectBody(response), requestId);
}

QCoro::Task<Json> ApiClient::recoverDefaultVoicemailGreeting(CancelTokenPtr cancelToken) {
    // A fixed key instead of a fresh one, so repeated recoveries all carry the same identity.
    const RequestOptions options = fundedRequestOptions(defaultGreetingRequestId);
    http::Request r = request("POST", QStringLiteral("/me/voicemail/default/recover"));
    options.applyTo(r);
    const http::Response response = co_await http_->fetch(std::move(r), cancelToken);
    // Comes before the shape check, so an answer without the echoed key is reported as an identity
    // failure even if its body is wrong too. No request_id is added to the result.
    verifyGreetingMutationIdentity(response.headers, defaultGreetingRequestId);
    co_return objectBody(response);
}

QCoro::Task<ReceptionistCallResult> ApiClient::getReceptionistCallResult(ReceptionistResultTarget target,
                                                                         CancelTokenPtr cancelToken) {
    // The temporary ReceptionistResultApi lives until the whole co_await expression is done, so
    // read can use it while suspended. Storing the task and awaiting it in a later statement would
    // end that lifetime too early.
    co_return co_await ReceptionistResultApi(*http_).read(std::move(target), std::move(cancelToken));
}

} // namespace velquin
