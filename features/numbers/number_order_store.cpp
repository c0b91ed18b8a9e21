/*
 * Keeps the unresolved order of each user under one base URL in transactional storage, and drives
 * a screen's order through that journal. The store methods read, check and write inside a single
 * transaction action, so a decision rests on the very record it replaces. A submission loads or
 * prepares an order, has start() count the attempt, sends it, takes in answers through accept(),
 * and removes the record on acknowledge(). Its state in memory follows the journal, and is changed
 * only between begin(), which sets busy, and the return or throw that clears it.
 */
#include "features/numbers/number_order_store.h"

#include "core/storage/journal_keys.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "core/utils/uuid.h"

namespace velquin {

namespace {

// Empty means that nothing is stored. A record that cannot be decoded throws instead, so prepare()
// cannot take it for a free place and overwrite it.
std::optional<NumberOrderRequest> decodeStored(const std::optional<QString>& current, const QString& base,
                                               const QString& user) {
    if (!current) {
        return std::nullopt;
    }
    return decodeNumberOrderRecord(*current, base, user);
}

} // namespace

NumberOrderStore::NumberOrderStore(std::shared_ptr<TransactionalRecordStorage> storage, QString apiBaseUrl)
    : storage_(std::move(storage)), apiBaseUrl_(std::move(apiBaseUrl)) {
    // Checks the member, because the parameter has already been moved from.
    if (!isValidApiBaseUrl(apiBaseUrl_)) {
        throw RecordStorageException();
    }
}

QCoro::Task<NumberOrderRequest> NumberOrderStore::prepare(QString userId, QString phone) {
    const QString key = numberOrderRecordKey(apiBaseUrl_, userId);
    // The coroutine keeps its own base and storage, so nothing after the first suspension reads
    // through this. The other store methods do the same.
    const QString base = apiBaseUrl_;
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [base, userId, phone](const std::optional<QString>& current, const RecordWrite& write) {
        // Any stored order blocks a new one, even for the same phone; the exception carries it out
        // so that the caller can go on with it.
        if (const auto stored = decodeStored(current, base, userId)) {
            throw PendingNumberOrderExists(*stored);
        }
        const qint64 nowMs = Clock::instance().now().toMSecsSinceEpoch();
        // A request that breaks a rule is a storage failure here.
        std::optional<NumberOrderRequest> made;
        try {
            // Starts at 0 attempts because nothing has been sent yet. The optional lets the order
            // be built inside the try and used after it.
            made.emplace(base, nowMs, phone, uuidV7(), userId, 0);
        } catch (const FormatException&) {
            throw RecordStorageException();
        }
        NumberOrderRequest request = *made;
        write(encodeNumberOrderRecord(request));
        return request;
    };
    auto task = storage->transaction<NumberOrderRequest>(key, action);
    co_return co_await task;
}

QCoro::Task<NumberOrderRequest> NumberOrderStore::start(NumberOrderRequest request) {
    // The key below is made from this store's base, so a request for another base would be looked
    // up in the wrong place.
    if (request.apiBaseUrl() != apiBaseUrl_) {
        throw RecordStorageException();
    }
    const QString key = numberOrderRecordKey(apiBaseUrl_, request.userId());
    const QString base = apiBaseUrl_;
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [base, request](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, base, request.userId());
        if (!stored) {
            throw RecordStorageException();
        }
        if (!stored->same(request)) {
            throw PendingNumberOrderExists(*stored);
        }
        // A stored 31 becomes 32 and may go out; a stored 32 is refused. Writing 33 would leave a
        // record that decodeNumberOrderRecord rejects.
        if (stored->attempts() >= 32) {
            throw RecordStorageException();
        }
        // Committed before the send: after a stop the count says it may have gone out.
        NumberOrderRequest started = stored->starting();
        write(encodeNumberOrderRecord(started));
        return started;
    };
    auto task = storage->transaction<NumberOrderRequest>(key, action);
    co_return co_await task;
}

