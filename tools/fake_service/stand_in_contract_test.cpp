// The stand-in account against the client's own readers: each answer is read
// by the reader the client uses for it, without a failure and with the
// fields the screens show filled in; and the flows a person walks through
// the account run to their end through the client's services.
#include "tools/fake_service/stand_in_account.h"
#include "tools/fake_service/stand_in_client_routes.h"
#include "tools/fake_service/stand_in_contract_fixture.h"
#include "tools/fake_service/stand_in_contract_reads.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/api/http_client.h"
#include "core/api/job_budget_api.h"
#include "core/auth/auth_exceptions.h"
#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/jobs/job_response.h"
#include "core/jobs/job_summary.h"
#include "core/models/basic_profile.h"
#include "core/models/receptionist_call_result.h"
#include "core/models/server_contact.h"
#include "core/models/service_availability.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/services/actions_service.h"
#include "core/shared/conversations_search_state.h"
#include "features/build/workflow_readiness.h"
#include "features/connected_tools/connected_tools.h"
#include "features/conversations/conversations_state.h"
#include "features/inbound_agents/inbound_agent.h"
#include "features/inbound_agents/inbound_agent_template.h"
#include "features/inbound_agents/mcp_catalog.h"
#include "features/inbound_agents/mcp_server.h"
#include "features/profile/history_state.h"
#include "features/profile/security_code.h"
#include "features/settings/api_keys.h"
#include "tools/testing/json_member.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"
#include "tools/testing/totp.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <thread>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::StandInAccount;
using testing::run;
using testing::StandInContractTest;

// One read of the client: the call it makes, the reader it reads the answer
// with, and the fields the screens show, each named with whether it holds a
// value.
struct ReadRow {
    const char* name;
    // Returns the fields with their state instead of asserting itself, so the loop that runs the
    // rows can report every empty field of a row by name and go on.
    std::function<std::vector<std::pair<const char*, bool>>(ApiClient& api, ActionsService& actions)> read;
};

