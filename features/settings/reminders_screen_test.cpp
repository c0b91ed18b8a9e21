// Reminder calls: the offset texts and the grouping as tables, and the page
// against the stand-in service with the default times saved one request at
// a time and a reminder removed.
#include "features/settings/integrations_test_support.h"

#include "core/widgets/app_chip.h"
#include "core/widgets/app_list_tile.h"
#include "features/settings/reminders_screen.h"

namespace velquin {
namespace {

using testing::run;
using testing::waitUntil;

const AppLocalizations& en() {
    return testing::english();
}

// The rows sit on the unit borders: 60 is the first hour, 1440 the first day, and 10079 the last
// minute before weeks begin, where 10079 / 1440 still gives 6 days.
TEST(ReminderRulesTest, OffsetsReadAsPeopleSayThem) {
    const std::pair<qint64, const char*> rows[] = {
        {1, "1 min before"},        {10, "10 min before"},    {60, "1 hr before"},
        {90, "1 hr 30 min before"}, {240, "4 hr before"},     {1440, "1 day before"},
        {2880, "2 days before"},    {10079, "6 days before"}, {10080, "1 week before"},
        {20160, "2 weeks before"},
    };
    for (const auto& [minutes, text] : rows) {
        EXPECT_EQ(formatMinutesBefore(minutes, en()), QString::fromUtf8(text)) << minutes;
    }
    // An added time lands in its sorted place and not at the end; a time already there is taken
    // out.
    EXPECT_EQ(toggledReminderMinutes({30, 60}, 10), (std::vector<qint64>{10, 30, 60}));
    EXPECT_EQ(toggledReminderMinutes({10, 30}, 10), (std::vector<qint64>{30}));
}

// The elements come out of order on purpose. Sorted by reminder time they are r1, r3, r2, r4, so
// Review comes first through r1, and r4 joins it although it is the latest of all.
TEST(ReminderRulesTest, ListsSortGroupAndRefuseBadElements) {
    const Json answer = {{"reminders", Json::array({
                                           {{"reminder_id", "r3"},
                                            {"meeting_name", "Standup"},
                                            {"status", "scheduled"},
                                            {"meeting_time", "2026-01-16T09:00:00Z"},
                                            {"reminder_time", "2026-01-16T08:30:00Z"},
                                            {"minutes_before", 30}},
                                           {{"reminder_id", "r1"},
                                            {"meeting_name", "Review"},
                                            {"status", "scheduled"},
                                            {"reminder_time", "2026-01-15T13:00:00Z"}},
                                           {{"reminder_id", "r2"},
                                            {"meeting_name", "Standup"},
                                            {"status", "scheduled"},
                                            {"meeting_time", "2026-01-16T09:00:00Z"},
                                            {"reminder_time", "2026-01-16T08:50:00Z"},
                                            {"minutes_before", 10}},
                                           {{"reminder_id", "r4"},
                                            {"meeting_name", "Review"},
                                            {"status", "scheduled"},
                                            {"meeting_time", nullptr},
                                            {"reminder_time", "2026-01-17T13:00:00Z"}},
                                       })}};
    const std::vector<ReminderGroup> groups = groupReminders(remindersFromJson(answer));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].meetingName, QStringLiteral("Review"));
    // r1 leaves the meeting time out and r4 has it as null; both count as no time, which puts them
    // in one group.
    ASSERT_EQ(groups[0].reminders.size(), 2u) << "both without a meeting time";
    EXPECT_FALSE(groups[0].reminders[0].minutesBefore);
    ASSERT_EQ(groups[1].reminders.size(), 2u);
    // r3 is due at 08:30 and r2 at 08:50, so the sort order carries over into the group.
    EXPECT_EQ(groups[1].reminders[0].reminderId, QStringLiteral("r3"));

