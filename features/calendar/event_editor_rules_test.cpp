/*
 * Checks the event editor's rules against exact expected values, from clock changes to request
 * bodies and picker rows. The request tests also run ActionsService: a form becomes a NewEvent or
 * EventChanges and the assertions read the JSON made from it, so a failure can come from either
 * step. Tests that expect particular dates or moments around a clock change set a time zone first,
 * which keeps them independent of the machine's own. Each test builds its own forms and events and
 * needs no other test to run before it.
 */
#include "features/calendar/event_editor_rules.h"

#include "core/services/phone_number_service.h"
#include "tools/testing/json_member.h"
#include "tools/testing/time_zone_override.h"

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using testing::ScopedTimeZone;

// The time is read in the zone in force, so a ScopedTimeZone must be set up before the call for
// the result to mean that zone's clock.
QDateTime at(int y, int m, int d, int h, int min) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

TEST(EventEditorRulesTest, TomorrowAndWallClockAcrossClockChanges) {
    ScopedTimeZone zone("America/New_York");
    // 23:30 before the 23-hour day: one calendar day on, not two.
    EXPECT_EQ(eventTomorrow(at(2026, 3, 7, 23, 30)), QDate(2026, 3, 8));
    // 02:30 does not exist on 8 March: it becomes 03:30 EDT.
    const QDateTime skipped = eventCombinedDateTime(QDate(2026, 3, 8), QTime(2, 30));
    ASSERT_TRUE(skipped.isValid());
    EXPECT_EQ(skipped.time(), QTime(3, 30));
    // The moment is checked in UTC as well, because the right clock time alone would not prove the
    // right offset: 03:30 at four hours behind UTC is 07:30.
    EXPECT_EQ(skipped.toUTC(), QDateTime(QDate(2026, 3, 8), QTime(7, 30), Qt::UTC));
    // A time after the gap exists and takes the ordinary path, already with the summer offset:
    // 09:00 is 13:00 UTC.
    EXPECT_EQ(eventCombinedDateTime(QDate(2026, 3, 8), QTime(9, 0)).toUTC(),
              QDateTime(QDate(2026, 3, 8), QTime(13, 0), Qt::UTC));
    {
        // Here the skipped hour begins at midnight, so the missing time is 00:30. The day before
        // is four hours behind UTC, which gives 04:30 UTC, and that is 01:30 at the new offset of
        // three hours.
        ScopedTimeZone santiago("America/Santiago");
        const QDateTime midnight = eventCombinedDateTime(QDate(2026, 9, 6), QTime(0, 30));
        ASSERT_TRUE(midnight.isValid());
        EXPECT_EQ(midnight.time(), QTime(1, 30));
    }
}

TEST(EventEditorRulesTest, NewTitleOnlyEventBody) {
    ScopedTimeZone zone("Europe/Berlin");
    // With no event, owner or date given, the form falls back to tomorrow at 09:00, 60 minutes and
    // "Personal".
    EventFormValues form = eventFormFor(std::nullopt, std::nullopt, std::nullopt, at(2026, 3, 28, 12, 0));
    form.title = QStringLiteral("  Dentist ");
    EXPECT_EQ(form.date, QDate(2026, 3, 29));
    const NewEvent e = newEventFrom(form, {}, std::nullopt, QStringLiteral("Europe/Berlin"));
    // The clock goes forward on 29 March in Berlin, so 09:00 is 07:00 UTC, or 1774767600; the
    // winter offset would give 3600 more. Comparing the whole text also pins the key order and
    // shows that blank texts, a false all-day flag and an unset recurrence add no keys.
    EXPECT_EQ(
        ActionsService::createEventBody(e).dump(),
        R"({"title":"Dentist","category":"Uncategorized","event_time":1774767600,"duration_minutes":60,)"
        R"("actor":"Personal","sync_to_external":true,"timezone":"Europe/Berlin"})");
}

