/*
 * Checks the jobs list from its text helpers up to its painted pixels. The fixture runs real views
 * and a real notifier against a scripted service that answers by status filter and can hold an
 * answer back or fail it. A test sets its pages, shows a view, lets the event loop run with
 * settle() or waitUntil(), and then looks at rows, attach counts, recorded requests or a
 * screenshot. Pages have to be set before the request for them goes out, and the maps behind them
 * are changed only under the shared mutex.
 */
#include "features/jobs/jobs_list_view.h"

#include "core/auth/auth_tokens.h"
#include "core/i18n/formats.h"
#include "core/models/service_availability.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/shimmer.h"
#include "features/jobs/job_row_delegate.h"
#include "features/jobs/job_status_badge.h"
#include "features/jobs/jobs_home_screen.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace velquin::jobs {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using lists_testing::inkNear;
using lists_testing::over;
using lists_testing::settle;
using velquin::testing::waitUntil;

// Used both to register the handler and to count requests, so the two cannot drift apart.
const std::string kJobs = "/api/v1/me/jobs";

// The default locale resolves to English, the language of the texts expected below.
AppLocalizations english() {
    return lookupAppLocalizations(AppLocale{});
}

// Besides the known statuses the table has "Completed" with a capital and an empty status. Both
// must read as unknown, which fixes that matching is by exact case.
TEST(JobStatusTest, EveryStatusHasItsLabelToneAndGlyph) {
    const AppLocalizations t = english();
    struct Case {
        const char* status;
        const char* label;
        RichRowTone tone;
    };
    const std::vector<Case> cases{
        {"scheduled", "Scheduled", RichRowTone::neutral},
        {"queued", "Queued", RichRowTone::neutral},
        {"in_progress", "Calling", RichRowTone::tint},
        {"paused", "Paused", RichRowTone::warning},
        {"completed", "Completed", RichRowTone::success},
        {"partially_completed", "Partially completed", RichRowTone::warning},
        {"failed", "Failed", RichRowTone::error},
        {"cancelled", "Cancelled", RichRowTone::neutral},
        {"draft", "Draft", RichRowTone::neutral},
        {"Completed", "Unknown", RichRowTone::neutral},
        {"", "Unknown", RichRowTone::neutral},
    };
    // Eleven cases go in, but the last two share the glyph for unknown, which a set counts once.
    QSet<char16_t> glyphs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const QString status = QString::fromLatin1(c.status);
        EXPECT_EQ(jobStatusLabel(t, status), QString::fromUtf8(c.label));
        EXPECT_EQ(jobStatusTone(status), c.tone);
        glyphs.insert(jobStatusIcon(status));
    }
    // Nine statuses and the unknown one, each with a glyph of its own.
    EXPECT_EQ(glyphs.size(), 10);
}

// The first two cases have fewer than two targets and so no text, whatever the status. The two
// drafts with 3 targets differ only in the finished count, which alone turns "3 recipients" into
// "1 of 3 finished".
TEST(JobStatusTest, ProgressReadsAsACountUntilATargetFinished) {
    const AppLocalizations t = english();
    struct Case {
        const char* status;
        qint64 total, finished;
        const char* text;
        bool notStarted;
    };
    const std::vector<Case> cases{
        {"queued", 1, 0, "", true},
        {"scheduled", 0, 0, "", true},
        {"draft", 3, 0, "3 recipients", true},
        {"queued", 2, 0, "2 recipients", true},
        {"draft", 3, 1, "1 of 3 finished", false},
        {"in_progress", 3, 0, "0 of 3 finished", false},
        {"completed", 4, 4, "4 of 4 finished", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + std::to_string(c.finished) + "/" +
                     std::to_string(c.total));
        const QString status = QString::fromLatin1(c.status);
        EXPECT_EQ(jobNotStarted(status, c.finished), c.notStarted);
        EXPECT_EQ(jobProgressText(t, status, c.total, c.finished), QString::fromUtf8(c.text));
    }
}

// A slash or question mark in an id must not add a segment or start a query, and an id that cannot
// be a segment at all gives an empty location.
TEST(JobStatusTest, DetailLocationsKeepTheIdOneSegment) {
    EXPECT_EQ(jobDetailLocation(QStringLiteral("j1")), QStringLiteral("/job/j1"));
    EXPECT_EQ(jobDetailLocation(QStringLiteral("a/b?c")), QStringLiteral("/job/a%2Fb%3Fc"));
    EXPECT_TRUE(jobDetailLocation(QString()).isEmpty());
    EXPECT_TRUE(jobDetailLocation(QStringLiteral("..")).isEmpty());
}

