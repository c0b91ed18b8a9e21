/*
 * Runs the template notifier and the do-not-call provider against a scripted service and checks
 * both the resulting state and the requests that were sent. Each test scripts an answer for a
 * method and path, runs the coroutine to its end and then reads the state from the same container
 * the notifier came from. A script stays in force until another is set for the same method and
 * path, and recorded requests add up within a test, so their index matters.
 */
#include "features/jobs/job_templates_state.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/auth/user_scoped_providers.h"
#include "core/providers/app_providers.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;

const std::string kTemplates = "/api/v1/me/job-templates";

// An empty name leaves the key out altogether, which gives the unnamed template that the clone
// test needs.
Json templateJson(const std::string& id, bool system, const std::string& name = "") {
    Json t{{"template_id", id}, {"is_system", system}};
    if (!name.empty()) {
        t["name"] = name;
    }
    return t;
}

// Keeps the list order, so comparing ids also checks the position of each template.
QStringList idsOf(const std::vector<JobTemplate>& templates) {
    QStringList ids;
    for (const JobTemplate& t : templates) {
        ids.append(t.templateId);
    }
    return ids;
}

class JobTemplatesTest : public velquin::testing::ServiceTest {
protected:
    // The container has to exist before it is published as the application's; TearDown withdraws
    // that pointer again.
    void SetUp() override {
        createContainer();
        setAppContainer(container.get());
        storeSession();
    }
    void TearDown() override { setAppContainer(nullptr); }

    std::shared_ptr<JobTemplatesNotifier> notifier() { return jobTemplatesProvider.notifier(*container); }
    const JobTemplatesState& state() { return container->read(jobTemplatesProvider); }

    // Goes through a real refresh instead of setting the state, so a test's starting list has
    // passed the same parsing as any other.
    void loadList(const Json& templates) {
        service.on("GET", kTemplates, ScriptedResponse::json(200, {{"templates", templates}}));
        run(notifier()->refresh());
    }
};

TEST_F(JobTemplatesTest, RefreshReadsTheListAndKeepsItOnFailure) {
    service.on("GET", kTemplates, ScriptedResponse::json(200, Json::object()));
    run(notifier()->refresh());
    EXPECT_TRUE(state().templates.empty()) << "no \"templates\": an empty list";
    EXPECT_FALSE(state().error);
    EXPECT_EQ(service.requests("GET", kTemplates).at(0).queryValue("limit"), "50");

    // The two system templates stand around the user's one, which shows that both filters keep the
    // relative order.
    loadList(Json::array({templateJson("s1", true), templateJson("u1", false), templateJson("s2", true)}));
    EXPECT_EQ(idsOf(state().templates), (QStringList{"s1", "u1", "s2"}));
    EXPECT_EQ(idsOf(state().systemTemplates()), (QStringList{"s1", "s2"}));
    EXPECT_EQ(idsOf(state().userTemplates()), QStringList{"u1"});

    // Records the flag at each state change from here on. The failing refresh must report exactly
    // two: true when it starts, false when it ends.
    std::vector<bool> loadingSeen;
    const quint64 id =
        notifier()->addListener([&](const JobTemplatesState& s) { loadingSeen.push_back(s.isLoading); });
    service.on("GET", kTemplates, ScriptedResponse::json(500, {{"error", "down"}}));
    run(notifier()->refresh());
    EXPECT_TRUE(state().error);
    EXPECT_FALSE(state().isLoading);
    EXPECT_EQ(state().templates.size(), 3u) << "the old list stays";
    EXPECT_EQ(loadingSeen, (std::vector<bool>{true, false}));

    // The first item is valid and the second is a bare number. The list must still hold the three
    // old templates, so "ok" may not slip in from a half-read answer.
    service.on("GET", kTemplates,
               ScriptedResponse::json(200, {{"templates", Json::array({templateJson("ok", false), 5})}}));
    run(notifier()->refresh());
    EXPECT_TRUE(state().error) << "an item that is not an object fails the read";
    EXPECT_EQ(state().templates.size(), 3u);
    // Here the item is an object but its name is a number. Each refresh clears the error as it
    // starts, so the error seen below comes from this read and not from the one before.
    service.on("GET", kTemplates,
               ScriptedResponse::json(200, {{"templates", Json::array({Json{{"name", 1}}})}}));
    run(notifier()->refresh());
    EXPECT_TRUE(state().error);

    loadList(Json::array({templateJson("n", false)}));
    EXPECT_FALSE(state().error) << "a good refresh clears the error";
    EXPECT_EQ(idsOf(state().templates), QStringList{"n"});
    // The listener refers to a local vector, so it is removed before that vector goes out of
    // scope.
    notifier()->removeListener(id);
}

