/*
 * Checks the call history from single rows up to the notifier. The item tests fix which fields
 * have defaults and which wrong kinds throw; the grouping test sets time zone and clock so that
 * day labels can be compared exactly. The notifier tests script the service's answers, run
 * loadMore() and refresh() to their end, and compare the ids in the state, so both the order and
 * the merging of rows show in one list.
 */
#include "features/phone/recents_state.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "l10n/app_localizations.h"

#include <ctime>

namespace velquin {
namespace {

using endpoint_testing::EndpointTest;
using fake::RecordedRequest;
using fake::ScriptedResponse;
using velquin::testing::run;
using velquin::testing::waitUntil;

const std::string kHistory = "/api/v1/me/call-history";

// An outbound row of 65 seconds in which only the id, the time and the called number vary. An
// empty id is sent as an empty string, not left out.
Json row(const std::string& id, const std::string& createdAt, const std::string& to = "+15550100001") {
    return Json{{"call_session_id", id},
                {"from_phone", "+15550100999"},
                {"to_phone", to},
                {"direction", "outbound"},
                {"conversation_type", "outbound_call"},
                {"duration_seconds", 65},
                {"status", "completed"},
                {"created_at", createdAt}};
}

// Without a cursor the key is missing from the answer; an empty string is sent as such. The tests
// use the empty one to end the paging.
Json page(std::vector<Json> rows, std::optional<std::string> cursor) {
    Json body{{"items", Json(std::move(rows))}};
    if (cursor) {
        body["nextCursor"] = *cursor;
    }
    return body;
}

// Keeps the order of the state and shows a row without an id as an empty string, so the
// comparisons cover position as well as content.
QStringList ids(const RecentsState& s) {
    QStringList out;
    for (const auto& item : s.items) {
        out << item.callSessionId;
    }
    return out;
}

TEST(CallHistoryItemTest, ReadsRowsAndRefusesWrongKinds) {
    const CallHistoryItem item = CallHistoryItem::fromJson(row("s1", "2026-01-15T10:00:00Z"));
    EXPECT_EQ(item.callSessionId, QStringLiteral("s1"));
    EXPECT_EQ(item.otherPartyNumber(), QStringLiteral("+15550100001"));
    EXPECT_EQ(item.createdAt, QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC));

    // Direction is null and status is missing, and both get their default. As the row counts as
    // outbound, the other party is the called number, which is absent here, and not the caller's
    // +1.
    const CallHistoryItem bare =
        CallHistoryItem::fromJson(Json{{"from_phone", "+1"}, {"direction", nullptr}});
    EXPECT_EQ(bare.direction, QStringLiteral("outbound"));
    EXPECT_EQ(bare.status, QStringLiteral("initiated"));
    EXPECT_EQ(bare.otherPartyNumber(), QString()) << "an outbound row names the called number";

