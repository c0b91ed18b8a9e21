// The signed-in program as a screen reader gets it: the accessibility tree
// read from the window down, and the focus followed Tab by Tab, on Activity,
// its outcomes, Phone and Build, in English, German and Arabic.
#include "core/i18n/locale_provider.h"
#include "core/widgets/chrome/actions_fab.h"
#include "core/widgets/paginated_list_view.h"
#include "features/calendar/calendar_canvas.h"
#include "features/conversations/conversation_detail_screen.h"
#include "features/conversations/conversation_rows.h"
#include "features/conversations/dashboard_screen.h"
#include "features/dashboard/actions_screen.h"
#include "features/phone/keypad_view.h"
#include "features/phone/phone_screen.h"
#include "features/phone/recents_view.h"
#include "l10n/app_localizations.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/accessible_tree.h"
#include "tools/testing/paged_fixtures.h"

#include <QTest>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::AccessibleNode;
using testing::AccessibleTree;
using testing::describeNode;
using testing::describeTree;
using velquin::testing::waitUntil;

// Supplies the expected texts separately from the running program's language, so a page that
// missed a change of language does not match. QLatin1String compares the characters; comparing the
// two pointers with == would not. A tag other than "de" or "ar" gives English.
AppLocalizations catalogue(const char* tag) {
    return AppLocalizations(QLatin1String(tag) == QLatin1String("de")   ? l10n::CatalogueLocale::De
                            : QLatin1String(tag) == QLatin1String("ar") ? l10n::CatalogueLocale::Ar
                                                                        : l10n::CatalogueLocale::En);
}

// The index of the first node that matches, or -1.
int indexOf(const AccessibleTree& nodes, const std::function<bool(const AccessibleNode&)>& matches) {
    // The index is returned as an int so that -1 can stand for "not found" and positions can be
    // compared with a plain less-than.
    for (size_t i = 0; i < nodes.size(); ++i)
        if (matches(nodes[i]))
            return static_cast<int>(i);
    return -1;
}

// The first stop on a widget named so, or under one.
int stopIn(const AccessibleTree& stops, const QString& objectName) {
    // The search starts at the stop's owner and climbs through its parents, so a stop deep inside
    // a named container counts as being in it. A stop without an owner never enters the loop and
    // does not match.
    return indexOf(stops, [&](const AccessibleNode& n) {
        for (QWidget* w = n.owner; w; w = w->parentWidget())
            if (w->objectName() == objectName)
                return true;
        return false;
    });
}

// One described stop to a line, in the order visited, used as the failure text when the order is
// wrong.
QString names(const AccessibleTree& stops) {
    QStringList out;
    for (const AccessibleNode& n : stops)
        out << describeNode(n);
    return out.join(u'\n');
}

