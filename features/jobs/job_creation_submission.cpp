/*
 * Carries one draft's job from JSON body to service answer, under one request id that stays the
 * same across repeats. A submit settles any earlier send by lookup first, then journals the body,
 * marks the attempt in the store and only then posts the journaled text. An answer ends the
 * request once its identity matches; a failure either drops the journal entry or leaves it, and
 * what is left makes the next submit begin with a lookup. The members expectedBody_ and journaled_
 * carry that unresolved state between calls, and busy_ keeps submit and recover from overlapping.
 */
#include "features/jobs/job_creation_submission.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/providers/app_providers.h"
#include "core/utils/format_exception.h"
#include "core/utils/uuid.h"
#include "features/jobs/calling_window_confirm.h"

namespace velquin::jobs {

namespace {

// Clears busy however submit or recover leaves.
struct BusyReset {
    bool& busy;
    ~BusyReset() { busy = false; }
};

bool ignoresCallingWindow(const Json& body) {
    const Json* scheduling = wire::find(body, "scheduling");
    return scheduling && wire::booleanAt(*scheduling, "ignore_calling_window") == true;
}

// Works on its own copy of the body. {"a":1,"scheduling":{"ignore_calling_window":true}} becomes
// {"a":1}; a scheduling object that was empty from the start is dropped too, so it compares equal
// to a missing one.
Json withoutCallingWindowFlag(Json body) {
    auto scheduling = body.find("scheduling");
    if (body.is_object() && scheduling != body.end() && scheduling->is_object()) {
        scheduling->erase("ignore_calling_window");
        if (scheduling->empty()) {
            body.erase(scheduling);
        }
    }
    return body;
}

// The service never received the request: a 404 answer coded "job_request_not_found".
bool requestUnknown(const http::HttpFailure& failure) {
    const Json* body = failure.jsonObjectBody();
    return failure.statusCode() == 404 && body &&
           wire::textAt(*body, "code") == QStringLiteral("job_request_not_found");
}

// The service answered and refused for good: nothing was created by this send.
bool definitiveRejection(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const http::HttpFailure& f) {
        // Without a response the service may still have created the job, so the outcome stays
        // open.
        if (!f.response()) {
            return false;
        }
        // Tested before the status list, so a calling-window prompt counts as a refusal whatever
        // its status code.
        if (CallingWindowPrompt::tryParse(failure)) {
            return true;
        }
        // Statuses outside this list, such as 409 or 503, leave the outcome open and the journal
        // entry in place.
        const int status = f.statusCode();
        return status == 400 || status == 401 || status == 402 || status == 403 || status == 422 ||
               status == 429;
    } catch (...) {
        return false;
    }
}

// The fallback key is read only when the first is missing or null. An empty text under the first
// key gives nothing, even if the fallback holds a value.
std::optional<QString> nonEmptyTextOf(const Json& answer, const char* key, const char* fallback) {
    const Json* value = wire::find(answer, key);
    if (!value || value->is_null()) {
        value = wire::find(answer, fallback);
    }
    return wire::nonEmpty(wire::text(value));
}

QCoro::Task<std::optional<QString>> readSignedInUserId() {
    ProviderContainer* container = appContainer();
    if (!container) {
        co_return std::nullopt;
    }
    std::shared_ptr<AuthTokens> tokens = container->read(authTokensProvider);
    auto task = tokens->getUserId();
    co_return co_await task;
}

// A coroutine with by-value parameters: the client, token and id live in its own frame, so the
// task does not depend on the callable that started it.
QCoro::Task<Json> lookupWith(std::shared_ptr<ApiClient> api, CancelTokenPtr cancelToken, QString requestId) {
    auto task = api->getJobRequest(std::move(requestId), std::move(cancelToken));
    co_return co_await task;
}

QCoro::Task<Json> createWith(std::shared_ptr<ApiClient> api, CancelTokenPtr cancelToken, QByteArray body) {
    auto task = api->createJob(std::move(body), std::move(cancelToken));
    co_return co_await task;
}

} // namespace

bool sameJobBody(const Json& a, const Json& b) {
    // The library's equality is the member-wise, element-wise, scalar comparison.
    return a == b;
}

bool sameJobDefinition(const Json& a, const Json& b) {
    return sameJobBody(withoutCallingWindowFlag(a), withoutCallingWindowFlag(b));
}

QString JobCreationSubmission::unresolvedMessage(const QString& requestId) {
    return QStringLiteral("The previous job submission is unresolved. Restore its original details or check "
                          "request ") +
           requestId + QStringLiteral(" before creating another.");
}

JobCreationSubmission::JobCreationSubmission(JobSubmissionStore store, std::optional<QString> requestId,
                                             UserIdSource userIdSource)
    : requestId_(requestId.value_or(uuidV7())), store_(std::move(store)),
      userIdSource_(std::move(userIdSource)) {}

