/*
 * Keeps a paid greeting request in transactional storage while it is sent, retried, checked and
 * finally acknowledged. A submission reads the signed-in user, has the store prepare a record with
 * no attempts, and has it count an attempt before every send, so the journal is never behind the
 * network. Each store operation decodes, compares and writes within one transaction on a key made
 * from the service address and the user. The submission's coroutines share one state object that
 * holds the pending request and a busy flag. A verified answer leaves the record in place until
 * acknowledge() resolves it.
 */
#include "features/settings/greeting_request_store.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/models/prepaid_refusal.h"
#include "core/storage/journal_keys.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "core/utils/uuid.h"

#include <map>

namespace velquin {

namespace {

// Counted in UTF-16 units, as QString::size() does: 256 passes and 257 fails.
constexpr int kMaxUserChars = 256;

bool validUser(const QString& userId) {
    if (userId.isEmpty() || userId.size() > kMaxUserChars) {
        return false;
    }
    for (const QChar c : userId) {
        // The first comparison takes in the control characters and the space together. Characters
        // above 0x7F pass.
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F || c == QLatin1Char(',')) {
            return false;
        }
    }
    return true;
}

// Lower case only, with a 7 opening the third group and 8, 9, a or b opening the fourth. For
// example 01890a5d-ac96-774b-bcce-b302099a8057 passes on 774b and bcce.
bool validRequestId(const QString& id) {
    return wire::fullMatch(u"[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", id);
}

// Keeps "nothing stored" apart from "stored but unreadable": the first gives nullopt, the second
// throws out of decode() and so out of the transaction that called it.
std::optional<PendingGreetingRequest> decodeStored(const std::optional<QString>& current,
                                                   const QString& userId) {
    if (!current) {
        return std::nullopt;
    }
    return PendingGreetingRequest::decode(*current, userId);
}

// Rethrowing is how the type behind an exception_ptr is recovered. For anything but an HttpFailure
// the result is null and status is left alone, which is why callers start it at 0. They use the
// pointer only while they still hold the error.
const Json* httpBody(const std::exception_ptr& error, int* status) {
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& failure) {
        *status = failure.statusCode();
        return failure.jsonObjectBody();
    } catch (...) {
        return nullptr;
    }
}

bool codeIs(const Json* body, const char* code) {
    return body && wire::textAt(*body, "code") == QLatin1String(code);
}

// Refused before the service took it in: no charge, and the request may go.
bool refusedBeforeAdmission(const std::exception_ptr& error) {
    int status = 0;
    const Json* body = httpBody(error, &status);
    if (!body) {
        return false;
    }
    // Status and code must agree: invalid_greeting under a 500 does not count. For missing credits
    // the shared helper also looks at the rest of the body, so a 402 that carries a job_id is not
    // taken as a refusal.
    return (status == 400 && codeIs(body, "invalid_greeting")) ||
           isDefinitivePreAdmissionRefusal(status, *body, {PrepaidRefusalKind::insufficientCredits});
}

} // namespace

// ---- PendingGreetingRequest ------------------------------------------------

PendingGreetingRequest PendingGreetingRequest::create(const QString& userId) {
    return of(userId, uuidV7(), Clock::instance().now().toMSecsSinceEpoch(), 0);
}

PendingGreetingRequest PendingGreetingRequest::of(const QString& userId, const QString& requestId,
                                                  qint64 createdAtMs, int attempts) {
    // create(), decode() and withAttempts() all pass through this check, so no request with a bad
    // id, time or count comes out of them. An attempt count of 32 is accepted, 33 throws.
    if (!validUser(userId) || !validRequestId(requestId) || createdAtMs <= 0 || attempts < 0 ||
        attempts > maxAttempts) {
        throw RecordStorageException();
    }
    PendingGreetingRequest r;
    r.userId_ = userId;
    r.requestId_ = requestId;
    r.createdAtMs_ = createdAtMs;
    r.attempts_ = attempts;
    return r;
}

QString PendingGreetingRequest::encode() const {
    // The ordered type keeps the keys in the order they are assigned, so moving a line here
    // changes the stored text.
    OrderedJson record;
    record["version"] = 1;
    record["user_id"] = userId_.toStdString();
    record["request_id"] = requestId_.toStdString();
    record["created_at_ms"] = createdAtMs_;
    record["attempts"] = attempts_;
    // decode() counts this key among its six, so a record without it could not be read back.
    record["text"] = "";
    return QString::fromStdString(record.dump());
}

