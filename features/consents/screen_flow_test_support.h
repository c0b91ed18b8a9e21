/*
 * Builds a complete application around fakes for each test, on top of process-wide singletons that
 * are reset first. The order in SetUp matters: screens are registered and the provider container
 * is published before the window is shown, and the sign-in comes last, with its requests then
 * dropped from the record. Tests script replies, move the router and use the polling helpers,
 * which give up after a time limit and report that through null or false.
 */
#pragma once

// A signed-in session against the stand-in service, shown in a themed
// window with a router view: where the consent, device and export screens
// are driven as a user would drive them.

#include "core/adaptive/media_data.h"
#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/i18n/legal_link_launcher.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/router_view.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/app_notification_overlay.h"
#include "features/consents/consent_screens.h"
#include "features/data_export/data_export_screens.h"
#include "features/data_export/data_export_state.h"
#include "features/devices/device_screens.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"
#include "tools/testing/themed_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin::testing {

inline Json signedInTokens(const std::string& scope = "full") {
    return {{"access_token", "acc-u1"},
            {"refresh_token", "ref-u1"},
            {"user_id", "u1"},
            {"expires_in", 900},
            {"scope", scope}};
}

class ScreenFlowTest : public ::testing::Test {
protected:
    // Members are destroyed from last to first, so the window and the container go before the
    // storages, the clock and the service they were built on. useClock has to follow clock, which
    // it refers to.
    fake::FakeService service;
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    // What the legal-link launcher and the browser opener were handed.
    QStringList launched;
    // Read at each launch, so a test can switch to false midway to act out a refused link.
    bool launcherAnswers = true;
    QList<QUrl> browsed;
    std::unique_ptr<ProviderContainer> container;
    AppRouter& router = AppRouter::instance();
    QWidget window;
    RouterView* view = nullptr;

    void SetUp() override {
        clock.setAutoAdvance(true, 1000);
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
        registerConsentScreens();
        registerDeviceScreens();
        registerDataExportScreens();
        std::vector<ProviderOverride> overrides{
            apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
            preferencesProvider.overrideWithValue(prefs),
            secureStorageProvider.overrideWithValue(secure),
            legalLinkLauncherProvider.overrideWithValue([this](QString address) -> QCoro::Task<bool> {
                // Recorded before the answer is given, so a refused launch is listed as well.
                launched << address;
                co_return launcherAnswers;
            }),
            dataExportBrowserOpenerProvider.overrideWithValue([this](const QUrl& url) {
                browsed << url;
                return true;
            }),
        };
        // Called from SetUp and not from a constructor, so the version in a derived fixture is the
        // one that runs.
        for (ProviderOverride& o : extraOverrides()) {
            overrides.push_back(std::move(o));
        }
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        // Only a raw pointer is published. The fixture keeps ownership, and TearDown has to
        // withdraw the pointer before the container is destroyed.
        setAppContainer(container.get());
        view = showRouterWindow(window, router, QSize(1000, 760));
        service.on("POST", "/api/v1/auth/signin", fake::ScriptedResponse::json(200, signedInTokens()));
        run(auth().signIn(QStringLiteral("me@example.com"), QStringLiteral("pw")));
        // Request counts in the tests start from zero, without the sign-in.
        service.clearRequests();
    }

    void TearDown() override {
        clock.advance(60000); // every notice has lived its time
        // The window closes while the container is still published, because widgets on their way
        // out may still read providers.
        closeRouterWindow(router, view);
        setAppContainer(nullptr);
    }

    // Further overrides of a test (a fake media engine, ...).
    virtual std::vector<ProviderOverride> extraOverrides() { return {}; }

    AuthService& auth() { return *container->read(authServiceProvider); }

    // Can be called again during a test to change what later loads receive.
    void serveProfile(const Json& profile) {
        service.on("GET", "/api/v1/me/profile", fake::ScriptedResponse::json(200, profile));
    }

    // Pending events run first so that a page change takes effect. Hidden widgets of the same type
    // are passed over, and null means that none is visible.
    template <typename S> S* shown() const {
        QApplication::processEvents();
        for (S* s : window.findChildren<S*>()) {
            if (s->isVisible()) {
                return s;
            }
        }
        return nullptr;
    }
    // The result of the wait is not passed on: after a timeout found is still null, so callers
    // have to check the pointer.
    template <typename S> S* waitFor(int ms = 5000) const {
        S* found = nullptr;
        waitUntil([&] { return (found = shown<S>()) != nullptr; }, ms);
        return found;
    }

    // ASSERT_ macros need a void function and leave only this one. After a failure here the
    // calling test goes on.
    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The kit's confirmation, once it is open; presses confirm or cancel.
    bool answerDialog(bool confirm) {
        // Set again on each poll, so it never keeps a button of a dialog that has since closed.
        // False means that no dialog with such a button opened in time.
        QPushButton* button = nullptr;
        waitUntil([&] {
            QWidget* modal = view->currentModal();
            button = modal ? modal->findChild<QPushButton*>(confirm ? QStringLiteral("appDialogConfirm")
                                                                    : QStringLiteral("appDialogCancel"))
                           : nullptr;
            return button != nullptr;
        });
        if (!button) {
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    // Gives the text of a label, or the accessible name of any other widget. The result is empty
    // if no dialog is open or it has no part of that name.
    QString dialogText(const char* name) const {
        QWidget* modal = view->currentModal();
        QWidget* part = modal ? modal->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
        if (!part) {
            return QString();
        }
        if (auto* label = qobject_cast<QLabel*>(part)) {
            return label->text();
        }
        return part->accessibleName();
    }

    static QStringList notices() { return noticeTexts(AppNotificationOverlay::toasts()); }
    // Only the 4 s message at the bottom of the window.
    static QStringList bottomNotices() { return noticeTexts({}); }
    // The list is taken by value because the bar is appended to it. Each non-empty label gives its
    // own entry, so one notice with a title and a message yields two.
    static QStringList noticeTexts(QList<QWidget*> shownNotices) {
        QStringList out;
        if (QWidget* bar = AppNotificationOverlay::currentBar()) {
            shownNotices << bar;
        }
        for (QWidget* notice : shownNotices) {
            for (QLabel* label : notice->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) {
                    out << label->text();
                }
            }
        }
        return out;
    }
};

} // namespace velquin::testing