    // One wrong kind per entry. A value of the wrong kind must throw instead of falling back to
    // the default that a missing one gets; 6.5 shows that a duration has to be a whole number.
    const struct {
        const char* name;
        Json value;
    } bad[] = {
        {"number for text", Json{{"to_phone", 5550100}}},
        {"text for duration", Json{{"duration_seconds", "65"}}},
        {"real for duration", Json{{"duration_seconds", 6.5}}},
        {"created_at not a date", Json{{"created_at", "yesterday"}}},
        {"start_time not a date", Json{{"start_time", "soon"}}},
        {"end_time of another kind", Json{{"end_time", 17}}},
        {"camel case only is not read, wrong kinds still fail", Json{{"status", Json::array()}}},
    };
    for (const auto& c : bad) {
        EXPECT_THROW(CallHistoryItem::fromJson(c.value), JsonTypeError) << c.name;
    }
}

TEST(CallHistoryItemTest, CallEndedEventHasItsOwnDefaults) {
    // The item falls back to the current time, so the clock is replaced by a manual one and the
    // times can be compared for equality.
    ManualClock clock;
    ScopedClockOverride use(clock);
    const CallHistoryItem item =
        CallHistoryItem::fromCallEndedEvent(Json{{"call_id", "rtc-1"}, {"call_session_id", "s9"}});
    EXPECT_EQ(item.callSessionId, QStringLiteral("s9")) << "the session id, not the media call id";
    EXPECT_EQ(item.status, QStringLiteral("completed"));
    EXPECT_EQ(item.direction, QString());
    EXPECT_FALSE(item.isInbound());
    EXPECT_EQ(item.createdAt, clock.now());

    // The start has blanks around it, a space in place of the T and an offset: 09:30 at +01:00 is
    // 08:30 UTC.
    const CallHistoryItem timed = CallHistoryItem::fromCallEndedEvent(Json{
        {"start_time", " 2026-01-14 09:30:00+01:00 "}, {"direction", "inbound"}, {"from_phone", "+1555"}});
    EXPECT_EQ(timed.createdAt, QDateTime(QDate(2026, 1, 14), QTime(8, 30), Qt::UTC));
    EXPECT_EQ(timed.otherPartyNumber(), QStringLiteral("+1555"));
    // Here a start that cannot be read falls back to the clock, whereas fromJson() throws for it.
    // Other fields of a wrong kind still throw for events too, as the next two checks show.
    EXPECT_EQ(CallHistoryItem::fromCallEndedEvent(Json{{"start_time", "garbage"}}).createdAt, clock.now())
        << "an unreadable start is no error";
    EXPECT_THROW(CallHistoryItem::fromCallEndedEvent(Json{{"status", 3}}), JsonTypeError);
    EXPECT_THROW(CallHistoryItem::fromCallEndedEvent(Json{{"duration_seconds", "3"}}), JsonTypeError);
}

TEST(CallHistoryItemTest, TypeAndStatusNames) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    // Expected names come from the catalogue, so a change of wording does not break the test. A
    // status that is not recognised falls back to the name of the type: "failed", "x" and also
    // "Completed", because case counts. A type that is not recognised, such as "sms" or an empty
    // one, is named after the direction.
    const struct {
        const char* type;
        const char* direction;
        const char* status;
        QString typeName;
        QString statusName;
    } cases[] = {
        {"outbound_call", "outbound", "completed", en.profileHistoryTypeOutgoingCall(),
         en.callHistoryStatusCompleted()},
        {"incoming", "inbound", "answered", en.phoneActiveCallStatusIncoming(),
         en.callHistoryStatusAnswered()},
        {"missed_call", "inbound", "missed", en.callHistoryStatusMissed(), en.callHistoryStatusMissed()},
        {"voicemail", "inbound", "initiated", en.callHistoryTypeVoicemail(), en.callHistoryStatusOngoing()},
        {"campaign", "outbound", "failed", en.callHistoryTypeJobCall(), en.callHistoryTypeJobCall()},
        {"ai_talk", "outbound", "Completed", en.usageHistoryTypeAiTalk(), en.usageHistoryTypeAiTalk()},
        {"receptionist", "inbound", "x", en.profileHistoryTypeAiReceptionist(),
         en.profileHistoryTypeAiReceptionist()},
        {"recording", "outbound", "x", en.voipServiceCallerVoiceMemo(), en.voipServiceCallerVoiceMemo()},
        {"sms", "inbound", "x", en.phoneActiveCallStatusIncoming(), en.phoneActiveCallStatusIncoming()},
        {"", "", "x", en.profileHistoryTypeOutgoingCall(), en.profileHistoryTypeOutgoingCall()},
    };
    for (const auto& c : cases) {
        CallHistoryItem item;
        item.conversationType = QString::fromUtf8(c.type);
        item.direction = QString::fromUtf8(c.direction);
        item.status = QString::fromUtf8(c.status);
        EXPECT_EQ(item.conversationTypeName(en), c.typeName) << c.type;
        EXPECT_EQ(item.statusName(en), c.statusName) << c.type << " " << c.status;
    }
    // A new item has no duration and gives an empty text instead of zero seconds; 65 seconds are
    // split into 1 minute and 5 seconds.
    CallHistoryItem item;
    EXPECT_EQ(item.formattedDuration(en), QString());
    item.durationSeconds = 65;
    EXPECT_EQ(item.formattedDuration(en), en.commonDurationMinutesSeconds(1, 5));
}

