/*
 * Talks to the chat endpoints through a shared HTTP client and turns the JSON answers into chat
 * turns, an id or a plain object. Both listing calls read through one paging helper and follow
 * next_cursor themselves, so a run of useless pages costs the caller nothing but time, up to
 * kMaxPages reads.
 */
#include "core/api/chat_api.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/api/request_identity.h"

namespace velquin {

using namespace api_detail;

namespace {} // namespace

QCoro::Task<Json> ChatApi::send(QString message, std::optional<QString> chatId,
                                std::optional<QString> repeatKey, std::optional<QString> timeZone) {
    const RequestOptions options = fundedRequestOptions(repeatKey);
    Json body = Json::object();
    // An empty id is treated like a missing one, so the body then has no chat_id key at all.
    if (chatId && !chatId->isEmpty()) {
        body["chat_id"] = sstr(*chatId);
    }
    body["message"] = sstr(message);
    if (timeZone) {
        body["timezone"] = sstr(*timeZone);
    }
    http::Request r = withBody(request("POST", QStringLiteral("/me/chat")), std::move(body));
    options.applyTo(r);
    co_return objectBody(co_await client_.fetch(std::move(r)));
}

QCoro::Task<Json> ChatApi::page(QString path, std::optional<QString> cursor) {
    Query query;
    addIfGiven(query, "cursor", cursor);
    // An answer without a body counts as a page with no entries and no cursor, which ends either
    // paging loop.
    co_return objectOrEmpty(co_await client_.fetch(request("GET", std::move(path), std::move(query))));
}

QCoro::Task<ChatTurnsPage> ChatApi::turns(QString chatId, std::optional<QString> cursor) {
    const QString path = apiPath(u"/me/chats/{}", chatId);
    ChatTurnsPage result;
    for (int read = 1;; ++read) {
        const Json answer = co_await page(path, cursor);
        result = {};
        for (const Json& entry : wire::optListAt(answer, "turns").value_or(Json::array())) {
            if (entry.is_object()) {
                result.turns.push_back(ChatTurn::fromJson(entry));
            }
        }
        result.nextCursor = wire::nonEmpty(wire::textAt(answer, "next_cursor"));
        // The cursor goes back even when the fifth page is empty too, so the caller can resume
        // there: five empty pages ending in "n5" give no turns and "n5".
        if (!result.turns.empty() || !result.nextCursor || read >= kMaxPages) {
            co_return result;
        }
        cursor = result.nextCursor;
    }
}

QCoro::Task<std::optional<QString>> ChatApi::latestChatId() {
    std::optional<QString> cursor;
    for (int read = 1; read <= kMaxPages; ++read) {
        const Json answer = co_await page(QStringLiteral("/me/chats"), cursor);
        for (const Json& entry : wire::optListAt(answer, "chats").value_or(Json::array())) {
            if (entry.is_object()) {
                // Entries that are not objects or have a blank id are passed over; the first
                // usable one wins, in the service's order.
                if (auto id = wire::nonEmpty(wire::textAt(entry, "chat_id"))) {
                    co_return id;
                }
            }
        }
        cursor = wire::nonEmpty(wire::textAt(answer, "next_cursor"));
        if (!cursor) {
            break;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<void> ChatApi::remove(QString chatId) {
    co_await client_.fetch(request("DELETE", apiPath(u"/me/chats/{}", chatId)));
}

} // namespace velquin
