#include "features/settings/security_test_support.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/recovery_views.h"
#include "features/devices/device_list_tile.h"
#include "features/settings/devices_screen.h"
#include "l10n/catalogue_locale.h"
#include "tools/testing/screen_rules.h"

namespace velquin {
namespace {

using testing::run;
using testing::waitUntil;

// One row as the service sends it. The flags decide what the page offers: a tile gets a remove
// button when the device is active and not the current one. An omitted name is sent as an empty
// string, not left out.
Json device(const char* id, bool active, bool current, const char* name = "") {
    return {{"device_id", id},
            {"platform", "windows"},
            {"device_name", name},
            {"active", active},
            {"is_current", current},
            {"device_muted", false},
            {"last_login", "2026-01-10T08:30:00Z"}};
}

class DevicesTest : public testing::SecurityScreenTest {
protected:
    // Returns null when the page does not appear, so callers assert on it first. A finished load
    // may also be a failed one; a test that expects a failure waits for the state's error as well.
    DevicesScreen* openList() {
        open(QStringLiteral("/settings/devices"));
        auto* screen = waitFor<DevicesScreen>();
        if (screen) {
            waitUntil([&] { return !screen->state().loading; });
        }
        return screen;
    }
    // An empty result stands for a missing label as well as a blank one, which lets a test check
    // that no count is shown without knowing which it is.
    static QString countLine(DevicesScreen* screen) {
        auto* line = screen->body()->findChild<ElidedLabel*>(QStringLiteral("devices.count"));
        return line ? line->text() : QString();
    }
};

TEST_F(DevicesTest, AnAnswerWithoutCountsShowsNoneOfOne) {
    // The answer holds a list but no counts, so the "0 of 1" below comes from the client's
    // fallback values.
    service.on("GET", "/api/v1/me/devices", fake::ScriptedResponse::json(200, {{"devices", Json::array()}}));
    DevicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(countLine(screen), QStringLiteral("0 of 1 in use"));
    EXPECT_NE(screen->body()->findChild<EmptyState*>(), nullptr);
    // Pulling to refresh an empty list reads it again.
    const int reads = service.count("GET", "/api/v1/me/devices");
    run(screen->loadDevices());
    EXPECT_EQ(service.count("GET", "/api/v1/me/devices"), reads + 1);
}

// The empty list's words wrap at the width the page gives them and show
// every line, in each language and at each desktop width.
TEST_F(DevicesTest, TheEmptyListShowsItsWholeText) {
    service.on("GET", "/api/v1/me/devices", fake::ScriptedResponse::json(200, {{"devices", Json::array()}}));
    for (const char* tag : {"en", "de", "ar"}) {
        for (const int width : {1024, 1920}) {
            SCOPED_TRACE(std::string(tag) + " " + std::to_string(width));
            applyForm(Brightness::light, width, tag);
            DevicesScreen* screen = openList();
            ASSERT_NE(screen, nullptr);
            EmptyState* empty = nullptr;
            // The predicate stores what it finds, so the pointer is set once the wait succeeds.
            ASSERT_TRUE(
                waitUntil([&] { return (empty = screen->body()->findChild<EmptyState*>()) != nullptr; }));
            // Lets pending layout work finish first; text measured before that would have the
            // wrong width.
            QApplication::processEvents();
            EXPECT_EQ(testing::cutTexts(empty), QStringList{});
        }
    }
}

TEST_F(DevicesTest, ARemovalIsConfirmedSentReloadedThenAnnounced) {
    // Two of the three devices are active, hence "2 of 3". The total is not the row count: after
    // the removal two rows remain and the line still ends in 3.
    standIn.devices = Json::array({device("this-pc", true, true, "Work laptop"),
                                   device("phone-2", true, false), device("gone", false, false)});
    DevicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(countLine(screen), QStringLiteral("2 of 3 in use"));
    QList<DeviceListTile*> tiles = screen->tiles();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->removeButton(), nullptr); // this device
    EXPECT_EQ(tiles[2]->removeButton(), nullptr); // inactive
    ASSERT_NE(tiles[1]->removeButton(), nullptr);

