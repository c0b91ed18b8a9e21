// Actions, events, calendars, reminders and chat.
#include "core/api/api_client.h"

#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/api/chat_api.h"

#include <QTimeZone>

namespace velquin {

using namespace api_detail;

namespace {

// Builds the query shared by searchActions and searchEvents, which differ only in the names of
// their date keys. With dueDateFrom "2024-05-01" and every other argument empty, searchActions
// ends up with due_date_from=2024-05-01 and limit=200. The limit is sent on each call, so callers
// page with the cursor and cannot change the page size.
Query feedSearchQuery(const QString& category, const QString& fromKey, const QString& from,
                      const QString& toKey, const QString& to, const QString& cursor) {
    Query query;
    addIfNonEmpty(query, "category", category);
    // The QByteArray from toLatin1() lives until the end of this statement, so the key pointer is
    // valid only during the call. Splitting constData() off into a variable would leave it
    // dangling.
    addIfNonEmpty(query, fromKey.toLatin1().constData(), from);
    addIfNonEmpty(query, toKey.toLatin1().constData(), to);
    query.append({QStringLiteral("limit"), QStringLiteral("200")});
    addIfNonEmpty(query, "cursor", cursor);
    return query;
}

// A single feed item: anything but an object reads as an empty one.
Json itemOrEmpty(const http::Response& response) {
    return response.body.is_object() ? response.body : Json::object();
}

// One element that is not a string throws and drops the texts gathered so far, so callers get a
// complete list or an exception, never a shortened list.
QStringList textList(const http::Response& response) {
    QStringList texts;
    for (const Json& item : listBody(response)) {
        if (!item.is_string()) {
            throw JsonTypeError("list element is not a text");
        }
        texts.append(qstr(item.get<std::string>()));
    }
    return texts;
}

// An empty system id becomes nullopt, which lets chat() hand on "no zone" instead of an empty zone
// name.
std::optional<QString> localTimeZoneName() {
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (id.isEmpty()) {
        return std::nullopt;
    }
    return QString::fromUtf8(id);
}

} // namespace

// Takes its strings by value, like the other coroutines here: the coroutine frame then owns them,
// whereas a reference could dangle once the task suspends and the caller's argument is gone.
QCoro::Task<Json> ApiClient::searchActions(QString category, QString cursor, QString dueDateFrom,
                                           QString dueDateTo) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/actions/search"),
                                      feedSearchQuery(category, QStringLiteral("due_date_from"), dueDateFrom,
                                                      QStringLiteral("due_date_to"), dueDateTo, cursor))));
}

QCoro::Task<Json> ApiClient::searchEvents(QString category, QString cursor, QString dateFrom,
                                          QString dateTo) {
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/events/search"),
                                      feedSearchQuery(category, QStringLiteral("date_from"), dateFrom,
                                                      QStringLiteral("date_to"), dateTo, cursor))));
}

// Does not use feedSearchQuery because it has more filters and a smaller page of 20 instead of
// 200.
QCoro::Task<Json> ApiClient::searchActionsUnified(UnifiedActionSearchQuery q) {
    Query query;
    addIfNonEmpty(query, "q", q.query);
    addIfNonEmpty(query, "status", q.status);
    addIfNonEmpty(query, "category", q.category);
    addIfNonEmpty(query, "actor", q.actor);
    addIfNonEmpty(query, "date_from", q.dateFrom);
    addIfNonEmpty(query, "date_to", q.dateTo);
    query.append({QStringLiteral("limit"), QStringLiteral("20")});
    addIfNonEmpty(query, "cursor", q.cursor);
    co_return objectBody(
        co_await http_->fetch(request("GET", QStringLiteral("/me/actions/search/unified"), query)));
}

// A body that is not an object comes back as {}, so the caller has to treat an empty object as "no
// usable item".
QCoro::Task<Json> ApiClient::getAction(QString actionId) {
    http::Request req = request("GET", apiPath(u"/me/actions/{}", actionId));
    co_return itemOrEmpty(co_await http_->fetch(std::move(req)));
}

QCoro::Task<Json> ApiClient::getEvent(QString eventId) {
    http::Request req = request("GET", apiPath(u"/me/events/{}", eventId));
    co_return itemOrEmpty(co_await http_->fetch(std::move(req)));
}

// The type parameter is sent even when itemType is empty, unlike the optional filters of the
// searches.
QCoro::Task<QStringList> ApiClient::getActors(QString itemType) {
    http::Request req = request("GET", QStringLiteral("/me/actors"), {{QStringLiteral("type"), itemType}});
    co_return textList(co_await http_->fetch(std::move(req)));
}

QCoro::Task<QStringList> ApiClient::getCategories() {
    co_return textList(co_await http_->fetch(request("GET", QStringLiteral("/me/categories"))));
}

// Unset filters are nullopt here, while the searches mark them with empty strings.
QCoro::Task<Json> ApiClient::getHistory(std::optional<QString> cursor, std::optional<QString> type) {
    Query query{{QStringLiteral("limit"), QStringLiteral("20")}};
    addIfGiven(query, "cursor", cursor);
    addIfGiven(query, "type", type);
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/history"), query)));
}