// Works in two passes: first all the rows run, then the requests the service recorded meanwhile
// are held against the routes found in the client's sources. The second pass relies on the first,
// so a row that throws before its call can also show up as an unread route.
TEST_F(StandInContractTest, EveryAnswerIsReadByTheClientsReaderWithItsFieldsFilled) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const ReadRow rows[] = {
        {"profile",
         [](ApiClient& api, ActionsService&) {
             const BasicProfile p = BasicProfile::fromJson(run(api.getProfile()));
             return std::vector<std::pair<const char*, bool>>{{"user_id", !p.userId.isEmpty()},
                                                              {"name", !p.name.isEmpty()},
                                                              {"email", !p.email.isEmpty()}};
         }},
        {"workflow readiness",
         [](ApiClient& api, ActionsService&) {
             const WorkflowReadiness r =
                 WorkflowReadiness::fromJson(run(api.getWorkflowReadiness()).body, false);
             // A zero counts as not filled here, so the sample account has to hold some credits
             // and room for numbers.
             return std::vector<std::pair<const char*, bool>>{
                 {"user_id", !r.userId.isEmpty()},
                 {"available_credits", r.availableCredits > 0},
                 {"did_capacity", r.didCapacity > 0},
                 {"numbers", !r.numbers.empty()},
                 {"dids", !r.dids().empty()},
                 {"callers", !r.callers().empty()},
                 {"number_countries", !r.numberCountries.isEmpty()}};
         }},
        {"call tasks: list and detail",
         [](ApiClient& api, ActionsService&) {
             const Json list = run(api.listJobSummaries());
             // Starts false for an empty list, so an account without call tasks fails the row. The
             // statuses flag below can therefore start true.
             bool agree = !jsonMember(list, "jobs").empty();
             bool statuses = true;
             for (const Json& row : jsonMember(list, "jobs")) {
                 const jobs::JobSummary s = jobs::JobSummary::fromJson(row);
                 // Fetches the detail of each summary by its id and compares the two, since the
                 // list and the detail screen must not show different progress for one task.
                 const jobs::JobResponse job = jobs::JobResponse::fromJson(run(api.getJob(s.jobId)));
                 agree = agree && s.finishedTargets == job.finishedTargets() &&
                         s.totalTargets == static_cast<qint64>(job.targets.size()) && s.status == job.status;
                 // The nine status words the row accepts. A status outside the list fails the row,
                 // even when the summary and the detail agree on it.
                 statuses = statuses &&
                            QStringList{"draft",     "scheduled",           "queued", "in_progress", "paused",
                                        "completed", "partially_completed", "failed", "cancelled"}
                                .contains(job.status);
             }
             return std::vector<std::pair<const char*, bool>>{{"progress agrees", agree},
                                                              {"status of the job model", statuses}};
         }},
        {"actions feed",
         [](ApiClient&, ActionsService& actions) {
             const PagedActionsResponse page =
                 run(actions.getActionsAndEvents(std::nullopt, std::nullopt, std::nullopt));
             // Every item needs a title, while for progress below one job with at least one
             // completed target is enough.
             bool titled = !page.items.empty();
             bool jobProgress = false;
             for (const ActionResponse& a : page.items) {
                 titled = titled && !a.title.isEmpty();
                 jobProgress = jobProgress || (a.type == QLatin1String("job") && a.completedTargets > 0);
             }
             // The answer also has to carry a cursor, so the sample feed must be long enough to go
             // on after this page.
             return std::vector<std::pair<const char*, bool>>{{"items titled", titled},
                                                              {"nextCursor", page.nextCursor.has_value()},
                                                              {"completed_targets", jobProgress}};
         }},
        {"actions categorized",
         [](ApiClient&, ActionsService& actions) {
             const CategorizedActionsResponse c =
                 run(actions.getCategorizedActionsAndEvents(std::nullopt, std::nullopt));
             return std::vector<std::pair<const char*, bool>>{{"future_events", !c.futureEvents.empty()},
                                                              {"pending_actions", !c.pendingActions.empty()}};
         }},
        {"unified search",
         [](ApiClient& api, ActionsService&) {
             // A single letter, so that the query finds something in ordinary sample text.
             UnifiedActionSearchQuery q;
             q.query = QStringLiteral("a");
             const Json answer = run(api.searchActionsUnified(q));
             // The array test comes first, and an empty result fails the row, so the title check
             // in the loop has at least one hit to work on.
             bool read = jsonMember(answer, "items").is_array() && !jsonMember(answer, "items").empty();
             for (const Json& hit : jsonMember(answer, "items")) {
                 read = read && !ActionEventSearchResult::fromUnifiedJson(hit).title.isEmpty();
             }
             // A missing total_hits reads as 0 and so counts as not filled.
             return std::vector<std::pair<const char*, bool>>{
                 {"items", read}, {"total_hits", answer.value("total_hits", 0) > 0}};
         }},
        {"conversations and their search",
         [](ApiClient& api, ActionsService&) {
             const ConversationsPage page = ConversationsPage::fromJson(run(api.getConversations()));
             // Asks for one type only and expects exactly one conversation back. Adding a second
             // voicemail conversation to the sample account means changing the number below.
             const ConversationsPage calls = ConversationsPage::fromJson(
                 run(api.getConversations(std::nullopt, std::nullopt, QStringLiteral("voice_mail"))));
             ConversationSearchQuery q;
             q.query = QStringLiteral("call");
             const Json found = run(api.searchConversations(q));
             bool hits = !jsonMember(found, "items").empty();
             for (const Json& hit : jsonMember(found, "items")) {
                 // Each hit needs the id of its conversation, without which there would be nothing
                 // to open from it.
                 hits = hits && !ConversationSearchResult::fromJson(hit).conversationId.isEmpty();
             }
             return std::vector<std::pair<const char*, bool>>{
                 {"items", !page.items.empty()},
                 {"type filter", calls.items.size() == 1},
                 {"search hits", hits},
                 {"total_hits", found.value("total_hits", 0) > 0}};
         }},
        {"live transcript",
         [](ApiClient& api, ActionsService&) {
             const Json t = run(api.getLiveTranscript(QStringLiteral("conv-ai")));
             bool ordered = !jsonMember(t, "chunks").empty();
             for (const Json& c : jsonMember(t, "chunks")) {
                 // A chunk without turn_order gives a null value, which is not an integer, so both
                 // a missing number and one sent as text fail the row.
                 ordered = ordered && c.value("turn_order", Json()).is_number_integer();
             }
             return std::vector<std::pair<const char*, bool>>{{"turn_order", ordered}};
         }},
        {"usage history by type",
         [](ApiClient& api, ActionsService&) {
             const HistoryPage page =
                 HistoryPage::fromJson(run(api.getHistory(std::nullopt, QStringLiteral("sms_outbound"))));
             // Checks both ways a filter can go wrong: returning nothing, and letting entries of
             // another type through.
             bool typed = !page.items.empty();
             for (const HistoryEntry& e : page.items) {
                 typed = typed && e.type == QLatin1String("sms_outbound");
             }
             return std::vector<std::pair<const char*, bool>>{{"type filter", typed}};
         }},
        {"contacts since",
         [](ApiClient& api, ActionsService&) {
             // The limit of 500 is well above the 40 contacts the fixture asks for, so one call is
             // meant to bring them all.
             const Json all = run(api.getContacts(500));
             // The contacts are parsed only to see that the reader accepts each one. It reports a
             // bad one by throwing, which the loop over the rows turns into a failure.
             for (const Json& c : jsonMember(all, "contacts")) {
                 (void)ServerContact::fromJson(c);
             }
             // The time the service gave with the full list is sent back as the starting point of
             // the next read.
             const QDateTime last =
                 QDateTime::fromString(QString::fromStdString(all.value("last_updated", "")), Qt::ISODate);
             const Json since = run(api.getContacts(500, std::nullopt, last));
             // With nothing changed in between, the second read has to come back empty. An entry
             // there would mean that the service ignores the starting time or counts the boundary
             // itself as a change.
             return std::vector<std::pair<const char*, bool>>{
                 {"contacts", !jsonMember(all, "contacts").empty()},
                 {"updated_since", jsonMember(since, "contacts").empty()}};
         }},
        {"daily code",
         [](ApiClient& api, ActionsService&) {
             const SecurityCodeStatus s = SecurityCodeStatus::fromJson(run(api.getDailyCodeStatus()));
             // Either the code or the secret will do, so the row holds for both ways of answering.
             return std::vector<std::pair<const char*, bool>>{{"has_secret", s.hasSecret},
                                                              {"code or secret", s.dailyCode || s.secret}};
         }},
        {"API keys and grants",
         [now](ApiClient& api, ActionsService&) {
             const std::vector<APIKey> keys = apiKeysFromJson(run(api.listAPIKeys()));
             const std::vector<OAuthGrant> grants = oauthGrantsFromJson(run(api.listOAuthGrants()));
             // The grant has to be more than a day (86,400 seconds) old. A date that could not be
             // read is invalid and gives 0 seconds, so it fails here as well. The emptiness test
             // comes first because it guards the [0].
             const bool granted = !grants.empty() && grants[0].granted.secsTo(now) > 86400;
             return std::vector<std::pair<const char*, bool>>{
                 {"keys", !keys.empty()},
                 {"granted_at", granted},
                 {"client_name", !grants.empty() && !grants[0].clientName.isEmpty()}};
         }},
        {"google calendars",
         [](ApiClient& api, ActionsService&) {
             const Json answer = run(api.listGoogleCalendars());
             bool named = !answer.empty();
             // The calendars are the elements of the answer itself, not of a member inside it.
             for (const Json& c : answer) {
                 named = named && !c.value("summary", "").empty();
             }
             return std::vector<std::pair<const char*, bool>>{{"summary", named}};
         }},
        {"reminders of one event",
         [](ApiClient& api, ActionsService&) {
             // Two reads show that the event id is really used: the dentist event has exactly one
             // reminder, and an id with no reminders gives an empty list. Adding a reminder to
             // that event breaks the first check.
             const Json dentist = run(api.getRemindersByEvent(QStringLiteral("evt-dentist")));
             const Json other = run(api.getRemindersByEvent(QStringLiteral("evt-other")));
             return std::vector<std::pair<const char*, bool>>{{"event_id", dentist.size() == 1},
                                                              {"other event", other.empty()}};
         }},
        {"receptionists",
         [](ApiClient& api, ActionsService&) {
             const InboundAgent a =
                 InboundAgent::fromJson(run(api.getInboundAgent(QStringLiteral("rcp-front"))));
             return std::vector<std::pair<const char*, bool>>{{"agent_id", !a.agentId.isEmpty()},
                                                              {"did_phone_e164", !a.didPhoneE164.isEmpty()}};
         }},
        {"receptionists, their templates and the catalogue",
         [](ApiClient& api, ActionsService&) {
             const Json agents = run(api.listInboundAgents());
             // Starts false for an empty list, so the sample account needs at least one
             // receptionist; the templates below follow the same rule.
             bool read = !jsonMember(agents, "agents").empty();
             for (const Json& a : jsonMember(agents, "agents")) {
                 read = read && !InboundAgent::fromJson(a).agentId.isEmpty();
             }
             const Json templates = run(api.listInboundAgentTemplates());
             bool named = !jsonMember(templates, "templates").empty();
             for (const Json& t : jsonMember(templates, "templates")) {
                 named = named && !InboundAgentTemplate::fromJson(t).name.isEmpty();
             }
             const McpCatalog catalog = McpCatalog::fromJson(run(api.getMcpCatalog()));
             return std::vector<std::pair<const char*, bool>>{
                 {"agents", read}, {"templates", named}, {"catalogue", !catalog.providers.empty()}};
         }},
        {"an event, the categories and the devices",
         [](ApiClient& api, ActionsService&) {
             // A single event is read with the reader that also serves action items, so its time
             // is an optional field that has to be checked for.
             const ActionResponse e =
                 ActionResponse::fromJson(run(api.getEvent(QStringLiteral("evt-dentist"))));
             const Json devices = run(api.listDevices());
             return std::vector<std::pair<const char*, bool>>{
                 {"event_time", e.eventTime.has_value()},
                 {"categories", !run(api.getCategories()).isEmpty()},
                 {"devices", !jsonMember(devices, "devices").empty()}};
         }},
        {"tool servers and their tools",
         [](ApiClient& api, ActionsService&) {
             bool read = true;
             const Json servers = run(api.listMCPServers());
             for (const Json& s : jsonMember(servers, "servers")) {
                 read = read && !MCPServer::fromJson(s).serverId.isEmpty();
             }
             const ConnectedToolsCatalog catalog = ConnectedToolsCatalog::fromJson(run(api.getMcpTools()));
             // Beside the servers themselves, the tool catalogue has to list at least one account.
             return std::vector<std::pair<const char*, bool>>{{"servers", read},
                                                              {"accounts", !catalog.accounts.empty()}};
         }},
    };
    for (const ReadRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The try stands inside the loop, so a reader that throws costs only its own row. The
        // trace above puts the row's name on every failure reported within.
        try {
            for (const auto& [field, filled] : row.read(*api(), *actions())) {
                EXPECT_TRUE(filled) << field;
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the reader failed: " << e.what();
        }
    }
    // The rows of the two lists below take a context instead of two arguments, which lets them
    // reach the provider container and the account as well.
    ContractReadContext context{*api(), *container, account};
    // These rows have to run before the recorded requests are fetched further down, since their
    // calls count towards the routes that were read.
    for (const std::vector<ContractRead>& more : {billingContractReads(), workContractReads()}) {
        for (const ContractRead& row : more) {
            SCOPED_TRACE(row.name);
            try {
                for (const auto& [field, filled] : row.read(context)) {
                    EXPECT_TRUE(filled) << field;
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the reader failed: " << e.what();
            }
        }
    }

    // Every read of the client goes through a row; a new read needs one.
    const auto routes = fake::clientRoutes();
    // Guards the comparison below: with no routes, or only a few, there would be next to nothing
    // that could be reported as unread.
    ASSERT_GT(routes.size(), 150u) << "the client's sources were not found under " << fake::clientSourceDir();
    // Fetched after the last row, so it holds the calls of all of them.
    const auto requests = service.requests();
    // Compares a route pattern with a recorded path, where {} stands for one path segment. For
    // /a/{}/b and /a/7/b the first three characters match, {} takes the 7 and stops at the slash,
    // and /b matches the rest. With /a/7/c the last character differs and the answer is false.
    const auto matches = [](const std::string& pattern, const std::string& path) {
        const std::string full = fake::ServiceControl::servicePath(pattern);
        size_t p = 0, q = 0;
        while (p < full.size() && q < path.size()) {
            if (full.compare(p, 2, "{}") == 0) {
                p += 2;
                // Stops at the slash, so a placeholder cannot swallow further segments and /a/{}
                // does not match /a/7/b.
                while (q < path.size() && path[q] != '/') {
                    ++q;
                }
            } else if (full[p++] != path[q++]) {
                return false;
            }
        }
        // Both sides have to be used up. Otherwise /a would match /a/b, and a list read would pass
        // for the read of one entry.
        return p == full.size() && q == path.size();
    };
    int read = 0;
    std::string unread;
    for (const auto& [method, pattern] : routes) {
        // Leaves out writes, patterns that end in a slash, and the event stream, which the flows
        // test reads through its listener.
        if (method != "GET" || pattern.back() == '/' || pattern == "/me/events/stream") {
            continue;
        }
        // The method is compared as well, because a write to the same path does not count as a
        // read.
        const bool hit = std::any_of(requests.begin(), requests.end(), [&](const fake::RecordedRequest& r) {
            return r.method == "GET" && matches(pattern, r.path);
        });
        read += hit ? 1 : 0;
        // Each name is added with a leading space, so the text lists all the missing routes in one
        // failure message.
        unread += hit ? "" : " " + pattern;
    }
    // A lower bound on the routes that were matched, so the empty list checked next cannot come
    // from having looked at hardly any.
    EXPECT_GE(read, 20) << "the rows read what the client reads";
    EXPECT_EQ(unread, "") << "a read of the client that no row goes through";
    // Also puts the list into the test report, where it can be read without the console output.
    RecordProperty("reads_without_a_row", unread);
    std::cout << "client reads through a row: " << read << "; without one:" << unread << "\n";
}

// The flows a person walks, each to its end state, in order over one account.
TEST_F(StandInContractTest, EachFlowRunsToItsEnd) {
    // Opened before the first flow, so that no event of a flow is missed. It is a local of the
    // test body, so its thread is joined while the service still runs.
    const auto events = listen();
    const std::pair<const char*, std::function<void()>> flows[] = {
        {"readiness: every workflow ready",
         [&] {
             const WorkflowReadiness r =
                 WorkflowReadiness::fromJson(run(api()->getWorkflowReadiness()).body, false);
             for (const VelquinCapability c :
                  {VelquinCapability::aiReceptionist, VelquinCapability::aiAssistant,
                   VelquinCapability::liveCallNotes, VelquinCapability::meetingRecorder,
                   VelquinCapability::recruitingOutreach, VelquinCapability::calling,
                   VelquinCapability::sms}) {
                 // The capability is printed as its number in the enumeration, to tell which one
                 // of the loop failed.
                 EXPECT_EQ(r.stage(c, true), WorkflowStage::ready) << static_cast<int>(c);
             }
             // The assistant is asked about a second time under ai_text, a case the loop above
             // does not cover.
             EXPECT_EQ(r.stage(VelquinCapability::aiAssistant, false, QStringLiteral("ai_text")),
                       WorkflowStage::ready)
                 << "the AI chat";
             EXPECT_TRUE(ServiceAvailability::fromJson(
                             run(api()->getWorkflowReadiness()).body["service_availability"])
                             .isReported(QStringLiteral("number_provision")));
         }},
        {"action item: its text, a cleared due date, a renamed category",
         [&] {
             const ActionResponse made = run(
                 actions()->createAction(QStringLiteral("Personal"), std::nullopt, QStringLiteral("Errands"),
                                         QStringLiteral("Buy stamps"), 1'900'000'000));
             EXPECT_EQ(made.title, QStringLiteral("Buy stamps"));
             EXPECT_EQ(made.dueDate, 1'900'000'000);
             ActionChanges changes;
             changes.content = QStringLiteral("Buy stamps and envelopes");
             // Clearing is asked for with a flag of its own, next to the new text, and both have
             // to take effect in the one update.
             changes.clearDueDate = true;
             run(actions()->updateAction(made.id, changes));
             // Read back through the API and not taken from the update's answer, so the check is
             // on what was stored.
             const ActionResponse changed = ActionResponse::fromJson(run(api()->getAction(made.id)));
             EXPECT_EQ(changed.title, QStringLiteral("Buy stamps and envelopes"));
             EXPECT_FALSE(changed.dueDate.has_value());
             // Renames the category as a whole. The item itself is not touched, yet the next read
             // of it has to show the new name.
             run(actions()->renameCategory(QStringLiteral("Errands"), QStringLiteral("Post office")));
             EXPECT_EQ(ActionResponse::fromJson(run(api()->getAction(made.id))).category,
                       QStringLiteral("Post office"));
             EXPECT_TRUE(run(api()->getCategories()).contains(QStringLiteral("Post office")));
         }},
        {"event: a repeating series, changed and cut short",
         [&] {
             NewEvent e;
             e.title = QStringLiteral("Physio");
             e.category = QStringLiteral("Health");
             e.actor = QStringLiteral("Personal");
             e.eventTime = 1'900'000'000;
             e.durationMinutes = 45;
             // Weekly with a count of 4 gives four occurrences, the first at the event time above.
             // The checks below are built on that number.
             e.recurrenceFrequency = QStringLiteral("weekly");
             e.recurrenceCount = 4;
             const ActionResponse first = run(actions()->createEvent(e));
             EXPECT_TRUE(first.isRecurring);
             // Each occurrence is an item of its own in the account, tied to the others by the
             // master id, which is why the series can be collected from the items below.
             EXPECT_EQ(first.recurrenceType, QStringLiteral("materialized"));
             ASSERT_TRUE(first.recurrenceMasterId.has_value());
             std::vector<ActionResponse> series;
             // Taken from the account's state, so the series is complete whatever a page of the
             // feed would hold.
             const Json items = account.state("items");
             for (const Json& item : items) {
                 if (item.value("recurrence_master_id", "") == first.recurrenceMasterId->toStdString()) {
                     series.push_back(ActionResponse::fromJson(item));
                 }
             }
             // Has to stop the flow on any other number, since the entries up to index 3 are used
             // below.
             ASSERT_EQ(series.size(), 4u);
             // Consecutive entries lie 604,800 seconds apart. This also relies on the items being
             // kept in order of time.
             EXPECT_EQ(*series[1].eventTime - *series[0].eventTime, 7 * 86400);
             EventChanges all;
             all.title = QStringLiteral("Physiotherapy");
             // The first occurrence's own time goes along, so the update changes the title without
             // moving the series.
             all.eventTime = *series[0].eventTime;
             all.updateScope = QStringLiteral("all");
             run(actions()->updateEvent(first.id, all));
             // The last occurrence is checked although the update was sent to the first, which
             // shows that the scope reached the whole series.
             EXPECT_EQ(ActionResponse::fromJson(run(api()->getEvent(series[3].id))).title,
                       QStringLiteral("Physiotherapy"));
             // Cuts from the second occurrence on: entries 1, 2 and 3 go and entry 0 stays.
             const QStringList gone =
                 run(actions()->deleteEvent(series[1].id, QStringLiteral("this_and_future")));
             // The answer has to name the removed occurrences in order of time, as the lists are
             // compared element by element.
             EXPECT_EQ(gone, (QStringList{series[1].id, series[2].id, series[3].id}));
             // The first occurrence lies before the cut, so it has to be readable still, under its
             // new title.
             EXPECT_EQ(ActionResponse::fromJson(run(api()->getEvent(first.id))).title,
                       QStringLiteral("Physiotherapy"));
         }},
        {"tool server: connected from the catalogue and signed in",
         [&] {
             const McpCatalogConnectResult calendar =
                 McpCatalogConnectResult::fromJson(run(api()->connectMcpCatalog(QStringLiteral("calendar"))));
             ASSERT_TRUE(calendar.requiresOauth);
             EXPECT_EQ(calendar.state.size(), 43);
             // Connecting alone must not count as signed in; only the completion on the next line
             // changes that.
             EXPECT_FALSE(MCPServer::fromJson(run(api()->getMCPServer(calendar.serverId))).oauthConnected());
             // The state handed out by the connect call ties this completion to the server it
             // began with.
             run(api()->completeIntegrationOAuth(calendar.state, QStringLiteral("ABCDEFGHJKLMNPQR")));
             EXPECT_TRUE(MCPServer::fromJson(run(api()->getMCPServer(calendar.serverId))).oauthConnected());
             const ConnectedToolsCatalog tools = ConnectedToolsCatalog::fromJson(run(api()->getMcpTools()));
             const ConnectedToolsAccount* signedIn = tools.account(calendar.serverId);
             // Has to stop the flow when the server has no account in the catalogue, since the
             // pointer is used next.
             ASSERT_NE(signedIn, nullptr);
             EXPECT_EQ(signedIn->status, QStringLiteral("connected")) << "no longer asks for a sign-in";
             EXPECT_FALSE(run(api()->getProfile()).value("google_connected", false) &&
                          calendar.serverId.isEmpty());

             // A key-based entry keeps its key to itself and its permissions as sent.
             const McpCatalogConnectResult deals =
                 McpCatalogConnectResult::fromJson(run(api()->connectMcpCatalog(
                     QStringLiteral("deals"), QStringLiteral("key-123"), Json{{"domain", "acme"}},
                     QStringList{QStringLiteral("deals.read")})));
             // An entry connected with a key is ready at once and asks for no sign-in.
             EXPECT_FALSE(deals.requiresOauth);
             EXPECT_NE(deals.serverId, calendar.serverId);
             const Json stored = run(api()->getMCPServer(deals.serverId));
             // The whole record is turned into text and searched, so the key is found under
             // whatever name it might come back.
             EXPECT_EQ(stored.dump().find("key-123"), std::string::npos);
             // The list sent takes the place of the old one. It is compared below with its order,
             // so deals.read has to come before deals.write.
             run(api()->updateMCPServerScopes(deals.serverId,
                                              {QStringLiteral("deals.read"), QStringLiteral("deals.write")}));
             const MCPServer withScopes = MCPServer::fromJson(run(api()->getMCPServer(deals.serverId)));
             ASSERT_TRUE(withScopes.oauth.has_value());
             EXPECT_EQ(withScopes.oauth->scopes,
                       (QStringList{QStringLiteral("deals.read"), QStringLiteral("deals.write")}));

             // One added by its address, with the keys the add sheet sends.
             const MCPServer added = MCPServer::fromJson(
                 run(api()->createMCPServer(Json{{"Name", "Inventory"},
                                                 {"URL", "https://tools.example.com/mcp"},
                                                 {"AuthMode", "oauth_bearer"},
                                                 {"Enabled", true},
                                                 {"OAuth",
                                                  {{"authorization_url", "https://id.example.com/authorize"},
                                                   {"token_url", "https://id.example.com/token"},
                                                   {"client_id", "velquin"},
                                                   {"scopes", Json::array({"stock.read"})}}}})));
             EXPECT_EQ(added.name, QStringLiteral("Inventory"));
             EXPECT_EQ(added.url, QStringLiteral("https://tools.example.com/mcp"));
             EXPECT_EQ(added.authMode, QStringLiteral("oauth_bearer"));
             ASSERT_TRUE(added.oauth.has_value());
             EXPECT_EQ(added.oauth->clientId, QStringLiteral("velquin"));
             // A server added by address gets its sign-in state from a separate start call, where
             // the catalogue's connect answer already carried one.
             const Json start = run(api()->startMCPServerOAuth(added.serverId));
             run(api()->completeIntegrationOAuth(QString::fromStdString(start.value("state", "")),
                                                 QStringLiteral("ABCDEFGHJKLMNPQR")));
             EXPECT_TRUE(MCPServer::fromJson(run(api()->getMCPServer(added.serverId))).oauthConnected());
         }},
        {"webhook secret: regenerated and kept",
         [&] {
             // Asks the service anew on each call, so the comparisons below see what is stored at
             // that moment. A receptionist without outcome wiring gives an empty string.
             const auto secretNow = [&] {
                 const InboundAgent a =
                     InboundAgent::fromJson(run(api()->getInboundAgent(QStringLiteral("rcp-front"))));
                 return a.outcomeWiring ? a.outcomeWiring->webhookSecret : QString();
             };
             // The flow needs an old secret to compare with, so one is made first if the sample
             // receptionist has none.
             if (secretNow().isEmpty()) {
                 run(api()->regenerateInboundAgentWebhookSecret(QStringLiteral("rcp-front")));
             }
             const QString before = secretNow();
             ASSERT_FALSE(before.isEmpty());
             // A regeneration that fails leaves the old secret in force.
             account.control().fail("POST", "/me/inbound-agents/:id/regenerate-webhook-secret", 503, 1);
             // The failure is set up for a single request, so this call throws and the same call
             // further down goes through.
             EXPECT_THROW(run(api()->regenerateInboundAgentWebhookSecret(QStringLiteral("rcp-front"))),
                          http::HttpFailure);
             EXPECT_EQ(secretNow(), before);
             const QString secret =
                 run(api()->regenerateInboundAgentWebhookSecret(QStringLiteral("rcp-front")));
             EXPECT_FALSE(secret.isEmpty());
             // Has to differ from the old one; together with the next check, this shows that the
             // secret was both replaced and stored.
             EXPECT_NE(secret, before);
             EXPECT_EQ(secretNow(), secret) << "the new secret is the one kept";
         }},
        {"recording: started, paused, resumed and stopped",
         [&] {
             const QString call = QStringLiteral("CA-contract-1");
             EXPECT_EQ(run(api()->triggerRecording(call)).value("status", ""), "recording_started");
             // Looks for the raw JSON text as it travels on the stream, so the match depends on
             // there being no space after the colon.
             EXPECT_TRUE(events->saw(R"("rtc_call_id":"CA-contract-1")"));
             EXPECT_EQ(run(api()->pauseRecording(call)).value("status", ""), "paused");
             // A pause is announced with the same event as a stop; the stream has no name of its
             // own for it here.
             EXPECT_TRUE(events->saw("event: recording_stopped"));
             // The same call that starts a recording resumes a paused one, and only the status in
             // the answer tells the two apart.
             EXPECT_EQ(run(api()->triggerRecording(call)).value("status", ""), "recording_resumed");
             EXPECT_EQ(run(api()->stopRecording(call)).value("status", ""), "recording_stopped");

             // Paused, then stopped without a resume; each step confirmed on the stream.
             const auto stopsPushed = [&] {
                 // The listener's thread appends to this text while the flow runs, so it is
                 // counted under the lock.
                 std::lock_guard lock(events->mutex);
                 int n = 0;
                 // Each search begins one character after the start of the last match, so no event
                 // is counted twice: a text with two of them gives 2.
                 for (size_t at = 0;
                      (at = events->received.find("event: recording_stopped", at)) != std::string::npos;
                      ++at) {
                     ++n;
                 }
                 return n;
             };
             const QString second = QStringLiteral("CA-contract-2");
             run(api()->triggerRecording(second));
             // The first call has already left such events in the text, so a plain search would
             // succeed at once. The checks below look at the growth from this number instead.
             const int pushed = stopsPushed();
             EXPECT_EQ(run(api()->pauseRecording(second)).value("status", ""), "paused");
             EXPECT_TRUE(testing::waitUntil([&] { return stopsPushed() == pushed + 1; }));
             // Pausing twice has to be refused and not quietly accepted; the exact count checked
             // after the stop would also show an extra event.
             EXPECT_THROW(run(api()->pauseRecording(second)), http::HttpFailure) << "paused already";
             EXPECT_EQ(run(api()->stopRecording(second)).value("status", ""), "recording_stopped");
             // Two more than at the start: one from the pause and one from the stop, which is
             // announced even though the recording was already paused.
             EXPECT_TRUE(testing::waitUntil([&] { return stopsPushed() == pushed + 2; }));
             EXPECT_THROW(run(api()->stopRecording(second)), http::HttpFailure) << "stopped already";
         }},
        {"incoming call: offered, then answered",
         [&] {
             // The account starts the call and returns its id, which the budget and answer
             // requests below both need.
             const QString callId = QString::fromStdString(account.ring());
             EXPECT_TRUE(events->saw("event: webrtc_offer"));
             // The budget is fetched by call id before answering, as a person would see it while
             // the call still rings.
             const std::optional<CallBudget> budget =
                 run(fetchIncomingCallBudget(api()->httpClient(), callId));
             EXPECT_TRUE(budget.has_value()) << "the offer carries the call's budget";
             http::Request answer;
             answer.method = QStringLiteral("POST");
             answer.path = apiPath(u"/me/webrtc/calls/{}/answer", callId);
             answer.body = Json{{"sdp", "v=0\r\ns=client\r\n"}, {"sdp_type", "answer"}};
             run(api()->httpClient().fetch(std::move(answer)));
             // The answer request is done by now, and the far end's acceptAnswer has written the
             // SDP into the shared string, which has to match what was sent character for
             // character.
             EXPECT_EQ(*answered, "v=0\r\ns=client\r\n") << "the far end has the client's answer";
             // This is the one candidate that ScriptedFarEnd::candidates returns, so seeing it
             // shows that the far end's candidates are passed on to the client.
             EXPECT_TRUE(events->saw(R"("candidate":"candidate:1 1 UDP)"));
             EXPECT_TRUE(events->saw("event: call_connected"));
         }},
        {"data export: requested and downloaded",
         [&] {
             EXPECT_EQ(run(auth().requestDataExport()).value("status", ""), "ready");
             const std::optional<QString> url = run(auth().getDataExportDownloadUrl());
             // Has to stop the flow without an address, since the next line dereferences it.
             ASSERT_TRUE(url.has_value());
             const std::string address = url->toStdString();
             // The address has to begin with this service's origin, which is cut off below to
             // leave the path for a client that already knows the host.
             ASSERT_EQ(address.rfind(service.origin(), 0), 0u) << address;
             httplib::Client http("127.0.0.1", service.port());
             const auto zip = http.Get(address.substr(service.origin().size()));
             ASSERT_TRUE(zip);
             EXPECT_EQ(zip->status, 200);
             // A zip archive that holds files begins with these four bytes.
             EXPECT_EQ(zip->body.substr(0, 4), std::string("PK\x03\x04", 4));
             // File names stand uncompressed in a zip, so the entry can be found by searching the
             // bytes without unpacking them.
             EXPECT_NE(zip->body.find("profile.json"), std::string::npos);
         }},
        {"two-factor on: the next sign-in asks for the code",
         [&] {
             const MFASetupResponse setup = run(auth().mfaSetup());
             const std::string key = setup.secret.toStdString();
             // Two-factor is in force only once a code made from the new secret has been accepted.
             run(auth().mfaVerifySetup(
                 QString::fromStdString(testing::totp::codeAt(key, std::time(nullptr)))));
             QString challenge;
             try {
                 // The password alone must end in the exception that carries the challenge. Any
                 // other exception passes this catch and is reported by the loop over the flows.
                 signIn();
                 ADD_FAILURE() << "signed in without the second factor";
             } catch (const MFARequiredException& e) {
                 challenge = e.response.challengeToken;
             }
             ASSERT_FALSE(challenge.isEmpty());
             // The refusal must not use up the challenge, since the next call succeeds with the
             // same one.
             EXPECT_THROW(run(auth().mfaVerify(challenge, QStringLiteral("000000"))), std::exception)
                 << "a wrong code is refused";
             const AuthTokenResponse tokens = run(auth().mfaVerify(
                 challenge, QString::fromStdString(testing::totp::codeAt(key, std::time(nullptr)))));
             EXPECT_FALSE(tokens.accessToken.isEmpty());
             // The code is computed afresh from the right secret, so what has to be refused here
             // is the challenge, already spent by the sign-in above.
             EXPECT_THROW(run(auth().mfaVerify(challenge, QString::fromStdString(testing::totp::codeAt(
                                                              key, std::time(nullptr))))),
                          std::exception)
                 << "a challenge is used once";
             // Switching two-factor off is asked for with both the password and a current code.
             MFAChangeProof proof;
             proof.password = QString::fromLatin1(StandInAccount::kPassword);
             proof.code = QString::fromStdString(testing::totp::codeAt(key, std::time(nullptr)));
             run(auth().mfaDisable(proof));
             // Signing in returns tokens directly again, which the deletion flow at the end of the
             // list depends on.
             EXPECT_FALSE(signIn().accessToken.isEmpty());
         }},
        {"profile, daily code and custom password: each write shows on the next read",
         [&] {
             run(api()->updateProfile(Json{{"full_name", "Ada King"}}));
             EXPECT_EQ(BasicProfile::fromJson(run(api()->getProfile())).name, QStringLiteral("Ada King"));
             const QString secret = QStringLiteral("c2UmnaG3ZXDnV9PiuW5mWJKzNNYgd4ZmvoR1FFKfOc==");
             // The secret comes from the client, and the service has to return it unchanged: a
             // device that got another one back would compute other codes.
             run(api()->setupDailyCode(secret));
             SecurityCodeStatus status = SecurityCodeStatus::fromJson(run(api()->getDailyCodeStatus()));
             EXPECT_EQ(status.secret, secret) << "the device's own secret comes back";
             run(api()->setCustomPassword(30, QStringLiteral("harbour-lights")));
             status = SecurityCodeStatus::fromJson(run(api()->getDailyCodeStatus()));
             EXPECT_TRUE(status.hasCustomPassword);
             EXPECT_EQ(status.expirationDays, 30);
             ASSERT_TRUE(status.customPasswordExpiresAt.has_value());
             // 30 days are 2,592,000 seconds, counted from now, with two minutes allowed either
             // way.
             EXPECT_NEAR(QDateTime::currentDateTimeUtc().secsTo(*status.customPasswordExpiresAt), 30 * 86400,
                         120);
         }},
        {"this install registers and is listed under its own id",
         [&] {
             run(api()->registerDevice(QStringLiteral("en-US"), QStringLiteral("install-7f3a"),
                                       QStringLiteral("en-US"), QStringLiteral("production")));
             const Json devices = run(api()->listDevices());
             // Stays null if the id is not in the list. Otherwise it points into devices, which
             // has to outlive it.
             const Json* mine = nullptr;
             for (const Json& d : jsonMember(devices, "devices")) {
                 if (d.value("device_id", "") == "install-7f3a") {
                     mine = &d;
                 }
             }
             ASSERT_NE(mine, nullptr) << devices.dump();
             // A missing flag reads as false, so the service has to send both flags for the entry
             // to pass.
             EXPECT_TRUE(mine->value("is_current", false));
             EXPECT_TRUE(mine->value("active", false));
         }},
        {"call task: created, run to its end, its call's conversation there",
         [&] {
             const Json created = run(api()->createJob(
                 Json{{"request_id", "0190b2a0-0000-7000-8000-00000000c0de"},
                      {"mission", {{"objective", "Confirm the delivery"}}},
                      {"targets", Json::array({{{"phone", "+14155550101"}, {"name", "Ada Park"}}})}}));
             const QString jobId = QString::fromStdString(created.value("job_id", ""));
             // The task must still be waiting here, because the account has not been moved on
             // since it was created.
             EXPECT_EQ(jobs::JobResponse::fromJson(run(api()->getJob(jobId))).status,
                       QStringLiteral("queued"));
             // The flow moves the account on by hand. Four ticks have to take a task with one
             // target from queued to completed, so a life cycle with more steps needs a higher
             // number.
             for (int i = 0; i < 4; ++i) {
                 account.tick();
             }
             const jobs::JobResponse job = jobs::JobResponse::fromJson(run(api()->getJob(jobId)));
             EXPECT_EQ(job.status, QStringLiteral("completed"));
             ASSERT_EQ(job.targets.size(), 1u);
             // Checks that attempts are present before looking inside, and guards the [0] on the
             // next line.
             ASSERT_TRUE(job.targets[0].attempts && !job.targets[0].attempts->empty());
             // An attempt without a conversation gives an empty id, which then fails the checks
             // below instead of being skipped.
             const QString conversationId = (*job.targets[0].attempts)[0].conversationId.value_or(QString());
             const Conversation conversation =
                 Conversation::fromJson(run(api()->getConversation(conversationId)));
             EXPECT_EQ(conversation.id, conversationId);
         }},
        {"deletion scheduled: the next sign-in shows it",
         [&] {
             // Deletion is only scheduled by this call: the account still accepts a sign-in, and
             // the tokens have to bring the news.
             run(auth().deleteAccount());
             const AuthTokenResponse tokens = signIn();
             EXPECT_TRUE(tokens.hasPendingDeletion());
             // The time is compared as text between the sign-in answer and the status call, so
             // both have to write it in the same form.
             EXPECT_EQ(*tokens.deletionScheduledFor,
                       run(auth().getDeletionStatus()).value(QStringLiteral("scheduled_for")).toString());
         }},
    };
    for (const auto& [name, flow] : flows) {
        SCOPED_TRACE(name);
        // After an exception or a failed ASSERT the next flow still runs, on whatever state the
        // broken one left, so the first failure is the one to look at.
        try {
            flow();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the flow failed: " << e.what();
        }
    }
}

} // namespace
} // namespace velquin
