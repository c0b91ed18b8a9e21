/*
 * Drives a CreateJobScreen in a shown window against a scripted service and checks what the user
 * sees, what the controller holds and where the keyboard ends up. The fixture sets up container,
 * session, theme and texts, then waits until the controller is in editing mode, and the tests
 * start from there. They reach a state through the controller (open, update, setBulkText) or
 * through clicks and keys, then read back widgets found by type or object name. Page changes,
 * focus and service answers can arrive later from the event loop, so those checks poll with
 * waitUntil. A test that needs a differently built screen deletes the fixture's one and stores the
 * new one in the same member, which TearDown deletes.
 */
#include "features/jobs/create_job_screen.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/shared/shared_providers.h"
#include "core/storage/record_storage_test_support.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_test_support.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/dynamic_info_editor.h"
#include "features/jobs/job_goal_brief.h"
#include "features/jobs/variable_text_field.h"
#include "features/jobs/widgets/prepaid_notice.h"
#include "features/settings/ai_model_options.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/screen_rules.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"
#include "tools/testing/themed_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

// The window is a member and outlives TearDown, while the screen is its child and is deleted there
// by hand. The container and the scripted service come from the base class.
class CreateJobScreenTest : public velquin::testing::ServiceTest {
protected:
    velquin::testing::ScopedAppDataHome home;
    QWidget window;
    CreateJobScreen* screen = nullptr;
    // Calls are unavailable by default, so in these tests the launch button on the review page
    // stays disabled while the rest of the flow can be used.
    ServiceAvailability availability = ServiceAvailability::fromJson(Json{{"job_call", false}});

    void SetUp() override {
        clock.setAutoAdvance(true, 1000);
        // The override has to be in place before the screen exists. The lambda reads the member
        // each time the provider is built, so changing the member alone does not change a value
        // the provider has already handed out.
        createContainer({serviceAvailabilityProvider.overrideWith([this](Ref&) { return availability; })});
        // Only the raw pointer is handed over, so the global has to be cleared again before the
        // container goes away.
        setAppContainer(container.get());
        // The presence object is shared by the whole process. Without the reset, state from an
        // earlier test would still be there when this test stores its session.
        SessionPresence::instance().resetForTests();
        storeSession();
        service.on("GET", "/api/v1/me/job-templates",
                   ScriptedResponse::json(200, {{"templates", Json::array()}}));
        // Theme and texts are put on the window before the screen is placed in it, so the screen
        // does not start out with others and then switch.
        AppTheme::apply(&window, AppTheme::lightTheme());
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        auto* l = new QVBoxLayout(&window);
        // Built without a route entry (0), so it guards no router pops. It has no parent either
        // until the layout adds it, which makes the window its owner.
        screen = new CreateJobScreen;
        l->addWidget(screen);
        window.resize(800, 700);
        window.show();
        // controller() can still be null at first, hence the check before mode(). If the wait
        // fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(waitUntil(
            [&] { return screen->controller() && screen->controller()->mode() == CreateJobMode::editing; }));
    }
    void TearDown() override {
        // The screen goes first, while the app container is still set for whatever its destruction
        // touches. Deleting a child also takes it out of the window and its layout, so it is not
        // deleted twice.
        delete screen;
        setAppContainer(nullptr);
    }
};

TEST_F(CreateJobScreenTest, UnavailableCallsDisableOnlyTheLaunch) {
    EXPECT_TRUE(screen->unavailableNotice()->isVisibleTo(&window));
    EXPECT_EQ(screen->bottomButton()->label(), QStringLiteral("Review task"));
    EXPECT_TRUE(screen->bottomButton()->isEnabled());
    // Two recipients, because the launch label counts them: the same bottom button that read
    // "Review task" on the draft reads "Call 2 recipients" on the review page.
    screen->controller()->update([](CreateJobDraft& d) {
        d.targets = {{QStringLiteral("+14155550100")}, {QStringLiteral("+14155550101")}};
    });
    screen->controller()->open(TaskSection::review);
    EXPECT_EQ(screen->bottomButton()->label(), QStringLiteral("Call 2 recipients"));
    EXPECT_FALSE(screen->bottomButton()->isEnabled());
}

