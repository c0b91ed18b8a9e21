/*
 * Drives the action item editor through real key presses and mouse clicks against a scripted HTTP
 * service, then checks the request bodies, the editor's state and what its caller gets back. Sheet
 * tests start it through open() and find it again through editor(), which sees the topmost modal
 * only. Embedded tests construct the widget themselves with callbacks and keep their own pointer
 * to it. Building, saving and closing finish in later turns of the event loop, so nearly every
 * step is followed by a waitUntil before the next one relies on it.
 */
#include "features/dashboard/action_item_detail_sheet.h"

#include "core/api/api_client.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_test_support.h"
#include "features/auth/auth_action_button.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/signed_in_modal_fixture.h"
#include "tools/testing/test_support.h"
#include "tools/testing/time_zone_override.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

// The item that the edit tests start from. Expected PUT bodies repeat its category, actor and due
// date literally, so a change here has to be carried into those strings.
Json itemJson() {
    return Json{{"type", "action"},
                {"id", "a1"},
                {"title", "Call back"},
                {"category", "Sales"},
                {"actor", "Personal"},
                {"due_date", 1741391940}, // 2025-03-07 23:59 as wall-clock fields
                {"created_at", "2025-03-01T10:00:00Z"}};
}

// The editor as a sheet over a router view, against the stand-in service.
class ActionItemEditorTest : public velquin::testing::SignedInModalFixture {
protected:
    // The zone member is constructed before SetUp runs and destroyed after TearDown, so the whole
    // test, container included, lives in New York time.
    void SetUp() override {
        SignedInModalFixture::SetUp();
        clock.setAutoAdvance(true, 5000);
        createContainer();
    }
    // The result lives as long as the sheet: a test may end with it open.
    QCoro::Task<void> open(std::optional<ActionResponse> action,
                           std::shared_ptr<std::optional<std::optional<bool>>> out) {
        // Assigning the awaited optional engages the outer optional even when the inner one is
        // empty. So has_value() on the outer means the sheet has closed; the inner value then
        // tells a save or deletion (true) from a plain close (none). The shared pointer is taken
        // by value, which lets the suspended coroutine write to it after the test body has
        // returned.
        auto shown = showActionItemDetailSheet(page(), std::move(action));
        *out = co_await shown;
    }
    // Null when no modal is up, and also when another modal, such as the discard question, stands
    // above the sheet. Tests use that second case as the sign that the question has opened. An
    // embedded pane is not in a modal, so it is not found here.
    ActionItemDetailSheetContent* editor() const {
        QWidget* modal = view->currentModal();
        return modal ? modal->findChild<ActionItemDetailSheetContent*>() : nullptr;
    }
    void typeTitle(const QString& text) { typeTitleIn(editor(), text); }
    // Appends to the title instead of replacing it: the caret goes to the end first, so typing "
    // today" into "Call back" gives "Call back today". Both kinds of input are handled because the
    // two classes move their caret by different calls.
    void typeTitleIn(ActionItemDetailSheetContent* into, const QString& text) {
        AppTextField* field = into->titleField();
        QWidget* input = field->editor();
        input->setFocus();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(input)) {
            plain->moveCursor(QTextCursor::End);
        } else if (auto* line = qobject_cast<QLineEdit*>(input)) {
            line->end(false);
        }
        QTest::keyClicks(input, text);
    }
    // Gives an empty string when nothing was sent, so a missing request shows up as a failed
    // comparison rather than a read past an empty list. Bodies are compared as text, which makes
    // key order part of the expectation.
    std::string lastBody(const char* method, const char* path) const {
        const auto sent = service.requests(method, path);
        return sent.empty() ? std::string() : sent.back().body;
    }

    // Any zone away from UTC would do for the due time check. The item's 1741391940 is 23:59 read
    // as UTC but 18:59 in New York on that day, so an editor that converted through local time
    // would send a number shifted by five hours, 18000 seconds.
    velquin::testing::ScopedTimeZone zone{"America/New_York"};
};

