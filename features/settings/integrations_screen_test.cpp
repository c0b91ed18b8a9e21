// The integrations and calendar pages against the stand-in service: the
// browser sign-in by a return link and by a typed code, every switch's
// request, the calendar choice, the lost sign-in and the disconnect; and the
// calendar pages with a change that fails after a refresh moved the list.
#include "features/settings/integrations_test_support.h"

#include "core/desktop/integration_return.h"
#include "core/server_kit/integration_authorization.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/text_action.h"
#include "features/auth/auth_action_button.h"
#include "features/settings/calendar_selection_screen.h"
#include "features/settings/integrations_screen.h"
#include "features/settings/settings_page.h"
#include "tools/testing/json_member.h"

#include <QLineEdit>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using testing::run;
using testing::waitUntil;
using P = IntegrationProvider;

const AppLocalizations& en() {
    return testing::english();
}

// Holds what the tests below repeat: setting profile values, opening the page once its rows exist,
// and finding the sign-in dialog. The service, the router and the recorded notices come from the
// base fixture.
class IntegrationsScreenTest : public testing::IntegrationsTest {
protected:
    void setProfile(Json values) {
        {
            // The lock ends with the inner block, so the invalidate below runs without holding the
            // mutex.
            std::lock_guard lock(settings.mutex);
            for (auto it = values.begin(); it != values.end(); ++it) {
                settings.profile[it.key()] = it.value();
            }
        }
        // Without this an open page would go on showing the profile it read before the merge.
        container->invalidate(profileProvider);
    }
    // Returns null when the page doesn't appear, so callers assert on the pointer before using it.
    IntegrationsScreen* openPage() {
        open(QStringLiteral("/settings/integrations"));
        IntegrationsScreen* page = waitFor<IntegrationsScreen>();
        if (page) {
            // The rows are drawn from a profile that arrives later than the page itself, and
            // header() is null until then.
            waitUntil([&] { return page->header(P::google) != nullptr; });
        }
        return page;
    }
    IntegrationReturnDialog* waitingDialog() {
        IntegrationReturnDialog* found = nullptr;
        // The lambda assigns as it tests: modal() is checked first so that findChild isn't called
        // on null, and found keeps the result of the last poll, null if no such dialog came up.
        waitUntil([&] { return modal() && (found = modal()->findChild<IntegrationReturnDialog*>()); });
        return found;
    }
    int authGets(const char* provider) {
        return service.count("GET", std::string("/api/v1/me/") + provider + "/auth");
    }
};