PendingGreetingRequest PendingGreetingRequest::decode(const QString& stored, const QString& expectedUserId) {
    // Checked before parsing, so an oversized text costs no parse.
    if (stored.size() > maxStoredChars) {
        throw RecordStorageException();
    }
    // The string_view below points into this array, which therefore has to be a named local that
    // outlives the parse.
    const QByteArray utf8 = stored.toUtf8();
    const Json record = wire::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
    // Six keys here and six named ones checked below leave no room for an unknown key: a record
    // with an added "extra" has seven and fails.
    if (record.is_discarded() || !record.is_object() || record.size() != 6) {
        throw RecordStorageException();
    }
    // The range 1 to 1 pins the version, so a record with version 2 gives no value and is refused
    // below.
    const auto version = wire::integerAt(record, "version", 1, 1);
    const auto user = wire::textAt(record, "user_id");
    const auto requestId = wire::textAt(record, "request_id");
    const auto createdAt = wire::integerAt(record, "created_at_ms", 1, wire::kMaxInteger);
    const auto attempts = wire::integerAt(record, "attempts", 0, maxAttempts);
    const auto text = wire::textAt(record, "text");
    // An optional without a value never equals a QString, so a missing "user_id" fails the same
    // comparison as another user's id.
    if (!version || user != expectedUserId || !requestId || !createdAt || !attempts || text != QString()) {
        throw RecordStorageException();
    }
    return of(expectedUserId, *requestId, *createdAt, int(*attempts));
}

// ---- GreetingRequestStore --------------------------------------------------

GreetingRequestStore::GreetingRequestStore(std::shared_ptr<TransactionalRecordStorage> storage,
                                           QString apiBaseUrl)
    : storage_(std::move(storage)), apiBaseUrl_(std::move(apiBaseUrl)) {
    // Throws for a base that is too long, not http(s), without a host, or with
    // user information, a query or a fragment.
    journalEnvironmentKey(apiBaseUrl_);
}

// Hashing a JSON array rather than joined strings keeps the border between address and user
// unambiguous, because quotes and backslashes inside either are escaped. Changing this form would
// leave existing records unreachable under their old keys.
QString GreetingRequestStore::key(const QString& userId) const {
    if (!validUser(userId)) {
        throw RecordStorageException();
    }
    const Json pair = Json::array({apiBaseUrl_.toStdString(), userId.toStdString()});
    return sha256Hex(QString::fromStdString(pair.dump()));
}

QCoro::Task<std::optional<PendingGreetingRequest>> GreetingRequestStore::read(QString userId) {
    const QString k = key(userId);
    // The coroutine may be suspended after the store object is gone, so it holds its own reference
    // to the storage. The other operations do the same, and their actions capture by value.
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [userId](const std::optional<QString>& current, const RecordWrite&) {
        return decodeStored(current, userId);
    };
    auto task = storage->transaction<std::optional<PendingGreetingRequest>>(k, action);
    co_return co_await task;
}

// The look-up and the write share one transaction, so two callers cannot both find the key empty
// and create a request each.
QCoro::Task<PendingGreetingRequest> GreetingRequestStore::prepare(QString userId) {
    const QString k = key(userId);
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [userId](const std::optional<QString>& current, const RecordWrite& write) {
        // An unreadable record throws here as well, so it blocks new requests instead of being
        // overwritten.
        if (const auto stored = decodeStored(current, userId)) {
            throw PendingGreetingExists(*stored);
        }
        PendingGreetingRequest fresh = PendingGreetingRequest::create(userId);
        write(fresh.encode());
        return fresh;
    };
    auto task = storage->transaction<PendingGreetingRequest>(k, action);
    co_return co_await task;
}

