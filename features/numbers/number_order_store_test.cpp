/*
 * Exercises the record text, the store and the submission against storage from
 * createRecordStorage, with run() driving the coroutines to their end. raw() and plant() bypass
 * the store with transactions of their own under the same key, so a test can see or set the exact
 * text. The submission tests add a user that can be changed and replace the service with local
 * lambdas that answer, refuse or fail.
 */
#include "features/numbers/number_order_store.h"

#include "core/storage/journal_keys.h"
#include "core/storage/record_storage_test_support.h"
#include "core/utils/format_exception.h"
#include "core/utils/uuid.h"
#include "tools/testing/test_support.h"

#include <QTimeZone>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using testing::run;

const QString kBase = QStringLiteral("https://api.example.com/api/v1");
const QString kUser = QStringLiteral("u1");
const QString kPhone = QStringLiteral("+15550100123");
// Lower case, with the version digit 7 opening the third group; two rows of the broken-record test
// spoil one of these each.
const QString kId = QStringLiteral("018f3c2a-7b4d-7a1e-9f00-123456789abc");

class NumberOrderStoreTest : public ::testing::Test {
protected:
    // Declared first: members are built in order and destroyed in reverse, so this is in place
    // before the storage is created and outlasts it.
    testing::ScopedAppDataHome home;
    std::shared_ptr<TransactionalRecordStorage> storage{
        createRecordStorage(QStringLiteral("velquin_number_orders_v1")).release()};
    // Shares the storage object with raw() and plant(), which therefore work on the records the
    // store uses.
    std::shared_ptr<NumberOrderStore> store = std::make_shared<NumberOrderStore>(storage, kBase);

    // Returns the text without decoding it, so it shows broken records too, and empty when nothing
    // is stored.
    std::optional<QString> raw(const QString& user = kUser) {
        auto action = [](const std::optional<QString>& current, const RecordWrite&) { return current; };
        return run(storage->transaction<std::optional<QString>>(numberOrderRecordKey(kBase, user), action));
    }
    // Writes without looking at what is there, so it can replace a good record with one the store
    // would never write.
    void plant(const QString& text, const QString& user = kUser) {
        auto action = [text](const std::optional<QString>&, const RecordWrite& write) {
            write(text);
            return true;
        };
        run(storage->transaction<bool>(numberOrderRecordKey(kBase, user), action));
    }
    // Fixed time and id make the encoded text predictable, unlike an order from prepare(), which
    // takes the clock and a new id.
    NumberOrderRequest request(int attempts = 0) const {
        return NumberOrderRequest(kBase, 1767000000000, kPhone, kId, kUser, attempts);
    }
    // Purchase id and time are the same in each result, so two results for one order pass accept()
    // whatever their status. The time is 600,000 ms, or ten minutes, after that of request().
    static NumberOrderResult result(const NumberOrderRequest& r, const QString& status,
                                    const QString& code = {}) {
        return NumberOrderResult{r,
                                 QStringLiteral("pur_1"),
                                 status,
                                 code,
                                 QDateTime::fromMSecsSinceEpoch(1767000600000, QTimeZone::utc()),
                                 std::nullopt};
    }
};

