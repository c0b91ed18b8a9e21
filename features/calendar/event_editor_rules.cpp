/*
 * Turns the values of an event form into create and update requests and back, and settles the
 * date, link, attendee and picker questions that come up on the way. A form starts in
 * eventFormFor, from a stored event or from defaults; newEventFrom or eventChangesFrom then builds
 * what is sent, both taking the start through eventCombinedDateTime. When another copy of the
 * event arrives, eventMatchesLocal compares it with the form and applyServerEvent writes it over
 * the form. No state is kept between calls: the current time, the labels and the contact lookup
 * come in as arguments, while local times follow the process's time zone.
 */
#include "features/calendar/event_editor_rules.h"

#include "core/services/phone_number_service.h"
#include "core/utils/json.h"
#include "features/calendar/calendar_item.h"
#include "features/dashboard/action_display.h"

#include <algorithm>

namespace velquin {

namespace {

// Used as the owner when none is given or it is empty, both when a form starts and when a new
// event is built.
const QString kPersonal = QStringLiteral("Personal");

// Blank text counts as absent here; changedText differs because an update may need an explicit
// empty string.
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Sent when it has a value, or empty when the stored event had one to clear.
std::optional<QString> changedText(const QString& formText, const std::optional<QString>& stored) {
    // Blank over a stored "old" gives an empty string; blank over nothing, or over a stored empty
    // string, gives nullopt and the field stays unset. Text that is not blank is passed on trimmed
    // even when it equals the stored value.
    const QString t = formText.trimmed();
    if (!t.isEmpty()) {
        return t;
    }
    if (stored && !stored->isEmpty()) {
        // This is a set optional holding an empty string, which is what tells clearing apart from
        // the nullopt below.
        return QString();
    }
    return std::nullopt;
}

// Days count from Sunday as 0. The double modulo folds any int into 0 to 6 before indexing: 7
// gives SU, and -1 gives (-1 + 7) % 7 = 6, SA.
QString weekdayCode(int day) {
    static const char* const codes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    return QString::fromLatin1(codes[((day % 7) + 7) % 7]);
}

// The value none has no word and ends in a null string; newEventFrom rules it out before calling.
QString frequencyWire(RecurrenceFrequency f) {
    switch (f) {
    case RecurrenceFrequency::daily:
        return QStringLiteral("daily");
    case RecurrenceFrequency::weekly:
        return QStringLiteral("weekly");
    case RecurrenceFrequency::monthly:
        return QStringLiteral("monthly");
    case RecurrenceFrequency::yearly:
        return QStringLiteral("yearly");
    case RecurrenceFrequency::none:
        break;
    }
    return QString();
}

// Rounds down before 1970 too, where plain division would round toward zero: -1500 ms gives
// -((1500 + 999) / 1000) = -2, while -1000 ms stays -1.
qint64 wholeSeconds(const QDateTime& t) {
    const qint64 ms = t.toMSecsSinceEpoch();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

} // namespace

// The day is added to the date, not as 24 hours to the moment: 24 hours after 23:30 on the eve of
// a 23-hour day is 00:30 two dates on.
QDate eventTomorrow(const QDateTime& now) {
    return now.toLocalTime().date().addDays(1);
}

QDateTime eventCombinedDateTime(const QDate& date, const QTime& time) {
    // Seconds are dropped, so 09:00:45 is treated as 09:00.
    const QTime minute(time.hour(), time.minute());
    QDateTime local(date, minute, Qt::LocalTime);
    if (local.isValid()) {
        return local;
    }
    // In a gap: read the wall clock with the offset in force the day before.
    const QDateTime before(date.addDays(-1), minute, Qt::LocalTime);
    // For 02:30 on 8 March 2026 in New York the day before stands at -18000 seconds, so 02:30 read
    // as UTC plus 18000 seconds is 07:30 UTC, which is 03:30 on the local clock. If the day before
    // is not valid either, the offset counts as 0.
    const int offset = before.isValid() ? before.offsetFromUtc() : 0;
    return QDateTime(date, minute, Qt::UTC).addSecs(-offset).toLocalTime();
}

EventFormValues eventFormFor(const std::optional<ActionResponse>& event,
                             const std::optional<QString>& defaultActor,
                             const std::optional<QDate>& initialDate, const QDateTime& now) {
    EventFormValues form;
    const auto fallbackActor = defaultActor && !defaultActor->isEmpty() ? *defaultActor : kPersonal;
    // An initialDate lasts only for a new event; with an event given, the date is set again below,
    // from its start or to tomorrow.
    form.date = initialDate && initialDate->isValid() ? *initialDate : eventTomorrow(now);
    // A new event keeps the defaults of EventFormValues for the rest: 09:00, 60 minutes, sync on
    // and no category.
    if (!event) {
        form.actor = fallbackActor;
        return form;
    }
    form.title = event->title;
    form.description = event->description.value_or(QString());
    form.location = event->location.value_or(QString());
    form.conferenceLink = event->conferenceLink.value_or(QString());
    if (const auto start = event->eventDateTime(); start && start->isValid()) {
        form.date = start->date();
        form.time = QTime(start->time().hour(), start->time().minute());
    } else {
        form.date = eventTomorrow(now);
    }
    form.allDay = event->allDay;
    form.durationMinutes = event->durationMinutes.value_or(60);
    form.category = event->category.isEmpty() ? std::nullopt : std::optional<QString>(event->category);
    // The stored owner wins if not empty, then defaultActor, then "Personal".
    form.actor = event->actor && !event->actor->isEmpty() ? *event->actor : fallbackActor;
    form.syncToExternal = event->syncToExternal.value_or(true);
    form.attendees = event->attendees;
    return form;
}

// A running save or a blank title refuses in every case. Past that, a new event needs no further
// edits, while an existing one must have changes.
bool eventCanSubmit(bool isNew, bool saving, bool hasChanges, const QString& title) {
    if (saving || title.trimmed().isEmpty()) {
        return false;
    }
    return isNew || hasChanges;
}

NewEvent newEventFrom(const EventFormValues& form, const RecurrenceConfig& recurrence,
                      const std::optional<QString>& callSid, const std::optional<QString>& timezone) {
    NewEvent e;
    e.title = form.title.trimmed();
    e.category = form.category.value_or(QStringLiteral("Uncategorized"));
    e.eventTime = wholeSeconds(eventCombinedDateTime(form.date, form.time));
    // An all-day event goes without a duration, though its start above still carries the form's
    // clock time.
    if (!form.allDay) {
        e.durationMinutes = form.durationMinutes;
    }
    e.callSid = callSid;
    e.actor = form.actor.isEmpty() ? kPersonal : form.actor;
    e.description = trimmedOrNone(form.description);
    e.location = trimmedOrNone(form.location);
    e.allDay = form.allDay;
    e.conferenceLink = trimmedOrNone(form.conferenceLink);
    if (!form.attendees.empty()) {
        e.attendees = form.attendees;
    }
    e.syncToExternal = form.syncToExternal;
    if (recurrence.frequency != RecurrenceFrequency::none) {
        e.recurrenceFrequency = frequencyWire(recurrence.frequency);
        // An interval of 1 or less is left unset; only 2 and up is worth stating.
        if (recurrence.interval >= 2) {
            e.recurrenceInterval = recurrence.interval;
        }
        // Weekdays go only with a weekly rule and a month day only with a monthly one, so choices
        // left in the config from another frequency are not sent. The codes keep the order of
        // byDay: {1, 3, 0} gives MO, WE, SU.
        if (recurrence.frequency == RecurrenceFrequency::weekly && !recurrence.byDay.empty()) {
            QStringList days;
            for (int d : recurrence.byDay) {
                days << weekdayCode(d);
            }
            e.recurrenceByDay = days;
        }
        if (recurrence.frequency == RecurrenceFrequency::monthly && recurrence.byMonthDay) {
            e.recurrenceByMonthday = *recurrence.byMonthDay;
        }
        if (recurrence.count) {
            e.recurrenceCount = *recurrence.count;
        }
        if (recurrence.until) {
            // Only the date is used, as the QDateTime itself holds it, with no change of zone.
            // Month and day are padded to two digits, the year is not.
            const QDate d = recurrence.until->date();
            e.recurrenceUntil = QStringLiteral("%1-%2-%3")
                                    .arg(d.year())
                                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                                    .arg(d.day(), 2, 10, QLatin1Char('0'));
        }
    }
    e.timezone = timezone && !timezone->isEmpty() ? timezone : std::nullopt;
    return e;
}

// The stored event is consulted just for the three texts and the attendees, to see whether an
// empty value means clearing. Title, category, start and the two flags are copied from the form
// without checking whether they changed.
EventChanges eventChangesFrom(const EventFormValues& form, const ActionResponse& stored,
                              const std::optional<QString>& scope) {
    EventChanges c;
    c.title = form.title.trimmed();
    c.category = form.category;
    c.eventTime = wholeSeconds(eventCombinedDateTime(form.date, form.time));
    if (!form.allDay) {
        c.durationMinutes = form.durationMinutes;
    }
    // An empty owner stays unset here, instead of becoming "Personal" as in newEventFrom, so the
    // update names no owner.
    c.actor = form.actor.isEmpty() ? std::nullopt : std::optional<QString>(form.actor);
    c.updateScope = scope;
    c.description = changedText(form.description, stored.description);
    c.location = changedText(form.location, stored.location);
    c.allDay = form.allDay;
    c.conferenceLink = changedText(form.conferenceLink, stored.conferenceLink);
    // An empty list is still set when the stored event had attendees; that is how removing the
    // last one reaches the request.
    if (!form.attendees.empty() || !stored.attendees.empty()) {
        c.attendees = form.attendees;
    }
    c.syncToExternal = form.syncToExternal;
    return c;
}

QString recurrenceScopeWire(RecurrenceEditScope scope) {
    switch (scope) {
    case RecurrenceEditScope::thisEvent:
        return QStringLiteral("this");
    case RecurrenceEditScope::thisAndFuture:
        return QStringLiteral("this_and_future");
    case RecurrenceEditScope::all:
        break;
    }
    return QStringLiteral("all");
}

// Category, owner and attendees are not compared, so a copy that differs only there still matches.
// Texts are compared untrimmed, with an absent one equal to an empty one.
bool eventMatchesLocal(const ActionResponse& event, const EventFormValues& form) {
    if (event.title != form.title || event.description.value_or(QString()) != form.description ||
        event.location.value_or(QString()) != form.location ||
        event.conferenceLink.value_or(QString()) != form.conferenceLink || event.allDay != form.allDay ||
        event.syncToExternal.value_or(true) != form.syncToExternal ||
        event.durationMinutes.value_or(0) != form.durationMinutes) {
        return false;
    }
    // Seconds are ignored because the form holds whole minutes. Without a start, date and time
    // cannot cause a mismatch.
    if (const auto start = event.eventDateTime()) {
        return start->date() == form.date && start->time().hour() == form.time.hour() &&
               start->time().minute() == form.time.minute();
    }
    return true;
}

// Absent values are handled in two ways: a missing text empties the form's text, while a missing
// owner, duration or start leaves the form's own. With neither location nor duration in the event,
// "Room 1" is emptied but 30 minutes stays 30.
EventFormValues applyServerEvent(const ActionResponse& event, EventFormValues form) {
    form.title = event.title;
    form.description = event.description.value_or(QString());
    form.location = event.location.value_or(QString());
    form.conferenceLink = event.conferenceLink.value_or(QString());
    form.allDay = event.allDay;
    form.syncToExternal = event.syncToExternal.value_or(true);
    form.attendees = event.attendees;
    form.category = event.category.isEmpty() ? std::nullopt : std::optional<QString>(event.category);
    if (event.actor) {
        form.actor = *event.actor;
    }
    if (event.durationMinutes) {
        form.durationMinutes = *event.durationMinutes;
    }
    if (const auto start = event.eventDateTime(); start && start->isValid()) {
        form.date = start->date();
        form.time = QTime(start->time().hour(), start->time().minute());
    }
    return form;
}

std::optional<QDate> closestFutureDate(const std::vector<int>& weekdays, const QTime& selectedTime,
                                       const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    // Eight steps, not seven: when today is the only listed weekday and its time has passed, the
    // same weekday is found again at i = 7.
    for (int i = 0; i <= 7; ++i) {
        // Calendar steps: a 23- or 25-hour day never skips a weekday.
        const QDate d = today.addDays(i);
        // Qt numbers Monday 1 to Sunday 7; the modulo turns Sunday into 0, the numbering
        // weekdayCode uses as well.
        const int w = d.dayOfWeek() % 7;
        if (std::find(weekdays.begin(), weekdays.end(), w) == weekdays.end()) {
            continue;
        }
        // A time equal to now still counts as today. As the chosen time loses its seconds, 09:00
        // picked at 09:00:20 is already past.
        if (i != 0 || eventCombinedDateTime(today, selectedTime) >= local) {
            return d;
        }
    }
    return std::nullopt;
}

// At most one end moves. With today 7 March 2026 and 1 May 2027 selected, the range ends on 1 May
// 2027; an invalid selected date moves neither end.
std::pair<QDate, QDate> newEventDateBounds(const QDate& selected, const QDateTime& now) {
    QDate first = now.toLocalTime().date();
    QDate last = first.addDays(365);
    if (selected.isValid() && selected < first) {
        first = selected;
    }
    if (selected.isValid() && selected > last) {
        last = selected;
    }
    return {first, last};
}

std::optional<QUrl> meetingLinkUrl(const QString& link) {
    const QString trimmed = link.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const QString full =
        trimmed.startsWith(QStringLiteral("http")) ? trimmed : QStringLiteral("https://") + trimmed;
    const QUrl url(full, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return std::nullopt;
    }
    return url;
}

AttendeeAddResult addAttendee(std::vector<EventAttendee>& attendees, const QString& text) {
    const QString email = text.trimmed();
    if (email.isEmpty()) {
        return AttendeeAddResult::empty;
    }
    if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.'))) {
        return AttendeeAddResult::invalid;
    }
    if (std::any_of(attendees.begin(), attendees.end(),
                    [&](const EventAttendee& a) { return a.email == email; })) {
        return AttendeeAddResult::duplicate;
    }
    attendees.push_back(EventAttendee{std::nullopt, email});
    return AttendeeAddResult::added;
}

bool looksLikePhoneOwner(const QString& actor) {
    return wire::fullMatch(u"\\+?[1-9]\\d{6,14}", PhoneNumberService::digitsOf(actor));
}

EventOwnerLabel eventOwnerLabel(const QString& actor, const QString& personalLabel,
                                const ActorLookupFn& lookup) {
    if (isPersonalActor(actor)) {
        return {personalLabel, std::nullopt};
    }
    // Text that does not read as a number returns here, so a name such as "Front desk" is never
    // looked up.
    if (!looksLikePhoneOwner(actor)) {
        return {actor, std::nullopt};
    }
    const QString formatted = PhoneNumberService::formatForDisplay(actor);
    // The lookup may be empty. A result counts only with a contact id and a name that is not
    // blank; otherwise the formatted number becomes the title.
    if (lookup) {
        const ContactLookupResult found = lookup(actor);
        if (found.contactId && !found.displayName.trimmed().isEmpty()) {
            return {found.displayName, formatted};
        }
    }
    return {formatted, std::nullopt};
}

std::vector<EditorPickerRow> eventOwnerPickerRows(const QStringList& owners, const QString& current,
                                                  const QString& personalLabel, const ActorLookupFn& lookup) {
    std::vector<EditorPickerRow> rows;
    // The added row's value is the fixed word "Personal", while its title is the label passed in
    // for display.
    if (std::none_of(owners.begin(), owners.end(), [](const QString& o) { return isPersonalActor(o); })) {
        rows.push_back(
            {QStringLiteral("Personal"), personalLabel, std::nullopt, isPersonalActor(current), true});
    }
    for (const QString& owner : owners) {
        const EventOwnerLabel label = eventOwnerLabel(owner, personalLabel, lookup);
        EditorPickerRow row;
        row.value = owner;
        row.personal = isPersonalActor(owner);
        // The title may be a name, so it is isolated only if it is a number; a subtitle is set
        // only to a formatted number and needs no such test.
        row.title = PhoneNumberService::ltrIsolateIfNumber(label.title);
        if (label.subtitle) {
            row.subtitle = PhoneNumberService::ltrIsolate(*label.subtitle);
        }
        row.current = row.personal ? isPersonalActor(current) : owner == current;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<EditorPickerRow> eventCategoryPickerRows(const QStringList& names,
                                                     const std::optional<QString>& current,
                                                     const QString& uncategorizedLabel) {
    // The current name and each listed name go through the same normalizing before they are
    // compared; no category is treated as an empty name.
    const QString currentKey = normalizeCalendarName(current.value_or(QString()));
    std::vector<EditorPickerRow> rows;
    for (const QString& name : names) {
        const QString trimmed = name.trimmed();
        EditorPickerRow row;
        // The value keeps the name exactly as listed, spaces included; only the title is trimmed
        // or replaced.
        row.value = name;
        row.title =
            trimmed.isEmpty() || trimmed == QLatin1String("Uncategorized") ? uncategorizedLabel : trimmed;
        row.current = normalizeCalendarName(name) == currentKey;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace velquin
