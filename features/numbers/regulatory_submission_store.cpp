/*
 * Keeps one submission per account and country in the journal and drives it from form to final
 * answer. The store does each step as one transaction that decodes the record, compares it with
 * the caller's request and then writes or throws. The driver puts these steps around the caller's
 * send, status and act functions: prepare and start come before a send, accept checks the answer,
 * and acknowledge removes the record. Its state is shared by the operations, and begin and fail
 * guard it so that one runs at a time and a failure frees it for the next.
 */
#include "features/numbers/regulatory_submission_store.h"

#include "core/storage/journal_keys.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "core/utils/uuid.h"

namespace velquin {

namespace {

// Used for new and restarted requests alike; a refused value throws here, before the caller
// reaches its write, so the record stays as it was.
RegulatoryRequest makeRequest(const QString& base, const QString& country, qint64 createdAt,
                              const QString& digest, const QString& id, const QString& user, int attempts) {
    try {
        return RegulatoryRequest(base, country, createdAt, digest, id, user, attempts);
    } catch (const FormatException&) {
        throw RecordStorageException();
    }
}

// No record gives nullopt, while a record that can't be decoded throws. Keeping the two apart
// stops prepare from treating a broken record as a free slot and overwriting it.
std::optional<RegulatoryRequest> decodeStored(const std::optional<QString>& current, const QString& base,
                                              const QString& user, const QString& country) {
    if (!current) {
        return std::nullopt;
    }
    return decodeRegulatoryRecord(*current, base, user, country);
}

// Takes user and country from the request but the base from the store; start and resolve have
// checked by then that the request's own base is the same.
QString key(const QString& base, const RegulatoryRequest& r) {
    return regulatoryRecordKey(base, r.userId(), r.country());
}

} // namespace

// ---- store -----------------------------------------------------------------

RegulatorySubmissionStore::RegulatorySubmissionStore(std::shared_ptr<TransactionalRecordStorage> storage,
                                                     QString apiBaseUrl)
    : storage_(std::move(storage)), apiBaseUrl_(std::move(apiBaseUrl)) {}

QCoro::Task<std::optional<RegulatoryRequest>> RegulatorySubmissionStore::read(QString userId,
                                                                              QString country) {
    // The members are copied before the first suspension, so the rest of the coroutine does not
    // need this store object to be alive.
    const QString base = apiBaseUrl_;
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    // The write function is left unused, so reading does not alter the record.
    auto action = [base, userId, country](const std::optional<QString>& current, const RecordWrite&) {
        return decodeStored(current, base, userId, country);
    };
    auto task = storage->transaction<std::optional<RegulatoryRequest>>(
        regulatoryRecordKey(base, userId, country), action);
    co_return co_await task;
}

QCoro::Task<RegulatoryRequest> RegulatorySubmissionStore::prepare(QString userId, QString country,
                                                                  Json values) {
    const QString base = apiBaseUrl_;
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [base, userId, country, values](const std::optional<QString>& current,
                                                  const RecordWrite& write) {
        // Looked up before the values are examined: a stored submission is reported even when the
        // new values are bad.
        if (const auto stored = decodeStored(current, base, userId, country)) {
            throw PendingRegulatorySubmission(*stored);
        }
        QString digest;
        try {
            // Values that can't be digested end the action before the write, and nothing is
            // stored.
            digest = regulatoryInputDigest(country, values);
        } catch (const FormatException&) {
            throw RecordStorageException();
        }
        const qint64 nowMs = Clock::instance().now().toMSecsSinceEpoch();
        // The request id is made here and nowhere else in the store. Later starts copy it, so a
        // resend goes out under the same id.
        RegulatoryRequest request = makeRequest(base, country, nowMs, digest, uuidV7(), userId, 0);
        write(encodeRegulatoryRecord(request));
        return request;
    };
    auto task = storage->transaction<RegulatoryRequest>(regulatoryRecordKey(base, userId, country), action);
    co_return co_await task;
}

QCoro::Task<RegulatoryRequest> RegulatorySubmissionStore::start(RegulatoryRequest request) {
    // A request made for another base URL would be looked up under this store's key, so it is
    // turned away before the transaction.
    if (request.apiBaseUrl() != apiBaseUrl_) {
        throw RecordStorageException();
    }
    const QString base = apiBaseUrl_;
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [base, request](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, base, request.userId(), request.country());
        // A resolved request has no record any more, and starting it again must not bring it back.
        if (!stored) {
            throw RecordStorageException();
        }
        if (!sameRegulatoryRequest(*stored, request)) {
            throw PendingRegulatorySubmission(*stored);
        }
        // Committed before the send: after a stop the count says it may have gone out.
        RegulatoryRequest started =
            makeRequest(base, stored->country(), stored->createdAt(), stored->inputDigest(),
                        stored->requestId(), stored->userId(), stored->attempts() + 1);
        write(encodeRegulatoryRecord(started));
        return started;
    };
    auto task = storage->transaction<RegulatoryRequest>(key(base, request), action);
    co_return co_await task;
}