TEST_F(IntegrationsScreenTest, GoogleConnectsByATypedCodeOrTheReturnLink) {
    IntegrationsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->header(P::google)->params().subtitle, en().integrationsStatusNotConnected());

    // A second press before the first answers starts nothing more.
    integrations.holdSettings = false;
    // Called directly rather than by a click: the guard against a second start has to be in
    // connectProvider itself, not in a disabled button.
    page->connectProvider(P::google);
    page->connectProvider(P::google);
    IntegrationReturnDialog* dialog = waitingDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(authGets("google"), 1);
    ASSERT_EQ(opened.size(), 1u);
    // The connecting flag spans the request for the address, not the wait for the user. With the
    // dialog up it is already false, so a false flag alone doesn't mean that the sign-in has
    // ended.
    EXPECT_FALSE(page->flags(P::google).connecting) << "cleared before the browser step";
    // Typed key by key, so the line edit also emits textEdited, which setText would not.
    QTest::keyClicks(dialog->codeField()->lineEdit(), QString::fromStdString(integrations.acceptedCode));
    click(qobject_cast<QAbstractButton*>(dialog->confirmButton()));
    ASSERT_TRUE(waitForNotice(en().integrationsScreenProviderConnected(en().inboundAgentCalendarGoogle())));
    // The notice alone doesn't show that the re-read profile has been drawn. The header is looked
    // up and tested for null on each poll because the page redraws its rows, and a set onTap marks
    // the row as expandable.
    ASSERT_TRUE(waitUntil([&] {
        return !page->flags(P::google).connecting && page->header(P::google) &&
               page->header(P::google)->params().onTap;
    })) << "connected and expandable";
    EXPECT_EQ(service.count("POST", "/api/v1/me/integrations/oauth/complete"), 1);

    // Notion by the return link; a cancel of Microsoft sends nothing.
    page->connectProvider(P::notion);
    ASSERT_NE(waitingDialog(), nullptr);
    std::string state;
    {
        std::lock_guard lock(integrations.mutex);
        // The keys are states and the values the provider each was issued for. The Google sign-in
        // above was issued one too, so the owner has to be compared rather than taking the first
        // entry.
        for (const auto& [s, owner] : integrations.stateOwners) {
            if (owner == "notion") {
                state = s;
            }
        }
    }
    // The code and state travel in the link's fragment. The two-argument arg() fills both places
    // in one pass, so a percent sign inside the code can't be mistaken for the second placeholder.
    ASSERT_TRUE(IntegrationReturn::receive(
        QStringLiteral("velquin://app/settings/integration-return.html#code=%1&state=%2")
            .arg(QString::fromStdString(integrations.acceptedCode), QString::fromStdString(state))));
    ASSERT_TRUE(
        waitForNotice(en().integrationsScreenProviderConnected(en().integrationsScreenNotionBrand())));

    // The Google and Notion sign-ins have already posted a completion and caused profile reads.
    // The zero counts below hold only if counting starts afresh here.
    service.clearRequests();
    page->connectProvider(P::microsoft);
    dialog = waitingDialog();
    ASSERT_NE(dialog, nullptr);
    click(qobject_cast<QAbstractButton*>(dialog->cancelButton()));
    // As the connecting flag can be false while the dialog still waits, the closed dialog is the
    // half of this condition that shows the cancel went through.
    ASSERT_TRUE(waitUntil([&] { return !modal() && !page->flags(P::microsoft).connecting; }));
    EXPECT_EQ(service.count("POST", "/api/v1/me/integrations/oauth/complete"), 0);
    EXPECT_EQ(service.count("GET", "/api/v1/me/profile"), 0) << "not read again";
}

// Two unusable answers with two different messages: an empty address reads as a provider that
// isn't configured, a missing state as a failed connection. In both cases the browser stays closed
// and the flag is cleared.
TEST_F(IntegrationsScreenTest, AnAnswerWithoutAddressOrState) {
    IntegrationsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    // The answers are keyed by the word in the request path, which for Microsoft is "outlook". A
    // state is given here, so the empty address alone causes the refusal.
    integrations.authAnswers["outlook"] = Json{{"auth_url", ""}, {"state", "x"}};
    page->connectProvider(P::microsoft);
    ASSERT_TRUE(waitForNotice(en().integrationsScreenOutlookNotConfigured()));
    ASSERT_TRUE(waitUntil([&] { return !page->flags(P::microsoft).connecting; }));
    EXPECT_TRUE(opened.empty());

    // The state key is absent altogether, and the page has to treat that like an empty one.
    integrations.authAnswers["google"] = Json{{"auth_url", "https://accounts.example.com/g"}};
    page->connectProvider(P::google);
    ASSERT_TRUE(waitUntil([&] {
        // The list is searched as a whole because the Microsoft notice from the first half may
        // still be in it. Only the prefix is compared, since the error's detail may follow it.
        for (const QString& n : notices()) {
            if (n.startsWith(en().integrationsScreenConnectFailedPrefix())) {
                return true;
            }
        }
        return false;
    })) << notices().join('|').toStdString();
    EXPECT_TRUE(opened.empty()) << "an empty state is refused before the browser";
    EXPECT_FALSE(page->flags(P::google).connecting);
}

