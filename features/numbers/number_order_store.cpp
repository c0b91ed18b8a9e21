#include "features/numbers/number_order_store.h"

#include "core/storage/journal_keys.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "core/utils/uuid.h"

#include <QRegularExpression>

#include <set>

namespace velquin {

namespace {

constexpr int kMaxRecordLength = 2048;

bool validUserId(const QString& userId) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return pattern.match(userId).hasMatch();
}

// A request built from values; a rule it breaks is a storage failure here.
NumberOrderRequest makeRequest(const QString& base, qint64 createdAt, const QString& phone, const QString& id,
                               const QString& user, int attempts) {
    try {
        return NumberOrderRequest(base, createdAt, phone, id, user, attempts);
    } catch (const FormatException&) {
        throw RecordStorageException();
    }
}

std::optional<NumberOrderRequest> decodeStored(const std::optional<QString>& current, const QString& base,
                                               const QString& user) {
    if (!current) {
        return std::nullopt;
    }
    return decodeNumberOrderRecord(*current, base, user);
}

} // namespace

QString numberOrderRecordKey(const QString& apiBaseUrl, const QString& userId) {
    if (!validUserId(userId)) {
        throw RecordStorageException();
    }
    // nlohmann writes "/" as it is, which the key needs.
    const Json pair = Json::array({apiBaseUrl.toStdString(), userId.toStdString()});
    return sha256Hex(QString::fromStdString(pair.dump()));
}

QString encodeNumberOrderRecord(const NumberOrderRequest& r) {
    OrderedJson record;
    record["version"] = 1;
    record["api_base_url"] = r.apiBaseUrl().toStdString();
    record["user_id"] = r.userId().toStdString();
    record["request_id"] = r.requestId().toStdString();
    record["phone_number"] = r.phoneNumber().toStdString();
    record["created_at_ms"] = r.createdAt();
    record["attempts"] = r.attempts();
    return QString::fromStdString(record.dump());
}

NumberOrderRequest decodeNumberOrderRecord(const QString& text, const QString& apiBaseUrl,
                                           const QString& userId) {
    if (text.size() > kMaxRecordLength) {
        throw RecordStorageException();
    }
    // A key written twice would hide behind the last one; count them as read.
    int topLevelKeys = 0;
    std::set<std::string> seen;
    bool repeated = false;
    Json record;
    try {
        record = Json::parse(text.toStdString(), [&](int depth, Json::parse_event_t event, Json& parsed) {
            if (depth == 1 && event == Json::parse_event_t::key) {
                ++topLevelKeys;
                repeated = repeated || !seen.insert(parsed.get<std::string>()).second;
            }
            return true;
        });
    } catch (const Json::exception&) {
        throw RecordStorageException();
    }
    if (!record.is_object() || record.size() != 7 || topLevelKeys != 7 || repeated) {
        throw RecordStorageException();
    }
    const auto integer = [&](const char* key) -> const Json& {
        const auto it = record.find(key);
        if (it == record.end() || !it->is_number_integer()) {
            throw RecordStorageException();
        }
        return *it;
    };
    const auto text_ = [&](const char* key) {
        const auto it = record.find(key);
        if (it == record.end() || !it->is_string()) {
            throw RecordStorageException();
        }
        return QString::fromStdString(it->get<std::string>());
    };
    const Json& version = integer("version");
    if (version.get<qint64>() != 1 || text_("api_base_url") != apiBaseUrl || text_("user_id") != userId) {
        throw RecordStorageException();
    }
    const Json& created = integer("created_at_ms");
    const Json& attempts = integer("attempts");
    if (created.is_number_unsigned() &&
        created.get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
        throw RecordStorageException();
    }
    const qint64 attemptCount = attempts.get<qint64>();
    if (attemptCount < 0 || attemptCount > 32) {
        throw RecordStorageException();
    }
    return makeRequest(apiBaseUrl, created.get<qint64>(), text_("phone_number"), text_("request_id"), userId,
                       int(attemptCount));
}

NumberOrderStore::NumberOrderStore(std::shared_ptr<TransactionalRecordStorage> storage, QString apiBaseUrl)
    : storage_(std::move(storage)), apiBaseUrl_(std::move(apiBaseUrl)) {
    if (!isValidApiBaseUrl(apiBaseUrl_)) {
        throw RecordStorageException();
    }
}

QCoro::Task<NumberOrderRequest> NumberOrderStore::prepare(QString userId, QString phone) {
    const QString key = numberOrderRecordKey(apiBaseUrl_, userId);
    const QString base = apiBaseUrl_;
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [base, userId, phone](const std::optional<QString>& current, const RecordWrite& write) {
        if (const auto stored = decodeStored(current, base, userId)) {
            throw PendingNumberOrderExists(*stored);
        }
        const qint64 nowMs = Clock::instance().now().toMSecsSinceEpoch();
        NumberOrderRequest request = makeRequest(base, nowMs, phone, uuidV7(), userId, 0);
        write(encodeNumberOrderRecord(request));
        return request;
    };
    auto task = storage->transaction<NumberOrderRequest>(key, action);
    co_return co_await task;
}

QCoro::Task<NumberOrderRequest> NumberOrderStore::start(NumberOrderRequest request) {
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
        co_return false;
    }
    const QString key = numberOrderRecordKey(apiBaseUrl_, request.userId());
    const QString base = apiBaseUrl_;
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [base, request](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, base, request.userId());
        if (!stored || !stored->same(request) || stored->attempts() != 1 || request.attempts() != 1) {
            return false;
        }
        write(std::nullopt);
        return true;
    };
    auto task = storage->transaction<bool>(key, action);
    co_return co_await task;
}

QCoro::Task<void> NumberOrderStore::resolve(NumberOrderResult result) {
    const NumberOrderRequest& request = result.request;
    if (request.apiBaseUrl() != apiBaseUrl_ || !result.isTerminal()) {
        throw RecordStorageException();
    }
    const QString key = numberOrderRecordKey(apiBaseUrl_, request.userId());
    const QString base = apiBaseUrl_;
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [base, request](const std::optional<QString>& current, const RecordWrite& write) {
        const auto stored = decodeStored(current, base, request.userId());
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
    const std::optional<QString> id = userId_ ? userId_() : std::nullopt;
    if (!id || id->isEmpty()) {
        throw StateError(QStringLiteral("A signed-in account is required."));
    }
    return *id;
}

void NumberOrderSubmission::begin() {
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
        try {
            auto sending = send(started);
            answer = co_await sending;
        } catch (const NumberOrderRejected& rejected) {
            refusal = std::current_exception();
            refused = rejected.request;
        }
        if (refusal) {
            if (!refused->same(started)) {
                throw FormatException(QStringLiteral("Rejected order identity changed"));
            }
            auto reject = store->rejectFirst(started);
            const bool removed = co_await reject;
            if (removed) {
                state->request.reset();
                state->result.reset();
            }
            std::rethrow_exception(refusal);
        }
        accept(*state, *answer);
        state->busy = false;
        co_return *answer;
    } catch (const PendingNumberOrderExists& pending) {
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
        if (!state->request) {
            state->busy = false;
            co_return std::nullopt;
        }
        auto asking = status(*state->request);
        std::optional<NumberOrderResult> answer = co_await asking;
        if (!answer) {
            if (state->result) {
                throw FormatException(QStringLiteral("Original result disappeared"));
            }
            state->busy = false;
            co_return std::nullopt;
        }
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