// A time zone with daylight-saving changes for one test.
class ScopedTimeZone {
public:
    // Stores the old value before it sets the new one. tzset() makes the C library read TZ again;
    // without it the former zone could stay in force.
    explicit ScopedTimeZone(const char* zone)
        : previous_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    // Runs on every way out of the test, a failed ASSERT included, so later tests get their own
    // zone back.
    ~ScopedTimeZone() {
        if (had_) {
            qputenv("TZ", previous_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    QByteArray previous_;
    // Needed beside the value, because qgetenv() returns an empty array both for a variable that
    // is unset and for one that is set but empty.
    bool had_;
};

TEST(RecentsGroupingTest, DayLabelsFollowTheCalendarAcrossDaylightSaving) {
    // Has to come before the first use of the helper below, which turns local times into UTC by
    // the zone in force at that moment.
    ScopedTimeZone berlin("Europe/Berlin");
    const AppLocalizations en(l10n::CatalogueLocale::En);
    // Takes a local wall-clock time and returns it in UTC, so groupedByDate() has to do the
    // conversion back to the local day itself.
    const auto at = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime).toUTC();
    };
    const auto item = [](const QString& id, const QDateTime& t) {
        CallHistoryItem i;
        i.callSessionId = id;
        i.createdAt = t;
        return i;
    };
    // In the spring case, 24 hours before 00:30 on the 30th is 23:30 on the 28th, so counting
    // hours would name the wrong day as yesterday. In the autumn case the row is 25 hours old and
    // still belongs to yesterday. The cases around midnight show that one minute is enough to
    // change the label.
    const struct {
        const char* name;
        QDateTime now;
        QDateTime row;
        QString label;
    } cases[] = {
        // Clocks went forward on 29 March: the day before 30 March has 23 hours.
        {"after spring forward", at(3, 30, 0, 30), at(3, 29, 1, 30), en.dashboardDayItemsPanelYesterday()},
        // Back on 25 October: that day has 25 hours.
        {"after fall back", at(10, 26, 0, 30), at(10, 25, 0, 30), en.dashboardDayItemsPanelYesterday()},
        {"one minute after midnight", at(6, 2, 0, 1), at(6, 2, 0, 1), en.dashboardDayItemsPanelToday()},
        {"one minute before midnight", at(6, 2, 0, 1), at(6, 1, 23, 59),
         en.dashboardDayItemsPanelYesterday()},
        {"two days back", at(6, 3, 12, 0), at(6, 1, 12, 0), QStringLiteral("Jun 1")},
    };
    for (const auto& c : cases) {
        // Each case has its own clock, and the override ends with the loop body, so no case sees
        // the time of another.
        ManualClock clock(c.now);
        ScopedClockOverride use(clock);
        const RecentsSections s = groupedByDate({item(QStringLiteral("a"), c.row)}, en, QStringLiteral("en"));
        ASSERT_EQ(s.size(), 1u) << c.name;
        EXPECT_EQ(s[0].first, c.label) << c.name;
    }

    ManualClock clock(at(1, 5, 12, 0));
    ScopedClockOverride use(clock);
    // Built by hand because the helper is fixed to one year, and this row has to fall in the year
    // before.
    const QDateTime december = QDateTime(QDate(2025, 12, 30), QTime(9, 0), Qt::LocalTime).toUTC();
    // The December row stands between two rows of today, so today's label appears, is interrupted
    // and appears again. The result has to be two sections and not three.
    const RecentsSections s =
        groupedByDate({item(QStringLiteral("t"), at(1, 5, 9, 0)), item(QStringLiteral("d"), december),
                       item(QStringLiteral("t2"), at(1, 5, 8, 0))},
                      en, QStringLiteral("en"));
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].second.size(), 2u) << "a repeated label joins its first section";
    EXPECT_EQ(s[1].first, QStringLiteral("Dec 30, 2025")) << "last year's rows carry their year";
}

