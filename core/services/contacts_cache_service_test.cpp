/*
 * Checks the contacts cache from the digits of one number up to merges, look-ups, searches,
 * storage and sign-out. Most tests open a cache through the fixture, feed it server contacts and
 * then compare its state, its answers or the text left in the preferences. The store, the user id,
 * the manual clock and the captured log lines are fixture members, so a second cache opened in the
 * same test sees what the first one stored, as a later start would. Changing the user id before
 * opening again plays another account. A cache's start-up load has to finish before its state
 * means anything, which is why the opening helper waits for it.
 */
#include "core/services/contacts_cache_service.h"

#include "core/logging/dev_log.h"
#include "core/models/auth_token_response.h"
#include "core/services/contact_upload_service.h"
#include "core/services/phone_number_service.h"
#include "core/utils/clock.h"
#include "tools/testing/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;

// Builds a contact without a deletion mark. Labels are fixed because the tests compare numbers,
// emails and names, while the source can be chosen for the case that needs a manual contact.
ServerContact contact(const QString& id, const QString& name, const QStringList& numbers,
                      const QStringList& emails = {}, const QString& source = QStringLiteral("device_sync")) {
    ServerContact c;
    c.contactId = id;
    c.displayName = name;
    for (const QString& n : numbers) {
        c.phoneNumbers.push_back({n, QStringLiteral("mobile")});
    }
    for (const QString& e : emails) {
        c.emails.push_back({e, QStringLiteral("work")});
    }
    c.source = source;
    return c;
}

// An entry as an incremental change list carries it for a removed contact: the id and the deletion
// time are filled in, with an empty name and no numbers, so a merge has only the id to find the
// cached contact by.
ServerContact deleted(const QString& id) {
    ServerContact c = contact(id, QString(), {});
    c.deletedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
    return c;
}

// Keeps the order of the list, so a comparison with expected ids checks positions and repeats as
// well as membership.
QStringList idsOf(const CachedContactList& list) {
    QStringList ids;
    for (const auto& c : list) {
        ids << c->id;
    }
    return ids;
}

class ContactsCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The writer is shared by the whole process and captures this fixture, so it has to be
        // taken down again in TearDown. Lines of other loggers are left out, which lets a test
        // look at the last line without unrelated output getting in the way.
        setLocalDevLogWriter([this](const LocalLogEntry& e) {
            if (e.loggerName == QLatin1String("ContactsCache")) {
                lines << e.line;
            }
        });
    }
    // An empty writer replaces the one holding `this`; otherwise a line logged after the test
    // would be appended to a destroyed list.
    void TearDown() override { setLocalDevLogWriter({}); }

    // Creates a new instance on the current store each time it is called. The id source reads
    // `user` when the load asks for it, so a test switches accounts by assigning `user` before
    // calling this.
    std::shared_ptr<ContactsCacheService> open() {
        auto userId = [this]() -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(user);
        };
        auto service = ContactsCacheService::create(prefs, userId);
        // Creation only starts the load. Waiting here means the returned cache has already claimed
        // the store and read what it holds.
        run(service->cacheLoaded());
        return service;
    }

    ManualClock clock;
    // Declared after the clock it refers to, so it is destroyed first and the override never
    // outlives its clock.
    ScopedClockOverride useClock{clock};
    std::shared_ptr<PreferencesStore> prefs = std::make_shared<InMemoryPreferences>();
    QString user = QStringLiteral("user-a");
    QStringList lines;
};

// The two number lists stay parallel: entry 0 of the digits belongs to entry 0 of the original
// texts. A number that is too short, here the six digits of "123 456", has to be left out of both
// lists or the positions would shift.
TEST_F(ContactsCacheTest, ServerContactKeepsNumbersOfSevenDigitsOrMore) {
    const CachedContact c = CachedContact::fromServerContact(contact(
        QStringLiteral("c1"), QStringLiteral("Ada"),
        {QStringLiteral("+1 (555) 123-4567"), QStringLiteral("555-0142"), QStringLiteral("123 456")}));
    EXPECT_EQ(c.phoneNumbers, (QStringList{QStringLiteral("15551234567"), QStringLiteral("5550142")}));
    EXPECT_EQ(c.originalPhoneNumbers,
              (QStringList{QStringLiteral("+1 (555) 123-4567"), QStringLiteral("555-0142")}));
    EXPECT_TRUE(c.isFromServer);
    // The stored digits keep the country code and the key drops it: 15551234567 has eleven digits,
    // and its last ten give 5551234567. Seven digits are fewer than ten and stay whole.
    EXPECT_EQ(contactPhoneKey(c.phoneNumbers[0]), QStringLiteral("5551234567"));
    EXPECT_EQ(contactPhoneKey(c.phoneNumbers[1]), QStringLiteral("5550142"));
    EXPECT_EQ(contactPhoneKey(QStringLiteral("123 456")), std::nullopt);
    EXPECT_EQ(CachedContact::fromJson(c.toJson()), c);
    EXPECT_THROW(CachedContact::fromJson(Json{{"id", "x"}}), JsonTypeError) << "a contact without a name";
}

