/*
 * Parses one tool activity from JSON and folds it into a shared list by id. A merge either copies
 * the list with one entry replaced or appended, or returns the same pointer.
 */
#include "core/navigation/live_tool_activity.h"

namespace velquin {

namespace {
constexpr size_t kMaxLiveActivities = 40;

QString textAt(const Json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
} // namespace

std::optional<LiveToolActivity> LiveToolActivity::fromJson(const Json& o, bool finished, int afterTurnOrder) {
    if (!o.is_object()) {
        return std::nullopt;
    }
    LiveToolActivity a;
    a.id = textAt(o, "id");
    if (a.id.isEmpty()) {
        return std::nullopt;
    }
    const auto vis = o.find("visibility");
    if (vis != o.end() && !vis->is_null()) {
        // A missing or null visibility counts as shown, but a non-string value becomes empty text
        // and is rejected.
        const QString v = vis->is_string() ? QString::fromStdString(vis->get<std::string>()) : QString();
        if (v == QLatin1String("system")) {
            a.system = true;
        } else if (v != QLatin1String("shown")) {
            return std::nullopt;
        }
    }
    a.kind = textAt(o, "kind");
    if (finished || textAt(o, "phase") == QLatin1String("finished")) {
        const QString outcome = textAt(o, "outcome");
        // An unknown or missing outcome counts as ok once the activity is finished.
        a.outcome = outcome == QLatin1String("empty")    ? Outcome::empty
                    : outcome == QLatin1String("failed") ? Outcome::failed
                                                         : Outcome::ok;
    }
    a.afterTurnOrder = afterTurnOrder;
    a.payload = o;
    return a;
}

LiveToolActivityList mergeLiveToolActivity(const LiveToolActivityList& list, const Json& payload, int turnOrder) {
    const auto next = LiveToolActivity::fromJson(payload, false, turnOrder);
    if (!next) {
        return list;
    }
    static const std::vector<LiveToolActivity> empty;
    const auto& current = list ? *list : empty;
    for (size_t i = 0; i < current.size(); ++i) {
        if (current[i].id != next->id) {
            continue;
        }
        // Only a running entry can change, so a repeated start, a second finish or a late start
        // has no effect.
        if (!next->running() && current[i].running()) {
            auto copy = std::make_shared<std::vector<LiveToolActivity>>(current);
            LiveToolActivity placed = *next;
            // The place of the start is kept: started after turn 3 and finished at turn 5, it
            // stays at 3.
            placed.afterTurnOrder = current[i].afterTurnOrder;
            (*copy)[i] = std::move(placed);
            return copy;
        }
        return list;
    }
    // At 40 entries new ids are dropped, while finishes of listed ones were handled above.
    if (current.size() >= kMaxLiveActivities) {
        return list;
    }
    auto copy = std::make_shared<std::vector<LiveToolActivity>>(current);
    copy->push_back(*next);
    return copy;
}

} // namespace velquin