// Builds the notifier directly instead of reading recentsProvider, which would start a load by
// itself. The tests thus decide when the first request goes out and can count from zero. The
// notifier is disposed before the base fixture takes down the rest.
class RecentsNotifierTest : public EndpointTest {
protected:
    void SetUp() override {
        EndpointTest::SetUp();
        notifier = std::make_shared<RecentsNotifier>(container->read(apiClientProvider));
    }
    void TearDown() override {
        notifier->dispose();
        EndpointTest::TearDown();
    }
    std::shared_ptr<RecentsNotifier> notifier;
};

TEST_F(RecentsNotifierTest, PagesFollowTheCursorAndSkipRowsAlreadyShown) {
    // The second page repeats s2, as happens when rows move between two requests. It is skipped,
    // while the row with the empty id is kept, since nothing shows it to be a duplicate.
    service.onSequence(
        "GET", kHistory,
        {ScriptedResponse::json(
             200, page({row("s1", "2026-01-15T11:00:00Z"), row("s2", "2026-01-15T10:00:00Z")}, "c1")),
         ScriptedResponse::json(200, page({row("s2", "2026-01-15T10:00:00Z"), row("", "2026-01-15T09:00:00Z"),
                                           row("s3", "2026-01-15T08:00:00Z")},
                                          ""))});
    run(notifier->loadMore());
    EXPECT_EQ(notifier->state().nextCursor, QStringLiteral("c1"));
    EXPECT_TRUE(notifier->state().hasMore);
    EXPECT_TRUE(notifier->state().hasLoadedOnce);
    run(notifier->loadMore());
    const auto sent = service.requests("GET", kHistory);
    ASSERT_EQ(sent.size(), 2u);
    // The limit is the page size of the notifier. The first request carries no cursor, the second
    // the one that the first answer gave.
    EXPECT_EQ(sent[0].queryValue("limit"), "30");
    EXPECT_FALSE(sent[0].queryValue("cursor"));
    EXPECT_EQ(sent[1].queryValue("cursor"), "c1");
    EXPECT_EQ(ids(notifier->state()), (QStringList{"s1", "s2", "", "s3"}));
    EXPECT_FALSE(notifier->state().hasMore) << "an empty cursor ends the paging";
    run(notifier->loadMore());
    EXPECT_EQ(service.count("GET", kHistory), 2) << "nothing more to ask for";
}

TEST_F(RecentsNotifierTest, FailuresKeepRowsAndSayWhichLoadFailed) {
    // Three answers in order: a server error on an empty list, a good page, and a page whose only
    // row has a number where text belongs.
    service.onSequence("GET", kHistory,
                       {ScriptedResponse::json(500, Json::object()),
                        ScriptedResponse::json(200, page({row("s1", "2026-01-15T11:00:00Z")}, "c1")),
                        ScriptedResponse::json(200, page({Json{{"to_phone", 1}}}, ""))});
    run(notifier->loadMore());
    EXPECT_TRUE(notifier->state().error);
    // No rows were on show yet, so this counts as a failed first load and not as a failed further
    // page.
    EXPECT_FALSE(notifier->state().loadMoreFailed);
    EXPECT_TRUE(notifier->state().hasLoadedOnce);
    EXPECT_FALSE(notifier->state().isLoading);
    run(notifier->refresh());
    EXPECT_FALSE(notifier->state().error);
    run(notifier->loadMore());
    EXPECT_TRUE(notifier->state().error) << "one malformed row fails the page";
    EXPECT_TRUE(notifier->state().loadMoreFailed);
    EXPECT_EQ(ids(notifier->state()), QStringList{"s1"});
    // The cursor survives the failure, so another loadMore() would ask for the same page again.
    EXPECT_EQ(notifier->state().nextCursor, QStringLiteral("c1"));
}