// The digits and look-up key of numbers as typed, as stored and as the service sends them.
TEST_F(ContactsCacheTest, NumbersBecomeDigitsAndKeys) {
    struct Row {
        QString input;
        QString digits;
        std::optional<QString> key;
    };
    // The key is the last ten digits, or all of them when there are seven to ten; below seven
    // there is none. That is how two spellings of one number meet: 442079460958 loses its leading
    // 44 and 02079460958 its leading 0, and both become 2079460958. Digits after a semicolon count
    // like the rest, so 555123456722 gives 5123456722. Letters are not turned into keypad digits,
    // and only ASCII digits count, so the Arabic-Indic row yields an empty text.
    const Row rows[] = {
        {QStringLiteral("+1 (212) 555-0199"), QStringLiteral("12125550199"), QStringLiteral("2125550199")},
        {QStringLiteral("12125550199"), QStringLiteral("12125550199"), QStringLiteral("2125550199")},
        {QStringLiteral("2125550199"), QStringLiteral("2125550199"), QStringLiteral("2125550199")},
        {QStringLiteral("+44 20 7946 0958"), QStringLiteral("442079460958"), QStringLiteral("2079460958")},
        {QStringLiteral("020-7946-0958"), QStringLiteral("02079460958"), QStringLiteral("2079460958")},
        {QStringLiteral("+4930123000017"), QStringLiteral("4930123000017"), QStringLiteral("0123000017")},
        {QStringLiteral("555 123 4567;22"), QStringLiteral("555123456722"), QStringLiteral("5123456722")},
        {QStringLiteral("*67 555 0142"), QStringLiteral("675550142"), QStringLiteral("675550142")},
        {QStringLiteral("555-0142"), QStringLiteral("5550142"), QStringLiteral("5550142")},
        {QStringLiteral("5550142"), QStringLiteral("5550142"), QStringLiteral("5550142")},
        {QStringLiteral("123456"), QStringLiteral("123456"), std::nullopt},
        {QStringLiteral("911"), QStringLiteral("911"), std::nullopt},
        {QStringLiteral("1-800-FLOWERS"), QStringLiteral("1800"), std::nullopt},
        {QString::fromUtf8("\u0661\u0662\u0663\u0664\u0665\u0666\u0667"), QString(), std::nullopt},
        {QStringLiteral("abc"), QString(), std::nullopt},
        {QString(), QString(), std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PhoneNumberService::digitsOf(row.input), row.digits) << row.input.toStdString();
        EXPECT_EQ(contactPhoneKey(row.input), row.key) << row.input.toStdString();
    }
}

