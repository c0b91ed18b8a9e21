/*
 * Checks the call view's rules, and the in-call mappings for outputs, capabilities and tones, as
 * plain functions without a window. Most tests walk a table of inputs and expected results.
 * Expected wording comes from the same English catalogue that is passed in, so these tests check
 * which text is chosen and not how it is phrased. The size checks sit on and around the points
 * where a bound or a layout changes.
 */
#include "features/phone/active_call_rules.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/services/phone_number_service.h"
#include "features/phone/in_call_mappings.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Built on first use and shared by all tests here; the static keeps the returned reference valid.
const AppLocalizations& en() {
    static const AppLocalizations c(l10n::CatalogueLocale::En);
    return c;
}

TEST(ActiveCallRulesTest, StatusLine) {
    // The hour appears only from 3600 seconds on; one second less still reads as minutes and
    // seconds.
    const QString clock = formatTimer(3600);
    EXPECT_EQ(clock, QStringLiteral("1:00:00"));
    EXPECT_EQ(formatTimer(3599), QStringLiteral("59:59"));
    // Connecting and ringing appear in both directions because only their texts depend on who
    // placed the call. The two connected rows differ in the start time, which decides between the
    // word and the clock.
    const struct {
        VoIPCallStatus status;
        bool outgoing;
        bool started;
        QString text;
    } cases[] = {
        {VoIPCallStatus::disconnected, true, false, en().phoneActiveCallStatusEnded()},
        {VoIPCallStatus::connecting, true, false, en().phoneActiveCallStatusCalling()},
        {VoIPCallStatus::connecting, false, false, en().phoneActiveCallStatusConnecting()},
        {VoIPCallStatus::ringing, true, false, en().phoneActiveCallStatusRinging()},
        {VoIPCallStatus::ringing, false, false, en().phoneActiveCallStatusIncoming()},
        {VoIPCallStatus::connected, true, false, en().phoneActiveCallStatusConnected()},
        {VoIPCallStatus::connected, false, true, clock},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(activeCallStatusText(en(), c.status, c.outgoing, c.started, clock), c.text);
    }
}

