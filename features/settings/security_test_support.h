/*
 * Provides a fixture that runs the real router, providers and screens against in-memory stores and
 * a scripted service. Setup clears the process-wide singletons, registers the routes, builds the
 * provider container, shows the window and signs in, in that order, because each step relies on
 * the ones before. Tests then open a location, wait for a screen, a modal or a notice, and click
 * through it. Teardown removes the pages first and the container after them, then waits for
 * requests still under way.
 */
#pragma once

// A signed-in session against the stand-in service with its security routes,
// shown in a themed window with a router view: where the security pages are
// driven as a user would drive them.

#include "core/adaptive/media_data.h"
#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/auth/passkey_service.h"
#include "core/auth/session_presence.h"
#include "core/auth/software_authenticator.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/router_view.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/app_notification_overlay.h"
#include "features/settings/account_deletion.h"
#include "features/settings/security_screens.h"
#include "l10n/catalogue_locale.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/security_stand_in.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin::testing {

// Preferences in memory that can be read back whole.
class RecordingPreferences final : public PreferencesStore {
public:
    // A key that was never set gives an invalid QVariant; contains() tells that apart from a
    // stored invalid value.
    QVariant value(const QString& key) const override { return values.value(key); }
    bool contains(const QString& key) const override { return values.contains(key); }
    void setValue(const QString& key, const QVariant& value) override { values.insert(key, value); }
    void remove(const QString& key) override { values.remove(key); }
    QHash<QString, QVariant> values;
};

class SecurityScreenTest : public ::testing::Test {
protected:
    // Declared before the service: its handlers run until the service stops.
    SecurityStandIn standIn;
    fake::FakeService service;
    ManualClock clock;
    // Must follow the clock it refers to: members are destroyed in reverse order, so the override
    // ends first.
    ScopedClockOverride useClock{clock};
    std::shared_ptr<RecordingPreferences> prefs = std::make_shared<RecordingPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    std::shared_ptr<WebAuthnAuthenticator> authenticator = std::make_shared<SoftwareAuthenticator>();
    QList<QUrl> mailed;
    // What the mail opener reports back. Set it to false to play a device that cannot open the
    // link; the link is recorded in either case.
    bool mailOpens = true;
    std::unique_ptr<ProviderContainer> container;
    AppRouter& router = AppRouter::instance();
    QWidget window;
    RouterView* view = nullptr;

    // Providers a fixture replaces besides the service, stores and openers.
    virtual std::vector<ProviderOverride> extraOverrides() { return {}; }