TEST_F(ContactsCacheTest, LookupByPhone) {
    auto cache = open();
    run(cache->mergeServerContacts(
        {contact(QStringLiteral("c1"), QStringLiteral("Ada"), {QStringLiteral("555-123-4567")}),
         contact(QStringLiteral("c2"), QStringLiteral("Bob"), {QStringLiteral("+44 20 7946 0958")})},
        std::nullopt));
    struct Row {
        QString input;
        ContactLookupResult expected;
    };
    // Three outcomes are covered. A hit returns the contact's name, the number as the contact
    // spells it and the id: "+1 555 123 4567" has the key 5551234567 and comes back as
    // "555-123-4567". A miss, whether too short for a key or simply not in the book, echoes the
    // typed text as both name and number with no id. An empty input gives "Unknown", no number,
    // and the last field set.
    const Row rows[] = {
        {QStringLiteral("+1 555 123 4567"),
         {QStringLiteral("Ada"), QStringLiteral("555-123-4567"), QStringLiteral("c1")}},
        {QStringLiteral("020 7946 0958"),
         {QStringLiteral("Bob"), QStringLiteral("+44 20 7946 0958"), QStringLiteral("c2")}},
        {QStringLiteral("12345"), {QStringLiteral("12345"), QStringLiteral("12345"), std::nullopt}},
        {QStringLiteral("+1 212 555 0199"),
         {QStringLiteral("+1 212 555 0199"), QStringLiteral("+1 212 555 0199"), std::nullopt}},
        {QString(), {QStringLiteral("Unknown"), std::nullopt, std::nullopt, true}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(cache->lookupByPhone(row.input), row.expected) << row.input.toStdString();
    }
}

TEST_F(ContactsCacheTest, SearchByNameThenByNumber) {
    auto cache = open();
    std::vector<ServerContact> list;
    // Ann has 555 only in the number, while Dan has it in both name and number. Searching for 555
    // therefore tells the two passes apart and shows whether Dan is repeated.
    list.push_back(
        contact(QStringLiteral("ann"), QStringLiteral("Ann Lee"), {QStringLiteral("212 555 0101")}));
    list.push_back(
        contact(QStringLiteral("dan"), QStringLiteral("Dan (555)"), {QStringLiteral("555 0102 000")}));
    // Ten more contacts bring the list to twelve, enough to reach the limit of ten results. Their
    // numbers run from 303 444 0100 to 303 444 0109 and hold no 555, so they stay out of the
    // number searches below.
    for (int i = 0; i < 10; ++i) {
        list.push_back(contact(QStringLiteral("p%1").arg(i), QStringLiteral("Person %1").arg(i),
                               {QStringLiteral("303 444 01%1").arg(i, 2, 10, QLatin1Char('0'))}));
    }
    run(cache->mergeServerContacts(list, std::nullopt));

    EXPECT_EQ(idsOf(cache->searchByNameOrPhone(QStringLiteral("AN"))), (QStringList{"ann", "dan"}))
        << "names only: fewer than three digits";
    EXPECT_EQ(idsOf(cache->searchByNameOrPhone(QStringLiteral("   "))).size(), 10)
        << "every name holds the empty text";
    EXPECT_EQ(idsOf(cache->searchByNameOrPhone(QStringLiteral("555"))), (QStringList{"dan", "ann"}))
        << "both passes; a name match is listed first and once";
    // Punctuation is stripped before numbers are compared: the query becomes 212555, which is
    // found inside Ann's 2125550101 but not inside Dan's 5550102000.
    EXPECT_EQ(idsOf(cache->searchByNameOrPhone(QStringLiteral("(212) 555"))), (QStringList{"ann"}));
    // The single digit 3 must not start the number pass, since it occurs in every one of the 303
    // numbers and would bring them all in.
    EXPECT_EQ(idsOf(cache->searchByNameOrPhone(QStringLiteral("Person 3"))), (QStringList{"p3"}));
    // An empty query is a case of its own and finds nothing, unlike the blank one above, which
    // matches every name.
    EXPECT_TRUE(cache->searchByNameOrPhone(QString()).isEmpty());
}

TEST_F(ContactsCacheTest, MergesRebuildThePhoneIndexSoARemovedContactNoLongerNamesItsNumber) {
    auto cache = open();
    run(cache->mergeServerContacts(
        {contact(QStringLiteral("c1"), QStringLiteral("Ada"), {QStringLiteral("555-123-4567")},
                 {QStringLiteral("Ada@x.org")}),
         contact(QStringLiteral("c2"), QStringLiteral("Bob Stone"), {QStringLiteral("555-765-4321")})},
        std::nullopt));
    EXPECT_EQ(cache->state().emailToContact.value(QStringLiteral("ada@x.org"))->id, QStringLiteral("c1"));
    EXPECT_EQ(cache->state().nameIndex.value(QStringLiteral("stone")).size(), 1);

    // An incremental delete of c1, a change of c2 in place and a new c3 at the end.
    run(cache->mergeUpdatedContacts(
        {deleted(QStringLiteral("c1")),
         contact(QStringLiteral("c3"), QStringLiteral("Cy"), {QStringLiteral("555-000-1111")}),
         contact(QStringLiteral("c2"), QStringLiteral("Bob"), {QStringLiteral("555-765-4321")})},
        std::nullopt));
    // The change list names c3 before c2, yet c2 comes first: a known contact keeps its place and
    // a new one goes to the end, whatever the order of the changes.
    EXPECT_EQ(idsOf(cache->state().serverContacts), (QStringList{"c2", "c3"}));
    EXPECT_EQ(cache->lookupByPhone(QStringLiteral("5551234567")).contactId, std::nullopt);
    EXPECT_FALSE(cache->state().emailToContact.contains(QStringLiteral("ada@x.org")));
    EXPECT_FALSE(cache->state().nameIndex.contains(QStringLiteral("ada")));
    // The contact is still there but is now called "Bob", so the word from its former name must
    // leave the index too.
    EXPECT_FALSE(cache->state().nameIndex.contains(QStringLiteral("stone")));
    EXPECT_EQ(cache->lookupByPhone(QStringLiteral("555 765 4321")).displayName, QStringLiteral("Bob"));

    // A full merge without c3 drops its number too.
    run(cache->mergeServerContacts(
        {contact(QStringLiteral("c2"), QStringLiteral("Bob"), {QStringLiteral("555-765-4321")})},
        std::nullopt));
    EXPECT_EQ(cache->lookupByPhone(QStringLiteral("555-000-1111")).contactId, std::nullopt);
    // One contact with one number leaves one entry. A count catches leftovers that the look-ups
    // above do not ask for.
    EXPECT_EQ(cache->state().phoneToContact.size(), 1);
}

// The name index answers for the list it was merged with, whenever it is first asked.
TEST_F(ContactsCacheTest, NameIndexBelongsToItsOwnMerge) {
    auto cache = open();
    EXPECT_FALSE(cache->state().nameIndex.contains(QStringLiteral("ada"))) << "nothing merged yet";
    // The double space is deliberate input: the full name is a key with both spaces kept, while
    // splitting it into words still gives "ada" and "lovelace".
    run(cache->mergeServerContacts({contact(QStringLiteral("c1"), QStringLiteral("Ada  Lovelace"), {}),
                                    contact(QStringLiteral("c2"), QStringLiteral("Ada B"), {})},
                                   std::nullopt));
    // A copy of the state taken before its name index is first queried. The next merge replaces
    // the list, and the copy must still answer from c1 and c2, which would fail if the index were
    // built from whatever list the cache holds at the time of the question.
    const ContactsCacheState before = cache->state();
    run(cache->mergeServerContacts({contact(QStringLiteral("c3"), QStringLiteral("Cy Young"), {})},
                                   std::nullopt));

    EXPECT_EQ(idsOf(before.nameIndex.value(QStringLiteral("ada"))), (QStringList{"c1", "c2"}));
    EXPECT_EQ(idsOf(before.nameIndex.value(QStringLiteral("ada  lovelace"))), (QStringList{"c1"}));
    EXPECT_FALSE(before.nameIndex.contains(QStringLiteral("b"))) << "a one-letter word is no key";
    EXPECT_FALSE(before.nameIndex.contains(QStringLiteral("young")));
    EXPECT_EQ(idsOf(cache->state().nameIndex.value(QStringLiteral("young"))), (QStringList{"c3"}));
    EXPECT_FALSE(cache->state().nameIndex.contains(QStringLiteral("ada")));
}

TEST_F(ContactsCacheTest, DuplicateNumbersAndContactsWithoutNumbers) {
    auto cache = open();
    // 5551234567 and 15551234567 share the key 5551234567, so First and Second compete for one
    // index entry. The third contact has no entry there at all, but must stay in the list and be
    // found by name.
    run(cache->mergeServerContacts(
        {contact(QStringLiteral("c1"), QStringLiteral("First"), {QStringLiteral("555-123-4567")}),
         contact(QStringLiteral("c2"), QStringLiteral("Second"), {QStringLiteral("+1 555 123 4567")}),
         contact(QStringLiteral("c3"), QStringLiteral("No number"), {})},
        std::nullopt));
    EXPECT_EQ(cache->lookupByPhone(QStringLiteral("5551234567")).contactId, QStringLiteral("c2"))
        << "the later one wins";
    EXPECT_EQ(cache->state().serverContacts.size(), 3);
    EXPECT_EQ(idsOf(cache->searchByNameOrPhone(QStringLiteral("number"))), (QStringList{"c3"}));
}

TEST_F(ContactsCacheTest, StoredTextIsTheJsonOfTheContacts) {
    auto cache = open();
    // Chosen for what JSON has to escape or encode: quotes, a backslash, a tab, a control
    // character, an accented letter and a character outside the 16-bit range.
    ServerContact odd = contact(QStringLiteral("c\"1\\"), QStringLiteral("Zoë \"Z\"\t\u0001 \U0001F600"),
                                {QStringLiteral("+1 555 123 4567")}, {QStringLiteral("z@x.org")});
    odd.avatarUrl = QStringLiteral("https://x.org/a.png");
    run(cache->mergeServerContacts({odd, contact(QStringLiteral("c2"), QStringLiteral("Bo"), {})},
                                   std::nullopt));
    Json expected = Json::array();
    for (const auto& c : cache->state().serverContacts) {
        expected.push_back(c->toJson());
    }
    // Both sides are compared as parsed values, so spacing, key order and the style of escapes in
    // the stored text are free to change as long as the content matches.
    const Json stored = Json::parse(prefs->getString(ContactsCacheService::serverCacheKey)->toStdString());
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(CachedContact::fromJson(stored[0]), *cache->state().serverContacts[0]);
}

// The stored book as the user's preferences file holds it: read back by a
// later start with every character, and held in memory as UTF-8, half the
// bytes of UTF-16 for a book of thousands.
TEST_F(ContactsCacheTest, StoredBookSurvivesThePreferencesFileAsUtf8) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    const ServerContact named =
        contact(QStringLiteral("c1"), QStringLiteral("Zoë \"Z\" سارة 山田 \U0001F600"),
                {QStringLiteral("+1 555 123 4567")}, {QStringLiteral("z@x.org")});
    {
        // Replaces the in-memory store before the cache is opened, because a cache keeps the store
        // it was created with.
        prefs = std::make_shared<SettingsPreferences>(file);
        auto cache = open();
        run(cache->mergeServerContacts({named, contact(QStringLiteral("c2"), QStringLiteral("Bo"), {})},
                                       std::nullopt));
        const QVariant held = prefs->value(ContactsCacheService::serverCacheKey);
        // The type matters as much as the content: a value held as a QString would give the same
        // text back but take two bytes for each ASCII character.
        EXPECT_EQ(held.typeId(), QMetaType::QByteArray);
        EXPECT_EQ(Json::parse(held.toByteArray().toStdString())[0]["displayName"].get<std::string>(),
                  named.displayName.toStdString());
    }
    // A second store object on the same path stands for the next start of the application.
    prefs = std::make_shared<SettingsPreferences>(file);
    auto later = open();
    // Asserted, not just expected, because the next line indexes the list and must not run on an
    // empty one.
    ASSERT_EQ(idsOf(later->state().serverContacts), (QStringList{"c1", "c2"}));
    EXPECT_EQ(*later->state().serverContacts[0], CachedContact::fromServerContact(named));
}