std::shared_ptr<JobCreationSubmission> JobCreationSubmission::restore(PendingJobSubmission record,
                                                                      JobSubmissionStore store,
                                                                      UserIdSource userIdSource) {
    auto submission = std::make_shared<JobCreationSubmission>(std::move(store), record.requestId(),
                                                              std::move(userIdSource));
    // With the record's user set here, submit does not ask userIdSource_ and journals under the
    // same account as before.
    submission->journalUser_ = record.userId();
    submission->expectedBody_ = record.body();
    // A confirmation given before the restore is carried over, so the user's "Call anyway" still
    // applies to the same job.
    if (ignoresCallingWindow(*submission->expectedBody_)) {
        submission->confirmedBody_ = record.body();
    }
    submission->journaled_ = std::move(record);
    return submission;
}

std::optional<QString> JobCreationSubmission::jobIdOf(const Json& answer) {
    return nonEmptyTextOf(answer, "job_id", "JobId");
}

// An echoed request id decides when there is one; otherwise the job id itself must equal the
// request id. For request r1, job_id j9 with request_id r1 passes, job_id r1 alone passes, and j9
// alone throws.
void JobCreationSubmission::verifyIdentity(const Json& answer) const {
    const auto jobId = jobIdOf(answer);
    const auto echoed = nonEmptyTextOf(answer, "request_id", "RequestId");
    if (!jobId || (echoed ? *echoed != requestId_ : *jobId != requestId_)) {
        throw StateError(unverifiedAnswerMessage);
    }
}

QCoro::Task<void> JobCreationSubmission::clearJournal() {
    // The store is cleared before the members. If that throws, expectedBody_ remains and the next
    // submit asks the service again.
    if (journaled_) {
        auto clearing = store_.clear(*journaled_);
        co_await clearing;
    }
    journaled_.reset();
    expectedBody_.reset();
}