// Runs create, update and delete in turn on one list, each step building on the ids left by the
// step before: a, b, then a, b, c, then b, c.
TEST_F(JobTemplatesTest, ChangesFollowTheServiceAnswers) {
    loadList(Json::array({templateJson("a", false, "A"), templateJson("b", false, "B")}));

    JobTemplate draft;
    draft.name = QStringLiteral("New");
    draft.aiModel = QStringLiteral("m");
    // The answer carries an id that the draft lacks; the list must take the service's template,
    // not the draft.
    service.on("POST", kTemplates, ScriptedResponse::json(200, templateJson("c", false, "New")));
    const JobTemplate created = run(notifier()->create(draft));
    EXPECT_EQ(created.templateId, QStringLiteral("c"));
    EXPECT_EQ(idsOf(state().templates), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(service.requests("POST", kTemplates).at(0).body, draft.toJson().dump())
        << "the writer's text with its key order";
    EXPECT_EQ(service.requests("POST", kTemplates).at(0).json(),
              Json::parse(R"({"name":"New","ai_model":"m"})"));

    // The answer is named "B2" while the draft says "New", so the checks can tell which of the two
    // was stored.
    service.on("PUT", kTemplates + "/b", ScriptedResponse::json(200, templateJson("b", false, "B2")));
    const JobTemplate updated = run(notifier()->update(QStringLiteral("b"), draft));
    EXPECT_EQ(updated.name, QStringLiteral("B2"));
    EXPECT_EQ(state().templates.at(1).name, QStringLiteral("B2")) << "replaced in place";
    EXPECT_EQ(service.requests("PUT", kTemplates + "/b").at(0).body, draft.toUpdateJson().dump());
    // Unlike the create body above, an update also writes the unset voice as an empty text and the
    // unset selections as an empty list.
    EXPECT_EQ(service.requests("PUT", kTemplates + "/b").at(0).json(),
              Json::parse(R"({"name":"New","ai_model":"m","ai_voice":"","mcp_server_selections":[]})"));

    // The service accepts an id that the list does not hold. The caller gets the answer, but no
    // row is added for it.
    service.on("PUT", kTemplates + "/zz", ScriptedResponse::json(200, templateJson("zz", false, "Z")));
    const std::vector<JobTemplate> before = state().templates;
    EXPECT_EQ(run(notifier()->update(QStringLiteral("zz"), draft)).templateId, QStringLiteral("zz"));
    EXPECT_EQ(state().templates, before) << "an id not in the list changes nothing";

    service.on("DELETE", kTemplates + "/a", ScriptedResponse::json(204, nullptr));
    run(notifier()->deleteTemplate(QStringLiteral("a")));
    EXPECT_EQ(idsOf(state().templates), (QStringList{"b", "c"}));

    // Two kinds of failure: a delete refused with 409, and a create answered with 200 whose body
    // cannot be read. Both reach the caller as exceptions, and neither is put in the state's
    // error, which belongs to refresh.
    service.on("DELETE", kTemplates + "/b", ScriptedResponse::json(409, {{"error", "in use"}}));
    EXPECT_THROW(run(notifier()->deleteTemplate(QStringLiteral("b"))), std::exception);
    service.on("POST", kTemplates, ScriptedResponse::json(200, Json{{"name", 3}}));
    EXPECT_THROW(run(notifier()->create(draft)), JsonTypeError);
    EXPECT_EQ(idsOf(state().templates), (QStringList{"b", "c"})) << "failures leave the state alone";
    EXPECT_FALSE(state().error);
}

// A clone is two requests, a GET of the source and a POST of the copy, so both are scripted.
TEST_F(JobTemplatesTest, CloneCreatesANamedUserCopy) {
    loadList(Json::array());
    // The source has no name, is marked as a system template and carries a usage count, which
    // covers the fallback name and the members that must not be sent.
    Json source = templateJson("sys", true);
    source["mission_template"] = {{"objective", "o"}};
    source["usage_count"] = 9;
    service.on("GET", kTemplates + "/sys", ScriptedResponse::json(200, source));
    service.on("POST", kTemplates,
               ScriptedResponse::json(200, templateJson("copy", false, "Copy of Template")));

    const JobTemplate copy = run(notifier()->clone(QStringLiteral("sys")));
    EXPECT_EQ(copy.templateId, QStringLiteral("copy"));
    EXPECT_EQ(service.requests("POST", kTemplates).at(0).json(),
              Json::parse(R"({"name":"Copy of Template","mission_template":{"objective":"o"}})"))
        << "the unnamed source is named after the generic text; id, flag and usage never sent";
    EXPECT_EQ(idsOf(state().templates), QStringList{"copy"});

    // The same source with a name. The POST script from above answers again, and this second
    // request is found at index 1.
    source["name"] = "Booking";
    service.on("GET", kTemplates + "/sys", ScriptedResponse::json(200, source));
    run(notifier()->clone(QStringLiteral("sys")));
    EXPECT_EQ(service.requests("POST", kTemplates).at(1).json().value("name", ""), "Copy of Booking");
}

TEST_F(JobTemplatesTest, TemplatesAreNotUserScoped) {
    EXPECT_FALSE(UserScopedProviders::order().contains(QStringLiteral("jobTemplatesProvider")));
}

// One account's templates never show to the next.
TEST_F(JobTemplatesTest, SignOutEmptiesTheList) {
    // The presence object is shared by the whole process, so it is reset before and after to keep
    // this test apart from others.
    SessionPresence::instance().resetForTests();
    // Signed in first, so that the later false is a real change of presence.
    SessionPresence::instance().set(true);
    loadList(Json::array({Json{{"template_id", "mine"}, {"name", "Mine"}}}));
    ASSERT_EQ(idsOf(state().templates), QStringList{"mine"});
    SessionPresence::instance().set(false);
    EXPECT_TRUE(state().templates.empty());
    SessionPresence::instance().resetForTests();
}

TEST_F(JobTemplatesTest, DoNotCallList) {
    // Three items go in and two come out: the bare text "junk" is skipped. The first entry has
    // only a phone, the second has all members, including the "source" that is checked but not
    // kept.
    service.on("GET", "/api/v1/me/dnc",
               ScriptedResponse::json(200, {{"entries", Json::array({Json{{"phone", "+1"}}, "junk",
                                                                     Json{{"phone", "+2"},
                                                                          {"reason", "complaint"},
                                                                          {"note", "n"},
                                                                          {"created_at", "2026-01-01"},
                                                                          {"source", "call"}}})}}));
    const std::vector<DNCEntry> entries = run(dncListProvider.future(*container));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (DNCEntry{QStringLiteral("+1"), QString(), QString(), QString()}));
    EXPECT_EQ(entries[1].createdAt, QStringLiteral("2026-01-01"));

    // Calls the fetch directly, as the provider already holds the result of the read above. A body
    // without "entries" gives an empty list.
    service.on("GET", "/api/v1/me/dnc", ScriptedResponse::json(200, Json::object()));
    EXPECT_TRUE(run(fetchDNCList(container->read(apiClientProvider))).empty());

    // "source" is not part of the entry, yet a number there must fail the read.
    service.on(
        "GET", "/api/v1/me/dnc",
        ScriptedResponse::json(200, {{"entries", Json::array({Json{{"phone", "+1"}, {"source", 4}}})}}));
    // Drops the result held from the first read; without it the provider would not ask the service
    // again and the new script would go unused.
    container->invalidate(dncListProvider);
    EXPECT_THROW(run(dncListProvider.future(*container)), JsonTypeError);
    EXPECT_TRUE(container->read(dncListProvider).hasError());
}

} // namespace
} // namespace velquin::jobs