QCoro::Task<bool> NumberOrderStore::rejectFirst(NumberOrderRequest request) {
    if (request.apiBaseUrl() != apiBaseUrl_) {
        // A mismatch is answered with false here, where start() and resolve() throw: a refusal
        // that does not fit simply removes nothing.
        co_return false;
    }
    const QString key = numberOrderRecordKey(apiBaseUrl_, request.userId());
    const QString base = apiBaseUrl_;
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [base, request](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, base, request.userId());
        // Both counts must be 1. With 2 stored, the first send may have gone through without its
        // answer arriving, so refusing the second does not prove that nothing was ordered.
        if (!stored || !stored->same(request) || stored->attempts() != 1 || request.attempts() != 1) {
            return false;
        }
        // Writing an empty optional deletes the record.
        write(std::nullopt);
        return true;
    };
    auto task = storage->transaction<bool>(key, action);
    co_return co_await task;
}

QCoro::Task<void> NumberOrderStore::resolve(NumberOrderResult result) {
    // Refers into the by-value parameter, which lives in the coroutine frame; the action below
    // takes its own copy.
    const NumberOrderRequest& request = result.request;
    if (request.apiBaseUrl() != apiBaseUrl_ || !result.isTerminal()) {
        throw RecordStorageException();
    }
    const QString key = numberOrderRecordKey(apiBaseUrl_, request.userId());
    const QString base = apiBaseUrl_;
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [base, request](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, base, request.userId());
        // An absent record counts as done, so an acknowledgement can be repeated after an earlier
        // one already removed it.
        if (!stored) {
            return true;
        }
        if (!stored->same(request)) {
            throw PendingNumberOrderExists(*stored);
        }
        write(std::nullopt);
        return true;
    };
    auto task = storage->transaction<bool>(key, action);
    (void)co_await task;
}

QCoro::Task<std::optional<NumberOrderRequest>> NumberOrderStore::read(QString userId) {
    const QString key = numberOrderRecordKey(apiBaseUrl_, userId);
    const QString base = apiBaseUrl_;
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    // Leaves the writer unused, so reading never changes the record.
    auto action = [base, userId](const std::optional<QString>& current, const RecordWrite&) {
        return decodeStored(current, base, userId);
    };
    auto task = storage->transaction<std::optional<NumberOrderRequest>>(key, action);
    co_return co_await task;
}

std::shared_ptr<NumberOrderStore> createNumberOrderStore(const QString& apiBaseUrl) {
    return std::make_shared<NumberOrderStore>(std::shared_ptr<TransactionalRecordStorage>(createRecordStorage(
                                                  QStringLiteral("velquin_number_orders_v1"))),
                                              apiBaseUrl);
}

// ---- submission ----------------------------------------------------------

NumberOrderSubmission::NumberOrderSubmission(std::shared_ptr<NumberOrderStore> store, UserId userId)
    : store_(std::move(store)), userId_(std::move(userId)) {}

QString NumberOrderSubmission::currentUser() const {
    // The callback is asked at each load and each new order, so a change of account is noticed. A
    // missing callback, no id and an empty id end alike.
    const std::optional<QString> id = userId_ ? userId_() : std::nullopt;
    if (!id || id->isEmpty()) {
        throw StateError(QStringLiteral("A signed-in account is required."));
    }
    return *id;
}

void NumberOrderSubmission::begin() {
    // Callers run this before their try block: a second call refused here must not clear the busy
    // flag or lastError of the operation still running.
    if (state_->busy) {
        throw StateError(QStringLiteral("Order operation already running"));
    }
    state_->busy = true;
    state_->lastError = nullptr;
}

void NumberOrderSubmission::accept(State& state, const NumberOrderResult& result) {
    if (!state.request || !result.request.same(*state.request)) {
        throw FormatException(QStringLiteral("Original order changed"));
    }
    // The first result fixes purchaseId and startBefore; a later one may bring a new status but
    // not change these. The checks come before the assignment, so a misfit leaves the earlier
    // result in place.
    if (state.result &&
        (state.result->purchaseId != result.purchaseId || state.result->startBefore != result.startBefore)) {
        throw FormatException(QStringLiteral("Original order changed"));
    }
    state.result = result;
}

