// The notification pages against the stand-in service: switches pending
// behind held writes and refusals, the time zone rule, the quiet-hours
// times, and the per-device mute with its refused reloads.
#include "features/settings/security_test_support.h"

#include "core/shared/shared_providers.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/glass_pickers.h"
#include "core/widgets/recovery_views.h"
#include "features/settings/device_notification_settings_screen.h"
#include "features/settings/notification_settings_screen.h"
#include "features/settings/settings_placeholders.h"
#include "features/settings/settings_screen.h"
#include "tools/testing/settings_stand_in.h"

#include <QScrollArea>
#include <QTimeZone>

namespace velquin {
namespace {

using testing::waitUntil;

// Each fallback has its own case: no colon at all, a bad hour beside a good minute, a good hour
// beside a bad minute, and a surplus third part. "-1:-1" does read as numbers and is turned down
// by the range check instead, so it ends at 22:00 like the unreadable ones.
TEST(QuietHoursTimeTest, StoredTextsReadAndWriteBack) {
    const struct {
        const char* stored;
        QTime read;
    } cases[] = {
        {"", QTime(22, 0)},      {"2200", QTime(22, 0)},    {"07:30", QTime(7, 30)},
        {"7:5", QTime(7, 5)},    {"ab:30", QTime(22, 30)},  {"08:xy", QTime(8, 0)},
        {"25:70", QTime(22, 0)}, {"9:15:30", QTime(9, 15)}, {"-1:-1", QTime(22, 0)},
    };
    // The stored text is added to the message, so a failing row of the table can be told from the
    // others.
    for (const auto& c : cases) {
        EXPECT_EQ(parseQuietHoursTime(QString::fromLatin1(c.stored)), c.read) << c.stored;
    }
    // Together with the "7:5" case above, this shows that a loosely written time comes back in two
    // digits once saved.
    EXPECT_EQ(storedQuietHoursTime(QTime(7, 5)), QStringLiteral("07:05"));
    EXPECT_EQ(storedQuietHoursTime(QTime(22, 0)), QStringLiteral("22:00"));
}

// Each device tests one rule. "gone" is current and has the latest login but is inactive, so it is
// dropped. "odd" has the text "yes" where a boolean is expected and is dropped too. "here" leads
// despite the oldest login because it is the current device, and "never", with no login time,
// comes last.
TEST(DeviceNotificationRulesTest, ActiveDevicesCurrentFirstThenNewest) {
    const Json answer = Json::parse(R"({"devices": [
        {"device_id": "old", "active": true, "last_login": "2026-01-01T10:00:00Z"},
        {"device_id": "gone", "active": false, "is_current": true, "last_login": "2027-01-01T10:00:00Z"},
        {"device_id": "never", "active": true},
        {"device_id": "new", "active": true, "last_login": "2026-06-01T10:00:00Z"},
        {"device_id": "here", "active": true, "is_current": true, "last_login": "2025-01-01T00:00:00Z"},
        {"device_id": "odd", "active": "yes"}
    ], "device_limit": 3})");
    QStringList ids;
    for (const Json& d : activeDevicesInOrder(answer)) {
        ids << QString::fromStdString(d.value("device_id", ""));
    }
    EXPECT_EQ(ids, (QStringList{"here", "new", "old", "never"}));
    // A null list counts as no devices and must not throw.
    EXPECT_TRUE(activeDevicesInOrder(Json::parse(R"({"devices": null})")).empty());
}

