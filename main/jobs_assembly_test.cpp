// The call-task pages as the program assembles them: "/jobs" over the Build
// destination, a row opening its job, both layouts of the detail page, and a
// user's walk through them in English and Arabic.
#include "main/app_assembly.h"
#include "main/app_screens_test_fixture.h"

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/desktop_title_bar_binding.h"
#include "core/navigation/external_links.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/services/sse_service.h"
#include "core/utils/uuid.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/paginated_list_view.h"
#include "features/build/build_screen.h"
#include "features/build/workflow_test_support.h"
#include "features/jobs/job_detail_screen.h"
#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_recipient_extras.h"
#include "features/jobs/job_target_budget.h"
#include "features/jobs/jobs_home_screen.h"
#include "features/jobs/jobs_list_view.h"
#include "features/settings/settings_page.h"
#include "main/app_root.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/json_member.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QListView>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;
namespace fx = velquin::testing::job_fixtures;

class JobsAssemblyTest : public testing::AppScreensTest {
protected:
    void SetUp() override {
        installScreens();
        scriptSignedInAccount();
        fx::serveJobs(service);
        testing::serveBuildBasics(service, clock.now());
    }
    void mount() { showSignedIn({1280, 800}); }
    void TearDown() override {
        dropRoot();
        restoreScreens();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    template <typename S> S* shown() const {
        QApplication::processEvents();
        for (S* s : root->findChildren<S*>()) {
            if (s->isVisible())
                return s;
        }
        return nullptr;
    }
};

// Both routes are built by the program's own assembly, with the id of the path.
TEST_F(JobsAssemblyTest, TheAssemblyBuildsTheJobsPages) {
    auto build = [](const QString& pattern, const QString& id) -> QWidget* {
        for (const RouteDefinition& route : routeTable()) {
            if (route.pattern == pattern && route.builder) {
                RouteState state;
                state.matchedPattern = pattern;
                if (!id.isEmpty())
                    state.pathParameters.insert(QStringLiteral("id"), id);
                return route.builder(state);
            }
        }
        return nullptr;
    };
    std::unique_ptr<QWidget> home(build(QStringLiteral("/jobs"), {}));
    EXPECT_NE(qobject_cast<jobs::JobsHomeScreen*>(home.get()), nullptr);
    std::unique_ptr<QWidget> detail(build(QStringLiteral("/job/:id"), QStringLiteral("job-multi")));
    EXPECT_NE(qobject_cast<jobs::JobDetailScreen*>(detail.get()), nullptr);
}

// Signed in, the outreach workspace's link opens the list over Build, a row
// opens its job and each Back returns one step.
TEST_F(JobsAssemblyTest, TheOutreachWorkspaceOpensTheListAndARowItsJob) {
    mount();
    // The start page lands on Build first; only then does the user move on.
    ASSERT_TRUE(waitUntil([&] { return shown<BuildScreen>() != nullptr; }))
        << router.currentLocation().toStdString();
    router.go(QStringLiteral("/build/recruiting_outreach"));
    AppListTile* link = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto* build = shown<BuildScreen>();
        link = build ? build->findChild<AppListTile*>(QStringLiteral("build.link.jobs")) : nullptr;
        return link && link->isVisible();
    })) << router.currentLocation().toStdString();
    link->params().onTap();
    jobs::JobsListView* list = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto* home = shown<jobs::JobsHomeScreen>();
        list = home ? home->findChild<jobs::JobsListView*>() : nullptr;
        return list && list->shownRows() == 3;
    })) << router.currentLocation().toStdString();
    EXPECT_EQ(router.currentPath(), QStringLiteral("/jobs"));
    // Still there once every queued reaction to the push has run.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_EQ(router.currentPath(), QStringLiteral("/jobs"));
    ASSERT_NE(shown<jobs::JobsHomeScreen>(), nullptr);

    QListView* rows = list->list()->listView();
    emit rows->activated(rows->model()->index(1, 0));
    ASSERT_TRUE(waitUntil([&] { return shown<jobs::JobDetailScreen>() != nullptr; }))
        << router.currentLocation().toStdString();
    EXPECT_EQ(router.currentPath(), QStringLiteral("/job/job-multi"));

    // The pages' own back step: pop, else their fallback.
    auto pressBack = [&](QWidget* page, const char* fallback) {
        ASSERT_NE(page, nullptr);
        BackNavigation::popOrGo(page, QString::fromLatin1(fallback));
    };
    pressBack(shown<jobs::JobDetailScreen>(), "/jobs");
    ASSERT_TRUE(waitUntil([&] {
        return router.currentPath() == QStringLiteral("/jobs") && shown<jobs::JobsHomeScreen>() != nullptr;
    })) << router.currentLocation().toStdString();
    pressBack(shown<jobs::JobsHomeScreen>(), "/build/recruiting_outreach");
    ASSERT_TRUE(waitUntil([&] { return shown<BuildScreen>() != nullptr; }))
        << router.currentLocation().toStdString();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/build/recruiting_outreach"));
}