QCoro::Task<void> RegulatorySubmissionStore::resolve(RegulatoryRequest request, RegulatoryResult result) {
    // The result must belong to this very request and be final; otherwise the record would go
    // while the outcome is still open.
    if (request.apiBaseUrl() != apiBaseUrl_ || !sameRegulatoryRequest(result.request, request) ||
        !result.isTerminal()) {
        throw RecordStorageException();
    }
    const QString base = apiBaseUrl_;
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [base, request](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, base, request.userId(), request.country());
        // A missing record counts as done, so resolving the same request twice succeeds.
        if (!stored) {
            return true;
        }
        if (!sameRegulatoryRequest(*stored, request)) {
            throw PendingRegulatorySubmission(*stored);
        }
        // Writing nullopt deletes the record and frees the slot for the next prepare.
        write(std::nullopt);
        return true;
    };
    auto task = storage->transaction<bool>(key(base, request), action);
    (void)co_await task;
}

std::shared_ptr<RegulatorySubmissionStore> createRegulatorySubmissionStore(const QString& apiBaseUrl) {
    return std::make_shared<RegulatorySubmissionStore>(
        std::shared_ptr<TransactionalRecordStorage>(
            createRecordStorage(QString::fromLatin1(RegulatorySubmissionStore::kStorageName))),
        apiBaseUrl);
}

// ---- driver ----------------------------------------------------------------

RegulatorySubmission::RegulatorySubmission(std::shared_ptr<RegulatorySubmissionStore> store, QString country,
                                           UserId userId)
    : store_(std::move(store)), country_(std::move(country)), userId_(std::move(userId)) {}

// Resending needs the form values in memory and either no answer yet, as after a lost connection,
// or an answer still at "prepared". An answer such as "created" rules it out.
bool RegulatorySubmission::canRetryOriginal() const {
    return state_->values && state_->request &&
           (!state_->result || state_->result->operation == QLatin1String("prepared"));
}

// Operations call this before their try block. A refused second call therefore does not reach
// fail, which would clear the running flag of the operation still under way.
void RegulatorySubmission::begin() {
    if (state_->running) {
        throw StateError(QStringLiteral("Regulatory submission already running"));
    }
    state_->running = true;
    state_->error = nullptr;
}

// Records the failure in flight; a stored submission in the way becomes the
// one in hand, without values (the journal keeps none).
void RegulatorySubmission::fail(State& state) {
    // Rethrows the current exception to sort it by type, so this may be called from inside a catch
    // block only; elsewhere the bare throw would terminate the program.
    try {
        throw;
    } catch (const PendingRegulatorySubmission& pending) {
        state.request = pending.stored();
        state.values.reset();
    } catch (...) {
    }
    // Read after the inner handlers have ended, when the caller's exception is the current one
    // again. The callers then rethrow it, so lastError and the awaiting code see the same failure.
    state.error = std::current_exception();
    state.running = false;
}

// Both checks come before the assignment, so a refused answer leaves the earlier result in place.
// The attempt count is not compared.
void RegulatorySubmission::accept(State& state, const RegulatoryResult& result) {
    if (!state.request || !sameRegulatoryRequest(result.request, *state.request)) {
        throw FormatException(QStringLiteral("Original submission changed"));
    }
    // A final answer never changes.
    if (state.result && state.result->isTerminal() &&
        (state.result->operation != result.operation || state.result->status != result.status)) {
        throw FormatException(QStringLiteral("Original submission changed"));
    }
    state.result = result;
}

// The callers must have set both request and values. If the send fails, the counted attempt, the
// request and the values all stay, which is what makes a retry possible. The function is held by
// value because a coroutine lambda reads its captures from the function object, which must outlive
// the task.
QCoro::Task<RegulatoryResult>
RegulatorySubmission::sendOriginal(std::shared_ptr<State> state,
                                   std::shared_ptr<RegulatorySubmissionStore> store, Send send) {
    auto starting = store->start(*state->request);
    RegulatoryRequest started = co_await starting;
    // Taken over before the send, so the state shows the raised count even if no answer comes.
    state->request = started;
    auto sending = send(started, *state->values);
    RegulatoryResult answer = co_await sending;
    accept(*state, answer);
    co_return answer;
}

