/*
 * Looks up a number order and submits it when the service does not know it. Both coroutines build
 * their request with orderRequest, send it through fetchJournaled and turn an accepted answer into
 * a result with decode. An HTTP failure ends as an unknown order, a cancelled result or a
 * NumberOrderRejected, and otherwise is thrown on unchanged. The client is held by reference, so
 * it must outlive the tasks.
 */
#include "core/api/number_order_api.h"

#include "core/api/api_path.h"
#include "core/api/journaled_request.h"
#include "core/models/prepaid_refusal.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"

namespace velquin {

namespace {

// The last text is the error for an answer that does not carry this header.
const JournalProtocol kProtocol{QStringLiteral("X-Number-Order-Protocol"), QStringLiteral("prepaid-v1"),
                                QStringLiteral("Server number-order contract is unavailable")};

http::Request orderRequest(const http::HttpClient& client, const NumberOrderRequest& order, QString method,
                           QString path) {
    return journaledRequestOn(client, kProtocol, order.apiBaseUrl(), order.requestId(),
                              QStringLiteral("Original API environment changed"), std::move(method),
                              std::move(path));
}

// Headers and key are verified before the body is read, and the body is then checked against the
// order itself.
NumberOrderResult decode(const http::Response& response, const NumberOrderRequest& order) {
    verifyJournaledAnswer(kProtocol, response, order.requestId(),
                          QStringLiteral("Missing original number-order result"));
    return NumberOrderResult::fromJson(response.body, order);
}

// True when the refusal settles the order. The code is optional, so it is tested before it is
// dereferenced; what matches neither list here is left to the shared prepaid rule.
bool isDefinitiveRefusal(int status, const Json& body) {
    const auto code = wire::textAt(body, "code");
    if (status == 400 && code == QStringLiteral("invalid_number_order")) {
        return true;
    }
    if (status == 403 && code &&
        (*code == QLatin1String("subscription_required") || *code == QLatin1String("did_limit_reached") ||
         *code == QLatin1String("did_slot_cooldown"))) {
        return true;
    }
    return isDefinitivePreAdmissionRefusal(status, body,
                                           {PrepaidRefusalKind::insufficientCredits,
                                            PrepaidRefusalKind::fundsReserved,
                                            PrepaidRefusalKind::pricingUnavailable});
}

// The coroutines hold the HTTP client, not the api object, so a temporary
// NumberOrderApi may be awaited safely.
QCoro::Task<std::optional<NumberOrderResult>> statusOn(http::HttpClient& client, NumberOrderRequest order,
                                                       CancelTokenPtr cancelToken) {
    http::Request request = orderRequest(client, order, QStringLiteral("GET"),
                                         apiPath(u"/me/numbers/orders/{}", order.requestId()));
    request.query.append({QStringLiteral("phone_number"), order.phoneNumber()});

    auto sending = fetchJournaled(client, std::move(request), cancelToken);
    auto [response, failure] = co_await sending;
    if (response) {
        // Other success codes arrive here as responses too; a 201, for instance, is refused even
        // with a valid body.
        if (response->statusCode != 200) {
            throw FormatException(QStringLiteral("Invalid order status"));
        }
        co_return decode(*response, order);
    }
    // With no response the failure is set, so dereferencing it is valid.
    if (journalNotFound(kProtocol, *failure, QStringLiteral("number_order_not_found"))) {
        co_return std::nullopt;
    }
    throw *failure;
}

QCoro::Task<NumberOrderResult> submitOn(http::HttpClient& client, NumberOrderRequest order,
                                        CancelTokenPtr cancelToken) {
    {
        // Just an unknown order leads on to the POST. If this read throws, the exception leaves
        // submitOn and nothing is posted.
        auto statusTask = statusOn(client, order, cancelToken);
        std::optional<NumberOrderResult> known = co_await statusTask;
        // A known order is never sent again, whatever its state.
        if (known) {
            co_return std::move(*known);
        }
    }
    http::Request request =
        orderRequest(client, order, QStringLiteral("POST"), QStringLiteral("/me/numbers/order"));
    request.body = Json{{"phone_number", sstr(order.phoneNumber())}};

    auto sending = fetchJournaled(client, std::move(request), cancelToken);
    auto [response, failure] = co_await sending;
    if (response) {
        NumberOrderResult result = decode(*response, order);
        // The status code must agree with the body: pending goes with 202, any other status with
        // 200.
        const int expected = result.status == QLatin1String("pending") ? 202 : 200;
        if (response->statusCode != expected) {
            throw FormatException(QStringLiteral("Inconsistent number-order acknowledgement"));
        }
        co_return result;
    }
    const Json* body = failure->jsonObjectBody();
    if (body) {
        const auto& answer = *failure->response();
        // A cancelled order can come with an error status such as 409. It passes the same checks
        // as a success, and if it is not terminal the failure is thrown below.
        if (wire::textAt(*body, "status") == QStringLiteral("cancelled")) {
            NumberOrderResult result = decode(answer, order);
            if (result.isTerminal()) {
                co_return result;
            }
        } else if (isDefinitiveRefusal(answer.statusCode, *body)) {
            // A refusal is final only from a service that speaks the protocol. Otherwise this
            // throws a FormatException and the caller gets no NumberOrderRejected.
            verifyJournalProtocol(kProtocol, answer.headers);
            throw NumberOrderRejected(order, wire::textAt(*body, "code").value_or(QString()),
                                      wire::textAt(*body, "reason"),
                                      wire::dateTimeAt(*body, "did_next_slot_available_at"));
        }
    }
    throw *failure;
}

} // namespace

QCoro::Task<std::optional<NumberOrderResult>> NumberOrderApi::status(NumberOrderRequest request,
                                                                     CancelTokenPtr cancelToken) {
    return statusOn(client_, std::move(request), cancelToken);
}

QCoro::Task<NumberOrderResult> NumberOrderApi::submit(NumberOrderRequest request,
                                                      CancelTokenPtr cancelToken) {
    return submitOn(client_, std::move(request), cancelToken);
}

} // namespace velquin
