/*
 * Builds small feeds of actions, events and jobs around one fixed moment and checks the rows the
 * actions page makes of them. The layout tests mostly reduce rows to short strings and compare the
 * whole list. The splice and change tests apply a partial result to the rows already shown and
 * demand exactly what a full build gives. For that, the rows shown and the basis must come from
 * the same input, and both are carried from one step to the next, so a wrong step also spoils
 * those after it. The last tests cover the page's smaller helpers: search rows, selection, guide
 * order, drag scrolling and filter choice.
 */
#include "features/dashboard/actions_rows.h"

#include "core/shared/categorized_actions_state.h"
#include "features/dashboard/actions_sheets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace velquin {
namespace {

ShownRows shownOf(const std::vector<ActionsRow>& rows) {
    return ShownRows(rows.begin(), rows.end());
}

// A fixed moment in UTC keeps the tests independent of the machine's clock and zone. Event times
// are written as offsets from it in seconds: kNowSecs - 60 is a minute past, kNowSecs + 3600 an
// hour ahead.
const QDateTime kNow = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
const qint64 kNowSecs = kNow.toSecsSinceEpoch();

// The title repeats the id, so a test that renames an item makes a visible difference. An empty
// sid means an item without a call and an empty category one without a category. All items share
// one createdAt, so it cannot tell two of them apart.
ActionResponse action(const QString& id, const QString& sid = {},
                      const QString& status = QStringLiteral("open"), const QString& category = {}) {
    ActionResponse a;
    a.type = QStringLiteral("action");
    a.id = id;
    a.title = id;
    a.callSid = sid;
    a.status = status;
    a.category = category;
    a.createdAt = kNow;
    return a;
}

// Starts from an action and turns it into an event. The status is cleared altogether, since
// passing an empty string to action() leaves a status that is set but empty. Passing std::nullopt
// as the time gives an event without one, which the timeline counts as past.
ActionResponse event(const QString& id, std::optional<qint64> at, const QString& sid = {},
                     const QString& category = {}) {
    ActionResponse e = action(id, sid, {}, category);
    e.type = QStringLiteral("event");
    e.status.reset();
    e.eventTime = at;
    return e;
}

// Differs from an action in its type alone and keeps the status open, so whatever the rows do
// differently with a job comes from the type.
ActionResponse job(const QString& id, const QString& sid = {}) {
    ActionResponse j = action(id, sid);
    j.type = QStringLiteral("job");
    return j;
}

// The rows as "kind:id" in order, gaps left out.
std::vector<QString> shape(const std::vector<ActionsRow>& rows) {
    std::vector<QString> out;
    for (const ActionsRow& row : rows) {
        switch (row.kind) {
        case ActionsRow::Kind::gap:
            // This continue belongs to the loop over the rows, not to the switch, so a gap adds no
            // string. A wrong gap therefore passes a comparison of shapes and shows up only where
            // whole rows are compared.
            continue;
        case ActionsRow::Kind::callHeader:
            out.push_back(QStringLiteral("H:") + row.id);
            break;
        case ActionsRow::Kind::item:
            out.push_back(QStringLiteral("I:") + row.id);
            break;
        case ActionsRow::Kind::job:
            out.push_back(QStringLiteral("J:") + row.id);
            break;
        case ActionsRow::Kind::seriesHeader:
            out.push_back(QStringLiteral("S:") + row.id);
            break;
        case ActionsRow::Kind::seriesInstance:
            out.push_back(QStringLiteral("s:") + row.id);
            break;
        case ActionsRow::Kind::pastSection:
            // Section rows carry their count in the string, so a collapsed section is checked for
            // how many items it stands for: two past events read P:section_past=2.
            out.push_back(QStringLiteral("P:") + row.id + QLatin1Char('=') + QString::number(row.count));
            break;
        case ActionsRow::Kind::completedSection:
            out.push_back(QStringLiteral("C:") + row.id + QLatin1Char('=') + QString::number(row.count));
            break;
        case ActionsRow::Kind::categoryHeader:
            // Category headers and headings are named by key, not id, which drops the prefix of
            // the id: the header with the id header_Admin reads K:Admin.
            out.push_back(QStringLiteral("K:") + row.key);
            break;
        case ActionsRow::Kind::heading:
            out.push_back(QStringLiteral("T:") + row.key);
            break;
        }
    }
    return out;
}

// The input holds a pointer to the list, so the list needs a name and must live until the rows are
// built. The members are filled by position: list, hasMore, completing ids, expansion, moment.
std::vector<QString> timeline(const std::vector<ActionResponse>& items, bool hasMore = false,
                              QSet<QString> completing = {}, ExpansionState expansion = {}) {
    const ActionList list = ActionList::of(items);
    return shape(timelineRows({&list, hasMore, std::move(completing), std::move(expansion), kNow}));
}

TEST(ActionsViewModeTest, TheShortcutNamesTheNextModeAndTheCycleReturns) {
    EXPECT_EQ(nextViewMode(ActionsViewMode::chronological), ActionsViewMode::categorized);
    EXPECT_EQ(nextViewMode(ActionsViewMode::categorized), ActionsViewMode::jobs);
    EXPECT_EQ(nextViewMode(ActionsViewMode::jobs), ActionsViewMode::chronological);
    // Each mode must survive the way to its name and back; a mode added to the cycle belongs in
    // this list too.
    for (ActionsViewMode m :
         {ActionsViewMode::chronological, ActionsViewMode::categorized, ActionsViewMode::jobs})
        EXPECT_EQ(viewModeFromName(viewModeName(m)), m);
    // A name that stands for no mode gives none instead of falling back to one of the modes.
    EXPECT_FALSE(viewModeFromName(QStringLiteral("select")));
}

// The header takes its id from the first item of its run, not from the call. That keeps the two CA
// runs apart as group_a1 and group_a3, where an id made from the call would occur twice.
TEST(TimelineRowsTest, RunsJoinNeighboursOfOneCallOnly) {
    // A, A, B, A: the second A run gets its own header; calls without a sid
    // share "General" while they stand together.
    EXPECT_EQ(timeline({action("a1", "CA"), action("a2", "CA"), action("b1", "CB"), action("a3", "CA"),
                        action("g1"), action("g2")}),
              (std::vector<QString>{"H:group_a1", "I:open/a1", "I:open/a2", "H:group_b1", "I:open/b1",
                                    "H:group_a3", "I:open/a3", "H:group_g1", "I:open/g1", "I:open/g2"}));
}

TEST(TimelineRowsTest, AJobClosesTheCardAndStandsAlone) {
    // All three items belong to one call, so a single header is expected. The job interrupts the
    // card without ending the run: a2 follows it with no second header.
    const ActionList list = ActionList::of({action("a1", "CA"), job("j1", "CA"), action("a2", "CA")});
    const std::vector<ActionsRow> rows = timelineRows({&list, false, {}, {}, kNow});
    EXPECT_EQ(shape(rows), (std::vector<QString>{"H:group_a1", "I:open/a1", "J:open/j1", "I:open/a2"}));
    // a1 is a card of one, the job one of its own, a2 starts a new card.
    auto at = [&rows](const QString& id) {
        return *std::find_if(rows.begin(), rows.end(), [&id](const ActionsRow& r) { return r.id == id; });
    };
    EXPECT_TRUE(at("open/a1").cardTop && at("open/a1").cardBottom);
    EXPECT_TRUE(at("open/a2").cardTop && at("open/a2").cardBottom);
}

// While more is to load, past and completed items yield no rows at all, not even a section with a
// count. An item whose id is in the completing set stays among the open ones although its status
// is completed.
TEST(TimelineRowsTest, PastAndCompletedFollowOnlyOnceTheFeedIsReadToItsEnd) {
    const std::vector<ActionResponse> items = {event("past", kNowSecs - 3600),
                                               event("noTime", std::nullopt),
                                               event("soon", kNowSecs + 3600),
                                               action("done", {}, QStringLiteral("completed")),
                                               action("held", {}, QStringLiteral("completed")),
                                               action("todo")};
    EXPECT_EQ(timeline(items, true, {QStringLiteral("held")}),
              (std::vector<QString>{"H:group_soon", "I:open/soon", "I:open/held", "I:open/todo"}));
    // With the feed read to its end the sections appear: past counts 2, the event an hour ago and
    // the one without a time, and completed counts 1, because held is still shown as open.
    EXPECT_EQ(timeline(items, false, {QStringLiteral("held")}),
              (std::vector<QString>{"H:group_soon", "I:open/soon", "I:open/held", "I:open/todo",
                                    "P:section_past=2", "C:section_completed=1"}));
    ExpansionState open;
    open.pastEventsExpanded = true;
    // Without the hold, held leaves the open rows and the completed count rises from 1 to 2. Only
    // the past section was opened, so its two events are listed and the completed one still shows
    // its count alone.
    EXPECT_EQ(timeline(items, false, {}, open),
              (std::vector<QString>{"H:group_soon", "I:open/soon", "I:open/todo", "P:section_past=2",
                                    "I:past/past", "I:past/noTime", "C:section_completed=2"}));
}

// The first instance lies a day back and the second a day ahead. The upcoming one keeps the whole
// series open, so the past instance forms no past section and still gives the run its header id,
// group_e1.
TEST(TimelineRowsTest, AnActiveSeriesStaysOpenAsOneTileThatExpands) {
    ActionResponse first = event("e1", kNowSecs - 86400);
    first.isRecurring = true;
    first.recurrenceMasterId = QStringLiteral("m");
    // The copy is made after the recurrence fields are set, so both instances share the master id
    // m. Copied earlier, it would be a single event outside the series.
    ActionResponse second = first;
    second.id = QStringLiteral("e2");
    second.eventTime = kNowSecs + 86400;
    EXPECT_EQ(timeline({first, second}), (std::vector<QString>{"H:group_e1", "S:open/recurring_m"}));
    ExpansionState expanded;
    // Expansion is stored by master id, not by the id of an instance, so opening m shows e1 and e2
    // beneath the tile.
    expanded.expandedRecurringSeries.insert(QStringLiteral("m"));
    EXPECT_EQ(timeline({first, second}, false, {}, expanded),
              (std::vector<QString>{"H:group_e1", "S:open/recurring_m", "s:open/recurring_instance_e1",
                                    "s:open/recurring_instance_e2"}));
    // A one-instance series never expands.
    EXPECT_EQ(timeline({first}, false, {}, expanded),
              (std::vector<QString>{"H:group_e1", "S:open/recurring_m"}));
}

// The flag for showing contacts wins: when it is false the contact is hidden whatever the header
// says. Otherwise a row hides its contact only when header and row name the same phone number.
// Personal under Personal stays visible, and so does a row under an empty header or none.
TEST(TimelineRowsTest, RowsUnderACallHeaderHideTheContactTheHeaderNames) {
    struct Case {
        bool show;
        std::optional<QString> header, row;
        bool expected;
    } cases[] = {
        {false, std::nullopt, QStringLiteral("+15550100"), false},
        {true, std::nullopt, QStringLiteral("+15550100"), true},
        {true, QStringLiteral("Personal"), QStringLiteral("Personal"), true},
        {true, QStringLiteral(""), QStringLiteral("+15550100"), true},
        {true, QStringLiteral("+15550100"), QStringLiteral("+15550100"), false},
        {true, QStringLiteral("+15550100"), QStringLiteral("+15550199"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowShowsContact(c.show, c.header, c.row), c.expected)
            << c.header.value_or("-").toStdString() << " " << c.row.value_or("-").toStdString();
}

// Items arriving at the front: the splice turns the rows shown into exactly
// the rows a full build gives, or declines where it cannot tell.
TEST(TimelineSpliceTest, ArrivalsAtTheFrontGiveTheRowsOfAFullBuildOrNone) {
    // The instance is upcoming and has its own call, CS, so neither time nor call explains why its
    // arrival is declined: what sets it apart from the spliced event case is the series it belongs
    // to.
    ActionResponse series = event("e1", kNowSecs + 600, "CS");
    series.isRecurring = true;
    series.recurrenceMasterId = QStringLiteral("m");
    // Open runs (one with a job), then the past and completed sections.
    const std::vector<ActionResponse> before = {action("a1", "CA"),
                                                action("a2", "CA"),
                                                job("j1", "CA"),
                                                action("a3", "CA"),
                                                action("b1", "CB"),
                                                event("p1", kNowSecs - 60),
                                                action("d1", {}, QStringLiteral("completed"))};
    // The two expansions play different parts. The past section is opened only for the second
    // build, so the rows shown no longer fit the input. The completed section is open in both
    // builds, but a done item arriving would need a row inside it, far below the front, where a
    // new count is not enough.
    ExpansionState openPast;
    openPast.pastEventsExpanded = true;
    ExpansionState openCompleted;
    openCompleted.completedActionsExpanded = true;
    struct Case {
        const char* name;
        // Listed as they will stand in the feed, newest first: in the case with two arrivals, n2
        // ends up above n1, and n1 touches the run of CA beneath.
        std::vector<ActionResponse> arrived;
        QDateTime later; // when the second build runs
        ExpansionState expansion;
        bool spliced;
        // The expansion of the first build, closed unless a case says otherwise. Where it differs
        // from the one above, the sections were opened between the two builds.
        ExpansionState before = {};
    } cases[] = {
        {"a new call above", {action("n1", "CN")}, kNow, {}, true},
        {"the newest call again", {action("n1", "CA")}, kNow, {}, true},
        {"two, the older joining the newest call", {action("n2", "CN"), action("n1", "CA")}, kNow, {}, true},
        {"an upcoming event", {event("n1", kNowSecs + 60, "CN")}, kNow, {}, true},
        {"a done action counts in its section",
         {action("n1", "CN", QStringLiteral("completed"))},
         kNow,
         {},
         true},
        {"a past event and an open action", {event("n2", kNowSecs - 30), action("n1", "CA")}, kNow, {}, true},
        {"a done action into its open section",
         {action("n1", "CN", QStringLiteral("completed"))},
         kNow,
         openCompleted,
         false,
         openCompleted},
        {"a series instance", {series}, kNow, {}, false},
        {"nothing", {}, kNow, {}, false},
        {"the sections opened meanwhile", {action("n1", "CN")}, kNow, openPast, false},
        {"an old event passed meanwhile", {action("n1", "CN")}, kNow.addSecs(7200), {}, false},
    };
    std::vector<ActionResponse> withEvent = before;
    // Goes in at index 4, between a3 and b1, and shares the call CB with b1. It is what makes the
    // last case decline: that case builds again 7200 seconds later, when an event 3600 seconds
    // ahead has passed.
    withEvent.insert(withEvent.begin() + 4, event("soon", kNowSecs + 3600, "CB"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionList old = ActionList::of(withEvent);
        const TimelineInput first{&old, false, {}, c.before, kNow};
        const std::vector<ActionsRow> shown = timelineRows(first);
        // Taken from the same input as the rows shown. The splice reads both as one picture of the
        // page, so a basis from any other input would not describe these rows.
        TimelineBasis basis = timelineBasis(first);
        QList<SharedAction> next;
        for (const ActionResponse& item : c.arrived)
            next.push_back(ActionList::share(item));
        // The old entries are appended as they are instead of being shared anew, so the new list
        // ends in the very entries of the old one and only the front is new.
        next.append(old.items());
        const ActionList now{next};
        const TimelineInput second{&now, false, {}, c.expansion, c.later};
        const std::optional<TimelineSplice> splice = timelineFrontSplice(second, basis, shownOf(shown));
        // An ASSERT, since the rest of the loop reads the splice. Cases that expect none pass here
        // and go on to the next case.
        ASSERT_EQ(splice.has_value(), c.spliced);
        if (!splice)
            continue;
        // The row numbers of the section changes count from the top of the old rows, so they are
        // written in before the top is cut off. None may fall inside the replaced part, where it
        // would be lost. If 3 old rows give way to 4 new ones, old row 10 ends up as row 11.
        std::vector<ActionsRow> below = shown;
        for (const RowChange& change : splice->sections) {
            ASSERT_GE(change.row, splice->replaced);
            below[change.row] = change.value;
        }
        std::vector<ActionsRow> rows = splice->rows;
        rows.insert(rows.end(), below.begin() + static_cast<std::ptrdiff_t>(splice->replaced), below.end());
        EXPECT_EQ(rows, timelineRows(second));
        // The basis follows, so a further arrival splices from there.
        EXPECT_EQ(basis.items.size(), now.size());
        // A second arrival is spliced from the basis the first one left behind. If the first call
        // had returned the right rows but kept an outdated basis, this is where it would show.
        QList<SharedAction> third{ActionList::share(action("n9", "CZ"))};
        third.append(now.items());
        const ActionList after{third};
        const TimelineInput next3{&after, false, {}, c.expansion, c.later};
        const std::optional<TimelineSplice> again = timelineFrontSplice(next3, basis, shownOf(rows));
        ASSERT_TRUE(again.has_value());
        // The newcomer is an open action in a call of its own, so no section count changes and no
        // row below the front has to be touched.
        EXPECT_TRUE(again->sections.empty());
        std::vector<ActionsRow> rows3 = again->rows;
        rows3.insert(rows3.end(), rows.begin() + static_cast<std::ptrdiff_t>(again->replaced), rows.end());
        EXPECT_EQ(rows3, timelineRows(next3));
    }
}

// Arrivals above a first run without a call: one without a call joins a run
// of items without one; a call, or a run that starts with a series, stands
// apart. The rows equal a full build's, arrival after arrival.
TEST(TimelineSpliceTest, ArrivalsWithoutACallJoinTheRunOfItemsWithoutOne) {
    // Unlike the series in the test above, this one has no call. A newcomer without a call
    // therefore looks as if it belonged to the same run, and the series is the only thing that
    // keeps them apart.
    ActionResponse series = event("s1", kNowSecs + 600);
    series.isRecurring = true;
    series.recurrenceMasterId = QStringLiteral("m");
    // The run without a call holds a job between two actions, so it consists of several cards
    // under one header. The call CA closes it, and the done action adds a section whose count an
    // arrival can raise.
    const std::vector<ActionResponse> general = {action("g1"), job("gj"), action("g2"), action("c1", "CA"),
                                                 action("d1", {}, QStringLiteral("completed"))};
    const std::vector<ActionResponse> seriesFirst = {series, action("g1"), action("c1", "CA")};
    struct Case {
        const char* name;
        std::vector<ActionResponse> before;
        // The outer list is a sequence of changes, the inner one the items that arrive together.
        // In the last case n2 and n1 come at once, with n2 on top.
        std::vector<std::vector<ActionResponse>> arrivals; // one change each
    } cases[] = {
        {"one by one into the general run", general, {{action("n1")}, {action("n2")}, {action("n3")}}},
        {"a call, then none again", general, {{action("n1", "CN")}, {action("n2")}, {action("n3")}}},
        {"an event and a done action",
         general,
         {{event("n1", kNowSecs + 60)}, {action("n2", {}, QStringLiteral("completed"))}, {action("n3")}}},
        {"above a series without a call", seriesFirst, {{action("n1")}, {action("n2")}}},
        {"two at once", general, {{action("n2"), action("n1")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionList list = ActionList::of(c.before);
        // This input points at list, which the loop below assigns anew. Rows and basis are
        // therefore taken now, while it still holds the items from before.
        const TimelineInput first{&list, false, {}, {}, kNow};
        std::vector<ActionsRow> rows = timelineRows(first);
        TimelineBasis basis = timelineBasis(first);
        for (const std::vector<ActionResponse>& arrived : c.arrivals) {
            QList<SharedAction> next;
            for (const ActionResponse& item : arrived)
                next.push_back(ActionList::share(item));
            next.append(list.items());
            list = ActionList(next);
            const TimelineInput input{&list, false, {}, {}, kNow};
            const std::optional<TimelineSplice> splice = timelineFrontSplice(input, basis, shownOf(rows));
            ASSERT_TRUE(splice.has_value()) << arrived.front().id.toStdString();
            // The section rows come first, because their numbers refer to the rows as they stood
            // before the erase and insert below shift them.
            for (const RowChange& change : splice->sections)
                rows[change.row] = change.value;
            rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(splice->replaced));
            rows.insert(rows.begin(), splice->rows.begin(), splice->rows.end());
            EXPECT_EQ(rows, timelineRows(input)) << arrived.front().id.toStdString();
        }
    }
}

// A long run without a call takes each arrival by building a few rows at
// its top, also when the newcomer names another contact than the header did
// (the rows of either contact below then hide or show it anew in place);
// the rows always equal a full build's.
TEST(TimelineSpliceTest, AnArrivalAboveALongRunWithoutACallBuildsOnlyItsTop) {
    const auto of = [](const char* id, std::optional<QString> actor) {
        ActionResponse a = action(QString::fromLatin1(id));
        a.actor = std::move(actor);
        return a;
    };
    const QString ada = QStringLiteral("+15550100199");
    const QString bob = QStringLiteral("+15550100200");
    std::vector<ActionResponse> before;
    for (int i = 0; i < 60; ++i) {
        // The contacts are spread through the run: ada at 3, 10, 17 and so on, bob at 5, 12, 19
        // and so on, and none on the others. Whichever of the two the header comes to name, rows
        // far below it are affected.
        const std::optional<QString> actor = i % 7 == 3   ? std::optional<QString>(ada)
                                             : i % 7 == 5 ? std::optional<QString>(bob)
                                                          : std::nullopt;
        before.push_back(of(("old" + std::to_string(i)).c_str(), actor));
        // Adds a job after the items 10, 30 and 50, so the run has 63 items and is split into
        // several cards.
        if (i % 20 == 10)
            before.push_back(job(QStringLiteral("job%1").arg(i)));
    }
    // The order matters, since each arrival meets the header left by the one before. A name, no
    // contact, ada twice, bob, the first name in lower case, a job and again no contact take the
    // header through changes as well as repeats.
    const std::vector<ActionResponse> arrivals = {of("n1", QStringLiteral("Personal")),
                                                  of("n2", std::nullopt),
                                                  of("n3", ada),
                                                  of("n4", ada),
                                                  of("n5", bob),
                                                  of("n6", QStringLiteral("personal")),
                                                  job(QStringLiteral("nj")),
                                                  of("n7", std::nullopt)};
    ActionList list = ActionList::of(before);
    const TimelineInput first{&list, false, {}, {}, kNow};
    std::vector<ActionsRow> rows = timelineRows(first);
    TimelineBasis basis = timelineBasis(first);
    for (const ActionResponse& arrived : arrivals) {
        SCOPED_TRACE(arrived.id.toStdString());
        QList<SharedAction> next{ActionList::share(arrived)};
        next.append(list.items());
        list = ActionList(next);
        const TimelineInput input{&list, false, {}, {}, kNow};
        const std::optional<TimelineSplice> splice = timelineFrontSplice(input, basis, shownOf(rows));
        ASSERT_TRUE(splice.has_value());
        // The run starts with 63 items and grows with each arrival, so replacing at most 4 rows
        // shows that the splice stayed at the top. Equal rows alone would not prove that, as a
        // rebuild of the whole run would give them too.
        EXPECT_LE(splice->replaced, 4u) << "the run was built again whole";
        // There are no past or completed items here, so a change listed is no section count but a
        // row further down that has to hide or show its contact.
        for (const RowChange& change : splice->sections) {
            ASSERT_GE(change.row, splice->replaced);
            rows[change.row] = change.value;
        }
        rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(splice->replaced));
        rows.insert(rows.begin(), splice->rows.begin(), splice->rows.end());
        EXPECT_EQ(rows, timelineRows(input));
    }
}

// The rows that show an id, found by looking at each.
RowsCarrying carryingOf(const std::vector<ActionsRow>& rows) {
    // The function returned keeps a reference to the rows and looks at them when called, so they
    // must outlive it. It answers with a list in each case, empty for an id that no row shows;
    // none would mean that it cannot tell.
    return [&rows](const QString& id) {
        std::vector<int> at;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (idsShownBy(rows[r]).contains(id))
                at.push_back(static_cast<int>(r));
        }
        return std::optional<std::vector<int>>(at);
    };
}

// The rows shown once a run splice is applied: the sections first, then the runs.
std::vector<ActionsRow> spliced(std::vector<ActionsRow> rows, const TimelineRunSplice& splice) {
    // The changes are numbered by the old rows, so they are applied before the middle is replaced.
    // They must lie below the replaced stretch: with first 4 and replaced 3, the rows 4 to 6 go
    // and a change starts at row 7 at the earliest.
    for (const RowChange& change : splice.sections) {
        EXPECT_GE(change.row, splice.first + splice.replaced);
        // A changed row is a new version of the same row. Another id here would mean that the
        // splice counted its rows wrongly.
        EXPECT_EQ(rows[change.row].id, change.value.id);
        rows[change.row] = change.value;
    }
    const auto at = rows.begin() + static_cast<std::ptrdiff_t>(splice.first);
    rows.erase(at, at + static_cast<std::ptrdiff_t>(splice.replaced));
    // The position is worked out again because the erase has invalidated the iterator used for it.
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(splice.first), splice.rows.begin(),
                splice.rows.end());
    return rows;
}

// An update of one item in the middle of the feed that its row alone cannot
// show (another call or contact, done, past): only the runs around it are
// built again, and the rows equal a full build's, change after change; or
// nothing is done where only a full build can tell.
TEST(TimelineRunSpliceTest, AChangeInTheMiddleGivesTheRowsOfAFullBuildOrNone) {
    // The open items form five runs: a1 and a2 in CA, g1 without a call, a3 in CA again, then e1,
    // j1 and b2 in CB, and c1 in CC. The event p1 and the action d1 give a past and a completed
    // section with a count of 1 each.
    const std::vector<ActionResponse> items = {action("a1", "CA"),
                                               action("a2", "CA"),
                                               action("g1"),
                                               action("a3", "CA"),
                                               event("e1", kNowSecs + 3600, "CB"),
                                               job("j1", "CB"),
                                               action("b2", "CB"),
                                               action("c1", "CC"),
                                               event("p1", kNowSecs - 60),
                                               action("d1", {}, QStringLiteral("completed"))};
    const auto with = [](const char* id, std::function<void(ActionResponse&)> change) {
        return std::pair{QString::fromLatin1(id), std::move(change)};
    };
    const auto done = [](ActionResponse& a) { a.status = QStringLiteral("completed"); };
    // The inner function keeps the bare pointer it is given. That works because the calls below
    // pass string literals, which live as long as the program.
    const auto call = [](const char* sid) {
        return [sid](ActionResponse& a) { a.callSid = QString::fromLatin1(sid); };
    };
    ExpansionState openCompleted;
    openCompleted.completedActionsExpanded = true;
    using Change = std::pair<QString, std::function<void(ActionResponse&)>>;
    // The cases change the runs in different ways. Moving g1 to CA turns the first three runs into
    // one: a1, a2, g1, a3. Completing g1 takes it out instead, so a1, a2 and a3 become neighbours
    // under one header, and completing a3 next shortens that joined run and raises the completed
    // count again.
    struct Case {
        const char* name;
        std::vector<Change> changes; // applied one after another
        bool hasMore = false;
        ExpansionState expansion = {};
        // The moment of the second build. The last case sets it 7200 seconds on, past e1's time of
        // 3600 seconds ahead, so an event nobody edited has to move as well.
        QDateTime later = kNow;
        bool spliced = true;
    } cases[] = {
        {"moved to another call", {with("b2", call("CN")), with("c1", call("CB"))}},
        {"moved to the call above, joining it", {with("g1", call("CA"))}},
        {"ticked done by the service, its neighbours join", {with("g1", done), with("a3", done)}},
        {"the first item of the first run", {with("a1", call("CN")), with("a1", done)}},
        {"an event moved into the past",
         {with("e1", [](ActionResponse& e) { e.eventTime = kNowSecs - 30; })}},
        {"a job moved to the next call", {with("j1", call("CC"))}},
        {"another contact", {with("b2", [](ActionResponse& a) { a.actor = QStringLiteral("+15550100"); })}},
        {"a new title and a call at once",
         {with("a2",
               [](ActionResponse& a) {
                   // Title and call change in one step, so the rebuilt run has to show the new
                   // text as well as the new grouping.
                   a.title = QStringLiteral("Call back");
                   a.callSid = QStringLiteral("CN");
               })}},
        {"done while more is to load", {with("g1", done), with("b2", call("CN"))}, true},
        {"done into the open section", {with("g1", done)}, false, openCompleted, kNow, false},
        {"opened again",
         {with("d1", [](ActionResponse& a) { a.status = QStringLiteral("open"); })},
         false,
         {},
         kNow,
         false},
        {"now in a series",
         {with("g1",
               [](ActionResponse& a) {
                   // Joining a series replaces the item's own row by a series tile, which this
                   // splice leaves to a full build.
                   a.isRecurring = true;
                   a.recurrenceMasterId = QStringLiteral("m");
               })},
         false,
         {},
         kNow,
         false},
        {"an event passed meanwhile", {with("g1", call("CN"))}, false, {}, kNow.addSecs(7200), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionList list = ActionList::of(items);
        const TimelineInput first{&list, c.hasMore, {}, c.expansion, kNow};
        std::vector<ActionsRow> rows = timelineRows(first);
        TimelineBasis basis = timelineBasis(first);
        for (const auto& [id, change] : c.changes) {
            SCOPED_TRACE(id.toStdString());
            const qsizetype at = list.indexOf(id);
            // Works on a copy: the entry in the list is shared with the basis, and the old version
            // is what the change is measured against.
            ActionResponse item = list[at];
            change(item);
            // As the notifiers update an item: its one entry replaced.
            list = list.withReplaced({at}, ActionList::share(item));
            const TimelineInput input{&list, c.hasMore, {}, c.expansion, c.later};
            const std::optional<TimelineRunSplice> splice =
                timelineRunSplice(input, basis, shownOf(rows), carryingOf(rows));
            // Each declined case has a single change, so the break below skips none. Going on
            // without a splice would leave rows and basis behind the list.
            ASSERT_EQ(splice.has_value(), c.spliced);
            if (!splice)
                break;
            // The rows with this change applied are the starting point for the next one, together
            // with the basis the call has moved on.
            rows = spliced(std::move(rows), *splice);
            EXPECT_EQ(rows, timelineRows(input));
            EXPECT_EQ(shape(rows), shape(timelineRows(input)));
        }
    }
    // Two items changed at once: a full build.
    const ActionList old = ActionList::of(items);
    // Index 2 is g1 and index 6 is b2. Each change could be spliced if it came alone, but they lie
    // in different runs, and a splice describes a single stretch of rows.
    const TimelineInput first{&old, false, {}, {}, kNow};
    const std::vector<ActionsRow> rows = timelineRows(first);
    TimelineBasis basis = timelineBasis(first);
    ActionResponse g1 = old[2];
    g1.callSid = QStringLiteral("CN");
    ActionResponse b2 = old[6];
    b2.callSid = QStringLiteral("CN");
    const ActionList now =
        old.withReplaced({{qsizetype(2), ActionList::share(g1)}, {qsizetype(6), ActionList::share(b2)}});
    EXPECT_FALSE(timelineRunSplice({&now, false, {}, {}, kNow}, basis, shownOf(rows), carryingOf(rows)));
}

// A tick changes an item's status alone, an update may change its texts: the
// rows that carry it are given its new version (in the categories only for a
// tick), turning the rows shown into exactly those a full build gives (the
// change's undo too), or nothing is done where only a full build can tell.
TEST(StatusChangeTest, ATickAndItsUndoGiveTheRowsOfAFullBuildOrNone) {
    // Takes the items by value and returns the changed copy, so the shared list stays as it is for
    // the other cases. Each entry with the id is changed, not just the first.
    const auto withStatus = [](std::vector<ActionResponse> items, const char* id, const char* status) {
        for (ActionResponse& item : items) {
            if (item.id == QLatin1String(id))
                item.status = QString::fromLatin1(status);
        }
        return items;
    };
    // Work holds a1, a2 and the completed d1, and Home holds the events soon and p1. The same
    // items thus give the categories open, past and completed rows, and the timeline two calls and
    // both sections.
    const std::vector<ActionResponse> items = {
        action("a1", "CA", QStringLiteral("open"), QStringLiteral("Work")),
        action("a2", "CA", QStringLiteral("open"), QStringLiteral("Work")),
        job("j1", "CA"),
        event("soon", kNowSecs + 3600, "CB", QStringLiteral("Home")),
        event("p1", kNowSecs - 60, {}, QStringLiteral("Home")),
        action("d1", {}, QStringLiteral("completed"), QStringLiteral("Work"))};
    const QSet<QString> none;
    const QSet<QString> holdA1{QStringLiteral("a1")};
    ExpansionState openPast;
    // Opens the past in both forms at once: the flag is the timeline's, and the key past_Home is
    // the one the categories use for Home's past events.
    openPast.pastEventsExpanded = true;
    openPast.expandedCategorySections.insert(QStringLiteral("past_Home"));
    const auto changed = [](std::vector<ActionResponse> items, const char* id,
                            const std::function<void(ActionResponse&)>& change) {
        for (ActionResponse& item : items) {
            if (item.id == QLatin1String(id))
                change(item);
        }
        return items;
    };
    ActionResponse retitled = items[0];
    retitled.title = QStringLiteral("renamed");
    // Two entries with the id a1, at index 0 and at the end, for the check after the loop.
    std::vector<ActionResponse> twice = items;
    twice.push_back(items[0]);
    struct Case {
        const char* name;
        std::vector<ActionResponse> before, after;
        // The ids whose rows are held before and after the change. Ending a hold alone changes no
        // item but may still move one: a1, completed and recorded as open, now counts as
        // completed, so the answer is none. That is why ids held on one side only are checked even
        // if their items are the same.
        QSet<QString> heldBefore, heldAfter;
        // The moment of the second build. At 7200 seconds on, the event soon has passed at 3600,
        // so even a plain tick of another item is declined.
        QDateTime later;
        ExpansionState expansion;
        // What the categories must answer. An empty list of changes counts as an answer: the case
        // in which nothing happens expects true, with no rows to replace.
        bool spliced;
        // The timeline's answer where it differs from the categories'.
        std::optional<bool> inTimeline = std::nullopt;
    } cases[] = {
        {"a tick whose row holds", items, withStatus(items, "a1", "completed"), none, holdA1, kNow, {}, true},
        {"the tick of a done one", items, withStatus(items, "d1", "open"), none, none, kNow, {}, false},
        {"a tick without the hold", items, withStatus(items, "a2", "completed"), none, none, kNow, {}, false},
        {"the hold ends",
         withStatus(items, "a1", "completed"),
         withStatus(items, "a1", "completed"),
         holdA1,
         none,
         kNow,
         {},
         false},
        {"another row's hold ends meanwhile",
         withStatus(items, "a2", "completed"),
         withStatus(withStatus(items, "a2", "completed"), "a1", "completed"),
         {QStringLiteral("a2")},
         holdA1,
         kNow,
         {},
         false},
        {"more than the status",
         items,
         {retitled, items[1], items[2], items[3], items[4], items[5]},
         none,
         none,
         kNow,
         {},
         false,
         true},
        {"an event's new title and place",
         items,
         changed(items, "soon",
                 [](ActionResponse& e) {
                     // Neither title nor location decides where the event stands, so the timeline
                     // gives the row its new version. The categories accept a change of status
                     // only and decline.
                     e.title = QStringLiteral("Dentist");
                     e.location = QStringLiteral("Main Street 4");
                 }),
         none,
         none,
         kNow,
         {},
         false,
         true},
        {"a tick with a new title",
         items,
         changed(items, "a2",
                 [](ActionResponse& a) {
                     // The hold keeps a2 in its open place although it is completed. What makes
                     // the categories decline is the new title alone.
                     a.status = QStringLiteral("completed");
                     a.title = QStringLiteral("renamed");
                 }),
         none,
         QSet<QString>{QStringLiteral("a2")},
         kNow,
         {},
         false,
         true},
        {"another call",
         items,
         changed(items, "a2", [](ActionResponse& a) { a.callSid = QStringLiteral("CB"); }),
         none,
         none,
         kNow,
         {},
         false},
        {"another contact",
         items,
         changed(items, "a1", [](ActionResponse& a) { a.actor = QStringLiteral("+15550100"); }),
         none,
         none,
         kNow,
         {},
         false},
        {"an event's new time",
         items,
         changed(items, "soon", [](ActionResponse& e) { e.eventTime = kNowSecs + 7200; }),
         none,
         none,
         kNow,
         {},
         false},
        {"an action that became a job",
         items,
         changed(items, "a2", [](ActionResponse& a) { a.type = QStringLiteral("job"); }),
         none,
         none,
         kNow,
         {},
         false},
        {"an event passed meanwhile",
         items,
         withStatus(items, "a1", "completed"),
         none,
         holdA1,
         kNow.addSecs(7200),
         {},
         false},
        {"the sections opened meanwhile", items, withStatus(items, "a1", "completed"), none, holdA1, kNow,
         openPast, false},
        {"nothing", items, items, none, none, kNow, {}, true},
    };
    // A change in place keeps the number and order of the rows, so writing each new value at its
    // number is enough. The id must stay the same, or the value belongs to another row.
    const auto applied = [](std::vector<ActionsRow> rows, const std::vector<RowChange>& changes) {
        for (const RowChange& change : changes) {
            EXPECT_EQ(rows[change.row].id, change.value.id);
            rows[change.row] = change.value;
        }
        return rows;
    };
    // The changed items replace their entries, as the notifiers do.
    const auto replacing = [](const ActionList& list, const std::vector<ActionResponse>& values) {
        // Only entries whose value differs get a new pointer; the others stay the same objects.
        // changeInPlace skips an entry with an unchanged pointer, so sharing all of them anew
        // would make it look at items that never changed. The values must stand in the same order
        // as the entries.
        QList<SharedAction> entries = list.items();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (!(*entries[i] == values[static_cast<size_t>(i)]))
                entries[i] = ActionList::share(values[static_cast<size_t>(i)]);
        }
        return ActionList(entries);
    };
    // The rows that show an id, found by looking at each.
    const auto carryingIn = [](const std::vector<ActionsRow>& rows) -> RowsCarrying {
        // Keeps a reference to the rows, so the vector passed in must outlive the calls made with
        // it; both uses below pass the rows shown, which live to the end of their block.
        return [&rows](const QString& id) {
            std::vector<int> at;
            for (size_t r = 0; r < rows.size(); ++r) {
                if (idsShownBy(rows[r]).contains(id))
                    at.push_back(static_cast<int>(r));
            }
            return std::optional<std::vector<int>>(at);
        };
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ActionList old = ActionList::of(c.before);
        // Three lists in a chain: the start, the change and the way back. The last is made from
        // the changed list, so the undo too replaces only the entries that differ.
        const ActionList now = replacing(old, c.after);
        const ActionList back = replacing(now, c.before);
        {
            SCOPED_TRACE("timeline");
            const TimelineInput first{&old, false, c.heldBefore, {}, kNow};
            const std::vector<ActionsRow> shown = timelineRows(first);
            TimelineBasis basis = timelineBasis(first);
            // Copied before the first call, because a successful call moves its basis on. The
            // second call has to start from the same state to be comparable.
            TimelineBasis told = basis;
            const TimelineInput second{&now, false, c.heldAfter, c.expansion, c.later};
            const auto changes = timelineChangeInPlace(second, basis, shownOf(shown));
            // Told which rows show each id, it gives the same answer.
            EXPECT_EQ(timelineChangeInPlace(second, told, shownOf(shown), carryingIn(shown)), changes);
            // Uses the timeline's own answer where a case gives one, and the shared answer
            // otherwise.
            ASSERT_EQ(changes.has_value(), c.inTimeline.value_or(c.spliced));
            if (changes) {
                const std::vector<ActionsRow> rows = applied(shown, *changes);
                EXPECT_EQ(rows, timelineRows(second));
                // The undo, from the basis that followed.
                const TimelineInput third{&back, false, c.heldBefore, c.expansion, c.later};
                // Uses the basis as the first call left it and the rows as changed. A basis still
                // holding the old items would find no difference here and leave the changed rows
                // in place.
                const auto undo = timelineChangeInPlace(third, basis, shownOf(rows));
                ASSERT_TRUE(undo.has_value());
                EXPECT_EQ(applied(rows, *undo), timelineRows(third));
            }
        }
        {
            SCOPED_TRACE("categories");
            CategorizedActionsState was;
            was.allItems = old;
            CategorizedActionsState is;
            is.allItems = now;
            // The empty filter gives the flat form, the one that has a basis, so the assertion two
            // steps below can demand one.
            const CategoriesInput first{&was, {}, c.heldBefore, {}, kNow};
            const std::vector<ActionsRow> shown = categorizedRows(first);
            std::optional<CategoriesBasis> basis = categoriesBasis(first);
            ASSERT_TRUE(basis.has_value());
            std::optional<CategoriesBasis> told = basis;
            const CategoriesInput second{&is, {}, c.heldAfter, c.expansion, c.later};
            const auto changes = categoriesStatusChange(second, *basis, shownOf(shown));
            // Naming the rows for each id only saves looking at the others; it must not alter the
            // result, whether that is a list of changes or none.
            EXPECT_EQ(categoriesStatusChange(second, *told, shownOf(shown), carryingIn(shown)), changes);
            ASSERT_EQ(changes.has_value(), c.spliced);
            if (changes) {
                const std::vector<ActionsRow> rows = applied(shown, *changes);
                EXPECT_EQ(rows, categorizedRows(second));
                CategorizedActionsState undone;
                undone.allItems = back;
                const CategoriesInput third{&undone, {}, c.heldBefore, c.expansion, c.later};
                const auto undo = categoriesStatusChange(third, *basis, shownOf(rows));
                ASSERT_TRUE(undo.has_value());
                EXPECT_EQ(applied(rows, *undo), categorizedRows(third));
            }
        }
    }
    // Two entries of one id, one left as it was: either could be behind a row.
    const ActionList old = ActionList::of(twice);
    // Only the entry at index 0 is replaced, while the one at the end keeps its pointer and its
    // old status. A row with the id a1 could stand for either, so giving it the new version might
    // be wrong.
    QList<SharedAction> entries = old.items();
    entries[0] = ActionList::share(withStatus(twice, "a1", "completed")[0]);
    const ActionList now{entries};
    const TimelineInput first{&old, false, {}, {}, kNow};
    TimelineBasis basis = timelineBasis(first);
    EXPECT_FALSE(timelineChangeInPlace({&now, false, holdA1, {}, kNow}, basis, shownOf(timelineRows(first))));
    // The filtered form has no basis: its lists move the item.
    CategorizedActionsState sectioned;
    // One pending action together with a category filter is enough for the sectioned form, for
    // which categoriesBasis gives none.
    sectioned.pendingActions = ActionList::of({items[0]});
    ActionsFilter byCategory;
    byCategory.category = QStringLiteral("Work");
    EXPECT_FALSE(categoriesBasis({&sectioned, byCategory, {}, {}, kNow}));
}

TEST(CategoryRowsTest, E164TakesSevenToFifteenDigitsWhateverStandsBetween) {
    // Only the digits count: the first text has 11 of them and passes. Seven digits are the fewest
    // accepted. Ten digits starting with 0 fail, as do the 6 digits between letters and the 16 of
    // the longest text.
    const std::pair<const char*, bool> cases[] = {
        {"+1 (555) 010-0199", true}, {"5550100", true}, {"0550100199", false}, {"abc123456def", false},
        {"1234567890123456", false}, {"Work", false},   {"", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isE164(QString::fromUtf8(text)), expected) << text;
}

TEST(CategoryRowsTest, FlatFormSortsByLowerCaseSplitsEachCategoryAndLeavesJobsOut) {
    CategorizedActionsState s;
    // Seven items for the rules of the flat form: work and Work differ in case only, u1 has no
    // category while u2 names Uncategorized, Admin has a past event and a completed action but
    // nothing open, and the job belongs in no row.
    s.allItems =
        ActionList::of({action("w1", {}, QStringLiteral("open"), QStringLiteral("work")),
                        action("W1", {}, QStringLiteral("open"), QStringLiteral("Work")), action("u1"),
                        action("u2", {}, QStringLiteral("open"), QStringLiteral("Uncategorized")),
                        event("ap", kNowSecs - 60, {}, QStringLiteral("Admin")),
                        action("ad", {}, QStringLiteral("completed"), QStringLiteral("Admin")), job("j1")});
    s.loadedOnce = true;
    const auto rows = shape(categorizedRows({&s, {}, {}, {}, kNow}));
    // In lower case the order is admin, uncategorized, work, work. The last two compare equal, so
    // work stays first because w1 comes first in the list. The item without a category joins
    // Uncategorized, and Admin shows its two sections with no open rows between.
    EXPECT_EQ(rows,
              (std::vector<QString>{"K:Admin", "P:past_Admin=1", "C:completed_Admin=1", "K:Uncategorized",
                                    "I:open_Uncategorized/u1", "I:open_Uncategorized/u2", "K:work",
                                    "I:open_work/w1", "K:Work", "I:open_Work/W1"}));
    // Opening one category's past events leaves the others closed.
    ExpansionState open;
    // The key joins section and category, so it opens Admin's past events and not Admin's
    // completed actions, which the two counts below confirm.
    open.expandedCategorySections.insert(QStringLiteral("past_Admin"));
    const auto opened = shape(categorizedRows({&s, {}, {}, open, kNow}));
    EXPECT_EQ(std::count(opened.begin(), opened.end(), QStringLiteral("I:past_Admin/ap")), 1);
    EXPECT_EQ(std::count(opened.begin(), opened.end(), QStringLiteral("I:completed_Admin/ad")), 0);
}

TEST(CategoryRowsTest, AChosenCategoryShowsTheFourSectionsUnlessAllAreEmpty) {
    CategorizedActionsState s;
    s.futureEvents = ActionList::of({event("f1", kNowSecs + 60)});
    s.pendingActions = ActionList::of({action("p1")});
    s.completedActions = ActionList::of(
        {action("c1", {}, QStringLiteral("completed")), action("c2", {}, QStringLiteral("completed"))});
    s.pastEvents = ActionList::of({event("e1", kNowSecs - 60)});
    ActionsFilter byCategory;
    byCategory.category = QStringLiteral("Work");
    // The held c2 moves from the completed list to the end of the to-do rows, so the completed
    // section counts 1 although the state lists two. The past section stays closed and shows only
    // its count.
    EXPECT_EQ(shape(categorizedRows({&s, byCategory, {QStringLiteral("c2")}, {}, kNow})),
              (std::vector<QString>{"T:upcoming", "I:upcoming/f1", "T:todo", "I:todo/p1", "I:todo/c2",
                                    "P:section_past=1", "C:section_completed=1"}));
    // A due date alone keeps the per-category form.
    ActionsFilter byDue;
    byDue.dueDate = DueDateFilter::overdue;
    EXPECT_TRUE(showsFlatCategories(s, byDue));
    EXPECT_FALSE(showsFlatCategories(s, byCategory));
    // With nothing in the single-category lists even a chosen category falls back to the flat
    // form, the second half of the condition in showsFlatCategories.
    EXPECT_TRUE(showsFlatCategories(CategorizedActionsState{}, byCategory));
}

TEST(SearchRowsTest, NeighboursOfOneKindShareACard) {
    auto hit = [](const char* id, const char* type, std::optional<QDateTime> start = std::nullopt) {
        ActionEventSearchResult r;
        r.id = QString::fromLatin1(id);
        r.type = QString::fromLatin1(type);
        r.startTime = start;
        return r;
    };
    // Action, event, action: each neighbour is of the other kind, so each of the three rows starts
    // a card and three card tops are counted. The two actions are not brought together.
    const auto alternating = searchRows({hit("a", "action"), hit("e", "event"), hit("b", "action")});
    EXPECT_EQ(
        std::count_if(alternating.begin(), alternating.end(), [](const ActionsRow& r) { return r.cardTop; }),
        3);
    // Three events in a row share one card, and the start time of the last makes no difference to
    // that.
    const auto events = searchRows({hit("x", "event"), hit("y", "event"), hit("z", "event", kNow)});
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const ActionsRow& r) { return r.cardTop; }), 1);
    // A hit without a start time leaves the event time unset instead of putting 0, which would
    // read as a real moment. With a start time the value is turned into seconds.
    EXPECT_FALSE(events[0].item->eventTime);
    EXPECT_EQ(events[2].item->eventTime, kNowSecs);
    EXPECT_EQ(events[0].id, QStringLiteral("search_x"));
}

TEST(SelectionTest, SplitKeepsOrderAndSendsJobsAndUnknownIdsInNeitherList) {
    CategorizedActionsState s;
    s.pendingActions = ActionList::of({action("a1")});
    const ActionList feed = ActionList::of({event("e1", kNowSecs), job("j1"), action("a2")});
    const LoadedItems loaded = allLoadedItems(s, feed);
    // Actions go into the first list and events into the second, each in the order of the
    // selection: a2 stands before a1. The action a1 comes from the state and the others from the
    // feed, so both sources are searched. The job and the unknown id are dropped.
    EXPECT_EQ(splitSelection({"e1", "a2", "j1", "gone", "a1"}, loaded), (SplitIds{{"a2", "a1"}, {"e1"}}));
    EXPECT_EQ(splitSelection({"j1"}, loaded), SplitIds{});
}

TEST(SelectionTest, TheMoveSheetChecksTheOneSharedCategory) {
    CategorizedActionsState s;
    s.allItems = ActionList::of({action("a1"),
                                 action("a2", {}, QStringLiteral("open"), QStringLiteral("Uncategorized")),
                                 action("w1", {}, QStringLiteral("open"), QStringLiteral("Work"))});
    const LoadedItems loaded = allLoadedItems(s, {});
    // An item without a category counts as Uncategorized, so a1 and a2 agree, and an id that is
    // not loaded has no say. Two different categories give none, and so does a selection in which
    // no id is known.
    EXPECT_EQ(sharedCategory({"a1", "a2", "missing"}, loaded), QStringLiteral("Uncategorized"));
    EXPECT_FALSE(sharedCategory({"a1", "w1"}, loaded));
    EXPECT_FALSE(sharedCategory({"missing"}, loaded));
}

TEST(EmptyGuideTest, PreferredCapabilitiesComeFirst) {
    using C = VelquinCapability;
    // The guide has three entries. Preferred ones move to the front in the order of the
    // preference, as the second case shows, and the rest keep their usual order. Calling and sms
    // are not among the three, so they are passed over and add nothing.
    const std::pair<std::vector<C>, std::vector<C>> cases[] = {
        {{}, {C::aiReceptionist, C::aiAssistant, C::meetingRecorder}},
        {{C::meetingRecorder, C::aiAssistant}, {C::meetingRecorder, C::aiAssistant, C::aiReceptionist}},
        {{C::calling, C::sms}, {C::aiReceptionist, C::aiAssistant, C::meetingRecorder}},
        {{C::sms, C::meetingRecorder}, {C::meetingRecorder, C::aiReceptionist, C::aiAssistant}},
    };
    for (const auto& [preferred, expected] : cases)
        EXPECT_EQ(emptyGuideOrder(preferred), expected);
}

TEST(DragScrollTest, SpeedGrowsWithTheDepthIntoEachZone) {
    const qreal h = 800;
    // For a height of 800 the speed upwards is 20 down to y = 56 and then falls to 0 at 156: at
    // 106, halfway, it is 10. At the bottom it rises from 0 at 700 to 20 at 800, and further out
    // it stays at 20.
    const std::pair<qreal, qreal> cases[] = {
        {0, -20}, {56, -20}, {106, -10}, {156, 0}, {400, 0}, {700, 0}, {750, 10}, {800, 20}, {900, 20},
    };
    for (const auto& [y, speed] : cases)
        EXPECT_DOUBLE_EQ(autoScrollSpeed(y, h), speed) << y;
    // The step adds the speed to the position and keeps the sum between 0 and the maximum: 10 - 20
    // gives 0, 490 + 20 gives 500, and 100 + 10 gives 110.
    EXPECT_DOUBLE_EQ(autoScrollStep(0, -20, 500), 0);
    EXPECT_DOUBLE_EQ(autoScrollStep(10, -20, 500), 0);
    EXPECT_DOUBLE_EQ(autoScrollStep(500, 20, 500), 500);
    EXPECT_DOUBLE_EQ(autoScrollStep(490, 20, 500), 500);
    EXPECT_DOUBLE_EQ(autoScrollStep(100, 10, 500), 110);
}

TEST(FilterChoiceTest, OneCriterionAtATimeAndTheChosenOneClears) {
    ActionsFilter byCategory;
    byCategory.category = QStringLiteral("Work");
    // Choosing a due date drops the category chosen before, so the two never narrow the list
    // together.
    const ActionsFilter due = filterAfterDueDate(byCategory, DueDateFilter::dueToday);
    EXPECT_FALSE(due.category);
    EXPECT_EQ(due.dueDate, DueDateFilter::dueToday);
    // Choosing the category that is already set takes it away, which leaves an empty filter. A
    // different criterion, as in the lines below, replaces the old one instead.
    EXPECT_TRUE(filterAfterCategory(byCategory, QStringLiteral("Work")).isEmpty());
    EXPECT_EQ(filterAfterActor(byCategory, QStringLiteral("+1555")).actor, QStringLiteral("+1555"));
    EXPECT_FALSE(filterAfterActor(byCategory, QStringLiteral("+1555")).category);
}

} // namespace
} // namespace velquin