TEST_F(CreateJobScreenTest, BackFromASubPageOpensItsParent) {
    // The questions page sits two levels down, so leaving takes two steps: questions to plan, then
    // plan to draft. The first step calls attemptLeave() directly and the second presses Escape,
    // which shows that both take the same way.
    screen->controller()->open(TaskSection::questions);
    screen->attemptLeave();
    EXPECT_EQ(screen->controller()->section(), TaskSection::plan);
    QTest::keyClick(screen, Qt::Key_Escape);
    EXPECT_EQ(screen->controller()->section(), TaskSection::draft);
    EXPECT_EQ(screen->bottomButton()->label(), QStringLiteral("Review task"));
}

// Built unparented and placed in a window already shown, as the router opens
// it, the draft takes the keyboard in its objective.
TEST_F(CreateJobScreenTest, OpensWithTheKeyboardInTheObjective) {
    // Qt reports a focus widget only while one of the program's windows is active, so the focus
    // checks below would see null without this.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    // The fixture adds its screen before the window is shown. This test needs the opposite order,
    // so it starts again with a fresh screen in the visible window.
    delete screen;
    screen = new CreateJobScreen;
    window.layout()->addWidget(screen);
    ASSERT_TRUE(waitUntil(
        [&] { return screen->controller() && screen->controller()->mode() == CreateJobMode::editing; }));
    auto* objective = screen->findChild<QWidget*>(QStringLiteral("jobs.draft.objective"));
    ASSERT_NE(objective, nullptr);
    // Focus may sit on an editor inside the objective, not on the named widget itself, so being an
    // ancestor of the focused widget is enough.
    EXPECT_TRUE(waitUntil([&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && objective->isAncestorOf(focused);
    })) << "the keyboard is on "
        << velquin::testing::describe(QApplication::focusWidget()).toStdString();
}

// Each page change by the keyboard (Done, Escape) puts the keyboard on the
// new page's first control, never back on the window's first one.
TEST_F(CreateJobScreenTest, APageChangeByTheKeyboardStartsOnTheNewPagesFirstControl) {
    QApplication::setActiveWindow(&window);
    // Asks for page() on each call, because a change of section can replace the page and a stored
    // pointer would then refer to the old one.
    auto onPage = [&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && screen->page() && screen->page()->isAncestorOf(focused);
    };
    screen->controller()->open(TaskSection::questions);
    ASSERT_TRUE(waitUntil(onPage)) << "opened: its first field";
    // The bottom button belongs to the screen's bar and not to the page. Focus therefore has to
    // leave it for onPage to become true again after Return.
    screen->bottomButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen->bottomButton(), Qt::Key_Return);
    ASSERT_EQ(screen->controller()->section(), TaskSection::plan) << "Done goes up to the plan";
    EXPECT_TRUE(waitUntil(onPage)) << "the plan's first control";
    // The key goes to the focused control inside the page, not to the screen as in the simpler
    // back test, so Escape also has to work from there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_EQ(screen->controller()->section(), TaskSection::draft);
    EXPECT_TRUE(waitUntil(onPage)) << "the draft's first control";
}