// Runs each switch through a full round: the press, one held request, a locked section, the
// answer, and the value read back from the profile. The Google calendar import is kept out of the
// table because accepting it leaves the page.
TEST_F(IntegrationsScreenTest, EachSwitchSendsItsOwnKeyAndShowsTheReReadProfile) {
    setProfile({{"google_connected", true},
                {"google_email", ""},
                {"gmail_read_available", true},
                {"outlook_connected", true},
                {"outlook_email", "me@outlook.example"},
                {"notion_connected", true},
                {"notion_workspace_name", "Team"}});
    IntegrationsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    // The profile has an empty google_email, so the subtitle falls back to the plain connected
    // status.
    EXPECT_EQ(page->header(P::google)->params().subtitle, en().integrationsStatusConnected()) << "no label";
    // Request and profile name some settings differently. For example, mail_read_enabled is sent
    // to the Outlook settings but comes back in the profile as outlook_mail_read_enabled; for the
    // Google rows both names are the same.
    const struct {
        P provider;
        // Serves both as the key in the request body and as the key by which switchRow finds the
        // row.
        const char* sent;
        const char* shownFrom;
    } rows[] = {
        {P::google, "sync_velquin_calendar_to_google", "sync_velquin_calendar_to_google"},
        {P::google, "gmail_read_enabled", "gmail_read_enabled"},
        {P::google, "gmail_send_enabled", "gmail_send_enabled"},
        {P::google, "sync_google_tasks_to_velquin", "sync_google_tasks_to_velquin"},
        {P::google, "sync_velquin_to_google_tasks", "sync_velquin_to_google_tasks"},
        {P::microsoft, "sync_outlook_calendar_to_velquin", "sync_outlook_calendar_to_velquin"},
        {P::microsoft, "sync_velquin_calendar_to_outlook", "sync_velquin_calendar_to_outlook"},
        {P::microsoft, "mail_read_enabled", "outlook_mail_read_enabled"},
        {P::microsoft, "mail_send_enabled", "outlook_mail_send_enabled"},
        {P::microsoft, "sync_todo_to_velquin", "sync_todo_to_velquin"},
        {P::microsoft, "sync_velquin_to_todo", "sync_velquin_to_todo"},
        {P::microsoft, "onenote_save_conversations_enabled", "onenote_save_conversations_enabled"},
        {P::microsoft, "onenote_read_enabled", "onenote_read_enabled"},
        {P::notion, "save_conversations_enabled", "notion_save_conversations_enabled"},
        {P::notion, "read_enabled", "notion_read_enabled"},
    };
    // switchRow returns null for a collapsed provider, so all three are opened before the loop.
    for (P p : kIntegrationProviders) {
        page->toggleExpanded(p);
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.sent);
        // The path says "outlook" where the enum says microsoft.
        const std::string path = std::string("/api/v1/me/") +
                                 (row.provider == P::google      ? "google"
                                  : row.provider == P::microsoft ? "outlook"
                                                                 : "notion") +
                                 "/settings";
        // Looked up again for each row, as the redraw after the previous save may have replaced
        // the tile.
        AppListTile* tile = page->switchRow(row.provider, QString::fromLatin1(row.sent));
        ASSERT_NE(tile, nullptr);
        // Makes the count of one below mean this row's request. Without it the second Google row
        // would already find the first one's PUT on the same path.
        service.clearRequests();
        {
            // Set before the flip, so the answer is held back long enough to look at the page
            // while it saves.
            std::lock_guard lock(integrations.mutex);
            integrations.holdSettings = true;
        }
        // The callback outlives its row: the page draws itself anew.
        const auto flip = tile->params().onSwitchChanged;
        flip(true);
        ASSERT_TRUE(waitUntil([&] { return service.count("PUT", path) == 1; }));
        // With the request still unanswered the switch stays off: the page doesn't move it ahead
        // of the service, unlike the calendar page, where a toggle shows at once.
        EXPECT_EQ(page->switchRow(row.provider, QString::fromLatin1(row.sent))->params().switchValue,
                  std::optional<bool>(false))
            << "the profile decides";
        // One save locks all of its provider's switches in the table, the pressed one included.
        // Rows of the other providers are skipped, as nothing is asserted about them.
        for (const auto& other : rows) {
            if (other.provider == row.provider) {
                EXPECT_FALSE(
                    page->switchRow(other.provider, QString::fromLatin1(other.sent))->params().enabled);
            }
        }
        {
            // Lifted before the release. After the last row it stays lifted, so the Google import
            // below is answered without a further release.
            std::lock_guard lock(integrations.mutex);
            integrations.holdSettings = false;
        }
        service.releaseStalled();
        // The whole body is compared, so a request that carried other settings along with the
        // changed one would fail.
        EXPECT_EQ(service.requests("PUT", path).at(0).json(), Json({{row.sent, true}}));
        // The tile may be gone between two drawings, hence the null check. Waiting for enabled as
        // well makes sure that the save has ended before the next row starts.
        ASSERT_TRUE(waitUntil([&] {
            AppListTile* again = page->switchRow(row.provider, QString::fromLatin1(row.sent));
            return again && again->params().switchValue == true && again->params().enabled;
        })) << "read back from "
            << row.shownFrom;
        EXPECT_TRUE(settings.profile.value(row.shownFrom, false));
    }
    // Only the Microsoft import shows its calendar row and opens nothing by itself.
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings/integrations"));
    // The loop switched the Microsoft import on, which brings up its calendar row. The Google
    // import is still off at this point, so the Google row must be absent.
    EXPECT_NE(page->findChild<AppListTile*>(QStringLiteral("integrations.calendars.microsoft")), nullptr);
    EXPECT_EQ(page->findChild<AppListTile*>(QStringLiteral("integrations.calendars.google")), nullptr);

    // The Google import, once accepted, opens the calendar choice.
    page->switchRow(P::google, QStringLiteral("sync_google_calendar_to_velquin"))
        ->params()
        .onSwitchChanged(true);
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings/calendars"); }));
    router.pop();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/settings/integrations"); }));

    // A refusal: the prefix, the switch where it was.
    page = waitFor<IntegrationsScreen>();
    {
        std::lock_guard lock(integrations.mutex);
        integrations.settingsStatus = 500;
    }
    // The loop left read_enabled on, so sending false is a real change, and a switch that still
    // shows true afterwards proves that the refusal altered nothing. The callback is copied for
    // the same reason as in the loop.
    const auto readOff = page->switchRow(P::notion, QStringLiteral("read_enabled"))->params().onSwitchChanged;
    readOff(false);
    ASSERT_TRUE(waitUntil([&] {
        return !notices().isEmpty() &&
               notices().first().startsWith(en().integrationsScreenSettingsUpdateFailed()) &&
               !page->flags(P::notion).saving;
    })) << notices().join('|').toStdString();
    EXPECT_EQ(page->switchRow(P::notion, QStringLiteral("read_enabled"))->params().switchValue,
              std::optional<bool>(true));
}

