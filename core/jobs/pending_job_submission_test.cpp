/*
 * Exercises the record through its public interface: creation, defaults, the stored text,
 * comparison and reading back. The refusal tests are tables of named cases, each run through
 * refused, which reports whether RecordStorageException was thrown. Cases start from a valid body,
 * id, user and fixed options and then change one thing, so that a refusal points at a single rule.
 * Accepted limits stand next to the first refused value where a range has an edge.
 */
#include "core/jobs/pending_job_submission.h"

#include "core/utils/canonical_json.h"
#include "core/utils/uuid.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <functional>

namespace velquin::jobs {
namespace {

// A version 7 id in lower case, as create demands for requests. It doubles as the bad value
// wherever a journal id of the wrong version is needed.
const QString kRequestId = QStringLiteral("01890a5d-ac96-774b-bcce-b302099a8057");
// A version 4 id, valid for the journal and, for the same reason, wrong as a request id.
const QString kJournalId = QStringLiteral("3b241101-e2bb-4255-8caf-4136c566a962");
const QString kUser = QStringLiteral("user-a");

// The id is a parameter because create compares it with its own argument. A test of the id's
// format has to put the same bad id in both places, or the mismatch would refuse it too.
Json body(const QString& requestId = kRequestId) {
    return Json{
        {"request_id", sstr(requestId)}, {"name", "Book"}, {"targets", Json::array({"+14155550100"})}};
}

// Pins the time and the journal id, which create would otherwise take from the clock and a random
// source, so that encoded texts can be compared exactly.
PendingJobSubmission::Options fixed(int attempts = 0) {
    return {.attempts = attempts, .createdAtMillis = 1700000000000, .journalId = kJournalId};
}

// A body whose canonical text is exactly bytes long.
Json bodyOfSize(qsizetype bytes) {
    // Measures the text around an empty "x" first. The wrapper is 60 bytes here, so a request for
    // 131072 bytes gives 131012 letters. Each letter takes one byte and needs no escape. bytes
    // must not be below the wrapper's size, as the difference is cast to an unsigned type.
    Json b{{"request_id", sstr(kRequestId)}, {"x", ""}};
    const qsizetype overhead = qsizetype(canonicalJson(b).size());
    b["x"] = std::string(size_t(bytes - overhead), 'p');
    return b;
}

// An exception of another type is not caught and fails the test, so an unexpected error cannot
// pass for a refusal.
bool refused(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const RecordStorageException&) {
        return true;
    }
    return false;
}

TEST(PendingJobSubmissionTest, CreateRefusesEachBadValue) {
    struct Row {
        const char* name;
        std::function<void()> make;
        bool refusedExpected;
    };
    // Returns a closure instead of calling create at once: the exception then arises inside
    // refused and not while the table is being built. The arguments are captured by copy because
    // they are gone when the closure runs.
    auto make = [](Json b, QString request, QString user, PendingJobSubmission::Options o = fixed()) {
        return [=] { PendingJobSubmission::create(b, request, user, o); };
    };
    // The limits come in pairs: 256 and 257 user characters, 131072 and 131073 body bytes, 32 and
    // 33 attempts. The rows with a wrong request id format repeat that id in the body, so the
    // equality check passes and the format alone decides.
    const std::vector<Row> rows = {
        {"a valid record", make(body(), kRequestId, kUser), false},
        {"a user of 256 characters", make(body(), kRequestId, QString(256, 'u')), false},
        {"a user of 257 characters", make(body(), kRequestId, QString(257, 'u')), true},
        {"an empty user", make(body(), kRequestId, QString()), true},
        {"a user with a comma", make(body(), kRequestId, QStringLiteral("a,b")), true},
        {"a user with a space", make(body(), kRequestId, QStringLiteral("a b")), true},
        {"a user with a control character", make(body(), kRequestId, QStringLiteral("a\tb")), true},
        {"a user with DEL", make(body(), kRequestId, QStringLiteral("a\x7f")), true},
        {"a request id in upper case", make(body(kRequestId.toUpper()), kRequestId.toUpper(), kUser), true},
        {"a request id of version 4", make(body(kJournalId), kJournalId, kUser), true},
        {"a body naming another request", make(body(uuidV7()), kRequestId, kUser), true},
        {"a body without a request id", make(Json{{"name", "x"}}, kRequestId, kUser), true},
        {"a canonical body of exactly 131072 bytes", make(bodyOfSize(131072), kRequestId, kUser), false},
        {"a canonical body one byte longer", make(bodyOfSize(131073), kRequestId, kUser), true},
        {"a body that is not UTF-8",
         make(Json{{"request_id", sstr(kRequestId)}, {"x", std::string("\xFF")}}, kRequestId, kUser), true},
        {"a creation time of 0", make(body(), kRequestId, kUser, {.createdAtMillis = 0}), true},
        {"32 attempts", make(body(), kRequestId, kUser, fixed(32)), false},
        {"33 attempts", make(body(), kRequestId, kUser, fixed(33)), true},
        {"negative attempts", make(body(), kRequestId, kUser, fixed(-1)), true},
        {"a journal id of version 7",
         make(body(), kRequestId, kUser, {.createdAtMillis = 1, .journalId = kRequestId}), true},
        {"a journal id in upper case",
         make(body(), kRequestId, kUser, {.createdAtMillis = 1, .journalId = kJournalId.toUpper()}), true},
    };
    // The row's name is attached to the failure message, since all rows share one assertion.
    for (const Row& row : rows) {
        EXPECT_EQ(refused(row.make), row.refusedExpected) << row.name;
    }
}

TEST(PendingJobSubmissionTest, DefaultsAreTheClockAndAFreshJournalId) {
    const auto record = PendingJobSubmission::create(body(), kRequestId, kUser);
    EXPECT_EQ(record.attempts(), 0);
    EXPECT_GT(record.createdAtMillis(), 0);
    EXPECT_TRUE(wire::fullMatch(u"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}",
                                record.journalId()));
    // A second record from the same arguments must differ in its journal id, which shows that the
    // default is made per call.
    EXPECT_NE(PendingJobSubmission::create(body(), kRequestId, kUser).journalId(), record.journalId());
}

TEST(PendingJobSubmissionTest, EncodesTheStoredTextInItsMemberOrderWithTheBodyHash) {
    const auto record = PendingJobSubmission::create(body(), kRequestId, kUser, fixed(3));
    // Written out by hand and not taken from canonicalJson, so the test fixes the format itself:
    // no whitespace, and names in sorted order although body() lists "request_id" first.
    const std::string canonical =
        R"({"name":"Book","request_id":")" + sstr(kRequestId) + R"(","targets":["+14155550100"]})";
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::fromStdString(canonical), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(record.canonicalBody(), canonical);
    EXPECT_EQ(record.bodyHash(), hash);
    // Compares the whole text, so a change in member order, number format or spacing fails here.
    EXPECT_EQ(record.encode().toStdString(),
              R"({"version":1,"user_id":"user-a","request_id":")" + sstr(kRequestId) +
                  R"(","created_at_ms":1700000000000,"attempts":3,"journal_id":")" + sstr(kJournalId) +
                  R"(","body":)" + canonical + R"(,"body_hash":")" + sstr(hash) + R"("})");

    const auto decoded = PendingJobSubmission::decode(record.encode(), kUser);
    // Encoding the decoded record again covers all the stored members in one comparison.
    EXPECT_EQ(decoded.encode(), record.encode());
    EXPECT_TRUE(decoded.sameRequest(record));
    EXPECT_EQ(decoded.attempts(), 3);
    EXPECT_EQ(decoded.createdAtMillis(), 1700000000000);
    EXPECT_EQ(decoded.body(), body());
}

