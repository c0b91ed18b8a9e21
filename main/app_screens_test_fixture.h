#pragma once

// The program's screens over the stand-in: a fresh container with the app's
// routes installed, and after the test the routes, router, session presence
// and sign-in gate as they were.

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/navigation/navigation_rail_controller.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "main/app_assembly.h"
#include "main/app_root.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace velquin::testing {

class AppScreensTest : public ServiceTest {
protected:
    void installScreens(std::vector<ProviderOverride> overrides = {}) {
        clock.setAutoAdvance(true, 1000);
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
        router.resetForTests();
        createContainer(std::move(overrides));
        setAppContainer(container.get());
        for (const RouteDefinition& route : routeTable()) {
            builders.emplace_back(route.pattern, route.builder);
        }
        installAppScreens(*container, router);
    }
    // The root goes, and every notice lives its time.
    void dropRoot() {
        delete root;
        root = nullptr;
        clock.advance(60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void restoreScreens() {
        for (auto& [pattern, builder] : builders) {
            bindRouteBuilder(pattern, builder);
        }
        RouterView::setScaffoldBuilder({});
        setAppContainer(nullptr);
        router.resetForTests();
        SessionPresence::instance().resetForTests();
        PostAuthGate::instance().clear();
    }
    // Signed in as email, the root shown at size.
    void showSignedIn(QSize size, const QString& email = QStringLiteral("ada@example.com")) {
        run(container->read(authServiceProvider)->signIn(email, QStringLiteral("pw")));
        root = new AppRoot(*container, router);
        root->resize(size);
        root->show();
    }
    void settle() {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }

    AppRouter& router = AppRouter::instance();
    AppRoot* root = nullptr;
    std::vector<std::pair<QString, RouteBuilder>> builders;
};

// Signed in on the build page, from where the rail reaches the pages under
// test; the layout direction and the rail's editor put back after.
class BuildPageTest : public AppScreensTest {
protected:
    void TearDown() override {
        dropRoot();
        NavigationRailController::setProfileEditorBuilder({});
        restoreScreens();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    void mount(QSize size) {
        showSignedIn(size, QStringLiteral("me@example.com"));
        router.go(QStringLiteral("/build"));
        settle();
    }
    template <typename S> S* shown() const {
        for (S* s : root->findChildren<S*>()) {
            if (s->isVisible()) {
                return s;
            }
        }
        return nullptr;
    }
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
        if (dir.isEmpty()) {
            return;
        }
        // A page still fading in would come out dimmed.
        QTest::qWait(root->routerView()->lastTransitionMs() + 50);
        settle();
        QDir().mkpath(dir);
        root->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
};

} // namespace velquin::testing