// Scripts the answers of the service and adds helpers for reading the tree and walking the focus.
// A test mounts the window itself, after SetUp has run, so the answers are already in place when
// the pages make their first reads.
class AccessibilityAssemblyTest : public testing::SignedInAssemblyTest {
protected:
    void SetUp() override {
        SignedInAssemblyTest::SetUp();
        Json conversations = Json::array();
        // Twelve conversations, c0 to c11, which is the number the Activity test waits for. The
        // type alternates, so c0 and the other even ones are answered inbound calls. Their titles
        // start with "Dentist call", by which a later test recognises these rows.
        for (int i = 0; i < 12; ++i) {
            conversations.push_back({{"ConversationId", "c" + std::to_string(i)},
                                     {"Title", "Dentist call " + std::to_string(i)},
                                     {"Actor", "+15550100199"},
                                     {"conversation_type", i % 2 ? "ai_talk" : "inbound_ai_answered"},
                                     {"outcome", "appointment_booked"},
                                     {"TranscriptSummary", "Booked a cleaning for Tuesday at nine."},
                                     {"CreatedAt", "2026-01-05T10:00:00Z"}});
        }
        service.onHandler("GET", "/api/v1/me/conversations", testing::pagedFixture(conversations));
        // The detail reply is the first list record with two transcript turns added. The Activity
        // test expects exactly two bubbles, so a change in the number of turns here must be made
        // there as well.
        Json record = conversations[0];
        record["Transcript"] =
            Json::array({{{"Role", "assistant"}, {"Text", "Hello, dental office."}, {"Offset", "0:00"}},
                         {{"Role", "user"}, {"Text", "I need a cleaning."}, {"Offset", "0:04"}}});
        service.on("GET", "/api/v1/me/conversations/c0", ScriptedResponse::json(200, record));
        service.on("GET", "/api/v1/me/conversations/c0/actions", ScriptedResponse::json(200, Json::array()));
        // The same four items answer both the plain and the categorized read, so both views of the
        // outcomes page show the same entries.
        const Json items = testing::makeActionItems(4, "it");
        service.on("GET", "/api/v1/me/actions", ScriptedResponse::json(200, {{"items", items}}));
        service.on("GET", "/api/v1/me/actions/categorized",
                   ScriptedResponse::json(200, {{"items", items}, {"has_more", false}}));
        service.on("GET", "/api/v1/me/categories", ScriptedResponse::json(200, Json::array()));
        // Only it1 has a scripted PUT, since it is the one item a test marks as done.
        service.on("PUT", "/api/v1/me/actions/it1", ScriptedResponse::json(200, Json::object()));
        service.on("GET", "/api/v1/me/actors", ScriptedResponse::json(200, Json::array({"+15550100199"})));
        service.on("GET", "/api/v1/me/contacts",
                   ScriptedResponse::json(200, {{"contacts", Json::array()}, {"version", 1}}));
        service.on("GET", "/api/v1/me/jobs", ScriptedResponse::json(200, {{"jobs", Json::array()}}));
        Json calls = Json::array();
        // The first two calls fall on 5 January and the last two on 3 January. That makes two day
        // groups, and the Phone test counts exactly two day headings.
        for (int i = 0; i < 4; ++i) {
            calls.push_back({{"call_session_id", "s" + std::to_string(i)},
                             {"from_phone", "+15550100123"},
                             {"to_phone", "+15550100199"},
                             {"direction", "inbound"},
                             {"status", "completed"},
                             {"duration_seconds", 65},
                             {"created_at", i < 2 ? "2026-01-05T10:00:00Z" : "2026-01-03T10:00:00Z"}});
        }
        service.on("GET", "/api/v1/me/call-history",
                   ScriptedResponse::json(200, {{"items", calls}, {"nextCursor", ""}}));
        service.on("GET", "/api/v1/me/numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        service.on("GET", "/api/v1/me/ai-numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
    }
    // Returns the first S that is visible now, or null. Pages that were left stay alive in the
    // window, so a plain findChild could return a hidden one. The result holds for the moment of
    // the call; the polling conditions therefore ask again on each try.
    template <typename S> S* visible() const {
        for (S* s : root->findChildren<S*>())
            if (s->isVisible())
                return s;
        return nullptr;
    }
    // Settles first, so the snapshot is not taken in the middle of a change. What comes back
    // describes that moment and has to be read again after the page changes.
    AccessibleTree tree() {
        settle();
        return testing::readAccessibleTree(root);
    }
    // Nothing on a page left behind, or scrolled away, says it is on screen.
    void expectNothingHiddenShown(const AccessibleTree& nodes, const char* where) {
        // Being under something hidden and reporting itself as shown contradict each other. A node
        // may be either one without failing.
        for (const AccessibleNode& n : nodes) {
            EXPECT_FALSE(n.underHidden && n.reportedShown())
                << where << ": " << describeNode(n).toStdString();
        }
    }
    // Switches the language of the running program through its locale notifier and lets the window
    // settle, so that the next tree is read in the new language. The script and region parts are
    // not set apart from the tag.
    void setLanguage(const char* tag) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        settle();
    }
    // In English, German and Arabic in turn: the shown language's catalogue
    // and the tree read in it, where nothing hidden says it is shown.
    void
    inEachLanguage(const char* where,
                   const std::function<void(const AppLocalizations& t, const AccessibleTree& nodes)>& check) {
        // The order matters for what follows the loop: Arabic comes last and stays in force when
        // the function returns.
        for (const char* tag : {"en", "de", "ar"}) {
            SCOPED_TRACE(tag);
            setLanguage(tag);
            const AccessibleTree nodes = tree();
            expectNothingHiddenShown(nodes, where);
            // The catalogue and the tree belong to the same tag. An ASSERT that fails inside the
            // check leaves only the check, so the remaining languages are still tried and reported
            // under their own trace.
            check(catalogue(tag), nodes);
        }
    }
    // The focus from the rail's first entry on, around the window once.
    AccessibleTree stopsFromRail() {
        QWidget* first = root->findChild<QWidget*>(QStringLiteral("nav.build"));
        // Without the rail entry the result is an empty list. The callers' lookups then give -1
        // and their ASSERT stops before anything takes the last stop.
        if (!first)
            return {};
        // Focus is given with the Tab reason, so the walk starts as if the keyboard had brought it
        // there.
        first->setFocus(Qt::TabFocusReason);
        return testing::tabStops(root, 120);
    }
};