// In the assembled program a running recipient shows its credit limit: the
// service's answer, then a "job_budget" event of the stream arriving after it
// lowers the countdown.
TEST_F(JobsAssemblyTest, ARunningRecipientShowsItsCreditLimitFromTheServiceAndTheStream) {
    service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, fx::prepaidSubscriptions()));
    const Json status = fx::budgetStatus("job-running", "t3", uuidV7().toStdString(), 2);
    const Json budget = jsonMember(status, "budget");
    // Answered at once: this clock moves on by itself with the page's one-second tick.
    service.on("GET", "/api/v1/me/jobs/job-running/targets/t3/budget", ScriptedResponse::json(200, status));
    mount();
    ASSERT_TRUE(waitUntil([&] { return shown<BuildScreen>() != nullptr; }));
    router.push(QStringLiteral("/job/job-running"));
    jobs::JobDetailScreen* page = nullptr;
    jobs::JobTargetBudget* limit = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = shown<jobs::JobDetailScreen>();
        if (!page || !page->recipients())
            return false;
        // The budgets are built as they come into view.
        page->page()->scrollArea()->ensureWidgetVisible(page->recipients()->extras());
        limit = page->recipients()->budgetFor(QStringLiteral("t3"));
        return limit && limit->view().timeLeft && limit->state()->snapshot().status;
    })) << router.currentLocation().toStdString();
    EXPECT_TRUE(limit->isVisible());
    EXPECT_LE(limit->state()->remaining(), 600);
    // From here the clock stands still, so the countdown reads exactly.
    clock.setAutoAdvance(false);
    const Json hint = {{"job_id", "job-running"}, {"target_id", "t3"},  {"execution_id", "ex1"},
                       {"sequence", 3},           {"stage", "warning"}, {"warning_seconds", 10},
                       {"remaining_seconds", 9},  {"budget", budget}};
    container->read(sseServiceProvider)
        ->dispatcher()
        .dispatchEvent(QStringLiteral("job_budget"), std::nullopt, QByteArray::fromStdString(hint.dump()));
    ASSERT_TRUE(waitUntil([&] {
        return limit->view().stateLine.startsWith(QStringLiteral("Up to 0:09 left"));
    })) << limit->view().stateLine.toStdString();
    EXPECT_TRUE(limit->view().stateLine.contains(QStringLiteral("At most 10 seconds remain")));
}

