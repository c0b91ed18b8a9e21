#include "core/models/action_response.h"

#include "core/models/auth_token_response.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

Json minimal() {
    return Json{{"type", "event"},
                {"id", "e1"},
                {"title", "T"},
                {"category", ""},
                {"created_at", "2026-01-02T03:04:05Z"}};
}

TEST(ActionResponseTest, ReadsDefaultsAndTheActorFallback) {
    Json json = minimal();
    json["Actor"] = "Ann";
    json["attendees"] = nullptr;
    const ActionResponse a = ActionResponse::fromJson(json);
    EXPECT_EQ(a.actor, QStringLiteral("Ann"));
    EXPECT_TRUE(a.attendees.empty());
    EXPECT_FALSE(a.allDay);
    EXPECT_FALSE(a.isRecurring);
    EXPECT_EQ(a.totalTargets, 0);
    EXPECT_EQ(a.callSid, QString());
    EXPECT_TRUE(a.isEvent());
    EXPECT_FALSE(a.isCompleted());

    json["actor"] = "Bob";
    EXPECT_EQ(ActionResponse::fromJson(json).actor, QStringLiteral("Bob")) << "the snake-case key first";
    EXPECT_EQ(ActionResponse::fromJson(minimal()).actor, std::nullopt);

    json["attendees"] =
        Json::array({{{"name", "Ann"}, {"email", "a@x.org"}, {"response_status", "accepted"}}});
    json["organizer"] = {{"email", "o@x.org"}};
    const ActionResponse full = ActionResponse::fromJson(json);
    ASSERT_EQ(full.attendees.size(), 1u);
    EXPECT_EQ(full.attendees[0].name, QStringLiteral("Ann"));
    EXPECT_EQ(full.organizer->email, QStringLiteral("o@x.org"));
}

TEST(ActionResponseTest, AWrongTypeFailsTheRecord) {
    const std::pair<const char*, Json> cases[] = {
        {"created_at", nullptr},
        {"created_at", "not a date"},
        {"event_time", "1700000000"},
        {"due_date", 1.5},
        {"title", 3},
        {"organizer", "o@x.org"},
        {"attendees", Json::array({"Ann"})},
        {"attendees", Json::array({{{"response_status", 1}}})},
        {"all_day", "yes"},
    };
    for (const auto& [key, value] : cases) {
        Json json = minimal();
        json[key] = value;
        EXPECT_THROW(ActionResponse::fromJson(json), JsonTypeError) << key << " = " << value.dump();
    }
    Json json = minimal();
    json.erase("id");
    EXPECT_THROW(ActionResponse::fromJson(json), JsonTypeError);
}

TEST(ActionResponseTest, AttendeeWritesOnlyWhatItHas) {
    EXPECT_EQ(EventAttendee({QString(), QStringLiteral("a@x.org")}).toJson(), (Json{{"email", "a@x.org"}}));
    EXPECT_EQ(EventAttendee({QStringLiteral("Ann"), std::nullopt}).toJson(), (Json{{"name", "Ann"}}));
    EXPECT_EQ(EventAttendee{}.toJson(), Json::object());
}

} // namespace
} // namespace velquin