// "Call yourself to test" under the draft: the phone glyph and the whole
// label, painted, whatever the bar's width was before it had its label.
TEST_F(CreateJobScreenTest, TheTestCallActionShowsItsLabelOnTheDraft) {
    AuthActionButton* test = screen->testCallButton();
    // A width above zero shows that the layout has run. Before that, the size comparisons and the
    // grabbed image would mean nothing.
    ASSERT_TRUE(waitUntil([&] { return test->isVisibleTo(&window) && test->width() > 0; }));
    QApplication::processEvents();
    EXPECT_EQ(test->text(), QStringLiteral("Call yourself to test"));
    EXPECT_GE(test->width(), test->sizeHint().width());
    const int label = test->fontMetrics().horizontalAdvance(test->text());
    // text() would be right even on a button that clips its label, so the painted image is
    // measured too, against the label's advance width in the button's own font.
    EXPECT_GE(kit_testing::labelInkSpan(test->grab().toImage()), label);
    // Questions lies below plan, and plan below draft, so two steps back are needed to return to
    // the draft.
    screen->controller()->open(TaskSection::questions);
    screen->controller()->backToParent();
    screen->controller()->backToParent();
    ASSERT_EQ(screen->controller()->section(), TaskSection::draft);
    QApplication::processEvents();
    EXPECT_EQ(test->text(), QStringLiteral("Call yourself to test")) << "and on coming back";
    EXPECT_GE(kit_testing::labelInkSpan(test->grab().toImage()), label);
}

TEST_F(CreateJobScreenTest, TypedNumbersEndInTheirNotices) {
    screen->controller()->open(TaskSection::people);
    screen->applySelection(QStringLiteral("+1 415 555 0100"), QStringLiteral("Ana"));
    EXPECT_EQ(screen->controller()->draft().targets.size(), 1u);
    // The same number without plus sign and country code: it is matched with the stored +1 415 555
    // 0100, so the duplicate notice appears instead of a second entry.
    screen->applySelection(QStringLiteral("4155550100"));
    EXPECT_TRUE(velquin::testing::shownNoticeMessages().contains(
        QStringLiteral("That number is already on the list")));
    // No digits at all, so nothing is added and Ana stays the only recipient.
    screen->applySelection(QStringLiteral("xyz"));
    EXPECT_EQ(screen->controller()->draft().targets.size(), 1u);
}

TEST_F(CreateJobScreenTest, ATemplatesObjectiveShowsItsTokensAsChipsThatOpenTheirValues) {
    JobTemplate chosen;
    chosen.name = QStringLiteral("Deliveries");
    MissionTemplate mission;
    // The objective holds two tokens, but only "store" is listed among the template's keys.
    // "first_name" has to become a chip all the same, which is why two chips are expected below.
    mission.objective = QStringLiteral("Confirm the delivery window at {{store}} with {{first_name}}");
    mission.dynamicInfoKeys = QStringList{QStringLiteral("store")};
    chosen.missionTemplate = mission;
    chosen.variables = {{QStringLiteral("store"), QStringLiteral("Store")}};
    screen->controller()->applyTemplate(chosen);
    // Only "store" gets a value. Its chip therefore reads "Main St", while the chip without a
    // value falls back to its label, "First name".
    screen->controller()->update([](CreateJobDraft& d) {
        d.variableValues.insert(QStringLiteral("store"), QStringLiteral("Main St"));
    });
    QApplication::processEvents();
    auto* brief = screen->findChild<JobGoalBrief*>();
    ASSERT_NE(brief, nullptr);
    ASSERT_TRUE(brief->isVisibleTo(&window));
    ASSERT_EQ(brief->chips().size(), 2);
    EXPECT_EQ(brief->plainText(), QStringLiteral("Confirm the delivery window at Main St with First name"));

    // Chips follow the order of the text, so index 1 is "first_name". Tapping it opens the details
    // page and leaves the key in the draft's focusKey, which tells that page which value was
    // meant.
    brief->chips()[1]->tap();
    EXPECT_EQ(screen->controller()->section(), TaskSection::details);
    EXPECT_EQ(screen->controller()->draft().focusKey, QStringLiteral("first_name"));
    screen->controller()->open(TaskSection::draft);
    QApplication::processEvents();
    // Going to the details page and back can rebuild the draft page, so the earlier pointer must
    // not be used any more and the brief is looked up again.
    brief = screen->findChild<JobGoalBrief*>();
    ASSERT_NE(brief, nullptr);
    // Edit turns the brief into the objective's field.
    brief->editButton()->click();
    EXPECT_TRUE(screen->controller()->editingObjective());
    EXPECT_FALSE(brief->isVisibleTo(&window));
}

