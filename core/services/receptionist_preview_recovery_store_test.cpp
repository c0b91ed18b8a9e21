/*
 * Runs the preview recovery store against real record storage in a scoped app-data home, checking
 * the exact JSON it writes, what it refuses, and what a restart finds. The fixture hands one
 * storage object both to the store and to its raw helpers, so a test can look under the store's
 * checks or plant a damaged record. Store calls are coroutines, and run() drives each to its
 * result, so steps happen in the order written. Tests start with reopen(), because the shared
 * storage pointer is null until then.
 */
#include "core/services/receptionist_preview_recovery_store.h"

#include "core/storage/record_storage_test_support.h"
#include "core/utils/format_exception.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;

const QString kBase = QStringLiteral("https://api.example.test/api/v1");
const QString kUser = QStringLiteral("user-a");

// Builds an entry for kUser. Two calls with the same arguments give the same entry, since identity
// is request id, agent id and creation time, not object or flag.
ReceptionistPreviewReference ref(const QString& requestId, const QString& agent = QStringLiteral("agent-1"),
                                 qint64 created = 1700000000000, bool attempted = false) {
    return ReceptionistPreviewReference(kUser, agent, requestId, created, attempted);
}

// With no agent the result carries no snapshot at all, which is how the tests model an answer that
// cannot prove whose call it was.
ReceptionistCallResult result(const QString& requestId, const QString& state, std::optional<QString> agent) {
    std::optional<ReceptionistResultSnapshot> snapshot;
    if (agent) {
        snapshot = ReceptionistResultSnapshot{};
        snapshot->agentId = *agent;
        snapshot->service = QStringLiteral("receptionist_preview");
    }
    return ReceptionistCallResult{ReceptionistResultTarget::preview(requestId), QStringLiteral("call1"), 1,
                                  state, snapshot};
}

class ReceptionistPreviewStoreTest : public ::testing::Test {
protected:
    // A fresh storage object over the same file: what a restart sees.
    ReceptionistPreviewRecoveryStore reopen(const QString& base = kBase) {
        // Replaces the fixture's pointer as well, so rawRecord() and writeRaw() work on the same
        // storage object as the newest store.
        storage = std::shared_ptr<TransactionalRecordStorage>(
            createRecordStorage(ReceptionistPreviewRecoveryStore::storeName));
        return ReceptionistPreviewRecoveryStore(storage, base);
    }

    QString recordKey(const QString& base = kBase) {
        return ReceptionistPreviewRecoveryStore::recordKey(
            ReceptionistPreviewRecoveryStore::environmentKey(base), kUser);
    }

    // Hands back the current text without calling the write function, so looking at the row leaves
    // it as it was. An absent row gives nullopt.
    std::optional<QString> rawRecord() {
        auto action = [](const std::optional<QString>& current, const RecordWrite&) { return current; };
        auto task = storage->transaction<std::optional<QString>>(recordKey(), action);
        return run(std::move(task));
    }
    // Stores any text under the store's own key, going round its validation. The returned true
    // merely gives the transaction a result.
    void writeRaw(const QString& text) {
        auto action = [text](const std::optional<QString>&, const RecordWrite& write) {
            write(text);
            return true;
        };
        auto task = storage->transaction<bool>(recordKey(), action);
        run(std::move(task));
    }

    // Declared before storage, so it is destroyed after it: members go in reverse order, and the
    // fixture lets go of its storage while the home still exists.
    velquin::testing::ScopedAppDataHome home;
    std::shared_ptr<TransactionalRecordStorage> storage;
};

TEST_F(ReceptionistPreviewStoreTest, ReferencesCheckTheirValues) {
    // Path-like ids, an id one character over the limit and an empty one are all refused with the
    // same message.
    for (const QString& bad : {QStringLiteral(".."), QStringLiteral("."), QStringLiteral("a/b"),
                               QString(129, QLatin1Char('r')), QString()}) {
        try {
            ref(bad);
            ADD_FAILURE() << "accepted request id " << bad.toStdString();
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid original receptionist request"));
        }
    }
    // 128 characters pass and 129 fail, which pins the limit from both sides.
    EXPECT_NO_THROW(ref(QString(128, QLatin1Char('r'))));
    // Agent ids may not be empty, hold a space or the control character 0x7f, or run to 129
    // characters.
    for (const QString& agent : {QString(), QStringLiteral("agent 1"), QStringLiteral("agent\x7f"),
                                 QString(129, QLatin1Char('a'))}) {
        EXPECT_THROW(ref(QStringLiteral("req-1"), agent), RecordStorageException) << agent.toStdString();
    }
    EXPECT_THROW(ref(QStringLiteral("req-1"), QStringLiteral("a"), 0), RecordStorageException);
    // 9007199254740991 is 2^53 - 1, the largest integer up to which a double holds every whole
    // number exactly. One more is refused, as is zero.
    EXPECT_THROW(ref(QStringLiteral("req-1"), QStringLiteral("a"), 9007199254740992), RecordStorageException);
    EXPECT_NO_THROW(ref(QStringLiteral("req-1"), QStringLiteral("a"), 9007199254740991));
    // Compares text, not parsed values, so a change in key order fails here too.
    EXPECT_EQ(
        ref(QStringLiteral("req-1")).toJson().dump(),
        R"({"agent_id":"agent-1","request_id":"req-1","created_at_ms":1700000000000,"attempted":false})");
}