TEST_P(ActionItemEditorTest, ClearingTheDueDateSavesOnceAndCloses) {
    service.on("PUT", "/api/v1/me/actions/a1", ScriptedResponse::json(200, Json::object()));
    auto result = std::make_shared<std::optional<std::optional<bool>>>();
    auto task = open(ActionResponse::fromJson(itemJson()), result);
    ASSERT_TRUE(waitUntil([&] { return editor() && editor()->isVisible(); }));
    // An untouched item offers nothing to save; clearing the due date below is the only edit, and
    // it alone has to enable the button.
    EXPECT_FALSE(editor()->saveButton()->isEnabled());
    ASSERT_NE(editor()->clearDueButton(), nullptr);
    QTest::mouseClick(editor()->clearDueButton(), Qt::LeftButton);
    ASSERT_TRUE(editor()->saveButton()->isEnabled());
    EXPECT_EQ(editor()->dueRow()->params().subtitle, QStringLiteral("No due date"));

    // Two clicks in one turn send one request.
    QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
    // No event loop turn runs between the two clicks, so the first save cannot have been answered
    // yet. The editor itself has to turn the second one away.
    QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(*result, std::optional<bool>(true));
    EXPECT_EQ(service.count("PUT", "/api/v1/me/actions/a1"), 1);
    // Clearing is sent as an explicit clear_due_date flag, with no due_date key beside it. The
    // title travels under the key "content".
    EXPECT_EQ(lastBody("PUT", "/api/v1/me/actions/a1"),
              R"({"category":"Sales","content":"Call back","actor":"Personal","clear_due_date":true})");
}

TEST_P(ActionItemEditorTest, AFailedSaveKeepsEveryValue) {
    service.on("PUT", "/api/v1/me/actions/a1",
               ScriptedResponse::json(500, Json{{"detail", "Internal error"}}));
    auto result = std::make_shared<std::optional<std::optional<bool>>>();
    auto task = open(ActionResponse::fromJson(itemJson()), result);
    ASSERT_TRUE(waitUntil([&] { return editor() && editor()->isVisible(); }));
    typeTitle(QStringLiteral(" today"));
    QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
    // The request is awaited before the saving flag. Waiting for the flag alone could succeed at
    // once, before any save had begun, and the checks after it would then prove nothing.
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", "/api/v1/me/actions/a1") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !editor()->state().saving; }));
    // The outer optional is still empty, so the sheet has stayed open after the refusal, with the
    // typed title, the due date and an enabled Save for another try.
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(editor()->state().title, QStringLiteral("Call back today"));
    EXPECT_TRUE(editor()->state().due.has_value());
    EXPECT_TRUE(editor()->saveButton()->isEnabled());
    // The wall-clock due time is sent back unchanged outside UTC.
    EXPECT_EQ(lastBody("PUT", "/api/v1/me/actions/a1"),
              R"({"category":"Sales","content":"Call back today","actor":"Personal","due_date":1741391940})");
}