// "Review task" from a scrolled draft without an objective: the field comes back into view and takes the
// focus.
TEST_F(CreateJobScreenTest, AMissingObjectiveBringsItsFieldBackAndFocusesIt) {
    // A low window makes the draft scroll. The recipient leaves the objective as the missing part,
    // so that is where the button has to lead.
    window.resize(800, 460);
    screen->controller()->update([](CreateJobDraft& d) { d.targets = {{QStringLiteral("+14155550100")}}; });
    auto* scroll = screen->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 100; })) << "the draft is taller than the window";
    // Scrolled to the end and with the focus on the button, both the view and the keyboard have to
    // move for the test to pass.
    bar->setValue(bar->maximum());
    screen->bottomButton()->setFocus();
    QTest::mouseClick(screen->bottomButton(), Qt::LeftButton);
    EXPECT_EQ(screen->controller()->section(), TaskSection::draft);
    EXPECT_TRUE(screen->controller()->objectiveError());
    auto* objective = screen->findChild<VariableTextField*>(QStringLiteral("jobs.draft.objective"));
    ASSERT_NE(objective, nullptr);
    ASSERT_TRUE(waitUntil([&] { return objective->editor()->hasFocus(); }));
    // It settles a tenth of the free room below the viewport's top (no header lies over this
    // page), or at the top of the page when that is as far as it goes.
    const auto top = [&] { return objective->mapTo(scroll->viewport(), QPoint()).y(); };
    // The free room is what the viewport has left beside the field. With a viewport of 300 and a
    // field of 100 it is 200, so the field should settle 20 below the top. It is measured anew on
    // each poll because the field's height may change while the page moves.
    const auto room = [&] { return scroll->viewport()->height() - objective->height(); };
    const auto settled = [&] {
        const int aligned = qRound(room() * 0.1);
        // The first case allows one pixel for rounding. The second covers a field near the start
        // of the page: with the bar at 0 it cannot be brought further down, so a top of 12 passes
        // where 20 was aimed for. A field taller than the viewport has no free room and never
        // counts as settled.
        return room() > 0 && (std::abs(top() - aligned) <= 1 || (bar->value() == 0 && top() <= aligned));
    };
    EXPECT_TRUE(waitUntil(settled, 10000))
        << top() << " of " << objective->height() << " in " << scroll->viewport()->height() << " at "
        << bar->value() << "/" << bar->maximum();
    QTest::keyClicks(objective->editor(), QStringLiteral("Confirm"));
    EXPECT_FALSE(screen->controller()->objectiveError()) << "typing clears the error";
}

// A value the send check finds missing is marked and takes the caret, not
// the first value of the page.
TEST_F(CreateJobScreenTest, AMissingValueTakesTheFocus) {
    // "clinic_name" comes first and has a value, "date" comes second and has none. A page that
    // simply focused its first field would therefore be caught.
    screen->controller()->update([](CreateJobDraft& d) {
        d.targets = {{QStringLiteral("+14155550100")}};
        d.objective = QStringLiteral("Ask {{clinic_name}} about {{date}}");
        d.variableKeys = {QStringLiteral("clinic_name"), QStringLiteral("date")};
        d.variableValues.insert(QStringLiteral("clinic_name"), QStringLiteral("North Clinic"));
    });
    screen->bottomButton()->setFocus();
    QTest::mouseClick(screen->bottomButton(), Qt::LeftButton);
    // With a value missing, the button leads to the details page instead of the review.
    ASSERT_TRUE(waitUntil([&] { return screen->controller()->section() == TaskSection::details; }));
    DynamicInfoEditor* editor = nullptr;
    // The editor is looked up on each poll, since it appears with the new page, and its field for
    // "date" must exist before the pointer is used.
    ASSERT_TRUE(waitUntil([&] {
        editor = screen->findChild<DynamicInfoEditor*>();
        return editor && editor->fieldFor(QStringLiteral("date"));
    }));
    AppTextField* date = editor->fieldFor(QStringLiteral("date"));
    ASSERT_TRUE(waitUntil([&] { return date->editor()->hasFocus(); }))
        << "focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("nothing"));
    EXPECT_FALSE(editor->fieldFor(QStringLiteral("clinic_name"))->editor()->hasFocus());
    QTest::keyClicks(date->editor(), QStringLiteral("Friday"));
    EXPECT_EQ(screen->controller()->draft().variableValues.value(QStringLiteral("date")),
              QStringLiteral("Friday"));
}

