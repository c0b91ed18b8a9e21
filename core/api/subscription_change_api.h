#pragma once

#include "core/api/http_client.h"
#include "core/api/plan_change_error.h"
#include "core/models/change_result.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {

// The plan-change endpoints over the authenticated HTTP client. An answer
// outside 2xx (and, for the four result operations, a 402 that is not
// "payment_action_required") fails with PlanChangeApiException; a 2xx
// answer that is not a JSON object with FormatException "Invalid plan change
// answer"; no answer at all with the HTTP client's own failure.
class SubscriptionChangeApi {
public:
    explicit SubscriptionChangeApi(http::HttpClient& client) : client_(client) {}

    // Any failure is the HTTP client's own; a non-object answer fails with
    // FormatException "Invalid subscriptions answer".
    QCoro::Task<Json> subscriptions(PlanChangePlatform platform, CancelTokenPtr cancelToken = {});
    QCoro::Task<ChangeOptions> changeOptions(QString group, PlanChangePlatform platform,
                                             CancelTokenPtr cancelToken = {});
    QCoro::Task<ChangePreview> preview(QString group, ChangePreviewRequest request,
                                       PlanChangePlatform platform, CancelTokenPtr cancelToken = {});
    QCoro::Task<ChangeResult> confirm(QString group, ChangeConfirmRequest request,
                                      PlanChangePlatform platform, CancelTokenPtr cancelToken = {});
    QCoro::Task<ChangeAttemptStatus> attempt(QString group, QString attemptId, PlanChangePlatform platform,
                                             CancelTokenPtr cancelToken = {});
    QCoro::Task<ChangeResult> continueSwitch(QString group, QString attemptId, PlanChangePlatform platform,
                                             CancelTokenPtr cancelToken = {});
    QCoro::Task<ChangeResult> undo(QString group, PlanChangePlatform platform,
                                   CancelTokenPtr cancelToken = {});
    QCoro::Task<ChangeResult> resume(QString group, PlanChangePlatform platform,
                                     CancelTokenPtr cancelToken = {});
    QCoro::Task<NumberKeepResult> keepNumbers(QStringList assignmentIds, QString group,
                                              CancelTokenPtr cancelToken = {});
    // Whether the overlapping plan has ended; an answer whose "success" is
    // not true fails with a refusal that carries only its status.
    QCoro::Task<bool> cancelOverlappingStripePlan(QString group, std::optional<QString> chainId,
                                                  CancelTokenPtr cancelToken = {});

private:
    // What one request brought back, a refused answer included.
    struct Answer {
        std::optional<int> status;
        Json body;
    };
    QCoro::Task<Answer> capture(http::Request request, CancelTokenPtr cancelToken);
    QCoro::Task<ChangeResult> changeResult(http::Request request, PlanChangePlatform platform,
                                           CancelTokenPtr cancelToken);
    // The 2xx answer's object, or the refusal.
    static Json success(const Answer& answer);

    http::HttpClient& client_;
};

} // namespace velquin
