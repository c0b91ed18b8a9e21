// The template list and editor as the program assembles them, against the
// stand-in: a built-in template copied, edited and saved under "Your
// templates"; duplicate and delete with a refused delete; a new template
// that needs a name.
#include "main/app_assembly.h"
#include "main/app_screens_test_fixture.h"

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/recovery_views.h"
#include "features/auth/auth_action_button.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/connected_tools/integration_tools_tile.h"
#include "features/jobs/edit_job_template_screen.h"
#include "features/jobs/job_templates_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "main/app_root.h"
#include "tools/testing/json_member.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"
#include "tools/testing/themed_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

// Drives the template list and the editor through the router with real clicks and key presses,
// while a scripted service answers and records each request. A test scripts a reply for a method
// and path, acts on a page, polls until the page has reacted, then checks both the widgets and the
// recorded bodies. Scripting the same method and path again changes the answer from there on, so a
// reply has to be set before the action that needs it. A single template's path is this one plus
// "/" and its id.
const std::string kTemplates = "/api/v1/me/job-templates";

// Serves both as a row of the list reply and as the reply for the single template. It carries a
// target_schema so that a test can show the editor's update leaves that key out.
Json builtIn() {
    return Json{{"template_id", "s1"},
                {"name", "Reminder"},
                {"is_system", true},
                {"icon", "passport"},
                {"target_schema", {{"fields", Json::array({Json{{"key", "phone"}}})}}},
                {"mission_template", {{"objective", "Remind {{name}}"}, {"tone", "warm"}}}};
}

// Starts from builtIn(), so the target_schema and mission_template are the same and only the id,
// name, icon and is_system differ. A copy therefore still has the tone "warm" until a test changes
// it.
Json userTemplate(const std::string& id, const std::string& name) {
    Json t = builtIn();
    t["template_id"] = id;
    t["name"] = name;
    t["is_system"] = false;
    t["icon"] = "pills";
    return t;
}

class JobTemplatesAssemblyTest : public testing::AppScreensTest {
protected:
    // The screens are installed and the replies scripted before the window is shown, so requests
    // made while the program starts already find their answers.
    void SetUp() override {
        installScreens();
        scriptSignedInAccount();
        // No test here picks a model, so an empty list is enough.
        service.on("GET", "/api/v1/me/ai-models", ScriptedResponse::json(200, {{"models", Json::array()}}));
        showSignedIn({1280, 800});
    }
    // Undoes SetUp from the top down: the widget tree goes first, and only then are the installed
    // screens put back.
    void TearDown() override {
        dropRoot();
        restoreScreens();
    }
    // Runs the pending events first, so a page just pushed or popped has had its turn. Pages that
    // are hidden but still in the tree are skipped. Gives null when no such page is visible, which
    // lets the tests poll with it for a page to open and also for one to close. The tree keeps
    // ownership of the result.
    template <typename S> S* shown() const {
        QApplication::processEvents();
        for (S* s : root->findChildren<S*>()) {
            if (s->isVisible())
                return s;
        }
        return nullptr;
    }
    // Goes to "/jobs" first so that the list has a page beneath it, then pushes the list and waits
    // until its first load has ended. A method that returns a value cannot use ASSERT, so a
    // timeout is recorded as a failure and the method still returns, possibly with null; callers
    // that use the result check it first.
    jobs::JobTemplatesScreen* openList(const Json& templates) {
        service.on("GET", kTemplates, ScriptedResponse::json(200, {{"templates", templates}}));
        router.go(QStringLiteral("/jobs"));
        router.push(QStringLiteral("/job-templates"));
        jobs::JobTemplatesScreen* list = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                list = shown<jobs::JobTemplatesScreen>();
                return list && list->loadedOnce();
            },
            15000));
        return list;
    }
    // Searches only the router's current modal, so a button of the same name elsewhere is not
    // picked up. Null means no dialog is open or it has no such button, so tests can wait on this
    // for a dialog to appear or to go.
    QPushButton* dialogButton(const char* name) {
        QWidget* modal =
            root->findChild<RouterView*>() ? root->findChild<RouterView*>()->currentModal() : nullptr;
        return modal ? modal->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    }
};

