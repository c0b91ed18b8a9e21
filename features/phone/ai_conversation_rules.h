#pragma once

// What the call view of the AI shows, apart from its widgets: the orb's state
// and level, the sizes of the orb, the transcript and the control row, the
// name over the orb, the recording pill and the pause button's label.

#include "core/calling/media_engine.h"
#include "core/calling/voip_state.h"
#include "core/models/call_experience.h"
#include "features/phone/voice_orb.h"

#include <QString>

#include <optional>

namespace velquin {

class AppLocalizations;

VoiceOrbState aiOrbState(VoIPCallStatus status, bool isPaused, bool assistantSpeaking, bool userSpeaking);
// The louder side of the latest sample; 0 while paused or before a sample.
double aiOrbLevel(bool isPaused, const std::optional<AudioLevels>& levels);
int aiOrbDiameter(int bodyHeight);
int aiTranscriptHeight(int bodyHeight, int orbDiameter);
int aiPickerMaxHeight(int bodyHeight);

struct AiControlLayout {
    int columns = 1;
    int cellWidth = 96;
    int buttonDiameter = 64;
    bool operator==(const AiControlLayout&) const = default;
};
// One button per 52 pixels; five buttons never stand four and one.
AiControlLayout aiControlLayout(int width, int buttons);

QString aiDisplayName(const AppLocalizations& l10n, VoIPCallExperience experience,
                      const std::optional<QString>& displayName);
// "Recording · m:ss", or "Paused · m:ss" while paused; none while the pill
// is hidden (not paused and nothing recorded yet).
std::optional<QString> aiRecordingPillText(const AppLocalizations& l10n, bool isRecording, bool isPaused,
                                           qint64 elapsedSeconds);
QString aiPauseLabel(const AppLocalizations& l10n, bool isRecording, bool isPaused, bool pending);
// Below the wide size class the chat starts as its rail.
bool aiChatStartsCollapsed(int windowWidth);
// Meeting recordings from the expanded size class have the side panel.
bool aiSidePanelApplies(VoIPCallExperience experience, int windowWidth);

} // namespace velquin