TEST_F(AccessibilityAssemblyTest, ActivityIsReadInTheShownLanguageAndInReadingOrder) {
    mount({1280, 800});
    router.go(QStringLiteral("/dashboard"));
    // The list and the transcript come from different requests, so both are waited for. The model
    // is tested for null before its count is read, because the screen can be visible before it has
    // one.
    ASSERT_TRUE(waitUntil(
        [&] {
            auto* d = visible<DashboardScreen>();
            auto* detail = visible<ConversationDetailScreen>();
            return d && d->model() && d->model()->itemCount() >= 12 && detail &&
                   detail->findChild<QWidget*>(QStringLiteral("transcript-body"));
        },
        20000))
        << router.currentLocation().toStdString();
    settle();

    inEachLanguage("activity", [&](const AppLocalizations& t, const AccessibleTree& nodes) {
        const std::string dump = describeTree(nodes).toStdString();

        // The lists and the detail's controls are named in the shown language.
        const int list = indexOf(nodes, [&](const AccessibleNode& n) {
            // Role and name alone are not enough, because a list on a page left behind could match
            // too; the list must also report itself as shown.
            return n.role == QAccessible::List && n.reportedShown() &&
                   n.name == t.activityViewConversations();
        });
        // A hard stop, since the index is used to collect the rows further down and -1 would point
        // at nothing.
        ASSERT_GE(list, 0) << dump;
        const AccessibleNode* transcript = testing::findNode(nodes, [&](const AccessibleNode& n) {
            return n.role == QAccessible::List && n.name == t.dashboardConversationdetailscreenTranscript();
        });
        ASSERT_NE(transcript, nullptr) << dump;
        EXPECT_NE(testing::findNode(nodes, QAccessible::Button, t.commonClose()), nullptr) << dump;
        EXPECT_NE(testing::findNode(nodes, QAccessible::Button, t.uiActionsMenu()), nullptr) << dump;

        // A row says what it paints: its summary and its outcome badge.
        const AccessibleTree rows = testing::descendantsOf(nodes, list);
        ASSERT_FALSE(rows.empty());
        const AccessibleNode& answered = rows.front();
        // The summary comes from the service and stays the same in the three languages. The
        // badge's label is looked up with the current catalogue and so changes with them.
        EXPECT_TRUE(answered.name.contains(QStringLiteral("Booked a cleaning for Tuesday at nine.")))
            << answered.name.toStdString();
        EXPECT_TRUE(answered.name.contains(outcomeStyle(QStringLiteral("appointment_booked"), t).label))
            << answered.name.toStdString();
        EXPECT_TRUE(answered.hasAction(t.dashboardScreenDeleteConversationConfirm()))
            << describeNode(answered).toStdString();

        // The transcript's bubbles are on screen where they are painted.
        const int transcriptAt = static_cast<int>(transcript - nodes.data());
        const AccessibleTree bubbles = testing::descendantsOf(nodes, transcriptAt);
        ASSERT_EQ(bubbles.size(), 2u) << dump;
        EXPECT_TRUE(bubbles.front().reportedShown()) << describeNode(bubbles.front()).toStdString();
        EXPECT_TRUE(bubbles.front().name.contains(QStringLiteral("Hello, dental office.")));

        // Tab: the view switcher before the tools and the list, the list
        // before the detail, the pane's close before its transcript, and
        // every stop heard by a name.
        const AccessibleTree stops = stopsFromRail();
        const std::string order = names(stops).toStdString();
        const int tab = stopIn(stops, QStringLiteral("activity.view.0"));
        const int tools = stopIn(stops, QStringLiteral("activity.tools"));
        // The row is found by its role, as the first list item the focus reaches; the other stops
        // are found by object name.
        const int row =
            indexOf(stops, [](const AccessibleNode& n) { return n.role == QAccessible::ListItem; });
        const int back = stopIn(stops, QStringLiteral("masterDetail.close"));
        const int bubble = stopIn(stops, QStringLiteral("transcript-body"));
        // A missing stop is -1 and would pass as "before" the others, so the positions are checked
        // before they are compared. This also proves that the list is not empty, which back()
        // below needs.
        ASSERT_TRUE(tab >= 0 && tools >= 0 && row >= 0 && back >= 0 && bubble >= 0) << order;
        EXPECT_LT(tab, tools) << order;
        EXPECT_LT(tools, row) << order;
        EXPECT_LT(row, back) << order;
        EXPECT_LT(back, bubble) << order;
        // The last stop must be the entry the walk began on. Ending elsewhere means the focus was
        // caught somewhere or never came round.
        EXPECT_EQ(stops.back().widget, root->findChild<QWidget*>(QStringLiteral("nav.build")))
            << "round the window back to the rail: " << order;
        for (const AccessibleNode& stop : stops) {
            EXPECT_FALSE(stop.name.trimmed().isEmpty())
                << "a stop heard as nothing: " << describeNode(stop).toStdString();
            EXPECT_TRUE(stop.reportedShown()) << describeNode(stop).toStdString();
        }
    });
}