    click(tiles[1]->removeButton());
    // Declining the dialog must leave the service untouched.
    ASSERT_TRUE(answerDialog(false));
    EXPECT_TRUE(service.requests("DELETE", "/api/v1/me/devices/phone-2").empty());

    // The stand-in answers 204 without a body: still a removal. The notice
    // waits for the reloaded list; nothing asks for device space.
    click(screen->tiles()[1]->removeButton());
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(waitForNotice(QStringLiteral("Device removed")));
    EXPECT_EQ(screen->tiles().size(), 2);
    EXPECT_EQ(countLine(screen), QStringLiteral("1 of 3 in use"));
    // Two clicks but one request: the declined one sent nothing.
    EXPECT_EQ(service.requests("DELETE", "/api/v1/me/devices/phone-2").size(), 1u);
    EXPECT_EQ(service.count("POST", "/api/v1/me/devices/check-space"), 0);
    EXPECT_FALSE(screen->state().removingId);
}

TEST_F(DevicesTest, RowsSpeakThePagesLanguage) {
    // The scope goes onto the window before the page opens, so the rows are built in German from
    // the start.
    installLocalizationScope(&window, lookupAppLocalizations(l10n::parseLocaleTag(QStringLiteral("de"))));
    standIn.devices =
        Json::array({device("this-pc", true, true, "Work laptop"), device("phone-2", true, false)});
    DevicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    const QList<DeviceListTile*> tiles = screen->tiles();
    ASSERT_EQ(tiles.size(), 2);
    const AppLocalizations de = AppLocalizations::of(screen);
    EXPECT_EQ(tiles[0]->badgeText(), de.devicesDevicelisttileThisDevice());
    EXPECT_EQ(tiles[1]->removeButton()->accessibleName(), de.devicesDevicelisttileRemoveDeviceTooltip());
}

TEST_F(DevicesTest, AFailedRemovalIsReportedAndNotReloaded) {
    standIn.devices = Json::array({device("a", true, true), device("b", true, false)});
    DevicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    // Scripted after the list has loaded and for this one device, so the list route keeps working
    // and a wrongly triggered reload would show up in the count.
    service.on("DELETE", "/api/v1/me/devices/b", fake::ScriptedResponse::json(500, {{"error", "down"}}));
    const int reads = service.count("GET", "/api/v1/me/devices");
    click(screen->tiles()[1]->removeButton());
    ASSERT_TRUE(answerDialog(true));
    // Waits for both signs of the end, so the checks below don't depend on whether the notice or
    // the cleared removingId comes first.
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty() && !screen->state().removingId; }));
    EXPECT_EQ(service.count("GET", "/api/v1/me/devices"), reads);
    EXPECT_NE(screen->tiles()[1]->removeButton(), nullptr);
}

TEST_F(DevicesTest, ABadAnswerFailsTheLoadAndAFailedReloadKeepsTheList) {
    // Here "devices" is an object instead of a list, so the status is 200 and it is the parsing
    // that fails.
    service.on("GET", "/api/v1/me/devices", fake::ScriptedResponse::json(200, {{"devices", {{"x", 1}}}}));
    DevicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->state().error != nullptr; }));
    EXPECT_TRUE(screen->tiles().isEmpty());
    EXPECT_TRUE(countLine(screen).isEmpty());

    standIn.devices = Json::array({device("a", true, true)});
    standIn.install(service);
    run(screen->loadDevices());
    ASSERT_EQ(screen->tiles().size(), 1);
    service.on("GET", "/api/v1/me/devices", fake::ScriptedResponse::json(502, {{"error", "gateway"}}));
    run(screen->loadDevices());
    // The error view and the earlier row are shown together, and the count line keeps its last
    // good numbers.
    EXPECT_NE(screen->body()->findChild<RecoveryErrorView*>(), nullptr);
    EXPECT_EQ(screen->tiles().size(), 1);
    EXPECT_EQ(countLine(screen), QStringLiteral("1 of 3 in use"));
}

} // namespace
} // namespace velquin
