/*
 * Checks the view's rules with plain numbers and the English texts, without building a widget. The
 * sizes are chosen to fall below, between and above the limits, so both ends of the clamps are
 * reached as well as the values in between.
 */
#include "features/phone/ai_conversation_rules.h"

#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Speech flags stay true in the paused and ringing cases on purpose: they show that the status and
// the pause outrank whoever is speaking.
TEST(AiConversationRulesTest, OrbStateAndLevel) {
    using S = VoiceOrbState;
    const auto connected = VoIPCallStatus::connected;
    EXPECT_EQ(aiOrbState(connected, false, true, true), S::speaking);
    EXPECT_EQ(aiOrbState(connected, false, false, true), S::listening);
    EXPECT_EQ(aiOrbState(connected, false, false, false), S::idle);
    EXPECT_EQ(aiOrbState(connected, true, true, true), S::idle) << "paused";
    EXPECT_EQ(aiOrbState(VoIPCallStatus::ringing, false, true, true), S::idle);
    EXPECT_EQ(aiOrbLevel(false, AudioLevels{0.2, 0.5}), 0.5);
    EXPECT_EQ(aiOrbLevel(true, AudioLevels{0.2, 0.5}), 0);
    EXPECT_EQ(aiOrbLevel(false, std::nullopt), 0);
}

TEST(AiConversationRulesTest, Sizes) {
    EXPECT_EQ(aiOrbDiameter(500), 140);
    // 500 - 140 - 200 leaves 160, which is raised to the minimum of 180; two lines down 600 is cut
    // to 360.
    EXPECT_EQ(aiTranscriptHeight(500, 140), 180);
    EXPECT_EQ(aiOrbDiameter(1000), 200);
    EXPECT_EQ(aiTranscriptHeight(1000, 200), 360);
    EXPECT_EQ(aiOrbDiameter(100), 120);
    // The width of 160 gives three cells of 53 and buttons of 49, between the limits. At 30 the
    // single cell is 30 wide, yet the button keeps its minimum of 48.
    const struct {
        int width, buttons;
        AiControlLayout layout;
    } cases[] = {
        {220, 5, {3, 73, 64}}, // four of five would leave one alone
        {400, 5, {5, 80, 64}}, {100, 3, {1, 96, 64}}, {160, 3, {3, 53, 49}},
        {120, 3, {2, 60, 56}}, {30, 3, {1, 30, 48}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(aiControlLayout(c.width, c.buttons), c.layout) << c.width << " " << c.buttons;
    }
    // 100 - 32 is 68, below the minimum of 160, while 300 - 32 is 268 and passes unchanged.
    EXPECT_EQ(aiPickerMaxHeight(100), 160);
    EXPECT_EQ(aiPickerMaxHeight(300), 268);
    EXPECT_TRUE(aiChatStartsCollapsed(1000));
    EXPECT_FALSE(aiChatStartsCollapsed(1200));
    EXPECT_FALSE(aiSidePanelApplies(VoIPCallExperience::voiceMemo, 700));
    EXPECT_TRUE(aiSidePanelApplies(VoIPCallExperience::voiceMemo, 840));
    EXPECT_FALSE(aiSidePanelApplies(VoIPCallExperience::aiAssistant, 1200));
}

// Expected texts come from the same catalogue the functions use, so the test pins which entry is
// chosen and not its wording.
TEST(AiConversationRulesTest, TextsOfTheView) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    EXPECT_EQ(aiDisplayName(en, VoIPCallExperience::aiAssistant, QStringLiteral("x")),
              en.usageHistoryTypeAiTalk());
    EXPECT_EQ(aiDisplayName(en, VoIPCallExperience::voiceMemo, std::nullopt),
              en.voipServiceCallerVoiceMemo());
    EXPECT_EQ(aiDisplayName(en, VoIPCallExperience::agentTest, std::nullopt), en.jobsTestCallDisplayName());
    EXPECT_EQ(aiDisplayName(en, VoIPCallExperience::agentTest, QStringLiteral("Job A")),
              QStringLiteral("Job A"));
    // An empty name counts as no name, just as a missing one does.
    EXPECT_EQ(aiDisplayName(en, VoIPCallExperience::phone, QString()), en.phoneUnknownCaller());

    EXPECT_FALSE(aiRecordingPillText(en, true, false, 0)) << "hidden until something was recorded";
    EXPECT_EQ(aiRecordingPillText(en, true, false, 65), en.phoneAiconversationviewRecordingDuration("1:05"));
    EXPECT_EQ(aiRecordingPillText(en, true, true, 65), en.phoneAiconversationviewPausedDuration("1:05"));
    // Zero seconds hides the pill while recording but not while paused, unlike the first case of
    // this group.
    EXPECT_EQ(aiRecordingPillText(en, true, true, 0), en.phoneAiconversationviewPausedDuration("0:00"));

    EXPECT_EQ(aiPauseLabel(en, false, false, false), en.phoneAiConversationStarting());
    EXPECT_EQ(aiPauseLabel(en, true, false, true), en.phoneAiConversationPausing());
    EXPECT_EQ(aiPauseLabel(en, true, true, true), en.phoneAiConversationResuming());
    EXPECT_EQ(aiPauseLabel(en, true, true, false), en.phoneAiConversationResume());
    EXPECT_EQ(aiPauseLabel(en, true, false, false), en.phoneAiConversationPause());
}

} // namespace
} // namespace velquin
