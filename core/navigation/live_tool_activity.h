#pragma once

#include "core/api/http_types.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velquin {

// What the live transcript keeps of one AI tool use: its id, visibility,
// outcome and place after a turn, with the payload it came in.
struct LiveToolActivity {
    enum class Outcome { running, ok, empty, failed };
    QString id;
    QString kind;
    bool system = false;
    Outcome outcome = Outcome::running;
    int afterTurnOrder = -1;
    Json payload;

    // None without a non-empty "id" or with a visibility other than "shown"/"system".
    static std::optional<LiveToolActivity> fromJson(const Json& object, bool finished, int afterTurnOrder);
    bool running() const { return outcome == Outcome::running; }
};

// Lists are immutable: a change yields a new list, so holders see it by identity.
using LiveToolActivityList = std::shared_ptr<const std::vector<LiveToolActivity>>;

// The list after a live update (at most 40 entries): a finished activity
// replaces its running start in place; the same list when nothing changed.
LiveToolActivityList mergeLiveToolActivity(const LiveToolActivityList& list, const Json& payload, int turnOrder);

} // namespace velquin
