/*
 * Drives the device-management screen, and in one place its notifier directly, against a scripted
 * service. The screen tests script their answers by method and path, call open(), then act through
 * clicks and dialog answers. Scripting has to come first, because opening the screen already reads
 * the device list. Results are read back from the screen's state and tiles, the recorded requests,
 * the notices and the router's path. The fixture's base class supplies the service, clock, router
 * and container, while a plain test checks how DeviceInfo reads one list entry without any screen.
 */
#include "core/api/api_client.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/devices/device_info.h"
#include "features/devices/device_list_tile.h"
#include "features/devices/device_management_screen.h"

#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/recovery_views.h"
#include "core/widgets/shimmer.h"
#include "l10n/app_localizations.h"

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

const char* kDevices = "/api/v1/me/devices";
const char* kSpace = "/api/v1/me/devices/check-space";

// Builds one entry of the list answer. An empty name leaves the device_name key out altogether, so
// device("a", "linux", true) tests the fallback to a name made from the platform.
Json device(const std::string& id, const std::string& platform, bool active, bool current = false,
            const std::string& name = "") {
    Json d{{"device_id", id}, {"platform", platform}, {"active", active}, {"is_current", current}};
    if (!name.empty()) {
        d["device_name"] = name;
    }
    return d;
}

// The usual answer: "this" is the current device, "phone" is active and elsewhere, "old" is
// inactive. Only "phone" can be removed, so the removal tests work on that one. The count of 2
// against a limit of 1 puts the account over its limit.
Json deviceList() {
    return {{"devices",
             {device("this", "windows", true, true, "Desk PC"), device("phone", "ios", true, false, "Pixel"),
              device("old", "android", false)}},
            {"device_limit", 1},
            {"active_count", 2}};
}

// A device is removable only when it is active, is not the current one and has an id that can be
// used. The rows break these conditions in turn: "c" is current, "d" is inactive, and the last has
// a number for an id and a text for active. That last row also shows that wrongly typed values
// give defaults and no exception.
TEST(DeviceInfoTest, ReadsTheListEntryAndNamesTheDevice) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    struct Row {
        Json entry;
        const char* name;
        bool removable;
    };
    const Row rows[] = {
        {device("a", "linux", true), "Linux device", true},
        {device("b", "beos", true), "Unknown device", true},
        {device("c", "macos", true, true, "Studio"), "Studio", false},
        {device("d", "web", false), "Web device", false},
        {Json{{"device_id", 5}, {"active", "yes"}}, "Unknown device", false},
    };
    for (const Row& row : rows) {
        // Adds the entry's JSON to a failure message, since all rows share the same two checks.
        SCOPED_TRACE(row.entry.dump());
        const DeviceInfo d = DeviceInfo::fromJson(row.entry);
        EXPECT_EQ(d.displayName(en), QString::fromUtf8(row.name));
        EXPECT_EQ(d.isRemovable(), row.removable);
    }
    // An entry holding nothing but a time is enough to read; a time that does not parse leaves
    // lastLogin empty and does not reject the entry.
    const DeviceInfo seen = DeviceInfo::fromJson(Json{{"last_login", "2025-11-02T08:00:00Z"}});
    ASSERT_TRUE(seen.lastLogin.has_value());
    EXPECT_FALSE(DeviceInfo::fromJson(Json{{"last_login", "yesterday"}}).lastLogin.has_value());
    // One desktop glyph for the three desktop systems.
    EXPECT_EQ(DeviceInfo::fromJson(device("x", "macos", true)).icon(),
              DeviceInfo::fromJson(device("y", "windows", true)).icon());
    EXPECT_NE(DeviceInfo::fromJson(device("x", "ios", true)).icon(),
              DeviceInfo::fromJson(device("y", "other", true)).icon());
}