// One job as the service sends it, with the creation time in seconds since the epoch. The default
// of one target means that no progress text is shown.
Json row(const std::string& id, const std::string& status, std::string objective = "Call", int total = 1) {
    return Json{{"job_id", id},           {"status", status},       {"created_at", 1767000000},
                {"objective", objective}, {"total_targets", total}, {"finished_targets", 0}};
}

class JobsListViewTest : public velquin::testing::ServiceTest {
protected:
    // Shared with the stand-in's handler, which may answer a late request
    // while the fixture is taken down.
    struct Pages {
        // The three collections are keyed by the request's status value; the empty string is the
        // request without a filter.
        std::map<std::string, Json> pages;
        std::set<std::string> held;
        std::set<std::string> failing;
        std::mutex mutex;
    };
    std::shared_ptr<Pages> state = std::make_shared<Pages>();
    // These references are short names for fields of the one shared struct. They rely on state
    // being declared above them, as members are initialised in that order.
    std::map<std::string, Json>& pages = state->pages;
    std::set<std::string>& held = state->held;
    std::set<std::string>& failing = state->failing;
    std::mutex& mutex = state->mutex;
    // Read whenever the overridden provider is built. A test that changes it after that has to
    // invalidate the provider as well.
    ServiceAvailability availability;
    std::unique_ptr<lists_testing::ThemedWindow> themed;

    void SetUp() override {
        AppRouter::instance().resetForTests();
        createContainer({serviceAvailabilityProvider.overrideWith([this](Ref&) { return availability; })});
        setAppContainer(container.get());
        storeSession();
        // The handler captures the shared pointer, not the fixture, so the pages live as long as
        // the handler does.
        service.onHandler("GET", kJobs, [s = state](const RecordedRequest& request) {
            std::lock_guard lock(s->mutex);
            const std::string status = request.queryValue("status").value_or("");
            // Failing is tested first: a status that is both failing and held gets its 500 at
            // once.
            if (s->failing.count(status))
                return ScriptedResponse::json(500, {{"error", "down"}});
            ScriptedResponse answer = ScriptedResponse::json(200, {{"jobs", s->pages[status]}});
            // The body is put together when the request arrives, so a later setPage() does not
            // change an answer already held back.
            answer.stall = s->held.count(status) > 0;
            return answer;
        });
        themed = std::make_unique<lists_testing::ThemedWindow>(Brightness::light, QSize(600, 700));
        // The process's first shown window makes the application active, which
        // refreshes every attached list: let that pass before a test attaches one.
        themed->window.show();
        // The result is not checked: where the application does not become active in time, the
        // test simply goes on.
        waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 2000);
    }
    // The window, and the views in it, are destroyed while the container still exists, because
    // each view detaches from its notifier in its destructor. settle() then lets pending events
    // run before the container pointer is cleared.
    void TearDown() override {
        service.releaseStalled();
        themed.reset();
        settle();
        AppRouter::instance().resetForTests();
        setAppContainer(nullptr);
    }
    // Leaving out hold also lifts an earlier hold on the same status.
    void setPage(const std::string& status, Json rows, bool hold = false) {
        std::lock_guard lock(mutex);
        pages[status] = std::move(rows);
        if (hold)
            held.insert(status);
        else
            held.erase(status);
    }
    // The hold is lifted first, so that requests made after the release are answered directly.
    void release(const std::string& status) {
        {
            // The inner block ends the lock before the service is told to send, as the handler
            // takes the same mutex.
            std::lock_guard lock(mutex);
            held.erase(status);
        }
        service.releaseStalled();
    }
    // Without an argument this counts only the requests that carry no status parameter, not all of
    // them: after one unfiltered and one "failed" request, requests() is 1 and so is
    // requests("failed").
    int requests(const std::optional<std::string>& status = std::nullopt) {
        int n = 0;
        for (const RecordedRequest& r : service.requests("GET", kJobs))
            n += r.queryValue("status") == status ? 1 : 0;
        return n;
    }
    // The same object the views use, since they look it up in the same container.
    std::shared_ptr<JobsListNotifier> notifier() { return jobsListProvider.notifier(*container); }
    // The window owns the view, so a test deletes it only when it wants to see the effect. The
    // container is set before show(), so that build() can find the notifier.
    JobsListView* show(JobsListViewParams params = {}) {
        auto* view = new JobsListView(std::move(params), &themed->window);
        view->setContainer(container.get());
        view->resize(themed->window.size());
        themed->window.show();
        view->show();
        return view;
    }
    // A window of another width, language and direction for the next view.
    void reopen(QSize size, const char* language = "en", Brightness brightness = Brightness::light) {
        // Assigning the new window destroys the former one together with any view still in it.
        themed = std::make_unique<lists_testing::ThemedWindow>(
            brightness, size, AppLocale{QString::fromLatin1(language), {}, {}});
        // The direction is set by hand, and Arabic is the only right to left language used here.
        if (QLatin1String(language) == QLatin1String("ar"))
            themed->window.setLayoutDirection(Qt::RightToLeft);
        themed->window.show();
    }
    // Uses the names given in rebuildChips(), with "all" for the chip without a key.
    AppChip* chip(JobsListView* view, const char* key) {
        return view->findChild<AppChip*>(QStringLiteral("jobs.list.chip.") + QLatin1String(key));
    }
};

