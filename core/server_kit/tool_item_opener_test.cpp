/*
 * Runs the loading, opening and listing of tool items against a scripted HTTP service and a widget
 * window, and checks what the user would then see. A test scripts its responses first, builds an
 * activity with touched(), starts it through open(), and polls until the flow is done, a modal
 * shows or the list changes phase. A scripted response keeps answering until another is set for
 * the same path, so a retry or reload can meet a different answer. ToolFoundItems and
 * TranscriptToolActivityRow are also placed directly where their own state or lifetime is under
 * test.
 */
#include "core/server_kit/tool_item_opener.h"

#include "core/server_kit/server_kit_test_support.h"
#include "core/server_kit/transcript_tool_activity_row.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"

#include <QPushButton>

namespace velquin {
namespace {

using namespace server_kit_testing;
using nlohmann::json;

// event_time is in seconds since the epoch, unlike created_at, which is ISO text. 1767600000 is
// 2026-01-05 08:00 UTC, and 1767657600 is 2026-01-06 00:00 UTC, the midnight used for the all-day
// event.
json event(const char* id, const char* title, qint64 at, bool allDay) {
    return {{"type", "event"},
            {"id", id},
            {"title", title},
            {"category", "Work"},
            {"created_at", "2026-01-02T03:04:05Z"},
            {"event_time", at},
            {"all_day", allDay}};
}

// phones is an array of objects with a "number", emails one of objects with an "address". Passing
// both empty makes a contact whose tile has no second line.
json contact(const char* id, const char* name, json phones, json emails) {
    return {{"contact_id", id}, {"display_name", name}, {"phone_numbers", phones}, {"emails", emails}};
}

// The kind stays contact_search whatever the entity. That is enough for opening, which goes by
// entity and ids, but the kind also picks the displayed title, so a test that draws another kind
// of activity sets it afterwards.
TranscriptToolActivity touched(const char* entity, QStringList ids) {
    TranscriptToolActivity a;
    a.id = QStringLiteral("a1");
    a.kind = QStringLiteral("contact_search");
    a.outcome = ToolActivityOutcome::ok;
    a.entity = QString::fromLatin1(entity);
    a.opens = ToolActivityOpens::found;
    a.foundIds = std::move(ids);
    // Read from the field, since ids has been moved from by now.
    a.count = a.foundIds.size();
    return a;
}

class ToolItemOpenerTest : public ServerKitTest {
protected:
    // An opener set by a test may capture that test's locals by reference, as the event sheet test
    // does with its vector of titles. Left registered, it would be called later with those locals
    // gone, and the fallback sheet test would no longer start without an opener.
    void TearDown() override {
        setCalendarEventSheetOpener({});
        setActionItemSheetOpener({});
        ServerKitTest::TearDown();
    }
    // Returns as soon as the flow is started. The result's done flag turns true only when
    // openToolActivity has completed, which for a sheet means after it has closed.
    std::shared_ptr<Started<bool>> open(TranscriptToolActivity activity) {
        return start(openAndTell(view->currentPage(), container.get(), std::move(activity)));
    }
    // Gives the void task a value, so it fits Started<bool>. It is static and takes the activity
    // by value, so the coroutine frame owns what it uses across the wait.
    static QCoro::Task<bool> openAndTell(QWidget* context, ProviderContainer* c, TranscriptToolActivity a) {
        auto task = openToolActivity(context, c, std::move(a));
        co_await task;
        co_return true;
    }
    // Looks the list up afresh on each call, because the current modal changes during a test. Null
    // means that there is no modal, or that the modal holds no list.
    ToolFoundItems* list() const {
        QWidget* modal = view->currentModal();
        return modal ? modal->findChild<ToolFoundItems*>() : nullptr;
    }
    // Joins each tile's two lines, as in "Ann / +14155550100". A tile without a second label gives
    // its title alone, as in "Untitled", so the expected strings also prove that no empty second
    // line was made.
    static QStringList tileTitles(ToolFoundItems* items) {
        QStringList out;
        for (QWidget* tile : items->tiles()) {
            const auto* second = tile->findChild<ElidedLabel*>(QStringLiteral("toolItem.second"));
            out << tile->findChild<ElidedLabel*>(QStringLiteral("toolItem.title"))->text() +
                       (second ? QStringLiteral(" / ") + second->text() : QString());
        }
        return out;
    }
    // Every text drawn in the widget, plain labels and kit labels alike.
    static QStringList textsIn(QWidget* w) {
        QStringList out;
        for (auto* label : w->findChildren<ElidedLabel*>()) {
            out << label->text();
        }
        for (auto* label : w->findChildren<QLabel*>()) {
            out << label->text();
        }
        return out;
    }
    // Loads without a cancel token and waits for the result, so the loaded fields can be checked
    // apart from any sheet or tile.
    std::optional<ToolItem> load(const char* entity, const char* id) {
        return run(loadToolItem(container->read(apiClientProvider), QString::fromLatin1(entity),
                                QString::fromLatin1(id)));
    }
};

TEST_F(ToolItemOpenerTest, RoutedItemsOpenWithoutARequest) {
    struct Row {
        const char* entity;
        const char* id;
        const char* path;
    };
    // The first two paths carry the item's id. A job template opens the list of templates instead,
    // so its id does not appear in the path.
    const Row rows[] = {{"conversation", "conv-1", "/conversation/conv-1"},
                        {"job", "job-7", "/job/job-7"},
                        {"job_template", "tpl-1", "/job-templates"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entity);
        auto flow = open(touched(row.entity, {QString::fromLatin1(row.id)}));
        ASSERT_TRUE(waitUntil([&] { return flow->done; }));
        EXPECT_EQ(router.currentPath(), QString::fromLatin1(row.path));
        // Leaves the opened page, so that the next row starts from a neutral path and its check
        // can be met only by its own open.
        router.go(QStringLiteral("/legal/consent"));
    }
    // No response is scripted here at all: these three entities go straight to their route, and a
    // fetch would show up in this list.
    EXPECT_TRUE(service.requests().empty());
}

// The two statuses must lead to different messages: 404 means the item is gone for good, while 500
// may pass and so invites another try. The flow completes normally in both cases instead of
// throwing into the caller.
TEST_F(ToolItemOpenerTest, GoneOrFailedSingleItemIsReported) {
    service.on("GET", api("/me/events/e1"), ScriptedResponse::json(404, {{"error", "not found"}}));
    service.on("GET", api("/me/events/e2"), ScriptedResponse::json(500, {{"error", "down"}}));
    auto gone = open(touched("event", {QStringLiteral("e1")}));
    ASSERT_TRUE(waitUntil([&] { return gone->done; }));
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("This item is no longer available.")));
    auto failed = open(touched("event", {QStringLiteral("e2")}));
    ASSERT_TRUE(waitUntil([&] { return failed->done; }));
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("Couldn’t open this item. Try again.")));
    EXPECT_EQ(view->currentModal(), nullptr);
}

