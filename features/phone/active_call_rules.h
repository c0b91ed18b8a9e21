#pragma once

// What the full-window call view shows, apart from its widgets: the status
// line, whether the number goes under the name, the caller's initials, the
// record button's eight faces, the send-tones label and the sizes of the
// control grid, the in-call keypad and the transcript block.

#include "core/calling/voip_state.h"

#include <QString>

#include <optional>

namespace velquin {

class AppLocalizations;

// "clock": the running call clock, used once the call has a start time.
QString activeCallStatusText(const AppLocalizations& l10n, VoIPCallStatus status, bool isOutgoing,
                             bool hasStartTime, const QString& clock);
// A phone call whose name is not merely its number (nor itself a 10- or
// 11-digit number) shows the number beneath the name.
bool activeCallShowsNumber(bool isPhoneCall, const std::optional<QString>& displayName,
                           const std::optional<QString>& remoteNumber);
// How the transcript names the other side of a phone call.
std::optional<QString> activeCallOtherSpeakerLabel(bool isPhoneCall,
                                                   const std::optional<QString>& displayName,
                                                   const std::optional<QString>& remoteNumber);
// The first letter of the first and of the last word, in any script,
// upper-cased; empty without letters.
QString callInitials(const QString& name);
// "Send" and the digits before the first ";", or "Continue dialing".
QString sendTonesLabel(const AppLocalizations& l10n, const std::optional<QString>& pendingExtension);

struct RecordControl {
    enum class Tap { none, start, toggle };
    char16_t glyph = 0;
    QString label;
    QString spokenLabel;
    // The running clock, read after the label.
    QString spokenValue;
    Tap tap = Tap::none;
    // Danger red with a white icon.
    bool filled = false;
    bool tabularLabel = false;
};
RecordControl recordControlFor(const AppLocalizations& l10n, bool isRecording, bool isPaused, bool isAuto,
                               bool pending, const QString& clock);

struct ControlGridLayout {
    bool singleRow = true;
    int cellWidth = 104;
    int width = 0;
    // Cells in one row; the trailing empty cell counts.
    int columns = 0;
    bool operator==(const ControlGridLayout&) const = default;
};
// items: the controls shown; without the add-AI control an empty cell keeps
// the row as wide as with it.
ControlGridLayout activeCallControlGrid(int availableWidth, int items, bool hasAddAi);

int inCallKeypadWidth(int contentWidth);
int inCallKeyDiameter(int keypadWidth);
bool inCallKeyShowsLetters(int diameter, qreal textScale);
// Content at most 600 wide, at least 16 from each side.
int activeCallSideMargin(int width);
int activeCallTranscriptHeight(int availableHeight, qreal textScale);
int activeCallPickerMaxHeight(int bodyHeight);

} // namespace velquin
