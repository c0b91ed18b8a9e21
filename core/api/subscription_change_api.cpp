#include "core/api/subscription_change_api.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/models/subscriptions.h"
#include "core/utils/format_exception.h"

namespace velquin {

using namespace api_detail;

namespace {

Query platformQuery(PlanChangePlatform platform) {
    return {{QStringLiteral("platform"), wireName(platform)}};
}

} // namespace

QCoro::Task<http::Response> SubscriptionChangeApi::send(http::Request request, CancelTokenPtr cancelToken) {
    std::optional<http::Response> response;
    std::optional<PlanChangeApiException> refusal;
    try {
        response = co_await client_.fetch(std::move(request), cancelToken);
    } catch (const http::HttpFailure& failure) {
        if (!failure.response()) {
            throw;
        }
        refusal.emplace(failure.statusCode(),
                        wire::textAt(failure.response()->body, "code").value_or(QString()),
                        failure.response()->body);
    }
    if (refusal) {
        throw *refusal;
    }
    if (!response->body.is_object()) {
        if (response->statusCode >= 300) {
            throw PlanChangeApiException(response->statusCode, QString(), response->body);
        }
        throw FormatException(QStringLiteral("Invalid plan change answer"));
    }
    co_return *response;
}

QCoro::Task<ChangeResult> SubscriptionChangeApi::sendChange(http::Request request,
                                                            CancelTokenPtr cancelToken) {
    request.acceptedStatuses.insert(402);
    const http::Response response = co_await send(std::move(request), cancelToken);
    if (response.statusCode == 402 && wire::textAt(response.body, "state").value_or(QString()) !=
                                          QLatin1String("payment_action_required")) {
        throw PlanChangeApiException(402, wire::textAt(response.body, "code").value_or(QString()),
                                     response.body);
    }
    co_return ChangeResult::fromJson(response.body);
}

QCoro::Task<Json> SubscriptionChangeApi::subscriptions(PlanChangePlatform platform,
                                                       CancelTokenPtr cancelToken) {
    const http::Response response = co_await client_.fetch(
        request("GET", QStringLiteral("/me/subscriptions"), platformQuery(platform)), cancelToken);
    if (!response.body.is_object()) {
        throw FormatException(QStringLiteral("Invalid subscriptions answer"));
    }
    co_return SubscriptionsData::jsonForPlatform(response.body, platform);
}

QCoro::Task<ChangeOptions> SubscriptionChangeApi::changeOptions(QString group, PlanChangePlatform platform,
                                                                CancelTokenPtr cancelToken) {
    http::Request req =
        request("GET", apiPath(u"/me/subscription/{}/change-options", group), platformQuery(platform));
    co_return ChangeOptions::fromJson((co_await send(std::move(req), cancelToken)).body);
}

QCoro::Task<ChangePreview> SubscriptionChangeApi::preview(QString group, ChangePreviewRequest change,
                                                          PlanChangePlatform platform,
                                                          CancelTokenPtr cancelToken) {
    http::Request req = withBody(
        request("POST", apiPath(u"/me/subscription/{}/change/preview", group), platformQuery(platform)),
        change.toJson());
    co_return ChangePreview::fromJson((co_await send(std::move(req), cancelToken)).body);
}

QCoro::Task<ChangeResult> SubscriptionChangeApi::confirm(QString group, ChangeConfirmRequest change,
                                                         PlanChangePlatform platform,
                                                         CancelTokenPtr cancelToken) {
    http::Request req =
        withBody(request("POST", apiPath(u"/me/subscription/{}/change", group), platformQuery(platform)),
                 change.toJson());
    co_return co_await sendChange(std::move(req), cancelToken);
}

QCoro::Task<ChangeAttemptStatus> SubscriptionChangeApi::attempt(QString group, QString attemptId,
                                                                PlanChangePlatform platform,
                                                                CancelTokenPtr cancelToken) {
    http::Request req =
        request("GET", apiPath(u"/me/subscription/{}/change/{}", group, attemptId), platformQuery(platform));
    co_return ChangeAttemptStatus::fromJson((co_await send(std::move(req), cancelToken)).body);
}

QCoro::Task<ChangeResult> SubscriptionChangeApi::continueSwitch(QString group, QString attemptId,
                                                                PlanChangePlatform platform,
                                                                CancelTokenPtr cancelToken) {
    http::Request req = request("POST", apiPath(u"/me/subscription/{}/change/{}/continue", group, attemptId),
                                platformQuery(platform));
    co_return co_await sendChange(std::move(req), cancelToken);
}

QCoro::Task<ChangeResult> SubscriptionChangeApi::undo(QString group, PlanChangePlatform platform,
                                                      CancelTokenPtr cancelToken) {
    http::Request req =
        request("POST", apiPath(u"/me/subscription/{}/change/undo", group), platformQuery(platform));
    co_return co_await sendChange(std::move(req), cancelToken);
}

QCoro::Task<ChangeResult> SubscriptionChangeApi::resume(QString group, PlanChangePlatform platform,
                                                        CancelTokenPtr cancelToken) {
    http::Request req =
        request("POST", apiPath(u"/me/subscription/{}/resume", group), platformQuery(platform));
    co_return co_await sendChange(std::move(req), cancelToken);
}

QCoro::Task<NumberKeepResult> SubscriptionChangeApi::keepNumbers(QStringList assignmentIds, QString group,
                                                                 CancelTokenPtr cancelToken) {
    Json ids = Json::array();
    for (const QString& id : assignmentIds) {
        ids.push_back(sstr(id));
    }
    http::Request req = withBody(request("POST", QStringLiteral("/me/numbers/keep")),
                                 Json{{"group", sstr(group)}, {"assignment_ids", ids}});
    co_return NumberKeepResult::fromJson((co_await send(std::move(req), cancelToken)).body);
}

QCoro::Task<bool> SubscriptionChangeApi::cancelOverlappingStripePlan(QString group,
                                                                     std::optional<QString> chainId,
                                                                     CancelTokenPtr cancelToken) {
    Query query{{QStringLiteral("provider"), QStringLiteral("stripe")}};
    addIfGiven(query, "chain_id", chainId);
    http::Request req = request("POST", apiPath(u"/me/subscription/{}/cancel", group), query);
    const http::Response response = co_await send(std::move(req), cancelToken);
    const auto success = response.body.find("success");
    if (success == response.body.end() || !success->is_boolean() || !success->get<bool>()) {
        throw PlanChangeApiException(response.statusCode,
                                     wire::textAt(response.body, "code").value_or(QString()), response.body);
    }
    const auto ended = response.body.find("ended");
    co_return ended != response.body.end() && ended->is_boolean() && ended->get<bool>();
}

} // namespace velquin
