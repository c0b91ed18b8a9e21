// The hub and the activity list, and every security page in light and dark,
// compact and wide, German and Arabic: nothing may stand past the window's
// edge. With VELQUIN_RENDER_DIR set the frames are saved there.
#include "features/settings/security_test_support.h"

#include "core/navigation/external_links.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/shimmer.h"
#include "features/settings/mfa_settings_screen.h"
#include "features/settings/security_activity_screen.h"
#include "features/settings/security_hub_screen.h"
#include "features/settings/settings_screen.h"
#include "l10n/catalogue_locale.h"

#include <QDir>
#include <QPainter>
#include <QScrollArea>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

// Opens the hub by its route. openHub() gives null when the screen does not appear in time, so
// each test checks the pointer before using it.
class SecurityHubTest : public testing::SecurityScreenTest {
protected:
    SecurityHubScreen* openHub() {
        open(QStringLiteral("/settings/security"));
        return waitFor<SecurityHubScreen>();
    }
};

TEST_F(SecurityHubTest, TheEmailTileOpensOnlyOnAPlainYes) {
    ScriptedResponse held = ScriptedResponse::json(200, {{"email_change_available", true}});
    // The yes is held back, which lets the first half of the test look at the hub while the
    // question is still open.
    held.stall = true;
    service.on("GET", "/api/v1/auth/identities", held);
    SecurityHubScreen* hub = openHub();
    ASSERT_NE(hub, nullptr);
    // Waits until the request has arrived, so the disabled tile is checked during the question and
    // not before it.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/auth/identities") == 1; }));
    EXPECT_FALSE(hub->emailTile()->isEnabled());
    EXPECT_EQ(hub->emailTile()->params().subtitle,
              std::optional<QString>(QStringLiteral("Email address changes are temporarily unavailable.")));
    EXPECT_FALSE(hub->emailTile()->params().onTap);
    service.releaseStalled();
    // The tile is fetched through the hub on each poll because the answer makes render() build a
    // new one; a pointer kept from before would stay disabled.
    ASSERT_TRUE(waitUntil([&] { return hub->emailTile()->isEnabled(); }));
    EXPECT_TRUE(hub->emailTile()->params().showChevron);

    // Seven tiles, each with a glyph of its own, each pushed over the hub.
    const QList<AppListTile*> tiles = hub->tiles();
    // Four sign-in tiles and three for access.
    ASSERT_EQ(tiles.size(), 7);
    QSet<char16_t> glyphs;
    for (AppListTile* tile : tiles) {
        // The set drops duplicates, so seven entries mean that no two tiles share a glyph.
        glyphs.insert(*tile->params().icon);
    }
    EXPECT_EQ(glyphs.size(), 7);
    for (const char* name : {"security.password", "security.email", "security.mfa", "security.passkeys",
                             "security.devices", "security.activity"}) {
        SCOPED_TRACE(name);
        AppListTile* tile = hub->findChild<AppListTile*>(QString::fromLatin1(name));
        ASSERT_NE(tile, nullptr);
        // Calls the tile's action directly, without a mouse event.
        tile->params().onTap();
        // The hub and the page pushed over it make two.
        ASSERT_TRUE(waitUntil([&] { return router.stack().size() == 2; }));
        router.pop();
        ASSERT_TRUE(waitUntil([&] { return shown<SecurityHubScreen>() != nullptr; }));
        // Looked up again after the return, so the next name is searched in the hub that is now on
        // top.
        hub = shown<SecurityHubScreen>();
    }
}

