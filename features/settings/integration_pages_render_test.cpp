// The developer, integration, calendar and reminder pages in every theme,
// width and direction: loaded, nothing past the window's edges. With
// VELQUIN_RENDER_DIR set, each form is saved there as a picture.
#include "features/settings/integrations_test_support.h"

#include "features/settings/settings_page.h"
#include "features/settings/settings_placeholders.h"

#include <QDir>

namespace velquin {
namespace {

using testing::waitUntil;

using IntegrationPagesRenderTest = testing::IntegrationsTest;

// Walks five forms over five routes, 25 page visits in all, on one set of data put in place before
// the first page opens. The checks are EXPECTs, so a page that fails in one form does not hide the
// results of the others.
TEST_F(IntegrationPagesRenderTest, EveryPageFitsInEveryForm) {
    const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR");
    if (!dir.isEmpty()) {
        // mkpath makes missing parent folders too and succeeds when the folder is already there,
        // so repeated runs can share it.
        QDir().mkpath(dir);
    }
    // The flags put accounts in different states: Google is connected with a long address as its
    // label, while Outlook is connected with an invalid sign-in, which gives the warning subtitle
    // and the reconnect button.
    settings.profile.update(Json{{"google_connected", true},
                                 {"google_email", "someone.with.a.long.address@example.com"},
                                 {"sync_google_calendar_to_velquin", true},
                                 {"outlook_connected", true},
                                 {"outlook_auth_invalid", true},
                                 {"call_reminder_enabled", true},
                                 {"reminder_minutes_before", {10, 60, 1440}}});
    // One key has a long name and four scopes, the other an empty name, a single scope and a
    // revocation date, so both a crowded row and a sparse one are measured.
    integrations.keys = Json::array({{{"id", "k1"},
                                      {"prefix", "vq_live_ab"},
                                      {"name", "Zapier automation for the sales team"},
                                      {"scopes", {"mcp:full", "read:jobs", "write:calls", "read:sms"}},
                                      {"conditional_scope_edit", true},
                                      {"created_at", "2025-11-02T10:00:00Z"},
                                      {"last_used_at", "2026-01-14T10:00:00Z"}},
                                     {{"id", "k2"},
                                      {"prefix", "vq_live_cd"},
                                      {"name", ""},
                                      {"scopes", {"read:events"}},
                                      {"created_at", "2026-01-02T10:00:00Z"},
                                      {"revoked_at", "2026-01-03T10:00:00Z"}}});
    integrations.grants = Json::array({{{"client_id", "claude"},
                                        {"client_name", "Claude"},
                                        {"scopes", {"mcp:basic"}},
                                        {"active_count", 3}}});
    integrations.googleCalendars =
        Json::array({{{"id", "a"}, {"summary", "Work"}, {"sync_enabled", true}},
                     {{"id", "b"}, {"summary", "Velquin"}, {"is_velquin_calendar", true}}});
    // The times agree with each other: 09:00 less 30 minutes is the 08:30 of the reminder.
    integrations.reminders = Json::array({{{"reminder_id", "r1"},
                                           {"meeting_name", "Quarterly planning with the whole team"},
                                           {"status", "scheduled"},
                                           {"meeting_time", "2026-01-16T09:00:00Z"},
                                           {"reminder_time", "2026-01-16T08:30:00Z"},
                                           {"minutes_before", 30}}});
    // The name labels failures and ends the picture's file name. It does not tell the brightness
    // in each case: "de-390" is light and "ar-390" dark. Arabic gives the right-to-left layout at
    // both widths.
    const struct {
        const char* name;
        Brightness brightness;
        int width;
        const char* locale;
    } forms[] = {{"light-390", Brightness::light, 390, "en"},
                 {"dark-1280", Brightness::dark, 1280, "en"},
                 {"de-390", Brightness::light, 390, "de"},
                 {"ar-1280", Brightness::light, 1280, "ar"},
                 {"ar-390", Brightness::dark, 390, "ar"}};
    const char* routes[] = {"/settings/integrations", "/settings/calendars", "/settings/developer",
                            "/settings/developer/new-key", "/settings/reminders"};
    for (const auto& form : forms) {
        applyForm(form.brightness, form.width, form.locale);
        for (const char* route : routes) {
            // Names the form and route in each failure below, which the shared line numbers alone
            // could not tell apart.
            SCOPED_TRACE(std::string(form.name) + " " + route);
            open(QString::fromLatin1(route));
            // Polls until the page has settled. Events are processed on each try, since replies
            // and repaints arrive through the event loop.
            EXPECT_TRUE(waitUntil([&] {
                QApplication::processEvents();
                bool loaded = false;
                for (SettingsPage* p : window.findChildren<SettingsPage*>()) {
                    if (p->isVisible()) {
                        // A page counts as loaded once its body is visible and holds no
                        // SettingsPlaceholder, so a page still showing its ghost rows is not
                        // measured.
                        loaded = p->body() && p->body()->isVisible() &&
                                 p->body()->findChildren<SettingsPlaceholder*>().isEmpty();
                    }
                }
                // The page fade must be over as well, or the check and the picture could catch the
                // window between two pages.
                return view->currentPage() && !view->pageFade() && loaded;
            }));
            EXPECT_EQ(overflowing(), QStringList());
            if (!dir.isEmpty()) {
                // The leading slash is dropped and the others become dashes:
                // "/settings/developer/new-key" in form "de-390" is saved as
                // "settings-developer-new-key-de-390.png".
                const QString file = QString::fromLatin1(route).mid(1).replace(u'/', u'-');
                window.grab().save(dir + u'/' + file + u'-' + QString::fromLatin1(form.name) +
                                   QStringLiteral(".png"));
            }
        }
    }
}

} // namespace
} // namespace velquin
