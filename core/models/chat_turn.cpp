#include "core/models/chat_turn.h"

#include "core/models/auth_token_response.h"

namespace velquin {

ChatTurn ChatTurn::fromJson(const Json& json) {
    json_read::requireObject(json, "chat turn");
    ChatTurn turn;
    turn.message = json_read::optString(json, "message").value_or(QString());
    turn.reply = json_read::optString(json, "reply").value_or(QString());
    const auto partial = json.find("partial");
    turn.partial = partial != json.end() && partial->is_boolean() && partial->get<bool>();
    turn.stopReason = json_read::optString(json, "stop_reason");
    return turn;
}

} // namespace velquin