TEST_F(JobsListViewTest, AttachesAfterTheFrameThenShowsSkeletonThenRows) {
    // The held answer keeps the first load open long enough to look at the skeleton.
    setPage("", Json::array({row("j1", "queued"), row("j2", "failed", "")}), /*hold=*/true);
    JobsListView* view = show();
    // Never while building: the attach waits for the end of the frame.
    EXPECT_EQ(notifier()->attachedCount(std::nullopt), 0);
    settle();
    EXPECT_EQ(notifier()->attachedCount(std::nullopt), 1);
    ASSERT_TRUE(waitUntil([&] { return requests() == 1; }));
    ASSERT_NE(view->list()->placeholder(), nullptr); // the skeleton
    EXPECT_FALSE(view->isReloadingBarShown());
    release("");
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 2; }));
    EXPECT_EQ(view->list()->placeholder(), nullptr);
    // An empty objective reads as untitled.
    const std::optional<RichRow> second = view->list()->model()->richRow(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title, QStringLiteral("Untitled call task"));
    EXPECT_EQ(second->badges.front().text, QStringLiteral("Failed"));
    // The count drops without settle(), because the destructor detaches directly.
    delete view;
    EXPECT_EQ(notifier()->attachedCount(std::nullopt), 0);
}

TEST_F(JobsListViewTest, ANewKeyKeepsTheLastRowsUnderTheBarUntilItsRowsArrive) {
    setPage("", Json::array({row("j1", "queued"), row("j2", "failed"), row("j3", "completed")}));
    setPage("failed", Json::array({row("j2", "failed")}), /*hold=*/true);
    JobsListView* view = show();
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 3; }));
    ASSERT_NE(chip(view, "failed"), nullptr);
    // Calls the chip's own handler, so the test takes the same way as a tap, through
    // selectStatus().
    chip(view, "failed")->params().onTap();
    settle();
    // The old key is released first, then the new one taken.
    EXPECT_EQ(notifier()->attachedCount(std::nullopt), 0);
    EXPECT_EQ(notifier()->attachedCount(QStringLiteral("failed")), 1);
    EXPECT_TRUE(view->isReloadingBarShown());
    // These are still the three unfiltered rows, although the wanted key is already "failed". The
    // held answer keeps the view in this state.
    EXPECT_EQ(view->shownRows(), 3);
    EXPECT_EQ(view->shownKey(), std::nullopt);
    release("failed");
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 1; }));
    EXPECT_FALSE(view->isReloadingBarShown());
    EXPECT_EQ(view->shownKey(), std::optional<QString>(QStringLiteral("failed")));
    EXPECT_TRUE(chip(view, "failed")->params().selected);
    EXPECT_FALSE(chip(view, "all")->params().selected);
}

TEST_F(JobsListViewTest, TwoViewsOnOneKeyShareOneLoad) {
    setPage("completed", Json::array({row("j3", "completed")}), /*hold=*/true);
    // Without chips the status filter is the key, so both views ask for the same list.
    JobsListView* home = show({.showFilters = false, .statusFilter = QStringLiteral("completed")});
    settle();
    JobsListView* actions = show({.showFilters = false, .statusFilter = QStringLiteral("completed")});
    settle();
    EXPECT_EQ(notifier()->attachedCount(QStringLiteral("completed")), 2);
    release("completed");
    ASSERT_TRUE(waitUntil([&] { return home->shownRows() == 1 && actions->shownRows() == 1; }));
    // The second view attached while the first one's answer was still held, and it joined that
    // load instead of starting another.
    EXPECT_EQ(requests("completed"), 1);
    delete actions;
    // Deleting one view gives back only its own attachment; the other keeps the list and its rows.
    EXPECT_EQ(notifier()->attachedCount(QStringLiteral("completed")), 1);
    EXPECT_EQ(home->shownRows(), 1);
}