// Follows one copy through its whole life: the POST creates c1, the editor opens on c1, and the
// PUT goes to c1, while s1 is only read.
TEST_F(JobTemplatesAssemblyTest, ABuiltInTemplateIsCopiedEditedAndSavedUnderYourTemplates) {
    jobs::JobTemplatesScreen* list = openList(Json::array({builtIn()}));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->body(), jobs::JobTemplatesScreen::Body::list);
    ASSERT_TRUE(list->rowFor("s1"));
    EXPECT_EQ(list->rowFor("s1")->params().onTap, nullptr) << "a built-in row does nothing when pressed";

    service.on("GET", kTemplates + "/s1", ScriptedResponse::json(200, builtIn()));
    // The id in this reply is what the editor's path must end in. The name the program sends is
    // checked separately in the recorded request, since the reply would show "Copy of Reminder"
    // whatever was sent.
    service.on("POST", kTemplates, ScriptedResponse::json(201, userTemplate("c1", "Copy of Reminder")));
    list->copyAndEdit(jobs::JobTemplate::fromJson(builtIn()));
    jobs::EditJobTemplateScreen* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = shown<jobs::EditJobTemplateScreen>()) != nullptr; }));
    ASSERT_EQ(service.requests("POST", kTemplates).size(), 1u) << "the copy exists before the editor opens";
    EXPECT_EQ(wire::parse(service.requests("POST", kTemplates)[0].body)["name"], "Copy of Reminder");
    EXPECT_EQ(router.currentPath(), QStringLiteral("/job-templates/edit/c1"));
    EXPECT_TRUE(editor->isUpdate());
    EXPECT_EQ(editor->saveButton()->label(), QStringLiteral("Save template"));
    EXPECT_FALSE(editor->saveButton()->isEnabled()) << "nothing changed yet";

    // End puts the cursor behind the existing text, so the typed " v2" turns "Copy of Reminder"
    // into "Copy of Reminder v2" instead of landing at the front or replacing a selection.
    QTest::keyClick(editor->nameField()->lineEdit(), Qt::Key_End);
    QTest::keyClicks(editor->nameField()->lineEdit(), " v2");
    // The template starts with the tone "warm"; the chip at index 1 is the one that must give
    // "friendly" in the PUT body below.
    editor->toneChips()[1]->capsule()->tap();
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    // The reply repeats both edits, as a service that stored them would, so the row's title can be
    // checked after the save.
    Json saved = userTemplate("c1", "Copy of Reminder v2");
    saved["mission_template"]["tone"] = "friendly";
    service.on("PUT", kTemplates + "/c1", ScriptedResponse::json(200, saved));
    editor->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return shown<jobs::EditJobTemplateScreen>() == nullptr; }));
    const auto puts = service.requests("PUT", kTemplates + "/c1");
    ASSERT_EQ(puts.size(), 1u);
    const Json body = wire::parse(puts[0].body);
    EXPECT_EQ(jsonMember(body, "name"), "Copy of Reminder v2");
    EXPECT_EQ(jsonMember(jsonMember(body, "mission_template"), "tone"), "friendly");
    // These three were never touched in the editor, yet the update must send them as empty values.
    EXPECT_EQ(jsonMember(body, "ai_model"), "") << "an update always names the model, voice and tools";
    EXPECT_EQ(jsonMember(body, "ai_voice"), "");
    EXPECT_EQ(jsonMember(body, "mcp_server_selections"), Json::array());
    // The template does have a target_schema, so its absence here comes from the editor and not
    // from the test data.
    EXPECT_FALSE(body.contains("target_schema")) << "the editor leaves out what it does not edit";

    list = shown<jobs::JobTemplatesScreen>();
    ASSERT_TRUE(list);
    // The scripted list reply still holds s1 alone, so this row cannot come from reading the list
    // again; it has to come from the answers to the POST and the PUT.
    ASSERT_TRUE(list->rowFor("c1"));
    EXPECT_EQ(list->rowFor("c1")->params().title, QStringLiteral("Copy of Reminder v2"));
    EXPECT_TRUE(list->rowFor("s1")) << "the built-in template stays as it was";
}