// Visits three pages in one window, because the check concerns the two left behind as much as the
// one shown. It then runs a row's action the way a screen reader would.
TEST_F(AccessibilityAssemblyTest, AnOutcomeRowOffersMarkAsDoneAndTheLeftPagesGoQuiet) {
    mount({1280, 800});
    router.go(QStringLiteral("/dashboard"));
    // The page has to have rows before it is left. With an empty list the later check on hidden
    // rows would find nothing and pass without having tested anything.
    ASSERT_TRUE(waitUntil(
        [&] { return visible<DashboardScreen>() && visible<DashboardScreen>()->model()->itemCount() > 0; },
        20000));
    // The calendar's painted days too, once it is left.
    router.go(QStringLiteral("/calendar"));
    ASSERT_TRUE(waitUntil([&] { return visible<CalendarCanvas>() != nullptr; }, 20000));
    router.go(QStringLiteral("/actions"));
    ASSERT_TRUE(waitUntil(
        [&] { return visible<ActionsScreen>() && visible<ActionsScreen>()->model()->itemCount() >= 4; },
        20000))
        << router.currentLocation().toStdString();
    // No language is set in this test, so it relies on the program starting in English.
    const AppLocalizations t = catalogue("en");
    AccessibleTree nodes = tree();
    expectNothingHiddenShown(nodes, "outcomes");
    // The conversations page stays alive behind: none of its rows is heard as shown.
    for (const AccessibleNode& n : nodes) {
        if (n.role == QAccessible::ListItem && n.name.startsWith(QStringLiteral("Dentist call"))) {
            EXPECT_FALSE(n.reportedShown()) << describeNode(n).toStdString();
            // A hidden row must also have an empty rectangle, so that a reader has no place on the
            // screen to point at.
            EXPECT_TRUE(n.rect.isEmpty()) << describeNode(n).toStdString();
        }
    }
    const int list = indexOf(nodes, [&](const AccessibleNode& n) {
        return n.role == QAccessible::List && n.reportedShown() && n.name == t.activityOutcomes();
    });
    ASSERT_GE(list, 0) << describeTree(nodes).toStdString();
    const AccessibleTree rows = testing::descendantsOf(nodes, list);
    // The comma closes the number, so "Item 1," would not match an "Item 10,". The name goes on
    // after it with the rest of what the row says.
    const AccessibleNode* item = testing::findNode(
        rows, [](const AccessibleNode& n) { return n.name.startsWith(QStringLiteral("Item 1,")); });
    ASSERT_NE(item, nullptr) << describeTree(rows).toStdString();
    EXPECT_TRUE(item->hasAction(t.calendarActionMarkDone())) << describeNode(*item).toStdString();
    EXPECT_FALSE(item->description.contains(t.calendarActionMarkDone())) << "an action, not words";

    // Run through the node as a reader does: the item is marked done.
    QAccessibleInterface* listNode = QAccessible::queryAccessibleInterface(nodes[size_t(list)].widget.data());
    ASSERT_NE(listNode, nullptr);
    QAccessibleInterface* itemNode = nullptr;
    // The child is matched by the name found in the snapshot, because position in the snapshot and
    // in the live list need not agree. A null child is skipped.
    for (int i = 0; i < listNode->childCount(); ++i)
        if (QAccessibleInterface* c = listNode->child(i); c && c->text(QAccessible::Name) == item->name)
            itemNode = c;
    ASSERT_NE(itemNode, nullptr);
    itemNode->actionInterface()->doAction(t.calendarActionMarkDone());
    // The request goes out after doAction has returned, so it is waited for. It ties the row named
    // "Item 1" to the record it1: acting on another row would send a different path.
    ASSERT_TRUE(waitUntil([&] { return !service.requests("PUT", "/api/v1/me/actions/it1").empty(); }))
        << "the mark reached the service";

    // By category: each category's title is a heading, with nothing to press.
    visible<ActionsScreen>()->selectView(ActionsViewMode::categorized);
    // The category rows appear only after the view has been switched and its data is in, so the
    // header's row id is polled for before the tree is read.
    ASSERT_TRUE(waitUntil(
        [&] { return visible<ActionsScreen>()->model()->rowOfId(QStringLiteral("header_Work")) >= 0; }));
    // The earlier snapshot shows the list before the switch and has no category headings to find.
    nodes = tree();
    const AccessibleNode* heading = testing::findNode(nodes, [](const AccessibleNode& n) {
        return n.role == QAccessible::Heading && n.reportedShown() && n.name == QStringLiteral("Work");
    });
    ASSERT_NE(heading, nullptr) << describeTree(nodes).toStdString();
    // A heading that offered a press would be announced as something to activate, although it only
    // titles the rows below it.
    EXPECT_FALSE(heading->hasAction(QAccessibleActionInterface::pressAction()));
}