TEST_F(SecurityHubTest, AnAnswerWithoutTheFlagLeavesTheTileDisabledAndEachVisitAsksAgain) {
    service.on("GET", "/api/v1/auth/identities",
               ScriptedResponse::json(200, {{"identities", Json::array()}}));
    SecurityHubScreen* hub = openHub();
    ASSERT_NE(hub, nullptr);
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/auth/identities") == 1; }));
    // The count only shows that the request arrived. This pass lets pending events run before the
    // tile is checked.
    QApplication::processEvents();
    EXPECT_FALSE(hub->emailTile()->isEnabled());
    router.go(QStringLiteral("/actions"));
    // Deferred deletions are not left to the event loop here. A hub still alive would go on
    // watching the provider, and the second visit might then share its answer instead of asking
    // again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the hub that left is gone
    router.go(QStringLiteral("/settings/security"));
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/auth/identities") == 2; }));
}

TEST_F(SecurityHubTest, TheSettingsHomeAndADeepLinkLeadToTheHub) {
    // The fixture's other tests open the hub directly; this one also needs the settings home.
    registerSettingsScreens();
    router.go(QStringLiteral("/actions"));
    router.push(QStringLiteral("/settings"));
    SettingsScreen* home = waitFor<SettingsScreen>();
    ASSERT_NE(home, nullptr);
    AppListTile* security = nullptr;
    // The assignment inside the condition keeps the row as soon as it exists, since the home may
    // build it after the screen appears.
    ASSERT_TRUE(
        waitUntil([&] { return (security = home->row(QStringLiteral("settings.security"))) != nullptr; }));
    security->params().onTap();
    EXPECT_NE(waitFor<SecurityHubScreen>(), nullptr);

    // Leaves the hub reached by the tap, so that the one awaited at the end comes from the link.
    router.go(QStringLiteral("/actions"));
    const std::optional<QString> linked =
        externalLinkRoute(QUrl(QStringLiteral("velquin://app/settings/security")), true);
    ASSERT_EQ(linked, std::optional<QString>(QStringLiteral("/settings/security")));
    router.go(*linked);
    EXPECT_NE(waitFor<SecurityHubScreen>(), nullptr);
}

// One notification in the service's form. The id joins type and time, as in
// "n-password_changed2026-01-10T08:30:00Z", and the default status is one that alertNotSent() does
// not match.
Json event(const char* type, const char* at, const char* status = "sent") {
    return {{"notification_id", std::string("n-") + type + at},
            {"category", "security"},
            {"event_type", type},
            {"status", status},
            {"created_at", at}};
}

TEST_F(SecurityHubTest, ActivityNamesEventsMarksUnsentAlertsAndShowsOtherYears) {
    // The manual clock stands in 2026.
    standIn.events =
        Json::array({event("email_address_changed_old", "2026-01-10T08:30:00Z"),
                     event("email_address_changed_new", "2026-01-10T08:30:40Z", "skipped_no_address"),
                     event("new_device_signin", "2025-06-01T10:00:00Z"),
                     event("api_key_created", "2026-01-09T10:00:00Z", "failed")});
    open(QStringLiteral("/settings/security/activity"));
    auto* screen = waitFor<SecurityActivityScreen>();
    ASSERT_NE(screen, nullptr);
    // Four events give three rows, because the two address events are 40 s apart and fold into the
    // first.
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 3; }));
    const QList<ActivityRow*> rows = screen->rows();
    EXPECT_EQ(rows[0]->titleLabel()->text(), QStringLiteral("Email address changed"));
    // The first half was sent and the second skipped, so a warning here shows that the fold kept
    // the unsent half.
    ASSERT_NE(rows[0]->warningLabel(), nullptr);
    EXPECT_EQ(rows[0]->warningLabel()->text(), QStringLiteral("Alert not sent"));
    EXPECT_EQ(rows[1]->titleLabel()->text(), QStringLiteral("Sign-in from a new device"));
    EXPECT_EQ(rows[1]->warningLabel(), nullptr);
    // The year is written only when it differs from the clock's: 2025 appears here, 2026 is left
    // out in the next check.
    EXPECT_TRUE(rows[1]->dateLabel()->text().contains(QStringLiteral("2025")));
    EXPECT_FALSE(rows[2]->dateLabel()->text().contains(QStringLiteral("2026")));
    // The filter is part of the request, so the page counts on the service to send security events
    // only.
    EXPECT_EQ(service.requests("GET", "/api/v1/me/notifications/recent")[0].rawQuery,
              "limit=50&category=security");
}

