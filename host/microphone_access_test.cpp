/*
 * Tests the microphone decision first as plain functions, then through RecorderAccessChannel. Fake
 * backends supply the device, status and open result and count how often they are asked, so the
 * tables check which steps ran as well as the answer. The channel tests collect replies in an
 * Answer and wait for them, because the backend's work finishes later; one backend blocks on a
 * gate to outlast the channel's time bound. The last test uses the GStreamer backend of the
 * machine it runs on.
 */
#include "host/gst_microphone_backend.h"
#include "host/microphone_access.h"
#include "host/recorder_access_channel.h"

#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace velquin::host {
namespace {

// By default a device exists, its status is unknown and opening succeeds; a test changes just what
// it is about.
struct FakeBackend : MicrophoneBackend {
    bool device = true;
    std::optional<CapabilityStatus> status;
    CaptureOpenResult open = CaptureOpenResult::Opened;
    int statusReads = 0;
    int opens = 0;

    bool findDefaultCapture() override { return device; }
    std::optional<CapabilityStatus> accessStatus() override {
        ++statusReads;
        return status;
    }
    CaptureOpenResult openDefaultCapture() override {
        ++opens;
        return open;
    }
};

using CS = CapabilityStatus;
using CO = CaptureOpenResult;
using MA = MicrophoneAnswer;

TEST(MicrophoneAccess, ConsentSwitchesGiveTheStatus) {
    using CV = ConsentValue;
    struct Case {
        const char* name;
        MicrophoneConsents consents;
        std::optional<CS> status;
    };
    // The machine rows also set the user's switch to Allow, to show that the machine's denial
    // wins. An unset switch never blocks: user Allow alone gives Allowed, while desktop apps Deny
    // alone is enough for DeniedByUser.
    const Case cases[] = {
        {"nothing set", {}, std::nullopt},
        {"machine off", {.system = CV::Deny, .user = CV::Allow}, CS::DeniedBySystem},
        {"machine desktop apps off", {.systemDesktopApps = CV::Deny, .user = CV::Allow}, CS::DeniedBySystem},
        {"user off", {.user = CV::Deny, .userDesktopApps = CV::Allow}, CS::DeniedByUser},
        {"desktop apps off", {.user = CV::Allow, .userDesktopApps = CV::Deny}, CS::DeniedByUser},
        {"desktop apps off alone", {.userDesktopApps = CV::Deny}, CS::DeniedByUser},
        {"both on", {.user = CV::Allow, .userDesktopApps = CV::Allow}, CS::Allowed},
        {"user on, desktop apps unset", {.user = CV::Allow}, CS::Allowed},
        {"user asks first", {.user = CV::Prompt, .userDesktopApps = CV::Allow}, CS::PromptRequired},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusFromConsents(c.consents), c.status) << c.name;
    }
}

TEST(MicrophoneAccess, DecidesInTheFixedOrder) {
    struct Case {
        bool device;
        std::optional<CS> status;
        CO open;
        MA authorization;
        MA test;
    };
    const Case cases[] = {
        // no default capture device: unavailable, whatever else holds
        {false, CS::Allowed, CO::Opened, MA::Unavailable, MA::Unavailable},
        // denials win and the test never opens the device
        {true, CS::DeniedBySystem, CO::Opened, MA::Denied, MA::Denied},
        {true, CS::DeniedByUser, CO::Opened, MA::Denied, MA::Denied},
        // allowed: the test still answers from the device
        {true, CS::Allowed, CO::Opened, MA::Allowed, MA::Allowed},
        {true, CS::Allowed, CO::Failed, MA::Allowed, MA::Unavailable},
        {true, CS::Allowed, CO::AccessDenied, MA::Allowed, MA::Denied},
        // not decided or unreadable: undetermined, the test decides
        {true, CS::NotDeclared, CO::Opened, MA::Undetermined, MA::Allowed},
        {true, CS::PromptRequired, CO::AccessDenied, MA::Undetermined, MA::Denied},
        {true, std::nullopt, CO::Opened, MA::Undetermined, MA::Allowed},
        {true, std::nullopt, CO::Failed, MA::Undetermined, MA::Unavailable},
    };
    int row = 0;
    for (const Case& c : cases) {
        FakeBackend authorization;
        authorization.device = c.device;
        authorization.status = c.status;
        authorization.open = c.open;
        EXPECT_EQ(checkMicrophoneAccess(authorization, false), c.authorization) << "row " << row;
        // The authorization query must leave the device alone in every row, even where opening
        // would succeed.
        EXPECT_EQ(authorization.opens, 0) << "row " << row;

        // Copies the row's settings along with the counters. The first call may have read the
        // status, so that counter restarts; opens was just checked to be 0.
        FakeBackend test = authorization;
        test.statusReads = 0;
        EXPECT_EQ(checkMicrophoneAccess(test, true), c.test) << "row " << row;
        const bool denied = c.status == CS::DeniedBySystem || c.status == CS::DeniedByUser;
        // With a device and status Allowed the test opens it once; with DeniedByUser, or with no
        // device, not at all.
        EXPECT_EQ(test.opens, c.device && !denied ? 1 : 0) << "row " << row;
        // A missing device ends the decision before the status is read, so the count is then 0.
        EXPECT_EQ(test.statusReads, c.device ? 1 : 0) << "row " << row;
        ++row;
    }
}

TEST(MicrophoneAccess, AnswersWithTheWireTexts) {
    EXPECT_STREQ(microphoneAnswerText(MA::Allowed), "allowed");
    EXPECT_STREQ(microphoneAnswerText(MA::Denied), "denied");
    EXPECT_STREQ(microphoneAnswerText(MA::Undetermined), "undetermined");
    EXPECT_STREQ(microphoneAnswerText(MA::Unavailable), "unavailable");
}

