/*
 * Pure functions that turn call state and pixel sizes into what the call view shows. They hold no
 * state and touch no widget, so the view can call them again on each refresh and tests can check
 * them by numbers alone. Sizes are clamped at both ends, so a very small or very large window
 * still gets a usable result.
 */
#include "features/phone/ai_conversation_rules.h"

#include "core/i18n/formats.h"
#include "l10n/app_localizations.h"

#include <algorithm>
#include <cmath>

namespace velquin {

VoiceOrbState aiOrbState(VoIPCallStatus status, bool isPaused, bool assistantSpeaking, bool userSpeaking) {
    if (status != VoIPCallStatus::connected || isPaused) {
        return VoiceOrbState::idle;
    }
    // The assistant wins when both sides speak at once, so the order of these two checks matters.
    if (assistantSpeaking) {
        return VoiceOrbState::speaking;
    }
    return userSpeaking ? VoiceOrbState::listening : VoiceOrbState::idle;
}

double aiOrbLevel(bool isPaused, const std::optional<AudioLevels>& levels) {
    if (isPaused || !levels) {
        return 0;
    }
    return std::max(levels->micLevel, levels->speakerLevel);
}

int aiOrbDiameter(int bodyHeight) {
    // A body 500 high gives 140; 100 would give 28 and is raised to 120, while 1000 would give 280
    // and is cut to 200.
    return std::clamp(static_cast<int>(std::floor(0.28 * bodyHeight)), 120, 200);
}

int aiTranscriptHeight(int bodyHeight, int orbDiameter) {
    return std::clamp(bodyHeight - orbDiameter - 200, 180, 360);
}

int aiPickerMaxHeight(int bodyHeight) {
    return std::clamp(bodyHeight - 32, 160, 440);
}

AiControlLayout aiControlLayout(int width, int buttons) {
    // For a width of 220 and five buttons, 220 / 52 gives 4 columns, turned into 3 below, so the
    // cell is 73 and the button 64. The lower bound of 1 also keeps the division by columns valid
    // when the width is under 52 or there are no buttons.
    int columns = std::clamp(width / 52, 1, std::max(buttons, 1));
    if (buttons == 5 && columns == 4) {
        columns = 3;
    }
    const int cell = std::min(width / columns, 96);
    return {columns, cell, std::clamp(cell - 4, 48, 64)};
}

QString aiDisplayName(const AppLocalizations& l10n, VoIPCallExperience experience,
                      const std::optional<QString>& displayName) {
    const bool named = displayName && !displayName->isEmpty();
    switch (experience) {
    case VoIPCallExperience::phone:
        return named ? *displayName : l10n.phoneUnknownCaller();
    case VoIPCallExperience::aiAssistant:
        return l10n.usageHistoryTypeAiTalk();
    case VoIPCallExperience::voiceMemo:
        return l10n.voipServiceCallerVoiceMemo();
    case VoIPCallExperience::agentTest:
        // Leaves the switch for the return below it, where the given name or the test call's
        // default is used.
        break;
    }
    return named ? *displayName : l10n.jobsTestCallDisplayName();
}

std::optional<QString> aiRecordingPillText(const AppLocalizations& l10n, bool isRecording, bool isPaused,
                                           qint64 elapsedSeconds) {
    const bool paused = isRecording && isPaused;
    // A paused recording shows its pill even at 0 seconds; an unpaused one waits for the first
    // second.
    if (!paused && elapsedSeconds == 0) {
        return std::nullopt;
    }
    const QString time = formatTimer(elapsedSeconds);
    return paused ? l10n.phoneAiconversationviewPausedDuration(time)
                  : l10n.phoneAiconversationviewRecordingDuration(time);
}

QString aiPauseLabel(const AppLocalizations& l10n, bool isRecording, bool isPaused, bool pending) {
    if (!isRecording) {
        return l10n.phoneAiConversationStarting();
    }
    if (pending) {
        return isPaused ? l10n.phoneAiConversationResuming() : l10n.phoneAiConversationPausing();
    }
    return isPaused ? l10n.phoneAiConversationResume() : l10n.phoneAiConversationPause();
}

bool aiChatStartsCollapsed(int windowWidth) {
    return windowWidth < 1100;
}

bool aiSidePanelApplies(VoIPCallExperience experience, int windowWidth) {
    return experience == VoIPCallExperience::voiceMemo && windowWidth >= 840;
}

} // namespace velquin