TEST_F(SecurityHubTest, AFailedActivityReloadKeepsTheRowsUnderTheError) {
    standIn.events = Json::array({event("password_changed", "2026-01-10T08:30:00Z")});
    open(QStringLiteral("/settings/security/activity"));
    auto* screen = waitFor<SecurityActivityScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->rows().size() == 1; }));
    // The status is 200, but a number as "event_type" makes fromJson throw, so this covers a body
    // that cannot be read and not a refused request.
    service.on("GET", "/api/v1/me/notifications/recent",
               ScriptedResponse::json(200, {{"items", {{{"event_type", 5}}}}}));
    // The open screen still watches the provider, so invalidating it starts the reload.
    container->invalidate(securityActivityProvider);
    ASSERT_TRUE(waitUntil([&] { return screen->body()->findChild<RecoveryErrorView*>() != nullptr; }));
    // This row comes from shown_, as the failed read brought none.
    EXPECT_EQ(screen->rows().size(), 1);
    // Puts the regular answers back. The events are unchanged, so the retry should bring the same
    // single row.
    standIn.install(service);
    click(screen->body()->findChild<RecoveryErrorView*>()->retryButton());
    ASSERT_TRUE(waitUntil([&] { return screen->body()->findChild<RecoveryErrorView*>() == nullptr; }));
    // Still one, since render() replaces the body and does not add to it.
    EXPECT_EQ(screen->rows().size(), 1);
}

class SecurityRenderTest : public testing::SecurityScreenTest {
protected:
    // The page on top has faded in, has no placeholder left, and the hub
    // knows whether the address can be changed.
    bool settled() const {
        // Lets pending work run first, so each poll of waitUntil moves the page forward.
        QApplication::processEvents();
        if (!view->currentPage() || view->pageFade()) {
            return false; // still fading in
        }
        for (ShimmerLoading* placeholder : window.findChildren<ShimmerLoading*>()) {
            // A hidden placeholder does not hold the page back.
            if (placeholder->isVisible()) {
                return false;
            }
        }
        SecurityHubScreen* hub = shown<SecurityHubScreen>();
        // The tile is disabled while the question is open as well as after a no, so only a yes
        // counts as settled. With answers that refuse the change, a hub on top would never settle.
        // Other pages pass without this condition.
        return !hub || (hub->emailTile() && hub->emailTile()->isEnabled());
    }
};