TEST_P(ActionItemEditorTest, ANewItemNeedsATitleAndTakesTheFirstCachedCategory) {
    service.on("GET", "/api/v1/me/categories",
               ScriptedResponse::json(200, Json::array({"Leads", "Support"})));
    Json created = itemJson();
    created["id"] = "a2";
    service.on("POST", "/api/v1/me/actions", ScriptedResponse::json(201, created));
    // Reads the categories and waits for them before the editor opens. The row can then show
    // "Leads", the first of the two, as soon as the sheet is visible.
    container->read(categoriesProvider);
    ASSERT_TRUE(waitUntil([&] { return container->read(categoriesProvider).hasData(); }));

    auto result = std::make_shared<std::optional<std::optional<bool>>>();
    auto task = open(std::nullopt, result);
    ASSERT_TRUE(waitUntil([&] { return editor() && editor()->isVisible(); }));
    EXPECT_EQ(editor()->categoryRow()->params().subtitle, QStringLiteral("Leads"));
    // A new item has nothing to delete, so the button is never created; code that uses
    // deleteButton() has to allow for null.
    EXPECT_EQ(editor()->deleteButton(), nullptr);
    EXPECT_FALSE(editor()->saveButton()->isEnabled());
    // Three spaces count as an empty title. They stay in the field, so the next typing makes it "
    // Send the quote ", and the body below shows both ends trimmed on sending.
    typeTitle(QStringLiteral("   "));
    EXPECT_FALSE(editor()->saveButton()->isEnabled());
    typeTitle(QStringLiteral("Send the quote "));
    ASSERT_TRUE(editor()->saveButton()->isEnabled());
    QTest::mouseClick(editor()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    // With no default actor passed in, "Personal" is sent. A due date that was never set leaves
    // its key out altogether, unlike one that was cleared.
    EXPECT_EQ(lastBody("POST", "/api/v1/me/actions"),
              R"({"content":"Send the quote","category":"Leads","actor":"Personal"})");
}

TEST_P(ActionItemEditorTest, EscapeAsksBeforeDroppingChanges) {
    auto result = std::make_shared<std::optional<std::optional<bool>>>();
    auto task = open(ActionResponse::fromJson(itemJson()), result);
    ASSERT_TRUE(waitUntil([&] { return editor() && editor()->isVisible(); }));
    // One typed character is enough to make the editor dirty; a clean one would close on Escape
    // without asking.
    typeTitle(QStringLiteral("!"));
    ActionItemDetailSheetContent* shown = editor();
    QTest::keyClick(shown, Qt::Key_Escape);
    // The discard question stands above the editor; keeping on editing leaves it open.
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() && !editor(); }));
    // This Escape goes to the question, not to the editor, and answers it with "keep editing".
    // Comparing against the saved pointer afterwards proves that the same editor is back, with its
    // text, and not a new one.
    QTest::keyClick(view->currentModal(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return editor() == shown; }));
    EXPECT_FALSE(result->has_value());

    QTest::keyClick(shown, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() && !editor(); }));
    QPushButton* confirm = nullptr;
    for (QPushButton* b : view->currentModal()->findChildren<QPushButton*>()) {
        // The button is picked by its English label, so neither its position nor the number of
        // buttons in the question matters.
        if (b->text() == QStringLiteral("Discard")) {
            confirm = b;
        }
    }
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    // The outer optional is set and the inner one empty: the sheet closed without a result, and no
    // PUT was sent.
    EXPECT_FALSE((*result)->has_value());
    EXPECT_EQ(service.count("PUT", "/api/v1/me/actions/a1"), 0);
}

TEST_P(ActionItemEditorTest, EmbeddedARefusedDeleteReloadsTheLists) {
    service.on("DELETE", "/api/v1/me/actions/a1", ScriptedResponse::json(409, Json{{"detail", "Conflict"}}));
    service.on("GET", "/api/v1/me/actions/categorized", ScriptedResponse::json(200, Json::object()));
    service.on("GET", "/api/v1/me/actions", ScriptedResponse::json(200, Json{{"items", Json::array()}}));
    // Both lists have to exist before the count is taken, with one turn of the loop for whatever
    // they start on creation. Otherwise a first read could be mistaken for the reload that the
    // refusal causes.
    categorizedActionsProvider.notifier(*container);
    actionsFeedProvider.notifier(*container);
    QApplication::processEvents();
    const auto listReads = [this] {
        int reads = 0;
        for (const auto& r : service.requests()) {
            // The prefix matches the plain list and the categorized one alike, so one reload of
            // both adds two to the count. The comparison yields a bool, added as 0 or 1.
            reads += r.method == "GET" && r.path.rfind("/api/v1/me/actions", 0) == 0;
        }
        return reads;
    };
    const int readsBefore = listReads();

    int deleted = 0;
    // Declared before the params because onDeleted captures it by reference while it is still
    // null; it is filled in once the pane exists. As a QPointer it turns null when the pane is
    // destroyed, which the test checks later.
    QPointer<ActionItemDetailSheetContent> pane;
    ActionItemDetailParams params;
    params.action = ActionResponse::fromJson(itemJson());
    params.onSaved = [] {};
    params.onClose = [] {};
    // The actions screen drops the pane at once.
    params.onDeleted = [&deleted, &pane] {
        ++deleted;
        // The pane is destroyed inside its own callback. Whatever the editor does after calling
        // onDeleted must therefore not touch its members.
        delete pane.data();
    };
    pane = new ActionItemDetailSheetContent(std::move(params), page());
    pane->show();
    // The delete button does not exist right after construction, so its appearance is the sign
    // that the pane has been built.
    ASSERT_TRUE(waitUntil([&] { return pane->deleteButton() != nullptr; }));
    pane->deleteAction();
    ASSERT_TRUE(waitUntil([&] { return view->currentModal() != nullptr; }));
    QPushButton* confirm = nullptr;
    for (QPushButton* b : view->currentModal()->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Delete action item")) {
            confirm = b;
        }
    }
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The DELETE outlives the pane; its refusal reads both lists again.
    ASSERT_TRUE(waitUntil([&] { return service.count("DELETE", "/api/v1/me/actions/a1") == 1; }));
    // The pane is told of the deletion although the service answers 409. Success is not a
    // condition for the callback; the lists are put right by reading them again.
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(pane.isNull());
    EXPECT_TRUE(waitUntil([&] { return listReads() >= readsBefore + 2; }, 2000));
    // Both reads answered before the service goes.
    EXPECT_TRUE(waitUntil([&] {
        return !categorizedActionsProvider.notifier(*container)->state().isLoading &&
               !actionsFeedProvider.notifier(*container)->state().isLoading &&
               !actionsFeedProvider.notifier(*container)->state().isRefreshing;
    }));
}