TEST_F(AccessibilityAssemblyTest, PhoneReadsTheCallerIdBeforeTheRecentsAndItsKeypadByName) {
    mount({1280, 800});
    router.go(QStringLiteral("/phone"));
    // Not compact is part of the condition, because the order checked below needs the recents
    // beside the keypad. The four calls must be in as well, or the day headings would be missing.
    ASSERT_TRUE(waitUntil(
        [&] {
            auto* p = visible<PhoneScreen>();
            return p && !p->isCompact() && p->recents() && p->recents()->list()->model() &&
                   p->recents()->list()->model()->itemCount() >= 4;
        },
        20000));
    // Fetched once and used in all three languages, so the check relies on a language change
    // keeping the page instead of building a new one.
    PhoneScreen* phone = visible<PhoneScreen>();
    inEachLanguage("phone", [&](const AppLocalizations& t, const AccessibleTree& nodes) {
        const std::string dump = describeTree(nodes).toStdString();
        // Found by widget and not by name, so that a wrong name fails the comparison below instead
        // of looking like a missing keypad.
        const AccessibleNode* keypad =
            testing::findNode(nodes, [&](const AccessibleNode& n) { return n.widget == phone->keypad(); });
        ASSERT_NE(keypad, nullptr);
        EXPECT_EQ(keypad->name, t.phoneScreenTabKeypad());
        EXPECT_EQ(keypad->description, t.phoneKeypadEnterNumber());

        // Day headers are headings; a call row's action is to open it.
        int headings = 0;
        for (const AccessibleNode& n : nodes) {
            // A null widget marks an entry painted by its list, which leaves out headings that are
            // widgets of their own. With calls on two dates the count is 2.
            if (n.role == QAccessible::Heading && !n.underHidden && n.widget == nullptr)
                ++headings;
            EXPECT_FALSE(n.hasAction(QAccessibleActionInterface::toggleAction()))
                << describeNode(n).toStdString();
        }
        EXPECT_EQ(headings, 2) << dump;
        const AccessibleNode* call = testing::findNode(nodes, [](const AccessibleNode& n) {
            return n.role == QAccessible::ListItem && n.reportedShown();
        });
        ASSERT_NE(call, nullptr) << dump;
        EXPECT_TRUE(call->hasAction(QAccessibleActionInterface::pressAction()));

        // Tab: the keypad, its caller ID, then the list beside it, and round
        // the window back to the rail.
        const AccessibleTree stops = stopsFromRail();
        const std::string order = names(stops).toStdString();
        const int keys = indexOf(stops, [&](const AccessibleNode& n) { return n.widget == phone->keypad(); });
        const int callerId = stopIn(stops, QStringLiteral("keypad.callerId"));
        const int recents = stopIn(stops, QStringLiteral("phone.recents"));
        // The same guard as on Activity: -1 would slip through the comparisons, and the last stop
        // may be taken only from a list that is not empty.
        ASSERT_TRUE(keys >= 0 && callerId >= 0 && recents >= 0) << order;
        EXPECT_LT(keys, callerId) << order;
        EXPECT_LT(callerId, recents) << order;
        EXPECT_EQ(stops.back().widget, root->findChild<QWidget*>(QStringLiteral("nav.build")))
            << "round the window back to the rail: " << order;
        for (const AccessibleNode& stop : stops)
            EXPECT_FALSE(stop.name.trimmed().isEmpty())
                << "a stop heard as nothing: " << describeNode(stop).toStdString();
    });
    // What is typed is what the keypad says.
    phone->keypad()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(phone->keypad(), QStringLiteral("5550100"));
    // While empty, the keypad's description was the prompt to enter a number; after typing it must
    // be the number. It is compared with what the keypad displays and not with "5550100", so the
    // check holds whatever grouping the display uses.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(phone->keypad())->text(QAccessible::Description),
              phone->keypad()->displayedNumber());
}

