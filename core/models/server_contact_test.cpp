/*
 * Pins down how contacts are read: the defaults for missing keys, the order of list entries, the
 * text and JSON forms, and which malformed input throws rather than being passed over.
 */
#include "core/models/auth_token_response.h"
#include "core/models/server_contact.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(ServerContactTest, AnEmptyObjectReadsAsAnEmptyDeviceContact) {
    const ServerContact c = ServerContact::fromJson(Json::object());
    EXPECT_TRUE(c.contactId.isEmpty());
    EXPECT_TRUE(c.displayName.isEmpty());
    EXPECT_TRUE(c.phoneNumbers.empty());
    EXPECT_TRUE(c.emails.empty());
    EXPECT_EQ(c.source, QStringLiteral("device_sync"));
    EXPECT_EQ(c.deletedAt, std::nullopt);
    EXPECT_EQ(c.primaryPhone(), std::nullopt);
    EXPECT_EQ(c.primaryEmail(), std::nullopt);
}

TEST(ServerContactTest, EntriesKeepTheServiceOrderAndTextForms) {
    // The input also carries "created_at", a key the reader does not look at, to show that unknown
    // keys do no harm. The second number has no label.
    const ServerContact c = ServerContact::fromJson(Json::parse(R"({
        "contact_id":"c1","display_name":"Ada","source":"manual","created_at":"x",
        "phone_numbers":[{"number":"+1 (555) 0100","label":"work"},{"number":"+15550199"}],
        "emails":[{"address":"ada@example.com","label":"home"}],
        "deleted_at":"2024-03-01T10:00:00Z"})"));
    EXPECT_EQ(c.primaryPhone(), QStringLiteral("+1 (555) 0100"));
    EXPECT_EQ(c.primaryEmail(), QStringLiteral("ada@example.com"));
    ASSERT_TRUE(c.deletedAt.has_value());
    // Compared in UTC so that the outcome does not depend on the time zone of the machine.
    EXPECT_EQ(c.deletedAt->toUTC().toString(Qt::ISODate), QStringLiteral("2024-03-01T10:00:00Z"));
    EXPECT_EQ(c.toString(),
              QStringLiteral("ServerContact(id: c1, name: Ada, source: manual, phones: 2, emails: 1)"));
    EXPECT_EQ(c.phoneNumbers[1].toString(), QStringLiteral("ContactPhoneNumber(number: +15550199, label: )"));
    EXPECT_EQ(c.emails[0].toString(), QStringLiteral("ContactEmail(email: ada@example.com, label: home)"));
    // A missing label is written back as an empty string, not left out. The extra parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(c.phoneNumbers[1].toJson(), (Json{{"number", "+15550199"}, {"label", ""}}));
    EXPECT_EQ(c.emails[0].toJson(), (Json{{"address", "ada@example.com"}, {"label", "home"}}));
}

TEST(ServerContactTest, WrongTypesFailAndAnUnreadableDeletionIsNone) {
    EXPECT_EQ(ServerContact::fromJson({{"deleted_at", "yesterday"}}).deletedAt, std::nullopt);
    EXPECT_EQ(ServerContact::fromJson({{"deleted_at", nullptr}}).deletedAt, std::nullopt);
    // Covers a wrong type at the top level, an object in place of a list, a list item that is no
    // object, and a wrong type inside an item.
    for (const char* bad : {R"({"contact_id":1})", R"({"phone_numbers":{}})", R"({"emails":["a"]})",
                            R"({"deleted_at":5})", R"({"phone_numbers":[{"number":5}]})"}) {
        EXPECT_THROW(ServerContact::fromJson(Json::parse(bad)), JsonTypeError) << bad;
    }
}

} // namespace
} // namespace velquin