// A device name wins over the platform for the title, and the platform alone gives "Windows
// device". A platform that is not recognised reads the same as a missing one. Being the current
// device changes only the subtitle.
TEST(DeviceNotificationRulesTest, TitlesAndSubtitlesByPlatform) {
    // The expected texts are English, so this relies on the default locale giving English.
    const AppLocalizations t = lookupAppLocalizations(AppLocale{});
    const struct {
        const char* device;
        const char* title;
        const char* subtitle;
    } cases[] = {
        {R"({"platform": "windows"})", "Windows device", "Windows"},
        {R"({"platform": "ios", "device_name": "Ana's phone"})", "Ana's phone", "iOS"},
        {R"({"platform": "linux", "is_current": true, "device_name": "Desk"})", "Desk",
         "Linux · This device"},
        {R"({"platform": "toaster"})", "Unknown device", "Unknown"},
        {R"({})", "Unknown device", "Unknown"},
    };
    for (const auto& c : cases) {
        const Json device = Json::parse(c.device);
        // Read as UTF-8 because the subtitle for the current device contains a middle dot, which
        // is not ASCII.
        EXPECT_EQ(deviceRowTitle(device, t), QString::fromUtf8(c.title)) << c.device;
        EXPECT_EQ(deviceRowSubtitle(device, t), QString::fromUtf8(c.subtitle)) << c.device;
    }
}

class NotificationPagesTest : public testing::SecurityScreenTest {
protected:
    testing::SettingsStandIn settings;

    void SetUp() override {
        SecurityScreenTest::SetUp();
        settings.install(service);
        registerSettingsScreens();
    }
    NotificationSettingsScreen* openNotifications() {
        router.go(QStringLiteral("/settings"));
        router.push(QStringLiteral("/settings/notifications"));
        auto* page = waitFor<NotificationSettingsScreen>();
        if (page) {
            // The placeholder has no tile under this name, so finding the row means the profile
            // has arrived and the real rows are built.
            waitUntil([&] { return page->row(QStringLiteral("mute_all_notifications")) != nullptr; });
        }
        return page;
    }
    // Bodies of the profile writes, in the order recorded. The count goes on growing until
    // clearRequests(), so tests that expect an exact number must clear first or add up the earlier
    // ones.
    std::vector<Json> writes() const {
        std::vector<Json> out;
        for (const fake::RecordedRequest& r : service.requests("POST", "/api/v1/me/profile")) {
            out.push_back(r.json());
        }
        return out;
    }
};

TEST_F(NotificationPagesTest, ASwitchStaysPendingUntilTheRereadProfileConfirmsIt) {
    NotificationSettingsScreen* page = openNotifications();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->row(QStringLiteral("mute_call_notifications")), nullptr) << "types shown while allowed";
    settings.holdProfileWrites = true;
    // Calls the tile's handler directly. Off means muted, so false here must be sent as true under
    // the mute key.
    page->row(QStringLiteral("mute_all_notifications"))->params().onSwitchChanged(false);
    // At once, before the service answers: off, disabled, the types hidden.
    AppListTile* all = page->row(QStringLiteral("mute_all_notifications"));
    EXPECT_EQ(all->params().switchValue, std::optional<bool>(false));
    EXPECT_FALSE(all->params().enabled);
    // The type rows go by the pending value, so they vanish while the write is still held.
    EXPECT_EQ(page->row(QStringLiteral("mute_call_notifications")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return writes().size() == 1; }));
    EXPECT_EQ(writes().at(0), Json({{"mute_all_notifications", true}}));

    // The write lands; the switch waits for the profile read after it.
    settings.holdProfileWrites = false;
    // Reads must be held before the stalled write is released. Otherwise the read that follows it
    // could finish at once, and the state in between could not be observed.
    settings.holdProfileReads = true;
    // Taken before the release, so that any higher count can only be the read made after the
    // write.
    const int reads = service.count("GET", "/api/v1/me/profile");
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/profile") > reads; }));
    // The write has succeeded by now, but the row stays locked until the profile itself has come
    // back.
    EXPECT_TRUE(page->pending(QStringLiteral("mute_all_notifications")));
    EXPECT_FALSE(page->row(QStringLiteral("mute_all_notifications"))->params().enabled);
    settings.holdProfileReads = false;
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !page->pending(QStringLiteral("mute_all_notifications")); }));
    all = page->row(QStringLiteral("mute_all_notifications"));
    EXPECT_TRUE(all->params().enabled);
    // The overlay entry is gone, so this off state comes from the profile just read and no longer
    // from the flip.
    EXPECT_EQ(all->params().switchValue, std::optional<bool>(false)) << "the stored value now";
    EXPECT_EQ(page->row(QStringLiteral("mute_call_notifications")), nullptr);
}

