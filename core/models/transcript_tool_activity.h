#pragma once

#include "core/utils/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

namespace velquin {

enum class ToolActivityOpens { none, item, found, links };
enum class ToolActivityOutcome { running, ok, empty, failed };

// One web page a tool cited.
struct ToolActivitySource {
    QString title;
    QUrl address;
    std::optional<QDate> date;

    // The address's host in lower case, without a leading "www.".
    QString host() const;
};

struct TranscriptToolActivity;
// Lists are immutable: a change yields a new list, so holders see it by identity.
using ToolActivityList = std::shared_ptr<const std::vector<TranscriptToolActivity>>;

// One use of a tool by the AI during a call.
struct TranscriptToolActivity {
    using Outcome = ToolActivityOutcome;

    QString id;
    QString kind;
    QString tool;
    bool system = false;
    ToolActivityOpens opens = ToolActivityOpens::none;
    ToolActivityOutcome outcome = ToolActivityOutcome::running;
    QString entity;
    qint64 offsetMs = 0;
    std::optional<QDateTime> startedAt;
    std::optional<qint64> durationMs;
    std::optional<qint64> count;
    QStringList itemIds;
    QStringList foundIds;
    std::vector<ToolActivitySource> sources;
    QString account;
    int afterTurnOrder = -1;

    // nullopt without a non-empty id or with a visibility other than "shown"
    // and "system"; a present key of the wrong type throws JsonTypeError.
    static std::optional<TranscriptToolActivity> fromJson(const Json& object, bool finished = true,
                                                          int afterTurnOrder = -1);
    // The list after a live update (at most 40 entries); the same list when nothing changed.
    static ToolActivityList merge(const ToolActivityList& list, const Json& payload, int turnOrder);
    // The activities of a stored conversation, sorted by offset.
    static std::vector<TranscriptToolActivity> listFromConversation(const Json& conversation);
    // Milliseconds of an "m:s" offset text.
    static std::optional<qint64> offsetToMs(const Json& value);

    TranscriptToolActivity placedAfter(int turnOrder) const;

    bool running() const { return outcome == ToolActivityOutcome::running; }
    bool isWebSearch() const { return kind == QLatin1String("web_search"); }
    QStringList hosts() const;
    QStringList openIds() const;
};

// One entry of a timeline: a transcript line (with its index) or an activity.
struct TranscriptEntry {
    std::optional<Json> line;
    int lineIndex = -1;
    std::optional<TranscriptToolActivity> activity;
};

// Transcript lines with the activities placed between them by time.
std::vector<TranscriptEntry> buildTranscriptTimeline(const Json& lines,
                                                     const std::vector<TranscriptToolActivity>& activities);

} // namespace velquin