// "Copy and edit" pressed by keyboard on the second built-in template: the
// copy's editor opens, and Escape comes back to the list's control standing
// where that Copy stood, though the list has gained a row under "Your
// templates" meanwhile, not to the header's New.
TEST_F(JobTemplatesAssemblyTest, EscapeFromACopysEditorComesBackToTheTemplatesCopy) {
    // With two built-in templates the pressed Copy is not the first one, so a return that merely
    // picks the first row's control would be noticed.
    Json second = builtIn();
    second["template_id"] = "s2";
    second["name"] = "Follow-up";
    jobs::JobTemplatesScreen* list = openList(Json::array({builtIn(), second}));
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->rowFor("s2"));
    auto* copy = list->rowFor("s2")->findChild<AuthActionButton*>(QStringLiteral("jobTemplates.copy"));
    ASSERT_TRUE(copy && copy->isVisible());
    service.on("GET", kTemplates + "/s2", ScriptedResponse::json(200, second));
    service.on("POST", kTemplates, ScriptedResponse::json(201, userTemplate("c2", "Copy of Follow-up")));
    copy->setFocus(Qt::TabFocusReason);
    // Taken before the press, because the new row moves the list's contents and the button's old
    // place could not be worked out afterwards.
    const QRect stood = shownPlace(copy);
    QTest::keyClick(copy, Qt::Key_Space);
    jobs::EditJobTemplateScreen* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = shown<jobs::EditJobTemplateScreen>()) != nullptr; }));
    // The Escape below is sent to whichever widget has the focus, so the focus must have arrived
    // in the editor first.
    ASSERT_TRUE(waitUntil([&] { return editor->isAncestorOf(QApplication::focusWidget()); }));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/job-templates"); }))
        << router.currentLocation().toStdString();
    list = shown<jobs::JobTemplatesScreen>();
    ASSERT_TRUE(list && list->rowFor("c2")) << "the copy is listed under Your templates";
    // Only feeds the failure message: it names the focused widget and its parent at the moment the
    // wait has given up.
    const auto name = [] {
        const QWidget* f = QApplication::focusWidget();
        return f ? (f->objectName() + (f->parentWidget() ? " in " + f->parentWidget()->objectName() : ""))
                       .toStdString()
                 : std::string("nothing");
    };
    // Climbs from the copy's row to the scroll area around it. The focus check below is limited to
    // that area, so a control outside the scrolled rows does not count. If there is no scroll area
    // the climb ends in null, which the assertion catches.
    QWidget* rows = list->rowFor("c2")->parentWidget();
    while (rows && !qobject_cast<QScrollArea*>(rows))
        rows = rows->parentWidget();
    ASSERT_TRUE(rows);
    EXPECT_TRUE(waitUntil(
        [&] {
            // The expected control is worked out anew at each poll, since the rows may still be
            // moving into place while the page settles.
            QWidget* f = QApplication::focusWidget();
            return f && rows->isAncestorOf(f) && f == nearestControl(rows, stood);
        },
        5000))
        << name();
}

TEST_F(JobTemplatesAssemblyTest, TheListShowsItsSkeletonUntilTheFirstRefreshEnds) {
    ScriptedResponse held =
        ScriptedResponse::json(200, {{"templates", Json::array({userTemplate("u1", "Mine")})}});
    // The answer is held back until releaseStalled(), so the loading state lasts as long as the
    // checks need and does not depend on timing.
    held.stall = true;
    service.on("GET", kTemplates, held);
    // openList() cannot be used here: it waits for the first load to end, which the held answer
    // prevents.
    router.go(QStringLiteral("/jobs"));
    router.push(QStringLiteral("/job-templates"));
    jobs::JobTemplatesScreen* list = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (list = shown<jobs::JobTemplatesScreen>()) != nullptr; }, 15000));
    // Once the request has been seen, the skeleton is being checked during a read and not merely
    // before one has begun.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kTemplates) >= 1; }));
    EXPECT_EQ(list->body(), jobs::JobTemplatesScreen::Body::skeleton);
    // Looks the widgets up afresh at each call and asks for a visible one, so it serves both to
    // wait for the skeleton and to show later that it has gone.
    const auto skeletonShown = [&] {
        for (QWidget* w : list->findChildren<QWidget*>(QStringLiteral("jobTemplates.skeleton"))) {
            if (w->isVisible())
                return true;
        }
        return false;
    };
    // A widget added to a shown page appears on the next turn of the event loop.
    EXPECT_TRUE(waitUntil(skeletonShown));
    EXPECT_EQ(list->body(), jobs::JobTemplatesScreen::Body::skeleton) << "still held";
    EXPECT_FALSE(list->loadedOnce());
    EXPECT_EQ(list->rowFor("u1"), nullptr);

    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return list->loadedOnce() && list->rowFor("u1") != nullptr; }, 15000));
    EXPECT_EQ(list->body(), jobs::JobTemplatesScreen::Body::list);
    EXPECT_FALSE(skeletonShown());
}