    // Holds the required keys alone, so it parses, and each bad element below differs from it in
    // one point.
    const Json good = {{"reminder_id", "r"},
                       {"meeting_name", "M"},
                       {"status", "s"},
                       {"reminder_time", "2026-01-15T13:00:00Z"}};
    const std::pair<const char*, Json> bad[] = {
        {"no id",
         Json::object({{"meeting_name", "M"}, {"status", "s"}, {"reminder_time", "2026-01-15T13:00:00Z"}})},
        {"no status",
         Json::object(
             {{"reminder_id", "r"}, {"meeting_name", "M"}, {"reminder_time", "2026-01-15T13:00:00Z"}})},
        {"unreadable time",
         [&] {
             Json j = good;
             j["reminder_time"] = "soon";
             return j;
         }()},
        {"meeting time a number",
         [&] {
             Json j = good;
             j["meeting_time"] = 5;
             return j;
         }()},
        {"minutes a text",
         [&] {
             Json j = good;
             j["minutes_before"] = "5";
             return j;
         }()},
    };
    for (const auto& [name, element] : bad) {
        // The good element stands first to show that one bad element fails the whole list and is
        // not skipped.
        EXPECT_ANY_THROW(remindersFromJson(Json{{"reminders", Json::array({good, element})}})) << name;
    }
    Json lenient = good;
    // An unreadable text is tolerated for the meeting time, unlike the number above and unlike an
    // unreadable reminder time.
    lenient["meeting_time"] = "not a time";
    EXPECT_FALSE(remindersFromJson(Json{{"reminders", Json::array({lenient})}})[0].meetingTime);
}

// Opens the page on a profile with reminder calls on and 30 minutes as the single default time,
// and looks at the profile writes the service received.
class RemindersScreenTest : public testing::IntegrationsTest {
protected:
    void SetUp() override {
        IntegrationsTest::SetUp();
        // Set before a test opens the page, because the default chips are built only for a profile
        // with reminder calls on.
        settings.profile["call_reminder_enabled"] = true;
        settings.profile["reminder_minutes_before"] = Json::array({30});
    }
    RemindersScreen* openPage() {
        open(QStringLiteral("/settings/reminders"));
        RemindersScreen* page = waitFor<RemindersScreen>();
        if (page) {
            // The page exists before its profile has arrived, so the chip is the sign that the
            // content is built. The page may still be null, which the tests check themselves.
            waitUntil([&] { return page->defaultChip(30) != nullptr; });
        }
        return page;
    }
    int writes() const { return service.count("POST", "/api/v1/me/profile"); }
    // Counts from 0 in the order of the requests, so written(1) is the body of the second save.
    Json written(int i) const { return service.requests("POST", "/api/v1/me/profile").at(i).json(); }
};

// Holds the first save open, taps twice more, and expects a single further request with the final
// list.
TEST_F(RemindersScreenTest, TapsDuringASaveCostOneMoreSave) {
    RemindersScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->defaultChip(30)->params().selected);
    // Leaves out what was requested while the page opened, so the counts below start at zero.
    service.clearRequests();
    settings.holdProfileWrites = true;
    page->toggleInterval(10);
    ASSERT_TRUE(waitUntil([&] { return writes() == 1; }));
    // The answer is still held back, so this selection can come only from the pending times.
    EXPECT_TRUE(page->defaultChip(10)->params().selected) << "the chip changes at once";
    // Pending goes from {10, 30} to {10, 30, 60} and then to {10, 60}; the middle list must never
    // be sent.
    page->toggleInterval(60);
    page->toggleInterval(30);
    // Gives a second request the chance to go out, so that the count of 1 means something.
    QApplication::processEvents();
    EXPECT_EQ(writes(), 1) << "one request in flight";
    // Ends the first save; the loop sees that taps came in meanwhile and sends again.
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return writes() == 2; }));
    // Lifted before the second release, so that the writes after it, such as the failing one
    // below, are not held.
    settings.holdProfileWrites = false;
    service.releaseStalled();
    // Both are awaited because flushing ends before the profile is read back, while the pending
    // times last until that read is done.
    ASSERT_TRUE(waitUntil([&] { return !page->flushing() && !page->pendingTimes(); }));
    EXPECT_EQ(written(0), Json({{"reminder_minutes_before", {10, 30}}}));
    EXPECT_EQ(written(1), Json({{"reminder_minutes_before", {10, 60}}}));
    EXPECT_EQ(writes(), 2);
    // With no pending times left, the chips show what the service stored.
    EXPECT_FALSE(page->defaultChip(30)->params().selected) << "from the saved profile";
    EXPECT_TRUE(page->defaultChip(60)->params().selected);

    // A failure drops the pending times: the chips show the profile again.
    settings.profileWriteStatus = 500;
    page->toggleInterval(1440);
    // The save adds 1440 to the pending times and is refused, which has to bring up a notice as
    // well as end the run.
    ASSERT_TRUE(waitUntil([&] { return !notices().isEmpty() && !page->flushing(); }));
    EXPECT_FALSE(page->pendingTimes());
    // The failure also makes the profile be read again and the chips be rebuilt, so the chip is
    // looked up afresh on each try.
    ASSERT_TRUE(
        waitUntil([&] { return page->defaultChip(1440) && !page->defaultChip(1440)->params().selected; }));
}

