// The credit-pack checkout journal: one attempt per environment, user and
// pack; records read back exactly or not at all; and a purchase killed at any
// step never opens a second checkout session.
#include "features/profile/credit_pack_purchase.h"
#include "features/profile/plan_tab_test_support.h"
#include "features/profile/stripe_credit_pack_checkout_store.h"

#include "core/api/http_client.h"
#include "core/utils/uuid.h"
#include "features/billing/stripe_return_url.h"
#include "tools/testing/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace velquin {
namespace {

using testing::run;

// Has the form the store accepts: https, a host and a path, with no query after it.
const QString kBase = QStringLiteral("https://api.example.com/api/v1");
const QString kBack = QStringLiteral("https://app.example.com/desktop-return.html?route=%2Fprofile");

// A record store in memory that can be made to fail the next transactions.
class MemoryRecords : public TransactionalRecordStorage {
public:
    // Writes are collected while the action runs and applied after it returns. An action that
    // throws, as prepare's does for other addresses, therefore leaves the map as it was.
    QCoro::Task<void> run(QString account, Action action) override {
        if (failNext > 0) {
            // Counts transactions, not calls on the store. A prepare whose transaction fails reads
            // the slot again and so uses up two.
            --failNext;
            if (writeBeforeFailing) {
                // Here the write goes straight into the map before the exception, which gives the
                // state of a commit that landed but was reported as failed.
                std::optional<QString> current = get(account);
                action(current, [&](std::optional<QString> v) { put(account, v); });
            }
            throw RecordStorageException();
        }
        std::optional<QString> current = get(account);
        // The outer optional tells whether write was called at all, the inner one what it was
        // given. An inner nullopt means erase the record, which must not be confused with an
        // action that wrote nothing.
        std::optional<std::optional<QString>> pending;
        action(current, [&](std::optional<QString> v) { pending = std::move(v); });
        if (pending) {
            put(account, *pending);
        }
        co_return;
    }
    std::optional<QString> get(const QString& account) const {
        const auto it = records.find(account);
        return it == records.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    void put(const QString& account, const std::optional<QString>& value) {
        if (value) {
            records[account] = *value;
        } else {
            records.erase(account);
        }
    }
    // Public so that tests can count, replace and clear raw records without going through the
    // store's checks.
    std::map<QString, QString> records;
    int failNext = 0;
    bool writeBeforeFailing = false;
};

// The store and the tests share one record map, so a test can compare what the store answers with
// the text it really keeps.
class CreditPackJournalTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryRecords> records = std::make_shared<MemoryRecords>();
    StripeCreditPackCheckoutStore store{records, kBase};

    PendingStripeCreditPackCheckout prepare(const QString& user = "u1", const QString& pack = "pack_500",
                                            const QString& success = kBack, const QString& cancel = kBack) {
        return run(store.prepare(user, pack, success, cancel));
    }
};

TEST_F(CreditPackJournalTest, PrepareReusesTheStoredAttemptForTheSameAddresses) {
    const PendingStripeCreditPackCheckout first = prepare();
    EXPECT_TRUE(isLowerUuidV7(first.requestId));
    EXPECT_GT(first.createdAtMs, 0);
    // Each prepare makes a new request id for its candidate, so equality here can come about just
    // by returning the stored attempt.
    EXPECT_EQ(prepare(), first) << "same key and creation time, nothing rewritten";
    EXPECT_EQ(run(store.read("u1", "pack_500")), first);

    // Other addresses while A is held: refused, A stays.
    EXPECT_THROW(prepare("u1", "pack_500", kBack, kBack + "&x=1"), PendingStripeCreditPackCheckoutExists);
    // The refusal is thrown before write is called, so the first attempt must still read back
    // unchanged.
    EXPECT_EQ(run(store.read("u1", "pack_500")), first);

    // Other packs, users and environments are other slots.
    EXPECT_NE(prepare("u1", "pack_1100").requestId, first.requestId);
    EXPECT_NE(prepare("u2", "pack_500").requestId, first.requestId);
    // Uses the same record map as the fixture's store. The base URL inside the record key is what
    // separates the two environments.
    StripeCreditPackCheckoutStore staging(records, QStringLiteral("https://staging.example.com/api/v1"));
    EXPECT_NE(run(staging.prepare("u1", "pack_500", kBack, kBack)).requestId, first.requestId);
    // The four slots are u1 with pack_500, u1 with pack_1100 and u2 with pack_500 under the
    // fixture's base URL, and u1 with pack_500 under staging. The refused prepare added none.
    EXPECT_EQ(records->records.size(), 4u);
}

TEST_F(CreditPackJournalTest, RecordTextAndKeyAreFixed) {
    // The quote in the pack id makes escaping visible: p"1 has to appear as p\"1 in the record and
    // in the text that is hashed for the key.
    const PendingStripeCreditPackCheckout a{
        kBase, "u1", "p\"1", "0190a1b2-c3d4-7e5f-8a6b-7c8d9e0f1a2b", kBack, kBack, 1700000000123};
    // Compares the exact text, so member order, spacing and number format all count. A change that
    // fails here also changes the form of records that earlier runs have left on disk.
    EXPECT_EQ(
        credit_pack_journal::encode(a).toStdString(),
        R"({"version":1,"api_base_url":"https://api.example.com/api/v1","user_id":"u1","pack_id":"p\"1",)"
        R"("request_id":"0190a1b2-c3d4-7e5f-8a6b-7c8d9e0f1a2b","success_url":")" +
            kBack.toStdString() + R"(","cancel_url":")" + kBack.toStdString() +
            R"(","created_at_ms":1700000000123})");
    // SHA-256 of ["https://api.example.com/api/v1","u1","p\"1"] with no spaces.
    EXPECT_EQ(credit_pack_journal::recordKey(kBase, "u1", "p\"1"),
              QStringLiteral("02a0f5280149436ad24643b849e031c078455282efeb7ba4c5ac98d61358d966"));
}