TEST_F(CreateJobScreenTest, TheVoiceRowNamesTheModelAndVoiceOnceTheCatalogueIsIn) {
    auto* row = screen->findChild<AppListTile*>(QStringLiteral("jobs.draft.voice"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->params().subtitle, QStringLiteral("Professional")) << "no catalogue yet";
    // Scripted only now, after the screen was built, so the row above had nothing but the tone to
    // show. The selected "m1" resolves to "Swift" and its default voice "v1" to "Iris".
    service.on(
        "GET", "/api/v1/me/ai-models",
        ScriptedResponse::json(
            200,
            {{"selected", "m1"},
             {"options", Json::array({Json{
                             {"model", "m1"},
                             {"display_name", "Swift"},
                             {"default_voice", "v1"},
                             {"voices", Json::array({Json{{"name", "v1"}, {"display_name", "Iris"}}})}}})}}));
    // A route added later does not by itself change a result the provider already has.
    // Invalidating it makes it ask again.
    container->invalidate(aiModelOptionsProvider(QStringLiteral("job_call")));
    EXPECT_TRUE(waitUntil([&] {
        return row->params().subtitle == QStringLiteral("Professional · Swift · Iris");
    })) << row->params().subtitle.value_or(QString()).toStdString();
    // Only the first part of the subtitle comes from the draft. It is compared without waiting, so
    // the row has to be updated by the time update() returns.
    screen->controller()->update([](CreateJobDraft& d) { d.tone = QStringLiteral("friendly"); });
    EXPECT_EQ(row->params().subtitle, QStringLiteral("Friendly · Swift · Iris"));
}

// The draft with its voice row filled in, light and dark, compact and wide,
// German and Arabic: nothing stands past the window's sides and the rows
// mirror right to left. With VELQUIN_RENDER_DIR set the frames are saved.
TEST_F(CreateJobScreenTest, TheDraftRendersInEveryThemeWidthAndLanguage) {
    // The model name is longer than in the test above, which gives the subtitle more text to fit
    // into the narrow frames.
    service.on(
        "GET", "/api/v1/me/ai-models",
        ScriptedResponse::json(
            200,
            {{"selected", "m1"},
             {"options", Json::array({Json{
                             {"model", "m1"},
                             {"display_name", "Realtime Voice Pro"},
                             {"default_voice", "v1"},
                             {"voices", Json::array({Json{{"name", "v1"}, {"display_name", "Iris"}}})}}})}}));
    const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR");
    struct Frame {
        Brightness brightness;
        int width;
        const char* locale;
    };
    // Four frames stand in for all eight combinations: each language is seen in both themes and at
    // both widths, and each theme at both widths.
    for (const Frame& f : {Frame{Brightness::light, 390, "de"}, Frame{Brightness::dark, 1280, "de"},
                           Frame{Brightness::light, 1280, "ar"}, Frame{Brightness::dark, 390, "ar"}}) {
        SCOPED_TRACE(std::string(f.locale) + " " + std::to_string(f.width));
        // The old screen goes before theme, texts and direction change, so each frame shows a
        // screen built under its own settings and not one that was switched over.
        delete screen;
        AppTheme::apply(&window, AppTheme::forBrightness(f.brightness));
        installLocalizationScope(&window,
                                 lookupAppLocalizations(l10n::parseLocaleTag(QString::fromLatin1(f.locale))));
        const bool rtl = QLatin1String(f.locale) == QLatin1String("ar");
        window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        window.resize(f.width, 820);
        screen = new CreateJobScreen;
        window.layout()->addWidget(screen);
        ASSERT_TRUE(waitUntil(
            [&] { return screen->controller() && screen->controller()->mode() == CreateJobMode::editing; }));
        screen->controller()->update([](CreateJobDraft& d) {
            d.targets = {{QStringLiteral("+14155550100"), QStringLiteral("Ana")},
                         {QStringLiteral("+14155550101"), QStringLiteral("Ben")}};
            d.tone = QStringLiteral("empathetic");
        });
        auto* voice = screen->findChild<AppListTile*>(QStringLiteral("jobs.draft.voice"));
        ASSERT_NE(voice, nullptr);
        // The rest of the subtitle is translated, but the voice's name comes from the service and
        // reads the same in each language, so it tells that the catalogue is in.
        ASSERT_TRUE(waitUntil([&] { return voice->params().subtitle.value_or(QString()).contains("Iris"); }));
        QApplication::processEvents();
        QStringList outside;
        for (QWidget* w : window.findChildren<QWidget*>()) {
            // Hidden widgets and separate windows do not count, nor do the direct children of a
            // scroll area, such as its viewport. The content inside a viewport is still checked.
            if (!w->isVisible() || w->isWindow() || qobject_cast<QAbstractScrollArea*>(w->parentWidget()))
                continue;
            const QRect r(w->mapTo(&window, QPoint()), w->size());
            // QRect::right() is left + width - 1, so in a window 390 wide a flush widget ends at
            // 389 and anything up to 391 passes.
            if (r.left() < -1 || r.right() > window.width() + 1)
                outside << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') +
                               w->objectName();
        }
        // Comparing the list itself, not its size, lets a failure name the widgets that stick out.
        EXPECT_EQ(outside, QStringList());
        EXPECT_EQ(voice->subtitleLabel()->isRightToLeft(), rtl);
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // The name carries locale, width and theme, so the frames do not overwrite each other:
            // the first one is create-job-draft-de-390-light.png.
            window.grab().save(dir + QStringLiteral("/create-job-draft-%1-%2-%3.png")
                                         .arg(QLatin1String(f.locale))
                                         .arg(f.width)
                                         .arg(f.brightness == Brightness::dark ? "dark" : "light"));
        }
    }
}

