/*
 * Looks up, submits, resumes and cancels a regulatory form at an HTTP service that journals each
 * submission under the caller's request ID. The class methods forward to free coroutines, where
 * the work is done. Before any POST, submit, resume and cancel go through the same status read,
 * and its result decides whether a request that changes something is sent at all. Responses pass
 * through decode, which checks headers, body and status code together before a result reaches the
 * caller.
 */
#include "core/api/regulatory_submission_api.h"

#include "core/api/api_path.h"
#include "core/api/journaled_request.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"

namespace velquin {

namespace {

const JournalProtocol kProtocol{QStringLiteral("X-Regulatory-Submission-Protocol"),
                                QStringLiteral("journal-v1"),
                                QStringLiteral("Regulatory recovery protocol unavailable")};
const QString kGroupsPath = QStringLiteral("/me/numbers/requirement-groups");

// The submission's own base URL goes in beside the client, so a client that now points at another
// environment is refused with this message before anything is sent.
http::Request submissionRequest(const http::HttpClient& client, const RegulatoryRequest& submission,
                                QString method, QString path) {
    return journaledRequestOn(client, kProtocol, submission.apiBaseUrl(), submission.requestId(),
                              QStringLiteral("Original environment changed"), std::move(method),
                              std::move(path));
}

RegulatoryResult decode(const http::Response& response, const RegulatoryRequest& submission) {
    // Headers come before the body, so an answer lacking the protocol or key header fails for that
    // reason and its body is never parsed.
    verifyJournaledAnswer(kProtocol, response, submission.requestId(),
                          QStringLiteral("Missing original regulatory result"));
    RegulatoryResult result = RegulatoryResult::fromJson(response.body, submission);
    const int status = response.statusCode;
    // The status code must agree with the body: 200 or 201 for a terminal result, 202 for one
    // still open. An operation of "creating" under 200 is refused, and so is "cancelled" under
    // 202.
    const bool consistent = result.isTerminal() ? (status == 200 || status == 201) : status == 202;
    if (!consistent) {
        throw FormatException(QStringLiteral("Inconsistent regulatory acknowledgement"));
    }
    return result;
}

// The coroutines hold the HTTP client, not the api object, so a temporary
// RegulatorySubmissionApi may be awaited safely.
QCoro::Task<std::optional<RegulatoryResult>> statusOn(http::HttpClient& client, RegulatoryRequest submission,
                                                      CancelTokenPtr cancelToken) {
    http::Request request = submissionRequest(client, submission, QStringLiteral("GET"), kGroupsPath);
    request.query.append({QStringLiteral("country"), submission.country()});
    request.query.append({QStringLiteral("request_id"), submission.requestId()});
    auto sending = fetchJournaled(client, std::move(request), cancelToken);
    auto [response, failure] = co_await sending;
    if (response) {
        co_return decode(*response, submission);
    }
    // Not found counts only when the answer also speaks the protocol; a bare 404 raises the
    // protocol error instead. Without that distinction submit could take any 404 for a submission
    // never seen and send the form.
    if (journalNotFound(kProtocol, *failure, QStringLiteral("regulatory_submission_not_found"))) {
        co_return std::nullopt;
    }
    throw *failure;
}

QCoro::Task<RegulatoryResult> sendOn(http::HttpClient& client, RegulatoryRequest submission,
                                     http::Request request, CancelTokenPtr cancelToken) {
    auto task = client.fetch(std::move(request), cancelToken);
    const http::Response response = co_await task;
    co_return decode(response, submission);
}

QCoro::Task<RegulatoryResult> submitOn(http::HttpClient& client, RegulatoryRequest submission, Json values,
                                       CancelTokenPtr cancelToken) {
    // Runs before any network call. The digest ignores the order of entries, so a reordered form
    // passes, while a changed field value throws with nothing sent.
    if (regulatoryInputDigest(submission.country(), values) != submission.inputDigest()) {
        throw FormatException(QStringLiteral("Original form changed"));
    }
    {
        auto statusTask = statusOn(client, submission, cancelToken);
        std::optional<RegulatoryResult> known = co_await statusTask;
        // Created or on its way: the form is not sent a second time.
        if (known && known->operation != QLatin1String("prepared")) {
            co_return std::move(*known);
        }
    }
    // Reached when the service has no record of the ID or still reports "prepared". The values
    // travel in the caller's order; only the digest sorts them.
    http::Request request = submissionRequest(client, submission, QStringLiteral("POST"), kGroupsPath);
    request.body = Json{{"country", sstr(submission.country())}, {"values", values}};
    auto task = sendOn(client, submission, std::move(request), cancelToken);
    co_return co_await task;
}

QCoro::Task<RegulatoryResult> resumeOn(http::HttpClient& client, RegulatoryRequest submission,
                                       CancelTokenPtr cancelToken) {
    {
        auto statusTask = statusOn(client, submission, cancelToken);
        std::optional<RegulatoryResult> known = co_await statusTask;
        // An unknown submission is an error here, unlike in submit: the resume request carries
        // just the ID and country, not the form.
        if (!known || !known->canResume()) {
            throw StateError(QStringLiteral("No known unsubmitted group"));
        }
    }
    http::Request request =
        submissionRequest(client, submission, QStringLiteral("POST"),
                          apiPath(u"/me/numbers/requirement-groups/{}/resume", submission.requestId()));
    request.query.append({QStringLiteral("country"), submission.country()});
    auto task = sendOn(client, submission, std::move(request), cancelToken);
    co_return co_await task;
}

QCoro::Task<RegulatoryResult> cancelOn(http::HttpClient& client, RegulatoryRequest submission,
                                       CancelTokenPtr cancelToken) {
    {
        auto statusTask = statusOn(client, submission, cancelToken);
        std::optional<RegulatoryResult> known = co_await statusTask;
        // Must precede the "prepared" test, which a completed result would fail and so throw. The
        // result may be an approval, so callers have to read its status and not take a normal
        // return for a cancellation.
        if (known && known->isTerminal()) {
            co_return std::move(*known);
        }
        if (known && known->operation != QLatin1String("prepared")) {
            throw StateError(QStringLiteral("Provider work may already have started"));
        }
    }
    // Also reached when the service does not know the ID; the cancel is then sent all the same.
    http::Request request =
        submissionRequest(client, submission, QStringLiteral("POST"),
                          apiPath(u"/me/numbers/requirement-groups/{}/cancel", submission.requestId()));
    request.query.append({QStringLiteral("country"), submission.country()});
    auto task = sendOn(client, submission, std::move(request), cancelToken);
    co_return co_await task;
}

} // namespace

// The returned task keeps a reference to the client, which must therefore outlive it; the request
// is moved into the coroutine.
QCoro::Task<std::optional<RegulatoryResult>> RegulatorySubmissionApi::status(RegulatoryRequest request,
                                                                             CancelTokenPtr cancelToken) {
    return statusOn(client_, std::move(request), cancelToken);
}

QCoro::Task<RegulatoryResult> RegulatorySubmissionApi::submit(RegulatoryRequest request, Json values,
                                                              CancelTokenPtr cancelToken) {
    return submitOn(client_, std::move(request), std::move(values), cancelToken);
}

QCoro::Task<RegulatoryResult> RegulatorySubmissionApi::resume(RegulatoryRequest request,
                                                              CancelTokenPtr cancelToken) {
    return resumeOn(client_, std::move(request), cancelToken);
}

QCoro::Task<RegulatoryResult> RegulatorySubmissionApi::cancel(RegulatoryRequest request,
                                                              CancelTokenPtr cancelToken) {
    return cancelOn(client_, std::move(request), cancelToken);
}

} // namespace velquin