// The overview's sections fill in as their reads come back, in any order:
// Tab still reads them column by column, top to bottom.
TEST_F(AccessibilityAssemblyTest, YouIsReadColumnByColumnWhateverLoadedFirst) {
    mount({1280, 800});
    router.go(QStringLiteral("/profile"));
    // A QPointer turns null by itself when its widget is destroyed. With a plain pointer the later
    // check for the same page could read freed memory.
    QPointer<QWidget> overview;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Cleared on each try, so a page found earlier but hidden since does not count.
            // Several widgets may carry this name, and only a visible one is taken.
            overview = nullptr;
            for (QWidget* w : root->findChildren<QWidget*>(QStringLiteral("profile.overview")))
                if (w->isVisible())
                    overview = w;
            return overview != nullptr;
        },
        20000));
    // Until the profile's reads have settled the page.
    QTest::qWait(1000);
    settle();
    // The page may have been replaced during the wait, so the visible one is looked up again
    // before the focus walk.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : root->findChildren<QWidget*>(QStringLiteral("profile.overview")))
            if (w->isVisible())
                overview = w;
        return overview != nullptr;
    }));
    const AccessibleTree stops = stopsFromRail();
    // Guards the geometry below: if the walk had destroyed or hidden the page, its middle and the
    // positions of the stops would mean nothing.
    ASSERT_TRUE(overview && overview->isVisible()) << "the same page throughout";
    // The page's middle line divides the two columns. It is mapped to screen coordinates because
    // the stops' rectangles are given in them.
    const int middle = overview->mapToGlobal(overview->rect().center()).x();
    QList<QPoint> inPage;
    // Stops on the rail and elsewhere in the window are left out, and the order of the walk is
    // kept.
    for (const AccessibleNode& stop : stops)
        if (stop.owner && overview->isAncestorOf(stop.owner))
            inPage << stop.rect.topLeft();
    ASSERT_GE(inPage.size(), 3) << names(stops).toStdString();
    for (qsizetype i = 1; i < inPage.size(); ++i) {
        const bool leftBefore = inPage[i - 1].x() < middle, leftNow = inPage[i].x() < middle;
        // Moving from the left column to the right is allowed at any height; within a column the
        // next stop must lie strictly lower. With the middle at 640, stops at (100, 200), (100,
        // 300) and (700, 150) pass, while a further one at (100, 400) fails because it goes back
        // to the left.
        EXPECT_TRUE((leftBefore && !leftNow) || (leftBefore == leftNow && inPage[i - 1].y() < inPage[i].y()))
            << "stop " << i << " out of reading order:\n"
            << names(stops).toStdString();
    }
}

