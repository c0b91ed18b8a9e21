/*
 * Exercises the quick-actions menu at three levels: the pure functions for dragging, placement and
 * row merging, the entry list built from services and conversation state, and the live sheet and
 * button. Tables of cases feed the pure functions, and SCOPED_TRACE names the case that failed.
 * The helpers turn a set of ids into the availability check and supply handlers that do nothing.
 * Tests that need texts or widgets build a KitWindow first, since it supplies both the catalogue
 * and the parent. The last test holds a coroutine suspended and resumes it by hand to look at the
 * button while it is busy.
 */
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/chrome/quick_actions_route.h"

#include "core/widgets/kit_test_support.h"

#include <QSet>

#include <coroutine>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// The handlers are filled by position, so a change to their order or number in QuickActionHandlers
// must be matched here.
QuickActionHandlers noHandlers() {
    return {[](bool) {}, [] {}, [] {}, [] {}, [](bool) {}};
}

QStringList labels(const QList<QuickAction>& items) {
    QStringList out;
    for (const QuickAction& a : items) {
        out << a.label;
    }
    return out;
}

// The set is captured by value, so the check outlives the argument. An id outside the set reads as
// off, and an empty set turns every service off.
std::function<bool(const QString&)> servicesOn(QSet<QString> on) {
    return [on](const QString& id) { return on.contains(id); };
}

const QSet<QString> kAll{QStringLiteral("job_call"), QStringLiteral("ai_text"), QStringLiteral("ai_live"),
                         QStringLiteral("recording")};

} // namespace

TEST(QuickActionsTest, ADragClosesBelowSevenTenthsOrOnAFastDownwardFling) {
    struct Case {
        qreal value;
        qreal velocity;
        bool pops;
    };
    // Both limits are strict: exactly 0.7 and exactly 600 stay open. An upward fling (negative
    // velocity) neither saves a sheet at 0.2 nor closes one at 0.9.
    for (const Case& c : {Case{0.69, 0, true}, Case{0.7, 0, false}, Case{1, 0, false}, Case{0.95, 601, true},
                          Case{0.95, 600, false}, Case{0.2, -900, true}, Case{0.9, -900, false}}) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.velocity);
        EXPECT_EQ(QuickActionsMotion::shouldPop(c.value, c.velocity), c.pops);
    }
    // 30 of 300 is a tenth of the height, so 1 becomes 0.9.
    EXPECT_DOUBLE_EQ(QuickActionsMotion::afterDrag(1, 30, 300), 0.9) << "dragging down lowers the value";
    EXPECT_DOUBLE_EQ(QuickActionsMotion::afterDrag(0.9, 30, 0), 0.9) << "no height, no change";
    // 0.05 less a full height would be -0.95; the value is held at 0.
    EXPECT_DOUBLE_EQ(QuickActionsMotion::afterDrag(0.05, 300, 300), 0);
}

