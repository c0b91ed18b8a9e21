/*
 * Declares the data shapes and coroutine calls with which callers read and change actions, events
 * and categories through one shared ApiClient. A call turns its arguments or change struct into a
 * path, a query or a JSON body, awaits the client, and ends in a parsed answer or an exception.
 * Optional fields left unset stay out of the body. The static body builders are separate from the
 * calls, so the exact JSON can be checked without sending a request.
 */
#pragma once

#include "core/models/action_response.h"
#include "core/providers/provider_container.h"
#include "core/utils/cancel_token.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace velquin {

class ApiClient;

// A failure of the actions client; the message is a fixed English text beginning "Failed to".
class ActionsError : public std::runtime_error {
public:
    // The text is kept twice: what() gives it as UTF-8 to handlers that catch std::exception, and
    // message() gives the QString without a conversion back.
    explicit ActionsError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

struct AllCategoriesResponse {
    std::vector<ActionResponse> items;
    // Handed back as the cursor argument to get the following page: "c1" is sent as
    // "limit=20&cursor=c1".
    std::optional<QString> nextCursor;
    bool hasMore = false;
};

// One cursor per group, because the groups page independently. An answer whose next_cursors holds
// just "past_events" sets pastEvents and leaves futureEvents unset.
struct CategorizedCursors {
    std::optional<QString> futureEvents;
    std::optional<QString> pastEvents;
    std::optional<QString> pendingActions;
    std::optional<QString> completedActions;
    bool operator==(const CategorizedCursors& other) const = default;
};

struct CategorizedActionsResponse {
    std::vector<ActionResponse> futureEvents;
    std::vector<ActionResponse> pastEvents;
    std::vector<ActionResponse> pendingActions;
    std::vector<ActionResponse> completedActions;
    CategorizedCursors nextCursors;
};

// An answer whose "items" is not a list gives no items and no cursor, so there is nothing to page
// on with.
struct PagedActionsResponse {
    std::vector<ActionResponse> items;
    std::optional<QString> nextCursor;
};

// A default object produces the body "{}". The tests fill this struct by position, so reordering
// its fields changes what those values mean.
struct ActionChanges {
    std::optional<QString> status;
    std::optional<QString> category;
    std::optional<QString> content;
    std::optional<QString> actor;
    std::optional<qint64> dueDate; // Unix seconds
    // An unset dueDate means "leave it alone", so removing the date needs this flag. It is sent
    // when true, even beside a due_date.
    bool clearDueDate = false;
};

// On creation, empty values count as not given: an empty description, location, link, attendee
// list or weekday list is left out of the body, as is an interval of 1 or a false allDay.
struct NewEvent {
    QString title;
    QString category;
    qint64 eventTime = 0; // Unix seconds
    std::optional<qint64> durationMinutes;
    std::optional<QString> callSid;
    QString actor;
    std::optional<QString> description;
    std::optional<QString> location;
    bool allDay = false;
    std::optional<QString> conferenceLink;
    std::optional<std::vector<EventAttendee>> attendees;
    bool syncToExternal = false;
    std::optional<QString> recurrenceFrequency;
    std::optional<qint64> recurrenceInterval;
    std::optional<QStringList> recurrenceByDay;
    std::optional<qint64> recurrenceByMonthday;
    std::optional<qint64> recurrenceCount;
    std::optional<QString> recurrenceUntil;
    std::optional<QString> timezone;
};

// Unlike a creation, an update sends empty values: a description of QString() goes out as "" and
// an empty attendee list as []. The title, time and both flags have no unset state and are sent
// each time, so the caller must fill in current values even when changing another field.
struct EventChanges {
    QString title;
    std::optional<QString> category;
    qint64 eventTime = 0; // Unix seconds
    std::optional<qint64> durationMinutes;
    std::optional<QString> actor;
    std::optional<QString> updateScope;
    std::optional<QString> description;
    std::optional<QString> location;
    bool allDay = false;
    std::optional<QString> conferenceLink;
    std::optional<std::vector<EventAttendee>> attendees;
    bool syncToExternal = false;
};

// The thin client of the actions, events and categories endpoints. Request
// bodies keep the key order the service expects. Each call holds the API
// client itself, so the service may go while a call runs. The list reads are
// virtual so the actions states can be driven by a scripted source.
class ActionsService {
public:
    explicit ActionsService(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
    virtual ~ActionsService() = default;

    virtual QCoro::Task<AllCategoriesResponse>
    getAllCategorizedActions(std::optional<QString> cursor = std::nullopt, CancelTokenPtr cancelToken = {});
    // The actor comes before the category here although the query puts category first. Both have
    // the same type, so swapped arguments still compile.
    virtual QCoro::Task<CategorizedActionsResponse>
    getCategorizedActionsAndEvents(std::optional<QString> actor, std::optional<QString> category,
                                   CancelTokenPtr cancelToken = {});
    virtual QCoro::Task<PagedActionsResponse> getActionsAndEvents(std::optional<QString> actor,
                                                                  std::optional<QString> category,
                                                                  std::optional<QString> cursor,
                                                                  CancelTokenPtr cancelToken = {});
    QCoro::Task<std::vector<ActionResponse>> getActionsByConversationId(QString conversationId,
                                                                        CancelTokenPtr cancelToken = {});
    QCoro::Task<ActionResponse> createAction(QString actor, std::optional<QString> callSid, QString category,
                                             QString content, std::optional<qint64> dueDate,
                                             CancelTokenPtr cancelToken = {});
    // The calls take their arguments by value because a coroutine keeps its parameters in its
    // frame; a reference could dangle once the call suspends.
    QCoro::Task<void> updateAction(QString id, ActionChanges changes, CancelTokenPtr cancelToken = {});
    QCoro::Task<void> deleteAction(QString id, CancelTokenPtr cancelToken = {});
    QCoro::Task<void> bulkDelete(QStringList actionIds, QStringList eventIds,
                                 CancelTokenPtr cancelToken = {});
    QCoro::Task<void> bulkUpdateCategory(QStringList actionIds, QString category, QStringList eventIds,
                                         CancelTokenPtr cancelToken = {});
    QCoro::Task<ActionResponse> createEvent(NewEvent event, CancelTokenPtr cancelToken = {});
    QCoro::Task<void> updateEvent(QString id, EventChanges changes, CancelTokenPtr cancelToken = {});
    // The ids of every deleted event (several for a series).
    QCoro::Task<QStringList> deleteEvent(QString id, std::optional<QString> deleteScope = std::nullopt,
                                         CancelTokenPtr cancelToken = {});
    // The name becomes one path segment: "Work/Home" is sent as "Work%2FHome", and ".." throws
    // InvalidPathSegment.
    QCoro::Task<void> deleteCategory(QString name, CancelTokenPtr cancelToken = {});
    QCoro::Task<void> renameCategory(QString oldName, QString newName, CancelTokenPtr cancelToken = {});

    // The request bodies, in the service's key order (also what the tests compare).
    static nlohmann::ordered_json createActionBody(const QString& actor,
                                                   const std::optional<QString>& callSid,
                                                   const QString& category, const QString& content,
                                                   const std::optional<qint64>& dueDate);
    static nlohmann::ordered_json updateActionBody(const ActionChanges& changes);
    static nlohmann::ordered_json createEventBody(const NewEvent& event);
    static nlohmann::ordered_json updateEventBody(const EventChanges& changes);

    // The page size sent as "limit" by the three virtual list reads; the tests spell out
    // "limit=20" in their expected queries.
    static constexpr int feedLimit = 20;

private:
    std::shared_ptr<ApiClient> api_;
};

extern const Provider<std::shared_ptr<ActionsService>> actionsServiceProvider;

} // namespace velquin