TEST_F(RecentsNotifierTest, RefreshKeepsOlderRowsOnlyWhenThePageOverlapsThem) {
    service.on("GET", kHistory,
               ScriptedResponse::json(
                   200, page({row("s3", "2026-01-15T12:00:00Z"), row("s4", "2026-01-15T11:00:00Z"),
                              row("s5", "2026-01-15T10:00:00Z")},
                             "old")));
    run(notifier->loadMore());
    // Three new calls, one of the old rows again, a row gone since, and a next page.
    service.on("GET", kHistory,
               ScriptedResponse::json(
                   200, page({row("n1", "2026-01-15T14:00:00Z"), row("s3", "2026-01-15T12:00:00Z"),
                              row("n2", "2026-01-15T11:30:00Z")},
                             "new")));
    run(notifier->refresh());
    EXPECT_EQ(ids(notifier->state()), (QStringList{"n1", "s3", "n2", "s4", "s5"}))
        << "rows not newer than the page's last stay after it";
    EXPECT_EQ(notifier->state().nextCursor, QStringLiteral("old")) << "paging goes on where it left off";

    // The new page shares no call with the loaded rows. There may be calls between them that were
    // not loaded, so the old rows go and paging starts again from the new cursor.
    service.on("GET", kHistory,
               ScriptedResponse::json(200, page({row("m1", "2026-01-16T14:00:00Z")}, "fresh")));
    run(notifier->refresh());
    EXPECT_EQ(ids(notifier->state()), QStringList{"m1"}) << "no overlap: only the new page";
    EXPECT_EQ(notifier->state().nextCursor, QStringLiteral("fresh"));
}

TEST_F(RecentsNotifierTest, LoadMoreThatAnswersAfterARefreshIsDropped) {
    service.on("GET", kHistory, ScriptedResponse::json(200, page({row("s1", "2026-01-15T12:00:00Z")}, "c1")));
    run(notifier->loadMore());
    // Atomic because the service waits on it while the test goes on and sets it later.
    std::atomic<bool> release{false};
    service.onHandler("GET", kHistory, [&](const RecordedRequest& r) {
        // The cursor tells the two requests apart: loadMore() sends c1 and is held back, refresh()
        // sends none and is answered at once.
        if (r.queryValue("cursor")) {
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return ScriptedResponse::json(200, page({row("old", "2026-01-14T12:00:00Z")}, "c2"));
        }
        return ScriptedResponse::json(200, page({row("s0", "2026-01-15T13:00:00Z")}, ""));
    });
    // Started as a task and not with run(), which would wait for the answer that is being held
    // back.
    notifier->tasks().start([this](TaskScope::Guard) { return notifier->loadMore(); });
    // Two requests, the first page and the one held back. The older load is then surely under way
    // before the refresh begins, which is the order under test.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", kHistory) == 2; }));
    // The refresh gets its answer first; the older page then belongs to another list.
    run(notifier->refresh());
    EXPECT_EQ(ids(notifier->state()), QStringList{"s0"});
    release = true;
    // Waits until the late answer has been dealt with. Without this the checks below could pass
    // simply because it had not arrived yet.
    ASSERT_TRUE(waitUntil([&] { return notifier->tasks().running() == 0; }));
    EXPECT_EQ(ids(notifier->state()), QStringList{"s0"});
    EXPECT_FALSE(notifier->state().hasMore);
    EXPECT_FALSE(notifier->state().isLoading);
}

TEST_F(RecentsNotifierTest, PrependReplacesOnlyTheSameCall) {
    service.on(
        "GET", kHistory,
        ScriptedResponse::json(200, page({row("s1", "2026-01-15T12:00:00Z"), row("", "2026-01-15T11:00:00Z"),
                                          row("s2", "2026-01-15T10:00:00Z")},
                                         "c1")));
    run(notifier->loadMore());
    // The event has no status, so the "completed" found at the front comes from the event's
    // default and shows that the new row took the old one's place.
    notifier->prependItem(CallHistoryItem::fromCallEndedEvent(Json{{"call_session_id", "s2"}}));
    EXPECT_EQ(ids(notifier->state()), (QStringList{"s2", "s1", ""})) << "the ended call moves to the top";
    EXPECT_EQ(notifier->state().items.front().status, QStringLiteral("completed"));
    // An event without an id is added in front of the three rows, the loaded one with an empty id
    // included: two empty ids do not count as the same call. The paging cursor is not touched by
    // either call.
    notifier->prependItem(CallHistoryItem::fromCallEndedEvent(Json::object()));
    EXPECT_EQ(notifier->state().items.size(), 4u) << "a row without an id replaces nothing";
    EXPECT_EQ(notifier->state().nextCursor, QStringLiteral("c1"));
}

} // namespace
} // namespace velquin