// The back controls a user presses: the title bar's in a wide window, the
// page header's own in a compact one; each closes the detail page. Wide, the
// header's button stays an empty box for the title bar's, so the bar is
// mounted as the program's entry mounts it.
TEST_F(JobsAssemblyTest, TheBackButtonsCloseTheDetailPage) {
    mount();
    auto* slot = new QVBoxLayout(root->titleBarSlot());
    slot->setContentsMargins(0, 0, 0, 0);
    slot->addWidget(createDesktopTitleBar(*container, router, root->routerView()));
    ASSERT_TRUE(waitUntil([&] { return shown<BuildScreen>() != nullptr; }))
        << router.currentLocation().toStdString();
    router.go(QStringLiteral("/jobs"));
    ASSERT_TRUE(waitUntil([&] { return shown<jobs::JobsHomeScreen>() != nullptr; }));
    for (const QSize size : {QSize(1280, 800), QSize(390, 800)}) {
        SCOPED_TRACE(size.width());
        root->resize(size);
        QApplication::processEvents();
        router.push(QStringLiteral("/job/job-multi"));
        jobs::JobDetailScreen* detail = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (detail = shown<jobs::JobDetailScreen>()) != nullptr; }))
            << router.currentLocation().toStdString();
        InteractiveSurface* back = nullptr;
        if (size.width() > 600) {
            back = root->findChild<InteractiveSurface*>(QStringLiteral("titleBar.back"));
        } else {
            for (AppBackButton* b : detail->findChildren<AppBackButton*>())
                back = b->isVisible() && !b->isDeferred() ? b : back;
        }
        ASSERT_NE(back, nullptr);
        ASSERT_TRUE(waitUntil([&] { return back->isVisible() && back->isEnabled(); }));
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        ASSERT_TRUE(waitUntil([&] {
            return router.currentPath() == QStringLiteral("/jobs") &&
                   shown<jobs::JobsHomeScreen>() != nullptr;
        })) << router.currentLocation().toStdString();
    }
}

// A user's click at that point of the widget.
void clickAt(QWidget* widget, QPoint at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

QModelIndex rowOf(QListView* view, const char* id) {
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(PagedListModel::StableIdRole).toString() == QLatin1String(id))
            return model->index(row, 0);
    }
    return {};
}