TEST_F(IntegrationsScreenTest, ALostSignInHidesTheSwitchesAndDisconnectReportsBack) {
    // With gmail_read_available false the read row is left out, while the send row of the same
    // section is still drawn.
    setProfile(
        {{"google_connected", true}, {"google_email", "me@gmail.example"}, {"gmail_read_available", false}});
    IntegrationsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->switchRow(P::google, QStringLiteral("gmail_send_enabled")), nullptr)
        << "collapsed at first";
    page->toggleExpanded(P::google);
    ASSERT_NE(page->switchRow(P::google, QStringLiteral("gmail_send_enabled")), nullptr);
    EXPECT_EQ(page->switchRow(P::google, QStringLiteral("gmail_read_enabled")), nullptr) << "not available";
    EXPECT_EQ(page->header(P::google)->semantics().expanded, std::optional<bool>(true));

    // google_connected is still true from the first call, so this shows that a lost sign-in takes
    // precedence over it.
    setProfile({{"google_auth_invalid", true}});
    ASSERT_TRUE(waitUntil([&] {
        return page->header(P::google) &&
               page->header(P::google)->params().subtitle == en().integrationsStatusConnectionLost();
    }));
    // The section still counts as expanded, so it is the lost sign-in and not a collapse that
    // hides the switches. That is also why no second toggle is needed once the sign-in is valid
    // again.
    EXPECT_TRUE(page->flags(P::google).expanded);
    EXPECT_EQ(page->switchRow(P::google, QStringLiteral("gmail_send_enabled")), nullptr);
    EXPECT_EQ(page->disconnectButton(P::google), nullptr);
    ASSERT_NE(page->connectButton(P::google), nullptr);
    // A lost sign-in uses the same button as a first connection, with another label.
    EXPECT_EQ(qobject_cast<AuthActionButton*>(page->connectButton(P::google))->label(),
              en().commonReconnect());

    setProfile({{"google_auth_invalid", false}});
    ASSERT_TRUE(waitUntil([&] { return page->disconnectButton(P::google) != nullptr; }));
    // Disconnecting asks first, so the call returns with a dialog open, and the confirmation on
    // the next line lets the request go out.
    page->disconnectProvider(P::google);
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitForNotice(en().settingsIntegrationsscreenGoogleAccountDisconnected()));
    ASSERT_TRUE(waitUntil([&] { return page->connectButton(P::google) != nullptr; }));
    EXPECT_EQ(service.count("POST", "/api/v1/me/google/disconnect"), 1);
}