TEST_F(ReceptionistPreviewStoreTest, PrepareAttemptedAndForgetAcrossReopen) {
    auto store = reopen();
    const auto a = ref(QStringLiteral("req-a"));
    const auto b = ref(QStringLiteral("req-b"));
    run(store.prepare(a));
    run(store.prepare(b));
    // Repeating a must add nothing: the record checked below still holds two entries, in the order
    // they were first prepared.
    run(store.prepare(a));
    // A different agent makes this another entry, but its request id is taken. One request id may
    // not stand for two calls.
    EXPECT_THROW(run(store.prepare(ref(QStringLiteral("req-a"), QStringLiteral("agent-2")))),
                 RecordStorageException);
    EXPECT_EQ(
        *rawRecord(),
        QStringLiteral(
            R"({"version":1,"user_id":"user-a","requests":[)"
            R"({"agent_id":"agent-1","request_id":"req-a","created_at_ms":1700000000000,"attempted":false},)"
            R"({"agent_id":"agent-1","request_id":"req-b","created_at_ms":1700000000000,"attempted":false}]})"));

    run(store.markAttempted(a));
    EXPECT_THROW(run(store.markAttempted(a)), RecordStorageException) << "only once";
    // Marking needs a stored entry, so prepare() has to come first. Forgetting an unknown entry,
    // further down, is no error.
    EXPECT_THROW(run(store.markAttempted(ref(QStringLiteral("req-x")))), RecordStorageException)
        << "not stored";

    store = reopen();
    auto entries = run(store.read(kUser));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].attempted());
    EXPECT_FALSE(entries[1].attempted());
    // a still says attempted is false while the stored entry says true. Were the stored flag
    // overwritten, a call that may have been placed could be dropped as unsent.
    run(store.prepare(a));
    EXPECT_TRUE(run(store.read(kUser))[0].attempted()) << "a repeated prepare keeps the stored flag";

    // An attempted call is never forgotten without its final result.
    EXPECT_THROW(run(store.forgetUnsubmitted(a)), RecordStorageException);
    // The stored flag decides, so both forms of the argument are refused.
    EXPECT_THROW(run(store.forgetUnsubmitted(a.asAttempted())), RecordStorageException);
    // Four results that must not release the entry: a state that is not final, another request's
    // result, another agent's snapshot, and a final state with no snapshot to name the agent.
    EXPECT_THROW(run(store.forgetCompleted(
                     a, result(QStringLiteral("req-a"), QStringLiteral("pending"), std::nullopt))),
                 RecordStorageException);
    EXPECT_THROW(run(store.forgetCompleted(a, result(QStringLiteral("req-b"), QStringLiteral("completed"),
                                                     QStringLiteral("agent-1")))),
                 RecordStorageException);
    EXPECT_THROW(run(store.forgetCompleted(a, result(QStringLiteral("req-a"), QStringLiteral("completed"),
                                                     QStringLiteral("agent-2")))),
                 RecordStorageException);
    EXPECT_THROW(run(store.forgetCompleted(
                     a, result(QStringLiteral("req-a"), QStringLiteral("completed"), std::nullopt))),
                 RecordStorageException);
    EXPECT_EQ(run(store.read(kUser)).size(), 2) << "refusals change nothing";

    // "incomplete" counts as final too. With request id and agent both matching, the entry goes.
    run(store.forgetCompleted(
        a, result(QStringLiteral("req-a"), QStringLiteral("incomplete"), QStringLiteral("agent-1"))));
    run(store.forgetUnsubmitted(b));
    run(store.forgetUnsubmitted(ref(QStringLiteral("req-never"))));
    store = reopen();
    EXPECT_TRUE(run(store.read(kUser)).isEmpty());
    EXPECT_EQ(*rawRecord(), QStringLiteral(R"({"version":1,"user_id":"user-a","requests":[]})"))
        << "the row stays";
}

TEST_F(ReceptionistPreviewStoreTest, SixtyFourEntriesAtMost) {
    auto store = reopen();
    // Ids req-0 to req-63 fill the record to maxEntries, so req-64 below is the 65th and is
    // refused.
    for (int i = 0; i < 64; ++i) {
        run(store.prepare(ref(QStringLiteral("req-%1").arg(i))));
    }
    EXPECT_THROW(run(store.prepare(ref(QStringLiteral("req-64")))), RecordStorageException);
    run(store.prepare(ref(QStringLiteral("req-3")))); // the same entry again is no addition
    EXPECT_EQ(run(store.read(kUser)).size(), 64);
}