TEST_F(NotificationPagesTest, ARefusedChangeGoesBackAndIsReported) {
    NotificationSettingsScreen* page = openNotifications();
    ASSERT_NE(page, nullptr);
    settings.profileWriteStatus = 400;
    page->row(QStringLiteral("mute_all_notifications"))->params().onSwitchChanged(false);
    // Hidden at first even though the write will be refused, since the page does not wait for the
    // answer.
    EXPECT_EQ(page->row(QStringLiteral("mute_call_notifications")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !page->pending(QStringLiteral("mute_all_notifications")); }));
    // On again, because the stored value was not muted and only the overlay had said otherwise.
    EXPECT_EQ(page->row(QStringLiteral("mute_all_notifications"))->params().switchValue,
              std::optional<bool>(true));
    EXPECT_NE(page->row(QStringLiteral("mute_call_notifications")), nullptr) << "the types are back";
    EXPECT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));

    // A type row sends only its own key; two keys may run side by side.
    settings.profileWriteStatus = 200;
    settings.holdProfileWrites = true;
    // Forgets the refused write, so the count of two below covers just the two new ones.
    service.clearRequests();
    page->row(QStringLiteral("mute_sms_notifications"))->params().onSwitchChanged(false);
    // The second flip goes through while the first is still held, because only a repeat of the
    // same key is dropped.
    page->row(QStringLiteral("mute_system_notifications"))->params().onSwitchChanged(false);
    ASSERT_TRUE(waitUntil([&] { return writes().size() == 2; }));
    EXPECT_TRUE(page->pending(QStringLiteral("mute_sms_notifications")));
    EXPECT_TRUE(page->pending(QStringLiteral("mute_system_notifications")));
    settings.holdProfileWrites = false;
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !page->pending(QStringLiteral("mute_system_notifications")); }));
    std::vector<Json> sent = writes();
    // The two writes may arrive in either order, so they are sorted by their text. "mute_sms"
    // comes before "mute_system", as "m" sorts before "y".
    std::sort(sent.begin(), sent.end(), [](const Json& a, const Json& b) { return a.dump() < b.dump(); });
    EXPECT_EQ(sent.at(0), Json({{"mute_sms_notifications", true}}));
    EXPECT_EQ(sent.at(1), Json({{"mute_system_notifications", true}}));
}

// Runs the same flip twice. With an empty stored zone the body carries the switch and the system's
// zone; with a zone already stored it carries the switch alone.
TEST_F(NotificationPagesTest, QuietHoursAddTheZoneOnlyWhenTheAccountHasNone) {
    // Can be empty on a machine without a known zone, in which case no zone is expected in the
    // body either.
    const QString zone = QString::fromLatin1(QTimeZone::systemTimeZoneId());
    for (const bool hasZone : {false, true}) {
        settings.profile["quiet_hours_enabled"] = false;
        settings.profile["timezone"] = hasZone ? "America/Denver" : "";
        // Drops the profile cached from the round before. The page decides about the zone from the
        // profile it shows, so a stale one would test the wrong case.
        container->invalidate(profileProvider);
        ASSERT_TRUE(waitUntil([&] { return container->read(profileProvider).hasData(); })) << "read anew";
        // Keeps each round's count to itself, so exactly one write is expected in both.
        service.clearRequests();
        NotificationSettingsScreen* page = openNotifications();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->row(QStringLiteral("quiet_hours_start")), nullptr) << "hidden while off";
        page->row(QStringLiteral("quiet_hours_enabled"))->params().onSwitchChanged(true);
        // No longer pending means that both the write and the read after it are over, so the body
        // and the new rows can be checked safely in order.
        ASSERT_TRUE(waitUntil([&] { return !page->pending(QStringLiteral("quiet_hours_enabled")); }));
        ASSERT_EQ(writes().size(), 1u);
        Json expected{{"quiet_hours_enabled", true}};
        if (!hasZone && !zone.isEmpty()) {
            expected["timezone"] = zone.toStdString();
        }
        EXPECT_EQ(writes().at(0), expected) << hasZone;
        EXPECT_NE(page->row(QStringLiteral("quiet_hours_start")), nullptr);
        EXPECT_NE(page->row(QStringLiteral("quiet_hours_end")), nullptr);
    }
}

TEST_F(NotificationPagesTest, QuietHoursTimesShowOpenAtTheStoredTimeAndSaveTwoDigits) {
    settings.profile["quiet_hours_enabled"] = true;
    // One stored time lacks its zeros and the other is empty, which covers the text shown, the
    // time the picker opens at and the form that is saved.
    settings.profile["quiet_hours_start"] = "7:5";
    settings.profile["quiet_hours_end"] = "";
    NotificationSettingsScreen* page = openNotifications();
    ASSERT_NE(page, nullptr);
    // Gives an empty text while the row or its label is missing, so it can be polled while the
    // page loads.
    auto timeText = [&](const char* key) {
        AppListTile* row = page->row(QString::fromLatin1(key));
        auto* label = row ? qobject_cast<ElidedLabel*>(row->params().trailing) : nullptr;
        return label ? label->text() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !timeText("quiet_hours_end").isEmpty(); }));
    EXPECT_EQ(timeText("quiet_hours_end"), QStringLiteral("Not set"));
    // Looks for the digits only, since a clock format may put more around them.
    EXPECT_TRUE(timeText("quiet_hours_start").contains(QStringLiteral("7:05")))
        << timeText("quiet_hours_start").toStdString();

    page->row(QStringLiteral("quiet_hours_start"))->params().onTap();
    GlassPickerContent* picker = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return modal() && (picker = modal()->findChild<GlassPickerContent*>()) != nullptr; }));
    // The picker starts from the parsed stored time. Done is then pressed without a change, and
    // the time is still sent, now as "07:05".
    EXPECT_EQ(picker->selected().time(), QTime(7, 5));
    QTest::mouseClick(picker->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return writes().size() == 1; }));
    EXPECT_EQ(writes().at(0), Json({{"quiet_hours_start", "07:05"}}));
    // The first picker must be gone before the next one opens, or the search below could find the
    // old one.
    ASSERT_TRUE(waitUntil([&] { return !modal(); }));

    // An empty time opens at 22:00; cancelling sends nothing.
    page->row(QStringLiteral("quiet_hours_end"))->params().onTap();
    ASSERT_TRUE(waitUntil(
        [&] { return modal() && (picker = modal()->findChild<GlassPickerContent*>()) != nullptr; }));
    EXPECT_EQ(picker->selected().time(), QTime(22, 0));
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !modal(); }));
    // Still the one write from the start time, so cancelling added none.
    EXPECT_EQ(writes().size(), 1u);
}