// Numbers typed into the paste field read left to right in an Arabic window:
// the plus sign stays before the digits, on the left.
TEST_F(CreateJobScreenTest, NumbersTypedIntoThePasteFieldReadLeftToRightInArabic) {
    delete screen;
    // The program turns itself right to left in Arabic, not only its window.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // The direction belongs to the whole program and would carry over into later tests. The guard
    // puts it back even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    installLocalizationScope(&window, lookupAppLocalizations(l10n::parseLocaleTag(QStringLiteral("ar"))));
    window.setLayoutDirection(Qt::RightToLeft);
    screen = new CreateJobScreen;
    window.layout()->addWidget(screen);
    ASSERT_TRUE(waitUntil(
        [&] { return screen->controller() && screen->controller()->mode() == CreateJobMode::editing; }));
    screen->controller()->open(TaskSection::people);
    AppTextField* bulk = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        bulk = screen->findChild<AppTextField*>(QStringLiteral("jobs.people.bulk"));
        return bulk && bulk->isVisible();
    }));
    QPlainTextEdit* editor = bulk->plainTextEdit();
    ASSERT_NE(editor, nullptr);
    editor->setFocus(Qt::MouseFocusReason);
    const QString lines[] = {QStringLiteral("+14155550101"), QStringLiteral("+442079460000")};
    QTest::keyClicks(editor, lines[0]);
    // Return starts a new text block, so each number becomes a line of its own here and the
    // draft's text joins them with a newline.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, lines[1]);
    QApplication::processEvents();
    EXPECT_EQ(screen->controller()->draft().bulkText, lines[0] + QLatin1Char('\n') + lines[1]);
    // Where the caret stands before each line's first and after its last
    // character: the start of a number is on the left.
    const QTextDocument* document = editor->document();
    // Block i is line i, because the two numbers were typed in this order with a single Return
    // between them.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const QTextBlock block = document->findBlockByNumber(i);
        // The caret's x is taken at the start of the block and again at its end. If the line were
        // laid out right to left, the caret before the plus sign would stand at the right and
        // first would be the larger value.
        QTextCursor at(block);
        const int first = editor->cursorRect(at).center().x();
        at.movePosition(QTextCursor::EndOfBlock);
        const int last = editor->cursorRect(at).center().x();
        EXPECT_LT(first, last) << "reads \"" << lines[i].mid(1).toStdString() << "+\"";
    }
}