// A refresh that fails after a good one keeps the rows and puts the error panel above them.
TEST_F(JobTemplatesAssemblyTest, AFailedRefreshKeepsTheRowsUnderTheErrorPanel) {
    jobs::JobTemplatesScreen* list = openList(Json::array({userTemplate("u1", "Mine"), builtIn()}));
    ASSERT_TRUE(list && list->rowFor("u1"));
    EXPECT_EQ(list->errorPanel(), nullptr);
    // The next read of the list gets a 503, so any row still standing afterwards was kept from the
    // first answer.
    service.on("GET", kTemplates, ScriptedResponse::json(503, {{"error", "down"}}));
    list->refresh();
    ASSERT_TRUE(waitUntil([&] { return list->errorPanel() != nullptr; }, 15000));
    EXPECT_EQ(list->body(), jobs::JobTemplatesScreen::Body::list);
    ASSERT_TRUE(list->rowFor("u1"));
    ASSERT_TRUE(list->rowFor("s1"));
    // The panel can exist before it is shown and laid out; a turn of the event loop comes before
    // its visibility and position are measured.
    QApplication::processEvents();
    EXPECT_TRUE(list->errorPanel()->isVisible());
    EXPECT_TRUE(list->rowFor("u1")->isVisible());
    // Both edges are measured in the list's own coordinates. A panel at y 100 with height 80 ends
    // at 180, so the first row must start at 180 or lower; touching is allowed.
    const int panelBottom = list->errorPanel()->mapTo(list, QPoint(0, list->errorPanel()->height())).y();
    EXPECT_LE(panelBottom, list->rowFor("u1")->mapTo(list, QPoint()).y())
        << "the panel stands above the rows";

    // Its retry reads the list again; a good answer takes the panel away.
    service.on("GET", kTemplates, ScriptedResponse::json(200, {{"templates", Json::array({builtIn()})}}));
    auto* panel = qobject_cast<RecoveryErrorView*>(list->errorPanel());
    ASSERT_NE(panel, nullptr);
    QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
    // The new answer holds only s1. That u1 disappears shows the rows were really replaced, where
    // a panel that was only dismissed would leave them as they were.
    ASSERT_TRUE(
        waitUntil([&] { return list->errorPanel() == nullptr && list->rowFor("u1") == nullptr; }, 15000));
    EXPECT_TRUE(list->rowFor("s1"));
}