struct Answer {
    bool done = false;
    // Starts at the value that the test of unknown methods expects, so that test has to check done
    // too, or a reply that never came would pass.
    RecorderAccessChannel::Status status = RecorderAccessChannel::Status::NotImplemented;
    QVariant value;
};

// The reply keeps a reference, so the Answer must live until the channel has replied.
RecorderAccessChannel::Reply into(Answer& answer) {
    return [&answer](RecorderAccessChannel::Status status, QVariant value) {
        // Catches a channel that replies twice, such as once at its time bound and again when the
        // worker finishes.
        EXPECT_FALSE(answer.done) << "answered twice";
        answer.done = true;
        answer.status = status;
        answer.value = std::move(value);
    };
}

TEST(RecorderAccessChannel, AnswersBothMethodsFromTheBackend) {
    RecorderAccessChannel channel([] {
        auto backend = std::make_unique<FakeBackend>();
        backend->status = CS::PromptRequired;
        backend->open = CO::AccessDenied;
        return backend;
    });
    Answer authorization;
    Answer test;
    // Arguments are ignored.
    channel.call(QStringLiteral("microphoneAuthorization"), QVariantMap{{"test", true}}, into(authorization));
    channel.call(QStringLiteral("testMicrophone"), QVariant(), into(test));
    // Neither reply is expected during call(); both methods were started before this wait, so they
    // may be under way together.
    ASSERT_TRUE(testing::waitUntil([&] { return authorization.done && test.done; }));
    EXPECT_EQ(authorization.status, RecorderAccessChannel::Status::Success);
    EXPECT_EQ(authorization.value.toString(), QStringLiteral("undetermined"));
    EXPECT_EQ(test.value.toString(), QStringLiteral("denied"));
}

TEST(RecorderAccessChannel, OtherMethodsAreNotImplemented) {
    // Atomic because the factory may be called on a worker thread.
    std::atomic<int> backends = 0;
    RecorderAccessChannel channel([&] {
        ++backends;
        return std::make_unique<FakeBackend>();
    });
    // The last name differs from a real method only in its capital M: names are matched with case.
    for (const char* method : {"computerAudioAvailability", "", "MicrophoneAuthorization"}) {
        Answer answer;
        channel.call(QString::fromLatin1(method), QVariant(), into(answer));
        EXPECT_TRUE(answer.done) << method; // at once, no worker
        EXPECT_EQ(answer.status, RecorderAccessChannel::Status::NotImplemented) << method;
    }
    // Unknown methods are turned away before a backend is even created.
    EXPECT_EQ(backends.load(), 0);
}

// A backend whose device probe hangs until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    // The flag is set under the mutex, so a waiter cannot check it, miss the notification and then
    // sleep for good.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

struct HangingBackend : FakeBackend {
    // Shared, because the worker can still be blocked on the gate after the channel has answered.
    std::shared_ptr<Gate> gate;
    bool findDefaultCapture() override {
        std::unique_lock lock(gate->mutex);
        // The predicate handles spurious wake-ups and lets a probe that starts after release()
        // pass straight through.
        gate->cv.wait(lock, [this] { return gate->open; });
        return true;
    }
};

TEST(RecorderAccessChannel, AHangingProbeIsAnsweredUnavailableOnceTheBoundPasses) {
    auto gate = std::make_shared<Gate>();
    RecorderAccessChannel channel(
        [gate] {
            auto backend = std::make_unique<HangingBackend>();
            backend->gate = gate;
            // With opening successful by default, the released probe would come out as "allowed",
            // so a late result that got through would be visible as a change from "unavailable".
            backend->status = CS::Allowed;
            return backend;
        },
        /*boundMs=*/100);
    Answer answer;
    channel.call(QStringLiteral("testMicrophone"), QVariant(), into(answer));
    ASSERT_TRUE(testing::waitUntil([&] { return answer.done; }, 3000));
    EXPECT_EQ(answer.value.toString(), QStringLiteral("unavailable"));
    // The late result of the worker is dropped, not answered a second time.
    gate->release();
    // Runs the event loop with a condition that never holds, giving the late result time to
    // arrive.
    testing::waitUntil([] { return false; }, 100);
    EXPECT_EQ(answer.value.toString(), QStringLiteral("unavailable"));
}

TEST(RecorderAccessChannel, TheGStreamerBackendAnswersWithinItsBound) {
    RecorderAccessChannel channel([] { return std::make_unique<GstMicrophoneBackend>(); });
    Answer authorization;
    Answer test;
    channel.call(QStringLiteral("microphoneAuthorization"), QVariant(), into(authorization));
    channel.call(QStringLiteral("testMicrophone"), QVariant(), into(test));
    ASSERT_TRUE(testing::waitUntil([&] { return authorization.done && test.done; }, 6000));
    // The machine's audio set-up decides which answer comes, so any wire text is accepted here;
    // the checks further down leave only "undetermined" and "unavailable" for the authorization.
    const QStringList answers = {"allowed", "denied", "undetermined", "unavailable"};
    EXPECT_TRUE(answers.contains(authorization.value.toString()))
        << authorization.value.toString().toStdString();
    EXPECT_TRUE(answers.contains(test.value.toString())) << test.value.toString().toStdString();
    // Linux has no per-program permission outside a sandbox.
    EXPECT_NE(authorization.value.toString(), QStringLiteral("allowed"));
    EXPECT_NE(authorization.value.toString(), QStringLiteral("denied"));
}

} // namespace
} // namespace velquin::host

// The PulseAudio client library that GStreamer's device probe loads keeps
// allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer finds this hook by its C name and drops leaks whose stack matches the pattern.
    // It applies to the whole test program, not just to the tests above.
    return "leak:libpulse.so\n";
}