// The editor as the wide window's pane builds it (parentless, then placed
// with its Save alone at the end), saved from the keyboard and refused: Save
// paints its whole label again, at the width that holds it, and keeps the
// keyboard.
TEST_P(ActionItemEditorTest, TheEmbeddedSaveShowsItsLabelAndKeepsTheKeyboardAfterAFailedSave) {
    service.on("PUT", "/api/v1/me/actions/a1",
               ScriptedResponse::json(500, Json{{"detail", "Internal error"}}));
    ActionItemDetailParams params;
    params.action = ActionResponse::fromJson(itemJson());
    params.onSaved = [] {};
    params.onClose = [] {};
    params.onDeleted = [] {};
    auto* pane = new ActionItemDetailSheetContent(std::move(params));
    auto* host = new QWidget(page());
    auto* column = new QVBoxLayout(host);
    // Adding the pane to the layout makes host its parent, and host belongs to the page, so the
    // test does not delete either.
    column->addWidget(pane);
    host->setGeometry(0, 0, 700, 700);
    host->show();
    ASSERT_TRUE(waitUntil([&] { return pane->saveButton() && pane->saveButton()->isVisible(); }));
    typeTitleIn(pane, QStringLiteral(" today"));
    AuthActionButton* save = pane->saveButton();
    ASSERT_TRUE(save->isEnabled());
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return service.count("PUT", "/api/v1/me/actions/a1") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !pane->state().saving; }));
    // Lets pending layout and paint events run, so that the width and the grabbed image below
    // belong to the state after the failure.
    QApplication::processEvents();
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
    EXPECT_GE(save->width(), save->sizeHint().width());
    // The ink stops short of the advance by the glyphs' side bearings.
    EXPECT_GE(kit_testing::labelInkSpan(save->grab().toImage()),
              save->fontMetrics().horizontalAdvance(QStringLiteral("Save")) * 9 / 10)
        << "the label is painted whole";
    EXPECT_EQ(QApplication::focusWidget(), save) << "the failed save leaves the keyboard on Save";
}

// A title longer than a line opens on as many lines, inside its outline,
// and the rows under it start below it (the pane beside the list at 1024 px).
TEST_P(ActionItemEditorTest, ALongTitleOpensWholeInsideItsOutline) {
    Json item = itemJson();
    item["title"] = "Remind the Friday group of their fasting blood tests";
    ActionItemDetailParams params;
    params.action = ActionResponse::fromJson(item);
    params.onSaved = [] {};
    params.onClose = [] {};
    params.onDeleted = [] {};
    auto* pane = new ActionItemDetailSheetContent(std::move(params));
    auto* host = new QWidget(page());
    auto* column = new QVBoxLayout(host);
    column->addWidget(pane);
    // At 420 px the title needs more than one line; widening the host could fit it on one and make
    // the two-line check fail.
    host->setGeometry(0, 0, 420, 700);
    host->show();
    ASSERT_TRUE(waitUntil([&] { return pane->saveButton() && pane->saveButton()->isVisible(); }));
    QApplication::processEvents();
    AppTextField* title = pane->titleField();
    auto* editor = qobject_cast<QPlainTextEdit*>(title->editor());
    ASSERT_NE(editor, nullptr);
    const int line = QFontMetrics(editor->font()).lineSpacing();
    // The field fits its width a turn after it has one, and the pane after it.
    EXPECT_TRUE(waitUntil([&] {
        // All the geometry is tested in one condition because text, outline and field are resized
        // in separate turns. Each part has to fit within the one around it: the text inside the
        // box, the box above the decorator's lower edge, the decorator inside the field.
        return editor->height() >= 2 * line && title->decorator()->box().contains(editor->geometry()) &&
               title->decorator()->box().bottom() < title->decorator()->height() &&
               title->rect().contains(title->decorator()->geometry());
    })) << "two lines at this width, the outline round them and the field as tall as it";
    EXPECT_EQ(editor->verticalScrollBar()->maximum(), 0) << "nothing of it scrolled away";
    auto* category = pane->findChild<AppListTile*>(QStringLiteral("actionItem.category"));
    ASSERT_NE(category, nullptr);
    // Both points are mapped into the pane, since positions relative to different parents cannot
    // be compared. The title's point lies at its full height, just past its last pixel row, and
    // the comparison is strict, so the category row has to leave a gap.
    EXPECT_GT(category->mapTo(pane, QPoint(0, 0)).y(), title->mapTo(pane, QPoint(0, title->height())).y())
        << "the rows start below the field";
}

