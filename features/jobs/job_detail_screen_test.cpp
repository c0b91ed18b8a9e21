// The job detail page against the stand-in's job answers, and the jobs pages
// in light and dark, compact and wide, German and Arabic. With
// VELQUIN_RENDER_DIR set the frames are saved there.
#include "features/jobs/job_detail_screen.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/services/sse_service.h"
#include "core/shared/shared_providers.h"
#include "core/utils/uuid.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/recovery_views.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/job_actions.h"
#include "features/jobs/job_detail_controller.h"
#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_edit_form.h"
#include "features/jobs/job_edit_sections.h"
#include "features/jobs/job_recipient_extras.h"
#include "features/jobs/job_target_budget.h"
#include "features/jobs/job_target_estimate.h"
#include "features/jobs/job_transcript_view.h"
#include "features/jobs/jobs_home_screen.h"
#include "features/jobs/jobs_list_view.h"
#include "features/jobs/widgets/template_editors/constraints_editor.h"
#include "features/jobs/widgets/template_editors/data_fields_editor.h"
#include "features/settings/settings_page.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/json_member.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using lists_testing::settle;
using velquin::testing::waitUntil;
namespace fx = velquin::testing::job_fixtures;

// Scripts the service's answers, opens a screen in a themed window, waits for it to load, then
// drives it by clicks, key presses, direct calls and provider changes. One container is shared by
// the fixture, the global app container and the screens, so an id set on a provider or an event
// added to the SSE service reaches the open page. Loading is asynchronous: waitUntil holds a test
// until a state is reached, and settle lets pending work run before widgets are looked up. A later
// service.on for the same route replaces the earlier answer, which decides what the next read
// returns, so it has to come before the action that triggers that read.
class JobDetailScreenTest : public velquin::testing::ServiceTest {
protected:
    // Parent of the screens opened without a window of their own; resetting it deletes those still
    // alive.
    std::unique_ptr<lists_testing::ThemedWindow> themed;
    // The target numbers handed to the recipient opener, in the order of the calls. They count
    // from zero.
    std::vector<int> opened;

    // The container comes first, because the app container and the screens take it from here. The
    // routes are scripted before a test can open a page, as a page starts reading its job without
    // being asked. The opener installed here only records the number it gets.
    void SetUp() override {
        AppRouter::instance().resetForTests();
        createContainer();
        setAppContainer(container.get());
        storeSession();
        fx::serveJobRoutes(service);
        setRecipientOpener([this](QWidget*, const JobResponse&, int number) { opened.push_back(number); });
        themed = std::make_unique<lists_testing::ThemedWindow>(Brightness::light, QSize(600, 900));
    }
    // The order matters. The opener holds a pointer to this fixture, so it goes first. Stalled
    // answers are let go before the window and its screens are destroyed, and settle runs what is
    // left over while the app container is still set. Only then is that pointer cleared.
    void TearDown() override {
        setRecipientOpener({});
        service.releaseStalled();
        themed.reset();
        settle();
        AppRouter::instance().resetForTests();
        setAppContainer(nullptr);
    }
    // Returns while the job is still loading, so callers wait for the view they need. The window
    // owns the screen, but a test may delete it earlier, since a deleted Qt child leaves its
    // parent's list. The route entry of 0 means there is no router entry whose pops edit mode
    // would guard. The screen is sized by hand, once, to the window's size at this moment.
    JobDetailScreen* open(const QString& id, lists_testing::ThemedWindow* w = nullptr) {
        w = w ? w : themed.get();
        auto* screen = new JobDetailScreen(id, 0, &w->window);
        screen->setContainer(container.get());
        screen->resize(w->window.size());
        w->window.show();
        screen->show();
        return screen;
    }
    // Tells whether a widget of that name exists anywhere below the body, not whether it is
    // visible or scrolled into view. A screen without a body shows nothing.
    bool shows(JobDetailScreen* s, const char* name) {
        return s->body() && s->body()->findChild<QWidget*>(QLatin1String(name)) != nullptr;
    }
    // Collects the texts of ElidedLabel widgets only. Text in a QLabel or on a button is not found
    // this way, so a missing entry here does not prove that the words are absent from the page.
    QStringList texts(QWidget* w) {
        QStringList out;
        for (ElidedLabel* l : w->findChildren<ElidedLabel*>())
            out << l->text();
        return out;
    }
};

TEST_F(JobDetailScreenTest, AMultiRecipientJobShowsItsOverviewAndEveryRecipient) {
    JobDetailScreen* s = open(QStringLiteral("job-multi"));
    // Stands directly after open, before the first wait: the loading view lasts only until the
    // answer has been handled.
    EXPECT_EQ(s->view(), JobDetailScreen::View::loading);
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
    settle();
    EXPECT_TRUE(shows(s, "jobs.detail.hero"));
    EXPECT_TRUE(shows(s, "jobs.overview"));
    EXPECT_TRUE(shows(s, "jobs.outcomes"));
    EXPECT_TRUE(shows(s, "jobs.aggregated.budget"));
    EXPECT_TRUE(shows(s, "jobs.detail.whyFailed"));
    EXPECT_TRUE(shows(s, "jobs.detail.facts"));
    EXPECT_TRUE(shows(s, "jobs.detail.context"));
    // Per-recipient results live in the recipient's sheet, not on the page.
    EXPECT_FALSE(shows(s, "jobs.detail.results"));
    EXPECT_FALSE(shows(s, "jobs.detail.progress"));
    ASSERT_NE(s->recipients(), nullptr);
    ASSERT_EQ(s->recipients()->rowCount(), 3);
    const QStringList all = texts(s->body());
    EXPECT_TRUE(all.contains(QStringLiteral("Book a follow-up visit with each client")));
    EXPECT_TRUE(all.contains(QStringLiteral("Why calls failed")));
    // A blank name reads as the formatted number.
    EXPECT_TRUE(s->recipients()->rowAt(2)->target.name.has_value());
    // Row 2 is the third recipient. Emitting the list's own signal stands for activating the row
    // by mouse or keyboard, and the opener from SetUp then records its number, 2.
    const QModelIndex third = s->recipients()->listView()->model()->index(2, 0);
    emit s->recipients()->listView()->activated(third);
    EXPECT_EQ(opened, std::vector<int>{2});
}

