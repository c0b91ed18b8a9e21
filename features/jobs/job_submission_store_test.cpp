/*
 * Exercises the journal against the SQLite storage in a scoped application data directory. A table
 * drives the operations through combinations of stored and given records; further tests cover
 * damaged text, refused keys and the separation of environments. The raw helpers go around
 * JobSubmissionStore, so stored text is seeded and inspected without the code under test. A
 * counting wrapper shows whether a call reached the storage at all.
 */
#include "features/jobs/job_submission_store.h"

#include "core/storage/journal_keys.h"
#include "core/storage/record_storage_test_support.h"
#include "core/utils/uuid.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

using velquin::testing::run;

const QString kBase = QStringLiteral("https://api.example.test/api/v1");
const QString kUser = QStringLiteral("user-a");
const QString kRequestId = QStringLiteral("01890a5d-ac96-774b-bcce-b302099a8057");
const QString kEntry = QStringLiteral("3b241101-e2bb-4255-8caf-4136c566a962");
// A second entry id makes it possible to store the same request under a different journal entry, a
// case that start and reject refuse but prepare and clear accept.
const QString kOtherEntry = QStringLiteral("9c5b94b1-35ad-49bb-b118-8e8fc24abf80");

// With the defaults, two records that differ only in attempts stand for one journal entry at
// different stages.
PendingJobSubmission record(int attempts, const QString& journalId = kEntry, const QString& name = "Book",
                            const QString& requestId = kRequestId) {
    // The fixed creation time lets the table test show that start carries the stored time over
    // instead of setting a new one.
    return PendingJobSubmission::create(
        Json{{"request_id", sstr(requestId)}, {"name", sstr(name)}}, requestId, kUser,
        {.attempts = attempts, .createdAtMillis = 1700000000000, .journalId = journalId});
}

// The SQLite storage, counting the transactions that reach it.
class CountingStorage final : public TransactionalRecordStorage {
public:
    QCoro::Task<void> run(QString account, Action action) override {
        // Counted before delegating, so a transaction that fails is counted as well.
        ++transactions;
        return inner->run(std::move(account), std::move(action));
    }
    std::unique_ptr<TransactionalRecordStorage> inner = createJobSubmissionStorage();
    int transactions = 0;
};

class JobSubmissionStoreTest : public ::testing::Test {
protected:
    // Must stay the first member: the storage created by the next one then opens inside this
    // directory and is destroyed before it.
    velquin::testing::ScopedAppDataHome home;
    std::shared_ptr<CountingStorage> counting = std::make_shared<CountingStorage>();

    // Each call makes a new handle and environment wrapper over the same counting storage, so
    // records survive from one store() call to the next.
    JobSubmissionStore store(const QString& base = kBase) {
        return JobSubmissionStore(std::make_shared<EnvironmentJobSubmissionStorage>(counting, base));
    }
    // Repeats the key layout of EnvironmentJobSubmissionStorage::transaction, environment key,
    // colon, account key. If that layout changes, this must follow, or raw and writeRaw would look
    // at a different row than the journal.
    QString rowKey(const QString& base = kBase) {
        return journalEnvironmentKey(base) + QLatin1Char(':') + jobSubmissionAccountKey(kUser);
    }
    std::optional<QString> raw(const QString& base = kBase) {
        // Returns the current text without calling write, so looking at the row leaves it as it
        // is.
        auto action = [](const std::optional<QString>& current, const RecordWrite&) { return current; };
        return run(counting->transaction<std::optional<QString>>(rowKey(base), action));
    }
    // Stores the text unchecked, which is how damaged records get in; nullopt removes the row.
    void writeRaw(std::optional<QString> text) {
        auto action = [text](const std::optional<QString>&, const RecordWrite& write) {
            write(text);
            return true;
        };
        run(counting->transaction<bool>(rowKey(), action));
    }
};

enum class Stored { nothing, sameEntry, otherEntry, otherRequest };
enum class Op { read, prepare, start, reject, clear };
// none covers a read or prepare that returned no record and also a clear that finished; started is
// kept apart from stored because start returns a changed record.
enum class Result { none, stored, started, yes, no, exists, storageError };

// Counts that a row does not use are filled with a plain number: storedAttempts means nothing with
// Stored::nothing, and givenAttempts means nothing for a read.
struct OperationRow {
    const char* name;
    Stored stored;
    int storedAttempts;
    Op op;
    int givenAttempts;
    Result result;
    // The attempts of the record left afterwards; -1 for none.
    int attemptsAfter;
};