TEST_F(ContactsCacheTest, SingleContactChanges) {
    auto cache = open();
    run(cache->mergeServerContacts(
        {contact(QStringLiteral("c1"), QStringLiteral("Ada"), {QStringLiteral("555-123-4567")},
                 {QStringLiteral("ada@x.org")}, QStringLiteral("manual"))},
        std::nullopt));
    EXPECT_TRUE(cache->state().serverContacts[0]->isManual());

    // The id is not in the list, so this shows what an update does for a contact the cache does
    // not know.
    cache->updateServerContact(
        contact(QStringLiteral("ghost"), QStringLiteral("Ghost"), {QStringLiteral("555-999-0000")}),
        std::nullopt);
    EXPECT_EQ(idsOf(cache->state().serverContacts), (QStringList{"c1"}))
        << "no contact is appended by an update";
    // The phone index takes the contact even though the list does not, so a number can have a name
    // while its contact is absent from `serverContacts`.
    EXPECT_EQ(cache->lookupByPhone(QStringLiteral("5559990000")).contactId, QStringLiteral("ghost"));

    cache->addServerContact(
        contact(QStringLiteral("c2"), QStringLiteral("Bo"), {QStringLiteral("555-222-3333")}), 7);
    EXPECT_EQ(cache->state().contactsVersion, 7);
    EXPECT_EQ(cache->lookupByPhone(QStringLiteral("5552223333")).contactId, QStringLiteral("c2"));

    // Removal has to reach the list, the phone index and the email index together, or the number
    // would go on naming a contact that is gone.
    cache->removeServerContact(QStringLiteral("c1"), 8);
    EXPECT_EQ(idsOf(cache->state().serverContacts), (QStringList{"c2"}));
    EXPECT_EQ(cache->lookupByPhone(QStringLiteral("5551234567")).contactId, std::nullopt);
    EXPECT_FALSE(cache->state().emailToContact.contains(QStringLiteral("ada@x.org")));
    EXPECT_EQ(prefs->getInt(ContactsCacheService::versionKey), 8);
}

