/*
 * Pins down how activities are read, merged live, loaded from storage and placed between
 * transcript lines. The cases build small JSON objects and go through the public functions, so the
 * file-local helpers for numbers, sources and sorting are exercised indirectly. Comparisons
 * between two activity lists compare shared pointers, not contents, which is how the merge cases
 * prove that an ignored update returns the same list.
 */
#include "core/models/transcript_tool_activity.h"

#include "core/models/auth_token_response.h"

#include <gtest/gtest.h>

using namespace velquin;
using nlohmann::json;

namespace {

// A real, empty list rather than a null pointer, so the identity checks compare against an actual
// object.
ToolActivityList emptyList() {
    return std::make_shared<const std::vector<TranscriptToolActivity>>();
}

TEST(TranscriptToolActivity, ReadingRules) {
    EXPECT_FALSE(TranscriptToolActivity::fromJson({{"kind", "web_search"}}));
    EXPECT_FALSE(TranscriptToolActivity::fromJson({{"id", ""}}));
    EXPECT_FALSE(TranscriptToolActivity::fromJson({{"id", "a"}, {"visibility", "hidden"}}));
    EXPECT_TRUE(TranscriptToolActivity::fromJson({{"id", "a"}, {"visibility", "system"}})->system);
    // An explicit null counts as a missing key here, whereas the number given for kind in the next
    // check is a type error.
    EXPECT_FALSE(TranscriptToolActivity::fromJson({{"id", "a"}, {"visibility", nullptr}})->system);
    EXPECT_THROW(TranscriptToolActivity::fromJson({{"id", "a"}, {"kind", 3}}), JsonTypeError);
    EXPECT_THROW(TranscriptToolActivity::fromJson(
                     {{"id", "a"}, {"sources", {{{"url", "https://x.org"}, {"title", 1}}}}}),
                 JsonTypeError);

    // Adds the given fields to a minimal valid object and returns the resulting offset, so the
    // checks below differ in the offset keys alone.
    const auto offset = [](json extra) {
        json o = {{"id", "a"}};
        o.update(extra);
        return TranscriptToolActivity::fromJson(o)->offsetMs;
    };
    EXPECT_EQ(offset({{"offset", "1:30"}}), 90000);
    // offsetToMs yields nothing for this text and for the next one, and fromJson turns that into 0
    // instead of rejecting the activity.
    EXPECT_EQ(offset({{"offset", "90"}}), 0);
    EXPECT_EQ(offset({{"offset", "1:2:3"}}), 0);
    EXPECT_EQ(offset({{"offset_ms", 1500.9}}), 1500);
    EXPECT_EQ(offset({{"offset_ms", 10}, {"offset", "1:00"}}), 10);

    // One object with good and bad values mixed in each list, to show that a bad element is
    // dropped without losing its neighbours.
    const auto a = TranscriptToolActivity::fromJson(
        {{"id", "a"},
         {"account", "  work@example.com "},
         {"duration_ms", 12.7},
         {"item_ids", {"x", "", 3, "y"}},
         {"sources",
          {{{"url", "https://www.Example.COM/a"}, {"title", " A "}, {"date", "2026-01-05"}},
           {{"url", "http://example.com/b"}, {"date", "2026-1-05"}},
           {{"url", "ftp://example.com/c"}},
           {{"url", "https://"}},
           "not an object"}}});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->account, "work@example.com");
    EXPECT_EQ(a->durationMs, std::optional<qint64>(12));
    EXPECT_EQ(a->itemIds, QStringList({"x", "y"}));
    // Two of five entries remain: the ftp address, the address without a host and the plain string
    // are gone.
    ASSERT_EQ(a->sources.size(), 2u);
    EXPECT_EQ(a->sources[0].title, "A");
    EXPECT_EQ(a->sources[0].date, std::optional<QDate>(QDate(2026, 1, 5)));
    EXPECT_FALSE(a->sources[1].date) << "a one-digit month drops the date, not the source";
    EXPECT_EQ(a->hosts(), QStringList({"example.com"}));
    EXPECT_EQ(a->outcome, ToolActivityOutcome::ok) << "stored activities are finished";
}

