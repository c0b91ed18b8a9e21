#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace velquin {

// One exchange of an assistant chat.
struct ChatTurn {
    QString message;
    QString reply;
    bool partial = false;
    std::optional<QString> stopReason;

    // Throws JsonTypeError for a "message", "reply" or "stop_reason" that is not a text.
    static ChatTurn fromJson(const Json& json);
};

struct ChatTurnsPage {
    std::vector<ChatTurn> turns;
    std::optional<QString> nextCursor; // older turns
};

} // namespace velquin