class DeviceManagementTest : public testing::ScreenFlowTest {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        clock.advance(0);
    }
    // Returns once the first read has ended, whether it succeeded or failed, so a test can look at
    // tiles or at the error straight away. Gives null when the screen never appears, which is why
    // callers assert on the result before using it.
    DeviceManagementScreen* open() {
        router.go(QStringLiteral("/device-management"));
        auto* screen = waitFor<DeviceManagementScreen>();
        if (screen) {
            waitUntil([&] { return !screen->state().loading; });
        }
        return screen;
    }
    // Finds a row by device id, or gives null when no row has it. The tests ask again after each
    // step and do not keep a tile pointer, so they do not depend on a reload keeping the same
    // widgets.
    static DeviceListTile* tileFor(DeviceManagementScreen* screen, const QString& id) {
        for (DeviceListTile* tile : screen->tiles()) {
            if (tile->params().device.deviceId == id) {
                return tile;
            }
        }
        return nullptr;
    }
};

TEST_F(DeviceManagementTest, ListsTheDevicesAndMarksThisOneAsNotRemovable) {
    // Only "phone" (index 1) and "old" (index 2) get a sign-in time. "this" stays without one, so
    // its row must have no subtitle at all, which the optional checked further down shows.
    Json list = deviceList();
    list["devices"][1]["last_login"] = "2026-01-10T09:30:00Z";
    list["devices"][2]["last_login"] = "2025-06-01T09:30:00Z";
    service.on("GET", kDevices, ScriptedResponse::json(200, list));
    DeviceManagementScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // Both numbers come from the answer, device_limit 1 and active_count 2, and are not counted
    // from the rows.
    EXPECT_EQ(screen->bodyLabel()->text(),
              QStringLiteral("Your plan allows 1 active device, and you have 2. Remove one to use Velquin on "
                             "this device."));
    ASSERT_EQ(screen->tiles().size(), 3);
    DeviceListTile* self = tileFor(screen, QStringLiteral("this"));
    EXPECT_EQ(self->badgeText(), QStringLiteral("This device"));
    // The current device has no remove button, not merely a disabled one, so null is the expected
    // result.
    EXPECT_EQ(self->removeButton(), nullptr);
    EXPECT_EQ(tileFor(screen, QStringLiteral("old"))->badgeText(), QStringLiteral("Inactive"));
    EXPECT_EQ(tileFor(screen, QStringLiteral("old"))->tile()->params().title,
              QStringLiteral("Android device"));
    ASSERT_NE(tileFor(screen, QStringLiteral("phone"))->removeButton(), nullptr);
    // The year shows only for a sign-in of another year than this one.
    const QString thisYear = *tileFor(screen, QStringLiteral("phone"))->tile()->params().subtitle;
    const QString lastYear = *tileFor(screen, QStringLiteral("old"))->tile()->params().subtitle;
    EXPECT_TRUE(thisYear.startsWith(QStringLiteral("Last signed in ")));
    EXPECT_FALSE(thisYear.contains(QStringLiteral("2026")));
    EXPECT_TRUE(lastYear.contains(QStringLiteral("2025")));
    EXPECT_FALSE(tileFor(screen, QStringLiteral("this"))->tile()->params().subtitle.has_value());

    // This device, an inactive one or one not listed cannot be removed, whatever asks.
    auto notifier = std::make_shared<DeviceManagementNotifier>(container->read(apiClientProvider),
                                                               container->read(authServiceProvider));
    // The list must be loaded first: the notifier can only tell that "this" is current and "old"
    // is inactive from the entries it has read. Calling remove() directly skips the screen, whose
    // rows offer no button for these.
    run(notifier->load());
    for (const char* id : {"this", "old", "elsewhere"}) {
        EXPECT_EQ(run(notifier->remove(QString::fromLatin1(id))).outcome, DeviceRemoval::Outcome::refused)
            << id;
    }
    // The refusal has to come before any request; an outcome of refused after a DELETE had gone
    // out would be too late.
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/devices/this"), 0);
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/devices/old"), 0);
    notifier->dispose();
}

