/*
 * Keeps, for each user and API environment, a stored journal of receptionist preview requests, so
 * that a call which may have been placed can be found again later. An entry is added by prepare(),
 * flagged by markAttempted(), and removed by forgetCompleted() once its result is known, or by
 * forgetUnsubmitted() if it was never attempted. Each change decodes the whole record, checks it
 * and writes it back inside one storage transaction. Anything unexpected, in the record or in the
 * order of calls, raises RecordStorageException before that transaction's action writes.
 */
#include "core/services/receptionist_preview_recovery_store.h"

#include "core/api/api_client.h"
#include "core/storage/journal_keys.h"
#include "core/utils/json.h"

#include <QSet>

namespace velquin {

namespace {

using OrderedJson = nlohmann::ordered_json;

// Accepts 1 to 128 UTF-16 units with no space, control character below it, or DEL. "agent-7"
// passes; "agent 7" does not.
bool validAgentId(const QString& agentId) {
    if (agentId.isEmpty() || agentId.size() > 128) {
        return false;
    }
    for (const QChar c : agentId) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    return true;
}

// Reads strictly: one bad entry refuses the whole record instead of being dropped, since a rewrite
// from a partial list would lose the trace of a call. No record at all is the normal first state
// and gives an empty list.
QList<ReceptionistPreviewReference> decode(const std::optional<QString>& stored, const QString& userId) {
    QList<ReceptionistPreviewReference> entries;
    if (!stored) {
        return entries;
    }
    const QByteArray utf8 = stored->toUtf8();
    // The limit counts UTF-8 bytes, not characters, and is checked before parsing so that an
    // oversized record is never parsed.
    if (utf8.size() > ReceptionistPreviewRecoveryStore::maxRecordBytes) {
        throw RecordStorageException();
    }
    Json record;
    try {
        record = Json::parse(utf8.toStdString());
    } catch (const Json::exception&) {
        throw RecordStorageException();
    }
    const Json* requests = wire::find(record, "requests");
    // The user id inside the record must match the user whose key it was read under; a missing id
    // fails the comparison too.
    if (!record.is_object() || !requests || !requests->is_array() ||
        wire::integerAt(record, "version", 1, 1) != 1 || wire::textAt(record, "user_id") != userId ||
        requests->size() > ReceptionistPreviewRecoveryStore::maxEntries) {
        throw RecordStorageException();
    }
    QSet<QString> seen;
    for (const Json& item : *requests) {
        const auto agentId = wire::textAt(item, "agent_id");
        const auto requestId = wire::textAt(item, "request_id");
        const Json* createdAt = wire::find(item, "created_at_ms");
        if (!agentId || !requestId || !createdAt || !createdAt->is_number_integer()) {
            throw RecordStorageException();
        }
        // An entry written before the flag existed may have been sent.
        bool attempted = true;
        // An absent flag counts as attempted, the cautious reading, but a flag that is present and
        // not a boolean is an error.
        if (wire::has(item, "attempted")) {
            const auto flag = wire::booleanAt(item, "attempted");
            if (!flag) {
                throw RecordStorageException();
            }
            attempted = *flag;
        }
        // An unsigned value above the safe range might not fit qint64, so it becomes 0, which the
        // constructor below refuses. Negative numbers pass through here and are refused there as
        // well.
        const qint64 created =
            createdAt->is_number_unsigned() && createdAt->get<quint64>() > quint64(wire::kMaxSafeInteger)
                ? 0
                : createdAt->get<qint64>();
        entries.append(ReceptionistPreviewReference(userId, *agentId, *requestId, created, attempted));
        // Request ids must be unique, because indexOfRequest() returns the first match and a
        // second entry would be out of its reach.
        if (seen.contains(*requestId)) {
            throw RecordStorageException();
        }
        seen.insert(*requestId);
    }
    return entries;
}

// The ordered JSON type keeps insertion order, so the same entries in the same order give the same
// text. The fields written here are the ones decode() demands.
QString encode(const QString& userId, const QList<ReceptionistPreviewReference>& entries) {
    OrderedJson record = OrderedJson::object();
    record["version"] = 1;
    record["user_id"] = sstr(userId);
    OrderedJson requests = OrderedJson::array();
    for (const auto& e : entries) {
        requests.push_back(e.toJson());
    }
    record["requests"] = std::move(requests);
    return QString::fromStdString(record.dump());
}

qsizetype indexOfRequest(const QList<ReceptionistPreviewReference>& entries, const QString& requestId) {
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].requestId() == requestId) {
            return i;
        }
    }
    return -1;
}

} // namespace