TEST_F(NotificationPagesTest, ThePageLeadsOnToTheDevices) {
    NotificationSettingsScreen* page = openNotifications();
    ASSERT_NE(page, nullptr);
    AppListTile* devices = page->findChild<AppListTile*>(QStringLiteral("notifications.devices"));
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->trailing(), AppListTile::Trailing::chevron);
    // Checks the whole path, from the row's handler through the router to the screen that appears.
    devices->params().onTap();
    EXPECT_NE(waitFor<DeviceNotificationSettingsScreen>(), nullptr);
    EXPECT_EQ(router.currentPath(), QStringLiteral("/settings/device-notifications"));
}

class DeviceMuteTest : public NotificationPagesTest {
protected:
    void SetUp() override {
        NotificationPagesTest::SetUp();
        // The phone has the later login but the desk is the current device, and the desk starts
        // out muted. The ordering and the state of the switch can therefore both be told from this
        // one list.
        standIn.devices = Json::parse(R"([
            {"device_id": "phone", "platform": "ios", "device_name": "Phone", "active": true,
             "last_login": "2026-05-01T09:00:00Z"},
            {"device_id": "desk", "platform": "linux", "active": true, "is_current": true,
             "device_muted": true, "last_login": "2026-01-01T09:00:00Z"}
        ])");
    }
    DeviceNotificationSettingsScreen* openDevices() {
        router.go(QStringLiteral("/settings/device-notifications"));
        auto* page = waitFor<DeviceNotificationSettingsScreen>();
        if (page) {
            // Waits for rows as well as for the end of loading, so it suits only tests whose list
            // has devices. Tests of failed or empty loads go to the route themselves.
            waitUntil([&] { return !page->loading() && !page->rows().isEmpty(); });
        }
        return page;
    }
    AppListTile* device(DeviceNotificationSettingsScreen* page, const char* id) {
        return page->findChild<AppListTile*>(QStringLiteral("deviceNotifications.") + QLatin1String(id));
    }
    // Counts PATCH requests to any path, which is enough here because muting is the only thing
    // these tests send that way.
    int patches() const {
        int n = 0;
        for (const fake::RecordedRequest& r : service.requests()) {
            n += r.method == "PATCH" ? 1 : 0;
        }
        return n;
    }
};

TEST_F(DeviceMuteTest, AMuteHoldsItsRowAndRefusesReloadsUntilItLands) {
    DeviceNotificationSettingsScreen* page = openDevices();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->rows().size(), 2);
    // The desk has no name, so its title is built from the platform.
    EXPECT_EQ(page->rows().at(0)->params().title, QStringLiteral("Linux device")) << "this device first";
    EXPECT_EQ(device(page, "desk")->params().switchValue, std::optional<bool>(false)) << "muted";

    standIn.holdMutes = true;
    device(page, "phone")->params().onSwitchChanged(false);
    EXPECT_EQ(device(page, "phone")->params().switchValue, std::optional<bool>(false));
    EXPECT_FALSE(device(page, "phone")->params().enabled);
    ASSERT_TRUE(waitUntil([&] { return patches() == 1; }));
    // The held mute is the last request made so far, so it is at the back of the list.
    const fake::RecordedRequest patch = service.requests().back();
    EXPECT_EQ(patch.path, "/api/v1/me/devices/phone/notifications");
    EXPECT_EQ(patch.json(), Json({{"muted", true}}));

    // A refresh (F5, a pull) while it runs reads nothing.
    const int lists = service.count("GET", "/api/v1/me/devices");
    auto pressF5 = [&] {
        QScrollArea* scroll = page->findChild<QScrollArea*>();
        // The key is sent to the scroll area, so it needs the focus first.
        scroll->setFocus();
        QTest::keyClick(scroll, Qt::Key_F5);
    };
    pressF5();
    // Also asks for the load directly, so the refusal is shown to lie in loadDevices() and not
    // just in the key handling.
    testing::run(page->loadDevices());
    EXPECT_EQ(service.count("GET", "/api/v1/me/devices"), lists);

    standIn.holdMutes = false;
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return device(page, "phone")->params().enabled; }));
    EXPECT_EQ(device(page, "phone")->params().switchValue, std::optional<bool>(false)) << "kept as sent";
    // The same key now does read the list, which shows that the earlier silence came from the
    // running mute.
    pressF5();
    EXPECT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/devices") > lists; }));
}