TEST_F(JobsListViewTest, EmptyListsSayWhyAndShowAllClearsTheFilter) {
    setPage("", Json::array());
    setPage("scheduled", Json::array());
    // Set before the view is shown, so its first look at the availability already finds calls
    // switched off.
    availability = ServiceAvailability::fromJson(Json{{"job_call", false}});
    JobsListView* view = show();
    ASSERT_TRUE(waitUntil([&] { return view->emptyState() != nullptr; }));
    // The empty state is rebuilt as the load settles; between builds there is none.
    auto texts = [&] {
        // The empty state's texts may be in either kind of label, so both are collected and joined
        // for a simple search.
        QStringList out;
        if (!view->emptyState())
            return QString();
        for (QLabel* l : view->emptyState()->findChildren<QLabel*>())
            out << l->text();
        for (ElidedLabel* l : view->emptyState()->findChildren<ElidedLabel*>())
            out << l->text();
        return out.join(QLatin1Char('|'));
    };
    ASSERT_TRUE(waitUntil([&] { return texts().contains(QStringLiteral("No call tasks yet")); }));
    settle();
    // Waits because the message depends on the availability, which may arrive after the title is
    // already up.
    EXPECT_TRUE(waitUntil([&] {
        return texts().contains(QStringLiteral("Outgoing AI calls are temporarily unavailable."));
    })) << texts().toStdString();
    // Neither list has rows, so nothing is kept under the bar and the text changes from the
    // general one to the filtered one.
    view->selectStatus(QStringLiteral("scheduled"));
    ASSERT_TRUE(waitUntil([&] {
        settle(1);
        return view->emptyState() && texts().contains(QStringLiteral("No call tasks with this status"));
    }));
    QPushButton* showAll = nullptr;
    for (QPushButton* b : view->emptyState()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Show all"))
            showAll = b;
    ASSERT_NE(showAll, nullptr);
    // This click makes the view replace the empty state that holds the button, while the button's
    // handler is still running. It depends on fillEmpty() deleting the old widgets later, not at
    // once.
    showAll->click();
    settle();
    EXPECT_EQ(view->effectiveKey(), std::nullopt);
    EXPECT_TRUE(chip(view, "all")->params().selected);
}

TEST_F(JobsListViewTest, AFailedLoadShowsThePanelAndRetryLoadsAgain) {
    {
        // The handler reads this set under the same mutex.
        std::lock_guard lock(mutex);
        failing.insert("");
    }
    // The good page is in place from the start, so lifting the failure is all the retry needs.
    setPage("", Json::array({row("j1", "queued")}));
    JobsListView* view = show();
    ASSERT_TRUE(waitUntil([&] { return view->errorPanel() != nullptr; }));
    // With no rows loaded yet, the panel stands alone and the list is hidden.
    EXPECT_TRUE(view->list()->isHidden());
    {
        std::lock_guard lock(mutex);
        failing.clear();
    }
    view->errorPanel()->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 1 && !view->errorPanel(); }));
    // The failed load and the retry, with no further request in between.
    EXPECT_EQ(requests(), 2);
}

// A failure stays only until a later load succeeds, however that load
// comes: the list's refresh, a return to the list after a task, or a
// job_status event about a task the failed list lacked.
TEST_F(JobsListViewTest, AFailureTextGoesOnceALaterLoadSucceeds) {
    // The failure lasts until it is switched off again: every unfiltered request in between gets a
    // 500.
    const auto failNext = [&](bool fail) {
        std::lock_guard lock(mutex);
        if (fail)
            failing.insert("");
        else
            failing.clear();
    };
    // A panel must exist and be on screen, so one that is hidden and waiting for deletion does not
    // count.
    const auto errorShown = [](JobsListView* v) { return v->errorPanel() && v->errorPanel()->isVisible(); };
    setPage("", Json::array({row("j1", "queued"), row("j2", "calling")}));
    failNext(true);
    JobsListView* view = show();
    ASSERT_TRUE(waitUntil([&] { return errorShown(view); }));
    failNext(false);
    // The list's refresh (a pull, the window coming back to the front).
    velquin::testing::run(notifier()->refresh());
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 2; }));
    settle();
    EXPECT_FALSE(errorShown(view)) << "a failure text over rows that loaded since";

    // A failed reload with rows shown, then a task opened and left: its
    // upsert patches the rows, and the next load clears the failure.
    failNext(true);
    // Returns once the reload has ended. The failure arrives as state in the notifier's entry,
    // which is what the view draws from.
    velquin::testing::run(notifier()->reload(std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return errorShown(view); }));
    EXPECT_EQ(view->shownRows(), 2) << "the rows stay under a failed reload";
    failNext(false);
    JobSummary opened = JobSummary::fromJson(row("j2", "completed"));
    // Puts the changed job into the shared list without a request; the row count stays at 2
    // because its id is already there.
    notifier()->upsert(opened);
    velquin::testing::run(notifier()->refresh());
    settle();
    EXPECT_EQ(view->shownRows(), 2);
    EXPECT_FALSE(errorShown(view));
}