// Checks the agent id and time for new and stored entries alike, since decode() builds its entries
// through here too. The time must lie between 1 and the largest safe integer, so 0 is never valid.
ReceptionistPreviewReference::ReceptionistPreviewReference(QString userId, QString agentId, QString requestId,
                                                           qint64 createdAtMs, bool attempted)
    : userId_(std::move(userId)), agentId_(std::move(agentId)),
      target_(ReceptionistResultTarget::preview(requestId)), createdAtMs_(createdAtMs),
      attempted_(attempted) {
    if (!validAgentId(agentId_) || createdAtMs_ < 1 || createdAtMs_ > wire::kMaxSafeInteger) {
        throw RecordStorageException();
    }
}

OrderedJson ReceptionistPreviewReference::toJson() const {
    OrderedJson json = OrderedJson::object();
    json["agent_id"] = sstr(agentId_);
    json["request_id"] = sstr(requestId());
    json["created_at_ms"] = createdAtMs_;
    json["attempted"] = attempted_;
    return json;
}

// Leaves out the attempted flag on purpose: a caller's reference still matches its stored entry
// after markAttempted() has changed only the stored one.
bool ReceptionistPreviewReference::sameEntry(const ReceptionistPreviewReference& other) const {
    return requestId() == other.requestId() && agentId_ == other.agentId_ &&
           createdAtMs_ == other.createdAtMs_;
}

ReceptionistPreviewReference ReceptionistPreviewReference::asAttempted() const {
    ReceptionistPreviewReference copy = *this;
    copy.attempted_ = true;
    return copy;
}

ReceptionistPreviewRecoveryStore::ReceptionistPreviewRecoveryStore(
    std::shared_ptr<TransactionalRecordStorage> storage, QString apiBaseUrl)
    : storage_(std::move(storage)), apiBaseUrl_(std::move(apiBaseUrl)) {}

QString ReceptionistPreviewRecoveryStore::environmentKey(const QString& apiBaseUrl) {
    return journalEnvironmentKey(apiBaseUrl);
}

// Joins environment and hashed user id, so two users, or one user in two environments, get
// separate records. An empty user id is refused, as it would give a key that belongs to nobody.
QString ReceptionistPreviewRecoveryStore::recordKey(const QString& environmentKey, const QString& userId) {
    if (userId.isEmpty()) {
        throw RecordStorageException();
    }
    return environmentKey + QLatin1Char(':') + sha256Hex(userId);
}

QCoro::Task<QList<ReceptionistPreviewReference>> ReceptionistPreviewRecoveryStore::read(QString userId) {
    const QString key = recordKey(environmentKey(apiBaseUrl_), userId);
    // This copy of the shared pointer lives in the coroutine frame and keeps the storage alive
    // while the task is suspended.
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    // The action leaves its write callback unused, as reading changes nothing.
    auto action = [userId](const std::optional<QString>& current, const RecordWrite&) {
        return decode(current, userId);
    };
    auto task = storage->transaction<QList<ReceptionistPreviewReference>>(key, action);
    co_return co_await task;
}

// Safe to repeat for the same entry: the second call finds it and writes nothing, so a flag
// already set to attempted is not turned back. The same request id with another agent or time is
// refused.
QCoro::Task<void> ReceptionistPreviewRecoveryStore::prepare(ReceptionistPreviewReference reference) {
    const QString key = recordKey(environmentKey(apiBaseUrl_), reference.userId());
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [reference](const std::optional<QString>& current, const RecordWrite& write) {
        QList<ReceptionistPreviewReference> entries = decode(current, reference.userId());
        const qsizetype i = indexOfRequest(entries, reference.requestId());
        if (i >= 0) {
            // Prepared before: the same entry stays as stored, anything else is a conflict.
            if (!entries[i].sameEntry(reference)) {
                throw RecordStorageException();
            }
            return true;
        }
        // A full journal refuses the new entry instead of dropping an old one, whose call might
        // still await its result. This comes after the lookup, so repeating a stored entry works
        // even when full.
        if (entries.size() >= maxEntries) {
            throw RecordStorageException();
        }
        entries.append(reference);
        write(encode(reference.userId(), entries));
        return true;
    };
    auto task = storage->transaction<bool>(key, action);
    co_await task;
}