QCoro::Task<PendingGreetingRequest> GreetingRequestStore::start(PendingGreetingRequest request) {
    const QString k = key(request.userId());
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [request](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, request.userId());
        // Without a record there is nothing to count the attempt in, so the caller gets a failure
        // and does not send.
        if (!stored) {
            throw RecordStorageException();
        }
        // same() ignores the count, and the new count comes from the stored record. A caller
        // holding a copy with 0 attempts while 4 are stored gets 5 back.
        if (!stored->same(request)) {
            throw PendingGreetingExists(*stored);
        }
        // A stored count of 31 may still become 32, after which every further start fails and the
        // record stays.
        if (stored->attempts() >= PendingGreetingRequest::maxAttempts) {
            throw RecordStorageException();
        }
        // Counted before the send: after a crash the count says it may have gone out.
        PendingGreetingRequest started = stored->withAttempts(stored->attempts() + 1);
        write(started.encode());
        return started;
    };
    auto task = storage->transaction<PendingGreetingRequest>(k, action);
    co_return co_await task;
}

QCoro::Task<void> GreetingRequestStore::resolve(PendingGreetingRequest request) {
    const QString k = key(request.userId());
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [request](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, request.userId());
        // A repeated resolve ends here, so acknowledging again after a lost result does no harm.
        // The bool only gives the transaction a result type and is dropped.
        if (!stored) {
            return true;
        }
        if (!stored->same(request)) {
            throw PendingGreetingExists(*stored);
        }
        write(std::nullopt);
        return true;
    };
    auto task = storage->transaction<bool>(k, action);
    co_await task;
}

QCoro::Task<bool> GreetingRequestStore::rejectFirst(PendingGreetingRequest request) {
    // Answers without touching storage. A count of 2 or more means an earlier send may have been
    // admitted, so a refusal of the latest one proves nothing about that.
    if (request.attempts() != 1) {
        co_return false;
    }
    const QString k = key(request.userId());
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [request](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, request.userId());
        // The stored count is tested too, because the caller's copy may be old: if the record was
        // started again meanwhile, it holds 2 and is kept.
        if (!stored || !stored->same(request) || stored->attempts() != 1) {
            return false;
        }
        write(std::nullopt);
        return true;
    };
    auto task = storage->transaction<bool>(k, action);
    co_return co_await task;
}

std::shared_ptr<GreetingRequestStore> sharedGreetingRequestStore(const QString& apiBaseUrl) {
    static const std::shared_ptr<TransactionalRecordStorage> storage(
        createRecordStorage(QStringLiteral("velquin_greetings_v1")));
    // One store per address, all in the one file; a record is keyed by its
    // address anyway, so a run against another service never sees it.
    static std::map<QString, std::shared_ptr<GreetingRequestStore>> stores;
    // First use inserts a null entry that is filled below. If the constructor throws for a bad
    // address, the entry stays null and the next call tries again.
    std::shared_ptr<GreetingRequestStore>& store = stores[apiBaseUrl];
    if (!store) {
        store = std::make_shared<GreetingRequestStore>(storage, apiBaseUrl);
    }
    return store;
}

// ---- GreetingSubmission ----------------------------------------------------

GreetingSubmission::GreetingSubmission(std::shared_ptr<GreetingRequestStore> store, UserIdReader userId)
    : state_(std::make_shared<State>(State{std::move(store), std::move(userId), std::nullopt, false})) {}

QCoro::Task<QString> GreetingSubmission::requireUserId(std::shared_ptr<State> state) {
    std::optional<QString> id;
    // An empty reader function is treated like a reader that returns no user.
    if (state->userId) {
        auto reading = state->userId();
        id = co_await std::move(reading);
    }
    if (!id || id->isEmpty()) {
        throw StateError(QStringLiteral("A signed-in account is required."));
    }
    co_return QString(*id);
}

void GreetingSubmission::verifyIdentity(const State& state, const Json& answer) {
    if (!state.pending || wire::textAt(answer, "request_id") != state.pending->requestId()) {
        throw StateError(QStringLiteral("Greeting response identity could not be verified."));
    }
}

// Replaces the pending request with what the journal holds, including nothing. If the user or the
// record cannot be read, the old value stays.
QCoro::Task<void> GreetingSubmission::load() {
    std::shared_ptr<State> state = state_;
    auto userReading = requireUserId(state);
    const QString userId = co_await std::move(userReading);
    auto reading = state->store->read(userId);
    state->pending = co_await std::move(reading);
}