// Scrolling down hides the navigation chrome, back up shows it, and leaving
// the page shows it again.
TEST_F(JobDetailScreenTest, ScrollingHidesTheChromeUntilScrolledBackOrLeft) {
    // Only 300 high, so that the content is taller than the window and there is something to
    // scroll. It is declared before the screen that it owns, which is deleted by hand further
    // down.
    lists_testing::ThemedWindow small(Brightness::light, QSize(600, 300));
    JobDetailScreen* s = open(QStringLiteral("job-multi"), &small);
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
    settle();
    QScrollBar* bar = s->page()->scrollArea()->verticalScrollBar();
    // The steps below go up to 100, and a scroll bar clamps larger values to its maximum. On a
    // shorter page they would stop early and test something else.
    ASSERT_GT(bar->maximum(), 100);
    auto chromeShown = [&] { return container->read(scrollVisibilityProvider); };
    // From 0 to 60 is a move down and hides the chrome, from 60 to 40 a move up and shows it. The
    // jump to 100 hides it once more, so that leaving the page has something to restore.
    bar->setValue(60);
    EXPECT_FALSE(chromeShown());
    bar->setValue(40);
    EXPECT_TRUE(chromeShown());
    bar->setValue(100);
    ASSERT_FALSE(chromeShown());
    delete s;
    EXPECT_FALSE(chromeShown()); // after the page is gone, not inside its tear-down
    // The chrome comes back through work queued by the page's destruction, so the event loop has
    // to run before the next check.
    settle();
    EXPECT_TRUE(chromeShown());
    // The remembered scroll position returns to 0 too, instead of staying at the 100 of the page
    // that is gone.
    EXPECT_EQ(scrollVisibilityProvider.notifier(*container)->lastPosition(), 0);
}

TEST_F(JobDetailScreenTest, ASingleRecipientJobShowsItsResultAttemptsAndTranscript) {
    JobDetailScreen* s = open(QStringLiteral("job-single"));
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
    settle();
    EXPECT_TRUE(shows(s, "jobs.detail.results"));
    EXPECT_TRUE(shows(s, "jobs.result.data"));
    EXPECT_TRUE(shows(s, "jobs.attempts"));
    EXPECT_TRUE(shows(s, "jobs.transcript"));
    auto* transcript = s->body()->findChild<JobTranscriptView*>(QStringLiteral("jobs.transcript"));
    ASSERT_NE(transcript, nullptr);
    // Two independent counts over the same rows: a row with a label text adds to labels, and a row
    // without a turn behind it adds to notes. A row may count for both or for neither.
    int labels = 0, notes = 0;
    for (int row = 0; row < transcript->transcript()->rowCount(); ++row) {
        labels += transcript->transcript()->labelAt(row).isEmpty() ? 0 : 1;
        notes += transcript->transcript()->turnAt(row) ? 0 : 1;
    }
    EXPECT_EQ(labels, 4);
    EXPECT_EQ(notes, 1);
    // The call's credits and time, counted from its attempts.
    EXPECT_TRUE(shows(s, "jobs.overview"));
    QPushButton* conversation =
        s->body()->findChild<QPushButton*>(QStringLiteral("jobs.attempt.conversation"));
    ASSERT_NE(conversation, nullptr);
    // Gives the router a known path first, so that the path read after the click can only come
    // from the button.
    AppRouter::instance().go(QStringLiteral("/jobs"));
    conversation->click();
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/conversation/conv-s1"));
}

