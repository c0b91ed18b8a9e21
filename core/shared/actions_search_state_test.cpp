/*
 * Runs the search notifier against a scripted HTTP service, going through the provider and the
 * real API client calls. Keystrokes are delayed before a request goes out, so the tests wait for a
 * condition on the state or on the number of requests instead of checking at once. Together they
 * cover the delay, answers that arrive too late, paging with a failure in between, and malformed
 * or missing data.
 */
#include "core/shared/actions_search_state.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "core/shared/search_filters.h"

namespace velquin {
namespace {

using namespace endpoint_testing;

const std::string kPath = "/api/v1/me/actions/search/unified";

Json hit(const char* id) {
    return Json{
        {"id", id}, {"type", "action"}, {"title", "Call back"}, {"created_at", "2026-01-02T03:04:05Z"}};
}

class ActionsSearchTest : public EndpointTest {
protected:
    std::shared_ptr<ActionsSearchNotifier> notifier;

    // The base class has to be set up first, as the notifier is taken from its container.
    void SetUp() override {
        EndpointTest::SetUp();
        notifier = actionsSearchProvider.notifier(*container);
    }
    const ActionsSearchState& state() const { return notifier->state(); }
    // The debounced search has gone out n times and its answer is in.
    bool searched(int n) {
        // The count has to match exactly, so one request too many fails the wait just as a missing
        // one does.
        return testing::waitUntil([&] { return service.count("GET", kPath) == n && !state().isLoading; });
    }
    std::string sentQuery(size_t i) const {
        return service.requests("GET", kPath).at(i).queryValue("q").value_or("");
    }
};

TEST_F(ActionsSearchTest, KeystrokesWithinTheDelaySendOneSearch) {
    service.on("GET", kPath, ScriptedResponse::json(200, {{"items", {hit("a1")}}, {"total_hits", 7}}));
    notifier->setFullTextQuery(QStringLiteral("ca"));
    // isLoading is set with the keystroke itself, while isSearchActive waits until the search
    // really runs. The second keystroke replaces the first, so "ca" is never sent.
    EXPECT_TRUE(state().isLoading);
    EXPECT_FALSE(state().isSearchActive);
    notifier->setFullTextQuery(QStringLiteral("call"));
    ASSERT_TRUE(testing::waitUntil([&] { return !state().isLoading; }));
    ASSERT_EQ(service.count("GET", kPath), 1);
    EXPECT_EQ(sentQuery(0), "call");
    EXPECT_TRUE(state().isSearchActive);
    EXPECT_EQ(state().totalHits, 7);
    ASSERT_EQ(state().results.size(), 1u);
    EXPECT_EQ(state().results[0].id, QStringLiteral("a1"));
    EXPECT_FALSE(state().nextCursor);
}

TEST_F(ActionsSearchTest, ClearingDropsTheAnswerOnItsWay) {
    service.on("GET", kPath, ScriptedResponse{.body = Json{{"items", {hit("a1")}}}.dump(), .stall = true});
    notifier->setFullTextQuery(QStringLiteral("x"));
    ASSERT_TRUE(testing::waitUntil([&] { return service.count("GET", kPath) == 1; }));
    notifier->setExpanded(true);
    notifier->clearSearch();
    service.releaseStalled();
    // The condition never holds, so this only lets time pass for the released answer to arrive.
    // The state must then equal a new one, which also means that clearSearch closed the bar opened
    // above.
    testing::waitUntil([] { return false; }, 100);
    EXPECT_EQ(state(), ActionsSearchState{});
}

TEST_F(ActionsSearchTest, PagesAppendAndKeepTheFirstTotal) {
    // The script answers in order: a1 with cursor "c2", a failure, then a2 without a cursor. The
    // total of 99 on the last page must not replace the 2 of the first.
    service.onSequence(
        "GET", kPath,
        {ScriptedResponse::json(200, {{"items", {hit("a1")}}, {"total_hits", 2}, {"next_cursor", "c2"}}),
         ScriptedResponse::json(500, {{"error", "boom"}}),
         ScriptedResponse::json(200, {{"items", {hit("a2")}}, {"total_hits", 99}})});
    // Blanks are not trimmed: two spaces are a query that is not empty, so they count as a search
    // and are sent unchanged.
    notifier->setFullTextQuery(QStringLiteral("  "));
    ASSERT_TRUE(testing::waitUntil([&] { return state().isSearchActive && !state().isLoading; }));
    EXPECT_EQ(sentQuery(0), "  ");

    // A failed page keeps the hits and the cursor; the next one clears the error.
    run(notifier->loadMore());
    EXPECT_TRUE(state().error);
    EXPECT_EQ(state().results.size(), 1u);
    EXPECT_FALSE(state().isLoadingMore);
    auto more = notifier->loadMore();
    EXPECT_FALSE(state().error);
    EXPECT_TRUE(state().isLoadingMore);
    run(std::move(more));
    // The third request is the retry and still carries "c2", which the failed one left in place.
    // After it no cursor is left, so the last loadMore sends nothing and the count stays 3.
    EXPECT_EQ(service.requests("GET", kPath).at(2).queryValue("cursor").value_or(""), "c2");
    ASSERT_EQ(state().results.size(), 2u);
    EXPECT_EQ(state().totalHits, 2);
    EXPECT_FALSE(state().nextCursor);
    run(notifier->loadMore());
    EXPECT_EQ(service.count("GET", kPath), 3);
}

TEST_F(ActionsSearchTest, AnswersWithoutMembersAndMalformedHits) {
    // An answer without any members counts as no hits and is not an error. In the second answer
    // the numeric id spoils one hit, and the valid a1 is dropped with it.
    service.onSequence(
        "GET", kPath,
        {ScriptedResponse::json(200, Json::object()),
         ScriptedResponse::json(200, {{"items", {hit("a1"), {{"id", 5}}}}, {"total_hits", 2}})});
    notifier->setFullTextQuery(QStringLiteral("a"));
    ASSERT_TRUE(searched(1));
    EXPECT_TRUE(state().isSearchActive);
    EXPECT_TRUE(state().results.empty());
    EXPECT_EQ(state().totalHits, 0);
    EXPECT_FALSE(state().error);

    run(notifier->search());
    EXPECT_TRUE(state().error);
    EXPECT_TRUE(state().results.empty());
    EXPECT_FALSE(state().isLoading);
}

TEST_F(ActionsSearchTest, AnEmptyQueryEndsTheSearch) {
    service.on("GET", kPath, ScriptedResponse::json(200, {{"items", {hit("a1")}}}));
    notifier->setFullTextQuery(QStringLiteral("a"));
    ASSERT_TRUE(searched(1));
    ASSERT_TRUE(state().isSearchActive);
    const int sent = service.count("GET", kPath);
    // Loading ends at once, but the hits go only when the delayed search runs and finds nothing to
    // search for. That path clears the state without a request.
    notifier->setFullTextQuery(QString());
    EXPECT_FALSE(state().isLoading);
    ASSERT_TRUE(testing::waitUntil([&] { return !state().isSearchActive; }));
    EXPECT_TRUE(state().results.empty());
    EXPECT_EQ(service.count("GET", kPath), sent);
}

TEST(SearchDateParamTest, WritesTheDateWithTwoDigitMonthAndDay) {
    EXPECT_EQ(searchDateParam(QStringLiteral("2025-03-07T10:00:00Z")), QStringLiteral("2025-03-07"));
    // A time late in the evening must not move the date to the next day.
    EXPECT_EQ(searchDateParam(QStringLiteral("2025-11-30T23:30:00")), QStringLiteral("2025-11-30"));
    EXPECT_FALSE(searchDateParam(QStringLiteral("yesterday")));
}

} // namespace
} // namespace velquin
