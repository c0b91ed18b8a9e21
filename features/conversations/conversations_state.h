#pragma once

// The signed-in user's conversations, newest first, exactly as the service
// sends them, paged by an opaque cursor, optionally filtered by type and
// actor, and kept current by the event stream.

#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

class ApiClient;

// One conversation as the service sent it. The map is shared, so pages of
// thousands copy cheaply; its id and time are read once.
struct Conversation {
    std::shared_ptr<const Json> json;
    std::optional<QString> id;
    std::optional<qint64> createdAtMs;

    static Conversation fromJson(Json map);
    const Json& map() const { return *json; }
    bool operator==(const Conversation& other) const;
};

// "ConversationId" when it is a non-empty text, else the part of "SK" after
// its last "#"; none without either.
std::optional<QString> conversationIdOf(const Json& item);
// "CreatedAt" parsed as ISO-8601 (milliseconds since the epoch), else none.
std::optional<qint64> conversationCreatedAtOf(const Json& item);
// "ConversationId" as a text, empty when absent (what deletions match).
QString conversationIdField(const Json& item);
// Before the first item whose own date is strictly earlier; undated items
// are passed over, equal dates stay above; at the end when none is earlier,
// at the top when the item has no date.
void insertConversationByDate(std::vector<Conversation>& list, Conversation item);

struct ConversationsState {
    std::vector<Conversation> items;
    std::optional<QString> nextCursor;
    bool isLoading = false;
    bool hasMore = true;
    std::optional<QString> typeFilter;
    std::optional<QString> actorFilter;
    std::exception_ptr error;
    bool loadedOnce = false;
    bool isRefreshing = false;

    bool operator==(const ConversationsState& other) const = default;
};

// What a fresh first page leaves of the loaded list.
struct FirstPageMerge {
    std::vector<Conversation> items;
    std::optional<QString> cursor;
};
// The fresh page, with the loaded tail after the last shared id kept when
// the page has a cursor (paging resumes at the old cursor), and every item
// the stream inserted (pending) that the page lacks put back by date.
// Removes the page's ids from pending.
FirstPageMerge mergeFirstPage(const ConversationsState& current, std::vector<Conversation> page,
                              const std::optional<QString>& pageCursor, QSet<QString>& pending);

// One page of "/me/conversations": "items" must be a list and "nextCursor"
// a text when present, else JsonTypeError.
struct ConversationsPage {
    std::vector<Conversation> items;
    std::optional<QString> nextCursor;
    static ConversationsPage fromJson(const Json& answer);
};

class ConversationsNotifier : public StateNotifier<ConversationsState> {
public:
    // Loads the first page at once (through loadMore, so it is no refresh).
    explicit ConversationsNotifier(std::shared_ptr<ApiClient> api);

    QCoro::Task<void> refresh();
    QCoro::Task<void> loadMore();
    QCoro::Task<void> setFilters(std::optional<QString> actor, std::optional<QString> type);

    // Event-stream changes; synchronous. A filter key whose value is not a
    // text throws JsonTypeError.
    void prependItem(const Json& map);
    void upsertItem(const Json& map);
    // Matches "ConversationId" only.
    void removeItem(const QString& id);
    // Removes the row at once; a failure puts that row back and is rethrown.
    QCoro::Task<void> deleteConversation(QString id);

    bool matchesFilters(const Json& map) const;
    const QSet<QString>& pendingLocalIds() const { return pendingLocalIds_; }
    quint64 requestGeneration() const { return requestGeneration_; }

private:
    void setItems(std::vector<Conversation> items);

    std::shared_ptr<ApiClient> api_;
    quint64 requestGeneration_ = 0;
    QSet<QString> pendingLocalIds_;
};

extern const StateNotifierProvider<ConversationsNotifier> conversationsProvider;

} // namespace velquin