TEST(PendingJobSubmissionTest, SameRequestComparesUserRequestAndBodyOnly) {
    const auto record = PendingJobSubmission::create(body(), kRequestId, kUser, fixed(1));
    // OrderedJson keeps the written order, so the text handed to Json::parse has "targets" first.
    // The canonical form has to remove that difference.
    const Json reordered =
        Json::parse(OrderedJson::parse(R"({"targets":["+14155550100"],"name":"Book","request_id":")" +
                                       sstr(kRequestId) + "\"}")
                        .dump());
    // The right-hand record uses the default options, so its attempts, journal id and time are
    // independent of the first record's and must not matter.
    EXPECT_TRUE(record.sameRequest(PendingJobSubmission::create(reordered, kRequestId, kUser)));
    EXPECT_EQ(PendingJobSubmission::create(reordered, kRequestId, kUser).bodyHash(), record.bodyHash());
    Json changed = body();
    changed["name"] = "Other";
    EXPECT_FALSE(record.sameRequest(PendingJobSubmission::create(changed, kRequestId, kUser)));
    EXPECT_FALSE(
        record.sameRequest(PendingJobSubmission::create(body(), kRequestId, QStringLiteral("user-b"))));
    EXPECT_EQ(record.nextAttempt().attempts(), 2);
    EXPECT_EQ(record.nextAttempt().journalId(), record.journalId());
    // A record with 32 attempts is itself valid; the refusal comes from nextAttempt asking for 33.
    EXPECT_TRUE(
        refused([&] { PendingJobSubmission::create(body(), kRequestId, kUser, fixed(32)).nextAttempt(); }));
}