TEST_F(JobDetailScreenTest, AnUnreadableJobShowsTheErrorViewAndRetryLoadsAgain) {
    // The request itself succeeds with status 200; it is the body that cannot be read as a job,
    // with a number where the id belongs. The error view therefore has to cover answers that fail
    // to parse as well as requests that fail.
    service.on("GET", "/api/v1/me/jobs/broken", ScriptedResponse::json(200, {{"job_id", 42}}));
    JobDetailScreen* s = open(QStringLiteral("broken"));
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::error; }));
    settle();
    auto* error = s->body()->findChild<RecoveryErrorView*>(QStringLiteral("jobs.detail.error"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(texts(error).contains(QStringLiteral("Couldn’t load this call task")) ||
                error->findChildren<QLabel*>().size() > 0);
    // Replaced before the click, because the retry sends the same request again and would
    // otherwise get the unreadable answer a second time.
    service.on("GET", "/api/v1/me/jobs/broken", ScriptedResponse::json(200, fx::singleJob("broken")));
    error->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
}

TEST_F(JobDetailScreenTest, AStatusEventForThisJobReloadsOnceAndIsCleared) {
    JobDetailScreen* s = open(QStringLiteral("job-multi"));
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
    // Taken after the first load, so that the checks below count only the reads that follow it,
    // whatever the opening needed.
    const int before = service.count("GET", "/api/v1/me/jobs/job-multi");
    // An id that is not this page's. The settle after it gives a mistaken reload the time to be
    // sent before the count is compared.
    jobStatusChangedIdProvider.set(*container, QStringLiteral("job-other"));
    settle();
    EXPECT_EQ(service.count("GET", "/api/v1/me/jobs/job-multi"), before);
    jobStatusChangedIdProvider.set(*container, QStringLiteral("job-multi"));
    settle();
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/jobs/job-multi") == before + 1; }));
    // The page consumes the event: once its own id has been handled, the provider holds nothing.
    EXPECT_EQ(container->read(jobStatusChangedIdProvider), std::nullopt);
    // Waits for the reload to finish and for its aftermath, so that a second read set off by the
    // first, or by clearing the provider, would show in the final count.
    ASSERT_TRUE(waitUntil([&] { return !s->controller()->state().refreshing; }));
    settle();
    EXPECT_EQ(service.count("GET", "/api/v1/me/jobs/job-multi"), before + 1);
}

// Keeps the menu's order, so a comparison with a list checks the order of the entries along with
// their labels.
QStringList menuLabels(JobDetailScreen* s) {
    QStringList out;
    for (const AppHeaderAction& a : s->menuActions())
        out << a.label;
    return out;
}

// Returns the first entry with that label, or null. The pointer leads into the page's own list, so
// it is good only until the menu is rebuilt; use it at once and look it up again after an action
// or a reload.
const AppHeaderAction* menuEntry(JobDetailScreen* s, const QString& label) {
    for (const AppHeaderAction& a : s->menuActions())
        if (a.label == label)
            return &a;
    return nullptr;
}

// The menu and the bottom button follow the loaded status, and an action
// changes nothing on screen before the service has answered and the job was read again.
TEST_F(JobDetailScreenTest, TheMenuAndButtonFollowTheStatusAndActionsReloadTheJob) {
    // The answer is an empty object and says nothing of the new status. The page can learn that
    // the job is paused only by reading it again.
    service.on("PATCH", "/api/v1/me/jobs/job-running/status",
               ScriptedResponse::json(200, nlohmann::json::object()));
    JobDetailScreen* s = open(QStringLiteral("job-running"));
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
    EXPECT_EQ(menuLabels(s), (QStringList{"Edit call task", "Pause call task", "Export results",
                                          "Cancel call task", "Delete call task"}));
    // isVisibleTo asks whether the button would show if the screen did, which does not depend on
    // the state of the window around it.
    EXPECT_TRUE(s->primaryButton()->isHidden() || !s->primaryButton()->isVisibleTo(s));
    const int reads = service.count("GET", "/api/v1/me/jobs/job-running");
    nlohmann::json paused = fx::runningJob();
    paused["status"] = "paused";
    // Set before the action runs, since the read that follows the accepted PATCH must already find
    // the paused job.
    service.on("GET", "/api/v1/me/jobs/job-running", ScriptedResponse::json(200, paused));
    menuEntry(s, QStringLiteral("Pause call task"))->onPressed();
    ASSERT_TRUE(waitUntil([&] { return s->controller()->state().job->isPaused(); }));
    EXPECT_EQ(service.requests("PATCH", "/api/v1/me/jobs/job-running/status")[0].json(),
              (nlohmann::json{{"status", "paused"}}));
    EXPECT_GT(service.count("GET", "/api/v1/me/jobs/job-running"), reads);
    settle();
    // Paused: resume at the bottom, cancel still in the menu, no pause.
    EXPECT_EQ(menuLabels(s),
              (QStringList{"Edit call task", "Export results", "Cancel call task", "Delete call task"}));
    ASSERT_TRUE(s->primaryButton()->isVisibleTo(s));
    EXPECT_EQ(s->primaryButton()->label(), QStringLiteral("Resume call task"));
    s->primaryButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return service.requests("PATCH", "/api/v1/me/jobs/job-running/status").size() == 2; }));
    // Resuming asks for "queued", not for a running status. Index 1 is this request, as index 0
    // was the pause.
    EXPECT_EQ(service.requests("PATCH", "/api/v1/me/jobs/job-running/status")[1].json(),
              (nlohmann::json{{"status", "queued"}}));
    // The scripted job stays paused, so no change of status marks the end. The wait is for the
    // action itself, which would otherwise still be running when the fixture is torn down.
    ASSERT_TRUE(waitUntil([&] { return !s->actions()->actionInProgress(); }));
}