TEST(EventEditorRulesTest, RecurrenceKeysAndAllDay) {
    EventFormValues form;
    form.title = QStringLiteral("Gym");
    form.date = QDate(2026, 1, 5);
    form.allDay = true;
    form.category = QStringLiteral("Health");
    RecurrenceConfig weekly;
    weekly.frequency = RecurrenceFrequency::weekly;
    weekly.interval = 2;
    // Sunday stands last on purpose for the check below: the codes must follow this order and not
    // be sorted, and 0 must become SU.
    weekly.byDay = {1, 3, 0};
    // A three-digit year shows that the year is written without padding while month and day get
    // two digits.
    weekly.until = QDateTime(QDate(987, 2, 3), QTime(0, 0));
    const auto body =
        ActionsService::createEventBody(newEventFrom(form, weekly, QStringLiteral("CA1"), std::nullopt));
    // The form still holds its default of 60 minutes; the all-day flag alone keeps the duration
    // out.
    EXPECT_FALSE(body.contains("duration_minutes"));
    EXPECT_EQ(jsonMember(body, "all_day"), true);
    EXPECT_EQ(jsonMember(body, "call_sid"), "CA1");
    EXPECT_EQ(jsonMember(body, "recurrence_frequency"), "weekly");
    EXPECT_EQ(jsonMember(body, "recurrence_interval"), 2);
    EXPECT_EQ(jsonMember(body, "recurrence_by_day"), nlohmann::json::array({"MO", "WE", "SU"}));
    EXPECT_EQ(jsonMember(body, "recurrence_until"), "987-02-03");
    EXPECT_FALSE(body.contains("timezone"));
    RecurrenceConfig daily;
    daily.frequency = RecurrenceFrequency::daily;
    // A weekday in a daily rule stands for a leftover choice and must not reach the body. The
    // interval is left at its default, which adds no key either.
    daily.byDay = {1};
    const auto plain = ActionsService::createEventBody(newEventFrom(form, daily, std::nullopt, std::nullopt));
    EXPECT_FALSE(plain.contains("recurrence_interval"));
    EXPECT_FALSE(plain.contains("recurrence_by_day"));
}

TEST(EventEditorRulesTest, UpdateClearsEmptiedValuesAndSendsNoCreateKeys) {
    ActionResponse stored;
    stored.type = QStringLiteral("event");
    stored.id = QStringLiteral("e1");
    stored.title = QStringLiteral("Standup");
    stored.description = QStringLiteral("old notes");
    // An empty stored location and an absent conference link both mean there is nothing to clear,
    // so neither key may appear, unlike the description, which had text.
    stored.location = QString();
    stored.attendees = {EventAttendee{std::nullopt, QStringLiteral("a@b.c")}};
    stored.eventTime = 1767000000;
    // The current time does not affect the result, since the event has a start and the form takes
    // its date from that.
    EventFormValues form = eventFormFor(stored, std::nullopt, std::nullopt, QDateTime::currentDateTime());
    form.description.clear();
    form.attendees.clear();
    const auto body =
        ActionsService::updateEventBody(eventChangesFrom(form, stored, QStringLiteral("this_and_future")));
    EXPECT_EQ(jsonMember(body, "description"), "");
    EXPECT_EQ(jsonMember(body, "attendees"), nlohmann::json::array());
    EXPECT_FALSE(body.contains("location"));
    EXPECT_FALSE(body.contains("conference_link"));
    EXPECT_EQ(jsonMember(body, "update_scope"), "this_and_future");
    // The start comes back unchanged through the form's date and time because it is a whole
    // minute: 1767000000 / 60 = 29450000.
    EXPECT_EQ(jsonMember(body, "event_time"), 1767000000);
    // An update states the flag even when it is false, whereas the create body of a timed event
    // has no such key.
    EXPECT_EQ(jsonMember(body, "all_day"), false);
    for (const char* key : {"timezone", "call_sid", "recurrence_frequency"}) {
        EXPECT_FALSE(body.contains(key)) << key;
    }
}

TEST(EventEditorRulesTest, SubmitAndServerCopies) {
    // The flags are isNew, saving and hasChanges, in that order. The last of these five checks
    // shows that a running save refuses even when everything else would allow it.
    EXPECT_FALSE(eventCanSubmit(true, false, false, QStringLiteral("  ")));
    EXPECT_TRUE(eventCanSubmit(true, false, false, QStringLiteral("x")));
    EXPECT_FALSE(eventCanSubmit(false, false, false, QStringLiteral("x")));
    EXPECT_TRUE(eventCanSubmit(false, false, true, QStringLiteral("x")));
    EXPECT_FALSE(eventCanSubmit(true, true, true, QStringLiteral("x")));

    ActionResponse e;
    e.type = QStringLiteral("event");
    e.title = QStringLiteral("A");
    e.eventTime = 1767000000;
    e.durationMinutes = 30;
    EventFormValues form = eventFormFor(e, std::nullopt, std::nullopt, QDateTime::currentDateTime());
    EXPECT_TRUE(eventMatchesLocal(e, form));
    ActionResponse newer = e;
    newer.title = QStringLiteral("B");
    newer.location = QStringLiteral("Room 1");
    // One hour later than the first copy, so the start differs as well as the title and location.
    newer.eventTime = 1767003600;
    EXPECT_FALSE(eventMatchesLocal(newer, form));
    const EventFormValues applied = applyServerEvent(newer, form);
    EXPECT_EQ(applied.title, "B");
    EXPECT_EQ(applied.location, "Room 1");
    // After applying a copy, the same copy must match the form; otherwise it would keep looking
    // like a new change.
    EXPECT_TRUE(eventMatchesLocal(newer, applied));
}