TEST_F(SecurityRenderTest, EveryPageFitsInEveryForm) {
    // Without the variable the test still checks each page and writes no files.
    const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
    }
    standIn.mfaEnabled = true;
    standIn.secret = testing::totp::newSecret();
    standIn.backupCodes = {"AAAA1111", "BBBB2222"};
    standIn.devices = Json::array({{{"device_id", "a"},
                                    {"platform", "windows"},
                                    {"device_name", "Office PC"},
                                    {"active", true},
                                    {"is_current", true}},
                                   {{"device_id", "b"},
                                    {"platform", "ios"},
                                    {"device_name", "Phone"},
                                    {"active", true},
                                    {"last_login", "2026-01-10T09:00:00Z"}}});
    // One row with the warning line and one with a year, so both longer forms of a row are
    // measured.
    standIn.events = Json::array({event("password_changed", "2026-01-10T08:30:00Z", "failed"),
                                  event("passkey_added", "2025-11-02T08:30:00Z")});
    standIn.deletion = {{"status", "pending"},
                        {"scheduled_for", "2026-03-01T12:00:00Z"},
                        {"requested_at", "2026-02-01T12:00:00Z"}};
    // Eleven routes in six forms make 66 page visits.
    const char* routes[] = {
        "/settings/security",        "/settings/mfa",          "/settings/mfa/setup",
        "/settings/passkeys",        "/settings/devices",      "/settings/security/activity",
        "/settings/change-password", "/settings/change-email", "/settings/confirm-email-change",
        "/settings/restore",         "/account-deletion"};
    struct Form {
        const char* name;
        Brightness brightness;
        int width;
        const char* locale;
    };
    const Form forms[] = {
        {"light-390", Brightness::light, 390, "en"}, {"dark-1280", Brightness::dark, 1280, "en"},
        {"de-390", Brightness::light, 390, "de"},    {"de-1280", Brightness::dark, 1280, "de"},
        {"ar-390", Brightness::dark, 390, "ar"},     {"ar-1280", Brightness::light, 1280, "ar"}};
    QList<QPixmap> frames;
    for (const Form& form : forms) {
        // Set once per form, before its routes are opened, so each page is built in that form.
        applyForm(form.brightness, form.width, form.locale);
        for (const char* route : routes) {
            SCOPED_TRACE(std::string(form.name) + " " + route);
            // The setup page is visited with the second factor off. Setting the flag for each
            // route turns it on again for the next one.
            standIn.mfaEnabled = QLatin1String(route) != QLatin1String("/settings/mfa/setup");
            // Each visit starts from the hub, so the pages pushed below lie over it and not over
            // the previous route.
            router.go(QStringLiteral("/settings/security"));
            if (QLatin1String(route) == QLatin1String("/account-deletion")) {
                // This page is opened with go and not pushed, and takes the date as an extra
                // value.
                router.go(QString::fromLatin1(route), QVariantMap{{QStringLiteral("scheduled_for"),
                                                                   QStringLiteral("2026-03-01T12:00:00Z")}});
            } else if (QLatin1String(route) != QLatin1String("/settings/security")) {
                router.push(QString::fromLatin1(route));
            }
            // An expectation and not an assertion, so a page that does not settle is reported and
            // the remaining ones still run.
            EXPECT_TRUE(waitUntil([&] { return settled(); })); // the answers arrived
            // Comparing with an empty list makes a failure print the entries that were found.
            EXPECT_EQ(overflowing(), QStringList());
            if (!dir.isEmpty()) {
                // The leading slash is dropped and the others become hyphens:
                // "/settings/mfa/setup" in the form "de-390" is saved as
                // "settings-mfa-setup-de-390.png".
                QString file = QString::fromLatin1(route).mid(1).replace(QLatin1Char('/'), QLatin1Char('-'));
                const QPixmap frame = window.grab();
                frame.save(dir + QLatin1Char('/') + file + QLatin1Char('-') + QString::fromLatin1(form.name) +
                           QStringLiteral(".png"));
                frames << frame;
            }
        }
        if (!dir.isEmpty()) {
            // Every page of the form on one sheet, four to a row.
            const QSize cell = frames.first().size() / frames.first().devicePixelRatio();
            // Adding 3 rounds the rows up: 11 frames give 14 / 4 = 3 rows, the last with one cell
            // free.
            QPixmap sheet(cell.width() * 4, cell.height() * ((frames.size() + 3) / 4));
            sheet.fill(Qt::gray);
            QPainter painter(&sheet);
            for (int i = 0; i < frames.size(); ++i) {
                // Frame 5 lands in column 1 of row 1, both counted from 0. The target rectangle
                // scales each frame to the cell, whatever its pixel ratio.
                painter.drawPixmap(QRect(QPoint(cell.width() * (i % 4), cell.height() * (i / 4)), cell),
                                   frames[i]);
            }
            // Painting has to end before the sheet is saved.
            painter.end();
            sheet.save(dir + QStringLiteral("/sheet-") + QString::fromLatin1(form.name) +
                       QStringLiteral(".png"));
            // The next form has another width, so its sheet must take the cell size from its own
            // first frame.
            frames.clear();
        }
    }
}

} // namespace
} // namespace velquin
