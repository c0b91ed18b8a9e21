// The screens as the program assembles them (installAppScreens), under the
// root with its title bar, the way a user meets them: the hero beside the
// form, the language of every text, where the keyboard starts and goes.
#include "main/app_assembly.h"
#include "main/app_screens_test_fixture.h"

#include "core/auth/session_presence.h"
#include "core/i18n/locale_provider.h"
#include "core/navigation/desktop_title_bar_binding.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/router/route_table.h"
#include "core/router/router_view.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/auth_hero_panel.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/text_action.h"
#include "features/auth/device_challenge_args.h"
#include "features/auth/login_screen.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/mcp_server_tile.h"
#include "features/settings/security_hub_screen.h"
#include "features/settings/settings_screen.h"
#include "l10n/app_localizations.h"
#include "main/app_root.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

// The first widget of that class under root (for classes without a meta-object of their own).
template <typename T> T* findKind(QWidget* root) {
    // Qt's findChildren searches all depths but leaves root itself out, so a root that is itself a
    // T is not returned. The result is null when nothing matches, and callers check it before use.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<T*>(w)) {
            return found;
        }
    }
    return nullptr;
}

// Mounts the assembled root on a router and container and drives it as a user would. A test calls
// mount() first: page(), login(), go() and shot() all read the root that mount() creates.
class AssemblyTest : public testing::AppScreensTest {
protected:
    // The command line and the machine's preferred languages are replaced by fixed values, so a
    // test's outcome does not depend on where it runs. The screens are installed here because
    // mount() builds the root afterwards, and the root needs its routes and builders registered by
    // then.
    void SetUp() override {
        setStartArgumentsForTests(QStringList{});
        setDevicePreferredLocalesSource([] { return std::vector<AppLocale>{AppLocale{}}; });
        installScreens();
    }
    // The root goes first, while the hooks its widgets were built with are still in place. The
    // rest is process-wide state: the hero builder is static, and a test that ended in Arabic
    // would otherwise leave its locale and right-to-left direction to the next one.
    void TearDown() override {
        dropRoot();
        AuthShell::setHeroBuilder(nullptr);
        restoreScreens();
        setStartArgumentsForTests(std::nullopt);
        setDevicePreferredLocalesSource(nullptr);
        setDefaultFormattingLocaleTag(QString());
        QLocale::setDefault(QLocale::system());
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // The root as the program builds it, with the title bar in its slot.
    void mount(QSize size = {1280, 800}) {
        // The title bar is created from the root's router view, so the root has to exist before
        // its slot can be filled.
        root = new AppRoot(*container, router);
        auto* slot = new QVBoxLayout(root->titleBarSlot());
        slot->setContentsMargins(0, 0, 0, 0);
        slot->addWidget(createDesktopTitleBar(*container, router, root->routerView()));
        // Sized before it is shown, so that the first visible layout is already the wide or narrow
        // one the test asked for.
        root->resize(size);
        root->show();
        // The splash finds no session and leaves for the login.
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login") && login(); }));
        settle();
    }
    // Handling one event can post others, such as a relayout after a resize, so the queue is
    // processed four times. This does not wait for timers or replies; conditions that depend on
    // those go through waitUntil.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
        }
    }
    QWidget* page() const { return root->routerView()->currentPage(); }
    // Accepts a screen that is the routed page itself as well as one wrapped inside it. There must
    // be a current page, because the search for a child dereferences it; callers inside a wait
    // test page() first.
    template <typename S> S* pageOrChild() const {
        auto* own = qobject_cast<S*>(page());
        return own ? own : page()->findChild<S*>();
    }
    // Null while there is no page or another screen is showing, which lets mount() poll it until
    // the login form exists.
    LoginScreen* login() const { return page() ? page()->findChild<LoginScreen*>() : nullptr; }
    // The location is compared with currentPath() as a whole, so pass a plain path. Waiting for a
    // visible page as well matters because the path alone does not show that the new screen is up.
    // A failed ASSERT in this helper returns from the helper only; the calling test continues with
    // the failure recorded.
    void go(const QString& location, const QVariant& extra = QVariant()) {
        router.go(location, extra);
        ASSERT_TRUE(waitUntil([&] {
            return router.currentPath() == location && page() && page()->isVisible();
        })) << location.toStdString()
            << " " << router.currentLocation().toStdString();
        settle();
    }
    // Changes the language of a root that is already mounted, so widgets that outlive a
    // navigation, such as the title bar, have to retranslate themselves in place.
    void setLanguage(const char* tag) {
        container->read(localeNotifierProvider)->setUserLocale(AppLocale{QString::fromLatin1(tag), {}, {}});
        settle();
    }
    // Does nothing unless the environment variable names a directory, which is created if missing.
    // The wait for the fade is not asserted: after two seconds the picture is taken as it is.
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            // Once the page has faded in.
            waitUntil([&] { return page() && !root->routerView()->pageFade(); }, 2000);
            QDir().mkpath(dir);
            root->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
        }
    }
};