TEST_F(JobsListViewTest, ActivatingARowOpensItsDetailOverTheList) {
    // The slash in the id shows that the route is built by jobDetailLocation() and not by plain
    // joining.
    setPage("", Json::array({row("a/b", "queued")}));
    JobsListView* view = show();
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 1; }));
    const QModelIndex first = view->list()->listView()->model()->index(0, 0);
    // Emitting the signal directly keeps the test independent of which click or key activates a
    // row on the platform.
    emit view->list()->listView()->activated(first);
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/job/a%2Fb"));
}

TEST_F(JobsListViewTest, TheNewTaskButtonFollowsTheAvailability) {
    setPage("", Json::array());
    auto* home = new JobsHomeScreen(&themed->window);
    home->setContainer(container.get());
    home->resize(themed->window.size());
    themed->window.show();
    home->show();
    settle();
    // Nothing reported: offered.
    ASSERT_NE(home->newButton(), nullptr);
    EXPECT_EQ(home->newButton()->label(), QStringLiteral("New call task"));
    availability = ServiceAvailability::fromJson(Json{{"job_call", false}});
    // Changing the variable alone would go unnoticed; invalidating makes the override read it
    // again.
    container->invalidate(serviceAvailabilityProvider);
    settle();
    // The button is taken away rather than disabled, and the list beside it stays.
    EXPECT_EQ(home->newButton(), nullptr);
    EXPECT_FALSE(home->list()->list()->isHidden());
}

// As row(), but with a finished count, which the progress text needs.
Json job(const std::string& id, const std::string& status, const std::string& objective, int total,
         int finished) {
    Json j = row(id, status, objective, total);
    j["finished_targets"] = finished;
    return j;
}