TEST_F(CreditPackJournalTest, UnreadableRecordsAreRefusedAndLeftInPlace) {
    const PendingStripeCreditPackCheckout a = prepare();
    // The slot's hashed key is taken from the map, which holds a single record at this point.
    const QString key = records->records.begin()->first;
    const QString good = records->records.begin()->second;
    // Each call parses the good text afresh, so a case differs from a valid record in its own edit
    // and does not inherit the edits before it.
    auto edited = [&](const std::function<void(Json&)>& edit) {
        Json j = Json::parse(good.toStdString());
        edit(j);
        return QString::fromStdString(j.dump());
    };
    // The pack, user and environment cases sit under the right key but name something else, so a
    // matching key alone must not be enough. Version 1.0 equals 1 as a number and is still
    // refused, which means the stored type counts too.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"another pack", edited([](Json& j) { j["pack_id"] = "pack_1100"; })},
        {"another user", edited([](Json& j) { j["user_id"] = "u2"; })},
        {"a ninth member", edited([](Json& j) { j["extra"] = 1; })},
        {"version 2", edited([](Json& j) { j["version"] = 2; })},
        {"version 1.0", edited([](Json& j) { j["version"] = 1.0; })},
        {"created at 0", edited([](Json& j) { j["created_at_ms"] = 0; })},
        {"upper-case request id",
         edited([&](Json& j) { j["request_id"] = a.requestId.toUpper().toStdString(); })},
        {"another environment",
         edited([](Json& j) { j["api_base_url"] = "https://other.example.com/api/v1"; })},
        {"a number for a text", edited([](Json& j) { j["success_url"] = 5; })},
        {"an empty address", edited([](Json& j) { j["cancel_url"] = ""; })},
        {"not JSON", QStringLiteral("{")},
        {"too long", edited([](Json& j) { j["success_url"] = std::string(4600, 'a'); })},
    };
    for (const auto& [name, text] : cases) {
        records->records[key] = text;
        EXPECT_THROW(run(store.read("u1", "pack_500")), RecordStorageException) << name;
        // The request is the same one that created the record, so it would be a plain reuse if the
        // text could be read. It must neither overwrite the slot with a new attempt nor return
        // one.
        EXPECT_THROW(prepare(), RecordStorageException) << name;
        EXPECT_THROW(run(store.finish(a)), RecordStorageException) << name;
        EXPECT_EQ(records->records[key], text) << name << ": never repaired or discarded";
    }
}