    void SetUp() override {
        clock.setAutoAdvance(true, 1000);
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
        registerSecurityScreens();
        standIn.install(service);
        // Asked for here and not in a constructor, where a virtual call would not reach the
        // derived fixture. The members above already exist, so the overrides may capture them.
        std::vector<ProviderOverride> overrides = extraOverrides();
        const std::vector<ProviderOverride> baseOverrides{
            apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
            preferencesProvider.overrideWithValue(prefs),
            secureStorageProvider.overrideWithValue(secure),
            webAuthnAuthenticatorProvider.overrideWith([this](Ref&) { return authenticator; }),
            supportMailOpenerProvider.overrideWithValue([this](const QUrl& url) {
                mailed << url;
                return mailOpens;
            }),
        };
        overrides.insert(overrides.begin(), baseOverrides.begin(), baseOverrides.end());
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        // Hands out a plain pointer while the fixture keeps ownership, so teardown has to clear it
        // before the container goes.
        setAppContainer(container.get());
        window.resize(1000, 760);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        view = new RouterView(router, &window);
        view->setGeometry(window.rect());
        // Starts from the metrics installed above and changes one flag, so size and the rest stay
        // as measured. Without animations pages appear at once and tests need not wait for
        // transitions.
        MediaData m = MediaData::of(&window);
        m.disableAnimations = true;
        MediaScope::publish(&window, m);
        window.show();
        window.activateWindow();
        // A failure here leaves SetUp and skips the test body, but TearDown still runs, so the
        // container and the view it uses must exist by this point.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        service.on("POST", "/api/v1/auth/signin",
                   fake::ScriptedResponse::json(200, {{"access_token", "acc-1"},
                                                      {"refresh_token", "ref-1"},
                                                      {"user_id", "u1"},
                                                      {"expires_in", 900},
                                                      {"scope", "full"}}));
        run(auth().signIn(QStringLiteral("me@example.com"), QStringLiteral("Current-pass1")));
        // Forgets the sign-in traffic, so a test sees just the requests it caused itself.
        service.clearRequests();
    }

    void TearDown() override {
        clock.advance(60000); // every notice has lived its time
        router.resetForTests();
        // Objects released with deleteLater() wait for an event loop that may not run again, so
        // their deletion is forced here. It is repeated after the view is gone, for what its
        // destruction left behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete view;
        view = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setAppContainer(nullptr);
        // A request still out holds its client, and with it a connection
        // the service would wait out: let the answers land.
        std::weak_ptr<AuthService> session = container->read(authServiceProvider);
        // Weak pointers let the wait below see when the last owner lets go without keeping the
        // objects alive.
        std::weak_ptr<ApiClient> api;
        // Reading the provider would create a client that the test never used. In that case the
        // weak pointer stays empty and already counts as expired.
        if (container->exists(apiClientProvider)) {
            api = container->read(apiClientProvider);
        }
        service.releaseStalled();
        container.reset();
        // Gives up after two seconds, and the result is not asserted, so an object that stays
        // alive slows the teardown but does not fail the test.
        waitUntil([&] { return session.expired() && api.expired(); }, 2000);
    }

    AuthService& auth() { return *container->read(authServiceProvider); }

    // Goes to "/settings/security", then pushes location over it.
    void open(const QString& location) {
        // The hub always lies beneath the opened page, so going back has somewhere to lead. For
        // the hub itself nothing is pushed.
        router.go(QStringLiteral("/settings/security"));
        if (location != QLatin1String("/settings/security")) {
            router.push(location);
        }
    }

    template <typename S> S* shown() const {
        // Lets pending events land first, so a page just requested can appear. The first visible
        // match is returned, and null when there is none.
        QApplication::processEvents();
        for (S* s : window.findChildren<S*>()) {
            if (s->isVisible()) {
                return s;
            }
        }
        return nullptr;
    }
    template <typename S> S* waitFor(int ms = 5000) const {
        S* found = nullptr;
        waitUntil([&] { return (found = shown<S>()) != nullptr; }, ms);
        return found;
    }

    // A failed ASSERT returns from this function alone; the calling test goes on unless it checks
    // for fatal failures.
    static void click(QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QWidget* modal() const { return view->currentModal(); }
    template <typename W = QPushButton> W* inModal(const char* name) const {
        W* found = nullptr;
        // The modal is looked up anew on each attempt, because it may open or be replaced during
        // the wait. The result is null if the time runs out.
        waitUntil([&] {
            return modal() && (found = modal()->findChild<W*>(QString::fromLatin1(name))) != nullptr;
        });
        return found;
    }
    bool answerDialog(bool confirm) {
        QPushButton* button = inModal(confirm ? "appDialogConfirm" : "appDialogCancel");
        if (!button) {
            return false;
        }
        // True means that the button was found and clicked, not that the dialog has closed.
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    static QStringList notices() {
        QStringList out;
        QList<QWidget*> shownNotices = AppNotificationOverlay::toasts();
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
    bool waitForNotice(const QString& text) {
        return waitUntil([&] { return notices().contains(text); });
    }

    // Shows the window in a theme, width and language (right to left for
    // Arabic), pages still appearing at once.
    void applyForm(Brightness brightness, int width, const char* locale) {
        AppTheme::apply(&window, AppTheme::forBrightness(brightness));
        installLocalizationScope(&window,
                                 lookupAppLocalizations(l10n::parseLocaleTag(QString::fromLatin1(locale))));
        const bool rtl = QLatin1String(locale) == QLatin1String("ar");
        window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        window.resize(width, 820);
        view->setGeometry(window.rect());
        // Handles the events of the resize now. If they came after the publish below, the metrics
        // read anew would turn animations back on.
        QApplication::processEvents();
        // The window's metrics were read anew.
        MediaData still = MediaData::of(&window);
        still.disableAnimations = true;
        MediaScope::publish(&window, still);
    }
    // Widgets standing past the window's side edges.
    QStringList overflowing() const {
        QStringList out;
        for (QWidget* w : window.findChildren<QWidget*>()) {
            // Hidden widgets have no place on screen, and a widget that is its own window is not
            // bound by this one's edges.
            if (!w->isVisible() || w->isWindow()) {
                continue;
            }
            const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
            // One pixel of slack is allowed on each side. In a 400 wide window a widget at 0 may
            // be 402 wide, as its right() is 401; at 403 it is reported. Scroll areas and their
            // direct children, such as the viewport, are left out, but the content inside the
            // viewport is still measured.
            if ((r.left() < -1 || r.right() > window.width() + 1) && !qobject_cast<QScrollArea*>(w) &&
                w->parentWidget() && !w->parentWidget()->inherits("QScrollArea")) {
                out << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
            }
        }
        return out;
    }
};

} // namespace velquin::testing