TEST_F(IntegrationsScreenTest, AppsSectionUsesTheInstalledTileAndLeadsToTheMarketplace) {
    {
        // Filled before the page opens, so that its first read of the servers already includes
        // this one.
        std::lock_guard lock(integrations.mutex);
        integrations.mcpServers =
            Json::array({{{"server_id", "s1"}, {"name", "Linear"}, {"url", "https://mcp.example.com"}}});
    }
    QStringList built;
    // The registration outlives this test, while the lambda refers to the local list built. It is
    // therefore replaced by an empty builder further down, before the list goes out of scope.
    registerMcpServerTileBuilder([&](const MCPServer& server, QWidget*) {
        built << server.serverId;
        return new QLabel(server.name);
    });
    IntegrationsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    // The label made by the builder has no object name, so finding this one shows that the page
    // itself names the row after the server id.
    ASSERT_TRUE(
        waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("integrations.server.s1")); }));
    // Checked with contains rather than an exact list, because each redraw of the page may call
    // the builder again.
    EXPECT_TRUE(built.contains(QStringLiteral("s1")));
    registerMcpServerTileBuilder({});
    auto* add = page->findChild<AppListTile*>(QStringLiteral("integrations-add"));
    ASSERT_NE(add, nullptr);
    add->params().onTap();
    // Requires only that the path changes; the page it leads to isn't pinned here.
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() != QLatin1String("/settings/integrations"); }));
}

// Adds nothing to the fixture and gives the calendar tests a suite name of their own.
class CalendarSelectionTest : public IntegrationsScreenTest {};

