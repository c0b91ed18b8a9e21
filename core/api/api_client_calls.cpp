// Calls, conversations, text messages and contacts.
#include "core/api/api_client.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/api/call_quote_api.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"

namespace velquin {

using namespace api_detail;

namespace {

Json contactBody(const QString& email, const QString& firstName, const QString& lastName,
                 const QString& phone) {
    Json body{{"first_name", sstr(firstName)}};
    putIfNonEmpty(body, "last_name", lastName);
    if (!phone.isEmpty()) {
        body["phone_number"] = {{"number", sstr(phone)}, {"label", "mobile"}};
    }
    if (!email.isEmpty()) {
        body["email"] = {{"address", sstr(email)}, {"label", "personal"}};
    }
    return body;
}

bool isUsableSmsQuote(const Json& quote) {
    if (wire::textAt(quote, "service") != std::optional<QString>(QStringLiteral("sms"))) {
        return false;
    }
    const auto estimated = wire::integerAt(quote, "estimated_credits", INT64_MIN, INT64_MAX);
    const auto minimum = wire::integerAt(quote, "minimum_required_credits", INT64_MIN, INT64_MAX);
    const auto version = wire::textAt(quote, "price_version");
    const auto expiresAt = wire::utcDateTimeAt(quote, "expires_at");
    return estimated && minimum && version && !version->isEmpty() && expiresAt &&
           *expiresAt > Clock::instance().now() && *estimated >= *minimum;
}

Json recordingBody(const QString& callId) {
    return {{"callSid", sstr(callId)}};
}

} // namespace

QCoro::Task<Json> ApiClient::getCallHistory(std::optional<QString> cursor) {
    Query query{{QStringLiteral("limit"), QStringLiteral("30")}};
    addIfGiven(query, "cursor", cursor);
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/call-history"), query)));
}

QCoro::Task<std::optional<double>> ApiClient::getRate(QString destination, std::optional<QString> source) {
    // The keypad just shows no rate: nothing of this exchange may fail the caller.
    try {
        Query query{{QStringLiteral("destination"), destination}};
        addIfGiven(query, "source", source);
        const http::Response response = co_await http_->fetch(request("GET", QStringLiteral("/rate"), query));
        if (response.body.is_object()) {
            const auto it = response.body.find("credits");
            if (it != response.body.end() && it->is_number()) {
                co_return it->get<double>();
            }
        }
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<Json> ApiClient::getAINumbers() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/ai-numbers"))));
}

QCoro::Task<Json> ApiClient::triggerRecording(QString callId) {
    co_return objectBody(co_await http_->fetch(
        withBody(request("POST", QStringLiteral("/call/record")), recordingBody(callId))));
}

QCoro::Task<Json> ApiClient::pauseRecording(QString callId) {
    co_return objectBody(co_await http_->fetch(
        withBody(request("POST", QStringLiteral("/call/record-pause")), recordingBody(callId))));
}

QCoro::Task<Json> ApiClient::stopRecording(QString callId) {
    co_return objectBody(co_await http_->fetch(
        withBody(request("POST", QStringLiteral("/call/record-stop")), recordingBody(callId))));
}

QCoro::Task<Json> ApiClient::getConversations(std::optional<QString> actor, std::optional<QString> cursor,
                                              std::optional<QString> type) {
    Query query{{QStringLiteral("limit"), QStringLiteral("20")}};
    addIfGiven(query, "cursor", cursor);
    addIfGiven(query, "type", type);
    addIfGiven(query, "actor", actor);
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/conversations"), query)));
}

QCoro::Task<Json> ApiClient::getConversation(QString conversationId) {
    http::Request req = request("GET", apiPath(u"/me/conversations/{}", conversationId));
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::searchConversations(ConversationSearchQuery q) {
    Query query;
    addIfNonEmpty(query, "q", q.query);
    addIfNonEmpty(query, "type", q.type);
    addIfNonEmpty(query, "actor", q.actor);
    addIfNonEmpty(query, "topic", q.topic);
    addIfNonEmpty(query, "sentiment", q.sentiment);
    addIfNonEmpty(query, "date_from", q.dateFrom);
    addIfNonEmpty(query, "date_to", q.dateTo);
    query.append({QStringLiteral("limit"), QStringLiteral("20")});
    addIfNonEmpty(query, "cursor", q.cursor);
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/conversations/search"), query)));
}

QCoro::Task<Json> ApiClient::getLiveTranscript(QString conversationId, qint64 since) {
    Query query;
    if (since >= 1) {
        query.append({QStringLiteral("since"), QString::number(since)});
    }
    http::Request req =
        request("GET", apiPath(u"/me/conversations/{}/live-transcript", conversationId), query);
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::askConversation(QString conversationId, QString question,
                                             std::optional<QString> requestId) {
    const RequestOptions options = fundedRequestOptions(requestId);
    http::Request r = withBody(request("POST", apiPath(u"/me/conversations/{}/ask", conversationId)),
                               {{"question", sstr(question)}});
    options.applyTo(r);
    co_return objectBody(co_await http_->fetch(std::move(r)));
}

QCoro::Task<void> ApiClient::deleteConversation(QString conversationId) {
    http::Request req = request("DELETE", apiPath(u"/me/conversations/{}", conversationId));
    co_await http_->fetch(std::move(req));
}

QCoro::Task<Json> ApiClient::getSMSConversations() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/sms"))));
}

QCoro::Task<Json> ApiClient::getSMSMessages(QString peerPhone, std::optional<QString> cursor) {
    Query query{{QStringLiteral("limit"), QStringLiteral("50")}};
    addIfGiven(query, "cursor", cursor);
    http::Request req = request("GET", apiPath(u"/me/sms/{}", peerPhone), query);
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::getSMSQuote(QString from, QString text, QString to) {
    http::Request r =
        withBody(request("POST", QStringLiteral("/me/billing/quote")),
                 {{"service", "sms"}, {"from", sstr(from)}, {"to", sstr(to)}, {"text", sstr(text)}});
    r.acceptedStatuses.insert(402);
    http::Response response = co_await http_->fetch(std::move(r));
    if (response.statusCode != 200 && response.statusCode != 402) {
        throw http::HttpFailure(response.request, response, http::FailureKind::BadResponse,
                                QStringLiteral("Unexpected quote status %1").arg(response.statusCode));
    }
    const Json quote = objectBody(response);
    if (const auto it = quote.find("code");
        it != quote.end() && !it->is_null() && !(it->is_string() && it->get<std::string>().empty())) {
        co_return quote;
    }
    if (!isUsableSmsQuote(quote)) {
        throw FormatException(QStringLiteral("Unconfirmed SMS quote"));
    }
    co_return quote;
}

QCoro::Task<Json> ApiClient::sendSMS(QString messageText, QString from, std::optional<QString> requestId,
                                     QString to) {
    const RequestOptions options = fundedRequestOptions(requestId);
    http::Request r = withBody(request("POST", QStringLiteral("/me/sms")),
                               {{"to", sstr(to)}, {"body", sstr(messageText)}, {"from", sstr(from)}});
    options.applyTo(r);
    co_return objectBody(co_await http_->fetch(std::move(r)));
}

QCoro::Task<Json> ApiClient::getSMSRequestResult(QString requestId) {
    http::Request req = request("GET", apiPath(u"/me/sms/requests/{}", requestId));
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::getContacts(int limit, std::optional<QString> cursor,
                                         std::optional<QDateTime> updatedSince) {
    Query query{{QStringLiteral("limit"), QString::number(limit)}};
    addIfGiven(query, "cursor", cursor);
    if (updatedSince) {
        query.append({QStringLiteral("updated_since"), updatedSince->toUTC().toString(Qt::ISODateWithMs)});
    }
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/contacts"), query)));
}

QCoro::Task<Json> ApiClient::getContact(QString contactId) {
    http::Request req = request("GET", apiPath(u"/me/contacts/{}", contactId));
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::createContact(QString email, QString firstName, QString lastName,
                                           QString phone) {
    co_return objectBody(co_await http_->fetch(withBody(request("POST", QStringLiteral("/me/contacts")),
                                                        contactBody(email, firstName, lastName, phone))));
}

QCoro::Task<Json> ApiClient::updateContact(QString contactId, QString email, QString firstName,
                                           QString lastName, QString phone) {
    http::Request req = withBody(request("PUT", apiPath(u"/me/contacts/{}", contactId)),
                                 contactBody(email, firstName, lastName, phone));
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::deleteContact(QString contactId) {
    http::Request req = request("DELETE", apiPath(u"/me/contacts/{}", contactId));
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<CallQuote> ApiClient::getCallQuote(CallQuoteTarget target, CancelTokenPtr cancelToken) {
    co_return co_await CallQuoteApi(*http_).quote(std::move(target), std::move(cancelToken));
}

} // namespace velquin
