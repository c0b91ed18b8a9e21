// The greeting journal: the stored text read back as a table of records,
// the key rule, the attempt limit and the first-attempt refusal, then the
// submission's sends, checks and acknowledgements against scripted answers.
#include "features/settings/greeting_request_store.h"

#include "core/api/http_types.h"
#include "core/storage/journal_keys.h"
#include "core/storage/record_storage_test_support.h"
#include "core/utils/format_exception.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;

const QString kBase = QStringLiteral("https://api.example.test/api/v1");
const QString kUser = QStringLiteral("user-a");
// The same id as the default in stored(), so stored() and held(1) describe one and the same
// request.
const QString kId = QStringLiteral("01890a5d-ac96-774b-bcce-b302099a8057");

QString recordText(const std::string& inner) {
    return QString::fromStdString(inner);
}

// Spelled out by hand rather than through encode(), so the tests pin the stored format itself.
// Whatever is passed as extra lands before the closing brace and must bring its own comma.
std::string stored(const std::string& requestId = "01890a5d-ac96-774b-bcce-b302099a8057", int attempts = 1,
                   const std::string& extra = "") {
    return R"({"version":1,"user_id":"user-a","request_id":")" + requestId +
           R"(","created_at_ms":1700000000000,"attempts":)" + std::to_string(attempts) + R"(,"text":"")" +
           extra + "}";
}

http::HttpFailure failure(int status, Json body) {
    http::Response response;
    response.statusCode = status;
    response.body = std::move(body);
    return http::HttpFailure(http::Request{}, response, http::FailureKind::BadResponse,
                             QStringLiteral("refused"));
}

class GreetingRequestStoreTest : public ::testing::Test {
protected:
    // Members are built in order, so the scoped data home has to stand before the storage that is
    // opened under it.
    velquin::testing::ScopedAppDataHome home;
    std::shared_ptr<TransactionalRecordStorage> storage = std::shared_ptr<TransactionalRecordStorage>(
        createRecordStorage(QStringLiteral("velquin_greetings_v1")));
    std::shared_ptr<GreetingRequestStore> store = std::make_shared<GreetingRequestStore>(storage, kBase);

    // Reads the text under the store's key without decoding it, so a broken record can be compared
    // exactly as it lies there.
    std::optional<QString> raw() {
        auto action = [](const std::optional<QString>& current, const RecordWrite&) { return current; };
        return run(storage->transaction<std::optional<QString>>(store->key(kUser), action));
    }
    // Goes around encode(), which cannot produce a broken record. Passing nullopt deletes what is
    // stored.
    void writeRaw(std::optional<QString> text) {
        auto action = [text](const std::optional<QString>&, const RecordWrite& write) {
            write(text);
            return true;
        };
        run(storage->transaction<bool>(store->key(kUser), action));
    }
    // Built in memory only. While the journal holds a request made by prepare(), whose id is newly
    // generated, this one plays the part of another request.
    PendingGreetingRequest held(int attempts) {
        return PendingGreetingRequest::of(kUser, kId, 1700000000000, attempts);
    }
};

