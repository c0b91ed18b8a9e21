#pragma once

// The program as it is assembled, signed in against the stand-in: the
// fixture of the tests that reach a page through the signed-in frame.

#include "core/api/api_client.h"
#include "main/app_assembly.h"

#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/navigation_rail_controller.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/services/sse_service.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "features/profile/profile_tabs.h"
#include "main/app_root.h"
#include "main/app_screens_test_fixture.h"
#include "main/root_state.h"
#include "main/screen_check_test_support.h"
#include "tools/fake_service/stand_in_account.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin::testing {

class SignedInAssemblyTest : public AppScreensTest {
protected:
    void SetUp() override {
        installScreens(overrides());
        service.on("GET", "/api/v1/me/profile",
                   fake::ScriptedResponse::json(200, {{"id", "u1"},
                                                      {"name", "Ada Lovelace"},
                                                      {"email", "ada@example.com"},
                                                      {"timezone", systemTimeZoneId().toStdString()},
                                                      {"consents", currentConsents()},
                                                      {"first_run_outcomes_version", 1}}));
        service.on("POST", "/api/v1/auth/signin",
                   fake::ScriptedResponse::json(200, {{"access_token", "acc-1"},
                                                      {"refresh_token", "ref-1"},
                                                      {"user_id", "u1"},
                                                      {"expires_in", 900},
                                                      {"scope", "full"}}));
    }
    void TearDown() override {
        if (rootState) {
            container->read(sseServiceProvider)->disconnect();
            service.releaseStalled();
            rootState->unmount();
        }
        delete root;
        root = nullptr;
        rootState.reset();
        clock.advance(60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        endRequestsUnderWay();
        NavigationRailController::setProfileEditorBuilder({});
        restoreScreens();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    // A request still under way when the fixture ends would go with its
    // client, and what awaits it would stay suspended for good: let the
    // stand-in answer them first.
    void endRequestsUnderWay() {
        if (!container) {
            return;
        }
        const QList<QNetworkAccessManager*> managers = {
            container->read(apiClientProvider)->httpClient().networkAccessManager(),
            container->read(authServiceProvider)->httpClient().networkAccessManager()};
        velquin::testing::waitUntil([&] {
            for (QNetworkAccessManager* manager : managers) {
                for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>()) {
                    if (!reply->isFinished()) {
                        return false;
                    }
                }
            }
            return true;
        });
        // The awaiting code resumes from the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Providers a fixture replaces (the media engine, ...).
    virtual std::vector<ProviderOverride> overrides() { return {}; }
    // Signed in, in the signed-in frame.
    void mount(QSize size) {
        showSignedIn(size);
        router.go(QStringLiteral("/build"));
        ASSERT_TRUE(velquin::testing::waitUntil([&] {
            return scaffold() != nullptr && scaffold()->isVisible();
        })) << router.currentLocation().toStdString();
    }
    // The same with the root's state as the program's entry builds it: the
    // signed-in route starts its services, which install the event stream's
    // rows and open the stream after their delay.
    void mountWithRootState(QSize size) {
        velquin::testing::run(container->read(authServiceProvider)
                                  ->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
        rootState = std::make_unique<RootState>(*container, router, realRootHooks(*container, {}), nullptr);
        root = new AppRoot(*container, router, rootState.get());
        root->resize(size);
        root->show();
        velquin::testing::run(rootState->afterFirstFrame());
        router.go(QStringLiteral("/build"));
        ASSERT_TRUE(velquin::testing::waitUntil([&] {
            return scaffold() != nullptr && scaffold()->isVisible();
        })) << router.currentLocation().toStdString();
    }
    AdaptiveScaffold* scaffold() const { return root->findChild<AdaptiveScaffold*>(); }
    // The sheet or dialog a router view shows over its page, or null.
    QWidget* modal() const {
        for (RouterView* view : root ? root->findChildren<RouterView*>() : QList<RouterView*>()) {
            if (QWidget* shown = view->currentModal())
                return shown;
        }
        return nullptr;
    }
    // The first widget of type S under the root that is shown, after pending events.
    template <typename S> S* shown() const {
        QApplication::processEvents();
        for (S* s : root->findChildren<S*>()) {
            if (s->isVisible())
                return s;
        }
        return nullptr;
    }
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        settle();
        velquin::testing::waitUntil([&] { return root->themeFade() == nullptr; }, 2000);
        QDir().mkpath(dir);
        root->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    std::unique_ptr<RootState> rootState;
};

// Signed in to the sample account the screen check plays, in an active
// window of the size given.
class SampleAccountMount : public SignedInAssemblyTest {
protected:
    // Dated: around the program's clock, as the screen check plays it
    // (today's events are in the calendar's day list).
    void mountSample(QSize size, bool dated) {
        fake::StandInAccount::Options options = checkAccountOptions();
        if (dated)
            options.startsAt = clock.now().toSecsSinceEpoch();
        account = std::make_unique<fake::StandInAccount>(service, options);
        ASSERT_NO_FATAL_FAILURE(mount(size));
        root->activateWindow();
        QApplication::setActiveWindow(root);
    }
    void TearDown() override {
        if (account)
            account->control().clear();
        SignedInAssemblyTest::TearDown();
        account.reset();
    }
    std::unique_ptr<fake::StandInAccount> account;
};

// The sample account in a window of 1280 by 800.
class SampleAccountAssemblyTest : public SampleAccountMount {
protected:
    void SetUp() override {
        SampleAccountMount::SetUp();
        ASSERT_NO_FATAL_FAILURE(mountSample({1280, 800}, false));
    }
};

// The sample account dated around the program's clock; each test mounts it
// at its own size.
class DatedSampleAccountAssemblyTest : public SampleAccountMount {
protected:
    void mountDated(QSize size) { mountSample(size, true); }
};

} // namespace velquin::testing