TEST_F(NumberOrderStoreTest, TheRecordKeyAndTextAreFixed) {
    // Spells out the hashed text, plain slashes included: a different spelling would give another
    // key, and records already stored would no longer be found.
    EXPECT_EQ(numberOrderRecordKey(kBase, kUser),
              sha256Hex(QStringLiteral(R"(["https://api.example.com/api/v1","u1"])")));
    // User and base URL each change the key on their own.
    EXPECT_NE(numberOrderRecordKey(kBase, QStringLiteral("u2")), numberOrderRecordKey(kBase, kUser));
    EXPECT_NE(numberOrderRecordKey(QStringLiteral("https://other.example.com/api/v1"), kUser),
              numberOrderRecordKey(kBase, kUser));
    // A space is outside the allowed characters, and an empty id is below the minimum length of
    // one.
    EXPECT_THROW(numberOrderRecordKey(kBase, QStringLiteral("u 1")), RecordStorageException);
    EXPECT_THROW(numberOrderRecordKey(kBase, QString()), RecordStorageException);
    // Compares the whole text, so a change in member order or spacing fails as well as a changed
    // value.
    EXPECT_EQ(
        encodeNumberOrderRecord(request(3)),
        QStringLiteral(R"({"version":1,"api_base_url":"https://api.example.com/api/v1","user_id":"u1",)"
                       R"("request_id":"018f3c2a-7b4d-7a1e-9f00-123456789abc","phone_number":"+15550100123",)"
                       R"("created_at_ms":1767000000000,"attempts":3})"));
    // A base URL with a query is refused when the store is built, before any record is touched.
    EXPECT_THROW(NumberOrderStore(storage, QStringLiteral("https://api.example.com/api/v1?x=1")),
                 RecordStorageException);
}

TEST_F(NumberOrderStoreTest, ForeignOrBrokenRecordsAreRefusedAndKept) {
    const QString good = encodeNumberOrderRecord(request(1));
    // Works on a copy, because QString::replace changes the string it is called on and good is
    // needed for the next row.
    const auto replaced = [&](const QString& from, const QString& to) {
        return QString(good).replace(from, to);
    };
    struct Row {
        const char* name;
        QString text;
    };
    // The extra key gives eight members. The doubled key leaves seven in the parsed object, and
    // only the count of keys read gives it away. Version 1.0 equals 1 in value but is not an
    // integer in JSON.
    const Row rows[] = {
        {"an extra key",
         replaced(QStringLiteral("{\"version\""), QStringLiteral("{\"extra\":0,\"version\""))},
        {"a key twice",
         replaced(QStringLiteral("\"attempts\":1"), QStringLiteral("\"attempts\":1,\"attempts\":1"))},
        {"version 2", replaced(QStringLiteral("\"version\":1"), QStringLiteral("\"version\":2"))},
        {"version 1.0", replaced(QStringLiteral("\"version\":1"), QStringLiteral("\"version\":1.0"))},
        {"another user", replaced(QStringLiteral("\"u1\""), QStringLiteral("\"u2\""))},
        {"another service", replaced(QStringLiteral("api.example.com"), QStringLiteral("api.example.org"))},
        {"33 attempts", replaced(QStringLiteral("\"attempts\":1"), QStringLiteral("\"attempts\":33"))},
        {"attempts as text",
         replaced(QStringLiteral("\"attempts\":1"), QStringLiteral("\"attempts\":\"1\""))},
        {"an upper-case id", replaced(kId, kId.toUpper())},
        {"a version 4 id", replaced(QStringLiteral("-7a1e-"), QStringLiteral("-4a1e-"))},
        {"2,049 characters", replaced(kPhone, kPhone) + QString(2049 - good.size(), QLatin1Char(' '))},
        {"not JSON", QStringLiteral("{\"version\":1")},
        {"an array", QStringLiteral("[1,2,3,4,5,6,7]")},
    };
    // 2,048 characters with trailing blanks still read.
    plant(good + QString(2048 - good.size(), QLatin1Char(' ')));
    // Shows that the length limit is inclusive; the row with 2,049 characters is the first length
    // refused.
    EXPECT_TRUE(run(store->read(kUser)).has_value());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        plant(row.text);
        EXPECT_THROW(run(store->read(kUser)), RecordStorageException);
        // Matters most here: treating an unreadable record as absent would let a new order replace
        // it.
        EXPECT_THROW(run(store->prepare(kUser, kPhone)), RecordStorageException);
        EXPECT_THROW(run(store->start(request(1))), RecordStorageException);
        // "failed" is a final status, so resolve() passes its own first check and the exception
        // comes from decoding the record.
        EXPECT_THROW(run(store->resolve(result(request(1), QStringLiteral("failed")))),
                     RecordStorageException);
        EXPECT_EQ(raw(), row.text) << "never overwritten";
    }
}

TEST_F(NumberOrderStoreTest, AnOrderGoesThroughItsStates) {
    const NumberOrderRequest prepared = run(store->prepare(kUser, kPhone));
    EXPECT_EQ(prepared.attempts(), 0);
    EXPECT_TRUE(isLowerUuidV7(prepared.requestId()));
    // What the caller gets back is exactly what was written.
    EXPECT_EQ(raw(), encodeNumberOrderRecord(prepared));
    // Another order for the same account, even for the same number, gives way to the stored one.
    try {
        run(store->prepare(kUser, kPhone));
        // Reached only if prepare() did not throw; without it the test would pass when no refusal
        // came.
        ADD_FAILURE() << "no refusal";
    } catch (const PendingNumberOrderExists& pending) {
        EXPECT_TRUE(pending.stored().same(prepared));
    }
    // Another account is independent.
    EXPECT_NO_THROW(run(store->prepare(QStringLiteral("u2"), kPhone)));

    const NumberOrderRequest first = run(store->start(prepared));
    EXPECT_EQ(first.attempts(), 1);
    // Reads the journal again, to show that the new count was stored and not just returned.
    EXPECT_EQ(run(store->read(kUser))->attempts(), 1);
    const NumberOrderRequest second = run(store->start(first));
    // A refusal of a later attempt keeps the record.
    EXPECT_FALSE(run(store->rejectFirst(second)));
    EXPECT_TRUE(raw().has_value());
    // A pending result never removes it; a final one does.
    EXPECT_THROW(run(store->resolve(result(second, QStringLiteral("pending")))), RecordStorageException);
    // An "acquired" status alone is not final: with this code the order still counts as open.
    EXPECT_THROW(run(store->resolve(result(second, QStringLiteral("acquired"),
                                           QStringLiteral("number_projection_pending")))),
                 RecordStorageException);
    run(store->resolve(result(second, QStringLiteral("acquired"))));
    EXPECT_FALSE(raw().has_value());
    // Nothing stored: resolving again writes nothing and succeeds.
    EXPECT_NO_THROW(run(store->resolve(result(second, QStringLiteral("acquired")))));
    EXPECT_FALSE(raw().has_value());
    // start() does not create a record; only prepare() does.
    EXPECT_THROW(run(store->start(second)), RecordStorageException);
}

TEST_F(NumberOrderStoreTest, AFirstAttemptRefusalRemovesTheOrder) {
    const NumberOrderRequest started = run(store->start(run(store->prepare(kUser, kPhone))));
    EXPECT_TRUE(run(store->rejectFirst(started)));
    EXPECT_FALSE(raw().has_value());
    // The record is already gone, which gives false and not an error.
    EXPECT_FALSE(run(store->rejectFirst(started)));
}

TEST_F(NumberOrderStoreTest, ThirtyTwoAttemptsCannotBeResentButCanBeResolved) {
    // Planted directly, which spares 32 calls of start(). 32 is also the highest count that still
    // decodes.
    plant(encodeNumberOrderRecord(request(32)));
    EXPECT_THROW(run(store->start(request(32))), RecordStorageException);
    EXPECT_EQ(run(store->read(kUser))->attempts(), 32);
    // Resolving has no attempt limit, so an order that can no longer be sent can still be closed.
    run(store->resolve(result(request(32), QStringLiteral("cancelled"))));
    EXPECT_FALSE(raw().has_value());
}

TEST_F(NumberOrderStoreTest, AnotherOrderOrServiceNeverTouchesTheStoredOne) {
    const NumberOrderRequest stored = run(store->start(run(store->prepare(kUser, kPhone))));
    const QString before = *raw();
    // Differs from the stored order in its id alone, so the same phone, user and time do not make
    // it the same order.
    const NumberOrderRequest other(kBase, stored.createdAt(), kPhone,
                                   QStringLiteral("018f3c2a-7b4d-7a1e-9f00-000000000001"), kUser, 1);
    // Keeps the id and changes only the base URL.
    const NumberOrderRequest elsewhere(QStringLiteral("https://api.example.org/api/v1"), stored.createdAt(),
                                       kPhone, stored.requestId(), kUser, 1);
    // Runs an operation that must be refused, and checks that the refusal brings the stored order
    // along, not the one passed in.
    const auto carriesStored = [&](auto&& operation) {
        try {
            operation();
            ADD_FAILURE() << "no refusal";
        } catch (const PendingNumberOrderExists& pending) {
            EXPECT_TRUE(pending.stored().same(stored));
        }
    };
    carriesStored([&] { run(store->start(other)); });
    carriesStored([&] { run(store->resolve(result(other, QStringLiteral("failed")))); });
    EXPECT_FALSE(run(store->rejectFirst(other)));
    // The base URL is compared before the journal is read, so this is a storage failure and
    // carries no stored order.
    EXPECT_THROW(run(store->start(elsewhere)), RecordStorageException);
    EXPECT_THROW(run(store->resolve(result(elsewhere, QStringLiteral("failed")))), RecordStorageException);
    EXPECT_FALSE(run(store->rejectFirst(elsewhere)));
    // Comparing the full text shows that none of the refused calls wrote, not even a new attempt
    // count.
    EXPECT_EQ(raw(), before);
    // A number that is not E.164 is a storage failure and writes nothing.
    EXPECT_THROW(run(store->prepare(QStringLiteral("u3"), QStringLiteral("4155550100"))),
                 RecordStorageException);
    EXPECT_FALSE(raw(QStringLiteral("u3")).has_value());
}

class NumberOrderSubmissionTest : public NumberOrderStoreTest {
protected:
    // Read through the lambda below at each call, so a test signs the user out by emptying it.
    std::optional<QString> user = kUser;
    NumberOrderSubmission submission{store, [this] { return user; }};
    int sends = 0;
    NumberOrderSubmission::Send answering(QString status, QString code = {}) {
        // The coroutine reads status and code from the closure, which submit() keeps alive as its
        // own by-value parameter while the send runs.
        return [this, status, code](NumberOrderRequest r) -> QCoro::Task<NumberOrderResult> {
            ++sends;
            co_return result(r, status, code);
        };
    }
};

TEST_F(NumberOrderSubmissionTest, ANewOrderIsJournaledBeforeItIsSent) {
    std::optional<QString> storedAtSend;
    auto send = [&](NumberOrderRequest r) -> QCoro::Task<NumberOrderResult> {
        // Runs a transaction of its own in the middle of the send and already finds the counted
        // attempt, so start() has finished its write by then.
        storedAtSend = raw();
        co_return result(r, QStringLiteral("pending"));
    };
    const NumberOrderResult pending = run(submission.submit(send, kPhone));
    ASSERT_TRUE(storedAtSend.has_value());
    EXPECT_TRUE(storedAtSend->contains(QStringLiteral("\"attempts\":1")));
    EXPECT_EQ(pending.status, QStringLiteral("pending"));
    // "pending" is not final, so acknowledge() throws before it reaches the journal.
    EXPECT_THROW(run(submission.acknowledge()), StateError) << "a pending order stays";
    // The status comes back final; acknowledging clears everything.
    auto status = [&](NumberOrderRequest r) -> QCoro::Task<std::optional<NumberOrderResult>> {
        co_return result(r, QStringLiteral("acquired"));
    };
    // Accepted because the purchase id and time match the pending result; only the status moved
    // on.
    EXPECT_TRUE(run(submission.check(status))->isAcquired());
    run(submission.acknowledge());
    EXPECT_FALSE(submission.request().has_value());
    EXPECT_FALSE(raw().has_value());
}

TEST_F(NumberOrderSubmissionTest, ResultsMustStayTheSameOrder) {
    (void)run(submission.submit(answering(QStringLiteral("pending")), kPhone));
    auto moved = [&](NumberOrderRequest r) -> QCoro::Task<std::optional<NumberOrderResult>> {
        NumberOrderResult other = result(r, QStringLiteral("acquired"));
        // The first result said "pur_1", so this one fails even though it names the same request.
        other.purchaseId = QStringLiteral("pur_2");
        co_return other;
    };
    EXPECT_THROW(run(submission.check(moved)), FormatException);
    // The misfit was refused before it could replace the earlier result.
    EXPECT_EQ(submission.result()->purchaseId, QStringLiteral("pur_1"));
    auto gone = [](NumberOrderRequest) -> QCoro::Task<std::optional<NumberOrderResult>> {
        co_return std::nullopt;
    };
    // An empty answer is an error here only because a result is already known.
    EXPECT_THROW(run(submission.check(gone)), FormatException);
    EXPECT_NE(submission.lastError(), nullptr);
}

TEST_F(NumberOrderSubmissionTest, RefusalsAndMissingOrders) {
    // With neither a phone nor a loaded order there is nothing to send.
    EXPECT_THROW(run(submission.submit(answering(QStringLiteral("pending")))), StateError);
    user = std::nullopt;
    // The phone leads into prepare(), which needs a user, so this fails before anything is
    // journaled.
    EXPECT_THROW(run(submission.submit(answering(QStringLiteral("pending")), kPhone)), StateError);
    user = kUser;
    // A first-attempt refusal removes the order; the refusal reaches the caller.
    auto refuse = [](NumberOrderRequest r) -> QCoro::Task<NumberOrderResult> {
        throw NumberOrderRejected(r, QStringLiteral("did_limit_reached"), std::nullopt, std::nullopt);
        // Never reached, but it makes the lambda a coroutine, so the refusal comes out of the
        // co_await as it would from a real send.
        co_return result(r, QString());
    };
    EXPECT_THROW(run(submission.submit(refuse, kPhone)), NumberOrderRejected);
    EXPECT_FALSE(submission.request().has_value());
    EXPECT_FALSE(raw().has_value());
    // A failed send keeps the order; a refused resend of it keeps it too.
    auto down = [](NumberOrderRequest) -> QCoro::Task<NumberOrderResult> {
        // Not a NumberOrderRejected, so submit() cannot tell whether the order arrived, and keeps
        // it with 1 attempt.
        throw std::runtime_error("connection");
        co_return result(NumberOrderRequest(kBase, 1, kPhone, kId, kUser), QString());
    };
    EXPECT_THROW(run(submission.submit(down, kPhone)), std::runtime_error);
    // No phone, so this resends the order in hand. The count goes to 2, and the refusal no longer
    // removes the record.
    EXPECT_THROW(run(submission.submit(refuse)), NumberOrderRejected);
    EXPECT_EQ(run(store->read(kUser))->attempts(), 2);
    // Another screen's submission meets the stored order and takes it over.
    NumberOrderSubmission other(store, [] { return std::optional<QString>(kUser); });
    EXPECT_THROW(run(other.submit(answering(QStringLiteral("pending")), QStringLiteral("+15550100999"))),
                 PendingNumberOrderExists);
    // The phone is the stored order's and not the +15550100999 just asked for.
    EXPECT_EQ(other.request()->phoneNumber(), kPhone);
}

TEST_F(NumberOrderSubmissionTest, ARefusalOrAnAcknowledgementThatDoesNotFitKeepsTheOrder) {
    // A refusal naming another order is no refusal of this one: the record stays.
    auto refuseOther = [](NumberOrderRequest r) -> QCoro::Task<NumberOrderResult> {
        // Repeats the order in everything but its id, which is enough to make it another order.
        throw NumberOrderRejected(NumberOrderRequest(r.apiBaseUrl(), r.createdAt(), r.phoneNumber(),
                                                     QStringLiteral("018f3c2a-7b4d-7a1e-9f00-000000000001"),
                                                     r.userId(), r.attempts()),
                                  QStringLiteral("did_limit_reached"), std::nullopt, std::nullopt);
        co_return result(r, QString());
    };
    try {
        (void)run(submission.submit(refuseOther, kPhone));
        ADD_FAILURE() << "no failure";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Rejected order identity changed"));
    }
    ASSERT_TRUE(submission.request().has_value());
    // The attempt was counted before the send, and the misfit stopped submit() before
    // rejectFirst().
    EXPECT_EQ(run(store->read(kUser))->attempts(), 1);

    // A final result in hand, but the journal now holds another order: nothing is cleared.
    auto status = [](NumberOrderRequest r) -> QCoro::Task<std::optional<NumberOrderResult>> {
        co_return result(r, QStringLiteral("failed"));
    };
    (void)run(submission.check(status));
    const NumberOrderRequest inHand = *submission.request();
    // Uses the fixed kId, while the order in hand got its id from prepare(), so the two are
    // different orders of one user.
    const QString other = encodeNumberOrderRecord(request(1));
    plant(other);
    EXPECT_THROW(run(submission.acknowledge()), PendingNumberOrderExists);
    // Unlike submit(), acknowledge() does not take over the order it meets; it keeps its own, with
    // the result.
    EXPECT_TRUE(submission.request()->same(inHand));
    EXPECT_EQ(submission.result()->status, QStringLiteral("failed"));
    EXPECT_EQ(raw(), other);
    // The failure path has to clear busy too, or the submission would refuse each later call.
    EXPECT_FALSE(submission.busy());
}

TEST_F(NumberOrderSubmissionTest, OneOperationAtATime) {
    auto slow = [](NumberOrderRequest r) -> QCoro::Task<NumberOrderResult> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return result(r, QStringLiteral("pending"));
    };
    // The task starts running when it is called and stops at the timer, so busy is set before
    // anyone waits for it.
    auto first = submission.submit(slow, kPhone);
    EXPECT_TRUE(submission.busy());
    // Refused in begin(), ahead of the try block in load(), so the running submit keeps its busy
    // flag.
    EXPECT_THROW(run(submission.load()), StateError);
    (void)run(std::move(first));
    EXPECT_FALSE(submission.busy());
    run(submission.load());
    // load() brings back the order with its counted attempt, but the "pending" result is gone,
    // since the journal stores no results.
    EXPECT_EQ(submission.request()->attempts(), 1);
    EXPECT_FALSE(submission.result().has_value());
}

} // namespace
} // namespace velquin
