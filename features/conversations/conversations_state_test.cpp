// The conversations list: how a fresh first page merges with loaded pages,
// the stream's changes, and paging and deleting against the stand-in.
#include "core/api/api_client.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/conversations/conversations_state.h"

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

const char* kList = "/api/v1/me/conversations";

// An empty date leaves "CreatedAt" out altogether, which makes an undated item. Items made without
// a date argument share one date, so their order can only come from position, not from time.
Json conv(const std::string& id, const std::string& at = "2026-01-05T10:00:00Z") {
    Json c{{"ConversationId", id}, {"Title", "Call " + id}};
    if (!at.empty())
        c["CreatedAt"] = at;
    return c;
}

std::vector<Conversation> list(std::initializer_list<std::string> ids) {
    std::vector<Conversation> out;
    for (const std::string& id : ids)
        out.push_back(Conversation::fromJson(conv(id)));
    return out;
}

std::vector<std::string> idsOf(const std::vector<Conversation>& items) {
    std::vector<std::string> out;
    for (const Conversation& c : items)
        out.push_back(c.id ? c.id->toStdString() : "<none>");
    return out;
}

TEST(ConversationIdentity, IdFallsBackToTheSortKeyAfterItsLastHash) {
    struct Row {
        Json item;
        std::optional<QString> id;
    };
    // The first three rows try "ConversationId" in turn as a usable text, as an empty text and as
    // a number; the last two fall through to "SK". A sort key without "#" counts whole, even when
    // it is a number (42 gives "42"), and an answer that is no object has no id.
    const std::vector<Row> rows = {
        {{{"ConversationId", "c1"}, {"SK", "CONV#x"}}, QStringLiteral("c1")},
        {{{"ConversationId", ""}, {"SK", "USER#u#CONV#c2"}}, QStringLiteral("c2")},
        {{{"ConversationId", 7}, {"SK", "plain"}}, QStringLiteral("plain")},
        {{{"SK", 42}}, QStringLiteral("42")},
        {{{"Title", "no id"}}, std::nullopt},
        {Json::array(), std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(conversationIdOf(row.item), row.id) << row.item.dump();
}

TEST(ConversationIdentity, InsertByDatePassesOverUndatedItemsAndKeepsEqualDatesAbove) {
    std::vector<Conversation> items;
    items.push_back(Conversation::fromJson(conv("undated", "")));
    items.push_back(Conversation::fromJson(conv("noon", "2026-01-05T12:00:00Z")));
    items.push_back(Conversation::fromJson(conv("bad", "yesterday")));
    items.push_back(Conversation::fromJson(conv("ten", "2026-01-05T10:00:00Z")));
    // Walks past "undated", "noon" (equal, not earlier) and "bad" (its date does not parse), and
    // stops before "ten", the first item with an earlier time.
    insertConversationByDate(items, Conversation::fromJson(conv("also-noon", "2026-01-05T12:00:00Z")));
    insertConversationByDate(items, Conversation::fromJson(conv("oldest", "2020-01-01T00:00:00Z")));
    // No date means no place to look for, so it goes to the top, above even the undated item
    // already there.
    insertConversationByDate(items, Conversation::fromJson(conv("no-date", "")));
    EXPECT_EQ(idsOf(items),
              (std::vector<std::string>{"no-date", "undated", "noon", "bad", "also-noon", "ten", "oldest"}));
}

TEST(ConversationsMerge, AFreshFirstPageKeepsOnlyATailItProvablyContinues) {
    struct Row {
        const char* name;
        std::vector<Conversation> loaded;
        bool loadedHasMore;
        std::vector<Conversation> page;
        std::optional<QString> pageCursor;
        std::vector<std::string> items;
        std::optional<QString> cursor;
    };
    const std::vector<Row> rows = {
        {"no cursor: the page is the whole list",
         list({"a", "b", "c", "d"}),
         true,
         list({"n", "a"}),
         std::nullopt,
         {"n", "a"},
         std::nullopt},
        {"an empty cursor ends the list too",
         list({"a", "b", "c"}),
         true,
         list({"n", "a"}),
         QString(),
         {"n", "a"},
         QString()},
        {"shared item: the tail stays with the old cursor",
         list({"a", "b", "c", "d"}),
         true,
         list({"n", "a", "b"}),
         QStringLiteral("p2"),
         {"n", "a", "b", "c", "d"},
         QStringLiteral("old")},
        {"shared item, old list complete: no cursor",
         list({"a", "b"}),
         false,
         list({"n", "a"}),
         QStringLiteral("p2"),
         {"n", "a", "b"},
         std::nullopt},
        {"nothing shared: the page alone",
         list({"x", "y"}),
         true,
         list({"n", "m"}),
         QStringLiteral("p2"),
         {"n", "m"},
         QStringLiteral("p2")},
    };
    for (const Row& row : rows) {
        ConversationsState current;
        current.items = row.loaded;
        current.hasMore = row.loadedHasMore;
        // Each row starts with the cursor "old", also the one whose list is complete. That row
        // expects no cursor, so hasMore must decide whether the old cursor is carried over, not
        // the cursor's presence.
        current.nextCursor = QStringLiteral("old");
        // Nothing is pending here, so an item kept beyond the page can only come from the tail
        // rule.
        QSet<QString> pending;
        const FirstPageMerge merged = mergeFirstPage(current, row.page, row.pageCursor, pending);
        EXPECT_EQ(idsOf(merged.items), row.items) << row.name;
        EXPECT_EQ(merged.cursor, row.cursor) << row.name;
    }
}

// Three merges in a row share one pending set, because the outcome of each depends on what the one
// before left in it.
TEST(ConversationsMerge, StreamInsertsComeBackByDateUntilAPageHoldsThem) {
    ConversationsState current;
    current.items = {Conversation::fromJson(conv("live", "2026-01-05T11:00:00Z")),
                     Conversation::fromJson(conv("a", "2026-01-05T12:00:00Z")),
                     Conversation::fromJson(conv("b", "2026-01-05T10:00:00Z"))};
    QSet<QString> pending{QStringLiteral("live")};
    std::vector<Conversation> page = {current.items[1], current.items[2]};
    // The page has no cursor, so the loaded tail is dropped and "live" survives only through
    // pending. Its 11:00 puts it between "a" at 12:00 and "b" at 10:00, although it stood first
    // before.
    FirstPageMerge merged = mergeFirstPage(current, page, std::nullopt, pending);
    EXPECT_EQ(idsOf(merged.items), (std::vector<std::string>{"a", "live", "b"}));
    EXPECT_TRUE(pending.contains(QStringLiteral("live")));

    // Now the page itself holds "live", which takes its id out of pending.
    page.insert(page.begin() + 1, current.items[0]);
    merged = mergeFirstPage(current, page, std::nullopt, pending);
    EXPECT_TRUE(pending.isEmpty()) << "the service returned it itself";
    current.items = merged.items;
    // The same page without "live" again: with pending empty and no cursor, nothing brings it
    // back, so a conversation the service has dropped goes away.
    merged = mergeFirstPage(current, {current.items[0], current.items[2]}, std::nullopt, pending);
    EXPECT_EQ(idsOf(merged.items), (std::vector<std::string>{"a", "b"}))
        << "once returned, it is like any other";
}

ScriptedResponse delayed(ScriptedResponse response, int ms) {
    response.delayMs = ms;
    return response;
}

// Without a cursor the key is left out rather than sent as null, which is how the last page looks
// in these tests.
Json page(std::vector<Json> items, std::optional<std::string> cursor) {
    Json out{{"items", std::move(items)}};
    if (cursor)
        out["nextCursor"] = *cursor;
    return out;
}

// The notifier loads its first page as soon as it is constructed, so each test scripts the service
// before its first call to notifier().
class ConversationsNotifierTest : public testing::ScreenFlowTest {
protected:
    std::shared_ptr<ConversationsNotifier> notifier() { return conversationsProvider.notifier(*container); }
    // Waits until no load is under way, so that what follows acts on a list at rest. The result is
    // asserted by the tests, since going on during the first load would mix two requests.
    bool settled() {
        return waitUntil([&] { return !notifier()->state().isLoading; }, 3000);
    }
};

TEST_F(ConversationsNotifierTest, PagesAppendOnlyNewIdsAndRefreshKeepsTheLoadedTail) {
    service.onHandler("GET", kList, [](const RecordedRequest& r) {
        // The second page repeats "b", as happens when rows shift between two requests. Appending
        // must skip it, so a, b plus b, c, d gives a, b, c, d.
        const std::string cursor = r.queryValue("cursor").value_or("");
        if (cursor.empty())
            return ScriptedResponse::json(200, page({conv("a"), conv("b")}, "p2"));
        return ScriptedResponse::json(200, page({conv("b"), conv("c"), conv("d")}, std::nullopt));
    });
    auto n = notifier();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(n->state().isRefreshing);
    EXPECT_EQ(service.requests("GET", kList)[0].queryValue("limit"), std::optional<std::string>("20"));
    run(n->loadMore());
    EXPECT_EQ(idsOf(n->state().items), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_FALSE(n->state().hasMore);

    // The answer is a, b with the cursor "p2" once more. The last shared id is "b", so c and d
    // stay, and because the old list was complete "p2" is not taken over.
    run(n->refresh());
    EXPECT_EQ(idsOf(n->state().items), (std::vector<std::string>{"a", "b", "c", "d"}))
        << "the fresh page shares b, so c and d stay";
    EXPECT_FALSE(n->state().hasMore) << "and the old state's end is kept";
}

TEST_F(ConversationsNotifierTest, ARefreshDropsALoadMoreStillUnderWay) {
    service.onHandler("GET", kList, [](const RecordedRequest& r) {
        if (r.queryValue("cursor").value_or("").empty())
            return ScriptedResponse::json(200, page({conv("a")}, "p2"));
        // The delay makes the page after the cursor arrive later than the refresh that overtakes
        // it.
        return delayed(ScriptedResponse::json(200, page({conv("stale")}, std::nullopt)), 150);
    });
    auto n = notifier();
    ASSERT_TRUE(settled());
    // A QCoro task runs up to its first suspension when called, so this request is already under
    // way when the refresh starts.
    auto more = n->loadMore();
    run(n->refresh());
    // The overtaken task is run to its end before the checks; otherwise they could pass merely
    // because the stale page had not arrived yet.
    run(std::move(more));
    EXPECT_EQ(idsOf(n->state().items), (std::vector<std::string>{"a"}));
    // The stale answer has no cursor and would have ended the list, so this also shows that its
    // paging state was dropped, not just its row.
    EXPECT_TRUE(n->state().hasMore);
}

TEST_F(ConversationsNotifierTest, AMalformedAnswerFailsThePageAndKeepsTheRows) {
    // One good page, then "items" that is no list for loadMore(), then a cursor that is no text
    // for refresh(). Both ways of loading must record the error and leave "a" in place.
    service.onSequence("GET", kList,
                       {ScriptedResponse::json(200, page({conv("a")}, "p2")),
                        ScriptedResponse::json(200, {{"items", "nope"}}),
                        ScriptedResponse::json(200, {{"items", Json::array()}, {"nextCursor", 5}})});
    auto n = notifier();
    ASSERT_TRUE(settled());
    run(n->loadMore());
    EXPECT_TRUE(n->state().error);
    EXPECT_EQ(idsOf(n->state().items), (std::vector<std::string>{"a"}));
    run(n->refresh());
    EXPECT_TRUE(n->state().error);
    EXPECT_EQ(n->state().items.size(), 1u);
}

TEST_F(ConversationsNotifierTest, StreamChangesFollowTheFiltersAndTheLoadedRange) {
    service.on("GET", kList,
               ScriptedResponse::json(
                   200, page({conv("a", "2026-01-05T12:00:00Z"), conv("b", "2026-01-05T10:00:00Z")}, "p2")));
    auto n = notifier();
    ASSERT_TRUE(settled());
    // The last loaded row is from 2026 and "p2" promises more pages, so an item from 2025 belongs
    // to a page not loaded yet. Inserting it now would put it right below rows it does not follow.
    Json older = conv("old", "2025-01-01T00:00:00Z");
    n->upsertItem(older);
    EXPECT_EQ(n->state().items.size(), 2u) << "older than the loaded pages while more exist";
    // An id already in the list is replaced where it stands. The date of 2020 would otherwise send
    // it below "b".
    n->upsertItem({{"ConversationId", "a"}, {"Title", "Renamed"}, {"CreatedAt", "2020-01-01T00:00:00Z"}});
    EXPECT_EQ(idsOf(n->state().items), (std::vector<std::string>{"a", "b"})) << "keeps its place";
    EXPECT_EQ(n->state().items[0].map().value("Title", ""), "Renamed");
    // Prepending a known id moves its row to the top instead of adding a second one, and marks it
    // as pending for the next merge.
    n->prependItem(conv("b", "2027-01-01T00:00:00Z"));
    EXPECT_EQ(idsOf(n->state().items), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(n->pendingLocalIds().contains(QStringLiteral("b")));

    // This row has an id, taken from "SK", yet removeItem() does not find it: b, a and this one
    // make three.
    n->prependItem({{"SK", "CONV#sk-only"}});
    n->removeItem(QStringLiteral("sk-only"));
    EXPECT_EQ(n->state().items.size(), 3u) << "only \"ConversationId\" is matched";

    // The reload leaves the two scripted rows, without the row known by "SK", so the size of 2
    // below is the count before the prepends.
    run(n->setFilters(std::nullopt, QStringLiteral("ai_talk")));
    n->prependItem({{"ConversationId", "x"}, {"conversation_type", "voice_mail"}});
    n->prependItem({{"ConversationId", "y"}});
    EXPECT_EQ(n->state().items.size(), 2u) << "neither matches the type";
    // A type that is no text is an error, unlike an absent one, which merely fails to match.
    EXPECT_THROW(n->prependItem({{"ConversationId", "z"}, {"conversation_type", 3}}), JsonTypeError);
    EXPECT_EQ(service.requests("GET", kList).back().queryValue("type"),
              std::optional<std::string>("ai_talk"));
}

TEST_F(ConversationsNotifierTest, ARefusedDeletePutsBackOnlyItsRow) {
    service.on("GET", kList,
               ScriptedResponse::json(200, page({conv("a"), conv("b"), conv("c")}, std::nullopt)));
    // The first refusal is held back long enough for a change from the stream to come in while the
    // delete is still waiting.
    service.onSequence("DELETE", "/api/v1/me/conversations/b",
                       {delayed(ScriptedResponse::json(500, {{"detail", "no"}}), 100),
                        ScriptedResponse::json(200, Json::object())});
    auto n = notifier();
    ASSERT_TRUE(settled());
    bool failed = false;
    // The coroutine reads its captures through the lambda object, so the lambda is a named local
    // that outlives the task.
    auto deleting = [&]() -> QCoro::Task<void> {
        try {
            co_await n->deleteConversation(QStringLiteral("b"));
        } catch (...) {
            failed = true;
        }
    };
    // Calling it runs up to the request's first wait, which is why the row is gone before the
    // event loop has turned.
    auto task = deleting();
    EXPECT_EQ(idsOf(n->state().items), (std::vector<std::string>{"a", "c"})) << "gone at once";
    // A failure that restored a copy of the old list would lose this row.
    n->prependItem(conv("new", "2027-01-01T00:00:00Z"));
    run(std::move(task));
    EXPECT_TRUE(failed);
    // The row returns between its old neighbours. Its old index 1 would now put it above "a", and
    // placing it by date would put it below "c", as all three share one date.
    EXPECT_EQ(idsOf(n->state().items), (std::vector<std::string>{"new", "a", "b", "c"}))
        << "back in its place, and what came meanwhile stays";

    run(n->deleteConversation(QStringLiteral("b")));
    EXPECT_EQ(idsOf(n->state().items), (std::vector<std::string>{"new", "a", "c"}));
}

} // namespace
} // namespace velquin