// The pane's editor follows a change of language: every text it set once
// and its rows, in Arabic, with what the user typed left as it was.
TEST_P(ActionItemEditorTest, TheEmbeddedEditorFollowsAChangeOfLanguage) {
    ActionItemDetailParams params;
    params.action = ActionResponse::fromJson(itemJson());
    params.onSaved = [] {};
    params.onClose = [] {};
    params.onDeleted = [] {};
    auto* pane = new ActionItemDetailSheetContent(std::move(params), page());
    pane->show();
    ASSERT_TRUE(waitUntil([&] { return pane->deleteButton() != nullptr; }));
    QWidget* input = pane->titleField()->editor();
    input->setFocus();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(input))
        plain->moveCursor(QTextCursor::End);
    // Typed but not saved before the switch, so an editor that reset its field from the original
    // item while translating would lose " soon" and fail the last check.
    QTest::keyClicks(input, QStringLiteral(" soon"));

    const AppLocalizations ar = lookupAppLocalizations(AppLocale{QStringLiteral("ar")});
    // Installed on the window, above the pane, which has to pick the change up by itself. Only the
    // heading is waited for; the other texts are checked straight after, so they have to change
    // along with it.
    installLocalizationScope(&window, ar);
    auto* heading = pane->findChild<QLabel*>(QStringLiteral("actionItem.heading"));
    ASSERT_NE(heading, nullptr);
    ASSERT_TRUE(waitUntil([&] { return heading->text() == ar.actionItemEditAction(); }));
    EXPECT_EQ(pane->findChild<QToolButton*>(QStringLiteral("actionItem.close"))->toolTip(), ar.commonClose());
    EXPECT_EQ(input->accessibleName(), ar.dashboardActionitemdetailsheetContentSection());
    EXPECT_EQ(pane->deleteButton()->accessibleName(), ar.actionItemDeleteConfirmAction());
    EXPECT_EQ(pane->saveButton()->label(), ar.commonSave());
    EXPECT_EQ(pane->categoryRow()->params().title, ar.jobsTemplateCategoryLabel());
    EXPECT_EQ(pane->dueRow()->params().title, ar.dashboardActionsscreenByDueDate());
    EXPECT_EQ(pane->actorRow()->params().title, ar.dashboardDashboardscreenByActor());
    // The stored actor "Personal" is shown through its translation, so a row that printed the raw
    // value would still read in English here.
    EXPECT_EQ(pane->actorRow()->params().subtitle,
              std::optional<QString>(ar.dashboardCalendareventdetailsheetActorPersonal()));
    EXPECT_EQ(pane->clearDueButton()->toolTip(), ar.actionItemClearDueDate());
    EXPECT_EQ(pane->state().title, QStringLiteral("Call back soon"));
    delete pane;
}

// Every test above runs twice, once in each theme, with the brightness as the fixture's parameter.
// Without this line the TEST_P bodies would not run at all.
INSTANTIATE_TEST_SUITE_P(Themes, ActionItemEditorTest,
                         ::testing::Values(Brightness::light, Brightness::dark));

} // namespace
} // namespace velquin