TEST(EventEditorRulesTest, ClosestFutureDateStepsCalendarDays) {
    ScopedTimeZone zone("America/New_York");
    // Saturday 7 March 2026 at 23:30, the night before the clock skips an hour.
    const QDateTime now = at(2026, 3, 7, 23, 30);
    EXPECT_EQ(closestFutureDate({0}, QTime(9, 0), now), QDate(2026, 3, 8));  // Sunday
    EXPECT_EQ(closestFutureDate({1}, QTime(9, 0), now), QDate(2026, 3, 9));  // Monday, not Tuesday
    EXPECT_EQ(closestFutureDate({6}, QTime(9, 0), now), QDate(2026, 3, 14)); // today has passed
    // At 23:30 a choice of 23:45 is still ahead, so Saturday itself is returned instead of the one
    // a week later.
    EXPECT_EQ(closestFutureDate({6}, QTime(23, 45), now), QDate(2026, 3, 7));
    EXPECT_FALSE(closestFutureDate({}, QTime(9, 0), now).has_value());
    // The selected date lies before today and becomes the first bound; the last bound still counts
    // 365 days from today, not from the selected date.
    const auto bounds = newEventDateBounds(QDate(2026, 3, 1), now);
    EXPECT_EQ(bounds.first, QDate(2026, 3, 1));
    EXPECT_EQ(bounds.second, QDate(2027, 3, 7));
}

TEST(EventEditorRulesTest, MeetingLinksAndAttendees) {
    // A null opened marks a link that must be refused. "httpfoo" begins with "http", so nothing is
    // put in front and it has no scheme, while "http-x:evil" parses with the scheme "http-x".
    struct Case {
        const char* link;
        const char* opened;
    } cases[] = {
        {"meet.example.com/abc", "https://meet.example.com/abc"},
        {"http://example.com", "http://example.com"},
        {"https://example.com/x", "https://example.com/x"},
        {"http-x:evil", nullptr},
        {"httpfoo", nullptr},
        {"", nullptr},
        {"javascript:alert(1)", nullptr},
    };
    for (const Case& c : cases) {
        const auto url = meetingLinkUrl(QString::fromLatin1(c.link));
        if (c.opened) {
            ASSERT_TRUE(url.has_value()) << c.link;
            EXPECT_EQ(url->toString(), QString::fromLatin1(c.opened));
        } else {
            EXPECT_FALSE(url.has_value()) << c.link;
        }
    }
    // The calls share this list and their order matters: the duplicate is one only because the
    // call before it stored the trimmed address.
    std::vector<EventAttendee> list;
    EXPECT_EQ(addAttendee(list, QStringLiteral(" ")), AttendeeAddResult::empty);
    EXPECT_EQ(addAttendee(list, QStringLiteral("bob@example")), AttendeeAddResult::invalid);
    EXPECT_EQ(addAttendee(list, QStringLiteral(" bob@example.com ")), AttendeeAddResult::added);
    EXPECT_EQ(addAttendee(list, QStringLiteral("bob@example.com")), AttendeeAddResult::duplicate);
    // The capital letter makes this a different address under the exact comparison, hence two
    // entries at the end.
    EXPECT_EQ(addAttendee(list, QStringLiteral("Bob@example.com")), AttendeeAddResult::added);
    EXPECT_EQ(list.size(), 2u);
}

