/*
 * Turns calls about actions, events and categories into HTTP requests and their answers into
 * models. A method builds a query or a JSON body, sends it with the statuses it accepts and a
 * failure text, and then reads the answer if it needs one. A status outside the accepted set
 * becomes an ActionsError with that text, while whatever the fetch itself throws passes through
 * unchanged. Feed reads treat absent parts as empty, but the create methods throw when no object
 * comes back. The body builders work from their arguments alone and decide which fields are sent
 * or left out.
 */
#include "core/services/actions_service.h"

#include "core/api/api_client.h"
#include "core/api/api_client_support.h"
#include "core/api/api_path.h"
#include "core/models/auth_token_response.h"

#include <set>

namespace velquin {

namespace {

using OrderedJson = nlohmann::ordered_json;
using api_detail::Query;

// Query values are text, so the page size is converted once and shared by the three feed reads.
const QString kLimit = QString::number(ActionsService::feedLimit);

// The answer as a JSON value of the wanted kind, or nothing: a text body is
// decoded first; one that is not JSON fails with the operation's message.
std::optional<Json> answerOf(const http::Response& response, bool wantList, const QString& failure) {
    // A copy, because a text body is replaced by its decoded value below.
    Json body = response.body;
    if (body.is_string()) {
        try {
            // Decodes one level only: the text {"items":[]} becomes an object, but a text that
            // decodes to another string stays a string and ends as nothing below.
            body = Json::parse(body.get<std::string>());
        } catch (const Json::exception&) {
            throw ActionsError(failure);
        }
    }
    // Valid JSON of the wrong kind is not an error here. The caller chooses: the feeds return an
    // empty result, the create methods throw.
    if (wantList ? body.is_array() : body.is_object()) {
        return body;
    }
    return std::nullopt;
}

// Keeps the order of the list. An exception from fromJson is not caught, so one unreadable item
// fails the whole list rather than being skipped.
std::vector<ActionResponse> itemsOf(const Json& list) {
    std::vector<ActionResponse> items;
    items.reserve(list.size());
    for (const Json& item : list) {
        items.push_back(ActionResponse::fromJson(item));
    }
    return items;
}

// The list under key; absent or not a list gives nothing.
std::optional<std::vector<ActionResponse>> itemsAt(const Json& object, const char* key) {
    const auto it = object.find(key);
    // Nothing is kept apart from an empty list: getActionsAndEvents uses the difference to decide
    // whether to read the cursor.
    if (it == object.end() || !it->is_array()) {
        return std::nullopt;
    }
    return itemsOf(*it);
}

// Runs before the body is looked at, so an answer with a refused status is never parsed and its
// content does not reach the error text.
void requireStatus(const http::Response& response, std::set<int> accepted, const QString& failure) {
    if (!accepted.count(response.statusCode)) {
        throw ActionsError(failure);
    }
}

// The body is written out as bytes here because ordered_json keeps the keys in the order they were
// set, whereas nlohmann's default object type sorts them. The content type has to be given by hand
// along with the raw bytes.
http::Request withOrderedBody(http::Request request, const OrderedJson& body) {
    request.rawBody = QByteArray::fromStdString(body.dump());
    request.rawContentType = QStringLiteral("application/json");
    return request;
}

OrderedJson texts(const QStringList& list) {
    // Starts as an array, so an empty list is sent as [] and not as null, which a
    // default-constructed value would give.
    OrderedJson array = OrderedJson::array();
    for (const QString& s : list) {
        array.push_back(sstr(s));
    }
    return array;
}

OrderedJson attendeesJson(const std::vector<EventAttendee>& attendees) {
    OrderedJson array = OrderedJson::array();
    for (const EventAttendee& a : attendees) {
        // toJson yields the other JSON type; writing it out and parsing it again carries it over,
        // with the keys in the order they were written.
        array.push_back(OrderedJson::parse(a.toJson().dump()));
    }
    return array;
}

void addIfGiven(Query& query, const char* key, const std::optional<QString>& value) {
    api_detail::addIfGiven(query, key, value);
}

// Arguments are taken by value because a coroutine can outlive the expression that called it. The
// shared pointer in its frame keeps the ApiClient, and so the client reference below, alive until
// the answer is in.
QCoro::Task<http::Response> send(std::shared_ptr<ApiClient> api, http::Request request,
                                 CancelTokenPtr cancelToken) {
    http::HttpClient& client = api->httpClient();
    auto task = client.fetch(std::move(request), std::move(cancelToken));
    co_return co_await task;
}

// Sends and refuses a status outside accepted with the operation's failure.
QCoro::Task<http::Response> sendChecked(std::shared_ptr<ApiClient> api, http::Request request,
                                        CancelTokenPtr cancelToken, std::set<int> accepted, QString failure) {
    // The parts of the request are moved on, while accepted and failure stay in this frame because
    // they are needed after the wait.
    auto task = send(std::move(api), std::move(request), std::move(cancelToken));
    http::Response response = co_await task;
    // A throw here surfaces at the caller's co_await, so the callers need no status check of their
    // own.
    requireStatus(response, std::move(accepted), failure);
    co_return response;
}

} // namespace

OrderedJson ActionsService::createActionBody(const QString& actor, const std::optional<QString>& callSid,
                                             const QString& category, const QString& content,
                                             const std::optional<qint64>& dueDate) {
    // The keys are written in the order they are set. An absent call or due date leaves its key
    // out instead of sending null: with neither, the body is {"content":…,"category":…,"actor":…}.
    OrderedJson body = OrderedJson::object();
    body["content"] = sstr(content);
    body["category"] = sstr(category);
    if (callSid) {
        body["call_sid"] = sstr(*callSid);
    }
    body["actor"] = sstr(actor);
    if (dueDate) {
        body["due_date"] = *dueDate;
    }
    return body;
}

// Sends only the fields that were given, so an absent one says nothing about its value. With no
// changes at all the body is {}.
OrderedJson ActionsService::updateActionBody(const ActionChanges& c) {
    OrderedJson body = OrderedJson::object();
    if (c.status) {
        body["status"] = sstr(*c.status);
    }
    if (c.category) {
        body["category"] = sstr(*c.category);
    }
    if (c.content) {
        body["content"] = sstr(*c.content);
    }
    if (c.actor) {
        body["actor"] = sstr(*c.actor);
    }
    if (c.dueDate) {
        body["due_date"] = *c.dueDate;
    }
    // Leaving dueDate empty only omits due_date, so removing a date has its own flag. The two are
    // tested separately: if both are set, both keys are sent.
    if (c.clearDueDate) {
        body["clear_due_date"] = true;
    }
    return body;
}

// A new event has nothing to clear, so an empty description, location, link or attendee list is
// treated like an absent one and left out. updateEventBody differs on this point, so the two must
// not be merged.
OrderedJson ActionsService::createEventBody(const NewEvent& e) {
    auto nonEmpty = [](const std::optional<QString>& v) { return v && !v->isEmpty(); };
    OrderedJson body = OrderedJson::object();
    body["title"] = sstr(e.title);
    body["category"] = sstr(e.category);
    body["event_time"] = e.eventTime;
    if (e.durationMinutes) {
        body["duration_minutes"] = *e.durationMinutes;
    }
    if (e.callSid) {
        body["call_sid"] = sstr(*e.callSid);
    }
    body["actor"] = sstr(e.actor);
    if (nonEmpty(e.description)) {
        body["description"] = sstr(*e.description);
    }
    if (nonEmpty(e.location)) {
        body["location"] = sstr(*e.location);
    }
    // Only true is sent; a timed event has no all_day key. sync_to_external below is sent with
    // either value.
    if (e.allDay) {
        body["all_day"] = true;
    }
    if (nonEmpty(e.conferenceLink)) {
        body["conference_link"] = sstr(*e.conferenceLink);
    }
    if (e.attendees && !e.attendees->empty()) {
        body["attendees"] = attendeesJson(*e.attendees);
    }
    body["sync_to_external"] = e.syncToExternal;
    if (e.recurrenceFrequency) {
        body["recurrence_frequency"] = sstr(*e.recurrenceFrequency);
    }
    // An interval of 1 or less is left out: 1 gives the same body as no interval, 2 is sent as 2.
    if (e.recurrenceInterval && *e.recurrenceInterval > 1) {
        body["recurrence_interval"] = *e.recurrenceInterval;
    }
    if (e.recurrenceByDay && !e.recurrenceByDay->isEmpty()) {
        body["recurrence_by_day"] = texts(*e.recurrenceByDay);
    }
    // The remaining recurrence fields go out whenever they are given. None of them looks at the
    // frequency, so a count without a frequency is sent as it stands.
    if (e.recurrenceByMonthday) {
        body["recurrence_by_monthday"] = *e.recurrenceByMonthday;
    }
    if (e.recurrenceCount) {
        body["recurrence_count"] = *e.recurrenceCount;
    }
    if (e.recurrenceUntil) {
        body["recurrence_until"] = sstr(*e.recurrenceUntil);
    }
    if (e.timezone) {
        body["timezone"] = sstr(*e.timezone);
    }
    return body;
}

// Title, event time, all-day and sync are sent on each update, so the caller must fill them with
// the current values even when only something else changes. The other fields are left out when
// absent.
OrderedJson ActionsService::updateEventBody(const EventChanges& e) {
    OrderedJson body = OrderedJson::object();
    body["title"] = sstr(e.title);
    if (e.category) {
        body["category"] = sstr(*e.category);
    }
    body["event_time"] = e.eventTime;
    if (e.durationMinutes) {
        body["duration_minutes"] = *e.durationMinutes;
    }
    if (e.actor) {
        body["actor"] = sstr(*e.actor);
    }
    if (e.updateScope) {
        body["update_scope"] = sstr(*e.updateScope);
    }
    // An update sends these when given, empty ones too: that is how they are cleared.
    if (e.description) {
        body["description"] = sstr(*e.description);
    }
    if (e.location) {
        body["location"] = sstr(*e.location);
    }
    // Unlike in createEventBody, false is sent too, so that an all-day event can be turned into a
    // timed one.
    body["all_day"] = e.allDay;
    if (e.conferenceLink) {
        body["conference_link"] = sstr(*e.conferenceLink);
    }
    if (e.attendees) {
        // An empty list is sent as [], which differs from leaving attendees out.
        body["attendees"] = attendeesJson(*e.attendees);
    }
    body["sync_to_external"] = e.syncToExternal;
    return body;
}

// Reads one flat page from the path that getCategorizedActionsAndEvents also uses; here the
// answer's items list is read, there its four groups. To go on, pass the returned nextCursor as
// cursor.
QCoro::Task<AllCategoriesResponse> ActionsService::getAllCategorizedActions(std::optional<QString> cursor,
                                                                            CancelTokenPtr cancelToken) {
    const QString failure = QStringLiteral("Failed to load all categorized actions");
    Query query{{QStringLiteral("limit"), kLimit}};
    addIfGiven(query, "cursor", cursor);
    http::Request request = api_detail::request("GET", QStringLiteral("/me/actions/categorized"), query);
    auto task = sendChecked(api_, std::move(request), cancelToken, {200}, failure);
    const http::Response response = co_await task;
    AllCategoriesResponse page;
    // An answer that is valid JSON but no object leaves the page as constructed, without an error.
    if (const auto body = answerOf(response, false, failure)) {
        page.items = itemsAt(*body, "items").value_or(std::vector<ActionResponse>{});
        page.nextCursor = wire::optTextAt(*body, "next_cursor");
        // A missing has_more counts as false, so a caller that relies on it stops paging.
        page.hasMore = wire::optBooleanAt(*body, "has_more").value_or(false);
    }
    co_return page;
}

// Loads the first part of four groups at once and takes no cursor itself. Each group is read on
// its own, so one that is absent comes back empty without affecting the others.
QCoro::Task<CategorizedActionsResponse>
ActionsService::getCategorizedActionsAndEvents(std::optional<QString> actor, std::optional<QString> category,
                                               CancelTokenPtr cancelToken) {
    const QString failure = QStringLiteral("Failed to load categorized actions");
    Query query;
    addIfGiven(query, "category", category);
    addIfGiven(query, "actor", actor);
    query.append({QStringLiteral("limit"), kLimit});
    http::Request request = api_detail::request("GET", QStringLiteral("/me/actions/categorized"), query);
    auto task = sendChecked(api_, std::move(request), cancelToken, {200}, failure);
    const http::Response response = co_await task;
    CategorizedActionsResponse groups;
    if (const auto body = answerOf(response, false, failure)) {
        groups.futureEvents = itemsAt(*body, "future_events").value_or(std::vector<ActionResponse>{});
        groups.pastEvents = itemsAt(*body, "past_events").value_or(std::vector<ActionResponse>{});
        groups.pendingActions = itemsAt(*body, "pending_actions").value_or(std::vector<ActionResponse>{});
        groups.completedActions = itemsAt(*body, "completed_actions").value_or(std::vector<ActionResponse>{});
        const auto cursors = body->find("next_cursors");
        // Without a cursor object, the cursors keep their initial values and the groups already
        // read are still returned.
        if (cursors != body->end() && cursors->is_object()) {
            // Filled by position: future, past, pending, completed. Reordering the members of the
            // cursor type would silently swap the groups' cursors, since all four are read the
            // same way.
            groups.nextCursors = {
                wire::optTextAt(*cursors, "future_events"), wire::optTextAt(*cursors, "past_events"),
                wire::optTextAt(*cursors, "pending_actions"), wire::optTextAt(*cursors, "completed_actions")};
        }
    }
    co_return groups;
}

QCoro::Task<PagedActionsResponse> ActionsService::getActionsAndEvents(std::optional<QString> actor,
                                                                      std::optional<QString> category,
                                                                      std::optional<QString> cursor,
                                                                      CancelTokenPtr cancelToken) {
    const QString failure = QStringLiteral("Failed to load actions");
    Query query;
    addIfGiven(query, "category", category);
    addIfGiven(query, "actor", actor);
    addIfGiven(query, "cursor", cursor);
    query.append({QStringLiteral("limit"), kLimit});
    http::Request request = api_detail::request("GET", QStringLiteral("/me/actions"), query);
    auto task = sendChecked(api_, std::move(request), cancelToken, {200}, failure);
    const http::Response response = co_await task;
    PagedActionsResponse page;
    if (const auto body = answerOf(response, false, failure)) {
        // Without an item list the cursor is not read either.
        if (auto items = itemsAt(*body, "items")) {
            page.items = std::move(*items);
            // The key is nextCursor in this answer, but next_cursor in the one
            // getAllCategorizedActions reads; the two spellings are not interchangeable.
            page.nextCursor = wire::optTextAt(*body, "nextCursor");
        }
    }
    co_return page;
}

QCoro::Task<std::vector<ActionResponse>>
ActionsService::getActionsByConversationId(QString conversationId, CancelTokenPtr cancelToken) {
    const QString failure = QStringLiteral("Failed to load conversation actions");
    const QString path = apiPath(u"/me/conversations/{}/actions", conversationId);
    http::Request request = api_detail::request("GET", path);
    auto task = sendChecked(api_, std::move(request), cancelToken, {200}, failure);
    const http::Response response = co_await task;
    // This answer is a bare list, not an object with items, hence the true. An object here yields
    // an empty result.
    const auto body = answerOf(response, true, failure);
    co_return body ? itemsOf(*body) : std::vector<ActionResponse>{};
}

QCoro::Task<ActionResponse> ActionsService::createAction(QString actor, std::optional<QString> callSid,
                                                         QString category, QString content,
                                                         std::optional<qint64> dueDate,
                                                         CancelTokenPtr cancelToken) {
    const QString failure = QStringLiteral("Failed to create action");
    const OrderedJson body = createActionBody(actor, callSid, category, content, dueDate);
    http::Request request = withOrderedBody(api_detail::request("POST", QStringLiteral("/me/actions")), body);
    // 200 and 201 both count as created.
    auto task = sendChecked(api_, std::move(request), cancelToken, {200, 201}, failure);
    const http::Response response = co_await task;
    const auto answer = answerOf(response, false, failure);
    // The caller needs the stored action, so an answer without an object is a failure although the
    // status was accepted. The server may therefore have created the action even when this throws.
    if (!answer) {
        throw ActionsError(failure);
    }
    co_return ActionResponse::fromJson(*answer);
}

// Completes when the server answers 200 and does not read the body, so a caller that wants the
// changed action has to load it again. Any other status throws, 204 included.
QCoro::Task<void> ActionsService::updateAction(QString id, ActionChanges changes,
                                               CancelTokenPtr cancelToken) {
    const QString path = apiPath(u"/me/actions/{}", id);
    http::Request request = withOrderedBody(api_detail::request("PUT", path), updateActionBody(changes));
    auto task =
        sendChecked(api_, std::move(request), cancelToken, {200}, QStringLiteral("Failed to update action"));
    co_await task;
}

// As with updateAction, only the status decides; the content of the answer is ignored.
QCoro::Task<void> ActionsService::deleteAction(QString id, CancelTokenPtr cancelToken) {
    const QString path = apiPath(u"/me/actions/{}", id);
    http::Request request = api_detail::request("DELETE", path);
    auto task =
        sendChecked(api_, std::move(request), cancelToken, {200}, QStringLiteral("Failed to delete action"));
    co_await task;
}

// Actions and events go in one request under separate keys. Both keys are present even when one
// list is empty, which is then sent as [].
QCoro::Task<void> ActionsService::bulkDelete(QStringList actionIds, QStringList eventIds,
                                             CancelTokenPtr cancelToken) {
    OrderedJson body = OrderedJson::object();
    body["action_ids"] = texts(actionIds);
    body["event_ids"] = texts(eventIds);
    http::Request request =
        withOrderedBody(api_detail::request("POST", QStringLiteral("/me/actions/bulk-delete")), body);
    auto task = sendChecked(api_, std::move(request), cancelToken, {200},
                            QStringLiteral("Failed to bulk delete items"));
    co_await task;
}

// Gives the listed actions and events one category in a single request. Nothing is returned, so a
// caller cannot tell a complete change (200) from a partial one (206).
QCoro::Task<void> ActionsService::bulkUpdateCategory(QStringList actionIds, QString category,
                                                     QStringList eventIds, CancelTokenPtr cancelToken) {
    OrderedJson body = OrderedJson::object();
    body["action_ids"] = texts(actionIds);
    body["event_ids"] = texts(eventIds);
    body["category"] = sstr(category);
    http::Request request =
        withOrderedBody(api_detail::request("POST", QStringLiteral("/me/actions/bulk-category")), body);
    // 206: some items changed, which the caller treats as done.
    auto task = sendChecked(api_, std::move(request), cancelToken, {200, 206},
                            QStringLiteral("Failed to bulk update category"));
    co_await task;
}

// Follows the same steps as createAction: either status counts as created, and an answer without
// an object throws because there is no event to return.
QCoro::Task<ActionResponse> ActionsService::createEvent(NewEvent event, CancelTokenPtr cancelToken) {
    const QString failure = QStringLiteral("Failed to create event");
    http::Request request =
        withOrderedBody(api_detail::request("POST", QStringLiteral("/me/events")), createEventBody(event));
    auto task = sendChecked(api_, std::move(request), cancelToken, {200, 201}, failure);
    const http::Response response = co_await task;
    const auto answer = answerOf(response, false, failure);
    if (!answer) {
        throw ActionsError(failure);
    }
    co_return ActionResponse::fromJson(*answer);
}

// The body comes from updateEventBody, so its always-sent fields overwrite the stored ones. The
// update scope travels inside the body, unlike the delete scope, which deleteEvent puts in the
// query.
QCoro::Task<void> ActionsService::updateEvent(QString id, EventChanges changes, CancelTokenPtr cancelToken) {
    const QString path = apiPath(u"/me/events/{}", id);
    http::Request request = withOrderedBody(api_detail::request("PUT", path), updateEventBody(changes));
    auto task =
        sendChecked(api_, std::move(request), cancelToken, {200}, QStringLiteral("Failed to update event"));
    co_await task;
}

// Returns the ids that are gone, which can be more than the one asked for, so that the caller can
// drop them all from its lists.
QCoro::Task<QStringList> ActionsService::deleteEvent(QString id, std::optional<QString> deleteScope,
                                                     CancelTokenPtr cancelToken) {
    const QString failure = QStringLiteral("Failed to delete event");
    Query query;
    addIfGiven(query, "delete_scope", deleteScope);
    http::Request request = api_detail::request("DELETE", apiPath(u"/me/events/{}", id), query);
    // Stays outside the try below: a refused status must still throw, and only an unreadable
    // answer after an accepted one is forgiven.
    auto task = sendChecked(api_, std::move(request), cancelToken, {200}, failure);
    const http::Response response = co_await task;
    std::optional<Json> body;
    try {
        body = answerOf(response, false, failure);
    } catch (const ActionsError&) {
        // The deletion happened; an unreadable answer only means no list of ids.
    }
    if (body) {
        const auto ids = body->find("deleted_event_ids");
        // A list from the server is taken as it is, even when empty, and entries that are not text
        // are skipped: ["e1", 7, "e2"] gives e1 and e2.
        if (ids != body->end() && ids->is_array()) {
            QStringList deleted;
            for (const Json& item : *ids) {
                if (item.is_string()) {
                    deleted << qstr(item.get<std::string>());
                }
            }
            co_return deleted;
        }
    }
    // Without a usable list, the id that was asked for is reported as the one deleted.
    co_return QStringList{id};
}

// The category is addressed by its name as part of the path, not by an id.
QCoro::Task<void> ActionsService::deleteCategory(QString name, CancelTokenPtr cancelToken) {
    http::Request request = api_detail::request("DELETE", apiPath(u"/me/categories/{}", name));
    auto task = sendChecked(api_, std::move(request), cancelToken, {200},
                            QStringLiteral("Failed to delete category"));
    co_await task;
}

// Both names travel in the body, so neither becomes part of the path as in deleteCategory.
QCoro::Task<void> ActionsService::renameCategory(QString oldName, QString newName,
                                                 CancelTokenPtr cancelToken) {
    OrderedJson body = OrderedJson::object();
    body["old_category"] = sstr(oldName);
    body["new_category"] = sstr(newName);
    http::Request request =
        withOrderedBody(api_detail::request("POST", QStringLiteral("/me/categories/rename")), body);
    auto task = sendChecked(api_, std::move(request), cancelToken, {200},
                            QStringLiteral("Failed to rename category"));
    co_await task;
}

// The service is built on the client that apiClientProvider supplies and shares its ownership, so
// requests under way keep that client alive.
const Provider<std::shared_ptr<ActionsService>>
    actionsServiceProvider(QStringLiteral("actionsServiceProvider"), [](Ref& ref) {
        return std::make_shared<ActionsService>(ref.watch(apiClientProvider));
    });

} // namespace velquin
