/*
 * Turns each plan-change operation into one HTTP request and reads the reply into a typed result.
 * Most operations go through capture, which makes a refused answer an ordinary value, and then
 * success, which accepts a 2xx object and throws for the rest. The operations that yield a
 * ChangeResult pass through changeResult instead, where one kind of 402 counts as a result.
 * Reading the subscriptions skips both steps, so its failures stay those of the HTTP client. The
 * object keeps only a reference to that client, which must outlive it and its running tasks.
 */
#include "core/api/subscription_change_api.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/models/subscriptions.h"
#include "core/utils/format_exception.h"

namespace velquin {

using namespace api_detail;

namespace {

// Sent as the query of every operation that takes a platform; keepNumbers and
// cancelOverlappingStripePlan do without it.
Query platformQuery(PlanChangePlatform platform) {
    return {{QStringLiteral("platform"), wireName(platform)}};
}

// Sent as written, so the body keeps its keys in the record's order.
http::Request withOrderedBody(http::Request request, const OrderedJson& body) {
    // The text is dumped from OrderedJson here because the plain Json type sorts its keys, which
    // would lose the record's order.
    return withText(std::move(request), QByteArray::fromStdString(body.dump()));
}

} // namespace

QCoro::Task<SubscriptionChangeApi::Answer> SubscriptionChangeApi::capture(http::Request request,
                                                                          CancelTokenPtr cancelToken) {
    std::optional<Answer> refused;
    try {
        auto fetch = client_.fetch(std::move(request), cancelToken);
        const http::Response response = co_await fetch;
        co_return Answer{response.statusCode, response.body};
    } catch (const http::HttpFailure& failure) {
        // Without a response there is no status or body to judge, so the client's failure goes on
        // to the caller unchanged. With one, for example a 409, the answer is returned and success
        // later turns it into the plan-change exception.
        if (!failure.response()) {
            throw;
        }
        refused = Answer{failure.response()->statusCode, failure.response()->body};
    }
    co_return *refused;
}

Json SubscriptionChangeApi::success(const Answer& answer) {
    // Both ends count: 200 and 299 pass, 300 does not. A missing status fails the first test and
    // ends as a refusal, so the optional is not read while empty.
    if (answer.status && *answer.status >= 200 && *answer.status <= 299) {
        // Checked before any model parses the body, so a 2xx array or null gives this one error
        // instead of a parser's own.
        if (!answer.body.is_object()) {
            throw FormatException(QStringLiteral("Invalid plan change answer"));
        }
        return answer.body;
    }
    throw PlanChangeApiException::fromResponse(answer.status, answer.body);
}

QCoro::Task<ChangeResult> SubscriptionChangeApi::changeResult(http::Request request,
                                                              PlanChangePlatform platform,
                                                              CancelTokenPtr cancelToken) {
    // Lists 402 among the statuses this request accepts. The code below reads only the captured
    // Answer, so it works the same whether the 402 came back as a response or as a failure.
    request.acceptedStatuses.insert(402);
    auto sent = capture(std::move(request), std::move(cancelToken));
    const Answer answer = co_await sent;
    // A 402 is an answer only when it asks for the payment to be confirmed.
    if (answer.status == 402 && answer.body.is_object() &&
        BillingJson::string(wire::valueAt(answer.body, "state")) ==
            QLatin1String("payment_action_required")) {
        co_return changeResultFromJson(answer.body, platform);
    }
    // Any other 402 lands here and, being outside 200 to 299, makes success throw. For example, a
    // 402 whose state is "declined" becomes PlanChangeApiException, while
    // "payment_action_required" has already returned above.
    co_return changeResultFromJson(success(answer), platform);
}

QCoro::Task<Json> SubscriptionChangeApi::subscriptions(PlanChangePlatform platform,
                                                       CancelTokenPtr cancelToken) {
    // Calls the client directly instead of capture, so a refused status arrives as the client's
    // exception, not as PlanChangeApiException.
    auto fetch = client_.fetch(request("GET", QStringLiteral("/me/subscriptions"), platformQuery(platform)),
                               cancelToken);
    const http::Response response = co_await fetch;
    // Must come before jsonForPlatform, which is handed the body as an object to narrow to one
    // platform.
    if (!response.body.is_object()) {
        throw FormatException(QStringLiteral("Invalid subscriptions answer"));
    }
    co_return SubscriptionsData::jsonForPlatform(response.body, platform);
}

QCoro::Task<ChangeOptions> SubscriptionChangeApi::changeOptions(QString group, PlanChangePlatform platform,
                                                                CancelTokenPtr cancelToken) {
    auto sent = capture(
        request("GET", apiPath(u"/me/subscription/{}/change-options", group), platformQuery(platform)),
        cancelToken);
    const Answer answer = co_await sent;
    // The platform is used twice, as the query and again when parsing, so both must come from the
    // same argument.
    co_return ChangeOptions::fromJson(success(answer), platform);
}

QCoro::Task<ChangePreview> SubscriptionChangeApi::preview(QString group, ChangePreviewRequest change,
                                                          PlanChangePlatform platform,
                                                          CancelTokenPtr cancelToken) {
    http::Request req = withOrderedBody(
        request("POST", apiPath(u"/me/subscription/{}/change/preview", group), platformQuery(platform)),
        change.toJson());
    auto sent = capture(std::move(req), cancelToken);
    const Answer answer = co_await sent;
    // Goes through success, not changeResult: a 402 to a preview is a refusal, even when it asks
    // for payment confirmation.
    co_return ChangePreview::fromJson(success(answer));
}

QCoro::Task<ChangeResult> SubscriptionChangeApi::confirm(QString group, ChangeConfirmRequest change,
                                                         PlanChangePlatform platform,
                                                         CancelTokenPtr cancelToken) {
    http::Request req = withOrderedBody(
        request("POST", apiPath(u"/me/subscription/{}/change", group), platformQuery(platform)),
        change.toJson());
    // Uses changeResult because confirming can end in a 402 that asks for payment; the caller then
    // gets a result to act on, not an exception.
    co_return co_await changeResult(std::move(req), platform, cancelToken);
}

QCoro::Task<ChangeAttemptStatus> SubscriptionChangeApi::attempt(QString group, QString attemptId,
                                                                PlanChangePlatform platform,
                                                                CancelTokenPtr cancelToken) {
    auto sent = capture(
        request("GET", apiPath(u"/me/subscription/{}/change/{}", group, attemptId), platformQuery(platform)),
        cancelToken);
    const Answer answer = co_await sent;
    // Only reads the state of an attempt, so it needs a 2xx answer; a 402 here is thrown as a
    // refusal.
    co_return ChangeAttemptStatus::fromJson(success(answer), platform);
}

QCoro::Task<ChangeResult> SubscriptionChangeApi::continueSwitch(QString group, QString attemptId,
                                                                PlanChangePlatform platform,
                                                                CancelTokenPtr cancelToken) {
    // The attempt is named in the path and the POST carries no body of its own. The reply is
    // judged as for confirm, so a further payment step can come back as a result.
    http::Request req = request("POST", apiPath(u"/me/subscription/{}/change/{}/continue", group, attemptId),
                                platformQuery(platform));
    co_return co_await changeResult(std::move(req), platform, cancelToken);
}

QCoro::Task<ChangeResult> SubscriptionChangeApi::undo(QString group, PlanChangePlatform platform,
                                                      CancelTokenPtr cancelToken) {
    // Names only the group, with no attempt id: the path alone tells the service what to undo.
    http::Request req =
        request("POST", apiPath(u"/me/subscription/{}/change/undo", group), platformQuery(platform));
    co_return co_await changeResult(std::move(req), platform, cancelToken);
}

QCoro::Task<ChangeResult> SubscriptionChangeApi::resume(QString group, PlanChangePlatform platform,
                                                        CancelTokenPtr cancelToken) {
    http::Request req =
        request("POST", apiPath(u"/me/subscription/{}/resume", group), platformQuery(platform));
    co_return co_await changeResult(std::move(req), platform, cancelToken);
}

QCoro::Task<NumberKeepResult> SubscriptionChangeApi::keepNumbers(QStringList assignmentIds, QString group,
                                                                 CancelTokenPtr cancelToken) {
    // Starts as an explicit array so that an empty list is sent as []; a default Json would be
    // sent as null.
    Json ids = Json::array();
    for (const QString& id : assignmentIds) {
        ids.push_back(sstr(id));
    }
    http::Request req = withBody(request("POST", QStringLiteral("/me/numbers/keep")),
                                 Json{{"group", sstr(group)}, {"assignment_ids", ids}});
    auto sent = capture(std::move(req), cancelToken);
    const Answer answer = co_await sent;
    co_return NumberKeepResult::fromJson(success(answer));
}

QCoro::Task<bool> SubscriptionChangeApi::cancelOverlappingStripePlan(QString group,
                                                                     std::optional<QString> chainId,
                                                                     CancelTokenPtr cancelToken) {
    Query query{{QStringLiteral("provider"), QStringLiteral("stripe")}};
    addIfGiven(query, "chain_id", chainId);
    // Sent through capture with no body; the provider is fixed to stripe in the query.
    auto sent = capture(request("POST", apiPath(u"/me/subscription/{}/cancel", group), query), cancelToken);
    const Answer answer = co_await sent;
    const Json body = success(answer);
    const Json succeeded = wire::valueAt(body, "success");
    // A 2xx status is not enough. {"success": "true"} is refused too, because the value is a
    // string and not a boolean.
    if (!succeeded.is_boolean() || !succeeded.get<bool>()) {
        throw PlanChangeApiException(std::nullopt, answer.status, std::nullopt);
    }
    const Json ended = wire::valueAt(body, "ended");
    // False means the cancellation was accepted but the plan is not reported as ended. {"success":
    // true, "ended": false} gives false, and so does an "ended" that is not a boolean.
    co_return ended.is_boolean() && ended.get<bool>();
}

} // namespace velquin