QCoro::Task<Json> ApiClient::getCalendars() {
    // Starts as an array, so a result without calendars is [] and not null.
    Json calendars = Json::array();
    for (const Json& item :
         listBody(co_await http_->fetch(request("GET", QStringLiteral("/me/calendars"))))) {
        // Elements that are not objects are skipped, so one bad entry does not cost the caller the
        // rest, in contrast to textList.
        if (item.is_object()) {
            calendars.push_back(item);
        }
    }
    co_return calendars;
}

QCoro::Task<Json> ApiClient::createCalendar(QString name) {
    http::Request req = withBody(request("POST", QStringLiteral("/me/calendars")), {{"name", sstr(name)}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

// Only the fields that are set go into the PATCH body. With color unset and visible false the body
// is {"visible": false}: the test is on the optional, not on its value, so hiding a calendar is
// still sent.
QCoro::Task<Json> ApiClient::updateCalendar(QString calendarName, std::optional<QString> color,
                                            std::optional<bool> visible) {
    // Made an object up front so that a call with neither field set sends {} rather than null.
    Json body = Json::object();
    if (color) {
        body["color"] = sstr(*color);
    }
    if (visible) {
        body["visible"] = *visible;
    }
    http::Request req = withBody(request("PATCH", apiPath(u"/me/calendars/{}", calendarName)), body);
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

// The response is discarded, so the task reports completion but not the resulting state.
QCoro::Task<void> ApiClient::updateCalendarSync(QString providerCalendarId, bool enabled) {
    http::Request req = withBody(request("PATCH", apiPath(u"/me/google/calendars/{}", providerCalendarId)),
                                 {{"sync_enabled", enabled}});
    co_await http_->fetch(std::move(req));
}

QCoro::Task<Json> ApiClient::getReminders() {
    co_return objectBody(co_await http_->fetch(request("GET", QStringLiteral("/me/reminders"))));
}

// Reads the same endpoint as getReminders, narrowed by event_id, but returns the bare reminders
// array instead of the object around it. A missing list gives an empty array.
QCoro::Task<Json> ApiClient::getRemindersByEvent(QString eventId) {
    http::Request req =
        request("GET", QStringLiteral("/me/reminders"), {{QStringLiteral("event_id"), eventId}});
    const Json body = objectOrEmpty(co_await http_->fetch(std::move(req)));
    const Json reminders = wire::optListAt(body, "reminders").value_or(Json::array());
    // Each element is checked before anything is returned, so a malformed reminder is not silently
    // skipped as a malformed calendar is.
    for (const Json& item : reminders) {
        wire::requireObject(item, "reminder");
    }
    co_return reminders;
}

QCoro::Task<Json> ApiClient::createReminder(QString eventId, QString meetingName, QDateTime reminderTime) {
    http::Request req = withBody(request("POST", QStringLiteral("/me/reminders")),
                                 {{"meeting_name", sstr(meetingName)},
                                  {"reminder_time", sstr(reminderTime.toUTC().toString(Qt::ISODateWithMs))},
                                  {"event_id", sstr(eventId)}});
    co_return objectBody(co_await http_->fetch(std::move(req)));
}

QCoro::Task<void> ApiClient::deleteReminder(QString reminderId) {
    http::Request req = request("DELETE", apiPath(u"/me/reminders/{}", reminderId));
    co_await http_->fetch(std::move(req));
}

QCoro::Task<Json> ApiClient::chat(QString message, QString chatId, std::optional<QString> requestId) {
    const auto timeZone = localTimeZoneName();
    // The temporary ChatApi lives until the end of the full expression, which includes the
    // co_await. Storing the task first and awaiting it in a later statement would destroy the
    // ChatApi while send() may still need it.
    co_return co_await ChatApi(*http_).send(std::move(message), std::move(chatId), std::move(requestId),
                                            timeZone);
}

QCoro::Task<ChatTurnsPage> ApiClient::getChatTurns(QString chatId, std::optional<QString> cursor) {
    co_return co_await ChatApi(*http_).turns(std::move(chatId), std::move(cursor));
}

QCoro::Task<std::optional<QString>> ApiClient::getLatestChatId() {
    co_return co_await ChatApi(*http_).latestChatId();
}

QCoro::Task<void> ApiClient::deleteChat(QString chatId) {
    co_await ChatApi(*http_).remove(std::move(chatId));
}

// Turns a tool choice body into selections, keeping their order and any duplicates. Null and a
// missing list both give an empty vector, so callers cannot tell them apart.
std::vector<MCPServerSelection> ApiClient::toolChoice(const Json& body) {
    std::vector<MCPServerSelection> selections;
    // Has to come before requireObject, because null is an accepted input here but is not an
    // object.
    if (body.is_null()) {
        return selections;
    }
    wire::requireObject(body, "tool choice");
    for (const Json& item : wire::optListAt(body, "mcp_server_selections").value_or(Json::array())) {
        if (item.is_object()) {
            selections.push_back(MCPServerSelection::fromJson(item));
        }
    }
    return selections;
}

} // namespace velquin
