/*
 * Checks the suggestion function on small hand-built caches and call lists, without a provider
 * container. The helpers build contacts, a cache and calls, and the tests compare names, shown and
 * dialled numbers, and list sizes.
 */
#include "features/phone/keypad_suggestions.h"

#include "core/services/contacts_cache_models.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Fills phoneNumbers in step with the entered spellings, so index i in both lists is the same
// number; the matching reads the digits and the display reads the spelling.
CachedContactPtr contact(const QString& id, const QString& name, QStringList entered) {
    auto c = std::make_shared<CachedContact>();
    c->id = id;
    c->displayName = name;
    c->originalPhoneNumbers = entered;
    for (const QString& n : entered) {
        QString digits;
        for (QChar ch : n) {
            if (ch.isDigit()) {
                digits += ch;
            }
        }
        c->phoneNumbers << digits;
    }
    c->isFromServer = true;
    return c;
}

// Adds each contact to the list and to the phone index, because the function scans the list for
// contacts but names recent calls through the index.
ContactsCacheState cacheOf(std::initializer_list<CachedContactPtr> contacts) {
    ContactsCacheState s;
    for (const auto& c : contacts) {
        s.serverContacts.push_back(c);
        indexCachedContact(c, s.phoneToContact, s.emailToContact, nullptr);
    }
    s.isLoaded = true;
    return s;
}

// Direction selects the other party: the tests expect an inbound call to offer its from number and
// an outbound one its to number.
CallHistoryItem call(const QString& direction, const QString& from, const QString& to) {
    CallHistoryItem i;
    i.direction = direction;
    i.fromPhone = from;
    i.toPhone = to;
    return i;
}

QStringList names(const std::vector<KeypadSuggestion>& list) {
    QStringList out;
    for (const auto& s : list) {
        out << s.name;
    }
    return out;
}

TEST(KeypadSuggestionsTest, ContactsFirstOnePerNumber) {
    const ContactsCacheState cache = cacheOf({
        contact("c1", "Ann", {"+1 (555) 010-0123"}),
        // Same last ten digits as Ann: the first contact in cache order wins.
        contact("c2", "Ann at work", {"5550100123"}),
        contact("c3", "Bob", {"+44 20 7946 0000", "555-0100-777"}),
    });
    const std::vector<CallHistoryItem> recents{
        call("outbound", "+15550100999", "+15550100123"),   // already suggested through Ann
        call("inbound", "+1 555 0100 888", "+15550100999"), // the caller's number
        call("outbound", "+15550100999", ""),               // no number
    };
    EXPECT_TRUE(keypadSuggestionsFor(QStringLiteral("55"), cache, recents).empty()) << "two digits";
    // Bob's first number, 442079460000, does not contain 0100, but his second, 5550100777, does,
    // so the match comes from the second while the display keeps the first.
    const auto list = keypadSuggestionsFor(QStringLiteral("0100"), cache, recents);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(names(list), (QStringList{"Ann", "Bob", "+1 555 0100 888"}));
    EXPECT_EQ(list[1].displayNumber, QStringLiteral("+44 20 7946 0000"))
        << "a contact shows its first number";
    EXPECT_EQ(list[1].dialNumber, QStringLiteral("5550100777")) << "and dials the one that matched";
    EXPECT_EQ(list[2].dialNumber, QStringLiteral("15550100888"));
    EXPECT_FALSE(list[2].contactId) << "a call to nobody saved has no contact";
}

TEST(KeypadSuggestionsTest, RecentCallsOfSavedNumbersCarryTheContact) {
    const ContactsCacheState cache = cacheOf({contact("c1", "Ann", {"+44 20 7946 0000"})});
    const auto list = keypadSuggestionsFor(QStringLiteral("7946"), ContactsCacheState{},
                                           {call("outbound", "", "+442079460000")});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].contactId);
    // The call's digits, 15550000, are under ten, so the key is the whole string. It differs from
    // Ann's key 2079460000, and both entries stay, the call under its stored text.
    const auto known =
        keypadSuggestionsFor(QStringLiteral("000"), cache, {call("outbound", "", "+1 555 0000")});
    EXPECT_EQ(names(known), (QStringList{"Ann", "+1 555 0000"}));
}

TEST(KeypadSuggestionsTest, CapsAtFiveContactsAndEightInAll) {
    ContactsCacheState cache;
    for (int i = 0; i < 9; ++i) {
        // The index sits inside the last ten digits, giving keys 5550100000, 5550101000 and so on,
        // so no entry is dropped as a duplicate and the caps alone limit the list: five contacts,
        // then three calls.
        auto c = contact(QStringLiteral("c%1").arg(i), QStringLiteral("C%1").arg(i),
                         {QStringLiteral("+1555010") + QString::number(i) + QStringLiteral("000")});
        cache.serverContacts.push_back(c);
    }
    std::vector<CallHistoryItem> recents;
    for (int i = 0; i < 9; ++i) {
        recents.push_back(
            call("outbound", "", QStringLiteral("+1666010") + QString::number(i) + QStringLiteral("000")));
    }
    const auto list = keypadSuggestionsFor(QStringLiteral("010"), cache, recents);
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(names(list).mid(0, 5), (QStringList{"C0", "C1", "C2", "C3", "C4"}));
    EXPECT_EQ(list[5].displayNumber, QStringLiteral("+16660100000"));
}

} // namespace
} // namespace velquin