// Walks through one removal from chip to dialog to request, then switches reminder calls off with
// a reminder still listed.
TEST_F(RemindersScreenTest, UpcomingRemindersAreRemovedAfterAsking) {
    {
        // The list is filled under its lock and before the page opens, so the first read already
        // finds both reminders.
        std::lock_guard lock(integrations.mutex);
        integrations.reminders = Json::array({{{"reminder_id", "r1"},
                                               {"meeting_name", "Standup"},
                                               {"status", "scheduled"},
                                               {"meeting_time", "2026-01-16T09:00:00Z"},
                                               {"reminder_time", "2026-01-16T08:30:00Z"},
                                               {"minutes_before", 30}},
                                              {{"reminder_id", "r2"},
                                               {"meeting_name", "Standup"},
                                               {"status", "scheduled"},
                                               {"meeting_time", "2026-01-16T09:00:00Z"},
                                               {"reminder_time", "2026-01-16T08:55:00Z"}}});
    }
    RemindersScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    // The reminders are read apart from the profile, so the wait in openPage() does not cover
    // them.
    ASSERT_TRUE(waitUntil([&] { return page->findChild<AppChip*>(QStringLiteral("reminders.chip.r2")); }));
    // Both reminders share name and meeting time, so they are two chips in one row.
    EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("reminders.meeting")).size(), 1)
        << "one meeting row";
    auto* chip = page->findChild<AppChip*>(QStringLiteral("reminders.chip.r1"));
    EXPECT_EQ(chip->params().label, en().remindersMinutesBefore(30));
    // r2 has no offset and shows a local clock time. That text varies with zone and format, so
    // only the fixed words before it are compared.
    EXPECT_TRUE(page->findChild<AppChip*>(QStringLiteral("reminders.chip.r2"))
                    ->params()
                    .label.startsWith(en().remindersScreenAtTimeLabel(QString()).trimmed()));
    // Copied out of the chip, because the removal renders the page and replaces the chip that
    // holds the callback.
    const auto remove = chip->params().onRemove;
    remove();
    ASSERT_TRUE(answerDialog(true));
    // The chip goes once the list has been read again after the delete, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !page->findChild<AppChip*>(QStringLiteral("reminders.chip.r1")); }));
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/reminders/r1"), 1);

    // Off: the times and the list go, the profile's times stay.
    const auto off = page->enabledRow()->params().onSwitchChanged;
    off(false);
    // The chips leave when the profile comes back with reminder calls off, since the page then
    // ends after the switch.
    ASSERT_TRUE(waitUntil([&] { return page->defaultChip(30) == nullptr; }));
    // The switch writes its own key alone, so the stored times are still there when calls are
    // turned on again.
    EXPECT_EQ(settings.profile["reminder_minutes_before"], Json::array({30}));
    EXPECT_EQ(page->findChild<AppChip*>(QStringLiteral("reminders.chip.r2")), nullptr);
}

} // namespace
} // namespace velquin