// With has_space false the session cannot be upgraded, so the removal ends in a fresh read of the
// list and the user stays on the screen.
TEST_F(DeviceManagementTest, RemovingWithoutRoomYetReloadsTheListAndStays) {
    service.on("GET", kDevices, ScriptedResponse::json(200, deviceList()));
    service.on("DELETE", "/api/v1/me/devices/phone", ScriptedResponse::json(200, Json::object()));
    service.on("POST", kSpace, ScriptedResponse::json(200, {{"has_space", false}}));
    DeviceManagementScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // Cancelling sends nothing.
    click(tileFor(screen, QStringLiteral("phone"))->removeButton());
    EXPECT_EQ(dialogText("appDialogTitle"), QStringLiteral("Remove this device?"));
    ASSERT_TRUE(answerDialog(false));
    // Lets work queued by closing the dialog run before the count. Without it, zero requests could
    // just mean that nothing had run yet.
    QApplication::processEvents();
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/devices/phone"), 0);

    // Drops the GET made by open(), so the requests recorded from here on are exactly those of the
    // removal.
    service.clearRequests();
    click(tileFor(screen, QStringLiteral("phone"))->removeButton());
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return notices().contains(QStringLiteral("Device removed")); }));
    const auto sent = service.requests();
    // The order matters: the space check makes sense only after the DELETE, and the list is read
    // again only once the check has said there is no room. The assertion on the size also guards
    // the three index accesses below.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].method + " " + sent[0].path, "DELETE /api/v1/me/devices/phone");
    EXPECT_EQ(sent[1].method + " " + sent[1].path, std::string("POST ") + kSpace);
    EXPECT_EQ(sent[2].method + " " + sent[2].path, std::string("GET ") + kDevices);
    EXPECT_EQ(router.currentPath(), QStringLiteral("/device-management"));
    EXPECT_FALSE(screen->state().removingId.has_value());
}

TEST_F(DeviceManagementTest, RemovingWithRoomRefreshesToFullAccessAndGoesToTheSplash) {
    service.on("GET", kDevices, ScriptedResponse::json(200, deviceList()));
    // A stalled answer holds the DELETE open until releaseStalled(), which gives the test time to
    // look at the row while its removal is under way.
    service.on("DELETE", "/api/v1/me/devices/phone", [] {
        ScriptedResponse r = ScriptedResponse::json(200, Json::object());
        r.stall = true;
        return r;
    }());
    service.on("POST", kSpace, ScriptedResponse::json(200, {{"has_space", true}}));
    service.on("POST", "/api/v1/auth/refresh", ScriptedResponse::json(200, testing::signedInTokens("full")));
    clock.advance(31000); // past the refresh cooldown of the sign-in
    DeviceManagementScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    click(tileFor(screen, QStringLiteral("phone"))->removeButton());
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return service.count("DELETE", "/api/v1/me/devices/phone") == 1; }));
    // Only the row being removed spins; the others keep their buttons.
    ASSERT_TRUE(waitUntil([&] { return tileFor(screen, QStringLiteral("phone"))->params().removing; }));
    EXPECT_EQ(tileFor(screen, QStringLiteral("phone"))->removeButton(), nullptr);
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/splash"); }));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/refresh"), 1);
    // The one GET is from open(). With room and full access the screen is left, so the list is not
    // read a second time.
    EXPECT_EQ(service.count("GET", kDevices), 1);
    EXPECT_TRUE(notices().contains(QStringLiteral("Device removed. This device is now active.")));
}

TEST_F(DeviceManagementTest, AStillLimitedRefreshIsNotAnErrorAndAFailedRemovalIsShown) {
    service.on("GET", kDevices, ScriptedResponse::json(200, deviceList()));
    // The first removal gets a 200 and the second a 500, so one test covers both outcomes on the
    // same row.
    service.onSequence(
        "DELETE", "/api/v1/me/devices/phone",
        {ScriptedResponse::json(200, Json::object()), ScriptedResponse::json(500, {{"error", "x"}})});
    service.on("POST", kSpace, ScriptedResponse::json(200, {{"has_space", true}}));
    service.on("POST", "/api/v1/auth/refresh",
               ScriptedResponse::json(200, testing::signedInTokens("device_mgmt_only")));
    // Same step past the refresh cooldown as in the test above; the limited token has to come from
    // a real refresh for this case to be reached.
    clock.advance(31000);
    DeviceManagementScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    click(tileFor(screen, QStringLiteral("phone"))->removeButton());
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitUntil([&] { return notices().contains(QStringLiteral("Device removed")); }));
    EXPECT_EQ(router.currentPath(), QStringLiteral("/device-management"));
    // One read from open() and one after the removal: a refresh that still gives limited access
    // ends like a check that found no room, with a reload and no error.
    EXPECT_EQ(service.count("GET", kDevices), 2);

    service.clearRequests();
    clock.advance(60000);
    click(tileFor(screen, QStringLiteral("phone"))->removeButton());
    ASSERT_TRUE(answerDialog(true));
    // Any notice ends this wait, so the notice of the first removal must be gone before it starts.
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
    // A failed removal asks nothing more and does not reload.
    EXPECT_EQ(service.count("POST", kSpace), 0);
    EXPECT_EQ(service.count("GET", kDevices), 0);
    EXPECT_FALSE(screen->state().removingId.has_value());
}