TEST(EventEditorRulesTest, OwnerLabelsAndPickerRows) {
    // The cache knows one number (by its last ten digits).
    const ActorLookupFn lookup = [](const QString& number) -> ContactLookupResult {
        if (PhoneNumberService::digitsOf(number).endsWith(QLatin1String("5550100199")))
            return {QStringLiteral("Grace Hopper"), number, QStringLiteral("c1")};
        // An unknown number comes back as its own name without a contact id, so the label must
        // ignore that name and show the formatted number.
        return {number, number, std::nullopt};
    };
    const QString personal = QStringLiteral("Persönlich");
    // Expected texts come from the formatter itself, so the test checks which form is chosen and
    // not how a number is laid out.
    auto shown = [](const char* number) {
        return PhoneNumberService::formatForDisplay(QString::fromUtf8(number));
    };
    // The cases sit on both sides of the number rule: "123456" has six digits and is too short,
    // "1234567890123456" has sixteen and is too long, and "0151123" has seven but starts with 0.
    // Blank owners get the personal label.
    struct Case {
        const char* owner;
        bool phone;
        QString title;
        std::optional<QString> subtitle;
    } cases[] = {
        {"", false, personal, std::nullopt},
        {"  ", false, personal, std::nullopt},
        {"personal", false, personal, std::nullopt},
        {"+1 (555) 010-0199", true, QStringLiteral("Grace Hopper"), shown("+1 (555) 010-0199")},
        {"+49 (151) 123-45678", true, shown("+49 (151) 123-45678"), std::nullopt},
        {"4915112345678", true, shown("4915112345678"), std::nullopt},
        {"123456", false, QStringLiteral("123456"), std::nullopt},
        {"0151123", false, QStringLiteral("0151123"), std::nullopt},
        {"1234567890123456", false, QStringLiteral("1234567890123456"), std::nullopt},
        {"Front desk", false, QStringLiteral("Front desk"), std::nullopt},
    };
    for (const Case& c : cases) {
        const QString owner = QString::fromUtf8(c.owner);
        EXPECT_EQ(looksLikePhoneOwner(owner), c.phone) << c.owner;
        const EventOwnerLabel label = eventOwnerLabel(owner, personal, lookup);
        EXPECT_EQ(label.title, c.title) << c.owner;
        EXPECT_EQ(label.subtitle, c.subtitle) << c.owner;
    }
    // Without a cache a number is still formatted.
    EXPECT_EQ(eventOwnerLabel(QStringLiteral("+1 (555) 010-0199"), personal, {}).title,
              shown("+1 (555) 010-0199"));

    // "Personal" is added first unless a personal owner is listed; a personal
    // row is current for any personal value, others only for the exact value.
    std::vector<EditorPickerRow> rows =
        eventOwnerPickerRows({QStringLiteral("+15550100199"), QStringLiteral("Bob")},
                             QStringLiteral("PERSONAL"), personal, lookup);
    // An assertion that stops the test, since indexing a shorter vector below would read past its
    // end.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value, QStringLiteral("Personal"));
    EXPECT_TRUE(rows[0].current);
    EXPECT_EQ(rows[1].title, QStringLiteral("Grace Hopper"));
    EXPECT_EQ(rows[1].subtitle, PhoneNumberService::ltrIsolate(shown("+15550100199")));
    EXPECT_FALSE(rows[1].current);
    // A null string in the list counts as a personal owner too, so neither list gets a second
    // personal row.
    for (const QStringList& listed : {QStringList{QStringLiteral("personal")}, QStringList{QString()}}) {
        rows = eventOwnerPickerRows(listed, QStringLiteral("Personal"), personal, lookup);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows[0].current);
        EXPECT_EQ(rows[0].title, personal);
    }
    // The added personal row takes index 0, which puts Bob at 1 and the number at 2.
    rows = eventOwnerPickerRows({QStringLiteral("Bob"), QStringLiteral("+4915112345678")},
                                QStringLiteral("+4915112345678"), personal, lookup);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[1].current);
    EXPECT_TRUE(rows[2].current);
    // A bare number is kept left to right inside right-to-left text.
    EXPECT_TRUE(rows[2].title.startsWith(PhoneNumberService::leftToRightIsolate));

    // Calendar rows over category names: current by calendar key.
    rows = eventCategoryPickerRows(
        {QStringLiteral("work"), QStringLiteral("Uncategorized"), QStringLiteral(" ")},
        QStringLiteral("Work"), QStringLiteral("Ohne Kategorie"));
    ASSERT_EQ(rows.size(), 3u);
    // "work" is current for "Work" because the two are compared by calendar key, not letter by
    // letter.
    EXPECT_TRUE(rows[0].current);
    EXPECT_EQ(rows[1].title, QStringLiteral("Ohne Kategorie"));
    EXPECT_EQ(rows[2].title, QStringLiteral("Ohne Kategorie"));
    // Only the title is replaced; the value stays the single space from the list, so the row still
    // identifies the name as it was given.
    EXPECT_EQ(rows[2].value, QStringLiteral(" "));
}

} // namespace
} // namespace velquin