// The order matters: the copy u2 is made first, so that after the delete of u1 there is a row left
// to show that only the chosen one was removed.
TEST_F(JobTemplatesAssemblyTest, DuplicateAddsACopyAndARefusedDeleteKeepsTheRow) {
    jobs::JobTemplatesScreen* list = openList(Json::array({userTemplate("u1", "Mine")}));
    ASSERT_TRUE(list && list->rowFor("u1"));
    service.on("GET", kTemplates + "/u1", ScriptedResponse::json(200, userTemplate("u1", "Mine")));
    service.on("POST", kTemplates, ScriptedResponse::json(201, userTemplate("u2", "Copy of Mine")));
    list->duplicate(jobs::JobTemplate::fromJson(userTemplate("u1", "Mine")));
    // The list reply still names only u1, so this row comes from the answer to the POST.
    ASSERT_TRUE(waitUntil([&] { return list->rowFor("u2") != nullptr; }));
    EXPECT_TRUE(velquin::testing::shownNoticeMessages().contains(QStringLiteral("Template duplicated")));

    service.on("DELETE", kTemplates + "/u1", ScriptedResponse::json(500, {{"error", "down"}}));
    // This only opens the question; the DELETE follows once the dialog's confirm button is
    // pressed.
    list->confirmDelete(jobs::JobTemplate::fromJson(userTemplate("u1", "Mine")));
    ASSERT_TRUE(waitUntil([&] { return dialogButton("appDialogConfirm") != nullptr; }));
    QTest::mouseClick(dialogButton("appDialogConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return service.requests("DELETE", kTemplates + "/u1").size() == 1; }));
    // The request being recorded does not mean its answer has been handled. The notice does, and
    // only after it does checking that the row is still there prove anything. Just the start of
    // the message is compared.
    ASSERT_TRUE(waitUntil([&] {
        for (const QString& m : velquin::testing::shownNoticeMessages()) {
            if (m.startsWith(QStringLiteral("Couldn’t delete the template")))
                return true;
        }
        return false;
    }));
    EXPECT_TRUE(list->rowFor("u1")) << "the row stays";

    // The same steps with a 204 must now remove the row, which shows that the refusal left the
    // template deletable.
    service.on("DELETE", kTemplates + "/u1", ScriptedResponse::json(204, Json::object()));
    list->confirmDelete(jobs::JobTemplate::fromJson(userTemplate("u1", "Mine")));
    ASSERT_TRUE(waitUntil([&] { return dialogButton("appDialogConfirm") != nullptr; }));
    QTest::mouseClick(dialogButton("appDialogConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return list->rowFor("u1") == nullptr; }));
    EXPECT_TRUE(list->rowFor("u2"));
}

// Walks from a refused save to an accepted one in the same editor: blank name, error, typing, then
// the single POST.
TEST_F(JobTemplatesAssemblyTest, ANewTemplateNeedsANameAndItsBodyLeavesOutTheDefaults) {
    openList(Json::array());
    router.push(QStringLiteral("/job-templates/edit/x9"));
    jobs::EditJobTemplateScreen* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = shown<jobs::EditJobTemplateScreen>()) != nullptr; }));
    EXPECT_FALSE(editor->isUpdate()) << "without a template handed over the path id is not read";
    EXPECT_EQ(editor->saveButton()->label(), QStringLiteral("Create template"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());

    // A name of spaces alone counts as missing, so this press has to give the same error as an
    // empty field.
    QTest::keyClicks(editor->nameField()->lineEdit(), "   ");
    editor->saveButton()->click();
    EXPECT_EQ(editor->nameError(), QStringLiteral("Enter a template name"));
    EXPECT_TRUE(editor->nameField()->lineEdit()->hasFocus());
    QTest::keyClicks(editor->nameField()->lineEdit(), "Intake");
    EXPECT_FALSE(editor->nameError()) << "typing clears the error";
    // The refused press sent nothing, so the one POST awaited below can only belong to the second
    // press.
    EXPECT_TRUE(service.requests("POST", kTemplates).empty());

    service.on("POST", kTemplates, ScriptedResponse::json(201, userTemplate("n1", "Intake")));
    editor->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return service.requests("POST", kTemplates).size() == 1; }));
    const Json body = wire::parse(service.requests("POST", kTemplates)[0].body);
    // Compared exactly, so the spaces typed earlier must not reach the service.
    EXPECT_EQ(jsonMember(body, "name"), "Intake");
    // Nothing was chosen for these, so a new template's body lacks the keys altogether, whereas
    // the update in the first test sends them empty.
    EXPECT_FALSE(body.contains("ai_model"));
    EXPECT_FALSE(body.contains("ai_voice"));
    EXPECT_FALSE(body.contains("mcp_server_selections"));
    ASSERT_TRUE(waitUntil([&] { return shown<jobs::EditJobTemplateScreen>() == nullptr; }));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/job-templates"));
}

