#pragma once

#include "core/api/http_client.h"
#include "core/models/chat_turn.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace velquin {

// The assistant chat endpoints over the authenticated HTTP client. Keeps no
// state of its own; made for each call.
class ChatApi {
public:
    explicit ChatApi(http::HttpClient& client) : client_(client) {}

    // POST /me/chat, repeat-safe under the given key.
    QCoro::Task<Json> send(QString message, std::optional<QString> chatId, std::optional<QString> repeatKey,
                           std::optional<QString> timeZone, CancelTokenPtr cancelToken = {});
    // The first page with turns, skipping at most four empty ones.
    QCoro::Task<ChatTurnsPage> turns(QString chatId, std::optional<QString> cursor,
                                     CancelTokenPtr cancelToken = {});
    // The id of the latest chat, looking through at most five pages.
    QCoro::Task<std::optional<QString>> latestChatId(CancelTokenPtr cancelToken = {});
    QCoro::Task<void> remove(QString chatId, CancelTokenPtr cancelToken = {});

    static constexpr int kMaxPages = 5;

private:
    QCoro::Task<Json> page(QString path, std::optional<QString> cursor, CancelTokenPtr cancelToken = {});
    http::HttpClient& client_;
};

} // namespace velquin