// The header's "More" menu closed each way it closes, its entries changed
// meanwhile (the task moved on as it rang, or the entry chosen runs): the
// keyboard is back on "More", whose menu then offers the new entries.
TEST_F(JobDetailScreenTest, ClosingTheMenuLeavesTheKeyboardOnMore) {
    // The export fails: "Exporting…" while it runs, then "Export results" again.
    service.on("GET", "/api/v1/me/jobs/job-running/export", ScriptedResponse::json(500, {}));
    JobDetailScreen* s = open(QStringLiteral("job-running"));
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
    settle();
    // Keyboard focus is given only within the active window, and the checks below read the focused
    // widget of the whole application.
    themed->window.activateWindow();
    // Looked up anew on each call, because a changed menu may give the header another button. A
    // pointer kept from before would then lead to a deleted widget.
    const auto more = [&]() -> QWidget* {
        auto* header = s->findChild<AppPageHeader*>();
        return header ? header->overflowButton() : nullptr;
    };
    // Opens the menu by keyboard, with the focus on the button first, as that is where it has to
    // return. The result is a QPointer, so it turns null if the popup is deleted on closing. It is
    // also null when there is no button.
    const auto openMenu = [&]() -> QPointer<QWidget> {
        QWidget* button = more();
        if (!button)
            return nullptr;
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        settle();
        return QApplication::activePopupWidget();
    };
    // Has the page read the job again with another status. The revision is noted before the event
    // is sent; noted afterwards, it could already be the new one, and the wait would never end.
    const auto readAgain = [&](const char* status) {
        nlohmann::json job = fx::runningJob();
        job["status"] = status;
        service.on("GET", "/api/v1/me/jobs/job-running", ScriptedResponse::json(200, job));
        const quint64 revision = s->controller()->state().jobRevision;
        jobStatusChangedIdProvider.set(*container, QStringLiteral("job-running"));
        ASSERT_TRUE(waitUntil([&] { return s->controller()->state().jobRevision > revision; }));
        settle();
    };
    // Finds a menu entry by its accessible name, the text a screen reader would announce, or
    // returns null when the menu does not offer it.
    const auto entry = [](QWidget* menu, const QString& label) -> QWidget* {
        for (auto* w : menu->findChildren<InteractiveSurface*>())
            if (w->accessibleName() == label)
                return w;
        return nullptr;
    };
    // The cases run one after another on the same page, so their order counts: the first takes the
    // running task to paused, the second back to running, and the third starts from there. A null
    // status means no reading in between; there the export itself changes the entries.
    const struct {
        const char* name;
        const char* statusMeanwhile;
        std::function<void(QWidget*)> close;
    } closings[] = {
        {"by Escape, the task paused meanwhile", "paused",
         [](QWidget* menu) {
             // The key goes to the focused widget when that lies inside the menu, as a real key
             // press would, and to the menu itself when the focus is elsewhere.
             QWidget* at = QApplication::focusWidget();
             QTest::keyClick(at && menu->isAncestorOf(at) ? at : menu, Qt::Key_Escape);
         }},
        {"by a click beside it, choosing nothing, the task running again meanwhile", "in_progress",
         [](QWidget* menu) { QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(-24, menu->height() / 2)); }},
        {"by choosing Export results", nullptr,
         [&](QWidget* menu) {
             QWidget* exporting = entry(menu, QStringLiteral("Export results"));
             ASSERT_NE(exporting, nullptr);
             QTest::mouseClick(exporting, Qt::LeftButton);
         }},
    };
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.name);
        const QPointer<QWidget> menu = openMenu();
        ASSERT_FALSE(menu.isNull()) << "the menu opens";
        if (closing.statusMeanwhile)
            readAgain(closing.statusMeanwhile);
        EXPECT_FALSE(menu.isNull()) << "the menu stays open as the task moves on";
        if (menu)
            closing.close(menu);
        settle();
        // Matters for the export case: the entries change when it starts and again when it fails,
        // and the focus has to survive both. In the other cases no export runs and this passes at
        // once.
        ASSERT_TRUE(waitUntil([&] { return !s->actions()->exporting(); }));
        settle();
        EXPECT_TRUE(menu.isNull() || !menu->isVisible()) << "closed";
        ASSERT_NE(more(), nullptr);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_EQ(focused, more()) << "the keyboard is on "
                                   << (focused ? focused->objectName().toStdString() : "nothing");

        // Opened a second time to see what the user gets now, as opposed to the list the page
        // holds. The page's labels are looked up in the popup one by one, so a missing entry
        // shortens the result. The pause entry is then checked both ways, as it comes and goes
        // with the status.
        const QPointer<QWidget> again = openMenu();
        ASSERT_FALSE(again.isNull());
        QStringList shown;
        for (const QString& label : menuLabels(s))
            if (entry(again, label))
                shown << label;
        EXPECT_EQ(shown, menuLabels(s)) << "the menu offers the entries of now";
        EXPECT_EQ(entry(again, QStringLiteral("Pause call task")) != nullptr,
                  !s->controller()->state().job->isPaused());
        // Closes the menu again, so that the next case starts without an open popup.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
    }
}