TEST_F(ReceptionistPreviewStoreTest, DamagedRecordsAreRefusedOnEveryOperation) {
    auto store = reopen();
    const QString item = QStringLiteral(
        R"({"agent_id":"agent-1","request_id":"req-%1","created_at_ms":1700000000000,"attempted":false})");
    QStringList many;
    // 65 well-formed entries with distinct ids, so the count alone is what breaks the record.
    for (int i = 0; i < 65; ++i) {
        many << item.arg(i);
    }
    // 66000 characters take the record past maxRecordBytes, 65536, even with no entries in it.
    const QString bigId = QString(66000, QLatin1Char('x'));
    // In order: broken JSON, too many entries, a duplicate, an oversized record, another version,
    // another account, no request list, a bad request id, a fractional time and a flag that is not
    // a boolean.
    const QString damaged[] = {
        QStringLiteral("{not json"),
        QStringLiteral(R"({"version":1,"user_id":"user-a","requests":[)") + many.join(QLatin1Char(',')) +
            QStringLiteral("]}"),
        QStringLiteral(R"({"version":1,"user_id":"user-a","requests":[)") + item.arg(1) + QLatin1Char(',') +
            item.arg(1) + QStringLiteral("]}"),
        QStringLiteral(R"({"version":1,"user_id":"user-a","requests":[],"pad":")") + bigId +
            QStringLiteral(R"("})"),
        QStringLiteral(R"({"version":2,"user_id":"user-a","requests":[]})"),
        QStringLiteral(R"({"version":1,"user_id":"user-b","requests":[]})"),
        QStringLiteral(R"({"version":1,"user_id":"user-a"})"),
        QStringLiteral(
            R"({"version":1,"user_id":"user-a","requests":[{"agent_id":"agent-1","request_id":"a/b","created_at_ms":1}]})"),
        QStringLiteral(
            R"({"version":1,"user_id":"user-a","requests":[{"agent_id":"agent-1","request_id":"r","created_at_ms":1.5}]})"),
        QStringLiteral(
            R"({"version":1,"user_id":"user-a","requests":[{"agent_id":"agent-1","request_id":"r","created_at_ms":1,"attempted":"no"}]})"),
    };
    for (const QString& text : damaged) {
        SCOPED_TRACE(text.left(120).toStdString());
        writeRaw(text);
        EXPECT_THROW(run(store.read(kUser)), RecordStorageException);
        EXPECT_THROW(run(store.prepare(ref(QStringLiteral("req-new")))), RecordStorageException);
        // Forgetting an unknown entry succeeds on a sound record, so a throw here shows that the
        // whole record is checked first.
        EXPECT_THROW(run(store.forgetUnsubmitted(ref(QStringLiteral("req-new")))), RecordStorageException);
        // The damaged text must survive byte for byte: the store neither repairs nor replaces it.
        EXPECT_EQ(rawRecord(), text) << "nothing written";
    }

    // A missing flag is read as attempted, the cautious choice, because an attempted entry cannot
    // be forgotten as unsubmitted.
    writeRaw(QStringLiteral(
        R"({"version":1,"user_id":"user-a","requests":[{"agent_id":"agent-1","request_id":"old","created_at_ms":5}]})"));
    const auto entries = run(store.read(kUser));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].attempted()) << "an entry without the flag may have been sent";
}

TEST_F(ReceptionistPreviewStoreTest, EnvironmentsAndAccountsNeverMeet) {
    auto production = reopen();
    // Shares the storage object with production, so the record key is all that keeps the two
    // environments apart.
    auto staging =
        ReceptionistPreviewRecoveryStore(storage, QStringLiteral("https://staging.example.test/api/v1"));
    run(production.prepare(ref(QStringLiteral("req-a"))));
    EXPECT_TRUE(run(staging.read(kUser)).isEmpty());
    EXPECT_TRUE(run(production.read(QStringLiteral("user-b"))).isEmpty());
    EXPECT_THROW(run(production.read(QString())), RecordStorageException);

    // Each base breaks one rule: scheme, missing host, user info, query, fragment, length, and not
    // being a URL at all.
    const QString bad[] = {
        QStringLiteral("ftp://api.example.test/api/v1"),
        QStringLiteral("https:///api/v1"),
        QStringLiteral("https://me:pw@api.example.test/"),
        QStringLiteral("https://api.example.test/api/v1?x=1"),
        QStringLiteral("https://api.example.test/#frag"),
        QStringLiteral("https://api.example.test/") + QString(600, QLatin1Char('p')),
        QStringLiteral("not a url"),
    };
    for (const QString& base : bad) {
        EXPECT_THROW(ReceptionistPreviewRecoveryStore::environmentKey(base), RecordStorageException)
            << base.toStdString();
        // Construction accepts a bad base. The error comes with the first operation, so callers
        // must expect it there.
        auto store = ReceptionistPreviewRecoveryStore(storage, base);
        EXPECT_THROW(run(store.read(kUser)), RecordStorageException) << base.toStdString();
    }
    // A SHA-256 digest is 32 bytes, hence 64 hex digits.
    EXPECT_EQ(ReceptionistPreviewRecoveryStore::environmentKey(kBase).size(), 64);
}

} // namespace
} // namespace velquin