TEST_F(CreditPackJournalTest, InvalidNamesFailBeforeAnythingIsStored) {
    // The long names are one over the limit: 257 characters for a user, where 256 pass, and 129
    // for a pack, where 128 pass. The others are empty names, a control character in the user, and
    // a comma, space or line break in the pack.
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(257, u'u'), "pack"}, {"", "pack"},      {"u1", ""},       {"u1", "pack,1"}, {"u1", "pack 1"},
        {"u1", QString(129, u'p')},   {"u\x7f", "pack"}, {"u1", "pack\n"},
    };
    for (const auto& [user, pack] : cases) {
        EXPECT_THROW(prepare(user, pack), RecordStorageException) << user.size() << " " << pack.toStdString();
    }
    // Both names are exactly at their limit, and this is the one call in the test that stores a
    // record.
    EXPECT_NO_THROW(prepare(QString(256, u'u'), QString(128, u'p')));
    EXPECT_THROW(prepare("u1", "pack", QString(2049, u'a'), kBack), RecordStorageException);
    // The single record belongs to the call with the longest allowed names, so none of the refused
    // calls left anything behind.
    EXPECT_EQ(records->records.size(), 1u);
    // The scheme is wrong here and a query follows the path in the next one; both must fail in the
    // constructor, before there is a store to use.
    EXPECT_THROW(StripeCreditPackCheckoutStore(records, QStringLiteral("ftp://api.example.com")),
                 RecordStorageException);
    EXPECT_THROW(StripeCreditPackCheckoutStore(records, QStringLiteral("https://api.example.com/api?x=1")),
                 RecordStorageException);
}

TEST_F(CreditPackJournalTest, FinishRemovesOnlyItsOwnAttempt) {
    const PendingStripeCreditPackCheckout a = prepare();
    PendingStripeCreditPackCheckout other = a;
    // Everything but the request id stays equal, so this shows that the id alone decides whose
    // attempt it is.
    other.requestId = uuidV7();
    EXPECT_THROW(run(store.finish(other)), PendingStripeCreditPackCheckoutExists);
    run(store.finish(a));
    EXPECT_EQ(run(store.read("u1", "pack_500")), std::nullopt);
    EXPECT_NO_THROW(run(store.finish(a))) << "an empty slot is nothing to do";
    // Same user, pack and addresses as before; the new id shows that finish really freed the slot.
    EXPECT_NE(prepare().requestId, a.requestId) << "the next purchase is a new attempt";
}

TEST_F(CreditPackJournalTest, AStorageFailureIsCheckedAgainstWhatWasWritten) {
    // The write landed, then the commit was reported as failed: the record
    // that is there is the attempt.
    records->failNext = 1;
    // One failure is enough: prepare's transaction stores the attempt and throws, the read after
    // it is the second transaction and succeeds, and the matching addresses make prepare return
    // what it found.
    records->writeBeforeFailing = true;
    const PendingStripeCreditPackCheckout a = prepare();
    EXPECT_EQ(run(store.read("u1", "pack_500")), a);
    // Nothing landed and the store stays down: a storage failure.
    records->failNext = 2;
    // Two failures cover prepare's transaction and the read that follows it. With nothing written,
    // there is no record that could rescue the call.
    records->writeBeforeFailing = false;
    EXPECT_THROW(prepare("u1", "pack_1100"), RecordStorageException);
}

// The purchase against a checkout service that keeps one session per key.
class CreditPackPurchaseTest : public ::testing::Test {
protected:
    // Must stay the first member. Members are built in the order they are declared, and sessions,
    // store and client all take the service or its address while they are built.
    fake::FakeService service;
    testing::CheckoutSessions sessions{service};
    std::shared_ptr<MemoryRecords> records = std::make_shared<MemoryRecords>();
    std::shared_ptr<StripeCreditPackCheckoutStore> store =
        std::make_shared<StripeCreditPackCheckoutStore>(records, QString::fromStdString(service.apiBase()));
    std::shared_ptr<http::HttpClient> client =
        std::make_shared<http::HttpClient>(QUrl(QString::fromStdString(service.apiBase())));
    // The links handed to openLink, followed by two switches: opens is what openLink answers,
    // screen is what alive answers.
    QStringList opened;
    bool opens = true;
    bool screen = true;
    CreditPack pack{"pack_500", 5, 500, 1};