TEST(ActiveCallRulesTest, NumberUnderTheNameAndTheOtherSpeaker) {
    // The ten- and eleven-digit names differ from the number on purpose, so it is their length,
    // not equality, that hides the number. "Desk 12" shows that a few digits in a name do not
    // count as a phone number.
    const struct {
        const char* name;
        bool phone;
        std::optional<QString> display;
        std::optional<QString> number;
        bool shows;
    } cases[] = {
        {"a contact's name", true, QStringLiteral("Ann Lee"), QStringLiteral("+15550100123"), true},
        {"the number again", true, QStringLiteral("+1 (555) 010-0123"), QStringLiteral("+15550100123"),
         false},
        {"a ten-digit name", true, QStringLiteral("5550100777"), QStringLiteral("+15550100123"), false},
        {"an eleven-digit name", true, QStringLiteral("15550100777"), QStringLiteral("+15550100123"), false},
        {"a short code in the name", true, QStringLiteral("Desk 12"), QStringLiteral("+15550100123"), true},
        {"no number", true, QStringLiteral("Ann"), std::nullopt, false},
        {"not a phone call", false, QStringLiteral("Ann"), QStringLiteral("+15550100123"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(activeCallShowsNumber(c.phone, c.display, c.number), c.shows) << c.name;
    }
    EXPECT_EQ(activeCallOtherSpeakerLabel(true, QStringLiteral("Ann Lee"), QStringLiteral("+15550100123")),
              QStringLiteral("Ann Lee"));
    // The name only repeats the number here, so the label falls back to the formatted number. The
    // isolate mark at its start tells it apart from the display name, which has none.
    const auto repeated =
        activeCallOtherSpeakerLabel(true, QStringLiteral("+15550100123"), QStringLiteral("+15550100123"));
    ASSERT_TRUE(repeated);
    EXPECT_TRUE(repeated->startsWith(PhoneNumberService::leftToRightIsolate)) << "the number, left to right";
    // "ai" marks an internal call, and without a display name nothing is left to call the speaker.
    EXPECT_FALSE(activeCallOtherSpeakerLabel(true, std::nullopt, QStringLiteral("ai")));
    // Name and number are both present, so only the flag for a phone call can cause the empty
    // answer.
    EXPECT_FALSE(activeCallOtherSpeakerLabel(false, QStringLiteral("Ann"), QStringLiteral("+15550100123")));
}

TEST(ActiveCallRulesTest, Initials) {
    // Four words with uneven spaces give only the first and last letter. In "12 Ann" the first
    // word has no letter and drops out, which leaves a single "A". A name made of digits alone
    // gives an empty string.
    const struct {
        QString name;
        QString initials;
    } cases[] = {
        {QStringLiteral("  ann   marie  de   lee "), QStringLiteral("AL")},
        {QStringLiteral("Óscar"), QStringLiteral("Ó")},
        {QStringLiteral("O\u0301scar"),
         QStringLiteral("O\u0301")}, // a combining accent stays with its letter
        {QStringLiteral("+1 555 0100"), QString()},
        {QStringLiteral("12 Ann"), QStringLiteral("A")},
        {QStringLiteral("محمد علي"), QStringLiteral("مع")},
        {QStringLiteral("山田 太郎"), QStringLiteral("山太")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(callInitials(c.name), c.initials) << c.name.toStdString();
    }
}

TEST(ActiveCallRulesTest, SendTonesLabel) {
    // The commas before the digits are dropped and everything from the semicolon on is left out,
    // so only 1234 reaches the label.
    EXPECT_EQ(sendTonesLabel(en(), QStringLiteral(",,1234;5678")),
              en().phoneActivecallviewSendDigits(PhoneNumberService::ltrIsolate(QStringLiteral("1234"))));
    // Nothing stands before the first semicolon, so the result is the same as for a missing
    // extension.
    EXPECT_EQ(sendTonesLabel(en(), QStringLiteral(";;")), en().phoneActivecallviewSendTones());
    EXPECT_EQ(sendTonesLabel(en(), std::nullopt), en().phoneActivecallviewSendTones());
    EXPECT_EQ(sendTonesLabel(en(), QStringLiteral(";*9#")), en().phoneActivecallviewSendTones())
        << "only what stands before the first wait";
}

TEST(ActiveCallRulesTest, RecordButtonFaces) {
    using T = RecordControl::Tap;
    const QString clock = QStringLiteral("0:42");
    // One row for each face: two while idle, two for a manual recording and four for an automatic
    // one. The filled column stays as it was in the pending rows, since only pausing or stopping
    // changes it.
    const struct {
        const char* name;
        bool recording, paused, isAuto, pending;
        char16_t glyph;
        QString label, spoken, value;
        T tap;
        bool filled;
    } cases[] = {
        {"idle", false, false, false, false, icon_glyphs::record, en().phoneActiveCallRecord(),
         en().phoneActiveCallRecord(), "", T::start, false},
        {"starting", false, false, false, true, icon_glyphs::record, en().phoneActiveCallRecordStarting(),
         en().phoneActiveCallRecordStarting(), "", T::none, false},
        {"manual", true, false, false, false, icon_glyphs::stop, clock, en().phoneActiveCallStopRecording(),
         clock, T::toggle, true},
        {"manual stopping", true, false, false, true, icon_glyphs::stop, en().commonStopping(),
         en().commonStopping(), "", T::none, true},
        {"auto", true, false, true, false, icon_glyphs::pause, clock, en().phoneActiveCallPauseRecording(),
         clock, T::toggle, true},
        {"auto pausing", true, false, true, true, icon_glyphs::pause, en().phoneAiConversationPausing(),
         en().phoneAiConversationPausing(), "", T::none, true},
        {"auto paused", true, true, true, false, icon_glyphs::play, en().phoneAiConversationResume(),
         en().phoneActiveCallResumeRecording(), "", T::toggle, false},
        {"auto resuming", true, true, true, true, icon_glyphs::play, en().phoneAiConversationResuming(),
         en().phoneAiConversationResuming(), "", T::none, false},
    };
    for (const auto& c : cases) {
        // The clock is passed in for every row, so an empty expected value proves that the rule
        // holds it back, not that there was none.
        const RecordControl r = recordControlFor(en(), c.recording, c.paused, c.isAuto, c.pending, clock);
        EXPECT_EQ(r.glyph, c.glyph) << c.name;
        EXPECT_EQ(r.label, c.label) << c.name;
        EXPECT_EQ(r.spokenLabel, c.spoken) << c.name;
        EXPECT_EQ(r.spokenValue, c.value) << c.name;
        EXPECT_EQ(r.tap, c.tap) << c.name;
        EXPECT_EQ(r.filled, c.filled) << c.name;
    }
}

TEST(ActiveCallRulesTest, SizesOfTheViewsParts) {
    EXPECT_EQ(activeCallControlGrid(600, 4, false), (ControlGridLayout{true, 104, 520, 5}))
        << "an empty cell stands in for the missing add-AI control";
    // Five cells of 104 fit 520 exactly. One unit less, in the next check, switches to three
    // columns, with the width capped at 420 and cells of 140.
    EXPECT_EQ(activeCallControlGrid(520, 5, true), (ControlGridLayout{true, 104, 520, 5}));
    EXPECT_EQ(activeCallControlGrid(519, 4, false), (ControlGridLayout{false, 140, 420, 3}));
    // Below the cap the full width is used: 358 / 3 rounds down to 119.
    EXPECT_EQ(activeCallControlGrid(358, 4, false), (ControlGridLayout{false, 119, 358, 3}));

    // The keypad stops at 320, where (320 - 40) / 3 would be 93, so the key is held at its limit
    // of 76.
    EXPECT_EQ(inCallKeyDiameter(inCallKeypadWidth(600)), 76);
    // A keypad of 200 stays under its cap: 160 / 3 rounds down to 53.
    EXPECT_EQ(inCallKeyDiameter(inCallKeypadWidth(200)), 53);
    EXPECT_TRUE(inCallKeyShowsLetters(76, 1.0));
    EXPECT_FALSE(inCallKeyShowsLetters(53, 1.0)) << "32.2 + 15.6 + 8 needs 56";
    // The same key that has room at scale 1 is too small here: 48.3 + 23.4 + 8 = 79.7.
    EXPECT_FALSE(inCallKeyShowsLetters(76, 1.5));

    EXPECT_EQ(activeCallSideMargin(1000), 200);
    // (390 - 600) / 2 is negative, so the smallest margin applies.
    EXPECT_EQ(activeCallSideMargin(390), 16);
    // 700 - 464 = 236 lies between the bounds and is returned as it is.
    EXPECT_EQ(activeCallTranscriptHeight(700, 1.0), 236);
    // Larger text takes another 120, which leaves 116, and the lower bound raises it to 180.
    EXPECT_EQ(activeCallTranscriptHeight(700, 2.0), 180);
    // 2000 - 464 = 1536, so the upper bound applies.
    EXPECT_EQ(activeCallTranscriptHeight(2000, 1.0), 360);
    // 200 - 128 = 72 is raised to 160, and in the next check 1000 - 128 = 872 is cut to 440.
    EXPECT_EQ(activeCallPickerMaxHeight(200), 160);
    EXPECT_EQ(activeCallPickerMaxHeight(1000), 440);
}

TEST(InCallMappingsTest, OutputsAndCapabilities) {
    // The expected short names come from different places: a catalogue word for the speaker and
    // the headphones, one telling word of the label for the wireless ones, the whole label for the
    // earpiece, and the first word for an output of unknown type.
    const struct {
        QString label;
        AudioOutputType type;
        QString shortName;
    } outputs[] = {
        {QStringLiteral("MacBook Pro SPEAKERS"), AudioOutputType::speaker,
         en().voipServiceAudioOutputSpeaker()},
        {QStringLiteral("Ann's AirPods Pro"), AudioOutputType::bluetooth, QStringLiteral("AirPods")},
        {QStringLiteral("WH-1000 Bluetooth"), AudioOutputType::bluetooth, QStringLiteral("Bluetooth")},
        {QStringLiteral("USB Headphones"), AudioOutputType::wired, en().audioDeviceHeadphones()},
        {QStringLiteral("Phone earpiece"), AudioOutputType::receiver, QStringLiteral("Phone earpiece")},
        {QStringLiteral("Studio Display"), AudioOutputType::unknown, QStringLiteral("Studio")},
    };
    for (const auto& o : outputs) {
        EXPECT_EQ(inCallOutputShortName(en(), {QStringLiteral("id"), o.label, o.type}), o.shortName)
            << o.label.toStdString();
    }
    // An output of unknown type has no icon of its own and shares the speaker's.
    EXPECT_EQ(inCallOutputIcon(AudioOutputType::unknown), inCallOutputIcon(AudioOutputType::speaker));
    EXPECT_NE(inCallOutputIcon(AudioOutputType::bluetooth), inCallOutputIcon(AudioOutputType::wired));

    VoIPState state;
    // The spaces and capitals are deliberate input: the marker must still be recognised with both.
    state.callRemoteNumber = QStringLiteral("  JOB_TEST ");
    EXPECT_EQ(inCallExperience(state, nullptr), VoIPCallExperience::agentTest);
    EXPECT_EQ(inCallCapability(state, VoIPCallExperience::agentTest), VelquinCapability::recruitingOutreach);
    // The experience passed in stays the same, so the changed number alone moves the capability
    // from recruiting to the receptionist.
    state.callRemoteNumber = QStringLiteral("inbound_agent_test");
    EXPECT_EQ(inCallCapability(state, VoIPCallExperience::agentTest), VelquinCapability::aiReceptionist);
    // The state still holds the receptionist's test number, yet the voice memo experience decides
    // the capability by itself.
    EXPECT_EQ(inCallCapability(state, VoIPCallExperience::voiceMemo), VelquinCapability::meetingRecorder);
    // An ordinary phone call has no capability, and the next check gives that empty case its own
    // tone, violet.
    EXPECT_FALSE(inCallCapability(state, VoIPCallExperience::phone));
    EXPECT_EQ(inCallTone(std::nullopt), AppIconTone::violet);
    EXPECT_EQ(inCallTone(VelquinCapability::meetingRecorder), AppIconTone::rose);
    EXPECT_EQ(inCallTone(VelquinCapability::recruitingOutreach), AppIconTone::amber);
    EXPECT_EQ(inCallTone(VelquinCapability::aiReceptionist), AppIconTone::blue);
}

} // namespace
} // namespace velquin