TEST_F(GreetingRequestStoreTest, TheRecordIsSixKeysInOrderAndKeyedByServiceAndUser) {
    EXPECT_EQ(held(3).encode(), recordText(stored(kId.toStdString(), 3)));
    EXPECT_EQ(PendingGreetingRequest::decode(recordText(stored()), kUser), held(1));
    EXPECT_EQ(store->key(kUser),
              sha256Hex(QStringLiteral(R"(["https://api.example.test/api/v1","user-a"])")));
    // Shares the storage with the fixture's store, so the differing address alone has to separate
    // the keys.
    GreetingRequestStore other(storage, QStringLiteral("https://staging.example.test/api/v1"));
    EXPECT_NE(other.key(kUser), store->key(kUser));

    const PendingGreetingRequest fresh = PendingGreetingRequest::create(kUser);
    EXPECT_EQ(fresh.attempts(), 0);
    // Eight digits, a dash, four digits and a dash fill positions 0 to 13, so position 14 is the
    // first digit of the third group, the version.
    EXPECT_EQ(fresh.requestId().at(14), QLatin1Char('7')) << "a UUID v7";

    // The 257 characters here and the 256 accepted below mark both sides of the length limit.
    for (const QString& bad : {QString(), QString(257, QLatin1Char('u')), QStringLiteral("a b"),
                               QStringLiteral("a,b"), QStringLiteral("a\x7f")}) {
        EXPECT_THROW(store->key(bad), RecordStorageException) << bad.size();
        // The key is computed inside the coroutine, so the failure comes out when the task is run.
        EXPECT_THROW(run(store->prepare(bad)), RecordStorageException);
    }
    EXPECT_NO_THROW(store->key(QString(256, QLatin1Char('u'))));
    // In turn: a scheme other than http(s), user information, a query, and an address without a
    // host.
    for (const char* base : {"ftp://api.example.test/api/v1", "https://u:p@api.example.test/api/v1",
                             "https://api.example.test/api/v1?x=1", "https:///api/v1"}) {
        EXPECT_THROW(GreetingRequestStore(storage, QString::fromLatin1(base)), RecordStorageException)
            << base;
    }
}

TEST_F(GreetingRequestStoreTest, StoredRecordsThatAreNotExactlyOneRequestFailTheRead) {
    const std::string id = kId.toStdString();
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"longer than 2048", stored(id, 1, ",\"pad\":\"" + std::string(2048, 'x') + "\"")},
        {"a seventh key", stored(id, 1, R"(,"extra":1)")},
        {"version 2", R"({"version":2,"user_id":"user-a","request_id":")" + id +
                          R"(","created_at_ms":1700000000000,"attempts":1,"text":""})"},
        {"a text", R"({"version":1,"user_id":"user-a","request_id":")" + id +
                       R"(","created_at_ms":1700000000000,"attempts":1,"text":"x"})"},
        {"another user", R"({"version":1,"user_id":"user-b","request_id":")" + id +
                             R"(","created_at_ms":1700000000000,"attempts":1,"text":""})"},
        {"a UUID v4", stored("3b241101-e2bb-4255-8caf-4136c566a962")},
        {"upper case", stored("01890A5D-AC96-774B-BCCE-B302099A8057")},
        {"created at 0", R"({"version":1,"user_id":"user-a","request_id":")" + id +
                             R"(","created_at_ms":0,"attempts":1,"text":""})"},
        {"33 attempts", stored(id, 33)},
        {"attempts as a real", R"({"version":1,"user_id":"user-a","request_id":")" + id +
                                   R"(","created_at_ms":1700000000000,"attempts":1.0,"text":""})"},
        {"not JSON", "{version:1"},
    };
    // Each text is put in place raw, then met by a read and a prepare. Both must fail and leave it
    // untouched, since a replaced record could hide a request that was already sent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(recordText(c.text));
        EXPECT_THROW(run(store->read(kUser)), RecordStorageException);
        EXPECT_THROW(run(store->prepare(kUser)), RecordStorageException) << "blocks new requests";
        EXPECT_EQ(raw(), recordText(c.text)) << "never overwritten";
    }
}

TEST_F(GreetingRequestStoreTest, APreparedRequestIsStartedUpTo32TimesAndOnlyAFirstAttemptIsRejected) {
    const PendingGreetingRequest prepared = run(store->prepare(kUser));
    try {
        run(store->prepare(kUser));
        ADD_FAILURE() << "a second prepare must report the first";
    } catch (const PendingGreetingExists& exists) {
        // Equality includes the attempt count, so this also shows that the refused prepare left
        // the count at 0.
        EXPECT_EQ(exists.stored(), prepared);
    }
    EXPECT_THROW(run(store->start(held(0))), PendingGreetingExists) << "another request";

    PendingGreetingRequest started = run(store->start(prepared));
    EXPECT_EQ(started.attempts(), 1);
    // The stored count is 1 by now, but prepared still says 0, so the call returns before it opens
    // a transaction.
    EXPECT_FALSE(run(store->rejectFirst(prepared))) << "the caller's copy has no attempt";
    // One start is already counted, and the 31 passes from 2 to 32 bring the record to the limit
    // of 32.
    for (int i = 2; i <= 32; ++i) {
        started = run(store->start(started));
    }
    EXPECT_EQ(started.attempts(), 32);
    // The 33rd start fails, and the read after it shows that the stored count did not move.
    EXPECT_THROW(run(store->start(started)), RecordStorageException);
    EXPECT_EQ(run(store->read(kUser))->attempts(), 32);
    // The altered copy passes the check on the caller's count, so it is the stored 32 that stops
    // the deletion.
    EXPECT_FALSE(run(store->rejectFirst(started.withAttempts(1)))) << "the stored one was resent";

    run(store->resolve(started));
    EXPECT_EQ(raw(), std::nullopt);
    EXPECT_NO_THROW(run(store->resolve(started))) << "nothing stored is fine";
    EXPECT_THROW(run(store->start(started)), RecordStorageException) << "start needs a record";

    // With the record resolved, prepare() may create again; the start then brings the new request
    // to the one attempt that rejectFirst() asks for below.
    const PendingGreetingRequest next = run(store->start(run(store->prepare(kUser))));
    EXPECT_NE(next.requestId(), prepared.requestId());
    EXPECT_THROW(run(store->resolve(held(1))), PendingGreetingExists) << "never deletes another request";
    EXPECT_TRUE(run(store->rejectFirst(next)));
    EXPECT_EQ(raw(), std::nullopt);
}