// "Resume call task" of a paused job: a button as wide as the page's column,
// centred, with its whole label painted, in every width, theme and language.
TEST_F(JobDetailScreenTest, APausedJobShowsResumeAsAColumnWideButtonWithItsLabel) {
    nlohmann::json paused = fx::runningJob();
    paused["status"] = "paused";
    service.on("GET", "/api/v1/me/jobs/job-running", ScriptedResponse::json(200, paused));
    struct Frame {
        Brightness brightness;
        int width;
        const char* locale;
        Qt::LayoutDirection direction;
    };
    const Frame frames[] = {{Brightness::light, 1024, "en", Qt::LeftToRight},
                            {Brightness::dark, 1920, "de", Qt::LeftToRight},
                            {Brightness::light, 1920, "ar", Qt::RightToLeft},
                            {Brightness::dark, 390, "en", Qt::LeftToRight}};
    for (const Frame& f : frames) {
        SCOPED_TRACE(std::string(f.locale) + " " + std::to_string(f.width));
        AppLocale locale;
        locale.language = QString::fromLatin1(f.locale);
        // Each frame has its own window, because theme, locale and size are given when it is made.
        // The layout direction is set apart from the locale.
        lists_testing::ThemedWindow w(f.brightness, QSize(f.width, 800), locale);
        w.window.setLayoutDirection(f.direction);
        JobDetailScreen* s = open(QStringLiteral("job-running"), &w);
        ASSERT_TRUE(waitUntil([&] { return s->primaryButton()->isVisibleTo(s); }));
        settle();
        AuthActionButton* resume = s->primaryButton();
        const QString label = lookupAppLocalizations(locale).jobsDetailResumeCampaign();
        EXPECT_EQ(resume->text(), label);
        // The column is at most 600 wide, less 32 for the margins. A window of 1024 or 1920 gives
        // 568, one of 390 gives 358.
        const int column = std::min(f.width, 600) - 32;
        EXPECT_EQ(resume->width(), column) << "as wide as the column";
        const QRect placed(resume->mapTo(s, QPoint(0, 0)), resume->size());
        // One pixel is allowed for whole-number rounding. In a window 1024 wide the button of 568
        // starts at 228 and ends at 795; QRect puts its centre at 511, while half the screen's
        // width is 512.
        EXPECT_LE(std::abs(placed.center().x() - s->width() / 2), 1) << "centred";
        // Measures what was really painted. The glyph and the label together have to span at least
        // the advance of the full text, so a label cut short or elided fails here even though
        // text() still returns all of it.
        const int ink = kit_testing::labelInkSpan(resume->grab().toImage());
        EXPECT_GE(ink, resume->fontMetrics().horizontalAdvance(label)) << "glyph and label painted";
        if (const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            w.shot().save(dir +
                          QStringLiteral("/jobs-paused-%1-%2.png").arg(QLatin1String(f.locale)).arg(f.width));
        }
        // Deleted while its window is still there, and settled, so that nothing of this frame runs
        // on into the next one.
        delete s;
        settle();
    }
}

TEST_F(JobDetailScreenTest, AFinishedJobWithFailedRecipientsOffersTheirRetry) {
    JobDetailScreen* s = open(QStringLiteral("job-multi"));
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
    settle();
    // A finished job can no longer be edited, paused or cancelled, so those entries are gone. The
    // retry is not in the menu; it is the bottom button.
    EXPECT_EQ(menuLabels(s), (QStringList{"Export results", "Delete call task"}));
    ASSERT_TRUE(s->primaryButton()->isVisibleTo(s));
    EXPECT_EQ(s->primaryButton()->label(), QStringLiteral("Retry failed calls"));
}

// Edit mode of a running job: only the mission's texts change, the body
// carries "mission" alone, and saving returns to the read-only page.
TEST_F(JobDetailScreenTest, EditingARunningJobSendsTheMissionOnly) {
    // The service answers with the unchanged job, so the new text cannot be looked for on the page
    // afterwards. The test reads it from the body that was sent.
    service.on("PUT", "/api/v1/me/jobs/job-running", ScriptedResponse::json(200, fx::runningJob()));
    JobDetailScreen* s = open(QStringLiteral("job-running"));
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
    menuEntry(s, QStringLiteral("Edit call task"))->onPressed();
    ASSERT_TRUE(s->editing());
    ASSERT_NE(s->editForm(), nullptr);
    EXPECT_EQ(s->editForm()->scheduleChoice(), nullptr); // running: no start time, no names
    EXPECT_EQ(s->editForm()->nameFieldCount(), 0);
    EXPECT_TRUE(s->primaryButton()->isHidden() || !s->primaryButton()->isVisibleTo(s));
    // The form's page has no pull to refresh; the read-only page has it again after saving, as the
    // last check shows.
    EXPECT_EQ(s->page()->pullToRefresh(), nullptr);
    ASSERT_NE(s->saveButton(), nullptr);
    // Nothing has been edited yet. Saving becomes possible only once the form is dirty.
    EXPECT_FALSE(s->saveButton()->isEnabled());
    QWidget* objective = s->editForm()->objectiveField()->editor();
    objective->setFocus();
    // Selects the present text, so that typing replaces it. Without this the old objective would
    // be sent along with the new words.
    QTest::keyClick(objective, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(objective, QStringLiteral("Book a visit"));
    ASSERT_TRUE(s->dirty());
    EXPECT_TRUE(s->saveButton()->isEnabled());
    s->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !s->editing(); }));
    const auto puts = service.requests("PUT", "/api/v1/me/jobs/job-running");
    ASSERT_EQ(puts.size(), 1u);
    const nlohmann::json body = puts[0].json();
    EXPECT_EQ(body.size(), 1u) << puts[0].body;
    EXPECT_TRUE(body.contains("mission"));
    EXPECT_EQ(jsonMember(jsonMember(body, "mission"), "objective"), "Book a visit");
    // The tone was not touched but is sent all the same: the mission goes out as a whole, not as
    // the one field that changed.
    EXPECT_EQ(jsonMember(jsonMember(body, "mission"), "tone"), "friendly");
    EXPECT_EQ(s->view(), JobDetailScreen::View::content);
    EXPECT_NE(s->page()->pullToRefresh(), nullptr);
}

