#pragma once

// How a conversation's transcript reads: who speaks on which side under
// which label, where tool activities stand between the turns, and which
// stored turn is being played.

#include "core/models/transcript_tool_activity.h"
#include "core/utils/json.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;
struct ConversationDetailState;

// "m:s" (minutes may pass 59) in seconds; anything else is none.
std::optional<qint64> turnOffsetSeconds(const Json& turn);
// 65000 -> "01:05", 6000000 -> "100:00".
QString formatOffsetMs(qint64 ms);
// The role a live speaker tag reads as.
QString roleForLiveSpeaker(const QString& speaker, const AppLocalizations& catalogue);

// The role's digits alone.
QString digitsOf(const QString& text);
// 7 to 15 digits not starting with 0, or a digit in more than 7 characters.
bool looksLikePhoneNumber(const QString& role);

enum class TranscriptSide { user, ai, other };
// aiNumber: the digits of the user's default AI number, when known.
TranscriptSide transcriptSide(const Json& turn, const QString& aiNumberDigits);
// The label above a bubble; lookup names a number (a contact, else the number for display).
QString transcriptSpeakerLabel(const Json& turn, TranscriptSide side, const AppLocalizations& catalogue,
                               const std::function<QString(const QString&)>& lookup);

// The stored turn being played at a position: the last one that has started.
std::optional<int> findCurrentTurnIndex(const Json& transcript, qint64 positionSeconds);

// One row of the transcript column.
struct TranscriptRow {
    enum class Kind { turn, activity };
    Kind kind = Kind::turn;
    Json turn;
    // The stored turn's index; none for live rows.
    std::optional<int> index;
    bool partial = false;
    // "live-final-<order>" for a live turn.
    QString key;
    std::optional<TranscriptToolActivity> activity;
};

// Stored turns with the conversation's activities between them.
std::vector<TranscriptRow> storedTranscriptRows(const Json& transcript, const Json& conversation);
// The live buffer: final turns in order, activities after the turn they
// followed, then the line still being spoken.
std::vector<TranscriptRow> liveTranscriptRows(const ConversationDetailState& state,
                                              const AppLocalizations& catalogue, const QDateTime& now);

} // namespace velquin