// The name field comes back into view over the motion duration, or at once under reduced motion.
TEST_F(JobTemplatesAssemblyTest, AMissingNameBringsTheFieldBackWithTheKitsMotion) {
    openList(Json::array());
    router.push(QStringLiteral("/job-templates/new"));
    jobs::EditJobTemplateScreen* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = shown<jobs::EditJobTemplateScreen>()) != nullptr; }));
    QScrollBar* bar = editor->scrollArea()->verticalScrollBar();
    // Waits for the layout and also makes sure of enough travel: with hardly any distance to
    // scroll, a moving bar might show no value between its two ends.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 200; })) << "the form is taller than the window";
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        // Lives for one pass of the loop, so the reduced-motion setting ends with that pass. The
        // first pass leaves it empty and runs with motion.
        std::optional<lists_testing::ScopedAppearance> appearance;
        if (reduced)
            appearance.emplace(lists_testing::reducedMotion());
        // The jump to the bottom comes before the watcher is connected, so it is not recorded as
        // one of the steps.
        bar->setValue(bar->maximum());
        const int from = bar->value();
        std::vector<int> seen;
        const QMetaObject::Connection watch =
            QObject::connect(bar, &QScrollBar::valueChanged, [&](int v) { seen.push_back(v); });
        editor->saveButton()->click();
        EXPECT_TRUE(editor->nameField()->lineEdit()->hasFocus());
        ASSERT_TRUE(waitUntil([&] { return bar->value() == 0; }, 10000)) << "the name sits at the top";
        // The watcher writes into a list that belongs to this pass, while the bar lives on into
        // the next one, so the connection must be cut before the list goes.
        QObject::disconnect(watch);
        // Only values strictly between the two ends count. From 400, the steps 250, 90, 0 are a
        // movement, while a lone 0 is a jump, which is what reduced motion must give.
        const bool between = std::any_of(seen.begin(), seen.end(), [&](int v) { return v > 0 && v < from; });
        EXPECT_EQ(between, !reduced) << seen.size() << " steps";
        EXPECT_TRUE(service.requests("POST", kTemplates).empty());
    }
}

// Tries both ways out of a changed editor, its own attemptLeave() and the router's pop(); each has
// to raise the question, and only confirming it closes the page.
TEST_F(JobTemplatesAssemblyTest, LeavingWithChangesAsksFirst) {
    openList(Json::array());
    router.push(QStringLiteral("/job-templates/new"));
    jobs::EditJobTemplateScreen* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = shown<jobs::EditJobTemplateScreen>()) != nullptr; }));
    QTest::keyClicks(editor->nameField()->lineEdit(), "Draft");
    editor->attemptLeave();
    ASSERT_TRUE(waitUntil([&] { return dialogButton("appDialogCancel") != nullptr; }));
    QTest::mouseClick(dialogButton("appDialogCancel"), Qt::LeftButton);
    // The first dialog must be gone before the pop, or the next wait could find the old dialog's
    // button and take it for a new question.
    ASSERT_TRUE(waitUntil([&] { return dialogButton("appDialogCancel") == nullptr; }));
    EXPECT_EQ(shown<jobs::EditJobTemplateScreen>(), editor) << "Keep editing stays";
    // With unsaved changes the pop does not close the editor by itself; the page goes after the
    // confirm below.
    router.pop();
    ASSERT_TRUE(waitUntil([&] { return dialogButton("appDialogConfirm") != nullptr; }));
    QTest::mouseClick(dialogButton("appDialogConfirm"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown<jobs::EditJobTemplateScreen>() == nullptr; }));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/job-templates"));
}

// The tools tile opens the picker as a page of its own; leaving it by Back keeps the choice.
TEST_F(JobTemplatesAssemblyTest, TheToolPickerOpensOverTheEditorAndBackKeepsTheChoice) {
    openList(Json::array());
    router.push(QStringLiteral("/job-templates/new"));
    jobs::EditJobTemplateScreen* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = shown<jobs::EditJobTemplateScreen>()) != nullptr; }));
    editor->openToolPicker();
    ASSERT_TRUE(waitUntil([&] { return shown<ConnectedToolsPickerScreen>() != nullptr; }));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/connected-tools"));
    router.pop();
    // Compared with the earlier pointer, not just with null: the editor beneath must be the same
    // page, still holding its form.
    ASSERT_TRUE(waitUntil([&] { return shown<jobs::EditJobTemplateScreen>() == editor; }));
    EXPECT_TRUE(editor->form().toolSelections.empty());
    EXPECT_FALSE(editor->isDirty());
}

