#pragma once

// The local journal of generated voicemail greetings, a paid request: the
// request is written before it is sent, its id is the idempotency key, and
// the record goes only once the caller has taken the final answer over (or
// the service refused the very first attempt outright), so a crash or a
// closed window never leads to a second charge.

#include "core/storage/record_storage.h"
#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

class PendingGreetingRequest {
public:
    static constexpr int maxAttempts = 32;
    static constexpr qsizetype maxStoredChars = 2048;

    // A fresh request: a new UUID v7, the clock's time, no attempts.
    static PendingGreetingRequest create(const QString& userId);
    // Checked values; RecordStorageException for any that a stored record may not hold.
    static PendingGreetingRequest of(const QString& userId, const QString& requestId, qint64 createdAtMs,
                                     int attempts);

    // Compact JSON: "version", "user_id", "request_id", "created_at_ms", "attempts", "text", in this order.
    QString encode() const;
    // RecordStorageException for a text that is not exactly such a record of expectedUserId.
    static PendingGreetingRequest decode(const QString& stored, const QString& expectedUserId);

    const QString& userId() const { return userId_; }
    const QString& requestId() const { return requestId_; }
    qint64 createdAtMs() const { return createdAtMs_; }
    int attempts() const { return attempts_; }
    PendingGreetingRequest withAttempts(int attempts) const {
        return of(userId_, requestId_, createdAtMs_, attempts);
    }

    // The same request; the attempt count aside.
    bool same(const PendingGreetingRequest& other) const {
        return userId_ == other.userId_ && requestId_ == other.requestId_ &&
               createdAtMs_ == other.createdAtMs_;
    }
    bool operator==(const PendingGreetingRequest& other) const = default;

private:
    PendingGreetingRequest() = default;
    QString userId_;
    QString requestId_;
    qint64 createdAtMs_ = 0;
    int attempts_ = 0;
};

// Another request is in the journal: it travels with the failure, and as a
// transaction abort it leaves the storage unchanged.
class PendingGreetingExists : public RecordTransactionAbort {
public:
    explicit PendingGreetingExists(PendingGreetingRequest stored) : stored_(std::move(stored)) {}
    const char* what() const noexcept override { return "PendingGreetingExists"; }
    const PendingGreetingRequest& stored() const { return stored_; }

private:
    PendingGreetingRequest stored_;
};

// At most one record per account and service. Each operation is one
// transaction on the account's key that decodes what is stored; a record that
// does not decode fails the operation and is left as it is.
class GreetingRequestStore {
public:
    // RecordStorageException for an API base URL that cannot key a journal.
    GreetingRequestStore(std::shared_ptr<TransactionalRecordStorage> storage, QString apiBaseUrl);

    // SHA-256 of the compact ["<api base>","<user id>"]; RecordStorageException
    // for a user id of the wrong length or with controls, space, DEL or comma.
    QString key(const QString& userId) const;

    QCoro::Task<std::optional<PendingGreetingRequest>> read(QString userId);
    // A new request stored; PendingGreetingExists when one is there already.
    QCoro::Task<PendingGreetingRequest> prepare(QString userId);
    // The stored request with one more attempt, written before the send.
    QCoro::Task<PendingGreetingRequest> start(PendingGreetingRequest request);
    // Deletes the same request; nothing stored is fine.
    QCoro::Task<void> resolve(PendingGreetingRequest request);
    // Deletes the request only while both it and the stored one have one attempt.
    QCoro::Task<bool> rejectFirst(PendingGreetingRequest request);

private:
    std::shared_ptr<TransactionalRecordStorage> storage_;
    QString apiBaseUrl_;
};

// The process's one journal ("velquin_greetings_v1") of the service at
// apiBaseUrl, the address the client sends to; made on first use.
std::shared_ptr<GreetingRequestStore> sharedGreetingRequestStore(const QString& apiBaseUrl);

// How one greeting element loads, sends, checks and acknowledges its request.
class GreetingSubmission {
public:
    using UserIdReader = std::function<QCoro::Task<std::optional<QString>>()>;
    using Send = std::function<QCoro::Task<Json>(QString requestId)>;

    GreetingSubmission(std::shared_ptr<GreetingRequestStore> store, UserIdReader userId);

    const std::optional<PendingGreetingRequest>& pending() const { return state_->pending; }
    bool busy() const { return state_->busy; }

    QCoro::Task<void> load();
    // Generate (retry false: a new journal record) or resend the pending request.
    QCoro::Task<Json> submit(bool retry, Send send);
    // The service's state of the pending request; none without one or when the service has none.
    QCoro::Task<std::optional<Json>> check(Send reader);
    QCoro::Task<void> acknowledge();

private:
    struct State {
        std::shared_ptr<GreetingRequestStore> store;
        UserIdReader userId;
        std::optional<PendingGreetingRequest> pending;
        bool busy = false;
    };
    // Coroutines hold the state, so a submission dropped mid-way is safe.
    std::shared_ptr<State> state_;
    static QCoro::Task<QString> requireUserId(std::shared_ptr<State> state);
    static void verifyIdentity(const State& state, const Json& answer);
};

} // namespace velquin
