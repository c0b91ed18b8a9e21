// Receptionist, voice and voicemail.
#include "core/api/api_client.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/api/receptionist_result_api.h"

namespace velquin {

using namespace api_detail;

QCoro::Task<Json> ApiClient::listInboundAgents() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/inbound-agents"))));
}

QCoro::Task<Json> ApiClient::getInboundAgent(QString agentId) {
    http::Request req = request("GET", apiPath(u"/me/inbound-agents/{}", agentId));
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<std::optional<Json>> ApiClient::getInboundAgentByDID(QString phone) {
    std::optional<http::Response> response;
    try {
        http::Request req = request("GET", apiPath(u"/me/inbound-agents/by-did/{}", phone));
        response = co_await http_->fetch(std::move(req));
    } catch (const http::HttpFailure& failure) {
        if (failure.statusCode() != 404) {
            throw;
        }
    }
    if (!response) {
        co_return std::nullopt;
    }
    co_return objectBody(*response);
}

QCoro::Task<Json> ApiClient::updateInboundAgent(QString agentId, Json update) {
    http::Request req =
        withBody(request("PUT", apiPath(u"/me/inbound-agents/{}", agentId)), std::move(update));
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<void> ApiClient::setInboundAgentEnabled(QString agentId, bool enabled) {
    http::Request req = withBody(request("PATCH", apiPath(u"/me/inbound-agents/{}/enabled", agentId)),
                                 {{"enabled", enabled}});
    co_await http_->fetch(std::move(req));
}

QCoro::Task<void> ApiClient::deleteInboundAgent(QString agentId) {
    http::Request req = request("DELETE", apiPath(u"/me/inbound-agents/{}", agentId));
    co_await http_->fetch(std::move(req));
}

QCoro::Task<Json> ApiClient::listInboundAgentTemplates(std::optional<QString> category) {
    Query query;
    addIfGiven(query, "category", category);
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/inbound-agent-templates"), query)));
}

QCoro::Task<Json> ApiClient::cloneInboundAgentTemplate(QString templateId, QString businessName,
                                                       QString phone) {
    Json body{{"did_phone_e164", sstr(phone)}};
    putIfNonEmpty(body, "business_name", businessName);
    http::Request req =
        withBody(request("POST", apiPath(u"/me/inbound-agent-templates/{}/clone", templateId)), body);
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<QString> ApiClient::regenerateInboundAgentWebhookSecret(QString agentId) {
    http::Request req = request("POST", apiPath(u"/me/inbound-agents/{}/regenerate-webhook-secret", agentId));
    const Json answer = objectBody(co_await http_->fetch(std::move(req)));
    co_return wire::optTextAt(answer, "secret").value_or(QString());
}

QCoro::Task<Json> ApiClient::getReceptionistActivationQuote(QString agentId) {
    http::Request r = request("GET", apiPath(u"/me/inbound-agents/{}/activation-quote", agentId));
    r.acceptedStatuses.insert(402);
    http::Response response = co_await http_->fetch(std::move(r));
    if (response.statusCode != 200 && response.statusCode != 402) {
        throw http::HttpFailure(response.request, response, http::FailureKind::BadResponse,
                                QStringLiteral("Unexpected quote status %1").arg(response.statusCode));
    }
    co_return objectBody(response);
}

QCoro::Task<Json> ApiClient::listRecordingOptOuts() {
    const Json answer =
        objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/recording-optouts"))));
    co_return wire::optListAt(answer, "entries").value_or(Json::array());
}

QCoro::Task<void> ApiClient::deleteRecordingOptOut(QString phone) {
    http::Request req = request("DELETE", apiPath(u"/me/recording-optouts/{}", phone));
    co_await http_->fetch(std::move(req));
}

QCoro::Task<Json> ApiClient::getAIModels(QString service) {
    http::Request req =
        request("GET", QStringLiteral("/me/ai-models"), {{QStringLiteral("service"), service}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::getVoiceRecognitionSample() {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/voice-recognition/sample"))));
}

QCoro::Task<Json> ApiClient::uploadVoiceRecognitionSample(QString filePath) {
    http::Request r = request("POST", QStringLiteral("/me/voice-recognition/upload"));
    r.multipart = fileUpload(filePath, QString());
    co_return objectBody(co_await http_->fetch(std::move(r)));
}

QCoro::Task<void> ApiClient::deleteVoiceRecognitionSample() {
    co_await http_->fetch(request("DELETE", QStringLiteral("/me/voice-recognition/sample")));
}

QCoro::Task<Json> ApiClient::getVoicemailGreeting() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/voicemail/greeting"))));
}

QCoro::Task<Json> ApiClient::uploadVoicemailGreeting(QString filePath) {
    http::Request r = request("POST", QStringLiteral("/me/voicemail/upload"));
    r.multipart = fileUpload(filePath, QString());
    co_return objectBody(co_await http_->fetch(std::move(r)));
}

QCoro::Task<Json> ApiClient::generateVoicemailGreeting(std::optional<QString> requestId) {
    const RequestOptions options = fundedRequestOptions(requestId);
    const QString key = options.headers.valueOr(kIdempotencyKeyHeader);
    http::Request r = withBody(request("POST", QStringLiteral("/me/voicemail/generate")), Json::object());
    options.applyTo(r);
    const http::Response response = co_await http_->fetch(std::move(r));
    Json answer = objectBody(response);
    verifyGreetingMutationIdentity(response.headers, key);
    answer["request_id"] = sstr(key);
    co_return answer;
}

QCoro::Task<Json> ApiClient::getVoicemailGreetingRequest(QString requestId) {
    const RequestOptions options = fundedRequestOptions(requestId);
    http::Request r = request("GET", apiPath(u"/me/voicemail/requests/{}", requestId));
    options.applyTo(r);
    const http::Response response = co_await http_->fetch(std::move(r));
    co_return verifyGreetingRequestIdentity(objectBody(response), requestId);
}

QCoro::Task<Json> ApiClient::recoverDefaultVoicemailGreeting() {
    const RequestOptions options = fundedRequestOptions(defaultGreetingRequestId);
    http::Request r = request("POST", QStringLiteral("/me/voicemail/default/recover"));
    options.applyTo(r);
    const http::Response response = co_await http_->fetch(std::move(r));
    verifyGreetingMutationIdentity(response.headers, defaultGreetingRequestId);
    co_return objectBody(response);
}

QCoro::Task<ReceptionistCallResult> ApiClient::getReceptionistCallResult(ReceptionistResultTarget target,
                                                                         CancelTokenPtr cancelToken) {
    co_return co_await ReceptionistResultApi(*http_).read(std::move(target), std::move(cancelToken));
}

} // namespace velquin
