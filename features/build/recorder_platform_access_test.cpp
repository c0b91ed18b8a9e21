/*
 * Checks the recorder's access rules from the pure correction function up to the providers. The
 * first test needs no channel; the others script both channels through ScriptedRecorderChannels
 * and drive the coroutines with run() or waitUntil(). The call counts matter as much as the
 * results, since they show which channel was asked.
 */
#include "features/build/recorder_platform_access.h"

#include "core/calling/media_module.h"
#include "core/services/method_channel.h"
#include "features/build/recorder_test_support.h"
#include "tools/testing/test_support.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace velquin {
namespace {

using M = RecorderMicrophone;
using testing::run;

using ScriptedChannels = testing::ScriptedRecorderChannels;

// Calls correctedMicrophone() directly, one row for each pairing of an answer and a probe that
// matters.
TEST(RecorderPlatformAccessTest, TheLastTestCorrectsTheAuthorization) {
    struct Row {
        const char* authorization;
        std::optional<M> probe;
        M expected;
    };
    const std::vector<Row> rows = {
        {"allowed", std::nullopt, M::allowed},
        {"allowed", M::allowed, M::allowed},
        // A microphone that failed to open outweighs the permission.
        {"allowed", M::unavailable, M::unavailable},
        {"allowed", M::denied, M::denied},
        {"allowed", M::undetermined, M::undetermined},
        {"undetermined", std::nullopt, M::undetermined},
        {"undetermined", M::allowed, M::allowed},
        {"undetermined", M::unavailable, M::unavailable},
        {"unknown", std::nullopt, M::undetermined},
        {"unknown", M::restricted, M::restricted},
        // Denied, restricted and unavailable win over any test.
        {"denied", M::allowed, M::denied},
        {"restricted", M::allowed, M::restricted},
        {"unavailable", M::allowed, M::unavailable},
    };
    // The streamed text names the failing pair, since all rows share one assertion.
    for (const Row& row : rows) {
        EXPECT_EQ(correctedMicrophone(QString::fromLatin1(row.authorization), row.probe), row.expected)
            << row.authorization << " / " << (row.probe ? toString(*row.probe).toStdString() : "none");
    }
    // Wire names are case-sensitive, so a capital letter makes the answer one that names no value.
    EXPECT_THROW(correctedMicrophone(QStringLiteral("Allowed"), std::nullopt), std::invalid_argument);
    EXPECT_EQ(toString(M::restricted), QStringLiteral("RecorderMicrophone.restricted"));
    EXPECT_EQ(toString(RecorderComputerAudio::permissionNeeded),
              QStringLiteral("RecorderComputerAudio.permissionNeeded"));
}

TEST(RecorderPlatformAccessTest, ATestIsKeptAndBadAnswersFail) {
    ScriptedChannels channels;
    RecorderPlatformAccess access;
    channels.answers[QStringLiteral("microphoneAuthorization")] = QStringLiteral("allowed");
    channels.answers[QStringLiteral("testMicrophone")] = QStringLiteral("unavailable");
    // The authorization stays "allowed" throughout. Only the kept probe moves the result: allowed
    // before the test, unavailable after it, and allowed again once the probe is cleared.
    EXPECT_EQ(run(access.microphone()), M::allowed);
    EXPECT_EQ(run(access.testMicrophone()), M::unavailable);
    EXPECT_EQ(access.lastProbe(), M::unavailable);
    EXPECT_EQ(run(access.microphone()), M::unavailable);
    access.clearProbe();
    EXPECT_EQ(run(access.microphone()), M::allowed);

    // One case for each way to fail: a null answer, a text outside the name tables, and a value
    // that is not a text. The null is stored in the script, so it is delivered as an answer and
    // not reported as a missing plugin.
    for (const QVariant& bad : {QVariant(), QVariant(QStringLiteral("granted")), QVariant(3)}) {
        channels.answers[QStringLiteral("testMicrophone")] = bad;
        channels.answers[QStringLiteral("microphoneAuthorization")] = bad;
        channels.answers[QStringLiteral("computerAudioAvailability")] = bad;
        EXPECT_THROW(run(access.testMicrophone()), std::invalid_argument) << bad.toString().toStdString();
        EXPECT_THROW(run(access.microphone()), std::invalid_argument);
        EXPECT_THROW(run(access.computerAudio()), std::invalid_argument);
    }
    // A failed test leaves the last good one.
    EXPECT_FALSE(access.lastProbe());
}

// Each row gives the microphone test's answer, the loopback answer, the expected result and how
// often the loopback channel may be asked.
TEST(RecorderPlatformAccessTest, CanStartAsksForComputerAudioOnlyWhenWantedAndTheMicrophoneWorks) {
    struct Row {
        const char* test;
        bool withComputerAudio;
        std::optional<const char*> loopback; // none: nothing serves the loopback channel
        std::optional<bool> expected;        // none: it fails
        int loopbackCalls;
    };
    // A picker or a needed permission gives false after one call, while a microphone that is not
    // allowed gives false with no call at all. With the loopback answer absent, the call is still
    // counted once before it fails.
    const std::vector<Row> rows = {
        {"allowed", false, std::nullopt, true, 0},       {"allowed", false, "unavailable", true, 0},
        {"allowed", true, "available", true, 1},         {"allowed", true, "picker", false, 1},
        {"allowed", true, "permissionNeeded", false, 1}, {"allowed", true, std::nullopt, std::nullopt, 1},
        {"denied", true, "available", false, 0},         {"unavailable", true, std::nullopt, false, 0},
        {"undetermined", false, std::nullopt, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.test) + (row.withComputerAudio ? " with" : " without"));
        // New channels and a new access object for each row keep counts and probes from carrying
        // over.
        ScriptedChannels channels;
        channels.answers[QStringLiteral("testMicrophone")] = QString::fromLatin1(row.test);
        if (row.loopback)
            channels.answers[QStringLiteral("computerAudioAvailability")] =
                QString::fromLatin1(*row.loopback);
        RecorderPlatformAccess access;
        if (row.expected) {
            EXPECT_EQ(run(access.canStart(row.withComputerAudio)), *row.expected);
        } else {
            // The scripted channel throws for a method without an answer, and canStart() lets that
            // through instead of turning it into false.
            EXPECT_THROW(run(access.canStart(row.withComputerAudio)), MissingPluginException);
        }
        EXPECT_EQ(channels.calls[QStringLiteral("computerAudioAvailability")], row.loopbackCalls);
        // The probe is kept even where canStart() fails, because the microphone test is stored
        // before the loopback question.
        EXPECT_EQ(access.lastProbe(), recorderMicrophoneNamed(QString::fromLatin1(row.test)));
    }
}