TEST(TranscriptToolActivity, OpenIds) {
    // Fills both id lists, so a result of t1 proves that opens chose found_ids and not item_ids.
    const auto open = [](const char* entity, const char* outcome) {
        return TranscriptToolActivity::fromJson({{"id", "a"},
                                                 {"opens", "found"},
                                                 {"entity", entity},
                                                 {"outcome", outcome},
                                                 {"found_ids", {"t1"}},
                                                 {"item_ids", {"i1"}}})
            ->openIds();
    };
    EXPECT_EQ(open("job_template", "ok"), QStringList({"t1"}));
    EXPECT_TRUE(open("job_template", "failed").isEmpty());
    // The outcome is fine and ids are present; the entity alone empties the result.
    EXPECT_TRUE(open("invoice", "ok").isEmpty());
}

TEST(TranscriptToolActivity, LiveMerge) {
    const ToolActivityList start = emptyList();
    EXPECT_EQ(TranscriptToolActivity::merge(start, {{"kind", "x"}}, 0), start)
        << "no activity: the very same list";

    // The payload has no phase, so the activity starts out running and remembers turn 2.
    const auto started = TranscriptToolActivity::merge(start, {{"id", "a"}}, 2);
    ASSERT_EQ(started->size(), 1u);
    EXPECT_TRUE((*started)[0].running());
    EXPECT_EQ(TranscriptToolActivity::merge(started, {{"id", "a"}}, 3), started)
        << "a repeated start is ignored";

    // A second activity is added so that the finish of the first can be seen to keep its place at
    // index 0.
    const auto withOther = TranscriptToolActivity::merge(started, {{"id", "b"}}, 4);
    const auto finished = TranscriptToolActivity::merge(
        withOther, {{"id", "a"}, {"phase", "finished"}, {"outcome", "empty"}}, 9);
    ASSERT_EQ(finished->size(), 2u);
    EXPECT_EQ((*finished)[0].id, "a");
    EXPECT_EQ((*finished)[0].outcome, ToolActivityOutcome::empty);
    EXPECT_EQ((*finished)[0].afterTurnOrder, 2) << "kept where it started";
    // The activity is no longer running, so a second finish changes nothing and the same pointer
    // comes back.
    EXPECT_EQ(TranscriptToolActivity::merge(finished, {{"id", "a"}, {"phase", "finished"}}, 10), finished);

    ToolActivityList full = emptyList();
    // Forty-one distinct ids: the last call finds the list at its limit and returns it unchanged.
    for (int i = 0; i < 41; ++i) {
        full = TranscriptToolActivity::merge(full, {{"id", "id" + std::to_string(i)}}, i);
    }
    EXPECT_EQ(full->size(), 40u) << "the 41st activity of a call is dropped";
}

TEST(TranscriptToolActivity, StoredConversation) {
    json many = json::array();
    for (int i = 0; i < 50; ++i) {
        // Offsets fall as the index rises, so stored order and sorted order are exact opposites.
        many.push_back({{"id", "id" + std::to_string(i)}, {"offset_ms", 100000 - i}});
    }
    // Repeats id0 with the smallest offset. It stands behind the 40 entries that fill the list, so
    // it is never reached; had it been taken, it would sort to the front.
    many.push_back({{"id", "id0"}, {"offset_ms", 1}});
    const auto list = TranscriptToolActivity::listFromConversation({{"ToolActivity", many}});
    ASSERT_EQ(list.size(), 40u);
    // id39 has offset 99961, the lowest of the 40 kept, and id0 has 100000, the highest. Sorting
    // before cutting would have put id49 in front.
    EXPECT_EQ(list.front().id, "id39") << "the first 40, sorted by offset";
    EXPECT_EQ(list.back().id, "id0");

    // The middle search has just a mailto address, so it loses its one source and is dropped.
    const json searches =
        json::array({{{"Sources", {{{"URL", "https://a.org"}, {"Title", "A"}}}}, {"Offset", "0:20"}},
                     {{"Sources", {{{"URL", "mailto:x@y"}}}}},
                     {{"Sources", {{{"URL", "https://b.org"}}}},
                      {"OffsetMs", 5000},
                      {"Timestamp", "2026-01-15T12:00:05Z"}}});
    const auto web = TranscriptToolActivity::listFromConversation({{"WebSearches", searches}});
    ASSERT_EQ(web.size(), 2u);
    // The id was given before sorting: this search was the second one kept, hence the 1, yet its
    // 5000 ms put it ahead of the 20000 ms one.
    EXPECT_EQ(web[0].id, "web-1-5000");
    EXPECT_EQ(web[1].id, "web-0-20000");
    EXPECT_TRUE(web[0].isWebSearch());
    EXPECT_EQ(web[0].opens, ToolActivityOpens::links);

    // The stored entry has no id, so it cannot be read, but the array is not empty and that alone
    // rules out the searches.
    EXPECT_TRUE(TranscriptToolActivity::listFromConversation(
                    {{"ToolActivity", json::array({{{"kind", "x"}}})}, {"WebSearches", searches}})
                    .empty())
        << "unreadable stored activities do not fall back to web searches";
}