QCoro::Task<Json> GreetingSubmission::submit(bool retry, Send send) {
    std::shared_ptr<State> state = state_;
    if (state->busy) {
        throw StateError(QStringLiteral("Greeting request already in progress."));
    }
    // Nothing suspends between the test above and this line, so a second submit or check on the
    // same thread finds the flag set as soon as this one first waits.
    state->busy = true;
    try {
        std::optional<PendingGreetingRequest> request;
        if (retry) {
            if (!state->pending) {
                throw StateError(QStringLiteral("Original greeting request is required."));
            }
            // A retry reuses the held request and its id, which lets the service recognise it as
            // the same one. It reads no user id and prepares no record.
            request = state->pending;
        } else {
            auto userReading = requireUserId(state);
            const QString userId = co_await std::move(userReading);
            auto preparing = state->store->prepare(userId);
            request = co_await std::move(preparing);
            // Set before the start, so that if the start fails the prepared request can still be
            // retried.
            state->pending = request;
        }
        auto starting = state->store->start(*request);
        // Takes over the counted copy. The first send of a new request goes from 0 to 1 here, the
        // count rejectFirst() requires.
        state->pending = co_await std::move(starting);
        Json answer;
        // co_await is not allowed inside a catch handler, so the failure is carried out of it
        // before rejectFirst() is awaited.
        std::exception_ptr failure;
        try {
            auto sending = send(state->pending->requestId());
            answer = co_await std::move(sending);
            verifyIdentity(*state, answer);
            const auto status = wire::textAt(answer, "status");
            if ((status != QLatin1String("generated") && status != QLatin1String("superseded")) ||
                !wire::nonEmpty(wire::textAt(answer, "url"))) {
                throw StateError(QStringLiteral("Greeting result could not be verified."));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A failed verification also arrives here, but it has no HTTP body, so the record
            // stays open for a retry or a check.
            if (refusedBeforeAdmission(failure) && state->pending) {
                auto rejecting = state->store->rejectFirst(*state->pending);
                if (co_await std::move(rejecting)) {
                    state->pending.reset();
                }
            }
            std::rethrow_exception(failure);
        }
        state->busy = false;
        co_return answer;
    } catch (const PendingGreetingExists& exists) {
        // Adopts the request found in the journal, so the caller can go on with submit(true) or
        // check().
        state->pending = exists.stored();
        state->busy = false;
        throw;
    } catch (...) {
        state->busy = false;
        throw;
    }
}

QCoro::Task<std::optional<Json>> GreetingSubmission::check(Send reader) {
    std::shared_ptr<State> state = state_;
    if (state->busy) {
        throw StateError(QStringLiteral("Greeting request already in progress."));
    }
    if (!state->pending) {
        co_return std::nullopt;
    }
    state->busy = true;
    std::exception_ptr failure;
    Json answer;
    try {
        auto reading = reader(state->pending->requestId());
        answer = co_await std::move(reading);
        verifyIdentity(*state, answer);
        static const QStringList known = {QStringLiteral("pending"), QStringLiteral("output_saved"),
                                          QStringLiteral("completed"), QStringLiteral("interrupted"),
                                          QStringLiteral("rejected")};
        const auto reported = wire::textAt(answer, "state");
        if (!reported || !known.contains(*reported)) {
            throw StateError(QStringLiteral("Greeting request state could not be verified."));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the failure is looked at, so each way out below leaves the submission free
    // again.
    state->busy = false;
    if (failure) {
        int status = 0;
        const Json* body = httpBody(failure, &status);
        // Only this code means the service does not know the request; any other 404 is rethrown.
        // The pending request and its record both stay.
        if (status == 404 && codeIs(body, "greeting_request_not_found")) {
            co_return std::nullopt;
        }
        std::rethrow_exception(failure);
    }
    co_return answer;
}

QCoro::Task<void> GreetingSubmission::acknowledge() {
    std::shared_ptr<State> state = state_;
    if (!state->pending) {
        co_return;
    }
    // A copy, because pending may be replaced while the transaction is awaited. The comparison
    // afterwards then clears it only if it is still this request.
    const PendingGreetingRequest held = *state->pending;
    auto resolving = state->store->resolve(held);
    co_await std::move(resolving);
    if (state->pending && state->pending->same(held)) {
        state->pending.reset();
    }
}

} // namespace velquin
