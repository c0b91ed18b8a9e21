// The start surfaces' hold on the signed-in user's computer-audio setting,
// against the stand-in: what it answers, and that a read still out when its
// container, account or page goes leaves nothing behind.
#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/shared/shared_providers.h"
#include "features/build/meeting_audio_preference.h"
#include "features/build/meeting_recorder_launcher.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

class MeetingRecorderAudioTest : public testing::ServiceTest {
protected:
    void SetUp() override {
        // The token is stored before the container is built, so whatever the container creates
        // finds it there.
        secure->values.insert(auth_keys::token, QStringLiteral("tok"));
        createContainer();
    }
    void TearDown() override {
        // Order matters: the follower goes first, then the container, and held-back answers are
        // let out last, when nothing that asked for them is left.
        holder.reset();
        container.reset();
        service.releaseStalled();
    }
    void serveProfile(const char* userId, int status = 200) {
        service.on("GET", kProfile, ScriptedResponse::json(status, {{"user_id", userId}}));
    }
    // An empty value is sent as JSON null, not as a missing key. With stall set, the answer is
    // held back until releaseStalled, which keeps the read in flight.
    void serveSetting(std::optional<bool> value, bool stall = false) {
        ScriptedResponse answer =
            ScriptedResponse::json(200, {{"include_computer_audio", value ? Json(*value) : Json()}});
        answer.stall = stall;
        service.on("GET", kMeetingAudio, answer);
    }
    // Counts over the whole test, not per container, so a test that makes several containers has
    // to compare differences.
    int reads() const { return service.count("GET", kMeetingAudio); }
    const AsyncValue<bool>& setting() { return container->read(meetingRecorderAudioProvider); }
    // Lets the container drop the values nobody follows any more.
    void sweep() {
        clock.advance(1);
        QCoreApplication::processEvents();
    }

    static constexpr const char* kProfile = "/api/v1/me/profile";
    static constexpr const char* kMeetingAudio = "/api/v1/me/device/meeting-audio";
    // Plays the page that follows the setting: resetting it is how a test makes the page go.
    std::unique_ptr<QObject> holder = std::make_unique<QObject>();
};

TEST_F(MeetingRecorderAudioTest, TheSettingFollowsTheSignedInProfile) {
    struct Row {
        const char* name;
        int profileStatus;
        const char* userId;
        std::optional<bool> stored;
        bool expected;
        int reads;
    };
    const std::vector<Row> rows = {
        {"a stored choice", 200, "u1", true, true, 1},
        {"nothing stored", 200, "u1", std::nullopt, false, 1},
        {"a profile without an account", 200, "", true, false, 0},
        {"an unreadable profile", 500, "u1", true, false, 0},
    };
    // The answers are set before the hold, because holding is what starts the loading. A new
    // container for each row keeps one row's loaded values out of the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        serveProfile(row.userId, row.profileStatus);
        serveSetting(row.stored);
        createContainer();
        // The first two rows read once each, so the third starts from 2 and has to end at 2 to
        // give its expected 0.
        const int before = reads();
        ProviderSubscription held = holdMeetingRecorderAudio(*container, holder.get());
        // Checked before the event loop turns. It holds for the rows without a read too: false may
        // not show before the profile is in.
        EXPECT_TRUE(setting().isLoading()) << "loading while the profile loads";
        ASSERT_TRUE(waitUntil([&] { return setting().hasData(); }));
        // The last two rows serve a stored true and still expect false, so their result cannot
        // have come from the service.
        EXPECT_EQ(setting().value, std::optional<bool>(row.expected));
        EXPECT_EQ(reads() - before, row.reads);
        held.close();
    }
}

TEST_F(MeetingRecorderAudioTest, AReadInFlightEndsWithItsContainerAndLeavesNothingBehind) {
    serveProfile("u1");
    serveSetting(true, /*stall=*/true);
    ProviderSubscription held = holdMeetingRecorderAudio(*container, holder.get());
    ASSERT_TRUE(waitUntil([&] { return reads() == 1; }));
    // Weak pointers, so that the test's own handles do not keep alive what it expects to vanish.
    std::weak_ptr<MeetingAudioPreference> preference =
        meetingAudioPreferenceProvider(QStringLiteral("u1")).notifier(*container);
    std::weak_ptr<ApiClient> api = container->read(apiClientProvider);
    ASSERT_TRUE(setting().isLoading());

    container.reset();
    // Gone as soon as the container is, with no turn of the event loop in between; the client
    // below may take one.
    EXPECT_TRUE(preference.expired());
    // The read is called off with its container: it ends on the event loop's
    // next pass, without the service's answer, and lets go of the client.
    EXPECT_TRUE(waitUntil([&] { return api.expired(); }));
    service.releaseStalled();
    // The condition is never met, so this just runs the loop for 100 ms and gives the released
    // answer time to do harm.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(reads(), 1);
}

TEST_F(MeetingRecorderAudioTest, AReadInFlightIsCalledOffWhenItsAccountOrItsPageGoes) {
    serveProfile("u1");
    serveSetting(true, /*stall=*/true);
    ProviderSubscription held = holdMeetingRecorderAudio(*container, holder.get());
    ASSERT_TRUE(waitUntil([&] { return reads() == 1; }));
    std::weak_ptr<MeetingAudioPreference> first =
        meetingAudioPreferenceProvider(QStringLiteral("u1")).notifier(*container);

    // Another account: the old account's read is dropped, the new one's starts.
    serveProfile("u2");
    // The profile loads again and now answers u2, which moves the setting to another account and
    // brings the second read.
    container->invalidate(profileProvider);
    ASSERT_TRUE(waitUntil([&] { return reads() == 2; }));
    sweep();
    EXPECT_TRUE(first.expired());
    // Asked through exists, because going through notifier again could build the value anew.
    EXPECT_FALSE(container->exists(meetingAudioPreferenceProvider(QStringLiteral("u1"))));
    std::weak_ptr<MeetingAudioPreference> second =
        meetingAudioPreferenceProvider(QStringLiteral("u2")).notifier(*container);
    EXPECT_TRUE(setting().isLoading());

    // The page goes while that read is out: nothing keeps it.
    holder.reset();
    // Two passes, where the account switch needed one: both the setting and the account's
    // preference it followed have to be gone.
    sweep();
    sweep();
    EXPECT_TRUE(second.expired());
    EXPECT_FALSE(container->exists(meetingRecorderAudioProvider));
    service.releaseStalled();
    waitUntil([] { return false; }, 100);
    EXPECT_FALSE(container->exists(meetingAudioPreferenceProvider(QStringLiteral("u2"))));
}

TEST_F(MeetingRecorderAudioTest, NothingIsReadWhereRecordingIsNotOffered) {
    serveProfile("u1");
    serveSetting(true);
    // Replaces the container from SetUp with one whose availability says no recording. The answers
    // stay in place, so a read would succeed and be counted.
    container = testing::serviceContainer(service, prefs, secure,
                                          {serviceAvailabilityProvider.overrideWithValue(
                                              ServiceAvailability::fromJson({{"recording", false}}))});
    followMeetingRecorderAudio(*container, holder.get());
    sweep();
    // The provider must not even have been created, which is stricter than finding it without a
    // value.
    EXPECT_FALSE(container->exists(meetingRecorderAudioProvider));
    EXPECT_EQ(reads(), 0);
}

} // namespace
} // namespace velquin