TEST_F(DeviceMuteTest, ARefusedMuteGoesBackAndIsReported) {
    DeviceNotificationSettingsScreen* page = openDevices();
    ASSERT_NE(page, nullptr);
    standIn.muteStatus = 500;
    device(page, "desk")->params().onSwitchChanged(true);
    // A flip disables the row at once, so seeing it enabled again means the refusal has been
    // handled.
    ASSERT_TRUE(waitUntil([&] { return device(page, "desk")->params().enabled; }));
    EXPECT_EQ(device(page, "desk")->params().switchValue, std::optional<bool>(false)) << "still muted";
    EXPECT_TRUE(waitUntil([&] { return !notices().isEmpty(); }));
}

// The list answers 500, then an empty list, then 503. Opening the page uses the first answer and
// each loadDevices() the next, so the number and order of loads matter here.
TEST_F(DeviceMuteTest, LoadFailuresByWhatIsShown) {
    // A first load failing: the panel alone; its retry loads again.
    service.onSequence("GET", "/api/v1/me/devices",
                       {fake::ScriptedResponse::json(500, {{"error", "down"}}),
                        fake::ScriptedResponse::json(200, {{"devices", Json::array()}}),
                        fake::ScriptedResponse::json(503, {{"error", "down"}})});
    router.go(QStringLiteral("/settings/device-notifications"));
    // Does not use openDevices(), whose wait for rows would run out because no device is ever
    // listed.
    auto* page = waitFor<DeviceNotificationSettingsScreen>();
    ASSERT_NE(page, nullptr);
    RecoveryErrorView* failure = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (failure = page->findChild<RecoveryErrorView*>()) != nullptr; }));
    EXPECT_EQ(page->findChild<EmptyState*>(), nullptr);
    testing::run(page->loadDevices());
    // Empty: the empty state, whose action refreshes.
    EmptyState* empty = page->findChild<EmptyState*>(QStringLiteral("deviceNotifications.empty"));
    ASSERT_NE(empty, nullptr);
    // A successful load must take the error panel away, and the failed one after it must take the
    // empty state away, so the two are never shown together.
    EXPECT_EQ(page->findChild<RecoveryErrorView*>(), nullptr);
    // An empty list with a failed reload: only the panel.
    testing::run(page->loadDevices());
    EXPECT_NE(page->findChild<RecoveryErrorView*>(), nullptr);
    EXPECT_EQ(page->findChild<EmptyState*>(), nullptr);
}

// A 401 is treated apart from other failures: the load ends, but no error panel takes the
// placeholder's place.
TEST_F(DeviceMuteTest, ALapsedSessionShowsNoPanel) {
    service.on("GET", "/api/v1/me/devices", fake::ScriptedResponse::json(401, {{"error", "expired"}}));
    router.go(QStringLiteral("/settings/device-notifications"));
    // A guarded pointer, which turns null if the page is destroyed while the test waits, so the
    // checks in the wait can test it first.
    QPointer<DeviceNotificationSettingsScreen> page = waitFor<DeviceNotificationSettingsScreen>();
    ASSERT_NE(page, nullptr);
    // The request count is needed too, since a page that has not begun to load could also report
    // that it is not loading.
    ASSERT_TRUE(waitUntil(
        [&] { return service.count("GET", "/api/v1/me/devices") >= 1 && page && !page->loading(); }));
    EXPECT_EQ(page->findChild<RecoveryErrorView*>(), nullptr);
    EXPECT_NE(page->findChild<SettingsPlaceholder*>(), nullptr) << "still on the placeholder";
}

} // namespace
} // namespace velquin