TEST_F(AssemblyTest, AWideWindowShowsTheHeroBesideTheSignInForm) {
    mount({1280, 800});
    auto* shell = dynamic_cast<AuthShell*>(page());
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->showsHero());
    auto* hero = findKind<AuthHeroPanel>(root);
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(hero->isVisible());
    // The two widgets have different parents, so their left edges are compared in the root's
    // coordinates. In a left-to-right layout the smaller x is the leading side.
    EXPECT_LT(hero->mapTo(root, QPoint(0, 0)).x(), login()->mapTo(root, QPoint(0, 0)).x())
        << "the hero on the leading side";
    shot(QStringLiteral("assembled-login-1280"));

    // 700 is narrow enough to drop the hero. The shell may react to the new size a little later,
    // hence the wait instead of a direct check.
    root->resize(700, 800);
    EXPECT_TRUE(waitUntil([&] { return !shell->showsHero(); })) << "a narrower window shows the form alone";
}

// Every text a widget shows or gives assistive technology.
QStringList textsUnder(QWidget* top) {
    QStringList out;
    const auto add = [&out](const QString& text) {
        // Markup is stripped so that a styled text still compares equal to its catalogue entry:
        // "<b>Sign in</b>" becomes "Sign in".
        const QString plain =
            Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
        if (!plain.trimmed().isEmpty()) {
            out << plain.trimmed();
        }
    };
    // findChildren does not include the widget it is called on, so top is added by hand.
    QList<QWidget*> all = top->findChildren<QWidget*>();
    all.prepend(top);
    for (QWidget* w : all) {
        // Asks whether the widget or a parent below the window has been hidden, so the texts of
        // hidden panels are not held against the language on show.
        if (!w->isVisibleTo(top->window())) {
            continue;
        }
        add(w->accessibleName());
        add(w->toolTip());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            add(label->text());
        } else if (auto* elided = qobject_cast<ElidedLabel*>(w)) {
            add(elided->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(button->text());
        } else if (auto* action = dynamic_cast<TextAction*>(w)) {
            add(action->text());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            add(edit->placeholderText());
        }
    }
    return out;
}

// The English catalogue's texts that the other language says otherwise.
QSet<QString> englishOnly(l10n::CatalogueLocale other) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    const AppLocalizations local(other);
    QSet<QString> theirs;
    for (int key = 0; key < AppLocalizations::keyCount; ++key) {
        // Collected over all keys, not key by key. If the other language uses a word anywhere,
        // seeing it on screen proves nothing, so an English "Name" is left out when German also
        // has "Name" under a different key.
        theirs.insert(local.patternAt(key).trimmed());
    }
    QSet<QString> out;
    for (int key = 0; key < AppLocalizations::keyCount; ++key) {
        const QString text = en.patternAt(key).trimmed();
        // A pattern with a placeholder is shown filled in: "Hi {name}" appears as "Hi Ann" and
        // would never match, so it is skipped. Texts of a single character are skipped too.
        if (text.size() >= 2 && !text.contains(QLatin1Char('{')) && !theirs.contains(text)) {
            out.insert(text);
        }
    }
    return out;
}