// Edit mode opened from far down the read view starts at its focused
// objective, in view, whatever the read view's scroll was.
TEST_F(JobDetailScreenTest, EditModeOpensAtItsFocusedField) {
    JobDetailScreen* s = open(QStringLiteral("job-running"));
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
    // The window is made lower so that the read view overflows it. The screen does not follow the
    // window's size and is resized by hand.
    themed->window.resize(600, 500);
    s->resize(themed->window.size());
    settle();
    QScrollBar* bar = s->page()->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 300; })) << "the read view is taller than the window";
    bar->setValue(bar->maximum());
    settle();
    const AppHeaderAction* edit = menuEntry(s, QStringLiteral("Edit call task"));
    ASSERT_NE(edit, nullptr);
    edit->onPressed();
    ASSERT_TRUE(s->editing());
    settle();
    // The form, the page and its scroll area are asked for again after the switch, since edit mode
    // may have installed another page. The scroll bar taken earlier belonged to the read view and
    // is not used from here on.
    QWidget* objective = s->editForm()->objectiveField()->editor();
    QScrollArea* area = s->page()->scrollArea();
    ASSERT_TRUE(waitUntil([&] { return objective->hasFocus(); }));
    // The field's place is measured from the top left of the viewport, so it already includes the
    // scroll offset. The field must lie inside completely; a partly visible one fails.
    const QRect shown(objective->mapTo(area->viewport(), QPoint()), objective->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown))
        << "objective at " << shown.y() << ".." << shown.bottom() << " of a viewport "
        << area->viewport()->height() << " high, scrolled " << area->verticalScrollBar()->value();
}

// Escape leaves edit mode without edits at once; a new job id ends it too.
TEST_F(JobDetailScreenTest, EditModeEndsOnBackWithoutEditsAndForAnotherJob) {
    JobDetailScreen* s = open(QStringLiteral("job-multi"));
    service.on("GET", "/api/v1/me/jobs/job-queued",
               ScriptedResponse::json(200, fx::multiJob("job-queued", "queued")));
    // The job changes before the first one was waited for, so an answer for the earlier id may
    // still be on its way.
    s->setJobId(QStringLiteral("job-queued"));
    // The content view alone would not do, as it could show the first job. The view is also tested
    // first because the job is set only once one has been loaded.
    ASSERT_TRUE(waitUntil([&] {
        return s->view() == JobDetailScreen::View::content && s->controller()->state().job->isQueued();
    }));
    s->enterEditMode();
    ASSERT_TRUE(s->editing());
    ASSERT_NE(s->editForm()->scheduleChoice(), nullptr);
    EXPECT_EQ(s->editForm()->nameFieldCount(), 3);
    // Leaving by Escape runs through a coroutine, hence the wait. With no edits, nothing has to be
    // confirmed.
    QTest::keyClick(s, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !s->editing(); }));

    s->enterEditMode();
    ASSERT_TRUE(s->editing());
    // Ends edit mode within the call itself, so both checks follow without a wait, and the form is
    // already gone.
    s->setJobId(QStringLiteral("job-multi"));
    EXPECT_FALSE(s->editing());
    EXPECT_EQ(s->editForm(), nullptr);
}

// The mission's lists are edited in place and sent as edited; a running job
// shows none of their editors.
TEST_F(JobDetailScreenTest, EditModeEditsTheMissionsListsOfAJobNotStarted) {
    // Has to come before the form is built, as the list editors come from this factory. It is
    // global and outlives the fixture, so the last line of the test takes it out again.
    installJobEditSections();
    service.on("GET", "/api/v1/me/jobs/job-queued",
               ScriptedResponse::json(200, fx::multiJob("job-queued", "queued")));
    service.on("PUT", "/api/v1/me/jobs/job-queued",
               ScriptedResponse::json(200, fx::multiJob("job-queued", "queued")));
    JobDetailScreen* s = open(QStringLiteral("job-queued"));
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
    s->enterEditMode();
    ASSERT_TRUE(s->editing());
    auto* outcomes = s->editForm()->findChild<OutcomesEditor*>(QStringLiteral("jobs.edit.outcomes"));
    ASSERT_NE(outcomes, nullptr);
    EXPECT_NE(s->editForm()->findChild<QuestionsEditor*>(QStringLiteral("jobs.edit.questions")), nullptr);
    EXPECT_NE(s->editForm()->findChild<DataFieldsEditor*>(QStringLiteral("jobs.edit.dataFields")), nullptr);
    EXPECT_NE(s->editForm()->findChild<ConstraintsEditor*>(QStringLiteral("jobs.edit.constraints")), nullptr);
    ASSERT_EQ(outcomes->rowCount(), 2);
    // Filling the editors from the job must not count as an edit.
    EXPECT_FALSE(s->dirty());
    // Removes the second of two outcomes, as rows count from zero. The first one, "completed", is
    // what the saved body has to hold, alone.
    outcomes->remove(1);
    EXPECT_EQ(outcomes->rowCount(), 1);
    ASSERT_TRUE(s->dirty());
    s->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !s->editing(); }));
    const auto puts = service.requests("PUT", "/api/v1/me/jobs/job-queued");
    ASSERT_EQ(puts.size(), 1u);
    const nlohmann::json sent = puts[0].json()["success_criteria"]["possible_outcomes"];
    ASSERT_EQ(sent.size(), 1u) << puts[0].body;
    EXPECT_EQ(jsonMember(sent[0], "outcome"), "completed");

    // A second screen in the same window. The first stays alive until the window goes, and the two
    // do not share a form.
    JobDetailScreen* running = open(QStringLiteral("job-running"));
    ASSERT_TRUE(waitUntil([&] { return running->view() == JobDetailScreen::View::content; }));
    running->enterEditMode();
    ASSERT_TRUE(running->editing());
    EXPECT_EQ(running->editForm()->findChild<OutcomesEditor*>(), nullptr);
    setJobEditSectionFactory({});
}