class GreetingSubmissionTest : public GreetingRequestStoreTest {
protected:
    // Declared before the submission and read on each call of its reader, so a test can sign the
    // user out by resetting it.
    std::optional<QString> user = kUser;
    GreetingSubmission submission{
        store, [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(user); }};
    // One entry for each send that really happened, which lets tests tell a refusal by the journal
    // from a refusal by the service.
    std::vector<QString> sent;

    // An answer that echoes the key it was sent.
    GreetingSubmission::Send answering(Json body) {
        // The captures live in the function object. submit() and check() take it by value, so it
        // stays alive in their frame while the returned task is awaited.
        return [this, body](QString id) -> QCoro::Task<Json> {
            sent.push_back(id);
            Json out = body;
            out["request_id"] = id.toStdString();
            co_return out;
        };
    }
    GreetingSubmission::Send refusing(int status, Json body) {
        return [this, status, body](QString id) -> QCoro::Task<Json> {
            sent.push_back(id);
            throw failure(status, body);
            // Never reached, but a co_return is what makes this lambda a coroutine. Without it the
            // throw would leave the call itself instead of coming through the awaited task.
            co_return Json();
        };
    }
    // Only E is caught; a failure of another type passes through and fails the test. A task that
    // succeeds gives "no failure", which matches none of the expected messages.
    template <typename E> std::string failsWith(QCoro::Task<Json> task) {
        try {
            run(std::move(task));
        } catch (const E& e) {
            return e.what();
        }
        return "no failure";
    }
};

TEST_F(GreetingSubmissionTest, AGeneratedGreetingKeepsItsRecordUntilAcknowledged) {
    // The record goes from prepared with 0 attempts to started with 1, and a good answer does not
    // remove it.
    const Json answer =
        run(submission.submit(false, answering({{"status", "generated"}, {"url", "https://x/g.mp3"}})));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(wire::textAt(answer, "request_id"), sent[0]);
    ASSERT_TRUE(raw().has_value());
    EXPECT_EQ(submission.pending()->attempts(), 1);
    EXPECT_FALSE(submission.busy());

    // prepare() finds the open record and throws before anything is sent, hence the unchanged size
    // of sent.
    EXPECT_THROW(run(submission.submit(false, answering({}))), PendingGreetingExists) << "one open request";
    EXPECT_EQ(sent.size(), 1u);
    // "superseded" counts as a final answer just as "generated" does, provided it comes with a
    // url.
    run(submission.submit(true, answering({{"status", "superseded"}, {"url", "https://x/g.mp3"}})));
    EXPECT_EQ(sent.at(1), sent.at(0)) << "a retry names the same request";
    EXPECT_EQ(run(store->read(kUser))->attempts(), 2);

    run(submission.acknowledge());
    EXPECT_EQ(raw(), std::nullopt);
    EXPECT_FALSE(submission.pending().has_value());
    // The acknowledgement cleared the pending request, so a retry has nothing to name and fails
    // before the send.
    EXPECT_EQ(failsWith<StateError>(submission.submit(true, answering({}))),
              "Original greeting request is required.");
}

