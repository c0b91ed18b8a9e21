#pragma once

// The event editor's rules, apart from its widgets: the form's values, how
// they start from an event, what create and update send, and the date and
// time rules of a wall-clock choice.

#include "core/models/action_response.h"
#include "core/services/actions_service.h"
#include "features/dashboard/action_item_editor_state.h"
#include "features/dashboard/recurrence_config.h"
#include "features/dashboard/recurrence_edit_dialog.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QUrl>

#include <optional>
#include <vector>

namespace velquin {

struct EventFormValues {
    QString title;
    QString description;
    QString location;
    QString conferenceLink;
    QDate date;
    QTime time{9, 0};
    bool allDay = false;
    qint64 durationMinutes = 60;
    std::optional<QString> category;
    QString actor;
    bool syncToExternal = true;
    std::vector<EventAttendee> attendees;

    bool operator==(const EventFormValues& other) const = default;
};

inline constexpr int kEventDurationChoices[] = {15, 30, 45, 60, 90, 120, 180, 240, 480};

// Today's local date plus one calendar day.
QDate eventTomorrow(const QDateTime& now);
// The local moment of a wall-clock choice; a time the clock skips becomes
// the moment the clock jumps to plus the minutes past the skipped start
// (02:30 on a spring-forward night gives 03:30).
QDateTime eventCombinedDateTime(const QDate& date, const QTime& time);
// The first values of the form for an event, or for a new one.
EventFormValues eventFormFor(const std::optional<ActionResponse>& event,
                             const std::optional<QString>& defaultActor,
                             const std::optional<QDate>& initialDate, const QDateTime& now);

bool eventCanSubmit(bool isNew, bool saving, bool hasChanges, const QString& title);

NewEvent newEventFrom(const EventFormValues& form, const RecurrenceConfig& recurrence,
                      const std::optional<QString>& callSid, const std::optional<QString>& timezone);
// A value emptied in the form is sent empty when the stored event had one,
// so the service clears it.
EventChanges eventChangesFrom(const EventFormValues& form, const ActionResponse& stored,
                              const std::optional<QString>& scope);
QString recurrenceScopeWire(RecurrenceEditScope scope);

bool eventMatchesLocal(const ActionResponse& event, const EventFormValues& form);
// The form after a newer server copy of the event.
EventFormValues applyServerEvent(const ActionResponse& event, EventFormValues form);

// The first date from today on whose weekday is listed; today only while the
// chosen time is still ahead. None when no weekday is listed.
std::optional<QDate> closestFutureDate(const std::vector<int>& weekdays, const QTime& selectedTime,
                                       const QDateTime& now);
// A new event's date picker: today to today plus 365 days, widened to hold selected.
std::pair<QDate, QDate> newEventDateBounds(const QDate& selected, const QDateTime& now);

// The link to open: "https://" put in front when it does not start with
// "http"; only an http or https URL with a host is opened.
std::optional<QUrl> meetingLinkUrl(const QString& link);

enum class AttendeeAddResult { empty, invalid, duplicate, added };
// "@" and "." make an address; an exact duplicate is refused.
AttendeeAddResult addAttendee(std::vector<EventAttendee>& attendees, const QString& text);

// An owner that reads as a phone number: its digits alone are 7 to 15, the
// first not 0 (spaces, brackets and dashes do not count).
bool looksLikePhoneOwner(const QString& actor);

struct EventOwnerLabel {
    QString title;
    std::optional<QString> subtitle;
    bool operator==(const EventOwnerLabel& other) const = default;
};
// A personal owner reads "Personal"; a phone number its display form, or the
// contact's name over that form when the contacts cache knows the number;
// anything else as written.
EventOwnerLabel eventOwnerLabel(const QString& actor, const QString& personalLabel,
                                const ActorLookupFn& lookup);
// The owner picker: a "Personal" row first unless the list holds a personal
// owner, then one row per owner; numbers and subtitles isolated left to right.
std::vector<EditorPickerRow> eventOwnerPickerRows(const QStringList& owners, const QString& current,
                                                  const QString& personalLabel, const ActorLookupFn& lookup);
// The calendar picker over category names (no calendars known): current by
// calendar key; a blank or "Uncategorized" name reads as uncategorizedLabel.
std::vector<EditorPickerRow> eventCategoryPickerRows(const QStringList& names,
                                                     const std::optional<QString>& current,
                                                     const QString& uncategorizedLabel);

} // namespace velquin