    // Builds the steps anew for each purchase, so what carries over from one purchase to the next
    // is the record map and the service's sessions. The lambdas that capture this need the fixture
    // to outlive the run.
    CreditPackPurchaseSteps steps() {
        CreditPackPurchaseSteps s;
        s.store = store;
        s.userId = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("u1"); };
        auto c = client;
        // Sends the one return address as both the success and the cancel address, and passes the
        // journal's key on as idempotency_key, by which the service recognises a repeat.
        s.createCheckout = [c](QString pack, QString back, QString key) -> QCoro::Task<QString> {
            auto posting = c->post(QStringLiteral("/me/purchases/stripe/credit-pack"),
                                   Json{{"pack_id", sstr(pack)},
                                        {"success_url", sstr(back)},
                                        {"cancel_url", sstr(back)},
                                        {"idempotency_key", sstr(key)}});
            const http::Response r = co_await posting;
            // at throws when the answer has no checkout_url, so a malformed answer cannot turn
            // into an empty link.
            co_return qstr(r.body.at("checkout_url").get<std::string>());
        };
        // The link is recorded before the answer is given, so a page that failed to open is
        // counted in opened as well.
        s.openLink = [this](QString link) -> QCoro::Task<bool> {
            opened << link;
            co_return opens;
        };
        s.alive = [this] { return screen; };
        return s;
    }
    CreditPackPurchaseEnd buy() { return run(purchaseCreditPack(steps(), pack)).end; }
    // A set, so repeated sends of one key count once: three posts under the same key give size 1.
    std::set<std::string> keysSent() const {
        std::set<std::string> keys;
        for (const auto& r : service.requests("POST", "/api/v1/me/purchases/stripe/credit-pack")) {
            keys.insert(r.json().value("idempotency_key", ""));
        }
        return keys;
    }
};

TEST_F(CreditPackPurchaseTest, AnUnopenedPageKeepsTheAttemptAndItsSession) {
    opens = false;
    EXPECT_EQ(buy(), CreditPackPurchaseEnd::notOpened);
    // The attempt from the first try is still stored. This try posts its key again but ends before
    // openLink because the screen is gone.
    screen = false;
    EXPECT_EQ(buy(), CreditPackPurchaseEnd::abandoned);
    screen = true;
    opens = true;
    EXPECT_EQ(buy(), CreditPackPurchaseEnd::opened);
    EXPECT_EQ(keysSent().size(), 1u) << "every try sends the journaled key";
    EXPECT_EQ(sessions.sessions(), 1);
    // The first try passed its link to openLink and was told false, the third was told true; the
    // abandoned one in between added nothing.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last().toStdString(), sessions.urlOf(*keysSent().begin()));
    EXPECT_TRUE(records->records.empty()) << "retired once the page opened";
    // The slot is empty now, so prepare makes a new request id, and the set of sent keys grows
    // from 1 to 2.
    EXPECT_EQ(buy(), CreditPackPurchaseEnd::opened);
    EXPECT_EQ(keysSent().size(), 2u) << "a later purchase is a new attempt";
}