TEST_F(ToolItemOpenerTest, EventOpensTheRegisteredSheetAgainWithTheRecordItClosedWith) {
    service.on("GET", api("/me/events/e1"),
               ScriptedResponse::json(200, event("e1", "Standup", 1767600000, false)));
    std::vector<QString> shownTitles;
    setCalendarEventSheetOpener([&](QWidget*, ActionResponse item) -> QCoro::Task<std::optional<QVariant>> {
        shownTitles.push_back(item.title);
        // The title is pushed before this check, so size 1 means the first showing. Closing with
        // an ActionResponse asks for the sheet again with that record.
        if (shownTitles.size() == 1) {
            ActionResponse edited = item;
            edited.title = QStringLiteral("Standup (moved)");
            co_return QVariant::fromValue(edited);
        }
        // A value that is not an ActionResponse ends the loop. Without this second outcome the
        // sheet would be opened again and again, and the flow would not finish.
        co_return QVariant(true);
    });
    auto flow = open(touched("event", {QStringLiteral("e1")}));
    ASSERT_TRUE(waitUntil([&] { return flow->done; }));
    EXPECT_EQ(shownTitles,
              (std::vector<QString>{QStringLiteral("Standup"), QStringLiteral("Standup (moved)")}));
}

TEST_F(ToolItemOpenerTest, ActionWithoutARegisteredSheetOpensTheReadOnlyFallback) {
    service.on("GET", api("/me/actions/x1"),
               ScriptedResponse::json(200, {{"type", "action"},
                                            {"id", "x1"},
                                            {"title", "Call the dentist"},
                                            {"category", "Health"},
                                            {"created_at", "2026-01-02T03:04:05Z"},
                                            {"due_date", 1767600000},
                                            {"description", "Ask about Tuesday"}}));
    auto flow = open(touched("action", {QStringLiteral("x1")}));
    // Waits for the sheet's content and not for the flow, which cannot finish while the sheet is
    // open.
    ASSERT_TRUE(waitUntil([&] {
        return view->currentModal() &&
               view->currentModal()->findChild<QWidget*>(QStringLiteral("toolItem.fallback"));
    }));
    const QStringList texts = textsIn(view->currentModal());
    EXPECT_TRUE(texts.contains(QStringLiteral("Call the dentist")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ask about Tuesday")));
    EXPECT_FALSE(flow->done) << "it waits for the sheet";
}

// The three contacts cover the choices for a tile's text: a phone number, an email address when
// there is no phone, and neither. The last also has an empty name, which is drawn as "Untitled".
TEST_F(ToolItemOpenerTest, SeveralContactsListInASheetTitledByTheActivity) {
    service.on("GET", api("/me/contacts/c1"),
               ScriptedResponse::json(
                   200, contact("c1", "Ann", json::array({{{"number", "+14155550100"}}}), json::array())));
    service.on("GET", api("/me/contacts/c2"),
               ScriptedResponse::json(200, contact("c2", "Bob", json::array(),
                                                   json::array({{{"address", "bob@example.com"}}}))));
    service.on("GET", api("/me/contacts/c3"),
               ScriptedResponse::json(200, contact("c3", "", json::array(), json::array())));
    auto flow = open(touched("contact", {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")}));
    // The sheet appears some time after the start, so list() has to be checked for null before its
    // phase is read.
    ASSERT_TRUE(waitUntil([&] { return list() && list()->phase() == ToolFoundItems::Phase::loaded; }));
    EXPECT_EQ(tileTitles(list()),
              (QStringList{QStringLiteral("Ann / +14155550100"), QStringLiteral("Bob / bob@example.com"),
                           QStringLiteral("Untitled")}));
    EXPECT_TRUE(textsIn(view->currentModal()).contains(QStringLiteral("Searched your contacts")))
        << "the sheet's title";
    // A tile opens the contact's editor above the sheet: the user sees the
    // editor, and back brings the sheet again as it was.
    QWidget* sheet = view->currentModal();
    static_cast<InteractiveSurface*>(list()->tiles()[0])->tap();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/contacts/edit"); }));
    // Lets pending events run after the route change, so that visibility and stacking are settled
    // before they are checked.
    QApplication::processEvents();
    EXPECT_EQ(view->currentModal(), nullptr);
    EXPECT_FALSE(sheet->isVisible());
    // Asks the window which widget lies at its centre. Visibility flags alone would not show
    // whether a scrim or the sheet still covers the editor.
    QWidget* atCentre = window.childAt(window.rect().center());
    ASSERT_NE(atCentre, nullptr);
    EXPECT_TRUE(view->currentPage() == atCentre || view->currentPage()->isAncestorOf(atCentre))
        << "the editor is on top, not the sheet or its scrim";
    EXPECT_FALSE(flow->done) << "the sheet is still open";
    ASSERT_TRUE(router.pop());
    QApplication::processEvents();
    // Compares the pointer kept from before the tap: the same sheet must come back, not a new one
    // that would have to load its items again.
    EXPECT_EQ(view->currentModal(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(list()->tiles().size(), 3);
}

// Covers three outcomes in turn: one failure fails the list, a retry draws what is left, and a
// list whose items are all gone still counts as loaded.
TEST_F(ToolItemOpenerTest, ListLeavesOutGoneItemsAndFailsAsAWhole) {
    service.on("GET", api("/me/contacts/c1"),
               ScriptedResponse::json(200, contact("c1", "Ann", json::array(), json::array())));
    service.on("GET", api("/me/contacts/c2"), ScriptedResponse::json(404, {{"error", "gone"}}));
    service.on("GET", api("/me/contacts/c3"), ScriptedResponse::json(500, {{"error", "down"}}));
    const QStringList ids{QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")};
    auto* items =
        place(new ToolFoundItems(QStringLiteral("contact"), ids, container->read(apiClientProvider)));
    EXPECT_EQ(items->phase(), ToolFoundItems::Phase::loading);
    ASSERT_TRUE(waitUntil([&] { return items->phase() != ToolFoundItems::Phase::loading; }));
    // Ann loaded and c2 is merely gone, yet the 500 for c3 decides the phase. A partial list would
    // hide that an item is missing for another reason than deletion.
    EXPECT_EQ(items->phase(), ToolFoundItems::Phase::failed);
    ASSERT_NE(items->retryButton(), nullptr);

    // Only c3 gets a new answer. c2 still returns 404, so the retry ends with two tiles, Ann and
    // Cy, in the order of the ids.
    service.on("GET", api("/me/contacts/c3"),
               ScriptedResponse::json(200, contact("c3", "Cy", json::array(), json::array())));
    static_cast<QPushButton*>(items->retryButton())->click();
    ASSERT_TRUE(waitUntil([&] { return items->phase() == ToolFoundItems::Phase::loaded; }));
    EXPECT_EQ(tileTitles(items), (QStringList{QStringLiteral("Ann"), QStringLiteral("Cy")}));

    service.on("GET", api("/me/contacts/c1"), ScriptedResponse::json(404, {{"error", "gone"}}));
    service.on("GET", api("/me/contacts/c3"), ScriptedResponse::json(404, {{"error", "gone"}}));
    items->reload();
    ASSERT_TRUE(waitUntil([&] { return items->phase() == ToolFoundItems::Phase::loaded; }));
    // With nothing left to list, the phase is loaded and not failed, since trying again would not
    // help. A message takes the place of the tiles.
    EXPECT_TRUE(items->tiles().isEmpty());
    ASSERT_NE(items->findChild<ElidedLabel*>(QStringLiteral("toolItem.gone")), nullptr);
}

TEST_F(ToolItemOpenerTest, ClosingTheSheetOrLosingTheRowEndsItsLoads) {
    for (const char* id : {"c1", "c2"}) {
        auto held = ScriptedResponse::json(200, contact(id, "Ann", json::array(), json::array()));
        // A held response keeps its request open, so the cancel has something to interrupt and
        // shows up at the service as a hang-up.
        held.hold = true;
        service.on("GET", api(std::string("/me/contacts/") + id), held);
    }
    auto flow = open(touched("contact", {QStringLiteral("c1"), QStringLiteral("c2")}));
    // Both requests must have arrived before the sheet closes, or fewer than two hang-ups could be
    // counted.
    ASSERT_TRUE(sawRequests("GET", api("/me/contacts/c1"), 1));
    ASSERT_TRUE(sawRequests("GET", api("/me/contacts/c2"), 1));
    ASSERT_NE(list(), nullptr);
    view->closeModal();
    EXPECT_TRUE(waitUntil([&] { return service.hangUps() == 2; })) << "both loads were hung up";
    EXPECT_TRUE(waitUntil([&] { return flow->done; }));

    // One item opened from a transcript row: the row's going ends its load.
    auto held = ScriptedResponse::json(200, event("e1", "Standup", 1767600000, false));
    held.hold = true;
    service.on("GET", api("/me/events/e1"), held);
    TranscriptToolActivity one = touched("event", {QStringLiteral("e1")});
    // Replaces the contact_search set by touched(), so that the row is built from a matching kind
    // and entity.
    one.kind = QStringLiteral("event_search");
    auto* row = place(new TranscriptToolActivityRow(one, container.get()));
    ASSERT_NE(row->openTarget(), nullptr);
    row->openTarget()->tap();
    ASSERT_TRUE(sawRequests("GET", api("/me/events/e1"), 1));
    // Deleting the row is the act under test: its task scope goes with it and cancels the token
    // that was handed to the load.
    delete row;
    // The count runs on through the test: two from the sheet's list and one from the row.
    EXPECT_TRUE(waitUntil([&] { return service.hangUps() == 3; }));
    // Lets go of what is still held and then settles, so that a late answer or error would have
    // had its chance to raise a toast before the check.
    service.releaseStalled();
    settle();
    EXPECT_TRUE(toastTexts().isEmpty()) << "an ended load reports nothing";
}

TEST_F(ToolItemOpenerTest, RetryKeepsTheKeyboardWhenTheListFailsAgain) {
    service.on("GET", api("/me/contacts/c1"), ScriptedResponse::json(500, {{"error", "down"}}));
    auto* items =
        place(new ToolFoundItems(QStringLiteral("contact"), {QStringLiteral("c1"), QStringLiteral("c2")},
                                 container->read(apiClientProvider)));
    ASSERT_TRUE(waitUntil([&] { return items->phase() == ToolFoundItems::Phase::failed; }));
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks below depend on this.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* first = items->retryButton();
    first->setFocus(Qt::TabFocusReason);
    // Space presses the focused button as a keyboard user would. A direct click() would leave the
    // path through the keyboard untested.
    QTest::keyClick(first, Qt::Key_Space);
    // The button goes away when loading starts, so the list itself takes the focus meanwhile.
    // Otherwise the focus would be lost or move elsewhere, and the new button could not get it
    // back.
    EXPECT_EQ(QApplication::focusWidget(), items) << "held by the list while it loads";
    ASSERT_TRUE(waitUntil([&] { return items->phase() == ToolFoundItems::Phase::failed; }));
    EXPECT_NE(items->retryButton(), first);
    EXPECT_EQ(QApplication::focusWidget(), items->retryButton());
}

TEST_F(ToolItemOpenerTest, LoadedItemsReadTheirTitlesAndTimes) {
    service.on("GET", api("/me/events/e1"),
               ScriptedResponse::json(200, event("e1", "Offsite", 1767657600, true)));
    // The objective is only spaces and the single target has no name, so the title falls through
    // both to the phone number.
    service.on("GET", api("/me/jobs/j1"),
               ScriptedResponse::json(
                   200, {{"job_id", "j1"},
                         {"created_at", "2026-01-02T03:04:05Z"},
                         {"updated_at", "2026-01-02T03:04:05Z"},
                         {"mission", {{"objective", "   "}}},
                         {"targets", json::array({{{"target_id", "t1"}, {"phone", "+14155550100"}}})}}));
    service.on("GET", api("/me/job-templates/tp1"), ScriptedResponse::json(200, {{"template_id", "tp1"}}));
    // The keys are capitalised in this response. The title is expected trimmed, and a time that
    // cannot be parsed leaves the item without one instead of failing the load.
    service.on("GET", api("/me/conversations/cv1"),
               ScriptedResponse::json(200, {{"Title", " Dentist "}, {"CreatedAt", "not a time"}}));

    const std::optional<ToolItem> offsite = load("event", "e1");
    ASSERT_TRUE(offsite);
    EXPECT_TRUE(offsite->allDay);
    EXPECT_EQ(toolItemSecondLine(view->currentPage(), *offsite), QStringLiteral("Jan 6, 2026"))
        << "date only";

    const std::optional<ToolItem> job = load("job", "j1");
    ASSERT_TRUE(job);
    EXPECT_EQ(job->title, QStringLiteral("+14155550100")) << "blank objective, nameless recipient";

    const std::optional<ToolItem> tpl = load("job_template", "tp1");
    ASSERT_TRUE(tpl);
    // The loader leaves a missing title empty. "Untitled" is put in where the item is drawn, as
    // the contact list test shows.
    EXPECT_TRUE(tpl->title.isEmpty());

    const std::optional<ToolItem> conversation = load("conversation", "cv1");
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->title, QStringLiteral("Dentist"));
    EXPECT_FALSE(conversation->when.has_value());

    EXPECT_FALSE(load("note", "n1").has_value()) << "an entity outside the six";
    // The entity is refused before any request is made, so an empty result here does not come from
    // a 404.
    EXPECT_EQ(service.count("GET", api("/me/notes/n1")), 0);
}

} // namespace
} // namespace velquin