TEST(RecorderPlatformAccessTest, ComingBackToTheForegroundClearsTheProbeAndReadsBothAgain) {
    // Declared before the container, so the handlers outlast it when the test ends.
    ScriptedChannels channels;
    channels.answers[QStringLiteral("microphoneAuthorization")] = QStringLiteral("allowed");
    channels.answers[QStringLiteral("testMicrophone")] = QStringLiteral("unavailable");
    channels.answers[QStringLiteral("computerAudioAvailability")] = QStringLiteral("available");
    ProviderContainer container;
    // The listeners keep both auto-disposing providers in use until they are closed at the end.
    auto mic = container.listen(recorderMicrophoneProvider, nullptr, [](const auto&) {});
    auto audio = container.listen(recorderComputerAudioProvider, nullptr, [](const auto&) {});
    auto access = container.read(recorderPlatformAccessProvider);
    ASSERT_TRUE(testing::waitUntil([&] { return container.read(recorderMicrophoneProvider).hasData(); }));
    EXPECT_EQ(*container.read(recorderMicrophoneProvider).value, M::allowed);
    EXPECT_EQ(run(access->testMicrophone()), M::unavailable);
    // Testing on the access object only stores the probe and tells no provider, so the provider is
    // invalidated by hand to show the new value.
    container.invalidate(recorderMicrophoneProvider);
    // Waits for the value itself, since having data alone could be satisfied by the earlier
    // result.
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto v = container.read(recorderMicrophoneProvider);
        return v.hasData() && *v.value == M::unavailable;
    }));
    // Counts taken before the state changes, so the later checks see only the reads that coming
    // back caused.
    const int reads = channels.calls[QStringLiteral("microphoneAuthorization")];
    const int audioReads = channels.calls[QStringLiteral("computerAudioAvailability")];

    // The signals are emitted directly, with no real window change. Inactive does nothing in the
    // handler; Active triggers it.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(testing::waitUntil([&] {
        const auto v = container.read(recorderMicrophoneProvider);
        return v.hasData() && *v.value == M::allowed;
    }));
    // Allowed could only return because the probe was cleared: the script still answers "allowed"
    // as before.
    EXPECT_FALSE(access->lastProbe());
    EXPECT_GT(channels.calls[QStringLiteral("microphoneAuthorization")], reads);
    EXPECT_TRUE(testing::waitUntil(
        [&] { return channels.calls[QStringLiteral("computerAudioAvailability")] > audioReads; }));
    mic.close();
    audio.close();
}

} // namespace
} // namespace velquin
