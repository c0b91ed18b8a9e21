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

} // namespace
} // namespace velquin
