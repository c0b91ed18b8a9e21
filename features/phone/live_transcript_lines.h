#pragma once

// The lines a live transcript shows: each speaker's label once per run of
// turns, the turns, the AI's tool activity between the turns where it
// happened, and the text still being recognised.

#include "core/navigation/shell_state.h"

#include <QString>

#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

struct TranscriptLine {
    enum class Kind { label, turn, activity, pending };
    Kind kind = Kind::turn;
    QString text;
    // Space above the line, in logical pixels (0 for the first line).
    int gapBefore = 0;
    char16_t glyph = 0; // an activity's icon
    bool italic = false;
    bool operator==(const TranscriptLine&) const = default;
};

// "You", "AI", the other side (or "Other party"), or no label.
std::optional<QString> transcriptSpeakerLabel(const AppLocalizations& l10n,
                                              const std::optional<QString>& speaker,
                                              const std::optional<QString>& otherSpeaker);
// Arabic, Hangul, kana and CJK ideographs are never set in italics.
bool hasNoItalicScript(const QString& text);
bool isTranscriptEmpty(const LiveTranscript* transcript);
std::vector<TranscriptLine> transcriptLines(const AppLocalizations& l10n, const LiveTranscript& transcript,
                                            const std::optional<QString>& otherSpeaker);

} // namespace velquin