QCoro::Task<void> RegulatorySubmission::load() {
    begin();
    // Everything needed after a suspension is copied to locals here; the object itself may be gone
    // by the time the coroutine resumes.
    std::shared_ptr<State> state = state_;
    std::shared_ptr<RegulatorySubmissionStore> store = store_;
    UserId userId = userId_;
    const QString country = country_;
    try {
        auto reading = userId();
        const std::optional<QString> user = co_await reading;
        if (!user || user->isEmpty()) {
            throw StateError(QStringLiteral("A signed-in account is required."));
        }
        auto read = store->read(*user, country);
        std::optional<RegulatoryRequest> stored = co_await read;
        // Reached only when both the account and the journal were read, so a failed load leaves
        // the earlier request and values alone. The journal has no result or values, hence both
        // are cleared.
        state->request = std::move(stored);
        state->result.reset();
        state->values.reset();
    } catch (...) {
        fail(*state);
        throw;
    }
    state->running = false;
}

QCoro::Task<RegulatoryResult> RegulatorySubmission::submit(Json values, Send send) {
    begin();
    std::shared_ptr<State> state = state_;
    std::shared_ptr<RegulatorySubmissionStore> store = store_;
    UserId userId = userId_;
    const QString country = country_;
    try {
        auto reading = userId();
        const std::optional<QString> user = co_await reading;
        if (!user || user->isEmpty()) {
            throw StateError(QStringLiteral("A signed-in account is required."));
        }
        // The values are passed as a copy, since the send below still needs them.
        auto preparing = store->prepare(*user, country, values);
        RegulatoryRequest prepared = co_await preparing;
        // The state changes only once the journal holds the new request. If another one is stored,
        // prepare throws instead and fail puts that one in hand.
        state->request = prepared;
        state->result.reset();
        state->values = std::move(values);
        auto sending = sendOriginal(state, store, std::move(send));
        RegulatoryResult answer = co_await sending;
        state->running = false;
        co_return answer;
    } catch (...) {
        fail(*state);
        throw;
    }
}

QCoro::Task<RegulatoryResult> RegulatorySubmission::retry(Send send) {
    begin();
    std::shared_ptr<State> state = state_;
    std::shared_ptr<RegulatorySubmissionStore> store = store_;
    // Worked out before any suspension, while this object is still there, but thrown on inside the
    // try so that fail clears the flag begin has set.
    const bool retryable = canRetryOriginal();
    try {
        if (!retryable) {
            throw StateError(QStringLiteral("Original form is unavailable"));
        }
        auto sending = sendOriginal(state, store, std::move(send));
        RegulatoryResult answer = co_await sending;
        state->running = false;
        co_return answer;
    } catch (...) {
        fail(*state);
        throw;
    }
}

QCoro::Task<RegulatoryResult> RegulatorySubmission::act(Act send, bool skipStart) {
    begin();
    std::shared_ptr<State> state = state_;
    std::shared_ptr<RegulatorySubmissionStore> store = store_;
    try {
        if (!state->request) {
            throw StateError(QStringLiteral("Original submission required"));
        }
        // Without skipStart the last answer must allow resuming, and the attempt is journaled
        // first. With it, a request in hand is enough and the journal is not touched.
        if (!skipStart) {
            if (!state->result || !state->result->canResume()) {
                throw StateError(QStringLiteral("Submission is not ready for approval"));
            }
            auto starting = store->start(*state->request);
            RegulatoryRequest started = co_await starting;
            state->request = started;
        }
        auto sending = send(*state->request);
        RegulatoryResult answer = co_await sending;
        accept(*state, answer);
        state->running = false;
        co_return answer;
    } catch (...) {
        fail(*state);
        throw;
    }
}

QCoro::Task<std::optional<RegulatoryResult>> RegulatorySubmission::check(Status status) {
    begin();
    std::shared_ptr<State> state = state_;
    try {
        // With nothing in hand there is nothing to ask about, and the status function is not
        // called.
        if (!state->request) {
            state->running = false;
            co_return std::nullopt;
        }
        auto asking = status(*state->request);
        std::optional<RegulatoryResult> answer = co_await asking;
        if (!answer) {
            // No answer is normal while the service has not yet been heard from, as when a stop
            // came before the send. After a first result it is an error, and that result is kept.
            if (state->result) {
                throw FormatException(QStringLiteral("Original submission disappeared"));
            }
            state->running = false;
            co_return std::nullopt;
        }
        accept(*state, *answer);
        state->running = false;
        co_return answer;
    } catch (...) {
        fail(*state);
        throw;
    }
}

QCoro::Task<void> RegulatorySubmission::acknowledge() {
    begin();
    std::shared_ptr<State> state = state_;
    std::shared_ptr<RegulatorySubmissionStore> store = store_;
    try {
        if (!state->request || !state->result || !state->result->isTerminal()) {
            throw StateError(QStringLiteral("Unresolved submission"));
        }
        // The record goes first and the state after it: if the removal fails, request and result
        // are still in hand and acknowledge can be called again.
        auto resolving = store->resolve(*state->request, *state->result);
        co_await resolving;
        state->request.reset();
        state->result.reset();
        state->values.reset();
    } catch (...) {
        fail(*state);
        throw;
    }
    state->running = false;
}

} // namespace velquin