QCoro::Task<void> NumberOrderSubmission::load() {
    begin();
    std::shared_ptr<State> state = state_;
    std::shared_ptr<NumberOrderStore> store = store_;
    try {
        auto read = store->read(currentUser());
        std::optional<NumberOrderRequest> stored = co_await read;
        // Reached only after a successful read, so a failed load keeps the previous order. The
        // journal holds no answers, so the old result goes.
        state->request = std::move(stored);
        state->result.reset();
    } catch (...) {
        state->lastError = std::current_exception();
        state->busy = false;
        throw;
    }
    state->busy = false;
}

QCoro::Task<NumberOrderResult> NumberOrderSubmission::submit(Send send, std::optional<QString> phone) {
    begin();
    std::shared_ptr<State> state = state_;
    std::shared_ptr<NumberOrderStore> store = store_;
    try {
        if (phone) {
            auto prepare = store->prepare(currentUser(), *phone);
            NumberOrderRequest prepared = co_await prepare;
            // In hand before start() runs: if that fails, submit() without a phone can resend this
            // order instead of preparing another.
            state->request = prepared;
            state->result.reset();
        }
        if (!state->request) {
            throw StateError(QStringLiteral("Original order required"));
        }
        auto start = store->start(*state->request);
        NumberOrderRequest started = co_await start;
        state->request = started;
        std::optional<NumberOrderResult> answer;
        std::exception_ptr refusal;
        std::optional<NumberOrderRequest> refused;
        // A co_await is not allowed inside a catch handler, so the refusal is carried out in
        // locals and dealt with below. Other failures go to the outer handlers and leave the order
        // in the state and the journal for a resend.
        try {
            auto sending = send(started);
            answer = co_await sending;
        } catch (const NumberOrderRejected& rejected) {
            refusal = std::current_exception();
            refused = rejected.request;
        }
        if (refusal) {
            // A refusal that names another order says nothing about this one, so it must not
            // remove it.
            if (!refused->same(started)) {
                throw FormatException(QStringLiteral("Rejected order identity changed"));
            }
            auto reject = store->rejectFirst(started);
            const bool removed = co_await reject;
            // False after a later attempt: the order then stays in hand as it does in the journal.
            if (removed) {
                state->request.reset();
                state->result.reset();
            }
            // Ends in the catch-all below, which notes the error and clears busy.
            std::rethrow_exception(refusal);
        }
        accept(*state, *answer);
        state->busy = false;
        co_return *answer;
    } catch (const PendingNumberOrderExists& pending) {
        // Takes over the order that blocked this one, so the next check or resend concerns it. Any
        // earlier result belonged to a different order.
        state->request = pending.stored();
        state->result.reset();
        state->lastError = std::current_exception();
        state->busy = false;
        throw;
    } catch (...) {
        state->lastError = std::current_exception();
        state->busy = false;
        throw;
    }
}

QCoro::Task<std::optional<NumberOrderResult>> NumberOrderSubmission::check(Status status) {
    begin();
    std::shared_ptr<State> state = state_;
    try {
        // With no order in hand there is nothing to ask about, and status is not called.
        if (!state->request) {
            state->busy = false;
            co_return std::nullopt;
        }
        auto asking = status(*state->request);
        std::optional<NumberOrderResult> answer = co_await asking;
        if (!answer) {
            // No answer is normal before the first result; after one it contradicts what is known,
            // and the known result is kept.
            if (state->result) {
                throw FormatException(QStringLiteral("Original result disappeared"));
            }
            state->busy = false;
            co_return std::nullopt;
        }
        // Even a final answer changes only the state in memory; the record stays until
        // acknowledge().
        accept(*state, *answer);
        state->busy = false;
        co_return answer;
    } catch (...) {
        state->lastError = std::current_exception();
        state->busy = false;
        throw;
    }
}

QCoro::Task<void> NumberOrderSubmission::acknowledge() {
    begin();
    std::shared_ptr<State> state = state_;
    std::shared_ptr<NumberOrderStore> store = store_;
    try {
        if (!state->request || !state->result || !state->result->isTerminal()) {
            throw StateError(QStringLiteral("Unresolved order"));
        }
        // The journal goes first: if the removal fails, order and result are still in hand for
        // another try.
        auto resolve = store->resolve(*state->result);
        co_await resolve;
        state->request.reset();
        state->result.reset();
    } catch (...) {
        state->lastError = std::current_exception();
        state->busy = false;
        throw;
    }
    state->busy = false;
}

} // namespace velquin
