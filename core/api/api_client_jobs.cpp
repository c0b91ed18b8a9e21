// Jobs, templates and blocked numbers.
#include "core/api/api_client.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/api/job_budget_api.h"
#include "core/api/job_results_export.h"

namespace velquin {

using namespace api_detail;

namespace {

// Turns the index into decimal text, since apiPath is given texts for its placeholders: 2 becomes
// "2". The number is passed on unchanged, with no shift between counting from zero and from one.
QString targetSegment(int index) {
    return QString::number(index);
}

} // namespace

// Extends the options of jobRequestOptions with the header that selects server mode for job ids.
// Creating a job and looking up its request both go through here, so the two send the same mode.
RequestOptions ApiClient::serverJobIdOptions(const std::optional<QString>& requestId) {
    RequestOptions options = jobRequestOptions(requestId);
    http::Headers headers;
    // The existing headers are carried over first, because the new set replaces the old one below.
    // Skipping this loop would lose whatever jobRequestOptions had put there.
    for (const auto& [name, value] : options.headers.entries()) {
        headers.set(name, value);
    }
    headers.set(QStringLiteral("X-Velquin-Job-Id-Mode"), QStringLiteral("server"));
    options.headers = std::move(headers);
    return options;
}

// Asks for the summary view with a fixed limit of 50 and sends no offset or cursor, so a caller
// can't page further through this method.
QCoro::Task<Json> ApiClient::listJobSummaries(std::optional<QString> status, CancelTokenPtr cancelToken) {
    Query query{{QStringLiteral("limit"), QStringLiteral("50")}};
    // The status sits between the two fixed entries. For a status of "x" the query is limit=50,
    // status=x, view=summary.
    addIfGiven(query, "status", status);
    query.append({QStringLiteral("view"), QStringLiteral("summary")});
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/jobs"), query), cancelToken));
}

QCoro::Task<Json> ApiClient::getJob(QString jobId, CancelTokenPtr cancelToken) {
    http::Request req = request("GET", apiPath(u"/me/jobs/{}", jobId));
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

// Reads the same resource as getJob but returns the bytes of the answer unparsed, for callers that
// need the exact text.
QCoro::Task<QByteArray> ApiClient::getJobText(QString jobId, CancelTokenPtr cancelToken) {
    http::Request req = request("GET", apiPath(u"/me/jobs/{}", jobId));
    // This has to be set before the fetch, since the result is then taken from the bytes of the
    // response and not from its parsed body.
    req.responseType = http::ResponseType::Bytes;
    co_return (co_await http_->fetch(std::move(req), cancelToken)).bytes;
}

// The options depend on the request_id inside the body, so the body is inspected before it is
// handed over.
QCoro::Task<Json> ApiClient::createJob(Json jobBody, CancelTokenPtr cancelToken) {
    // Must stay ahead of the next statement: jobBody is moved from there, and request_id could no
    // longer be read reliably afterwards.
    const RequestOptions options = serverJobIdOptions(wire::textAt(jobBody, "request_id"));
    http::Request r = withBody(request("POST", QStringLiteral("/me/jobs")), std::move(jobBody));
    options.applyTo(r);
    // Both createJob overloads set this mark and no other job call here does. A change to one
    // overload has to be made in the other too.
    r.extras.insert(singleSendExtra, true);
    co_return objectBody(co_await http_->fetch(std::move(r), cancelToken));
}

// The text is parsed only to find request_id. What goes out is the original text, so key order,
// spacing and number spelling survive, which parsing and dumping again would not ensure.
QCoro::Task<Json> ApiClient::createJob(QByteArray jobBodyText, CancelTokenPtr cancelToken) {
    // The view points into jobBodyText without copying it, so parsing has to happen before the
    // text is moved into the request.
    const Json parsed = wire::parse(std::string_view(jobBodyText.constData(), size_t(jobBodyText.size())));
    const RequestOptions options = serverJobIdOptions(wire::textAt(parsed, "request_id"));
    http::Request r = request("POST", QStringLiteral("/me/jobs"));
    r.rawBody = std::move(jobBodyText);
    // The raw body is set directly on the request, so the content type is set by hand as well.
    r.rawContentType = QStringLiteral("application/json");
    options.applyTo(r);
    r.extras.insert(singleSendExtra, true);
    co_return objectBody(co_await http_->fetch(std::move(r), cancelToken));
}

// Looks a job up by the request id it was created with, not by its job id. The id is used twice,
// in the options and as a path segment.
QCoro::Task<Json> ApiClient::getJobRequest(QString requestId, CancelTokenPtr cancelToken) {
    const RequestOptions options = serverJobIdOptions(requestId);
    http::Request r = request("GET", apiPath(u"/me/jobs/requests/{}", requestId));
    options.applyTo(r);
    co_return objectBody(co_await http_->fetch(std::move(r), cancelToken));
}

// This is a plain function that returns the task of the text overload, not a coroutine. The JSON
// is dumped before that task exists, so an exception from dump() leaves the call itself and does
// not wait for co_await.
QCoro::Task<Json> ApiClient::updateJob(QString jobId, Json changes, CancelTokenPtr cancelToken) {
    return updateJob(std::move(jobId), QByteArray::fromStdString(changes.dump()), std::move(cancelToken));
}

// Both forms of the update end here, so a change to the request needs to be made only once.
QCoro::Task<Json> ApiClient::updateJob(QString jobId, QByteArray changesText, CancelTokenPtr cancelToken) {
    http::Request req = withText(request("PUT", apiPath(u"/me/jobs/{}", jobId)), std::move(changesText));
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

// Changes the status alone, through its own path and PATCH, whereas updateJob sends a PUT to the
// job itself.
QCoro::Task<void> ApiClient::updateJobStatus(QString jobId, QString status, CancelTokenPtr cancelToken) {
    http::Request req =
        withBody(request("PATCH", apiPath(u"/me/jobs/{}/status", jobId)), {{"status", sstr(status)}});
    co_await http_->fetch(std::move(req), cancelToken);
}

QCoro::Task<void> ApiClient::deleteJob(QString jobId, CancelTokenPtr cancelToken) {
    http::Request req = request("DELETE", apiPath(u"/me/jobs/{}", jobId));
    co_await http_->fetch(std::move(req), cancelToken);
}

// The placeholders are filled in order: job "j1" with index 2 gives /me/jobs/j1/targets/2/retry.
// No body is sent.
QCoro::Task<void> ApiClient::retryJobTarget(QString jobId, int targetIndex, CancelTokenPtr cancelToken) {
    http::Request req =
        request("POST", apiPath(u"/me/jobs/{}/targets/{}/retry", jobId, targetSegment(targetIndex)));
    co_await http_->fetch(std::move(req), cancelToken);
}

// Dumps the changes and passes them to the text overload, as updateJob does.
QCoro::Task<Json> ApiClient::rescheduleJobTarget(QString jobId, int targetIndex, Json changes,
                                                 CancelTokenPtr cancelToken) {
    return rescheduleJobTarget(std::move(jobId), targetIndex, QByteArray::fromStdString(changes.dump()),
                               std::move(cancelToken));
}

QCoro::Task<Json> ApiClient::rescheduleJobTarget(QString jobId, int targetIndex, QByteArray changesText,
                                                 CancelTokenPtr cancelToken) {
    http::Request req = withText(
        request("PATCH", apiPath(u"/me/jobs/{}/targets/{}/schedule", jobId, targetSegment(targetIndex))),
        std::move(changesText));
    // Uses objectOrEmpty, as addDNC does, and not the objectBody of most other job calls. The two
    // helpers are not interchangeable.
    co_return objectOrEmpty(co_await http_->fetch(std::move(req), cancelToken));
}

// The work is done by fetchJobResultsExport, which borrows the HTTP client by reference, so the
// client must stay alive until the task ends. The bytes are decoded as UTF-8; invalid sequences
// don't raise an error but are replaced or dropped.
QCoro::Task<QString> ApiClient::exportJobResults(QString jobId, CancelTokenPtr cancelToken) {
    auto fetching = fetchJobResultsExport(*http_, std::move(jobId), std::move(cancelToken));
    co_return QString::fromUtf8(co_await fetching);
}

// Requests at most 50 templates, and no parameter lets a caller ask for more.
QCoro::Task<Json> ApiClient::listJobTemplates(CancelTokenPtr cancelToken) {
    http::Request req = request("GET", QStringLiteral("/me/job-templates"),
                                {{QStringLiteral("limit"), QStringLiteral("50")}});
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<Json> ApiClient::getJobTemplate(QString templateId, CancelTokenPtr cancelToken) {
    http::Request req = request("GET", apiPath(u"/me/job-templates/{}", templateId));
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

// Hands over to the text overload, so creating a template builds its request in just one place.
QCoro::Task<Json> ApiClient::createJobTemplate(Json jobTemplate, CancelTokenPtr cancelToken) {
    return createJobTemplate(QByteArray::fromStdString(jobTemplate.dump()), std::move(cancelToken));
}

QCoro::Task<Json> ApiClient::updateJobTemplate(QString templateId, Json jobTemplate,
                                               CancelTokenPtr cancelToken) {
    return updateJobTemplate(std::move(templateId), QByteArray::fromStdString(jobTemplate.dump()),
                             std::move(cancelToken));
}

QCoro::Task<Json> ApiClient::createJobTemplate(QByteArray jobTemplateText, CancelTokenPtr cancelToken) {
    co_return objectBody(co_await http_->fetch(
        withText(request("POST", QStringLiteral("/me/job-templates")), std::move(jobTemplateText)),
        cancelToken));
}

QCoro::Task<Json> ApiClient::updateJobTemplate(QString templateId, QByteArray jobTemplateText,
                                               CancelTokenPtr cancelToken) {
    http::Request req =
        withText(request("PUT", apiPath(u"/me/job-templates/{}", templateId)), std::move(jobTemplateText));
    co_return objectBody(co_await http_->fetch(std::move(req), cancelToken));
}

QCoro::Task<void> ApiClient::deleteJobTemplate(QString templateId, CancelTokenPtr cancelToken) {
    http::Request req = request("DELETE", apiPath(u"/me/job-templates/{}", templateId));
    co_await http_->fetch(std::move(req), cancelToken);
}

QCoro::Task<Json> ApiClient::getDNCList(CancelTokenPtr cancelToken) {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/dnc")), cancelToken));
}

// The phone number is always sent, while an empty note leaves the "note" key out. The service then
// gets {"phone": "..."} and nothing else.
QCoro::Task<Json> ApiClient::addDNC(QString phone, QString note, CancelTokenPtr cancelToken) {
    Json body{{"phone", sstr(phone)}};
    putIfNonEmpty(body, "note", note);
    co_return objectOrEmpty(
        co_await http_->fetch(withBody(request("POST", QStringLiteral("/me/dnc")), body), cancelToken));
}

// The number itself identifies the entry and becomes a path segment. apiPath encodes it, so a
// character such as a slash can't change the path.
QCoro::Task<void> ApiClient::removeDNC(QString phone, CancelTokenPtr cancelToken) {
    http::Request req = request("DELETE", apiPath(u"/me/dnc/{}", phone));
    co_await http_->fetch(std::move(req), cancelToken);
}

QCoro::Task<JobBudgetStatus> ApiClient::getJobBudget(JobBudgetTarget target, CancelTokenPtr cancelToken) {
    // The JobBudgetApi object is a temporary that lives to the end of the full expression, and so
    // across the suspension of co_await. Storing the task first and awaiting it in a later
    // statement would destroy the object before the task is done.
    co_return co_await JobBudgetApi(*http_).status(std::move(target), std::move(cancelToken));
}

} // namespace velquin
