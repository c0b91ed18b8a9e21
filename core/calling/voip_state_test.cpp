/*
 * Checks the copy and lookup rules of the call state and the timing edges of the speaking
 * detector, with no engine, clock or network. The copy test derives its variants from one
 * populated state, so a lost or wrongly cleared field shows against a known value. The lookup and
 * detector tests run tables of cases, and times are plain numbers passed in, which makes edges
 * such as 59 against 60 ms exact.
 */
#include "core/calling/voip_state.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace velquin {
namespace {

TEST(VoIPStateTest, CopiesKeepWhatIsNotGivenAndClearOnlyTheirField) {
    const VoIPState fresh;
    // The one bool of the state that starts as true, so it would show if the defaults were merely
    // zeroed.
    EXPECT_TRUE(fresh.isOutgoingCall);
    EXPECT_EQ(fresh.status, VoIPCallStatus::disconnected);

    SecondaryIncomingCall second{.callId = "c2", .callerNumber = "+15550100", .receivedAt = QDateTime()};
    const VoIPState busy = fresh.copyWith({.status = VoIPCallStatus::connected,
                                           .activeCallId = QStringLiteral("c1"),
                                           .currentCallerId = QStringLiteral("+15550123"),
                                           .audioInputDevices = std::vector<AudioInputDevice>{{"m1", "Mic"}},
                                           .selectedAudioInputId = QStringLiteral("m1"),
                                           .recordingStartTime = QDateTime::fromSecsSinceEpoch(100),
                                           .pendingDtmfExtension = QStringLiteral("12"),
                                           .secondaryIncoming = second});

    // None given for a field keeps it: copyWith never clears.
    const VoIPState same = busy.copyWith({.isMuted = true, .activeCallId = std::nullopt});
    EXPECT_EQ(same.activeCallId, QStringLiteral("c1"));
    // The same call passed a none for activeCallId, which must not stop the other changes from
    // being applied.
    EXPECT_TRUE(same.isMuted);
    EXPECT_EQ(same.secondaryIncoming, second);

    const VoIPState noSecond = busy.copyWithClearedSecondaryIncoming();
    EXPECT_FALSE(noSecond.secondaryIncoming);
    // Each of the two clearing shortcuts is checked against the field of the other, so a mix-up
    // between them would fail.
    EXPECT_TRUE(noSecond.recordingStartTime);
    const VoIPState noRecording = busy.copyWithNullRecordingStartTime();
    EXPECT_FALSE(noRecording.recordingStartTime);
    EXPECT_TRUE(noRecording.secondaryIncoming);
    const VoIPState noExtension = busy.copyWithout(VoIPNullableField::pendingDtmfExtension);
    EXPECT_FALSE(noExtension.pendingDtmfExtension);
    EXPECT_EQ(noExtension.activeCallId, QStringLiteral("c1"));

    // The idle state keeps the caller id and drops the call and the devices.
    const VoIPState idle = busy.idle();
    // busy was connected and had a call, a device and a selection, so these checks see values
    // really dropped rather than never set.
    EXPECT_EQ(idle.status, VoIPCallStatus::disconnected);
    EXPECT_FALSE(idle.activeCallId);
    EXPECT_TRUE(idle.audioInputDevices.empty());
    EXPECT_FALSE(idle.selectedAudioInputId);
    EXPECT_EQ(idle.currentCallerId, QStringLiteral("+15550123"));
}

// The same four rows run through the input and the output lookup, which must give the same
// answers.
TEST(VoIPStateTest, SelectedDeviceLookup) {
    const std::vector<AudioInputDevice> two{{"m1", "One"}, {"m2", "Two"}};
    struct Row {
        const char* name;
        std::optional<QString> selectedId;
        std::vector<AudioInputDevice> devices;
        std::optional<QString> expected;
    } rows[] = {
        {"no choice", std::nullopt, two, std::nullopt},
        {"chosen entry", QStringLiteral("m2"), two, QStringLiteral("m2")},
        {"gone falls to the first", QStringLiteral("m9"), two, QStringLiteral("m1")},
        {"gone without entries", QStringLiteral("m9"), {}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // In the row without a choice, copyWith receives a none, which means keep; the state still
        // has no id because it starts fresh.
        const VoIPState input =
            VoIPState().copyWith({.audioInputDevices = row.devices, .selectedAudioInputId = row.selectedId});
        const auto in = input.selectedAudioInput();
        // Reducing the device to its id lets none compare equal to none, so found and not found
        // share one check.
        EXPECT_EQ(in ? std::optional<QString>(in->id) : std::nullopt, row.expected);

        std::vector<AudioOutputDevice> outputs;
        // Outputs are built from the row's input entries with a fixed type, as the type plays no
        // part in the lookup.
        for (const auto& d : row.devices) {
            outputs.push_back({d.id, d.label, AudioOutputType::speaker});
        }
        const VoIPState output =
            VoIPState().copyWith({.audioOutputDevices = outputs, .selectedAudioOutputId = row.selectedId});
        const auto out = output.selectedAudioOutput();
        EXPECT_EQ(out ? std::optional<QString>(out->id) : std::nullopt, row.expected);
    }
}

TEST(VoIPStateTest, EntryEquality) {
    // Label and type differ while the id matches, so the two are equal. The extra parentheses keep
    // the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((AudioOutputDevice{"o1", "Speakers", AudioOutputType::speaker}),
              (AudioOutputDevice{"o1", "Headset", AudioOutputType::wired}));
    EXPECT_EQ((AudioInputDevice{"m1", "A"}), (AudioInputDevice{"m1", "B"}));
    EXPECT_NE((AudioInputDevice{"m1", "A"}), (AudioInputDevice{"m2", "A"}));

    const SecondaryIncomingCall call{.callId = "c2",
                                     .callerNumber = "+15550100",
                                     .displayName = QStringLiteral("Ann"),
                                     .receivedAt = QDateTime::fromSecsSinceEpoch(5)};
    // Unlike the device entries, a second call compares all its members, so isQuieted alone makes
    // the two differ. It also shows that quieted() leaves the original untouched.
    EXPECT_NE(call, call.quieted());
    EXPECT_TRUE(call.quieted().isQuieted);
    EXPECT_EQ(voipCallStatusText(VoIPCallStatus::ringing), QStringLiteral("VoIPCallStatus.ringing"));
    EXPECT_EQ(audioOutputTypeText(AudioOutputType::bluetooth), QStringLiteral("AudioOutputType.bluetooth"));
}

// Each step: time, level, flag after it, whether that step changed it.
struct Step {
    // Time on the detector's own scale, not the gap since the previous step.
    qint64 atMs;
    double level;
    bool active;
    bool changed;
};

// The edges follow from where a run restarts. In the dip row, 0.005 at 50 ends the first run and
// the next begins at 100, so 159 is 59 ms in and 160 flips the flag. In the release row, 0.005 at
// 250 cancels the run begun at 100; the one begun at 300 completes at 500.
TEST(LevelHysteresisTest, AttackAndReleaseRuns) {
    // In the last row NaN at 200 cancels the release begun at 30. Were it taken as silence, the
    // flag would already drop at 449, being past 30 + 250. Instead a new run begins at 449, and
    // 700 is 251 ms into it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        // Held by value, so each row starts with a detector of its own and no run carries over
        // from another row.
        LevelHysteresis detector;
        std::vector<Step> steps;
    } rows[] = {
        {"user attack needs 60 ms at or above the on threshold",
         LevelHysteresis::userSpeech(),
         {{0, 0.008, false, false},
          {59, 0.02, false, false},
          {60, 0.008, true, true},
          {70, 0.5, true, false}}},
        {"a dip below the on threshold restarts the attack",
         LevelHysteresis::userSpeech(),
         {{0, 0.01, false, false},
          {50, 0.005, false, false},
          {100, 0.01, false, false},
          {159, 0.01, false, false},
          {160, 0.01, true, true}}},
        {"not a number while silent restarts the attack",
         LevelHysteresis::assistantSpeech(),
         {{0, 0.01, false, false},
          {10, nan, false, false},
          {25, 0.01, false, false},
          {45, 0.01, true, true}}},
        {"release needs 200 ms at or below the off threshold; between the thresholds restarts it",
         LevelHysteresis::userSpeech(),
         {{0, 0.01, false, false},
          {60, 0.01, true, true},
          {100, 0.003, true, false},
          {250, 0.005, true, false},
          {300, 0.0, true, false},
          {499, 0.0, true, false},
          {500, 0.0, false, true}}},
        {"not a number while speaking keeps the flag",
         LevelHysteresis::assistantSpeech(),
         {{0, 0.02, false, false},
          {20, 0.02, true, true},
          {30, 0.0, true, false},
          {200, nan, true, false},
          {449, 0.0, true, false},
          {450, 0.0, true, false},
          {700, 0.0, false, true}}},
    };
    // Not const, because update changes the detector stored in the row.
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& step : row.steps) {
            SCOPED_TRACE(step.atMs);
            // update has to run before isActive is read, as the step lists the flag as it stands
            // afterwards.
            EXPECT_EQ(row.detector.update(step.atMs, step.level), step.changed);
            EXPECT_EQ(row.detector.isActive(), step.active);
        }
        row.detector.reset();
        // The first three rows end with the flag on, so for them the reset really has something to
        // undo.
        EXPECT_FALSE(row.detector.isActive());
        // After a reset an attack starts from nothing.
        EXPECT_FALSE(row.detector.update(10000, 0.5));
    }
}

} // namespace
} // namespace velquin