TEST(PendingJobSubmissionTest, DecodeRefusesEveryDamagedOrForeignText) {
    const QString good = PendingJobSubmission::create(body(), kRequestId, kUser, fixed(1)).encode();
    // Changes one member of a good text and leaves the others in their order. Decoding therefore
    // fails because of that edit and not because of a rearranged record.
    auto edited = [&](const std::function<void(OrderedJson&)>& edit) {
        OrderedJson j = OrderedJson::parse(good.toStdString());
        edit(j);
        return QString::fromStdString(j.dump());
    };
    // The rows reach different stages of decode. Dropping the last character removes the closing
    // brace and fails in parsing, a version 7 journal id is a readable text that create refuses,
    // and the renamed body is valid in itself, so only the hash comparison can catch it.
    const std::vector<std::pair<const char*, QString>> rows = {
        {"malformed JSON", good.left(good.size() - 1)},
        {"not an object", QStringLiteral("[1]")},
        {"longer than 135168 bytes", edited([](OrderedJson& j) { j["pad"] = std::string(135168, 'p'); })},
        {"version 2", edited([](OrderedJson& j) { j["version"] = 2; })},
        {"version as text", edited([](OrderedJson& j) { j["version"] = "1"; })},
        {"another user", edited([](OrderedJson& j) { j["user_id"] = "user-b"; })},
        {"a request id that is no text", edited([](OrderedJson& j) { j["request_id"] = 5; })},
        {"no journal id", edited([](OrderedJson& j) { j.erase("journal_id"); })},
        {"a body that is no object", edited([](OrderedJson& j) { j["body"] = Json::array(); })},
        {"a real creation time", edited([](OrderedJson& j) { j["created_at_ms"] = 1700000000000.0; })},
        {"attempts as text", edited([](OrderedJson& j) { j["attempts"] = "1"; })},
        {"33 attempts", edited([](OrderedJson& j) { j["attempts"] = 33; })},
        {"a huge attempt count", edited([](OrderedJson& j) { j["attempts"] = 4294967297LL; })},
        {"a body changed by hand", edited([](OrderedJson& j) { j["body"]["name"] = "Bought"; })},
        {"a hash in upper case", edited([](OrderedJson& j) {
             j["body_hash"] =
                 QString::fromStdString(j["body_hash"].get<std::string>()).toUpper().toStdString();
         })},
        {"values create refuses", edited([](OrderedJson& j) { j["journal_id"] = sstr(kRequestId); })},
    };
    for (const auto& [name, text] : rows) {
        EXPECT_TRUE(refused([&] { PendingJobSubmission::decode(text, kUser); })) << name;
    }
    EXPECT_TRUE(refused([&] { PendingJobSubmission::decode(good, QStringLiteral("user-b")); }));
    // Member order and whitespace of a stored text do not matter; its content does.
    const QString spaced = QString::fromStdString(Json::parse(good.toStdString()).dump(2));
    // Encoding restores the fixed layout, so the result equals the original text although the
    // input was indented.
    EXPECT_EQ(PendingJobSubmission::decode(spaced, kUser).encode(), good);
}

TEST(PendingJobSubmissionTest, AccountKeyIsTheHashOfAValidUser) {
    // The expected key is the SHA-256 of the bare user id in lower-case hexadecimal, with no
    // prefix or salt.
    EXPECT_EQ(jobSubmissionAccountKey(kUser),
              QString::fromLatin1(QCryptographicHash::hash("user-a", QCryptographicHash::Sha256).toHex()));
    EXPECT_TRUE(refused([] { jobSubmissionAccountKey(QStringLiteral("a,b")); }));
}

} // namespace
} // namespace velquin::jobs