// Looks for leftovers: a visible text that equals an English-only catalogue entry fails. The
// comparison is of whole texts, so English embedded in a longer string, or text that is not in the
// catalogue, is not noticed.
TEST_F(AssemblyTest, EverySignInScreenSpeaksTheLanguageItIsShownIn) {
    DeviceChallengeArgs challenge;
    challenge.challenge.challengeToken = QStringLiteral("ch-1");
    challenge.challenge.userId = QStringLiteral("u1");
    challenge.email = QStringLiteral("me@example.com");
    // Each path is paired with the extra handed to the router, whose type differs by screen: a
    // plain address, a map or a DeviceChallengeArgs.
    const std::pair<QString, QVariant> screens[] = {
        {QStringLiteral("/login"), {}},
        {QStringLiteral("/signup"), {}},
        {QStringLiteral("/forgot-password"), QStringLiteral("me@example.com")},
        {QStringLiteral("/verify"), QStringLiteral("me@example.com")},
        {QStringLiteral("/mfa-verify"), QVariantMap{{QStringLiteral("challenge_token"), QStringLiteral("c")},
                                                    {QStringLiteral("has_passkey"), true}}},
        {QStringLiteral("/device-challenge"), QVariant::fromValue(challenge)},
    };
    // Mounted once, before either language is set, so both switches happen on a live window.
    mount({1280, 800});
    for (const auto& [tag, locale] :
         {std::pair{"de", l10n::CatalogueLocale::De}, std::pair{"ar", l10n::CatalogueLocale::Ar}}) {
        setLanguage(tag);
        // Computed for each language, since a word that German shares with English may still
        // differ in Arabic.
        const QSet<QString> english = englishOnly(locale);
        for (const auto& [location, extra] : screens) {
            go(location, extra);
            // The page and the title bar above it.
            for (const QString& text : textsUnder(root)) {
                EXPECT_FALSE(english.contains(text))
                    << tag << " " << location.toStdString() << ": \"" << text.toStdString() << "\"";
            }
            EXPECT_EQ(page()->layoutDirection(),
                      QLatin1String(tag) == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
            // mid(1) drops the leading slash, so "/verify" in German is saved as
            // "assembled-de-verify".
            shot(QStringLiteral("assembled-%1-%2").arg(QString::fromLatin1(tag), location.mid(1)));
            if (location == QLatin1String("/login")) {
                // The compact window too: the form alone, no title bar.
                root->resize(390, 800);
                settle();
                for (const QString& text : textsUnder(root)) {
                    EXPECT_FALSE(english.contains(text))
                        << tag << " compact: \"" << text.toStdString() << "\"";
                }
                shot(QStringLiteral("assembled-%1-login-390").arg(QString::fromLatin1(tag)));
                // Back to the wide size, or the remaining screens would be checked in the compact
                // layout.
                root->resize(1280, 800);
                settle();
            }
        }
    }
}

// The object names of the page's controls in Tab order, from the focus on.
QStringList tabOrderFrom(QWidget* start, QWidget* page, int count) {
    QStringList out;
    QWidget* w = start;
    // Qt's focus chain is a ring through the window's widgets, so the walk could circle forever if
    // the page had fewer stops than count. The limit of 200 steps ends it with a shorter list,
    // which then fails the comparison.
    for (int i = 0; i < 200 && out.size() < count; ++i) {
        // The chain also holds widgets that Tab passes over, so the filter keeps those that can
        // take the focus now. A widget with a focus proxy is left out because the proxy receives
        // the focus in its place and is listed itself if it qualifies.
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) &&
            w->isEnabled() && !w->focusProxy()) {
            out << w->objectName();
        }
        w = w->nextInFocusChain();
    }
    return out;
}