// The list as one card: rounded at its outer corners, a divider indented at
// the start edge between rows; each row its title, then the status badge
// with the count (beside it where it fits, under it where not), then the
// date, and the chevron at the end. Wide and narrow, English, German and
// Arabic right to left, light and dark.
TEST_F(JobsListViewTest, RowsPaintAsOneCardWithTheirLinesInOrder) {
    struct Case {
        const char* language;
        int width;
        Brightness brightness;
        // Whether the count is expected on a line of its own under the badge at this width.
        bool countWraps;
    };
    // The wide cases leave room for badge and count side by side; at 250 the long "Partially
    // completed" badge pushes the count down.
    const std::vector<Case> cases{
        {"en", 1024, Brightness::light, false}, {"de", 1024, Brightness::dark, false},
        {"ar", 1024, Brightness::light, false}, {"en", 250, Brightness::light, true},
        {"ar", 250, Brightness::dark, true},
    };
    setPage("", Json::array({job("j1", "partially_completed", "Call the clinic", 4, 1),
                             job("j2", "queued", "", 3, 0), job("j3", "failed", "Ask for feedback", 1, 1)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.width));
        // Every case gets a fresh window, since language, direction and theme are fixed when the
        // window is made.
        reopen(QSize(c.width, 700), c.language, c.brightness);
        JobsListView* view = show();
        ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 3; }));
        settle();
        const bool rtl = QLatin1String(c.language) == QLatin1String("ar");
        ASSERT_EQ(view->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        QListView* rows = view->list()->listView();
        const AppColors& colors = themed->colors();
        const QImage image = themed->shot(rows->viewport());
        const QModelIndex first = rows->model()->index(0, 0);
        const QRect r0 = rows->visualRect(first);
        const QRect r1 = rows->visualRect(rows->model()->index(1, 0));
        const QRect r2 = rows->visualRect(rows->model()->index(2, 0));
        // QRect::bottom() is the last pixel inside, so rows that touch differ by one: a row from 0
        // to 79 is followed by one that starts at 80.
        EXPECT_EQ(r1.top(), r0.bottom() + 1);
        EXPECT_EQ(r2.top(), r1.bottom() + 1);

        // The card: its surface inside, rounded away at the outer corners only.
        const QColor surface = colors.surface;
        EXPECT_LE(inkNear(image, QRect(r0.center(), QSize(2, 2)), surface), 6);
        // At a rounded corner the page shows instead of the card, so the outermost pixel must
        // differ from the surface.
        EXPECT_GT(lists_testing::distance(image.pixelColor(r0.topLeft()), surface), 6)
            << "rounded top corner";
        EXPECT_GT(lists_testing::distance(image.pixelColor(r2.bottomRight()), surface), 6)
            << "rounded bottom";
        EXPECT_LE(lists_testing::distance(image.pixelColor(r1.left() + 3, r1.center().y()), surface), 6)
            << "no corner inside the card";
        // The divider before the second row, indented 16 at the start edge.
        const int lineX = rtl ? r1.right() - 40 : r1.left() + 40;
        const int indentX = rtl ? r1.right() - 8 : r1.left() + 8;
        EXPECT_LE(lists_testing::distance(image.pixelColor(lineX, r1.top()), over(colors.border, surface)),
                  12);
        EXPECT_LE(lists_testing::distance(image.pixelColor(indentX, r1.top()), surface), 6);
        EXPECT_LE(lists_testing::distance(image.pixelColor(lineX, r1.top() + 2), surface), 6);

        // The first row's lines, top to bottom, in their inks.
        JobSummary summary;
        summary.jobId = QStringLiteral("j1");
        summary.status = QStringLiteral("partially_completed");
        summary.objective = QStringLiteral("Call the clinic");
        summary.createdAt = QDateTime::fromSecsSinceEpoch(1767000000);
        summary.totalTargets = 4;
        summary.finishedTargets = 1;
        const AppLocalizations t = localizationsOrEnglish(rows);
        const JobRowTexts texts = jobRowTexts(rows, t, summary);
        ASSERT_FALSE(texts.count.isEmpty());
        // The layout function is given the row's real rectangle and metrics, so its rectangles can
        // be laid over the screenshot to find each line's ink.
        const JobRowGeometry g =
            layoutJobRow(texts, r0, rtl ? Qt::RightToLeft : Qt::LeftToRight, JobRowMetrics::of(rows));
        EXPECT_EQ(g.height, r0.height()) << "the row is as high as its lines";
        EXPECT_LT(g.title.bottom(), g.badge.top());
        EXPECT_LT(std::max(g.badge.bottom(), g.count.bottom()), g.date.top())
            << "the date on a line of its own";
        if (c.countWraps) {
            EXPECT_GT(g.count.top(), g.badge.bottom()) << "the count wraps under the badge";
            // When wrapped, the count lines up with the badge at the start edge, which is the
            // right one in Arabic.
            EXPECT_EQ(rtl ? g.count.right() : g.count.left(), rtl ? g.badge.right() : g.badge.left());
        } else {
            EXPECT_LT(g.count.top(), g.badge.bottom()) << "the count beside the badge";
            EXPECT_TRUE(rtl ? g.count.right() < g.badge.left() : g.count.left() > g.badge.right())
                << "after the badge in reading order";
        }
        // Leading edge: the title and badge start 16 in; the chevron ends 16 in at the other edge.
        EXPECT_EQ(rtl ? g.title.right() : g.title.left(), rtl ? r0.right() - 16 : r0.left() + 16);
        EXPECT_EQ(rtl ? g.badge.right() : g.badge.left(), rtl ? r0.right() - 16 : r0.left() + 16);
        EXPECT_EQ(rtl ? g.chevron.left() : g.chevron.right(), rtl ? r0.left() + 16 : r0.right() - 16);
        // The kit's status badge: its size, outline fill and words.
        std::unique_ptr<QWidget> kit(newJobStatusBadge(t, summary.status));
        // The width left for text after 16 on both sides and the space kept at the end for the
        // chevron. A row 200 wide leaves 200 - 32 - 20 - 8 = 140, and a wider badge is held to
        // that.
        const int column = r0.width() - 2 * 16 - 20 - 8;
        EXPECT_EQ(g.badge.size(), QSize(std::min(kit->sizeHint().width(), column), kit->sizeHint().height()))
            << "as wide as the kit's badge, at most the column";
        const CapsuleColors tone = AppStatusBadge::colorsFor(colors, texts.badge.color(colors), false);
        // Two pixels are taken off each side to keep the outline out of the sample. The fill is
        // laid over the surface because that is how it reaches the screen.
        EXPECT_LE(inkNear(image, g.badge.adjusted(2, 2, -2, -2), over(tone.fill, surface)), 12) << "its fill";
        // Text gets a wider margin than a plain fill, because smoothed glyph edges blend with what
        // is behind them.
        EXPECT_LE(inkNear(image, g.badge, over(tone.foreground, over(tone.fill, surface))), 90)
            << "its words";
        EXPECT_LE(inkNear(image, g.title, over(colors.textPrimary, surface)), 60);
        EXPECT_LE(inkNear(image, g.count, over(colors.textTertiary, surface)), 60);
        EXPECT_LE(inkNear(image, g.date, over(colors.textTertiary, surface)), 60);
        EXPECT_LE(inkNear(image, g.chevron, over(colors.textTertiary, surface)), 60);
        // The view goes before the next round replaces its window, which gives up its attachment
        // first.
        delete view;
    }
}