TEST_F(JobSubmissionStoreTest, EveryOperationFollowsTheJournalTable) {
    const std::vector<OperationRow> rows = {
        {"read, nothing", Stored::nothing, 0, Op::read, 0, Result::none, -1},
        {"read, same request", Stored::sameEntry, 2, Op::read, 0, Result::stored, 2},
        {"read, other request", Stored::otherRequest, 1, Op::read, 0, Result::stored, 1},
        {"prepare, nothing: written", Stored::nothing, 0, Op::prepare, 0, Result::none, 0},
        {"prepare, same request: stored kept", Stored::sameEntry, 2, Op::prepare, 0, Result::stored, 2},
        {"prepare, same request of another entry", Stored::otherEntry, 1, Op::prepare, 0, Result::stored, 1},
        {"prepare, other request", Stored::otherRequest, 1, Op::prepare, 0, Result::exists, 1},
        {"start, nothing", Stored::nothing, 0, Op::start, 0, Result::storageError, -1},
        {"start, same entry: one more", Stored::sameEntry, 4, Op::start, 0, Result::started, 5},
        {"start, the 33rd send", Stored::sameEntry, 32, Op::start, 0, Result::storageError, 32},
        {"start, same request of another entry", Stored::otherEntry, 1, Op::start, 0, Result::exists, 1},
        {"start, other request", Stored::otherRequest, 1, Op::start, 0, Result::exists, 1},
        {"reject of a resend, whatever is stored", Stored::sameEntry, 1, Op::reject, 2, Result::no, 1},
        {"reject, nothing", Stored::nothing, 0, Op::reject, 1, Result::yes, -1},
        {"reject, first send of the same entry: deleted", Stored::sameEntry, 1, Op::reject, 1, Result::yes,
         -1},
        {"reject, the stored entry was resent", Stored::sameEntry, 2, Op::reject, 1, Result::no, 2},
        {"reject, same request of another entry", Stored::otherEntry, 1, Op::reject, 1, Result::no, 1},
        {"reject, other request", Stored::otherRequest, 1, Op::reject, 1, Result::no, 1},
        {"clear, nothing", Stored::nothing, 0, Op::clear, 1, Result::none, -1},
        {"clear, same request of another entry: deleted", Stored::otherEntry, 3, Op::clear, 1, Result::none,
         -1},
        {"clear, other request", Stored::otherRequest, 1, Op::clear, 1, Result::exists, 1},
    };
    for (const OperationRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one database, so what the previous row left must go first.
        writeRaw(std::nullopt);
        switch (row.stored) {
        case Stored::nothing:
            break;
        case Stored::sameEntry:
            writeRaw(record(row.storedAttempts).encode());
            break;
        case Stored::otherEntry:
            writeRaw(record(row.storedAttempts, kOtherEntry).encode());
            break;
        case Stored::otherRequest:
            // Another name and a fresh request id make this a different request, not just a
            // different entry.
            writeRaw(record(row.storedAttempts, kOtherEntry, "Other", uuidV7()).encode());
            break;
        }
        // Taken after seeding and before the operation; the later checks compare against this
        // exact text.
        const std::optional<QString> before = raw();
        const PendingJobSubmission given = record(row.givenAttempts);
        JobSubmissionStore journal = store();
        // Also the outcome of a clear that returns normally, since that case assigns nothing.
        Result result = Result::none;
        std::optional<PendingJobSubmission> returned;
        try {
            switch (row.op) {
            case Op::read:
                returned = run(journal.read(kUser));
                break;
            case Op::prepare:
                returned = run(journal.prepare(given));
                break;
            case Op::start:
                returned = run(journal.start(given));
                // Reached only when start did not throw; otherwise one of the handlers below sets
                // the result.
                result = Result::started;
                break;
            case Op::reject:
                result = run(journal.reject(given)) ? Result::yes : Result::no;
                break;
            case Op::clear:
                run(journal.clear(given));
                break;
            }
            if (row.op == Op::read || row.op == Op::prepare) {
                result = returned ? Result::stored : Result::none;
            }
        } catch (const PendingJobSubmissionExists& e) {
            result = Result::exists;
            // The exception has to carry the stored record, not the given one, so its encoding
            // must equal the seeded text.
            EXPECT_EQ(e.stored().encode(), before.value_or(QString()))
                << "the failure carries the stored record";
        } catch (const RecordStorageException&) {
            result = Result::storageError;
        }
        EXPECT_EQ(result, row.result);
        // start is left out because its record has one attempt more than the seeded one. A prepare
        // that wrote a new record returns nothing and skips this too.
        if (returned && row.op != Op::start) {
            EXPECT_EQ(returned->encode(), before.value_or(QString())) << "the stored record as it is";
        }
        const std::optional<QString> after = raw();
        if (row.attemptsAfter < 0) {
            EXPECT_FALSE(after.has_value());
        } else {
            ASSERT_TRUE(after.has_value());
            // Decoding also proves that the text left behind is still readable for this user.
            const auto left = PendingJobSubmission::decode(*after, kUser);
            EXPECT_EQ(left.attempts(), row.attemptsAfter);
            if (result == Result::started) {
                EXPECT_EQ(returned->encode(), *after) << "start returns what it committed";
                EXPECT_EQ(left.journalId(), kEntry);
                EXPECT_EQ(left.createdAtMillis(), 1700000000000);
            } else if (row.op != Op::prepare || row.stored != Stored::nothing) {
                // Besides start, only a prepare on an empty journal leaves new text, and the
                // condition above excludes it. For the rest the text must be identical, which is
                // stricter than comparing attempts.
                EXPECT_EQ(after, before) << "nothing written";
            }
        }
    }
}

