#pragma once

// The ground of the server-backed kit tests: a signed-in client against the
// stand-in service over real sockets, the manual clock (timers within 100 ms
// fire on their own, longer waits need an advance), and a themed window with
// a router view whose current page ("/legal/consent", which no sign-out redirects)
// holds the element under test.

#include "core/adaptive/media_data.h"
#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/router_view.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_notification_overlay.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin::server_kit_testing {

using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

class ServerKitTest : public velquin::testing::ServiceTest {
protected:
    void SetUp() override {
        clock.setAutoAdvance(true, 100);
        createContainer(extraOverrides());
        setAppContainer(container.get());
        secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("refresh-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
        prefs->setValue(auth_keys::tokenVersion, 1);
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
        window.resize(1200, 800);
        AppTheme::apply(&window, AppTheme::forBrightness(Brightness::light));
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        view = new RouterView(router, &window);
        view->setGeometry(window.rect());
        window.show();
        MediaData m = MediaData::of(&window);
        m.disableAnimations = true;
        MediaScope::publish(&window, m);
        router.go(QStringLiteral("/legal/consent"));
        QApplication::processEvents();
        SessionPresence::instance().set(true);
    }
    void TearDown() override {
        clock.advance(AppNotificationOverlay::kLifeMs);
        router.resetForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SessionPresence::instance().resetForTests();
        setAppContainer(nullptr);
    }

    // Providers a test replaces (the browser opener, the web-page launcher).
    virtual std::vector<ProviderOverride> extraOverrides() { return {}; }

    static std::string api(const std::string& path) { return "/api/v1" + path; }

    // Puts the element on the current page, laid out at the given width.
    template <typename W> W* place(W* element, int width = 600) {
        element->setParent(view->currentPage());
        element->setGeometry(0, 0, width, std::max(element->sizeHint().height(), 200));
        element->show();
        QApplication::processEvents();
        return element;
    }

    // Runs the event loop until the service saw n requests of the route.
    bool sawRequests(const std::string& method, const std::string& path, int n) {
        return waitUntil([&] { return service.count(method, path) >= n; });
    }

    // Turns the event loop a few times (answers that should not come get the chance).
    static void settle(int turns = 20) {
        for (int i = 0; i < turns; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }

    static QStringList toastTexts() {
        QStringList out;
        for (QWidget* toast : AppNotificationOverlay::toasts()) {
            if (auto* label = toast->findChild<QLabel*>(QStringLiteral("appNotificationMessage"))) {
                out << label->text();
            }
        }
        if (QWidget* bar = AppNotificationOverlay::currentBar()) {
            if (auto* label = bar->findChild<QLabel*>(QStringLiteral("appNotificationMessage"))) {
                out << label->text();
            }
        }
        return out;
    }

    ApiClient& apiClient() { return *container->read(apiClientProvider); }

    // A coroutine started now and observed later, while the test drives the UI.
    template <typename T> struct Started {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
    };
    template <typename T>
    static QCoro::Task<void> observe(QCoro::Task<T> task, std::shared_ptr<Started<T>> into) {
        try {
            into->value.emplace(co_await std::move(task));
        } catch (...) {
            into->error = std::current_exception();
        }
        into->done = true;
    }
    template <typename T> std::shared_ptr<Started<T>> start(QCoro::Task<T>&& task) {
        auto state = std::make_shared<Started<T>>();
        [[maybe_unused]] auto runner = observe<T>(std::move(task), state);
        return state;
    }

    AppRouter& router = AppRouter::instance();
    QWidget window;
    RouterView* view = nullptr;
};

} // namespace velquin::server_kit_testing