TEST_F(CreditPackPurchaseTest, TheServicesWordOnThisAttemptRetiresIt) {
    // retired says whether the record must be gone after the purchase; end is how the purchase
    // must report itself.
    struct Case {
        const char* name;
        nlohmann::json body;
        bool retired;
        CreditPackPurchaseEnd end;
    };
    // The text <key> is replaced by the real request id in the loop. An answer naming another
    // request leaves the attempt in place, even when it says paid, while a paid answer without any
    // id is taken to mean this attempt. A code that says nothing about the session, such as the
    // rate limit, keeps it too.
    const std::vector<Case> cases = {
        {"expired, this attempt",
         {{"code", "checkout_expired_unpaid"}, {"request_id", "<key>"}},
         true,
         CreditPackPurchaseEnd::failed},
        {"expired, another attempt",
         {{"code", "checkout_expired_unpaid"}, {"request_id", "other"}},
         false,
         CreditPackPurchaseEnd::failed},
        {"paid, this attempt",
         {{"code", "checkout_already_paid"}, {"request_id", "<key>"}},
         true,
         CreditPackPurchaseEnd::alreadyPaid},
        {"paid, no request id",
         {{"code", "checkout_already_paid"}},
         true,
         CreditPackPurchaseEnd::alreadyPaid},
        {"paid, another attempt",
         {{"code", "checkout_already_paid"}, {"request_id", "other"}},
         false,
         CreditPackPurchaseEnd::failed},
        {"rate limited", {{"code", "billing_rate_limited"}}, false, CreditPackPurchaseEnd::failed},
    };
    for (const Case& c : cases) {
        // The cases that are not retired leave their record behind, and without this the next case
        // would be handed that old attempt.
        records->records.clear();
        // Prepared ahead of the purchase so that its request id can be put into the scripted
        // answer. The purchase picks this attempt up because the return addresses are the same;
        // with others, prepare would refuse.
        const PendingStripeCreditPackCheckout attempt =
            run(store->prepare("u1", pack.id, stripeReturnUrl(QStringLiteral("/profile")),
                               stripeReturnUrl(QStringLiteral("/profile"))));
        nlohmann::json body = c.body;
        if (body.value("request_id", "") == "<key>") {
            body["request_id"] = attempt.requestId.toStdString();
        }
        service.on("POST", "/api/v1/me/purchases/stripe/credit-pack",
                   fake::ScriptedResponse::json(409, body));
        const CreditPackPurchaseOutcome outcome = run(purchaseCreditPack(steps(), pack));
        EXPECT_EQ(outcome.end, c.end) << c.name;
        // An error comes with every case, including those that end as alreadyPaid.
        EXPECT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(records->records.empty(), c.retired) << c.name;
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(CreditPackPurchaseTest, AStorageFailureSendsNothing) {
    // One failure for prepare's transaction and one for the read after it, so the purchase never
    // gets a request id it could send.
    records->failNext = 2;
    EXPECT_EQ(buy(), CreditPackPurchaseEnd::failed);
    // Counts requests of any kind: without a journaled key the service must not hear of the
    // purchase at all.
    EXPECT_EQ(service.requests().size(), 0u);
}

// The shipped journal and purchase in a process killed at each step.
TEST(CreditPackCrashTest, AKillAtAnyStepNeverOpensASecondSession) {
    // The probe is a separate program expected next to the test's own executable; without it there
    // is no process to kill, so the test stops here.
    ASSERT_TRUE(QFileInfo::exists(QCoreApplication::applicationDirPath() + "/journal_probe"));
    fake::FakeService service;
    testing::CheckoutSessions sessions(service);
    // All runs share this directory, which is how the journal outlives each killed process. It is
    // removed when the test ends.
    QTemporaryDir home;
    const QString api = QString::fromStdString(service.apiBase());
    const QStringList mode = {QStringLiteral("--mode"), QStringLiteral("credit-pack")};
    // Keeps repeats and their order, unlike keysSent in the fixture, because the test compares the
    // individual sends.
    auto keys = [&] {
        std::vector<std::string> out;
        for (const auto& r : service.requests("POST", "/api/v1/me/purchases/stripe/credit-pack")) {
            out.push_back(r.json().value("idempotency_key", ""));
        }
        return out;
    };

    // Each run starts from what the one before left on disk. The first dies with the attempt
    // stored and nothing sent, the second after its post was answered, the third after the page
    // was opened, which makes two posts in all.
    for (const char* step : {"after-prepare", "after-answer", "after-open"}) {
        const auto run = testing::runProbe(QStringLiteral("journal_probe"), api, home.path(), step, mode);
        EXPECT_TRUE(run.crashed) << step << ": " << run.output.toStdString();
    }
    const std::vector<std::string> sent = keys();
    ASSERT_EQ(sent.size(), 2u) << "nothing was sent before the first kill";
    EXPECT_EQ(sent[0], sent[1]) << "the restart sent the journaled key";
    // Two posts with one key have to end at one session; a second one would mean the restart had
    // started another purchase.
    EXPECT_EQ(sessions.sessions(), 1);
    QFile opened(home.path() + QStringLiteral("/opened.txt"));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // The whole file must equal one link, so among the killed runs just the last one got as far as
    // opening a page.
    EXPECT_EQ(opened.readAll().trimmed().toStdString(), sessions.urlOf(sent[0]));

    // The user paid on the page the last run opened: the next try retires the
    // attempt on the service's word, without a new session.
    sessions.markPaid(sent[0]);
    // No step is named, so this run goes through to its end. The kill after opening came before
    // the record was removed, and so the old key is sent once more, as the third post.
    auto again = testing::runProbe(QStringLiteral("journal_probe"), api, home.path(), {}, mode);
    EXPECT_EQ(again.output.toStdString(), "checkout already-paid");
    EXPECT_EQ(keys().size(), 3u);
    EXPECT_EQ(keys().back(), sent[0]);
    EXPECT_EQ(sessions.sessions(), 1);

    // The try after it is a new purchase under a new key.
    auto next = testing::runProbe(QStringLiteral("journal_probe"), api, home.path(), {}, mode);
    EXPECT_EQ(next.output.toStdString(), "checkout opened");
    // The paid answer cleared the slot, so this run prepares a new attempt, and its key brings the
    // service to a second session.
    EXPECT_NE(keys().back(), sent[0]);
    EXPECT_EQ(sessions.sessions(), 2);
}

} // namespace
} // namespace velquin