TEST_F(DeviceManagementTest, AFailedReloadKeepsTheRowsUnderTheErrorAndAMissingListIsAFailure) {
    // Three reads in order: a list without limit or count, a 200 that lacks the devices key, and
    // an empty list. The second counts as a failure although its status is fine; the third is a
    // valid answer with no rows.
    service.onSequence("GET", kDevices,
                       {ScriptedResponse::json(200, {{"devices", {device("phone", "ios", true)}}}),
                        ScriptedResponse::json(200, {{"device_limit", 3}}),
                        ScriptedResponse::json(200, {{"devices", Json::array()}})});
    DeviceManagementScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // No limit or count in the answer: 1 device and 0 of them.
    EXPECT_EQ(screen->bodyLabel()->text(),
              QStringLiteral("Your plan allows 1 active device, and you have 0. Remove one to use Velquin on "
                             "this device."));
    screen->reload();
    // Both conditions are needed, because an error is final only once the read that set it is no
    // longer loading.
    ASSERT_TRUE(waitUntil([&] { return screen->state().error != nullptr && !screen->state().loading; }));
    RecoveryErrorView* error = screen->listArea()->findChild<RecoveryErrorView*>();
    ASSERT_NE(error, nullptr);
    // The row from the first read stays beside the error view, so a failed reload does not take
    // away what the user already had.
    EXPECT_EQ(screen->tiles().size(), 1);
    click(error->retryButton());
    ASSERT_TRUE(waitUntil([&] { return screen->state().devices && screen->state().devices->empty(); }));
    EXPECT_EQ(screen->listArea()->findChild<RecoveryErrorView*>(), nullptr);
    EXPECT_TRUE(screen->tiles().isEmpty());
}

// A first read that fails says so; the lines of the limit text do not
// shimmer on as if it were still on the way.
TEST_F(DeviceManagementTest, AFailedFirstReadShowsNothingStillLoading) {
    service.onSequence(
        "GET", kDevices,
        {ScriptedResponse::json(500, {{"error", "x"}}), ScriptedResponse::json(200, deviceList())});
    DeviceManagementScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // Counts the shimmers that are both running and not hidden inside the screen.
    // isVisibleTo(screen) ignores whether the window itself is shown, so the count also holds for
    // a screen that is not on display.
    const auto shimmering = [&] {
        int shown = 0;
        for (const ShimmerLoading* s : screen->findChildren<ShimmerLoading*>())
            shown += s->isLoading() && s->isVisibleTo(screen) ? 1 : 0;
        return shown;
    };
    ASSERT_TRUE(waitUntil([&] { return screen->state().error != nullptr && !screen->state().loading; }));
    RecoveryErrorView* error = screen->listArea()->findChild<RecoveryErrorView*>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(shimmering(), 0);
    // With no answer there is no limit to state, so the text is hidden until the retry brings the
    // list.
    EXPECT_FALSE(screen->bodyLabel()->isVisibleTo(screen));
    click(error->retryButton());
    ASSERT_TRUE(waitUntil([&] { return screen->tiles().size() == 3; }));
    EXPECT_EQ(shimmering(), 0);
    EXPECT_TRUE(screen->bodyLabel()->isVisibleTo(screen));
}

// No dialog is answered here: the click alone has to send the logout request and lead to the login
// page.
TEST_F(DeviceManagementTest, SignOutInsteadEndsTheSession) {
    service.on("GET", kDevices, ScriptedResponse::json(200, deviceList()));
    service.on("POST", "/api/v1/auth/logout", ScriptedResponse::json(200, Json::object()));
    DeviceManagementScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    click(screen->signOutButton());
    ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String("/login"); }));
    EXPECT_EQ(service.count("POST", "/api/v1/auth/logout"), 1);
}

} // namespace
} // namespace velquin