// The editor opened by the list's New, its tools row reached by Tab and
// pressed by Enter: Escape from the picker comes back to the row, and the
// keyboard stays there once the page has settled.
TEST_F(JobTemplatesAssemblyTest, EscapeFromTheToolPickerComesBackToTheToolsRow) {
    openList(Json::array());
    auto* add = shown<jobs::JobTemplatesScreen>()->findChild<QWidget*>(QStringLiteral("jobTemplates.new"));
    ASSERT_TRUE(add);
    // The editor is opened by keyboard, so the focus it receives and later gives back follows the
    // keyboard's path throughout.
    add->setFocus(Qt::TabFocusReason);
    QTest::keyClick(add, Qt::Key_Return);
    jobs::EditJobTemplateScreen* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = shown<jobs::EditJobTemplateScreen>()) != nullptr; }));
    // The walk by Tab starts from here, so the name field must have the focus before the first key
    // is sent.
    ASSERT_TRUE(waitUntil([&] { return editor->nameField()->lineEdit()->hasFocus(); }));
    auto* tile = editor->findChild<IntegrationToolsTile*>(QStringLiteral("template-integration-tools"));
    ASSERT_TRUE(tile && tile->row());
    AppListTile* row = tile->row();
    // The limit ends the walk if Tab goes round without ever meeting the row; the assertion after
    // the loop then reports it.
    for (int i = 0; i < 100 && QApplication::focusWidget() != row; ++i) {
        // Sent to the window, not to a widget, so that Qt itself delivers the key to whatever has
        // the focus, as it does for a real key press.
        QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
        QApplication::processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), row) << "Tab reaches the tools row";
    QTest::keyClick(row, Qt::Key_Return);
    ConnectedToolsPickerScreen* picker = nullptr;
    // Being visible is not enough: the Escape below goes to the focused widget, which must already
    // be inside the picker.
    ASSERT_TRUE(waitUntil([&] {
        return (picker = shown<ConnectedToolsPickerScreen>()) &&
               picker->isAncestorOf(QApplication::focusWidget());
    }));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shown<jobs::EditJobTemplateScreen>() == editor; }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == row; }))
        << kit_testing::focusedControlName();
    // The condition is never true, so this simply runs the event loop for the full 500 ms and
    // gives any late change of focus the time to happen before the second check.
    waitUntil([] { return false; }, 500);
    EXPECT_EQ(QApplication::focusWidget(), row) << kit_testing::focusedControlName();
    // A row scrolled out of sight still counts as visible to Qt, but its visible region is empty.
    EXPECT_FALSE(row->visibleRegion().isEmpty()) << "the row is in view";
}

// Takes one tool from the service's answer through the picker and into the editor: the form, its
// changed state and the tile's summary must all show it.
TEST_F(JobTemplatesAssemblyTest, TheToolPickersDoneHandsTheChoiceToTheEditorsForm) {
    // One account with a single tool, so the expected result is exactly one selection with one
    // tool name.
    service.on(
        "GET", "/api/v1/me/mcp-tools",
        ScriptedResponse::json(200, {{"accounts", Json::array({{{"server_id", "srv-cal"},
                                                                {"name", "Calendar"},
                                                                {"tools", {{{"name", "list_events"}}}}}})}}));
    openList(Json::array());
    router.push(QStringLiteral("/job-templates/new"));
    jobs::EditJobTemplateScreen* editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = shown<jobs::EditJobTemplateScreen>()) != nullptr; }));
    auto* tile = editor->findChild<IntegrationToolsTile*>(QStringLiteral("template-integration-tools"));
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(tile->row(), nullptr);
    tile->row()->params().onTap();
    ConnectedToolsPickerScreen* picker = nullptr;
    // The choice below names the account and tool from the service's answer, so the picker must
    // have finished loading them.
    ASSERT_TRUE(
        waitUntil([&] { return (picker = shown<ConnectedToolsPickerScreen>()) && !picker->isLoading(); }));
    picker->setMode(QStringLiteral("srv-cal"), ToolPickerMode::choose);
    picker->toggleTool(QStringLiteral("srv-cal"), QStringLiteral("list_events"), true);
    // Done hands the choice over and closes the picker, so unlike the plain Back in the earlier
    // test the form ends up changed.
    picker->done();
    ASSERT_TRUE(waitUntil([&] { return shown<jobs::EditJobTemplateScreen>() == editor; }));
    ASSERT_EQ(editor->form().toolSelections.size(), 1u);
    EXPECT_EQ(editor->form().toolSelections[0].enabledToolNames, QStringList{QStringLiteral("list_events")});
    EXPECT_TRUE(editor->isDirty());
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    // The expected text is built from the program's own localized strings for "Calendar" and a
    // count of 1, so rewording them does not break the test.
    const QString summary = en.profileNumbersStatusPair(QStringLiteral("Calendar"), en.mcpServerToolCount(1));
    EXPECT_TRUE(waitUntil([&] { return tile->row()->subtitleLabel()->text() == summary; }))
        << tile->row()->subtitleLabel()->text().toStdString();
}

