#pragma once

#include "core/utils/cancel_token.h"
#include "core/utils/json.h"
#include "features/jobs/job_submission_store.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {
class ApiClient;
}

namespace velquin::jobs {

// The creation of one draft's job as a request that is safe to repeat: one
// stable request id for the draft, the body journaled before every send and
// sent with that id as its idempotency key, the answer checked to belong to
// it, and after a failure the journal kept unless the service definitively
// refused, so that the next attempt first asks whether a job was made.
// Keep it in a shared_ptr: a running call keeps the object alive.
class JobCreationSubmission : public std::enable_shared_from_this<JobCreationSubmission> {
public:
    // The service's answer for a request id (GET of the job request).
    using Lookup = std::function<QCoro::Task<Json>(QString requestId)>;
    // Sends the journaled canonical body text as it is (POST of the job).
    using Create = std::function<QCoro::Task<Json>(QByteArray canonicalBody)>;
    // The signed-in user id, or nothing.
    using UserIdSource = std::function<QCoro::Task<std::optional<QString>>()>;

    // requestId: a new lower-case UUID v7 when not given.
    explicit JobCreationSubmission(JobSubmissionStore store, std::optional<QString> requestId = std::nullopt,
                                   UserIdSource userIdSource = signedInUserId());

    // An object for an unresolved record found in the journal: its next
    // submit or recover first asks the service about the record's request.
    static std::shared_ptr<JobCreationSubmission> restore(PendingJobSubmission record,
                                                          JobSubmissionStore store,
                                                          UserIdSource userIdSource = signedInUserId());

    // The service's job answer. Failures: StateError (busy, another request
    // id, an unresolved earlier send with another body, no account, an answer
    // of another request), PendingJobSubmissionExists, RecordStorageException
    // and the HTTP client's failures of the send or the lookup.
    QCoro::Task<Json> submit(Json body, Lookup lookup, Create create);
    // The job of the unresolved send; nullopt when nothing is unresolved or
    // the service does not know the request.
    QCoro::Task<std::optional<Json>> recover(Lookup lookup);

    // The answer's "job_id" (when absent, "JobId") when a non-empty text.
    static std::optional<QString> jobIdOf(const Json& answer);

    const QString& requestId() const { return requestId_; }
    bool busy() const { return busy_; }
    const std::optional<PendingJobSubmission>& journaledRecord() const { return journaled_; }
    const std::optional<Json>& expectedBody() const { return expectedBody_; }

    // AuthTokens.getUserId of the application's container.
    static UserIdSource signedInUserId();
    // The job endpoints of the API client, cancelled with the token.
    static Lookup apiLookup(std::shared_ptr<ApiClient> api, CancelTokenPtr cancelToken = {});
    static Create apiCreate(std::shared_ptr<ApiClient> api, CancelTokenPtr cancelToken = {});

    static inline const QString busyMessage = QStringLiteral("A job submission is already in progress.");
    static inline const QString identityChangedMessage = QStringLiteral("Job submission identity changed.");
    static inline const QString accountRequiredMessage = QStringLiteral("A signed-in account is required.");
    static inline const QString unverifiedAnswerMessage =
        QStringLiteral("Job response identity could not be verified.");
    static QString unresolvedMessage(const QString& requestId);

private:
    QCoro::Task<std::optional<Json>> lookupStep(Lookup lookup);
    QCoro::Task<void> clearJournal();
    void verifyIdentity(const Json& answer) const;

    QString requestId_;
    JobSubmissionStore store_;
    UserIdSource userIdSource_;
    std::optional<QString> journalUser_;
    std::optional<Json> expectedBody_;
    std::optional<Json> confirmedBody_;
    bool busy_ = false;
    std::optional<PendingJobSubmission> journaled_;
};

// Whether two JSON values are the same: objects with the same members and
// same values, arrays of same elements in order, equal scalars.
bool sameJobBody(const Json& a, const Json& b);
// The same once "scheduling.ignore_calling_window" is left out of both (and
// "scheduling" when that leaves it empty).
bool sameJobDefinition(const Json& a, const Json& b);

} // namespace velquin::jobs