TEST(QuickActionsTest, TheSheetStandsOverTheButtonWithinTheWindow) {
    struct Case {
        const char* name;
        QSizeF window;
        QRectF anchor;
        bool compact;
        bool rtl;
        QRectF sheet;
    };
    // With anchor 1200,600 and size 56 the button's right edge is 1256 and its bottom 656, so a
    // 400 by 300 sheet starts at 856,356. Right to left, the left edges line up instead, at 24.
    // Compact leaves 16 on each side: 400 - 32 = 368. In the short window the bottom is 176 and
    // the top would be -124, so the top stops at 12 and the height shrinks to 164.
    for (const Case& c : {
             Case{"compact: the whole width",
                  {400, 800},
                  {328, 716, 56, 56},
                  true,
                  false,
                  {16, 472, 368, 300}},
             Case{"wide: 400, right-aligned",
                  {1280, 720},
                  {1200, 600, 56, 56},
                  false,
                  false,
                  {856, 356, 400, 300}},
             Case{"wide, right to left: left-aligned",
                  {1280, 720},
                  {24, 600, 56, 56},
                  false,
                  true,
                  {24, 356, 400, 300}},
             Case{"too short: capped below the top margin",
                  {1280, 200},
                  {1200, 120, 56, 56},
                  false,
                  false,
                  {856, 12, 400, 164}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quickActionsSheetRect(c.anchor, 300, c.window, {}, false, c.compact, c.rtl), c.sheet);
    }
    // In the rail the sheet starts 12 past the button's right edge (8 + 56 + 12 = 76), while its
    // bottom still lines up at 656.
    EXPECT_EQ(quickActionsSheetRect({8, 600, 56, 56}, 300, {1280, 720}, {}, true, false, false),
              QRectF(76, 356, 400, 300))
        << "beside the button in the rail";
}

TEST(QuickActionsTest, EntriesFollowTheServicesAndTheConversation) {
    kit_testing::KitWindow kit;
    const AppLocalizations& t = kit.catalogue;
    struct Case {
        const char* name;
        QSet<QString> on;
        bool inConversation;
        QStringList labels;
        QList<int> groups;
    };
    // The first two entries appear whatever the services say. In a conversation the AI entry is
    // offered even with every service off, and under another label.
    for (const Case& c : {
             Case{"everything on",
                  kAll,
                  false,
                  {"New action item", "New event", "New call task", "Chat with AI", "Talk to AI",
                   "Start recording"},
                  {0, 0, 0, 1, 1, 1}},
             Case{"everything off", {}, false, {"New action item", "New event"}, {0, 0}},
             Case{"in a conversation without AI text",
                  {},
                  true,
                  {"New action item", "New event", "Ask AI"},
                  {0, 0, 1}},
         }) {
        SCOPED_TRACE(c.name);
        const QList<QuickAction> items =
            quickActionItems(t, &kit.window, servicesOn(c.on), c.inConversation, noHandlers());
        EXPECT_EQ(labels(items), c.labels);
        // The groups are checked beside the labels because a change of group is what places a
        // divider.
        QList<int> groups;
        for (const QuickAction& a : items) {
            groups << a.group;
        }
        EXPECT_EQ(groups, c.groups);
    }
}

TEST(QuickActionsTest, AnEntryThatGoesAwayStaysInPlaceGreyedOut) {
    kit_testing::KitWindow kit;
    const QList<QuickAction> initial =
        quickActionItems(kit.catalogue, &kit.window, servicesOn(kAll), false, noHandlers());
    // With only ai_text on, the live list holds three entries: the two constant ones and the AI
    // chat.
    const QList<QuickAction> live = quickActionItems(
        kit.catalogue, &kit.window, servicesOn({QStringLiteral("ai_text")}), false, noHandlers());
    const QList<QuickActionRow> rows = quickActionRows(initial, live);
    ASSERT_EQ(rows.size(), 6);
    QList<bool> enabled;
    QList<bool> dividers;
    for (const QuickActionRow& r : rows) {
        enabled << r.enabled;
        dividers << r.dividerBefore;
    }
    // Rows keep the order of the opening, so the entries missing from the live list grey out at
    // positions 2, 4 and 5 and the others do not move.
    EXPECT_EQ(enabled, (QList<bool>{true, true, false, true, false, false}));
    // The group goes from 0 to 1 at position 3. Greyed rows still count for their group, so the
    // divider stays where it was.
    EXPECT_EQ(dividers, (QList<bool>{false, false, false, true, false, false}))
        << "one divider between the groups";
    // With the lists swapped, the sheet opened with three entries and six are live now; the three
    // extra ones add no rows.
    EXPECT_EQ(quickActionRows(live, initial).size(), live.size()) << "a new entry waits for the next opening";
}

// A screen reader meets a menu of menu items, named as the menu.
TEST(QuickActionsTest, TheSheetReadsAsAMenuOfItems) {
    kit_testing::KitWindow kit;
    const QList<QuickAction> items =
        quickActionItems(kit.catalogue, &kit.window, servicesOn(kAll), false, noHandlers());
    // The window is the parent and so deletes the sheet; no live source is passed.
    auto* sheet = new QuickActionsSheet(items, {}, &kit.window);
    kit.show();
    QAccessibleInterface* menu = kit_testing::accessibleOf(sheet);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), kit.catalogue.uiActionsMenu());
    const QList<QWidget*> entries = sheet->findChildren<QWidget*>(QStringLiteral("quickAction"));
    // Stops here on a wrong count, since the loop below would pass on an empty list. The rows are
    // found by object name, so renaming them breaks this test.
    ASSERT_EQ(entries.size(), items.size());
    for (QWidget* entry : entries)
        EXPECT_EQ(kit_testing::accessibleOf(entry)->role(), QAccessible::MenuItem);
}

TEST(QuickActionsTest, RecordingTwiceStartsOnceAndSavedItemsRefreshOutsideAConversation) {
    kit_testing::KitWindow kit;
    int starts = 0;
    std::optional<std::coroutine_handle<>> pending;
    // An awaiter that is never ready: it hands the coroutine's handle to the test, which decides
    // when the session start ends.
    struct Hold {
        std::optional<std::coroutine_handle<>>* slot;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { *slot = h; }
        void await_resume() const noexcept {}
    };
    int refreshes = 0;
    std::vector<std::optional<QVariant>> created;
    ActionsFabInputs in;
    in.isAvailable = servicesOn(kAll);
    in.startSession = [&](bool recorder) -> QCoro::Task<void> {
        EXPECT_TRUE(recorder);
        ++starts;
        Hold hold{&pending};
        co_await hold;
    };
    // Answers without suspending, so the results can be checked right after the tap.
    in.openItemSheet = [](bool) -> QCoro::Task<ItemSheetAnswer> {
        co_return ItemSheetAnswer{false, QVariant(7)};
    };
    in.refreshFeeds = [&] { ++refreshes; };
    in.onCreated = [&](std::optional<QVariant> item) { created.push_back(item); };
    auto* fab = new ActionsFab(in, &kit.window);
    const auto tap = [&](const char* label) {
        for (const QuickAction& a : fab->items()) {
            if (a.label == QLatin1String(label)) {
                a.onTap();
            }
        }
    };
    tap("Start recording");
    // The first start is still suspended at this point, so the second tap must be ignored.
    tap("Start recording");
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(fab->isBusy());
    ASSERT_TRUE(pending);
    // Runs the held coroutine to its end inside this call, which is why the button is already free
    // on the next line.
    pending->resume();
    EXPECT_FALSE(fab->isBusy());
    tap("Start recording");
    EXPECT_EQ(starts, 2) << "free again once the first start ended";
    // Finishes the second start too, so no coroutine stays suspended when the test ends.
    pending->resume();

    tap("New action item");
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0], QVariant(7));

    // The copied callbacks refer to the same counters, so the numbers below carry on from the
    // first button; callSid is the one input that differs.
    ActionsFabInputs inside = in;
    inside.callSid = QStringLiteral("CA1");
    auto* conversationFab = new ActionsFab(inside, &kit.window);
    for (const QuickAction& a : conversationFab->items()) {
        if (a.label == QLatin1String("New action item")) {
            a.onTap();
        }
    }
    EXPECT_EQ(refreshes, 1) << "inside a conversation the feeds are not reloaded";
    EXPECT_EQ(created.size(), 2u) << "but the item is handed on";
}