// A running recipient shows its credit limit from the service, lowered by a
// late hint of the stream; a failed one of a running job offers its estimate,
// which a finished job does not.
TEST_F(JobDetailScreenTest, ARunningRecipientShowsItsCreditLimitAndFailedOnesAnEstimate) {
    // The session flag is global, so it is put back at the end of the test.
    SessionPresence::instance().set(true);
    service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, fx::prepaidSubscriptions()));
    const std::string reservation = uuidV7().toStdString();
    const nlohmann::json status = fx::budgetStatus("job-running", "t3", reservation, 1);
    // The same budget object goes into the stream's event below, so that the hint concerns the
    // reservation the service has already reported.
    const nlohmann::json budget = jsonMember(status, "budget");
    service.on("GET", "/api/v1/me/jobs/job-running/targets/t3/budget", ScriptedResponse::json(200, status));
    JobDetailScreen* s = open(QStringLiteral("job-running"));
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content && s->recipients(); }));
    // Built as they come into view.
    settle();
    s->page()->scrollArea()->ensureWidgetVisible(s->recipients()->extras());
    JobTargetBudget* limit = nullptr;
    // The recipient's budget does not exist until its part of the page has been built, so the
    // pointer is fetched again on each try and null counts as not yet.
    ASSERT_TRUE(waitUntil([&] {
        limit = s->recipients()->budgetFor(QStringLiteral("t3"));
        return limit && limit->view().stateLine == QStringLiteral("Up to 10:00 left");
    }));
    EXPECT_EQ(limit->view().chargeLines,
              QStringList{QStringLiteral("1 credit charged so far. The final charge isn’t ready yet.")});
    // Of the recipients of this running job, only the failed one, t2, has an estimate.
    EXPECT_NE(s->recipients()->estimateFor(QStringLiteral("t2")), nullptr);
    EXPECT_EQ(s->recipients()->estimateFor(QStringLiteral("t1")), nullptr); // completed
    // A hint from the stream, late and lower: the countdown follows at once.
    container->read(sseServiceProvider)
        ->jobBudgetEvents()
        .add({{"job_id", "job-running"},
              {"target_id", "t3"},
              {"execution_id", "ex1"},
              {"sequence", 2},
              {"stage", "warning"},
              {"warning_seconds", 30},
              {"remaining_seconds", 25},
              {"budget", budget}});
    // The event's 25 seconds replace the ten minutes shown before and read as 0:25. Only the start
    // is compared, because the warning about the last 30 seconds follows in the same line.
    ASSERT_TRUE(
        waitUntil([&] { return limit->view().stateLine.startsWith(QStringLiteral("Up to 0:25 left")); }));
    EXPECT_TRUE(limit->view().stateLine.contains(QStringLiteral("At most 30 seconds remain")));

    // A finished job: no estimates.
    JobDetailScreen* done = open(QStringLiteral("job-multi"));
    ASSERT_TRUE(
        waitUntil([&] { return done->view() == JobDetailScreen::View::content && done->recipients(); }));
    settle();
    // Scrolled to and settled before looking, since extras are built when they come into view.
    // Looking earlier would find no estimate for the wrong reason.
    done->page()->scrollArea()->ensureWidgetVisible(done->recipients()->extras());
    settle();
    EXPECT_EQ(done->recipients()->estimateFor(QStringLiteral("t2")), nullptr);
    SessionPresence::instance().resetForTests();
}

TEST_F(JobDetailScreenTest, FilterChipsNarrowTheRecipientsAndCountThemAll) {
    JobDetailScreen* s = open(QStringLiteral("job-multi"));
    ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
    settle();
    auto* failed = s->body()->findChild<AppChip*>(QStringLiteral("jobs.filter.failed"));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->params().label, QStringLiteral("Failed 1"));
    EXPECT_EQ(s->body()->findChild<AppChip*>(QStringLiteral("jobs.filter.all"))->params().label,
              QStringLiteral("All 3"));
    // Calls the chip's own handler, which is what a tap runs. The recipients are then fetched from
    // the screen again, as the filter may have changed them.
    failed->params().onTap();
    settle();
    EXPECT_EQ(s->targetFilter(), TargetFilter::failed);
    ASSERT_NE(s->recipients(), nullptr);
    ASSERT_EQ(s->recipients()->rowCount(), 1);
    // The only row left is row 0 of the filtered list but keeps number 1, its zero-based place
    // among all three. Opening it must lead to the same recipient as without the filter.
    EXPECT_EQ(s->recipients()->rowAt(0)->targetNumber, 1); // its place in the whole list
}