TEST_F(AssemblyTest, TheKeyboardStartsInTheFirstFieldAndFollowsTheReadingOrder) {
    mount({1280, 800});
    ASSERT_TRUE(waitUntil([&] {
        return QApplication::focusWidget() &&
               QApplication::focusWidget()->objectName() == QLatin1String("auth.login.email.edit");
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    // Google and Apple are not configured in this build, so not offered.
    EXPECT_EQ(page()->findChild<QWidget*>(QStringLiteral("auth.login.google")), nullptr);
    EXPECT_EQ(page()->findChild<QWidget*>(QStringLiteral("auth.login.apple")), nullptr);
    // Filled in, so that "Sign in" takes the focus too.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("me@example.com"));
    // The keys are sent straight to the password field without moving the focus, so the walk below
    // still starts at the email field.
    QTest::keyClicks(page()->findChild<QLineEdit*>(QStringLiteral("auth.login.password.edit")),
                     QStringLiteral("pw"));
    const QStringList order = tabOrderFrom(QApplication::focusWidget(), login(), 7);
    EXPECT_EQ(order, (QStringList{
                         QStringLiteral("auth.login.email.edit"), QStringLiteral("auth.login.password.edit"),
                         QStringLiteral("auth.login.password.edit.reveal"),
                         QStringLiteral("auth.login.forgot_password"), QStringLiteral("auth.login.submit"),
                         QStringLiteral("auth.login.passkey"), QStringLiteral("auth.login.signup")}));

    // Every Tab stop is a control that shows its ring: no scroll area stops the keyboard.
    for (QWidget* w : root->findChildren<QScrollArea*>()) {
        // A QScrollArea accepts Tab focus by default, so one whose policy was left alone would
        // fail here.
        EXPECT_FALSE(w->isVisibleTo(root) && (w->focusPolicy() & Qt::TabFocus))
            << "a scroll area in the Tab order: " << w->parentWidget()->objectName().toStdString();
    }

    // Every sign-in screen starts in its first field, and so does the one returned to.
    go(QStringLiteral("/signup"));
    ASSERT_TRUE(waitUntil(
        [&] { return QApplication::focusWidget() && page()->isAncestorOf(QApplication::focusWidget()); }));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("auth.signup.name.edit"));
    // Pushed rather than gone to, so the sign-up page stays underneath and pop() returns to it.
    router.push(QStringLiteral("/forgot-password"), QStringLiteral("me@example.com"));
    ASSERT_TRUE(waitUntil([&] {
        return router.currentPath() == QLatin1String("/forgot-password") && QApplication::focusWidget() &&
               QApplication::focusWidget()->objectName() == QLatin1String("auth.forgot.email.edit");
    }));
    router.pop();
    ASSERT_TRUE(waitUntil([&] {
        return router.currentPath() == QLatin1String("/signup") && QApplication::focusWidget() &&
               QApplication::focusWidget()->objectName() == QLatin1String("auth.signup.name.edit");
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
}

TEST_F(AssemblyTest, APendingSignInStepHasOneBackControlInAWideWindow) {
    mount({1280, 800});
    DeviceChallengeArgs challenge;
    challenge.challenge.challengeToken = QStringLiteral("ch-1");
    challenge.email = QStringLiteral("me@example.com");
    const std::pair<QString, QVariant> steps[] = {
        {QStringLiteral("/device-challenge"), QVariant::fromValue(challenge)},
        {QStringLiteral("/verify"), QStringLiteral("me@example.com")},
    };
    // Each round ends at the login through the back button, so the next step starts from there.
    for (const auto& [location, extra] : steps) {
        go(location, extra);
        auto* bar = root->findChild<DesktopTitleBar*>();
        ASSERT_TRUE(bar && bar->isVisible());
        EXPECT_TRUE(bar->backButton()->isVisible());
        int backs = 0;
        for (QWidget* w : page()->findChildren<QWidget*>()) {
            // A second back control is recognised by sharing the title bar button's accessible
            // name while being visible and reachable with Tab. The title bar lies outside the
            // page, so its own button is not counted.
            if (w->isVisibleTo(root) && w->accessibleName() == bar->backButton()->accessibleName() &&
                (w->focusPolicy() & Qt::TabFocus)) {
                ++backs;
            }
        }
        EXPECT_EQ(backs, 0) << location.toStdString() << ": the title bar's back is the only one";
        // It leads to the login, which abandons the pending step like the screen's own back.
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login"); }))
            << location.toStdString();
    }
}

TEST_F(AssemblyTest, TheSignUpFormScrollsInAShortWindow) {
    mount({1280, 768});
    go(QStringLiteral("/signup"));
    // The last control can be brought into view.
    QWidget* footer = page()->findChild<QWidget*>(QStringLiteral("auth.signup.signin"));
    ASSERT_NE(footer, nullptr);
    QScrollArea* scroll = nullptr;
    // Climbs from the link to the nearest enclosing scroll area, or ends with null if there is
    // none.
    for (QWidget* w = footer->parentWidget(); w && !scroll; w = w->parentWidget()) {
        scroll = qobject_cast<QScrollArea*>(w);
    }
    ASSERT_NE(scroll, nullptr);
    // Measured in the content widget's coordinates, which do not change with scrolling. This
    // checks that the content is tall enough for the link before any scrolling is tried.
    const QRect inContent(footer->mapTo(scroll->widget(), QPoint(0, 0)), footer->size());
    EXPECT_TRUE(scroll->widget()->rect().contains(inContent)) << "nothing of the form is cut off";
    scroll->ensureWidgetVisible(footer);
    settle();
    const QRect inRoot(footer->mapTo(root, QPoint(0, 0)), footer->size());
    EXPECT_TRUE(root->rect().contains(inRoot)) << "scrolled to, the last link is on screen";
    // Being inside the root is not enough: the link could lie within the window and still be
    // clipped by the scroll area, so its viewport is checked as well.
    EXPECT_TRUE(scroll->viewport()->rect().contains(
        QRect(footer->mapTo(scroll->viewport(), QPoint(0, 0)), footer->size())));
    shot(QStringLiteral("assembled-signup-768"));
}

// mount() still ends at the login here, so the test signs in through the form and reaches the rail
// the way a user does.
TEST_F(AssemblyTest, TheRailsSettingsControlOpensTheHomeAndARowItsPage) {
    scriptSignedInAccount();
    mount();
    auto* email = page()->findChild<QLineEdit*>(QStringLiteral("auth.login.email.edit"));
    auto* password = page()->findChild<QLineEdit*>(QStringLiteral("auth.login.password.edit"));
    ASSERT_TRUE(email && password);
    QTest::keyClicks(email, QStringLiteral("me@example.com"));
    QTest::keyClicks(password, QStringLiteral("pw"));
    QTest::keyClick(password, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/build"); }))
        << router.currentLocation().toStdString();

    RailEntry* settings = nullptr;
    // The rail may appear after the path has changed, so the pointer is looked up again on each
    // poll until the entry is visible.
    ASSERT_TRUE(waitUntil([&] {
        settings = root->findChild<RailEntry*>(QStringLiteral("rail.settings"));
        return settings && settings->isVisible();
    }));
    QTest::mouseClick(settings, Qt::LeftButton, {}, settings->rect().center());
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings"); }));
    SettingsScreen* home = nullptr;
    ASSERT_TRUE(waitUntil([&] { return page() && (home = pageOrChild<SettingsScreen>()) != nullptr; }));

    AppListTile* security = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (security = home->row(QStringLiteral("settings.security"))) != nullptr; }));
    // Calls the row's handler directly instead of clicking, so the row need not be scrolled into
    // view.
    security->params().onTap();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings/security"); }));
    EXPECT_TRUE(waitUntil([&] { return page() && pageOrChild<SecurityHubScreen>() != nullptr; }));

    // Every other page of the home opens from its row.
    const struct {
        // The key that home->row() looks up, followed by the path its tap must lead to.
        const char* row;
        const char* location;
    } rows[] = {
        {"settings.notifications", "/settings/notifications"},
        {"settings.recording", "/settings/recording"},
        {"settings.language", "/settings/language"},
        {"settings.about", "/settings/about"},
        {"settings.consents", "/legal/manage-consents"},
        {"settings.dataExport", "/legal/data-export"},
        {"settings.reminders", "/settings/reminders"},
        {"settings-integrations", "/settings/integrations"},
    };
    for (const auto& r : rows) {
        // Starts each round from the home again and looks it up afresh, because the pointer from
        // the previous round may belong to a page that has been replaced.
        router.go(QStringLiteral("/settings"));
        ASSERT_TRUE(waitUntil([&] { return page() && (home = pageOrChild<SettingsScreen>()) != nullptr; }));
        AppListTile* row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = home->row(QString::fromLatin1(r.row))) != nullptr; }))
            << r.row;
        ASSERT_TRUE(row->params().onTap) << r.row;
        row->params().onTap();
        EXPECT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String(r.location); })) << r.row;
        // The path can change before the page does, so this also waits until the home is no longer
        // what is shown. It does not check which screen took its place.
        EXPECT_TRUE(waitUntil([&] { return page() && pageOrChild<SettingsScreen>() == nullptr; })) << r.row;
    }

    // The integrations page lists tool servers with the tool-server pages' own row.
    service.on(
        "GET", "/api/v1/me/mcp-servers",
        fake::ScriptedResponse::json(200, {{"servers", Json::array({{{"server_id", "s1"},
                                                                     {"name", "Linear"},
                                                                     {"url", "https://mcp.example.com"},
                                                                     {"enabled", true}}})}}));
    // The provider may already hold an earlier answer. Invalidating it after the reply is scripted
    // makes the integrations page read the list that contains "s1".
    container->invalidate(mcpServersProvider);
    router.go(QStringLiteral("/settings/integrations"));
    QWidget* server = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The row's object name ends in the server's id, "s1" from the reply above. There may be
        // no page for a moment during the navigation, hence the check.
        server = page() ? page()->findChild<QWidget*>(QStringLiteral("integrations.server.s1")) : nullptr;
        return server != nullptr;
    }));
    // The type shows that the row came from the tile builder registered by installAppScreens, not
    // merely that some widget carries the name.
    EXPECT_NE(qobject_cast<McpServerTile*>(server), nullptr);
}

} // namespace
} // namespace velquin