TEST_F(CalendarSelectionTest, EntriesSwitchesAndAFailedChangeAfterTheListMoved) {
    {
        std::lock_guard lock(integrations.mutex);
        // Each entry stands for one rule: a managed calendar is locked, one without sync_enabled
        // shows as off, can_sync false locks the row, a missing id drops the entry, and a missing
        // summary shows the id as title. Five entries therefore give four rows.
        integrations.googleCalendars = Json::array({
            {{"id", "own"}, {"summary", "Velquin"}, {"is_velquin_calendar", true}, {"sync_enabled", false}},
            {{"id", "work"}, {"summary", "Work"}},
            {{"id", "holidays"}, {"summary", "Holidays"}, {"can_sync", false}},
            {{"summary", "No id"}},
            {{"id", "nameless"}},
        });
    }
    open(QStringLiteral("/settings/calendars"));
    CalendarSelectionScreen* page = waitFor<CalendarSelectionScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    EXPECT_EQ(page->calendars().size(), 4u) << "the entry without an id is left out";
    // Finds the row by object name at each call, so it still works after the list has been drawn
    // anew.
    auto row = [&](const char* id) {
        return page->findChild<AppListTile*>(QStringLiteral("calendar.") + id);
    };
    EXPECT_FALSE(row("own")->params().enabled);
    EXPECT_EQ(row("own")->params().subtitle, en().settingsCalendarselectionscreenManagedByVelquin());
    EXPECT_FALSE(row("holidays")->params().enabled);
    EXPECT_TRUE(row("work")->params().enabled);
    EXPECT_EQ(row("work")->params().switchValue, std::optional<bool>(false));
    EXPECT_EQ(row("nameless")->params().title, QStringLiteral("nameless"));

    // The change is held; a refresh puts "work" elsewhere; then the change fails.
    {
        // Both are set before the toggle: the change will fail, but only once it is released.
        std::lock_guard lock(integrations.mutex);
        integrations.holdCalendarPatches = true;
        integrations.calendarPatchStatus = 500;
    }
    page->toggle(QStringLiteral("work"), true);
    // The request has to have reached the service before the list is replaced, otherwise the
    // refresh wouldn't fall in the middle of the change.
    ASSERT_TRUE(waitUntil([&] { return service.count("PATCH", "/api/v1/me/google/calendars/work") == 1; }));
    EXPECT_EQ(row("work")->params().switchValue, std::optional<bool>(true)) << "moves at once";
    {
        std::lock_guard lock(integrations.mutex);
        // The refreshed list reports "work" as on. If the failed change simply kept the refreshed
        // value, the row would stay on, and the check for null further down would catch it.
        integrations.googleCalendars = Json::array({
            {{"id", "new"}, {"summary", "New"}, {"sync_enabled", true}},
            {{"id", "work"}, {"summary", "Work"}, {"sync_enabled", true}},
        });
    }
    // Runs to its end while the change is still held, so the old rows are gone by the time the
    // failure arrives.
    run(page->load());
    ASSERT_EQ(page->calendars().size(), 2u);
    {
        std::lock_guard lock(integrations.mutex);
        // The status stays at 500, so the released change still fails.
        integrations.holdCalendarPatches = false;
    }
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
    EXPECT_TRUE(notices().first().startsWith(en().calendarSelectionScreenSyncUpdateError()));
    // Entry 0 is "new", which arrived with sync on. A rollback applied to the wrong entry would
    // show up here.
    EXPECT_EQ(page->calendars()[0].value("sync_enabled", false), true) << "the other calendar untouched";
    // Before the toggle "work" had no sync_enabled at all, and the rollback restores exactly that
    // instead of writing false.
    EXPECT_TRUE(jsonMember(page->calendars()[1], "sync_enabled").is_null())
        << "work gets back what it had: nothing";
    ASSERT_EQ(page->calendars().size(), 2u);
}

// Takes one page through three loads in turn: no calendars, one calendar, then a failure after a
// success.
TEST_F(CalendarSelectionTest, OutlookEmptyAndFailedLoads) {
    // The key is present but null, which has to count as an empty list and not as an error.
    service.on("GET", "/api/v1/me/outlook/calendars",
               fake::ScriptedResponse::json(200, {{"calendars", nullptr}}));
    open(QStringLiteral("/settings/outlook-calendars"));
    CalendarSelectionScreen* page = waitFor<CalendarSelectionScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return page->findChild<EmptyState*>() != nullptr; }));
    EXPECT_EQ(page->findChild<EmptyState*>()->titleLabel()->text(),
              en().settingsOutlookcalendarselectionscreenNoCalendarsFound());

    // Replaces the earlier answer for the same path. Outlook entries carry their title in name,
    // where the Google ones use summary.
    service.on(
        "GET", "/api/v1/me/outlook/calendars",
        fake::ScriptedResponse::json(
            200, {{"calendars", Json::array({{{"id", "a"}, {"name", "Team"}, {"can_sync", false}}})}}));
    run(page->load());
    auto* team = page->findChild<AppListTile*>(QStringLiteral("calendar.a"));
    ASSERT_NE(team, nullptr);
    // The Google page locks a row for the same value, as "holidays" shows above.
    EXPECT_TRUE(team->params().enabled) << "can_sync means nothing here";
    service.on("GET", "/api/v1/me/outlook/calendars", fake::ScriptedResponse::json(500, {{"error", "Down"}}));
    run(page->load());
    EXPECT_NE(page->findChild<RecoveryErrorView*>(), nullptr);
    EXPECT_NE(page->findChild<AppListTile*>(QStringLiteral("calendar.a")), nullptr) << "kept under the error";
}