// A status badge's words read at 4.5:1 on the badge's soft fill, on a plain
// row and on the open (selected) one, in both themes: the light warning
// ("Teilweise abgeschlossen") and tint ("Ruft an") fall short by themselves.
TEST_F(JobsListViewTest, StatusWordsReadAtFourAndAHalfToOneOnTheirRow) {
    setPage("", Json::array({job("j1", "partially_completed", "Call the clinic", 4, 1),
                             job("j2", "in_progress", "Book the visits", 3, 1),
                             job("j3", "completed", "Ask for feedback", 1, 1)}));
    // Two themes, each with plain and selected rows, make four rounds over the same three jobs.
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(std::string(brightness == Brightness::dark ? "dark" : "light") +
                         (selected ? ", selected" : ""));
            reopen(QSize(1024, 700), "de", brightness);
            JobsListView* view = show();
            ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 3; }));
            settle();
            QListView* rows = view->list()->listView();
            const AppLocalizations t = localizationsOrEnglish(rows);
            for (int i = 0; i < 3; ++i) {
                const QModelIndex index = rows->model()->index(i, 0);
                // Clearing first leaves only the row under test selected.
                if (selected)
                    rows->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
                settle();
                const QImage image = themed->shot(rows->viewport());
                JobSummary summary;
                summary.jobId = QStringLiteral("j%1").arg(i + 1);
                // Only the status has to follow the page's row, as the test uses nothing but the
                // badge's rectangle and label.
                summary.status = QString::fromLatin1(i == 0   ? "partially_completed"
                                                     : i == 1 ? "in_progress"
                                                              : "completed");
                summary.objective = QStringLiteral("Call the clinic");
                summary.createdAt = QDateTime::fromSecsSinceEpoch(1767000000);
                summary.totalTargets = 3;
                summary.finishedTargets = 1;
                const JobRowTexts texts = jobRowTexts(rows, t, summary);
                const JobRowGeometry g =
                    layoutJobRow(texts, rows->visualRect(index), Qt::LeftToRight, JobRowMetrics::of(rows));
                SCOPED_TRACE(texts.badge.label.toStdString());
                // The fill inside the badge's end, past its words.
                const QColor fill = image.pixelColor(g.badge.right() - 4, g.badge.center().y());
                // Starts at 1, the lowest contrast there is. The highest value found belongs to
                // the solid core of a letter, since smoothed edges give less.
                double strongest = 1;
                // The scan stays inside the outline: a badge from 10 to 29 is read from 12 to 27.
                for (int y = g.badge.top() + 2; y < g.badge.bottom() - 1; ++y)
                    for (int x = g.badge.left() + 2; x < g.badge.right() - 1; ++x)
                        strongest = std::max(strongest, contrastRatio(image.pixelColor(x, y), fill));
                EXPECT_GE(strongest, 4.5);
            }
            delete view;
        }
    }
}