// Returns nullopt only for a request the service does not know; other failures are rethrown. A
// known job is verified before the journal is cleared, so an answer for another request leaves the
// entry in place.
QCoro::Task<std::optional<Json>> JobCreationSubmission::lookupStep(Lookup lookup) {
    std::optional<Json> answer;
    std::exception_ptr failure;
    bool unknown = false;
    try {
        auto asking = lookup(requestId_);
        answer = co_await asking;
    } catch (const http::HttpFailure& f) {
        unknown = requestUnknown(f);
        failure = std::current_exception();
    }
    if (unknown) {
        // The journal stays: the request may still be sent under it.
        co_return std::nullopt;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    verifyIdentity(*answer);
    auto clearing = clearJournal();
    co_await clearing;
    co_return answer;
}

QCoro::Task<Json> JobCreationSubmission::submit(Json body, Lookup lookup, Create create) {
    if (busy_) {
        throw StateError(busyMessage);
    }
    // A screen that goes away mid-way does not take the object with it.
    const std::shared_ptr<JobCreationSubmission> keep = weak_from_this().lock();
    busy_ = true;
    // Declared after keep and so destroyed before it, which means busy_ is still part of a living
    // object when it is cleared.
    BusyReset reset{busy_};

    wire::requireObject(body, "job body");
    Json requestBody = body;
    const Json* given = wire::find(requestBody, "request_id");
    if (given && !given->is_null() && wire::text(given) != requestId_) {
        throw StateError(identityChangedMessage);
    }
    // Set before the comparisons below: the bodies kept by earlier submits contain the id, and a
    // body without it would match neither of them.
    requestBody["request_id"] = sstr(requestId_);

    // A resend keeps the user's earlier confirmation outside calling hours.
    if (confirmedBody_ && sameJobDefinition(requestBody, *confirmedBody_)) {
        const Json* old = wire::find(requestBody, "scheduling");
        Json scheduling = old && old->is_object() ? *old : Json::object();
        scheduling["ignore_calling_window"] = true;
        requestBody["scheduling"] = std::move(scheduling);
    }

    // Set once the service said in this call that it never received the request.
    bool unknownToService = false;
    // The lookup comes before the body comparison, so a job that was already created is returned
    // even when the caller now passes different details.
    if (expectedBody_) {
        auto asking = lookupStep(lookup);
        const std::optional<Json> known = co_await asking;
        if (known) {
            co_return Json(*known);
        }
        // The calling-window flag aside: after "Call anyway" the confirmed body
        // is still the unresolved request.
        if (!sameJobDefinition(requestBody, *expectedBody_)) {
            throw StateError(unresolvedMessage(requestId_));
        }
        unknownToService = true;
    }
    if (!journalUser_) {
        auto reading = userIdSource_ ? userIdSource_() : readSignedInUserId();
        const std::optional<QString> user = co_await reading;
        if (!user || user->isEmpty()) {
            throw StateError(accountRequiredMessage);
        }
        journalUser_ = user;
    }

    // Refused before the send (a body the journal cannot hold, a journal that
    // fails or holds another request), nothing new is expected of the service
    // and the draft stays free to change.
    const PendingJobSubmission record = PendingJobSubmission::create(requestBody, requestId_, *journalUser_);
    const std::optional<Json> expectedBefore = expectedBody_;
    const std::optional<Json> confirmedBefore = confirmedBody_;
    const std::optional<PendingJobSubmission> journaledBefore = journaled_;
    try {
        if (ignoresCallingWindow(requestBody)) {
            confirmedBody_ = requestBody;
        }
        expectedBody_ = requestBody;
        journaled_ = record;
        std::optional<PendingJobSubmission> stored;
        std::optional<PendingJobSubmission> supersededEntry;
        // An await is not allowed inside a catch handler, so the handler only picks out the entry
        // to replace and the store calls follow after it.
        try {
            auto preparing = store_.prepare(record);
            stored = co_await preparing;
        } catch (const PendingJobSubmissionExists& e) {
            // The journal holds this request with the body sent before the user
            // confirmed outside calling hours. The service never received it, so
            // that entry gives way to the confirmed body under the same key.
            const PendingJobSubmission& other = e.stored();
            if (!unknownToService || other.requestId() != requestId_ ||
                !sameJobDefinition(other.body(), requestBody)) {
                throw;
            }
            supersededEntry = other;
        }
        // The old entry has to go first, because prepare has just refused the new record on
        // account of it.
        if (supersededEntry) {
            auto clearing = store_.clear(*supersededEntry);
            co_await clearing;
            auto preparing = store_.prepare(record);
            stored = co_await preparing;
        }
        // A record handed back by prepare replaces the one built above, and its body is the one
        // sent. The service is asked about it first, unless it has already answered in this call.
        if (stored) {
            journaled_ = stored;
            if (!unknownToService) {
                auto asking = lookupStep(lookup);
                const std::optional<Json> known = co_await asking;
                if (known) {
                    co_return Json(*known);
                }
                unknownToService = true;
            }
        }

        // Awaited before the send: if it throws, nothing is posted and the handler below restores
        // the members. The returned record supplies both the text to send and the attempt count
        // read after a refusal.
        auto starting = store_.start(*journaled_);
        journaled_ = co_await starting;
    } catch (...) {
        // On a new object these are empty again, so the next submit skips the lookup and accepts
        // another body. On a repeat they again describe the earlier unresolved request.
        expectedBody_ = expectedBefore;
        confirmedBody_ = confirmedBefore;
        journaled_ = journaledBefore;
        throw;
    }

    std::optional<Json> answer;
    std::exception_ptr failure;
    // From here on nothing is rolled back: the request may have reached the service. An exception
    // that is not an HttpFailure leaves directly, with expectedBody_ and journaled_ still set for
    // the next lookup.
    try {
        auto sending = create(QByteArray::fromStdString(journaled_->canonicalBody()));
        answer = co_await sending;
    } catch (const http::HttpFailure&) {
        failure = std::current_exception();
    }
    if (answer) {
        verifyIdentity(*answer);
        auto clearing = clearJournal();
        co_await clearing;
        co_return Json(*answer);
    }

    if (journaled_ && definitiveRejection(failure)) {
        bool gone = false;
        // Example: attempts() is 2, the lookup in this call found nothing, and this send got 422,
        // so the entry is cleared outright. On a first attempt the store's reject decides whether
        // the entry goes.
        if (journaled_->attempts() > 1 && unknownToService) {
            // A resend refused for good after the service said it never got
            // any earlier send: no job can exist for the request.
            auto clearing = store_.clear(*journaled_);
            co_await clearing;
            gone = true;
        } else {
            auto rejecting = store_.reject(*journaled_);
            gone = co_await rejecting;
        }
        // If the entry stays, so do both members, and the next submit starts with a lookup.
        // confirmedBody_ is kept either way, so an unchanged job sent again still has its
        // confirmation.
        if (gone) {
            journaled_.reset();
            expectedBody_.reset();
        }
    }
    // Never null here: without an answer, this line is reached only through the handler that set
    // it.
    std::rethrow_exception(failure);
}

QCoro::Task<std::optional<Json>> JobCreationSubmission::recover(Lookup lookup) {
    if (busy_) {
        throw StateError(busyMessage);
    }
    const std::shared_ptr<JobCreationSubmission> keep = weak_from_this().lock();
    busy_ = true;
    BusyReset reset{busy_};
    if (!journaled_) {
        co_return std::nullopt;
    }
    auto asking = lookupStep(std::move(lookup));
    co_return co_await asking;
}

JobCreationSubmission::UserIdSource JobCreationSubmission::signedInUserId() {
    return readSignedInUserId;
}

JobCreationSubmission::Lookup JobCreationSubmission::apiLookup(std::shared_ptr<ApiClient> api,
                                                               CancelTokenPtr cancelToken) {
    return [api = std::move(api), cancelToken = std::move(cancelToken)](QString requestId) {
        return lookupWith(api, cancelToken, std::move(requestId));
    };
}

JobCreationSubmission::Create JobCreationSubmission::apiCreate(std::shared_ptr<ApiClient> api,
                                                               CancelTokenPtr cancelToken) {
    return [api = std::move(api), cancelToken = std::move(cancelToken)](QByteArray body) {
        return createWith(api, cancelToken, std::move(body));
    };
}

} // namespace velquin::jobs
