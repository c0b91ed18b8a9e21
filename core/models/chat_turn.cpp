/*
 * Reads one chat turn from a JSON object, with empty text standing in for a missing message or
 * reply.
 */
#include "core/models/chat_turn.h"

#include "core/models/auth_token_response.h"

namespace velquin {

ChatTurn ChatTurn::fromJson(const Json& json) {
    wire::requireObject(json, "chat turn");
    ChatTurn turn;
    turn.message = wire::optTextAt(json, "message").value_or(QString());
    turn.reply = wire::optTextAt(json, "reply").value_or(QString());
    const auto partial = json.find("partial");
    // A flag of another type, such as 1 or "true", counts as false instead of throwing.
    turn.partial = partial != json.end() && partial->is_boolean() && partial->get<bool>();
    turn.stopReason = wire::optTextAt(json, "stop_reason");
    return turn;
}

} // namespace velquin