TEST_F(ContactsCacheTest, PersistsAcrossReopenAndIgnoresAStrayVersion) {
    // A version says how far the contacts have been followed, so without contacts it must count as
    // 0. If 9 were taken over, `isVersionBehind` would answer false for every version up to 9 and
    // the empty cache would look current.
    prefs->setValue(ContactsCacheService::versionKey, 9);
    {
        auto cache = open();
        EXPECT_EQ(cache->state().contactsVersion, 0) << "no server cache: the version is not read";
        EXPECT_TRUE(cache->state().isLoaded);
        const QDateTime updated(QDate(2026, 1, 10), QTime(8, 0), Qt::UTC);
        run(cache->mergeServerContacts(
            {contact(QStringLiteral("c1"), QStringLiteral("Ada Lovelace"), {QStringLiteral("555-123-4567")},
                     {QStringLiteral("ada@x.org")})},
            updated));
        // Set separately, after the merge, and read back as 12 below, so the version is stored on
        // its own as well as with the list.
        cache->setVersion(12);
    }
    auto reopened = open();
    const ContactsCacheState& s = reopened->state();
    EXPECT_EQ(idsOf(s.serverContacts), (QStringList{"c1"}));
    EXPECT_EQ(s.contactsVersion, 12);
    // The manual clock has not been advanced since the merge, so the stored sync time equals the
    // present one exactly.
    EXPECT_EQ(s.serverLastSync, clock.now());
    EXPECT_EQ(s.serverLastUpdated, QDateTime(QDate(2026, 1, 10), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(s.nameIndex.value(QStringLiteral("lovelace")).size(), 1);
    EXPECT_EQ(reopened->lookupByPhone(QStringLiteral("+1 555 123 4567")).contactId, QStringLiteral("c1"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Loaded 1 server contacts from cache (version: 12)")));
}

TEST_F(ContactsCacheTest, AnotherUsersStoredCacheIsEmptiedBeforeItIsRead) {
    {
        auto cache = open();
        run(cache->mergeServerContacts(
            {contact(QStringLiteral("c1"), QStringLiteral("Ada"), {QStringLiteral("555-123-4567")})},
            std::nullopt));
        cache->setVersion(5);
    }
    // From here the id source answers with another user, so the next load finds an owner mark that
    // does not match.
    user = QStringLiteral("user-b");
    auto other = open();
    EXPECT_TRUE(other->state().serverContacts.isEmpty());
    EXPECT_EQ(other->lookupByPhone(QStringLiteral("5551234567")).contactId, std::nullopt);
    EXPECT_EQ(other->state().contactsVersion, 0);
    EXPECT_FALSE(prefs->contains(ContactsCacheService::serverCacheKey));
    EXPECT_FALSE(prefs->contains(ContactsCacheService::versionKey));

    // Going back to the first user shows that the data was deleted. Had the cache only been
    // skipped for user-b, the contact would reappear here.
    user = QStringLiteral("user-a");
    EXPECT_TRUE(open()->state().serverContacts.isEmpty()) << "the first user's cache is gone, not hidden";
}

// The user id comes from the secure store, which may answer late: a merge
// asked for meanwhile must wait, or the stored cache read afterwards would
// overwrite it.
TEST_F(ContactsCacheTest, MergesWaitForTheStartUpLoad) {
    {
        // Leaves c-old in the store, so the late load below has something with which it could
        // overwrite the merge.
        auto cache = open();
        run(cache->mergeServerContacts(
            {contact(QStringLiteral("c-old"), QStringLiteral("Old"), {QStringLiteral("555-000-1111")})},
            std::nullopt));
    }
    // The load hangs in the id source until the clock has moved by 300, which holds the cache in
    // its unloaded state for as long as the test needs.
    auto late = ContactsCacheService::create(prefs, [this]() -> QCoro::Task<std::optional<QString>> {
        co_await delay(300);
        co_return std::optional<QString>(user);
    });
    bool merged = false;
    // Named and kept in scope because the coroutine reaches `late` and `merged` through the
    // lambda's captures after it has been suspended; a temporary lambda would be gone by then.
    auto merge = [&]() -> QCoro::Task<void> {
        // A named list: a braced temporary inside co_await trips GCC 12.
        std::vector<ServerContact> fetched{
            contact(QStringLiteral("c-new"), QStringLiteral("New"), {QStringLiteral("555-000-2222")})};
        auto merging = late->mergeServerContacts(std::move(fetched), std::nullopt);
        co_await std::move(merging);
        merged = true;
    };
    // Runs up to the wait for the load and returns. The task is not kept, so the test follows its
    // progress through `merged`.
    merge();
    EXPECT_FALSE(merged) << "waits for the load";
    EXPECT_FALSE(late->state().isLoaded);
    clock.advance(300);
    // Advancing the clock makes the delay due, but the load and then the merge still have to
    // resume, so the test waits for the flag before looking at the state.
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return merged; }));
    // A full merge replaces the loaded list as a whole: c-old is absent here and its number has no
    // name any more.
    EXPECT_EQ(idsOf(late->state().serverContacts), (QStringList{"c-new"}));
    EXPECT_EQ(late->lookupByPhone(QStringLiteral("5550001111")).contactId, std::nullopt);
    EXPECT_EQ(idsOf(open()->state().serverContacts), (QStringList{"c-new"})) << "and it is what is stored";
}

TEST_F(ContactsCacheTest, ADisposedCacheWritesNothing) {
    auto cache = open();
    run(cache->mergeServerContacts(
        {contact(QStringLiteral("c1"), QStringLiteral("Ada"), {QStringLiteral("555-123-4567")})},
        QDateTime(QDate(2026, 1, 10), QTime(8, 0), Qt::UTC)));
    cache->setVersion(2);
    const QStringList keys{ContactsCacheService::serverCacheKey, ContactsCacheService::serverLastSyncKey,
                           ContactsCacheService::serverLastUpdatedKey, ContactsCacheService::versionKey};
    QStringList before;
    for (const QString& key : keys) {
        // Text entries are read as they are and the version through its integer form. A missing
        // key becomes "-1", so a deletion shows up as a difference just as a changed value does.
        before << prefs->getString(key).value_or(QString::number(prefs->getInt(key).value_or(-1)));
    }
    cache->dispose(); // its user signed out
    // Moves the time on so that a sync time written after disposal would differ from the stored
    // one. With the clock standing still, such a write would leave the same text and go unnoticed.
    clock.advance(1000);
    cache->setVersion(9);
    cache->setServerLastUpdated(QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC));
    cache->addServerContact(
        contact(QStringLiteral("c2"), QStringLiteral("Bob"), {QStringLiteral("5550001234")}), 10);
    cache->updateServerContact(contact(QStringLiteral("c1"), QStringLiteral("Eve"), {}), 11);
    cache->removeServerContact(QStringLiteral("c1"), 12);
    // The calls that wait for the load must still complete on a disposed cache, otherwise `run`
    // would not come back. An empty full merge would also wipe the stored list if it were written.
    run(cache->mergeServerContacts({}, std::nullopt));
    run(cache->mergeUpdatedContacts({deleted(QStringLiteral("c1"))}, std::nullopt));
    QStringList after;
    for (const QString& key : keys) {
        after << prefs->getString(key).value_or(QString::number(prefs->getInt(key).value_or(-1)));
    }
    EXPECT_EQ(after, before);
}

