/*
 * Checks the recipient functions against small hand-made lists, with no contacts cache or screen
 * behind them. The bulk tests follow entries through splitting, the number shape, and the
 * builder's duplicate and limit rules. The suggestion tests build contacts and calls in memory and
 * check the caps, the uniqueness by digits and the order of the rows.
 */
#include "features/jobs/create_job_recipients.h"

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

// originalPhoneNumbers stays empty, so the code under test falls back to phoneNumbers.
CachedContactPtr contact(const QString& id, const QString& name, QStringList numbers) {
    auto c = std::make_shared<CachedContact>();
    c->id = id;
    c->displayName = name;
    c->phoneNumbers = std::move(numbers);
    return c;
}

TEST(BulkNumbers, SplitAndShape) {
    EXPECT_EQ(splitBulkEntries(QStringLiteral("+1 1, +1 2;;+1 3\n\n \n,;")),
              (QStringList{QStringLiteral("+1 1"), QStringLiteral("+1 2"), QStringLiteral("+1 3")}));
    struct Case {
        const char* number;
        bool ok;
    };
    // After "+" and the first digit, 6 to 14 more must follow: "+1234567" has exactly 6, "+123456"
    // only 5, and the 16-digit case has 15.
    for (const Case& c : std::vector<Case>{{"+14155550100", true},
                                           {"+1234567", true},
                                           {"+123456", false},
                                           {"+0123456789", false},
                                           {"+1234567890123456", false},
                                           {"14155550100", false}})
        EXPECT_EQ(isDiallableE164(QString::fromLatin1(c.number)), c.ok) << c.number;
}

TEST(BulkNumbers, DuplicatesAndTheLimit) {
    // One target and a limit of 3 leave room for two: "a" and "b" fill it, so "c" is over. The
    // first entry's raw text differs from the target; only the normalised number counts.
    BulkPreviewBuilder b({QStringLiteral("+14155550100")}, 3);
    b.add(QStringLiteral("415 555 0100"), QStringLiteral("+14155550100"));
    b.add(QStringLiteral("a"), QStringLiteral("+14155550101"));
    b.add(QStringLiteral("a again"), QStringLiteral("+14155550101"));
    b.add(QStringLiteral("b"), QStringLiteral("+14155550102"));
    b.add(QStringLiteral("c"), QStringLiteral("+14155550103"));
    b.add(QStringLiteral("zero"), QStringLiteral("+0155550103"));
    b.add(QStringLiteral("x"), std::nullopt);
    const BulkPreview p = b.take();
    EXPECT_EQ(p.accepted, (QStringList{QStringLiteral("+14155550101"), QStringLiteral("+14155550102")}));
    ASSERT_EQ(p.rejected.size(), 5u);
    EXPECT_TRUE(p.rejected[0].duplicate) << "already a target";
    EXPECT_TRUE(p.rejected[1].duplicate) << "earlier in the same text";
    EXPECT_EQ(p.rejected[2].reason, BulkRejection::overLimit);
    EXPECT_EQ(p.rejected[3].reason, BulkRejection::invalid);
    EXPECT_EQ(p.remainingText(), QStringLiteral("c\nzero\nx"));
    EXPECT_TRUE(p.allowsAdding());

    BulkPreviewBuilder invalidOnly({}, 50);
    invalidOnly.add(QStringLiteral("x"), std::nullopt);
    EXPECT_FALSE(invalidOnly.preview().allowsAdding());
}

TEST(RecipientSuggestions, SearchCapsUniqueDigitsAndTypedNumbers) {
    CachedContactList found;
    // Ten different numbers, so the cap of 8 and not the uniqueness ends the list; "ana" has no
    // digits and adds no typed number row.
    for (int i = 0; i < 10; ++i)
        found << contact(QString::number(i), QStringLiteral("Ana %1").arg(i),
                         {QStringLiteral("+1415555010%1").arg(i)});
    EXPECT_EQ(searchSuggestions(found, QStringLiteral("ana")).size(), 8u);

    CachedContactList shared{
        contact(QStringLiteral("a"), QStringLiteral("Ana"), {QStringLiteral("+1 415 555 0100")}),
        contact(QStringLiteral("b"), QStringLiteral("Bea"), {QStringLiteral("14155550100")})};
    // The query is not part of "Ana", so the match counts as one by phone; its ten digits also
    // earn it a row of its own.
    auto s = searchSuggestions(shared, QStringLiteral("4155550100"));
    ASSERT_EQ(s.size(), 2u) << "one contact for the shared number, then the typed number";
    EXPECT_EQ(s[0].matchType, RecipientMatchType::phone);
    EXPECT_EQ(s[1].matchType, RecipientMatchType::directNumber);
    EXPECT_EQ(s[1].number, QStringLiteral("4155550100"));
    EXPECT_TRUE(searchSuggestions({}, QStringLiteral("415 555")).empty())
        << "six digits are not a number yet";
    EXPECT_EQ(directNumberOf(QStringLiteral("+1 (415) 555")), QStringLiteral("+1415555"));
}

TEST(RecipientSuggestions, DefaultsTakeFiveThreadsAndTenInAll) {
    QStringList threads;
    for (int i = 0; i < 8; ++i)
        threads << QStringLiteral("+1415555020%1").arg(i);
    std::vector<CallHistoryItem> calls;
    for (int i = 0; i < 8; ++i) {
        CallHistoryItem call;
        call.direction = i % 2 ? QStringLiteral("inbound") : QStringLiteral("outbound");
        call.fromPhone = QStringLiteral("+1415555030%1").arg(i);
        call.toPhone = QStringLiteral("+1415555040%1").arg(i);
        calls.push_back(call);
    }
    // The first call is outbound, so its other party is toPhone, here equal to the first thread's
    // number. It is dropped, and calls 1 to 5 fill the places after the five threads.
    calls.front().toPhone = threads.front();
    ContactIndex index;
    // The key is the last 10 digits of the first thread's number.
    index.insert(QStringLiteral("4155550200"), contact(QStringLiteral("c"), QStringLiteral("Cy"), {}));
    const auto s = defaultSuggestions(threads, calls, index);
    ASSERT_EQ(s.size(), 10u);
    EXPECT_EQ(s[0].name, QStringLiteral("Cy"));
    EXPECT_EQ(s[4].note, RecipientNote::recentMessage);
    EXPECT_EQ(s[5].note, RecipientNote::recentCall);
    EXPECT_EQ(s[5].number, QStringLiteral("+14155550301"))
        << "a thread's number is not repeated; inbound uses from";
}

} // namespace
} // namespace velquin::jobs
