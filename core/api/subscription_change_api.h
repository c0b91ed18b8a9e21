#pragma once

#include "core/api/http_client.h"
#include "core/models/plan_change.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {

// The plan-change protocol over the authenticated HTTP client. A refusal
// with an answer becomes PlanChangeApiException; a 2xx answer that is not a
// JSON object fails with FormatException "Invalid plan change answer".
class SubscriptionChangeApi {
public:
    explicit SubscriptionChangeApi(http::HttpClient& client) : client_(client) {}

    // Throws FormatException "Invalid subscriptions answer" for a non-object answer.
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
    // Whether the overlapping plan has ended.
    QCoro::Task<bool> cancelOverlappingStripePlan(QString group, std::optional<QString> chainId,
                                                  CancelTokenPtr cancelToken = {});

private:
    // The answer object of one plan-change request.
    QCoro::Task<http::Response> send(http::Request request, CancelTokenPtr cancelToken = {});
    QCoro::Task<ChangeResult> sendChange(http::Request request, CancelTokenPtr cancelToken = {});
    http::HttpClient& client_;
};

} // namespace velquin