TEST_F(GreetingSubmissionTest, AnswersThatDoNotVerifyLeaveTheRecordOpen) {
    const struct {
        const char* name;
        GreetingSubmission::Send send;
        std::string message;
    } cases[] = {
        {"an empty url", answering({{"status", "generated"}, {"url", ""}}),
         "Greeting result could not be verified."},
        {"another status", answering({{"status", "queued"}, {"url", "https://x"}}),
         "Greeting result could not be verified."},
        {"another key",
         [](QString) -> QCoro::Task<Json> {
             co_return Json{{"request_id", "other"}};
         },
         "Greeting response identity could not be verified."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(submission.load());
        // The first row finds no pending request and creates one. It stays open after the failure,
        // so the later rows resend it, and the three rows count attempts 1, 2 and 3 on one record.
        EXPECT_EQ(failsWith<StateError>(submission.submit(submission.pending().has_value(), c.send)),
                  c.message);
        EXPECT_TRUE(raw().has_value());
        EXPECT_FALSE(submission.busy());
    }
    // The record of the loop is still stored, but the missing user is noticed before the store is
    // asked, so the message is about the account and not about an existing request.
    user.reset();
    GreetingSubmission signedOut(
        store, [this]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(user); });
    EXPECT_EQ(failsWith<StateError>(signedOut.submit(false, answering({}))),
              "A signed-in account is required.");
}

TEST_F(GreetingSubmissionTest, ARefusalBeforeAdmissionRemovesOnlyAFirstAttempt) {
    const Json invalid = {{"code", "invalid_greeting"}};
    const Json broke = {{"code", "insufficient_credits"}};
    const struct {
        const char* name;
        int status;
        Json body;
        int earlierAttempts;
        bool removed;
    } cases[] = {
        {"invalid greeting, first attempt", 400, invalid, 0, true},
        {"invalid greeting after a resend", 400, invalid, 1, false},
        {"no credits, first attempt", 402, broke, 0, true},
        {"no credits but admitted", 402, {{"code", "insufficient_credits"}, {"job_id", "j"}}, 0, false},
        {"a server error", 500, {{"code", "invalid_greeting"}}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the record that the row before may have left; load() then brings the pending
        // request in line with the empty journal.
        writeRaw(std::nullopt);
        run(submission.load());
        if (c.earlierAttempts > 0) {
            // The 503 is no refusal before admission, so the record stays with 1 attempt. The
            // resend below makes it 2, and even an invalid_greeting answer can no longer remove
            // it.
            EXPECT_THROW(run(submission.submit(false, refusing(503, {}))), http::HttpFailure);
        }
        const bool retry = c.earlierAttempts > 0;
        EXPECT_THROW(run(submission.submit(retry, refusing(c.status, c.body))), http::HttpFailure);
        // Journal and memory have to agree: either both let the request go or both keep it for a
        // retry.
        EXPECT_EQ(raw().has_value(), !c.removed);
        EXPECT_EQ(submission.pending().has_value(), !c.removed);
    }
}

TEST_F(GreetingSubmissionTest, ChecksReadTheServiceStateWithoutWriting) {
    int reads = 0;
    // The counter is captured by reference, since the test reads it after the calls, while body
    // and status are copied into the inner lambda, which outlives this call.
    auto reader = [&](Json body, int status = 200) {
        return [&reads, body, status](QString id) -> QCoro::Task<Json> {
            ++reads;
            if (status != 200) {
                throw failure(status, body);
            }
            Json out = body;
            out["request_id"] = id.toStdString();
            co_return out;
        };
    };
    // No request is pending yet, so check() returns before it calls the reader, and the count
    // stays 0.
    EXPECT_EQ(run(submission.check(reader({{"state", "pending"}}))), std::nullopt);
    EXPECT_EQ(reads, 0) << "nothing to check";

    // A send that failed without a clear refusal leaves a pending request, which the checks below
    // need.
    EXPECT_THROW(run(submission.submit(false, refusing(503, {}))), http::HttpFailure);
    const std::optional<QString> before = raw();
    EXPECT_EQ(wire::textAt(*run(submission.check(reader({{"state", "completed"}}))), "state"),
              QStringLiteral("completed"));
    // The request stays pending after this answer; otherwise the next check would return nullopt
    // instead of throwing.
    EXPECT_EQ(run(submission.check(reader({{"code", "greeting_request_not_found"}}, 404))), std::nullopt);
    EXPECT_THROW(run(submission.check(reader({{"code", "not_found"}}, 404))), http::HttpFailure);
    try {
        // The id is echoed correctly, so it is the unknown state that fails the check and not the
        // identity.
        run(submission.check(reader({{"state", "lost"}})));
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(), "Greeting request state could not be verified.");
    }
    // Compares the raw text, so even a changed attempt count would show.
    EXPECT_EQ(raw(), before) << "checks never write";
    EXPECT_FALSE(submission.busy());
}

} // namespace
} // namespace velquin