TEST_F(JobsListViewTest, TheKeyboardOpensARowAndAssistiveTechnologyHearsItsLines) {
    setPage("",
            Json::array({job("j1", "queued", "Call the clinic", 3, 0), job("j2", "completed", "Ask", 2, 2)}));
    JobsListView* view = show();
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 2; }));
    QListView* rows = view->list()->listView();
    // Asks for what a screen reader would get from the list, not for the model behind it.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rows);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Outgoing AI calls"));
    ASSERT_GE(list->childCount(), 2);
    // Formatted by the function the rows use, so the expected text holds in whatever time zone the
    // test runs.
    const QString when = formatDateTime(view, QDateTime::fromSecsSinceEpoch(1767000000));
    // Reads in the order jobSummaryRow() joins the parts: title, status, progress, date.
    EXPECT_EQ(list->child(0)->text(QAccessible::Name),
              QStringLiteral("Call the clinic, Queued, 3 recipients, ") + when);
    EXPECT_EQ(list->child(1)->text(QAccessible::Name),
              QStringLiteral("Ask, Completed, 2 of 2 finished, ") + when);
    themed->window.activateWindow();
    // Key focus needs an active window, so the test waits for that before it sets the focus.
    ASSERT_TRUE(waitUntil([&] { return themed->window.isActiveWindow(); }));
    rows->setFocus(Qt::TabFocusReason);
    rows->setCurrentIndex(rows->model()->index(0, 0));
    // Starts from the first row, so one step down must land on the second.
    QTest::keyClick(rows, Qt::Key_Down);
    EXPECT_EQ(rows->currentIndex().row(), 1);
    // The focused row shows its ring in the tint.
    const QImage image = themed->shot(rows->viewport());
    // Samples a small patch just inside the row's left edge at half height, where the ring passes
    // but no text begins.
    const QRect focused = rows->visualRect(rows->currentIndex());
    EXPECT_LE(inkNear(image, QRect(focused.left() + 2, focused.center().y(), 2, 2), themed->colors().tint),
              30);
    // Return activates the current row and so reaches open(), which must use the second job's id.
    QTest::keyClick(rows, Qt::Key_Return);
    EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/job/j2"));
}

// While the first load runs: one card of five rows shaped as job rows, each
// with a pill the size of a real status badge.
TEST_F(JobsListViewTest, TheSkeletonIsACardOfJobShapedRows) {
    // Held, so that the skeleton stays up while it is measured.
    setPage("", Json::array({row("j1", "queued")}), /*hold=*/true);
    JobsListView* view = show();
    ASSERT_TRUE(waitUntil([&] { return view->list()->placeholder() != nullptr; }));
    settle();
    QWidget* placeholder = view->list()->placeholder();
    auto* card = placeholder->findChild<SkeletonContainer*>(QStringLiteral("jobs.list.skeleton"));
    ASSERT_NE(card, nullptr);
    const QList<QWidget*> shaped = card->findChildren<QWidget*>(QStringLiteral("jobs.list.skeleton.row"));
    ASSERT_EQ(shaped.size(), 5);
    // Four dividers for five rows: one between each pair and none at the outer edges.
    EXPECT_EQ(card->findChildren<AppCardDivider*>().size(), 4);
    for (AppCardDivider* d : card->findChildren<AppCardDivider*>())
        EXPECT_EQ(d->indent(), 16);
    // A real badge of the status and language the skeleton uses, as the measure for the
    // placeholder's size.
    std::unique_ptr<QWidget> real(newJobStatusBadge(english(), QStringLiteral("queued")));
    for (QWidget* r : shaped) {
        EXPECT_GE(r->height(), 56);
        QWidget* badge = r->findChild<QWidget*>(QStringLiteral("jobs.list.skeleton.badge"));
        ASSERT_NE(badge, nullptr);
        // Equal sizes keep the rows from jumping when the real badges take the placeholders'
        // place.
        EXPECT_EQ(badge->size(), real->sizeHint());
        QWidget* pill = badge->findChild<QWidget*>(QStringLiteral("jobs.list.skeleton.pill"));
        ASSERT_NE(pill, nullptr);
        EXPECT_EQ(pill->geometry(), badge->rect()) << "the pill fills the badge's place";
        EXPECT_TRUE(pill->isVisible());
        // The title line above, two lines below the badge's line.
        EXPECT_GT(badge->mapTo(r, QPoint(0, 0)).y(), 12 + 4);
    }
    // Read as one loading node.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(placeholder);
    ASSERT_NE(node, nullptr);
    // The rows and bars are kept out of the accessible tree, so the node has no children and only
    // tells that it is busy.
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_TRUE(node->state().busy);
    // Lets the load finish, to show that the skeleton gives way to the real row.
    release("");
    ASSERT_TRUE(waitUntil([&] { return view->shownRows() == 1; }));
}

} // namespace
} // namespace velquin::jobs
