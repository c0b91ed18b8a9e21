/*
 * Drives the conversation search through its provider against a scripted service. The tests set
 * the query text, wait in searched() for the debounced request and its answer, then check the
 * published state and the requests that were sent.
 */
#include "core/shared/conversations_search_state.h"

#include "core/api/api_client_endpoint_test_support.h"

namespace velquin {
namespace {

using namespace endpoint_testing;

const std::string kPath = "/api/v1/me/conversations/search";

// conversation_id and created_at are the keys a hit cannot do without; title is optional.
Json hit(const char* id) {
    return Json{{"conversation_id", id}, {"title", "Dentist"}, {"created_at", "2026-01-02T03:04:05Z"}};
}

class ConversationsSearchTest : public EndpointTest {
protected:
    std::shared_ptr<ConversationsSearchNotifier> notifier;

    void SetUp() override {
        EndpointTest::SetUp();
        notifier = conversationsSearchProvider.notifier(*container);
    }
    const ConversationsSearchState& state() const { return notifier->state(); }
    // The debounced search has gone out n times and its answer is in.
    bool searched(int n) {
        // The count alone could be reached before the answer has been read, so isLoading must have
        // dropped too. It also drops after a failure.
        return testing::waitUntil([&] { return service.count("GET", kPath) == n && !state().isLoading; });
    }
};

TEST_F(ConversationsSearchTest, PagesUntilNoCursorAndAFailedPageKeepsItsError) {
    // A page with a cursor, a failure, then a last page without a cursor.
    service.onSequence(
        "GET", kPath,
        {ScriptedResponse::json(200, {{"items", {hit("c1")}}, {"total_hits", 3}, {"next_cursor", "n2"}}),
         ScriptedResponse::json(500, {{"error", "boom"}}),
         ScriptedResponse::json(200, {{"items", {hit("c2"), hit("c3")}}})});
    notifier->setFullTextQuery(QStringLiteral("dentist"));
    ASSERT_TRUE(searched(1));
    ASSERT_EQ(state().results.size(), 1u);
    EXPECT_TRUE(state().hasMore);

    run(notifier->loadMore());
    EXPECT_TRUE(state().error);
    // The error stays while the next page loads, and after it.
    auto more = notifier->loadMore();
    // A QCoro task runs up to its first suspension when called, so the loading state is already
    // visible before run().
    EXPECT_TRUE(state().error);
    EXPECT_TRUE(state().isLoadingMore);
    run(std::move(more));
    // Index 2 is the retry: the failed page left the cursor "n2" in place.
    EXPECT_EQ(service.requests("GET", kPath).at(2).queryValue("cursor").value_or(""), "n2");
    EXPECT_EQ(state().results.size(), 3u);
    EXPECT_FALSE(state().hasMore);
    EXPECT_FALSE(state().nextCursor);
    EXPECT_TRUE(state().error);
    // With hasMore false the call returns before sending, so the count stays at 3.
    run(notifier->loadMore());
    EXPECT_EQ(service.count("GET", kPath), 3);
}

TEST_F(ConversationsSearchTest, ClearingFiltersSearchesAgainOrClears) {
    service.on("GET", kPath, ScriptedResponse::json(200, {{"items", {hit("c1")}}}));
    notifier->setFullTextQuery(QStringLiteral("a"));
    ASSERT_TRUE(searched(1));
    const int sent = service.count("GET", kPath);
    // The text "a" remains, so one more request goes out.
    notifier->clearAllFilters();
    ASSERT_TRUE(
        testing::waitUntil([&] { return service.count("GET", kPath) == sent + 1 && !state().isLoading; }));
    EXPECT_TRUE(state().isSearchActive);

    notifier->setExpanded(true);
    notifier->setFullTextQuery(QString());
    // With no text left this takes the clearSearch path, which resets isExpanded as well.
    notifier->clearAllFilters();
    EXPECT_EQ(state(), ConversationsSearchState{});
}

TEST_F(ConversationsSearchTest, AMalformedHitFailsThePage) {
    // The second item has no created_at; its failure also discards the valid "c1".
    service.on("GET", kPath,
               ScriptedResponse::json(200, {{"items", {hit("c1"), {{"conversation_id", "c2"}}}}}));
    notifier->setFullTextQuery(QStringLiteral("a"));
    ASSERT_TRUE(searched(1));
    EXPECT_TRUE(state().error);
    EXPECT_TRUE(state().results.empty());
}

} // namespace
} // namespace velquin