TEST_F(AccessibilityAssemblyTest, TheQuickActionButtonIsNamedInTheShownLanguageAndEnterOpensIt) {
    mount({1280, 800});
    ActionsFab* fab = nullptr;
    // The condition stores the button while testing for it, so fab is set as soon as the wait
    // succeeds.
    ASSERT_TRUE(waitUntil([&] { return (fab = visible<ActionsFab>()) != nullptr; }, 20000));
    for (const char* tag : {"en", "de", "ar"}) {
        SCOPED_TRACE(tag);
        // English is checked as the program starts, without setting it, which also covers the name
        // given before any change of language.
        if (QLatin1String(tag) != QLatin1String("en"))
            setLanguage(tag);
        // Looked up again after the change, in case the button was rebuilt, so the name is read
        // from the one on screen.
        fab = visible<ActionsFab>();
        ASSERT_NE(fab, nullptr);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(fab);
        EXPECT_EQ(node->text(QAccessible::Name), catalogue(tag).uiActionsMenu());
        EXPECT_EQ(fab->toolTip(), catalogue(tag).uiActionsMenu());
    }
    fab->setFocus(Qt::TabFocusReason);
    // The key goes to the button from the last round, with the program in Arabic by then; opening
    // does not depend on the language.
    QTest::keyClick(fab, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return fab->isSheetOpen(); })) << "Enter opens it as Space does";
    fab->collapse();
    // Closing is waited for too, so the test does not end with the sheet still open.
    ASSERT_TRUE(waitUntil([&] { return !fab->isSheetOpen(); }));
}

} // namespace
} // namespace velquin
