// The call-task pages as the program assembles them: "/jobs" over the Build
// destination, a row opening its job, both layouts of the detail page.
#include "main/app_assembly.h"

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/paginated_list_view.h"
#include "features/jobs/job_detail_screen.h"
#include "features/jobs/job_detail_sections.h"
#include "features/jobs/jobs_home_screen.h"
#include "features/jobs/jobs_list_view.h"
#include "main/app_root.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;
namespace fx = velquin::testing::job_fixtures;

class JobsAssemblyTest : public testing::ServiceTest {
protected:
    void SetUp() override {
        clock.setAutoAdvance(true, 1000);
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        router.resetForTests();
        createContainer();
        setAppContainer(container.get());
        for (const RouteDefinition& route : routeTable())
            builders.emplace_back(route.pattern, route.builder);
        installAppScreens(*container, router);
        scriptSignedInAccount();
        for (const nlohmann::json& route : fx::routes())
            service.on("GET", route["path"].get<std::string>(), ScriptedResponse::json(200, route["body"]));
    }
    void TearDown() override {
        delete root;
        clock.advance(60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto& [pattern, builder] : builders)
            bindRouteBuilder(pattern, builder);
        RouterView::setScaffoldBuilder({});
        setAppContainer(nullptr);
        router.resetForTests();
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
    }
    template <typename S> S* shown() const {
        QApplication::processEvents();
        for (S* s : root->findChildren<S*>()) {
            if (s->isVisible())
                return s;
        }
        return nullptr;
    }

    AppRouter& router = AppRouter::instance();
    AppRoot* root = nullptr;
    std::vector<std::pair<QString, RouteBuilder>> builders;
};

TEST_F(JobsAssemblyTest, TheJobsPageFiltersAndOpensBothKindsOfJob) {
    run(container->read(authServiceProvider)
            ->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
    root = new AppRoot(*container, router);
    root->resize(1280, 800);
    root->show();
    router.go(QStringLiteral("/build"));
    router.push(QStringLiteral("/jobs"));
    ASSERT_TRUE(waitUntil([&] { return shown<jobs::JobsHomeScreen>() != nullptr; }, 20000))
        << router.currentLocation().toStdString();
    jobs::JobsHomeScreen* home = shown<jobs::JobsHomeScreen>();
    ASSERT_TRUE(waitUntil([&] { return home->list()->shownRows() == 3; }));
    EXPECT_NE(home->newButton(), nullptr);

    // A chip filters; the stand-in answers the same rows, the key is what moves.
    AppChip* failed = home->list()->findChild<AppChip*>(QStringLiteral("jobs.list.chip.failed"));
    ASSERT_NE(failed, nullptr);
    failed->params().onTap();
    ASSERT_TRUE(waitUntil(
        [&] { return home->list()->shownKey() == std::optional<QString>(QStringLiteral("failed")); }));
    home->list()->selectStatus(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return home->list()->shownKey() == std::nullopt; }));

    for (const char* id : {"job-multi", "job-single"}) {
        SCOPED_TRACE(id);
        QListView* rows = home->list()->list()->listView();
        const int row = home->list()->list()->model()->rowOfId(QString::fromLatin1(id));
        ASSERT_GE(row, 0);
        emit rows->activated(rows->model()->index(row, 0));
        ASSERT_TRUE(waitUntil([&] { return shown<jobs::JobDetailScreen>() != nullptr; }, 20000));
        jobs::JobDetailScreen* detail = shown<jobs::JobDetailScreen>();
        ASSERT_TRUE(waitUntil([&] { return detail->view() == jobs::JobDetailScreen::View::content; }));
        EXPECT_EQ(router.currentPath(), QStringLiteral("/job/") + QString::fromLatin1(id));
        EXPECT_NE(detail->recipients(), nullptr);
        router.pop();
        ASSERT_TRUE(waitUntil([&] { return shown<jobs::JobsHomeScreen>() != nullptr; }));
        home = shown<jobs::JobsHomeScreen>();
    }
}

} // namespace
} // namespace velquin