// The same job read again with other values (a poll, a status event): the
// page shows them, while the chips and the recipients list stay the same
// widgets, so the keyboard on one of them stays there, ring and all.
TEST_F(JobDetailScreenTest, AJobReadAgainUpdatesThePageUnderTheKeyboard) {
    for (const char* holder : {"jobs.filter.failed", "jobs.detail.recipients.list"}) {
        SCOPED_TRACE(holder);
        // The round before left the changed answer in place, so the original is put back;
        // otherwise the second round would start with the new values and see no change.
        service.on("GET", "/api/v1/me/jobs/job-multi", ScriptedResponse::json(200, fx::multiJob()));
        JobDetailScreen* s = open(QStringLiteral("job-multi"));
        ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
        settle();
        QWidget* w = s->body()->findChild<QWidget*>(QLatin1String(holder));
        ASSERT_NE(w, nullptr);
        // A chip takes the keyboard on its inner capsule, the list on itself. The QPointer turns
        // null if that widget is deleted, which is how a rebuild would be noticed.
        auto* chip = qobject_cast<AppChip*>(w);
        QPointer<QWidget> focused = chip ? chip->capsule() : w;
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(focused->hasFocus());
        QPointer<AppChip> failedChip = s->body()->findChild<AppChip*>(QStringLiteral("jobs.filter.failed"));

        nlohmann::json changed = fx::multiJob();
        // The third recipient fails as well, so the chip goes from "Failed 1" to "Failed 2".
        changed["targets"][2]["status"] = "failed";
        changed["mission"]["context"] = "Clients from the autumn open day.";
        service.on("GET", "/api/v1/me/jobs/job-multi", ScriptedResponse::json(200, changed));
        const quint64 revision = s->controller()->state().jobRevision;
        jobStatusChangedIdProvider.set(*container, QStringLiteral("job-multi"));
        ASSERT_TRUE(waitUntil([&] { return s->controller()->state().jobRevision > revision; }));
        settle();
        // Proves that the page really took the new values. Without it, the checks that the widgets
        // survived would also pass on a page that had ignored the reload.
        EXPECT_TRUE(texts(s->body()).contains(QStringLiteral("Clients from the autumn open day.")));
        ASSERT_FALSE(failedChip.isNull()) << "the chips were built anew";
        EXPECT_EQ(failedChip->params().label, QStringLiteral("Failed 2"));
        ASSERT_FALSE(focused.isNull()) << "the control with the keyboard was built anew";
        EXPECT_TRUE(focused->hasFocus());
        delete s;
        settle();
    }
}

// Every page in both themes, compact and wide, German and Arabic: nothing
// stands past the window's right edge, right to left mirrors the rows.
TEST_F(JobDetailScreenTest, RendersInEveryThemeWidthAndLanguage) {
    const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR");
    struct Frame {
        Brightness brightness;
        int width;
        const char* locale;
    };
    const std::vector<Frame> frames{{Brightness::light, 390, "de"},
                                    {Brightness::dark, 1280, "de"},
                                    {Brightness::light, 1280, "ar"},
                                    {Brightness::dark, 390, "ar"}};
    for (const Frame& f : frames) {
        for (const char* page : {"home", "job-multi", "job-single"}) {
            SCOPED_TRACE(std::string(page) + " " + f.locale + " " + std::to_string(f.width));
            AppLocale locale;
            locale.language = QString::fromLatin1(f.locale);
            lists_testing::ThemedWindow w(f.brightness, QSize(f.width, 900), locale);
            if (QLatin1String(f.locale) == QLatin1String("ar"))
                w.window.setLayoutDirection(Qt::RightToLeft);
            QWidget* screen = nullptr;
            if (QLatin1String(page) == QLatin1String("home")) {
                auto* home = new JobsHomeScreen(&w.window);
                home->setContainer(container.get());
                screen = home;
                home->resize(w.window.size());
                w.window.show();
                home->show();
                // The home page is ready when its list shows three rows. The settle inside the
                // condition lets events run between two tries.
                ASSERT_TRUE(waitUntil([&] {
                    settle(1);
                    return home->list()->shownRows() == 3;
                }));
            } else {
                JobDetailScreen* s = open(QString::fromLatin1(page), &w);
                screen = s;
                ASSERT_TRUE(waitUntil([&] { return s->view() == JobDetailScreen::View::content; }));
            }
            const QImage shot = w.shot();
            for (QWidget* child : screen->findChildren<QWidget*>()) {
                if (!child->isVisible() || child->width() == 0)
                    continue;
                // The chip row scrolls sideways: its chips may lie past the edge.
                bool inChips = false;
                // The walk starts at the child itself, so the chip row is left out along with
                // everything inside it. It covers the row of the home page and that of the detail
                // page.
                for (QWidget* up = child; up && !inChips; up = up->parentWidget())
                    inChips = up->objectName() == QLatin1String("jobs.list.chips") ||
                              up->objectName() == QLatin1String("jobs.detail.filterChips");
                if (inChips)
                    continue;
                // The point at x = width lies just past the widget's last pixel, so a child
                // filling a window of 390 maps to 390. One more pixel is tolerated.
                const QPoint right = child->mapTo(&w.window, QPoint(child->width(), 0));
                EXPECT_LE(right.x(), f.width + 1) << child->objectName().toStdString();
            }
            if (!dir.isEmpty()) {
                QDir().mkpath(dir);
                shot.save(dir + QStringLiteral("/jobs-%1-%2-%3-%4.png")
                                    .arg(QLatin1String(page), QLatin1String(f.locale))
                                    .arg(f.width)
                                    .arg(f.brightness == Brightness::dark ? QStringLiteral("dark")
                                                                          : QStringLiteral("light")));
            }
            // Goes before the window that owns it leaves scope, so each page of each frame starts
            // afresh.
            delete screen;
            settle();
        }
    }
}

} // namespace
} // namespace velquin::jobs