TEST(TranscriptToolActivity, Timeline) {
    // The string in the middle is not an object and gets no timeline entry, though it still
    // occupies index 1.
    const json lines = json::array({{{"Offset", "0:05"}, {"Text", "hi"}}, "skipped", {{"Offset", "0:20"}}});
    std::vector<TranscriptToolActivity> activities;
    // Given out of order on purpose, as the timeline sorts its own copy.
    for (const int ms : {25000, 3000, 10000}) {
        activities.push_back(
            *TranscriptToolActivity::fromJson({{"id", std::to_string(ms)}, {"offset_ms", ms}}));
    }
    // Against lines at 5000 and 20000 ms, the activity at 3000 goes first, 10000 falls between
    // them and 25000 trails: three activities and two lines make five entries.
    const auto timeline = buildTranscriptTimeline(lines, activities);
    ASSERT_EQ(timeline.size(), 5u);
    EXPECT_EQ(timeline[0].activity->offsetMs, 3000);
    EXPECT_EQ(timeline[1].lineIndex, 0);
    EXPECT_EQ(timeline[2].activity->offsetMs, 10000);
    EXPECT_EQ(timeline[3].lineIndex, 2) << "positions of skipped entries still count";
    EXPECT_EQ(timeline[4].activity->offsetMs, 25000);

    // Without offsets, start times decide; without either, activities wait for the end.
    const json timed = json::array({{{"Timestamp", "2026-01-15T12:00:10Z"}}, json::object()});
    // Activity a began five seconds before the first line's time, so it precedes it; its offset of
    // 9 plays no part in that. Activity b has no start time and stays behind both lines.
    const auto t = buildTranscriptTimeline(
        timed, {*TranscriptToolActivity::fromJson(
                    {{"id", "a"}, {"started_at", "2026-01-15T12:00:05Z"}, {"offset_ms", 9}}),
                *TranscriptToolActivity::fromJson({{"id", "b"}, {"offset_ms", 10}})});
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].activity->id, "a");
    EXPECT_EQ(t[1].lineIndex, 0);
    EXPECT_EQ(t[2].lineIndex, 1);
    EXPECT_EQ(t[3].activity->id, "b");
}

} // namespace

// Calls offsetToMs directly, because through fromJson a text that cannot be read would look the
// same as a true offset of 0.
TEST(TranscriptToolActivity, OffsetTexts) {
    struct Case {
        json value;
        std::optional<qint64> ms;
    };
    const Case cases[] = {
        {"1:05", 65000},
        {"0:20", 20000},
        {"2", std::nullopt},
        {"1:2:3", std::nullopt},
        {"a:1", std::nullopt},
        {7, std::nullopt},
        // Out of range for milliseconds: malformed, never a wrapped number.
        {"153722867280912931:0", std::nullopt},
        {"0:9223372036854775807", std::nullopt},
        {"153722867280912:55", qint64(153722867280912) * 60000 + 55000},
        {"153722867280912:56", std::nullopt},
    };
    for (const Case& c : cases) {
        // The dumped value names the failing row, which the loop would otherwise hide.
        EXPECT_EQ(TranscriptToolActivity::offsetToMs(c.value), c.ms) << c.value.dump();
    }
}