// A change elsewhere on the page shows the same rows again: they stay where the user scrolled them.
TEST_F(CreateJobScreenTest, PastedNumbersKeepTheirRowsWhileThePageChanges) {
    screen->controller()->open(TaskSection::people);
    // 42 lines in all: one good number, 40 that are no numbers, and the good number again in
    // another spelling. The first is accepted and gets no row, so 40 rejected lines and one
    // duplicate make 41 rows.
    QStringList pasted{QStringLiteral("+14155550100")};
    for (int i = 0; i < 40; ++i)
        pasted << QStringLiteral("bad %1").arg(i);
    pasted << QStringLiteral("+1 415 555 0100");
    screen->controller()->setBulkText(pasted.join(QLatin1Char('\n')));
    // While pasted text is waiting on the recipients page, the bottom button checks it and fills
    // bulkPreview.
    QTest::mouseClick(screen->bottomButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->controller()->bulkPreview().has_value(); }));
    auto* rejected = screen->findChild<QListView*>(QStringLiteral("jobs.people.rejected"));
    ASSERT_NE(rejected, nullptr);
    ASSERT_TRUE(waitUntil([&] { return rejected->model()->rowCount() == 41; }));
    const QAbstractItemModel* rows = rejected->model();
    // Each row shows the pasted text and keeps the reason under Qt::UserRole, while the accessible
    // text joins both with a newline. The "bad" lines take rows 0 to 39, and the duplicate comes
    // last at row 40.
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("bad 0"));
    EXPECT_EQ(rows->index(0, 0).data(Qt::UserRole).toString(),
              QStringLiteral("That isn’t a valid phone number. Check the digits or add the country code."));
    EXPECT_EQ(rows->index(40, 0).data(Qt::UserRole).toString(), QStringLiteral("Skipped 1 duplicate"));
    EXPECT_EQ(rows->index(40, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("+1 415 555 0100\nSkipped 1 duplicate"));

    // The bar has a range only once the rows are laid out. Scrolling earlier would leave the
    // position at 0, and the comparison at the end would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return rejected->verticalScrollBar()->maximum() > 0; }));
    rejected->verticalScrollBar()->setValue(rejected->verticalScrollBar()->maximum());
    const int scrolled = rejected->verticalScrollBar()->value();
    // The context has nothing to do with the list, but changing it updates the page. The list is
    // read afterwards through the same pointer, so the widget itself has to survive the update as
    // well as its scroll position.
    screen->controller()->update([](CreateJobDraft& d) { d.context = QStringLiteral("Mornings"); });
    QApplication::processEvents();
    EXPECT_EQ(rejected->model()->rowCount(), 41);
    EXPECT_EQ(rejected->verticalScrollBar()->value(), scrolled) << "the rows were not shown afresh";
}

} // namespace
} // namespace velquin::jobs
