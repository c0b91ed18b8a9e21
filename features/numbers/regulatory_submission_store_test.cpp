/*
 * Checks the record format, the store and the driver against real record storage in a temporary
 * home. The first fixture reads and plants raw text under one fixed key, so tests can compare what
 * is stored with what the store reports. The second adds a driver whose service is played by small
 * coroutines that echo the request with a chosen operation and status. Tests then follow the
 * attempt count in the journal to see which steps were recorded before which calls.
 */
#include "features/numbers/regulatory_submission_store.h"

#include "core/storage/journal_keys.h"
#include "core/storage/record_storage_test_support.h"
#include "core/utils/format_exception.h"
#include "tools/testing/test_support.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::run;

const QString kBase = QStringLiteral("https://api.example.com/api/v1");
const QString kUser = QStringLiteral("u1");
const QString kCountry = QStringLiteral("DE");
// Has lower-case letters, so the upper-case row further down really differs from it.
const QString kId = QStringLiteral("018f3c2a-7b4d-7a1e-9f00-123456789abc");
// The fields stand in the order b, a; a send that sorted them would fail the comparison with the
// sent values.
const Json kValues = Json::array(
    {{{"requirement_id", "b"}, {"field_value", "2"}}, {{"requirement_id", "a"}, {"field_value", "1"}}});

class RegulatorySubmissionStoreTest : public ::testing::Test {
protected:
    // Declared first, so it is set up before the storage below is created and torn down after it.
    testing::ScopedAppDataHome home;
    std::shared_ptr<TransactionalRecordStorage> storage{
        createRecordStorage(QString::fromLatin1(RegulatorySubmissionStore::kStorageName)).release()};
    std::shared_ptr<RegulatorySubmissionStore> store =
        std::make_shared<RegulatorySubmissionStore>(storage, kBase);

    // Returns the text undecoded, which lets tests look at records the store itself refuses to
    // read.
    std::optional<QString> raw() {
        auto action = [](const std::optional<QString>& current, const RecordWrite&) { return current; };
        return run(storage->transaction<std::optional<QString>>(regulatoryRecordKey(kBase, kUser, kCountry),
                                                                action));
    }
    // Overwrites whatever is under the key without decoding it, so each row of a table starts from
    // its own text.
    void plant(const QString& text) {
        auto action = [text](const std::optional<QString>&, const RecordWrite& write) {
            write(text);
            return true;
        };
        run(storage->transaction<bool>(regulatoryRecordKey(kBase, kUser, kCountry), action));
    }
    // Time, id and digest are fixed, so two calls with the same arguments encode to the same text.
    // Only the attempt count and the id can be varied.
    static RegulatoryRequest request(int attempts = 0, const QString& id = kId) {
        return RegulatoryRequest(kBase, kCountry, 1767000000000, regulatoryInputDigest(kCountry, kValues), id,
                                 kUser, attempts);
    }
    static RegulatoryResult result(const RegulatoryRequest& r, const char* operation, const char* status) {
        return RegulatoryResult{r, QString::fromLatin1(operation), QString::fromLatin1(status)};
    }
};