// The table comes down to three rules. Enabled is the opposite of loading; busy needs both loading
// and an earlier load; visible holds when busy, or when a non-empty list is idle without an error.
// An idle empty list is thus hidden yet enabled, and becomes visible and busy once it is
// refreshed.
TEST(CalendarRefreshControlTest, ShownBusyAndEnabledByTheLoadState) {
    struct Row {
        // Printed when a row fails, to tell which state was wrong.
        const char* what;
        bool loading, loadedOnce, hasError, empty;
        CalendarRefreshControl expected;
    };
    const Row rows[] = {
        {"first load", true, false, false, true, {.visible = false, .busy = false, .enabled = false}},
        {"a loaded list", false, true, false, false, {.visible = true, .busy = false, .enabled = true}},
        {"refreshing the list", true, true, false, false, {.visible = true, .busy = true, .enabled = false}},
        {"refreshing over an error",
         true,
         true,
         true,
         false,
         {.visible = true, .busy = true, .enabled = false}},
        {"an error above the list",
         false,
         true,
         true,
         false,
         {.visible = false, .busy = false, .enabled = true}},
        {"an empty list", false, true, false, true, {.visible = false, .busy = false, .enabled = true}},
        {"refreshing an empty list",
         true,
         true,
         false,
         true,
         {.visible = true, .busy = true, .enabled = false}},
        {"a failed first load", false, false, true, true, {.visible = false, .busy = false, .enabled = true}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(calendarRefreshControl(r.loading, r.loadedOnce, r.hasError, r.empty), r.expected) << r.what;
    }
}

TEST_F(CalendarSelectionTest, TheRefreshButtonSpinsWhileTheListReloads) {
    service.on(
        "GET", "/api/v1/me/google/calendars",
        fake::ScriptedResponse::json(200, {{"calendars", Json::array({{{"id", "a"}, {"summary", "A"}}})}}));
    open(QStringLiteral("/settings/calendars"));
    CalendarSelectionScreen* page = waitFor<CalendarSelectionScreen>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    QPushButton* refresh = page->refreshButton();
    ASSERT_TRUE(refresh->isVisible());
    EXPECT_FALSE(settingsHeaderIconBusy(refresh));
    // Kept to compare at the end, since the button must get its glyph back after spinning.
    const QString glyph = refresh->text();

    fake::ScriptedResponse held =
        fake::ScriptedResponse::json(200, {{"calendars", Json::array({{{"id", "b"}, {"summary", "B"}}})}});
    // Holds the second answer back, so the button and the rows can be examined in the middle of
    // the reload.
    held.stall = true;
    service.on("GET", "/api/v1/me/google/calendars", held);
    QTest::mouseClick(refresh, Qt::LeftButton);
    // The first request came from opening the page and the second from the click; the requests
    // aren't cleared in between.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/google/calendars") == 2; }));
    EXPECT_TRUE(settingsHeaderIconBusy(refresh));
    EXPECT_TRUE(refresh->isVisible());
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_EQ(refresh->accessibleName(), en().calendarRefreshTooltip()) << "still named while it spins";
    auto* kept = page->findChild<AppListTile*>(QStringLiteral("calendar.a"));
    ASSERT_NE(kept, nullptr) << "the rows stay while the list reloads";
    // The old row stays on show but can't be switched until the new list has arrived.
    EXPECT_FALSE(kept->params().enabled);

    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    EXPECT_FALSE(settingsHeaderIconBusy(refresh));
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(refresh->text(), glyph);
    // The new row appears only after the release, so the spinning did end with the held answer.
    EXPECT_NE(page->findChild<AppListTile*>(QStringLiteral("calendar.b")), nullptr);
}

} // namespace
} // namespace velquin