TEST_F(ContactsCacheTest, ACacheWithoutOwnerIsNotTrusted) {
    // Written straight into a store no cache has opened yet, so there is a book but no owner mark
    // beside it.
    prefs->setValue(ContactsCacheService::serverCacheKey,
                    QStringLiteral(R"([{"id":"c1","displayName":"Ada","phoneNumbers":["5551234567"]}])"));
    EXPECT_TRUE(open()->state().serverContacts.isEmpty());
}

TEST_F(ContactsCacheTest, DamagedStoredCachesAreDroppedAndLogged) {
    // Without this the rows below would be emptied for lack of an owner before being parsed, and
    // no error line would appear. The instance itself is not needed, only the mark it leaves.
    open(); // claims the store for the user
    struct Row {
        QString key;
        QString text;
        QString logLine;
    };
    // Each row fails differently: text that does not parse, a contact without a name, an object
    // where a list is expected, and a cut-off list under the device key. The two keys have their
    // own log lines, so the row names the one it expects.
    const Row rows[] = {
        {ContactsCacheService::serverCacheKey, QStringLiteral("{not json"),
         QStringLiteral("Error loading server contacts cache: ")},
        {ContactsCacheService::serverCacheKey, QStringLiteral(R"([{"id":"c1"}])"),
         QStringLiteral("Error loading server contacts cache: ")},
        {ContactsCacheService::serverCacheKey, QStringLiteral(R"({"id":"c1"})"),
         QStringLiteral("Error loading server contacts cache: ")},
        {ContactsCacheService::deviceCacheKey, QStringLiteral("[1,2"),
         QStringLiteral("Error loading contacts cache: ")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        lines.clear();
        prefs->setValue(row.key, row.text);
        // A version beside a damaged book must not survive into the state, or the cache would
        // claim to be at 3 while holding no contacts.
        prefs->setValue(ContactsCacheService::versionKey, 3);
        auto cache = open();
        EXPECT_TRUE(cache->state().isLoaded);
        EXPECT_TRUE(cache->state().serverContacts.isEmpty());
        EXPECT_EQ(cache->state().contactsVersion, 0);
        EXPECT_FALSE(prefs->contains(row.key)) << "dropped, so the next sync rebuilds it";
        ASSERT_FALSE(lines.isEmpty());
        // Only the beginning is compared, as the rest of the line varies with the kind of failure.
        EXPECT_TRUE(lines.last().startsWith(row.logLine)) << lines.last().toStdString();
        prefs->remove(ContactsCacheService::versionKey);
    }
}

TEST_F(ContactsCacheTest, SyncMarks) {
    auto cache = open();
    const QDateTime t(QDate(2026, 1, 10), QTime(8, 0), Qt::UTC);
    // With no time from the server there is nothing to be behind, so no sync is asked for even
    // though the cache is empty.
    EXPECT_FALSE(cache->needsServerSync(std::nullopt));
    EXPECT_TRUE(cache->needsServerSync(t)) << "nothing merged yet";

    run(cache->mergeUpdatedContacts({}, t));
    EXPECT_TRUE(cache->state().serverContacts.isEmpty());
    EXPECT_EQ(cache->state().serverLastSync, std::nullopt) << "an empty change list only stores the time";
    EXPECT_EQ(prefs->getString(ContactsCacheService::serverLastUpdatedKey), t.toString(Qt::ISODateWithMs));
    EXPECT_FALSE(cache->needsServerSync(t));
    // The stored time has to be older than the server's: 08:00:00 against 08:00:00 needs nothing,
    // against 08:00:01 it does.
    EXPECT_TRUE(cache->needsServerSync(t.addSecs(1)));

    // The version comparison is strict too: 4 < 5 is behind, 4 < 4 is not.
    cache->setVersion(4);
    EXPECT_TRUE(cache->isVersionBehind(5));
    EXPECT_FALSE(cache->isVersionBehind(4));
}

TEST_F(ContactsCacheTest, DeviceContactsAreNotAvailableHere) {
    auto cache = open();
    // The sync finishes normally instead of failing, leaves the cache marked as loaded and reports
    // the skip in the log.
    run(cache->syncContacts());
    EXPECT_TRUE(cache->state().isLoaded);
    EXPECT_TRUE(lines.contains(QStringLiteral("Contacts not supported on this platform - skipping sync")));

    // The temporary service lives until the end of the whole statement, so it outlasts the task
    // that `run` drives to completion.
    const SyncResult result = run(ContactUploadService().syncContactsToServer());
    EXPECT_TRUE(result.skipped);
    EXPECT_EQ(result.toString(), QStringLiteral("SyncResult(skipped: Platform not supported)"));
    // A skipped upload still carries its three counters, all zero, next to the reason, so a reader
    // of the JSON finds the same count fields without a special case.
    EXPECT_EQ(result.toJson(), (Json{{"syncedCount", 0},
                                     {"mergedCount", 0},
                                     {"createdCount", 0},
                                     {"skipped", true},
                                     {"reason", "Platform not supported"}}));
}

} // namespace
} // namespace velquin
