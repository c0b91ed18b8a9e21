/*
 * Checks the toggle, sort and lookup rules on plain lists, then drives a CalendarsNotifier against
 * scripted service answers. The notifier tests start from loadThree, which fills the list and
 * clears the request log, so later counts cover only the calls under test. Results are mostly
 * compared through names(), which shows order and visibility in one list.
 */
#include "features/calendar/calendars_state.h"

#include "core/api/api_client_endpoint_test_support.h"

namespace velquin {
namespace {

using namespace endpoint_testing;

// sortOrder keeps its default here, so lists built this way sort by name unless a test sets it.
std::vector<Calendar> calendars(std::initializer_list<std::pair<const char*, bool>> entries) {
    std::vector<Calendar> out;
    for (const auto& [name, visible] : entries) {
        Calendar c;
        c.name = QString::fromUtf8(name);
        c.visible = visible;
        out.push_back(c);
    }
    return out;
}

TEST(CalendarsRulesTest, ToggleTable) {
    using Set = QSet<QString>;
    // One row for each outcome of the toggle rule; name is printed when a row fails.
    struct Case {
        const char* name;
        std::vector<Calendar> list;
        const char* key;
        Set visible;
    } cases[] = {
        {"all shown: show only this", calendars({{"A", true}, {"B", true}, {"C", true}}), "B", {"B"}},
        {"only this shown: show all",
         calendars({{"A", false}, {"B", true}, {"C", false}}),
         "B",
         {"A", "B", "C"}},
        {"hidden: add it", calendars({{"A", false}, {"B", true}, {"C", false}}), "C", {"B", "C"}},
        {"shown among others: hide it", calendars({{"A", true}, {"B", true}, {"C", false}}), "A", {"B"}},
        {"single calendar: unchanged", calendars({{"A", true}}), "A", {"A"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visibleKeysAfterToggle(c.list, QString::fromUtf8(c.key)), c.visible) << c.name;
    }
}

TEST(CalendarsRulesTest, SortAndDerivedValues) {
    std::vector<Calendar> list = calendars({{"beta", true}, {"Alpha", false}, {"zed", true}});
    // The -1 moves zed ahead although its name sorts last; Alpha and beta tie on sortOrder and
    // fall back to their names.
    list[2].sortOrder = -1;
    sortCalendars(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "zed");
    EXPECT_EQ(list[1].name, "Alpha");
    EXPECT_EQ(list[2].name, "beta");
    CalendarsState state{.calendars = list};
    EXPECT_EQ(state.hiddenKeys(), QSet<QString>{"Alpha"});
    list.push_back(list[2]);
    // beta and Beta share the key Beta, so the lookup below must give the colour of the one added
    // last.
    list.back().name = QStringLiteral("Beta");
    list.back().color = QColor::fromRgba(0xFF112233);
    state.calendars = list;
    EXPECT_EQ(state.colorByKey().value("Beta").rgba(), 0xFF112233u);
}

class CalendarsNotifierTest : public EndpointTest {
protected:
    std::shared_ptr<CalendarsNotifier> notifier;

    void SetUp() override {
        // The base set-up has to run first, since the API client is read from its container.
        EndpointTest::SetUp();
        notifier = std::make_shared<CalendarsNotifier>(container->read(apiClientProvider));
    }
    void TearDown() override {
        // The notifier goes before the base tears down the surroundings its requests use.
        notifier->dispose();
        EndpointTest::TearDown();
    }
    void loadThree() {
        // Home has no sort_order and lands before the two with 1; those tie, and gym/run precedes
        // work. The string junk must be skipped rather than fail the load.
        service.on("GET", apiPathOf("/me/calendars"),
                   ScriptedResponse::json(200, Json::array({{{"name", "work"}, {"sort_order", 1}},
                                                            {{"name", "Home"}, {"color", "#4285F4"}},
                                                            {{"name", "Gym/Run"}, {"sort_order", 1}},
                                                            "junk"})));
        run(notifier->load());
        service.clearRequests();
    }
    QStringList names() const {
        QStringList out;
        for (const Calendar& c : notifier->state().calendars) {
            // A trailing minus marks a hidden calendar, so Gym/Run- means that Gym/Run is not
            // shown.
            out << c.name + (c.visible ? "" : "-");
        }
        return out;
    }
};

TEST_F(CalendarsNotifierTest, LoadsSortedAndKeepsOldListOnFailure) {
    loadThree();
    EXPECT_EQ(names(), QStringList({"Home", "Gym/Run", "work"}));
    // The second answer fails, so the three calendars of the first load must survive beside the
    // stored error.
    service.on("GET", apiPathOf("/me/calendars"), ScriptedResponse::json(500, {{"error", "down"}}));
    run(notifier->load());
    EXPECT_TRUE(notifier->state().error);
    EXPECT_FALSE(notifier->state().isLoading);
    EXPECT_EQ(names().size(), 3);
}

TEST_F(CalendarsNotifierTest, VisibilityPatchesOnlyChangedCalendarsEncoded) {
    loadThree();
    service.on("PATCH", apiPathOf("/me/calendars/Home"), ScriptedResponse::json(200, Json::object()));
    service.on("PATCH", apiPathOf("/me/calendars/Gym/Run"), ScriptedResponse::json(200, Json::object()));
    service.on("PATCH", apiPathOf("/me/calendars/work"), ScriptedResponse::json(200, Json::object()));
    // All three are shown, so toggling home leaves only Home. Its own flag does not change, which
    // is why two requests are expected and not three.
    run(notifier->toggleVisibility(QStringLiteral("home")));
    EXPECT_EQ(names(), QStringList({"Home", "Gym/Run-", "work-"}));
    const auto sent = service.requests();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& r : sent) {
        EXPECT_EQ(r.body, R"({"visible":false})");
    }
    // "/" stays inside one segment.
    bool encoded = false;
    for (const QUrl& url : recorder->urls) {
        encoded = encoded || url.path(QUrl::FullyEncoded).endsWith(QStringLiteral("/me/calendars/Gym%2FRun"));
    }
    EXPECT_TRUE(encoded);

    service.clearRequests();
    // Home is still visible, so again only the two hidden calendars are patched; a second call
    // finds nothing to change and sends nothing.
    run(notifier->showAll());
    EXPECT_EQ(names(), QStringList({"Home", "Gym/Run", "work"}));
    EXPECT_EQ(service.requests().size(), 2u);
    service.clearRequests();
    run(notifier->showAll());
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(CalendarsNotifierTest, OneRefusedPatchUndoesTheWholeChange) {
    loadThree();
    service.on("PATCH", apiPathOf("/me/calendars/Gym/Run"), ScriptedResponse::json(200, Json::object()));
    // Gym/Run is accepted and work refused, yet both must be visible again afterwards, and both
    // requests must have gone out.
    service.on("PATCH", apiPathOf("/me/calendars/work"), ScriptedResponse::json(500, {{"error", "no"}}));
    EXPECT_ANY_THROW(run(notifier->toggleVisibility(QStringLiteral("Home"))));
    EXPECT_EQ(service.requests().size(), 2u);
    EXPECT_EQ(names(), QStringList({"Home", "Gym/Run", "work"}));
}

TEST_F(CalendarsNotifierTest, ColorChangeSendsHexAndUndoesOnRefusal) {
    loadThree();
    service.on("PATCH", apiPathOf("/me/calendars/work"), ScriptedResponse::json(200, Json::object()));
    // Work finds the calendar listed as work through the normalised key, while the path keeps the
    // listed spelling. The body holds the colour alone, as visibility was not given.
    run(notifier->updateColor(QStringLiteral("Work"), QColor::fromRgba(0xFF4285F4)));
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].body, R"({"color":"#4285F4"})");
    EXPECT_EQ(notifier->state().colorByKey().value("Work").rgba(), 0xFF4285F4u);

    service.on("PATCH", apiPathOf("/me/calendars/work"), ScriptedResponse::json(403, {{"error", "no"}}));
    EXPECT_ANY_THROW(run(notifier->updateColor(QStringLiteral("work"), QColor::fromRgba(0xFFEA4335))));
    // The refused red gives way to the blue accepted just before, not to the colour from the load.
    EXPECT_EQ(notifier->state().colorByKey().value("Work").rgba(), 0xFF4285F4u);
}

TEST_F(CalendarsNotifierTest, CreateReplacesSameKeyOrInsertsSorted) {
    loadThree();
    // Work has the same key as the loaded work, so it takes over that entry and the count stays at
    // three.
    service.on("POST", apiPathOf("/me/calendars"),
               ScriptedResponse::json(201, {{"name", "Work"}, {"color", "#34A853"}, {"sort_order", 1}}));
    run(notifier->createCalendar(QStringLiteral("Work")));
    EXPECT_EQ(names(), QStringList({"Home", "Gym/Run", "Work"}));
    // Art comes without a sort_order, ties with Home and goes first by name.
    service.on("POST", apiPathOf("/me/calendars"), ScriptedResponse::json(201, {{"name", "Art"}}));
    run(notifier->createCalendar(QStringLiteral("Art")));
    EXPECT_EQ(names(), QStringList({"Art", "Home", "Gym/Run", "Work"}));
    service.on("POST", apiPathOf("/me/calendars"), ScriptedResponse::json(409, {{"error", "exists"}}));
    EXPECT_ANY_THROW(run(notifier->createCalendar(QStringLiteral("Art"))));
    // A refused creation adds nothing, because the list is only changed once the service has
    // answered.
    EXPECT_EQ(names().size(), 4);
}

} // namespace
} // namespace velquin