// The expected texts are written out by hand: a changed member order or an added space would move
// the key or alter the record, and must fail here. The digest is taken from the function itself,
// so its value is not pinned by this test.
TEST_F(RegulatorySubmissionStoreTest, TheRecordKeyAndTextAreFixed) {
    EXPECT_EQ(regulatoryRecordKey(kBase, kUser, kCountry),
              sha256Hex(QStringLiteral(R"(["https://api.example.com/api/v1","u1","DE"])")));
    EXPECT_NE(regulatoryRecordKey(kBase, kUser, QStringLiteral("FR")),
              regulatoryRecordKey(kBase, kUser, kCountry));
    EXPECT_EQ(encodeRegulatoryRecord(request(3)),
              QStringLiteral(R"({"version":1,"api_base_url":"https://api.example.com/api/v1","user_id":"u1",)"
                             R"("request_id":"018f3c2a-7b4d-7a1e-9f00-123456789abc","country":"DE",)"
                             R"("input_digest":")") +
                  regulatoryInputDigest(kCountry, kValues) +
                  QStringLiteral(R"(","created_at_ms":1767000000000,"attempts":3})"));
}

TEST_F(RegulatorySubmissionStoreTest, ForeignOrBrokenRecordsAreRefusedAndKept) {
    const QString good = encodeRegulatoryRecord(request(1));
    // Works on a copy, because replace changes the string it is called on and the other rows need
    // the good text intact.
    const auto replaced = [&](const QString& from, const QString& to) {
        return QString(good).replace(from, to);
    };
    // Each row spoils the good record in one place. The rows for another user, country or service
    // are well-formed records that merely lie under the wrong key.
    const struct {
        const char* name;
        QString text;
    } rows[] = {
        {"an extra key",
         replaced(QStringLiteral("{\"version\""), QStringLiteral("{\"extra\":0,\"version\""))},
        {"a key twice",
         replaced(QStringLiteral("\"attempts\":1"), QStringLiteral("\"attempts\":1,\"attempts\":1"))},
        {"version 2", replaced(QStringLiteral("\"version\":1"), QStringLiteral("\"version\":2"))},
        {"version 1.0", replaced(QStringLiteral("\"version\":1"), QStringLiteral("\"version\":1.0"))},
        {"another user", replaced(QStringLiteral("\"u1\""), QStringLiteral("\"u2\""))},
        {"another country", replaced(QStringLiteral("\"DE\""), QStringLiteral("\"FR\""))},
        {"another service", replaced(QStringLiteral("api.example.com"), QStringLiteral("api.example.org"))},
        {"33 attempts", replaced(QStringLiteral("\"attempts\":1"), QStringLiteral("\"attempts\":33"))},
        {"an upper-case id", replaced(kId, kId.toUpper())},
        {"a short digest",
         replaced(QStringLiteral("\"input_digest\":\""), QStringLiteral("\"input_digest\":\"0"))},
        {"2,049 characters", good + QString(2049 - good.size(), QLatin1Char(' '))},
        {"not JSON", QStringLiteral("{\"version\":1")},
    };
    // Pads the good record with spaces to exactly 2,048 characters, the longest text still read;
    // the row with 2,049 is one space over.
    plant(good + QString(2048 - good.size(), QLatin1Char(' ')));
    EXPECT_TRUE(run(store->read(kUser, kCountry)).has_value()) << "2,048 characters still read";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        plant(row.text);
        // All four operations decode the record before anything else they do with it, so each
        // meets the same refusal, even prepare, which would fill an empty slot.
        EXPECT_THROW(run(store->read(kUser, kCountry)), RecordStorageException);
        EXPECT_THROW(run(store->prepare(kUser, kCountry, kValues)), RecordStorageException);
        EXPECT_THROW(run(store->start(request(1))), RecordStorageException);
        EXPECT_THROW(run(store->resolve(request(1), result(request(1), "cancelled", "cancelled"))),
                     RecordStorageException);
        // A refused record stays byte for byte as planted after four failed calls.
        EXPECT_EQ(raw(), row.text) << "never overwritten";
    }
}

TEST_F(RegulatorySubmissionStoreTest, ARequestGoesThroughItsStates) {
    // An empty list can't be digested, and the FormatException comes out as a storage error.
    EXPECT_THROW(run(store->prepare(kUser, kCountry, Json::array())), RecordStorageException);
    EXPECT_FALSE(raw().has_value()) << "bad input writes nothing";
    EXPECT_THROW(run(store->start(request())), RecordStorageException) << "no record to start";

    const RegulatoryRequest prepared = run(store->prepare(kUser, kCountry, kValues));
    EXPECT_EQ(prepared.attempts(), 0);
    EXPECT_EQ(prepared.inputDigest(), regulatoryInputDigest(kCountry, kValues));
    // The values are the same as before, yet the second call is still refused: what counts is that
    // a record exists, not what it holds.
    try {
        run(store->prepare(kUser, kCountry, kValues));
        ADD_FAILURE() << "a second prepare must meet the first";
    } catch (const PendingRegulatorySubmission& pending) {
        EXPECT_TRUE(sameRegulatoryRequest(pending.stored(), prepared));
    }
    RegulatoryRequest started = prepared;
    // Each start gets the request returned by the one before, and the count climbs from 0 to 32.
    for (int i = 1; i <= 32; ++i) {
        started = run(store->start(started));
    }
    EXPECT_EQ(run(store->read(kUser, kCountry))->attempts(), 32);
    // The refused start throws before its write, so the journal still says 32 below.
    EXPECT_THROW(run(store->start(started)), RecordStorageException) << "a 33rd start";
    EXPECT_EQ(run(store->read(kUser, kCountry))->attempts(), 32);

    // Same user and country, hence the same key, but another id: the record is found and does not
    // match.
    const RegulatoryRequest other = request(0, QStringLiteral("018f3c2a-7b4d-7a1e-9f00-000000000000"));
    EXPECT_THROW(run(store->start(other)), PendingRegulatorySubmission);
    EXPECT_THROW(run(store->resolve(other, result(other, "cancelled", "cancelled"))),
                 PendingRegulatorySubmission);
    // "unapproved" after "created" is not final, so the record has to stay.
    EXPECT_THROW(run(store->resolve(started, result(started, "created", "unapproved"))),
                 RecordStorageException)
        << "only a final result resolves";
    run(store->resolve(started, result(started, "completed", "approved")));
    EXPECT_FALSE(raw().has_value());
    // The record is already gone here; a repeated resolve must pass quietly.
    run(store->resolve(started, result(started, "completed", "approved")));
}

class RegulatorySubmissionTest : public RegulatorySubmissionStoreTest {
protected:
    // The driver's lambda reads this member at each call, so a test can sign the account out by
    // changing it.
    std::optional<QString> user = kUser;
    RegulatorySubmission submission{store, kCountry,
                                    [this]() -> QCoro::Task<std::optional<QString>> { co_return user; }};
    int sends = 0;
    // Counts the sends, so tests can also prove that none took place.
    RegulatorySubmission::Send answering(const char* operation, const char* status) {
        return [this, operation, status](RegulatoryRequest r, Json) -> QCoro::Task<RegulatoryResult> {
            ++sends;
            co_return result(r, operation, status);
        };
    }
    static RegulatorySubmission::Status reporting(const char* operation, const char* status) {
        return [operation, status](RegulatoryRequest r) -> QCoro::Task<std::optional<RegulatoryResult>> {
            co_return result(r, operation, status);
        };
    }
    static RegulatorySubmission::Act acting(const char* operation, const char* status) {
        return [operation, status](RegulatoryRequest r) -> QCoro::Task<RegulatoryResult> {
            co_return result(r, operation, status);
        };
    }
};

TEST_F(RegulatorySubmissionTest, TheAttemptIsStoredBeforeTheFormLeaves) {
    std::optional<QString> storedAtSend;
    Json sentValues;
    auto send = [&](RegulatoryRequest r, Json values) -> QCoro::Task<RegulatoryResult> {
        // Reads the journal from inside the send, the one moment that shows whether the attempt
        // was written beforehand.
        storedAtSend = raw();
        sentValues = values;
        co_return result(r, "created", "unapproved");
    };
    const RegulatoryResult created = run(submission.submit(kValues, send));
    ASSERT_TRUE(storedAtSend.has_value());
    EXPECT_TRUE(storedAtSend->contains(QStringLiteral("\"attempts\":1")));
    EXPECT_EQ(sentValues, kValues) << "sent in the form's order";
    EXPECT_TRUE(created.canResume());
    EXPECT_FALSE(submission.canRetryOriginal()) << "the group exists; only resume or check";

    // Resuming counts an attempt, cancelling does not.
    (void)run(submission.act(acting("accepted", "unknown"), false));
    // One attempt from the submit and one from the resume.
    EXPECT_EQ(run(store->read(kUser, kCountry))->attempts(), 2);
    // The last answer, "accepted", can't be resumed, so the call fails before it counts an
    // attempt.
    EXPECT_THROW(run(submission.act(acting("accepted", "unknown"), false)), StateError)
        << "not resumable now";
    (void)run(submission.act(acting("cancelled", "cancelled"), true));
    // Still 2: cancelling skipped the start.
    EXPECT_EQ(run(store->read(kUser, kCountry))->attempts(), 2);

    // A final answer never changes; the same one again is taken.
    EXPECT_THROW(run(submission.check(reporting("completed", "approved"))), FormatException);
    // The refused "completed" answer did not replace the final one.
    EXPECT_EQ(submission.result()->operation, QStringLiteral("cancelled"));
    EXPECT_NE(submission.lastError(), nullptr);
    EXPECT_TRUE(run(submission.check(reporting("cancelled", "cancelled"))).has_value());
    // Each operation clears the last error as it begins, so a successful check leaves none.
    EXPECT_EQ(submission.lastError(), nullptr);
    run(submission.acknowledge());
    EXPECT_FALSE(submission.request().has_value());
    EXPECT_FALSE(raw().has_value());
}

TEST_F(RegulatorySubmissionTest, ALostAnswerCanBeResentInThisRunOnly) {
    auto down = [&](RegulatoryRequest, Json) -> QCoro::Task<RegulatoryResult> {
        ++sends;
        throw std::runtime_error("connection");
        // Not reached, but its co_return makes the lambda a coroutine, so the exception arrives
        // through the awaited task and not from the call itself.
        co_return result(request(), "prepared", "unknown");
    };
    EXPECT_THROW(run(submission.submit(kValues, down)), std::runtime_error);
    // No answer came, while request and values are still in hand.
    EXPECT_TRUE(submission.canRetryOriginal());
    (void)run(submission.retry(answering("creating", "unknown")));
    EXPECT_EQ(run(store->read(kUser, kCountry))->attempts(), 2);

    // After a restart the values are gone: check works, a resend does not.
    RegulatorySubmission restarted(store, kCountry,
                                   []() -> QCoro::Task<std::optional<QString>> { co_return QString(kUser); });
    // A second driver on the same store stands for the restart: it gets the request from the
    // journal, but not the values.
    run(restarted.load());
    ASSERT_TRUE(restarted.request().has_value());
    EXPECT_FALSE(restarted.canRetryOriginal());
    EXPECT_THROW(run(restarted.retry(answering("creating", "unknown"))), StateError);
    // Loading left no result, so an unknown request is an empty answer here, not an error.
    EXPECT_FALSE(run(restarted.check([](RegulatoryRequest) -> QCoro::Task<std::optional<RegulatoryResult>> {
                     co_return std::nullopt;
                 })).has_value())
        << "unknown before any result: nothing, no failure";
    (void)run(restarted.check(reporting("creating", "unknown")));
    // The same empty answer now fails, because the check just above recorded a result.
    EXPECT_THROW(run(restarted.check([](RegulatoryRequest) -> QCoro::Task<std::optional<RegulatoryResult>> {
                     co_return std::nullopt;
                 })),
                 FormatException)
        << "a known request disappeared";
    // One from the lost submit and one from the retry; the refused retry of the restarted driver
    // sent nothing.
    EXPECT_EQ(sends, 2);
}

TEST_F(RegulatorySubmissionTest, AStoredSubmissionTakesOverAndNothingIsSent) {
    (void)run(store->prepare(kUser, kCountry, kValues));
    // Different values give a different digest, so the check below can tell which of the two
    // submissions the driver holds.
    const Json other = Json::array({{{"requirement_id", "a"}, {"field_value", "3"}}});
    EXPECT_THROW(run(submission.submit(other, answering("created", "unapproved"))),
                 PendingRegulatorySubmission);
    EXPECT_EQ(sends, 0);
    ASSERT_TRUE(submission.request().has_value());
    EXPECT_EQ(submission.request()->inputDigest(), regulatoryInputDigest(kCountry, kValues));
    EXPECT_FALSE(submission.canRetryOriginal()) << "the stored form's values are unknown";
    // The request taken over has no result yet, so it can't be acknowledged.
    EXPECT_THROW(run(submission.acknowledge()), StateError);

    // Without an account there is no key to read, and load fails before it asks the journal.
    user = std::nullopt;
    EXPECT_THROW(run(submission.load()), StateError);
}

TEST_F(RegulatorySubmissionTest, OneOperationAtATime) {
    auto slow = [](RegulatoryRequest r, Json) -> QCoro::Task<RegulatoryResult> {
        // Keeps the first operation suspended long enough for a second one to be tried.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return result(r, "creating", "unknown");
    };
    // A QCoro task starts running when it is called, so the running flag is set before anyone
    // awaits it.
    auto first = submission.submit(kValues, slow);
    EXPECT_TRUE(submission.running());
    // Refused by begin, ahead of the try block, so neither the error nor the running flag of the
    // first operation is touched.
    EXPECT_THROW(run(submission.load()), StateError);
    EXPECT_EQ(submission.lastError(), nullptr) << "the refused call changes nothing";
    (void)run(std::move(first));
    EXPECT_FALSE(submission.running());
}

} // namespace
} // namespace velquin