// Tab from the name field walks the form down in reading order, each stop
// once, and reaches Save below it, left to right and right to left. The AI
// model and voice fields are built after the form: Tab comes to them once, in
// their place.
TEST_F(JobTemplatesAssemblyTest, TabFromTheNameFieldReachesSave) {
    for (const char* tag : {"en", "ar"}) {
        // Set before the pages open, so the list and the editor are built in this language and its
        // direction.
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        openList(Json::array());
        auto* add =
            shown<jobs::JobTemplatesScreen>()->findChild<QWidget*>(QStringLiteral("jobTemplates.new"));
        ASSERT_TRUE(add) << tag;
        QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
        jobs::EditJobTemplateScreen* editor = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (editor = shown<jobs::EditJobTemplateScreen>()) != nullptr; }))
            << tag;
        QLineEdit* name = editor->nameField()->lineEdit();
        ASSERT_TRUE(waitUntil([&] { return name->hasFocus(); }))
            << tag << ": the name field takes the keyboard";
        // Positions are taken relative to the scrolled content. They stay the same when moving the
        // focus scrolls the form, which positions in the window would not.
        QWidget* form = editor->scrollArea()->widget();
        // Where a stop stands in the form, top to bottom.
        const auto inForm = [form](const QWidget* w) { return QRect(w->mapTo(form, QPoint()), w->size()); };
        QStringList walked;
        // Holds the starting field too, so a walk that comes round to the name field fails at once
        // instead of using up all 200 steps.
        QSet<QWidget*> seen{name};
        QRect last = inForm(name);
        for (int i = 0; i < 200 && QApplication::focusWidget() != editor->saveButton(); ++i) {
            QTest::keyClick(root->windowHandle(), Qt::Key_Tab);
            QApplication::processEvents();
            QWidget* now = QApplication::focusWidget();
            walked << (now ? now->metaObject()->className() + QStringLiteral(" ") + now->objectName()
                           : QStringLiteral("nothing"));
            const std::string path = walked.join(QStringLiteral(" -> ")).toStdString();
            ASSERT_TRUE(now && editor->isAncestorOf(now)) << tag << ": " << path;
            ASSERT_FALSE(seen.contains(now)) << tag << ": came round without Save: " << path;
            seen.insert(now);
            // Stops outside the form, such as Save, are not compared by height. Inside it, after a
            // field with top 100, a button spanning 110 to 129 passes because 129 is greater than
            // 100, while a stop ending at 59 has gone back up.
            if (form->isAncestorOf(now)) {
                // Beside the last one (a field's button) or below it, never above.
                EXPECT_GT(inForm(now).bottom(), last.top()) << tag << ": went back up: " << path;
                last = inForm(now);
            }
        }
        ASSERT_EQ(QApplication::focusWidget(), editor->saveButton())
            << tag << ": " << walked.join(QStringLiteral(" -> ")).toStdString();
        // Nothing was typed, so leaving raises no question. Waiting for the editor to go keeps the
        // next language's pass from finding this one.
        router.go(QStringLiteral("/jobs"));
        ASSERT_TRUE(waitUntil([&] { return !shown<jobs::EditJobTemplateScreen>(); })) << tag;
    }
}

} // namespace
} // namespace velquin