// A user's walk, in English and then in Arabic: from Build's catalogue to the
// outreach workspace and its jobs link, a status chip that narrows the list
// (the stand-in answers the request's status), a multi-recipient job's
// overview and, in a recipient's sheet, its result with attempts and
// transcript; back on the list, a single-recipient job shows the same on its
// page; then back the way it came.
TEST_F(JobsAssemblyTest, AUserFiltersTheListAndOpensBothKindsOfJob) {
    mount();
    ASSERT_TRUE(waitUntil([&] { return shown<BuildScreen>() != nullptr; }));
    // From here the clock stands still: a page's one-second tick would
    // otherwise run it past the requests' time limits while they are answered.
    clock.setAutoAdvance(false);
    for (const char* tag : {"en", "ar"}) {
        SCOPED_TRACE(tag);
        const bool rtl = QLatin1String(tag) == QLatin1String("ar");
        const bool first = !rtl;
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        router.go(QStringLiteral("/build"));
        AppListTile* workspace = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            auto* build = shown<BuildScreen>();
            workspace =
                build ? build->findChild<AppListTile*>(QStringLiteral("build.workflow.recruiting_outreach"))
                      : nullptr;
            return workspace && workspace->isVisible();
        })) << router.currentLocation().toStdString();
        clickAt(workspace, workspace->rect().center());
        AppListTile* link = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            auto* build = shown<BuildScreen>();
            link = build ? build->findChild<AppListTile*>(QStringLiteral("build.link.jobs")) : nullptr;
            return link && link->isVisible() && link->isEnabled();
        })) << router.currentLocation().toStdString();
        clickAt(link, link->rect().center());
        jobs::JobsListView* list = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            auto* home = shown<jobs::JobsHomeScreen>();
            list = home ? home->findChild<jobs::JobsListView*>() : nullptr;
            return list && list->shownRows() == 3;
        })) << router.currentLocation().toStdString();
        EXPECT_EQ(router.currentPath(), QStringLiteral("/jobs"));
        EXPECT_EQ(list->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);

        // A chip narrows the list to the service's answer for its status.
        service.clearRequests();
        auto* completed = list->findChild<AppChip*>(QStringLiteral("jobs.list.chip.completed"));
        ASSERT_NE(completed, nullptr);
        clickAt(completed, completed->rect().center());
        ASSERT_TRUE(waitUntil([&] {
            return list->shownKey() == std::optional<QString>(QStringLiteral("completed")) &&
                   list->shownRows() == 1;
        })) << list->shownRows();
        QListView* rows = list->list()->listView();
        EXPECT_TRUE(rowOf(rows, "job-single").isValid());
        // The second time the list shows the answer it still holds as fresh.
        bool asked = false;
        for (const fake::RecordedRequest& r : service.requests("GET", "/api/v1/me/jobs"))
            asked = asked || r.queryValue("status") == std::optional<std::string>("completed");
        if (first) {
            EXPECT_TRUE(asked);
        }
        auto* all = list->findChild<AppChip*>(QStringLiteral("jobs.list.chip.all"));
        ASSERT_NE(all, nullptr);
        clickAt(all, all->rect().center());
        ASSERT_TRUE(waitUntil([&] { return !list->shownKey() && list->shownRows() == 3; }));

        // The multi-recipient job: its overview on the page, a recipient's result in its sheet.
        ASSERT_TRUE(rowOf(rows, "job-multi").isValid());
        clickAt(rows->viewport(), rows->visualRect(rowOf(rows, "job-multi")).center());
        jobs::JobDetailScreen* detail = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            detail = shown<jobs::JobDetailScreen>();
            return detail && detail->view() == jobs::JobDetailScreen::View::content && detail->recipients();
        })) << router.currentLocation().toStdString();
        EXPECT_EQ(router.currentPath(), QStringLiteral("/job/job-multi"));
        EXPECT_EQ(detail->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);
        for (const char* part :
             {"jobs.detail.hero", "jobs.overview", "jobs.detail.resultsHeader", "jobs.outcomes"})
            EXPECT_NE(detail->body()->findChild<QWidget*>(QLatin1String(part)), nullptr) << part;
        QListView* recipients = detail->recipients()->listView();
        ASSERT_GT(recipients->model()->rowCount(), 0);
        clickAt(recipients->viewport(), recipients->visualRect(recipients->model()->index(0, 0)).center());
        QWidget* sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = root->findChild<QWidget*>(QStringLiteral("jobs.recipientSheet"));
            return sheet && sheet->isVisible();
        }));
        for (const char* part : {"jobs.result.t1", "jobs.attempts", "jobs.transcript"})
            EXPECT_NE(sheet->findChild<QWidget*>(QLatin1String(part)), nullptr) << part;
        QPointer<QWidget> open = sheet;
        QTest::keyClick(sheet, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !open || !open->isVisible(); }));

        BackNavigation::popOrGo(detail, QStringLiteral("/jobs"));
        ASSERT_TRUE(waitUntil([&] {
            auto* home = shown<jobs::JobsHomeScreen>();
            list = home ? home->findChild<jobs::JobsListView*>() : nullptr;
            return router.currentPath() == QStringLiteral("/jobs") && list && list->shownRows() == 3;
        })) << router.currentLocation().toStdString();

        // The single-recipient job: its overview, result, attempts and transcript on the page.
        rows = list->list()->listView();
        ASSERT_TRUE(rowOf(rows, "job-single").isValid());
        clickAt(rows->viewport(), rows->visualRect(rowOf(rows, "job-single")).center());
        ASSERT_TRUE(waitUntil([&] {
            detail = shown<jobs::JobDetailScreen>();
            return detail && detail->view() == jobs::JobDetailScreen::View::content &&
                   router.currentPath() == QStringLiteral("/job/job-single");
        })) << router.currentLocation().toStdString();
        for (const char* part : {"jobs.detail.hero", "jobs.overview", "jobs.detail.results", "jobs.result.s1",
                                 "jobs.attempts", "jobs.transcript"})
            EXPECT_NE(detail->body()->findChild<QWidget*>(QLatin1String(part)), nullptr) << part;

        // Back the way the walk came: the list, the workspace, the catalogue.
        BackNavigation::popOrGo(detail, QStringLiteral("/jobs"));
        ASSERT_TRUE(waitUntil([&] {
            return router.currentPath() == QStringLiteral("/jobs") &&
                   shown<jobs::JobsHomeScreen>() != nullptr;
        })) << router.currentLocation().toStdString();
        BackNavigation::popOrGo(shown<jobs::JobsHomeScreen>(), QStringLiteral("/build/recruiting_outreach"));
        ASSERT_TRUE(waitUntil([&] {
            return router.currentLocation() == QStringLiteral("/build/recruiting_outreach") &&
                   shown<BuildScreen>() != nullptr;
        })) << router.currentLocation().toStdString();
    }
    container->read(localeNotifierProvider)->setUserLocale(AppLocale{QStringLiteral("en"), {}, {}});
}

} // namespace
} // namespace velquin