TEST_F(JobSubmissionStoreTest, ADamagedRecordFailsEveryOperationAndIsLeftInPlace) {
    const QString good = record(1).encode();
    // Each variant edits the text of a good record, so a single change is what makes it
    // unreadable. The last one cuts off the final character, adds a pad of 135168 letters and
    // closes the object again.
    const std::vector<std::pair<const char*, QString>> damaged = {
        {"a body changed by hand",
         QString(good).replace(QStringLiteral("\"Book\""), QStringLiteral("\"Bo0k\""))},
        {"another version",
         QString(good).replace(QStringLiteral("\"version\":1"), QStringLiteral("\"version\":2"))},
        {"another user", QString(good).replace(QStringLiteral("user-a"), QStringLiteral("user-b"))},
        {"too large", good.left(good.size() - 1) + QStringLiteral(",\"pad\":\"") + QString(135168, 'p') +
                          QStringLiteral("\"}")},
    };
    for (const auto& [name, text] : damaged) {
        SCOPED_TRACE(name);
        writeRaw(text);
        JobSubmissionStore journal = store();
        EXPECT_THROW(run(journal.read(kUser)), RecordStorageException);
        // Unreadable text must not pass for an empty journal, or prepare would overwrite it.
        EXPECT_THROW(run(journal.prepare(record(0))), RecordStorageException);
        EXPECT_THROW(run(journal.start(record(1))), RecordStorageException);
        // Needs a given count of 1, because reject answers false for other counts before it looks
        // at the stored text.
        EXPECT_THROW(run(journal.reject(record(1))), RecordStorageException);
        EXPECT_THROW(run(journal.clear(record(1))), RecordStorageException);
        // Checked after all five operations, so a write by one of them would show here.
        EXPECT_EQ(raw(), std::optional<QString>(text));
    }
}

TEST_F(JobSubmissionStoreTest, KeysAreCheckedBeforeTheStorageIsTouched) {
    for (const QString& user : {QString(257, 'u'), QStringLiteral("a,b"), QStringLiteral("a b"),
                                QStringLiteral("a\nb"), QString()}) {
        // The id is refused while the account key is derived, before the environment wrapper is
        // called.
        EXPECT_THROW(run(store().read(user)), RecordStorageException) << user.toStdString();
    }
    for (const QString& base :
         {QStringLiteral("ftp://api.example.test/api/v1"), QStringLiteral("https:///api/v1"),
          QStringLiteral("https://user:pw@api.example.test/api/v1"),
          QStringLiteral("https://api.example.test/?a=1"), QStringLiteral("https://api.example.test/#f"),
          QStringLiteral("https://api.example.test/") + QString(500, 'p')}) {
        // Building the store does not throw here: its constructor keeps a refused base URL as an
        // absent environment key, and the transaction reports it.
        EXPECT_THROW(run(store(base).read(kUser)), RecordStorageException) << base.toStdString();
    }
    // Covers both loops, since all the stores share this counter.
    EXPECT_EQ(counting->transactions, 0);
}

TEST_F(JobSubmissionStoreTest, EachServiceEnvironmentHasItsOwnRecord) {
    const QString other = QStringLiteral("https://staging.example.test/api/v1");
    EXPECT_FALSE(run(store().prepare(record(0))).has_value());
    EXPECT_FALSE(run(store(other).read(kUser)).has_value());
    const auto elsewhere = record(0, kOtherEntry, "Other", uuidV7());
    // Same user, different request: if the two environments shared a row, this would throw
    // PendingJobSubmissionExists instead of returning nothing.
    EXPECT_FALSE(run(store(other).prepare(elsewhere)).has_value());
    // Read back after both writes, so neither environment can have replaced the other's record.
    EXPECT_EQ(run(store().read(kUser))->requestId(), kRequestId);
    EXPECT_EQ(run(store(other).read(kUser))->requestId(), elsewhere.requestId());
}

TEST_F(JobSubmissionStoreTest, TheProcessJournalLivesInItsOwnFile) {
    // Pins the file name: under a new name, requests journaled before the change would no longer
    // be found.
    EXPECT_EQ(createJobSubmissionStorage()->fileName(), QStringLiteral("job_submissions_v1.db"));
}

} // namespace
} // namespace velquin::jobs