// Succeeds once for each entry. It needs an entry stored by prepare(), and a second call fails
// because the flag is already set, so two callers cannot both claim the same request.
QCoro::Task<void> ReceptionistPreviewRecoveryStore::markAttempted(ReceptionistPreviewReference reference) {
    const QString key = recordKey(environmentKey(apiBaseUrl_), reference.userId());
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [reference](const std::optional<QString>& current, const RecordWrite& write) {
        QList<ReceptionistPreviewReference> entries = decode(current, reference.userId());
        const qsizetype i = indexOfRequest(entries, reference.requestId());
        if (i < 0 || !entries[i].sameEntry(reference) || entries[i].attempted()) {
            throw RecordStorageException();
        }
        entries[i] = entries[i].asAttempted();
        write(encode(reference.userId(), entries));
        return true;
    };
    auto task = storage->transaction<bool>(key, action);
    co_await task;
}

QCoro::Task<void>
ReceptionistPreviewRecoveryStore::forgetUnsubmitted(ReceptionistPreviewReference reference) {
    const QString key = recordKey(environmentKey(apiBaseUrl_), reference.userId());
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [reference](const std::optional<QString>& current, const RecordWrite& write) {
        if (reference.attempted()) {
            throw RecordStorageException();
        }
        QList<ReceptionistPreviewReference> entries = decode(current, reference.userId());
        // The caller's reference may be out of date: markAttempted() works on a copy, so a
        // reference prepared with the flag false keeps it false. The stored flag therefore has to
        // be checked as well.
        for (const auto& e : entries) {
            // A call that may have been placed is only forgotten with its result.
            if (e.sameEntry(reference) && e.attempted()) {
                throw RecordStorageException();
            }
        }
        // If no entry matches, the list is written back unchanged, so forgetting twice is no
        // error.
        entries.removeIf(
            [&reference](const ReceptionistPreviewReference& e) { return e.sameEntry(reference); });
        write(encode(reference.userId(), entries));
        return true;
    };
    auto task = storage->transaction<bool>(key, action);
    co_await task;
}

QCoro::Task<void> ReceptionistPreviewRecoveryStore::forgetCompleted(ReceptionistPreviewReference reference,
                                                                    ReceptionistCallResult result) {
    // The result must be for this very request, be final, and carry a snapshot naming the same
    // agent; the snapshot is tested before it is read. A result still pending would otherwise
    // erase the only trace of a call in progress.
    if (!(result.target == reference.target()) || result.pending() || !result.snapshot ||
        result.snapshot->agentId != reference.agentId()) {
        throw RecordStorageException();
    }
    const QString key = recordKey(environmentKey(apiBaseUrl_), reference.userId());
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    auto action = [reference](const std::optional<QString>& current, const RecordWrite& write) {
        QList<ReceptionistPreviewReference> entries = decode(current, reference.userId());
        // Removes the entry whether or not it is flagged as attempted, because the final result
        // checked above settles it.
        entries.removeIf(
            [&reference](const ReceptionistPreviewReference& e) { return e.sameEntry(reference); });
        write(encode(reference.userId(), entries));
        return true;
    };
    auto task = storage->transaction<bool>(key, action);
    co_await task;
}

// One store for the process, built on the first call. The API base URL is read at that moment, and
// a later change to it does not move this store to another environment's records.
ReceptionistPreviewRecoveryStore& receptionistPreviewRecoveryStore() {
    static ReceptionistPreviewRecoveryStore store(
        std::shared_ptr<TransactionalRecordStorage>(
            createRecordStorage(ReceptionistPreviewRecoveryStore::storeName)),
        ApiClient::apiBaseUrl());
    return store;
}

} // namespace velquin
