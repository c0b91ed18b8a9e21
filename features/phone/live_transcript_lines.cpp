/*
 * Turns a call's transcript into a flat list of display lines, each with the space above it
 * already worked out. Activities are sorted by the turn they follow and merged with the finished
 * turns in one forward pass, and the pending text goes last. The current label is carried from
 * turn to turn so that a run shows it once, and an activity clears it. The result depends on the
 * arguments alone, so a caller can build it again on each change and compare.
 */
#include "features/phone/live_transcript_lines.h"

#include "core/server_kit/tool_activity_presenter.h"
#include "l10n/app_localizations.h"

#include <algorithm>
#include <utility>

namespace velquin {

namespace {

// An activity or a label stands 8 below the line before it, a turn 2 below its own label, and a
// turn without a new label or the pending text 4. The first line gets 0 in every case.
constexpr int kBlockGap = 8;
constexpr int kLabelGap = 2;
constexpr int kTurnGap = 4;

// Takes a whole code point and includes both ends of each range. No range reaches above 0xFFFF, so
// characters stored as surrogate pairs give false.
bool noItalic(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x1100 && c <= 0x11FF) ||
           (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF);
}

} // namespace

// Case and outer spaces are ignored, so " MODEL " is matched as "model". An unknown speaker gives
// no label, and otherSpeaker is used for "2" alone.
std::optional<QString> transcriptSpeakerLabel(const AppLocalizations& l10n,
                                              const std::optional<QString>& speaker,
                                              const std::optional<QString>& otherSpeaker) {
    if (!speaker) {
        return std::nullopt;
    }
    const QString s = speaker->trimmed().toLower();
    if (s == QLatin1String("1") || s == QLatin1String("user")) {
        return l10n.speakerLabelYou();
    }
    if (s == QLatin1String("assistant") || s == QLatin1String("model")) {
        return l10n.speakerLabelAi();
    }
    if (s == QLatin1String("2")) {
        // Trimming comes before the empty test, so a name of two spaces falls back to the general
        // label and " Ann " becomes "Ann".
        const QString other = otherSpeaker.value_or(QString()).trimmed();
        return other.isEmpty() ? l10n.speakerLabelThem() : other;
    }
    return std::nullopt;
}

// One matching character decides for the whole text, so mixed text such as "ok 你好" gives true.
// Empty text gives false.
bool hasNoItalicScript(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // The bounds test keeps the read of the next unit inside the text when it ends in a high
        // surrogate. Such a lone unit is tested by its own value, which lies in none of the
        // ranges.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (noItalic(c)) {
            return true;
        }
    }
    return false;
}

bool isTranscriptEmpty(const LiveTranscript* t) {
    return !t ||
           (t->finals.empty() && t->pendingText.isEmpty() && (!t->activities || t->activities->empty()));
}

std::vector<TranscriptLine> transcriptLines(const AppLocalizations& l10n, const LiveTranscript& transcript,
                                            const std::optional<QString>& otherSpeaker) {
    std::vector<TranscriptLine> lines;
    // An estimate of a label and a turn for each final, plus two. Activities and the labels
    // repeated after them can exceed it, and the vector then grows.
    lines.reserve(transcript.finals.size() * 2 + 2);
    // Points into the transcript's own list, which stays unchanged for the length of this call.
    std::vector<const TranscriptToolActivity*> activities;
    if (transcript.activities) {
        for (const TranscriptToolActivity& a : *transcript.activities) {
            activities.push_back(&a);
        }
    }
    // Stable, so activities after the same turn keep their list order. Orders 3, -1, 4 become -1,
    // 3, 4.
    std::stable_sort(activities.begin(), activities.end(),
                     [](const auto* a, const auto* b) { return a->afterTurnOrder < b->afterTurnOrder; });
    size_t cursor = 0;
    std::optional<QString> lastLabel;
    // A call has few speakers: each one's label is looked up once.
    std::vector<std::pair<QString, std::optional<QString>>> labels;
    const auto labelOf = [&](const std::optional<QString>& speaker) -> std::optional<QString> {
        if (!speaker) {
            return std::nullopt;
        }
        for (const auto& [known, label] : labels) {
            if (known == *speaker) {
                return label;
            }
        }
        // The label is returned as a copy because a later emplace_back can move the cached
        // entries. Speakers without a label are cached too.
        return labels.emplace_back(*speaker, transcriptSpeakerLabel(l10n, speaker, otherSpeaker)).second;
    };
    const auto gap = [&lines](int g) { return lines.empty() ? 0 : g; };
    const auto emitActivitiesBefore = [&](std::optional<int> order) {
        // The test is strict: an activity with afterTurnOrder 3 waits at turn 3 and is emitted
        // before turn 4. The cursor only moves forward, so each activity appears once. Without an
        // order, everything left is emitted.
        while (cursor < activities.size() && (!order || activities[cursor]->afterTurnOrder < *order)) {
            const TranscriptToolActivity& a = *activities[cursor];
            lines.push_back({TranscriptLine::Kind::activity, toolActivityLine(l10n, a), gap(kBlockGap),
                             toolActivityGlyph(a), false});
            ++cursor;
            // Makes the next labelled turn show its label again, even when the same speaker goes
            // on.
            lastLabel.reset();
        }
    };
    for (const LiveTranscriptTurn& turn : transcript.finals) {
        emitActivitiesBefore(turn.turnOrder);
        const std::optional<QString> label = labelOf(turn.speaker);
        int turnGap = gap(kTurnGap);
        // Compares labels, not speaker ids, so "1" followed by "user" stays one run.
        if (label && label != lastLabel) {
            lines.push_back({TranscriptLine::Kind::label, *label, gap(kBlockGap), 0, false});
            turnGap = kLabelGap;
        }
        // A turn without a label leaves the run open: speakers "2", "x", "2" show the other side's
        // label once.
        if (label) {
            lastLabel = label;
        }
        lines.push_back({TranscriptLine::Kind::turn, turn.text, turnGap, 0, false});
    }
    // Emits the activities that follow the last turn, so they come before the pending text.
    emitActivitiesBefore(std::nullopt);
    if (!transcript.pendingText.isEmpty()) {
        lines.push_back({TranscriptLine::Kind::pending, transcript.pendingText, gap(kTurnGap), 0,
                         !hasNoItalicScript(transcript.pendingText)});
    }
    return lines;
}

} // namespace velquin
