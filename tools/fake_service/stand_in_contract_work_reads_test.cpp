// The account's calls, texts, voice, receptionists, tool servers, calendars
// and settings, each read by the reader the client reads it with.
#include "tools/fake_service/stand_in_contract_reads.h"

#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/api/chat_api.h"
#include "core/api/http_types.h"
#include "core/api/job_results_export.h"
#include "core/auth/auth_tokens.h"
#include "core/calling/call_signalling.h"
#include "core/jobs/job_template.h"
#include "core/models/action_response.h"
#include "core/models/mcp_server_selection.h"
#include "core/models/server_contact.h"
#include "core/providers/app_providers.h"
#include "core/services/actions_service.h"
#include "core/services/ai_numbers_cache.h"
#include "core/services/notification_arbitration.h"
#include "core/utils/uuid.h"
#include "features/calendar/calendar_item.h"
#include "features/conversations/conversations_state.h"
#include "features/inbound_agents/inbound_agent.h"
#include "features/inbound_agents/inbound_agent_editor_rules.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/mcp_server.h"
#include "features/jobs/job_templates_state.h"
#include "features/phone/call_history_item.h"
#include "features/phone/sms_models.h"
#include "features/settings/account_deletion.h"
#include "features/settings/ai_model_options.h"
#include "features/settings/security_activity.h"
#include "tools/fake_service/stand_in_account.h"
#include "tools/testing/json_member.h"
#include "tools/testing/test_support.h"

#include <algorithm>

using velquin::testing::jsonMember;

namespace velquin {

using Fields = std::vector<std::pair<const char*, bool>>;
using testing::run;

namespace {

// A missing key gives an empty string, so callers treat "absent" and "empty" alike and must call
// contains() where the difference matters. A key that is present but holds something other than a
// string makes value() throw instead of falling back to the default.
QString text(const Json& j, const char* key) {
    return QString::fromStdString(j.value(key, std::string()));
}

} // namespace

// Each entry pairs a title with a lambda that makes its calls, parses the answers with the
// client's own readers and returns named booleans, so a false one points at the field that was
// misread. The lambdas capture nothing and work from the context alone. Most flags are built so
// that an empty list counts as a failure, since a loop over no rows would prove nothing. Some
// entries also write before they read: they send a text, create a job and ask for a greeting.
std::vector<ContractRead> workContractReads() {
    return {
        {"calls: history, AI numbers, a rate and the ICE servers",
         [](ContractReadContext& c) {
             const Json history = run(c.api.getCallHistory());
             // Starting from "not empty" rather than true makes an empty history fail; the loop
             // can then only turn the flag off.
             bool rows = !jsonMember(history, "items").empty();
             for (const Json& row : jsonMember(history, "items")) {
                 const CallHistoryItem item = CallHistoryItem::fromJson(row);
                 // One of the two numbers may be missing, but not both: an empty fromPhone with a
                 // filled toPhone passes, while two empty ones fail the whole field.
                 rows = rows && !item.callSessionId.isEmpty() && item.createdAt.isValid() &&
                        !(item.fromPhone.isEmpty() && item.toPhone.isEmpty());
             }
             const AINumbersData ai = AINumbersData::fromJson(run(c.api.getAINumbers()));
             const std::optional<double> rate = run(c.api.getRate(QStringLiteral("+442071234567")));
             // This request goes straight through the HTTP client so that the raw body is at hand,
             // to be compared below with what iceServersFrom makes of it.
             http::Request ice;
             ice.path = QStringLiteral("/me/webrtc/ice-servers");
             const Json iceAnswer = run(c.api.httpClient().fetch(std::move(ice))).body;
             // On the loopback the account needs no STUN or TURN server: an empty list.
             const std::vector<IceServer> servers = iceServersFrom(iceAnswer.value("ice_servers", Json()));
             // The ICE check accepts an empty list but not a missing key, which is why it asks for
             // contains() and is_array() before comparing sizes. Equal sizes show that the reader
             // dropped no entry: 0 parsed from 0 sent passes, 1 parsed from 2 sent fails.
             return Fields{
                 {"call history", rows},
                 {"ai numbers", ai.defaultNumber() && !ai.defaultNumber()->number.isEmpty()},
                 {"rate", rate.has_value() && *rate > 0},
                 {"ice_servers", iceAnswer.contains("ice_servers") &&
                                     jsonMember(iceAnswer, "ice_servers").is_array() &&
                                     servers.size() == jsonMember(iceAnswer, "ice_servers").size()}};
         }},
        {"texts: threads, one thread and a send's receipt",
         [](ContractReadContext& c) {
             const Json threads = run(c.api.getSMSConversations());
             std::vector<SMSConversation> list;
             for (const Json& row : threads.value("conversations", Json::array())) {
                 list.push_back(SMSConversation::fromJson(row));
             }
             // Stays empty when there is no thread to open, and threadRead then turns false
             // without list[0] being touched.
             std::vector<SMSMessage> messages;
             if (!list.empty()) {
                 // value() returns its own copy, which the loop keeps alive; a reference into the
                 // temporary that run() returns would dangle once the loop had started.
                 for (const Json& row :
                      run(c.api.getSMSMessages(list[0].phone)).value("messages", Json::array())) {
                     messages.push_back(SMSMessage::fromJson(row));
                 }
             }
             // The caller picks the id, and the same one must go to the send and to the receipt
             // lookup, as it is the only link between the two calls.
             const QString requestId = uuidV7();
             // The last argument is the first thread's phone, or an empty string when there are no
             // threads, so the send goes ahead even if the list was empty.
             const Json sent = run(c.api.sendSMS(QStringLiteral("On my way"), QStringLiteral("+14155550100"),
                                                 requestId, list.empty() ? QString() : list[0].phone));
             // Has to follow the send. It is asked once, with no waiting or retry, so the receipt
             // must be readable as soon as the send has returned.
             const Json receipt = run(c.api.getSMSRequestResult(requestId));
             // all_of is true for an empty range, so the emptiness test in front is what makes a
             // thread without messages fail.
             const bool threadRead =
                 !messages.empty() && std::all_of(messages.begin(), messages.end(), [](const SMSMessage& m) {
                     return !m.messageId.isEmpty() && !m.body.isEmpty() && m.createdAt.isValid();
                 });
             // Two missing message ids would compare equal as empty strings, so the receipt's id
             // must be non-empty before it is matched with the one the send returned.
             return Fields{{"threads", !list.empty() && !list[0].lastMessage.isEmpty() &&
                                           list[0].lastMessageAt.isValid()},
                           {"messages", threadRead},
                           {"request_id", text(receipt, "request_id") == requestId},
                           {"message_id", !text(receipt, "message_id").isEmpty() &&
                                              text(receipt, "message_id") == text(sent, "message_id")}};
         }},
        {"a contact, the do-not-call list and the recording opt-outs",
         [](ContractReadContext& c) {
             const Json all = run(c.api.getContacts(5));
             // Left default-constructed when the list has no contacts; the "contact" field then
             // reports the failure through its empty id.
             ServerContact contact;
             if (!jsonMember(all, "contacts").empty()) {
                 // The list supplies just the id here; the contact that gets checked comes from
                 // the single-contact call, so both answers have to work.
                 contact = ServerContact::fromJson(run(c.api.getContact(QString::fromStdString(
                     jsonMember(all, "contacts")[0].value("contact_id", std::string())))));
             }
             std::vector<jobs::DNCEntry> dnc;
             for (const Json& e : run(c.api.getDNCList()).value("entries", Json::array())) {
                 dnc.push_back(jobs::DNCEntry::fromJson(e));
             }
             const std::vector<RecordingOptOutEntry> optOuts =
                 recordingOptOutsFromJson(run(c.api.listRecordingOptOuts()));
             // For the do-not-call list and the opt-outs the first entry stands for the rest.
             // Their createdAt is checked for text, not for being a valid time as in the call and
             // message rows.
             return Fields{{"contact", !contact.contactId.isEmpty() && !contact.displayName.isEmpty() &&
                                           !contact.phoneNumbers.empty()},
                           {"dnc", !dnc.empty() && !dnc[0].phone.isEmpty() && !dnc[0].createdAt.isEmpty()},
                           {"opt-outs", !optOuts.empty() && !optOuts[0].phone.isEmpty() &&
                                            !optOuts[0].createdAt.isEmpty()}};
         }},
        {"call task templates, a request's job and an export",
         [](ContractReadContext& c) {
             std::vector<jobs::JobTemplate> templates;
             for (const Json& t : run(c.api.listJobTemplates()).value("templates", Json::array())) {
                 templates.push_back(jobs::JobTemplate::fromJson(t));
             }
             // Set only when the list has a template, so testing it first in the "one template"
             // field also guards the templates[0] beside it.
             std::optional<jobs::JobTemplate> one;
             if (!templates.empty()) {
                 one = jobs::JobTemplate::fromJson(run(c.api.getJobTemplate(templates[0].templateId)));
             }
             const QString requestId = uuidV7();
             // Json::array keeps the outer braces of targets a list. The inner braces hold pairs
             // that start with a string, so they become an object, and the job gets one target
             // with a phone and a name.
             const Json created = run(c.api.createJob(
                 Json{{"request_id", requestId.toStdString()},
                      {"mission", {{"objective", "Confirm the booking"}}},
                      {"targets", Json::array({{{"phone", "+14155550102"}, {"name", "Lee Park"}}})}}));
             // Looks the job up by the caller's request id, and must therefore come after
             // createJob. The answer has to name the same job_id that the creation returned.
             const Json byRequest = run(c.api.getJobRequest(requestId));
             const QByteArray csv = run(fetchJobResultsExport(c.api.httpClient(), text(created, "job_id")));
             // The name and mission template are tested for being set, not for their content. The
             // export is checked by shape alone: a comma and a line break are enough, whatever the
             // columns or rows say.
             return Fields{
                 {"templates", !templates.empty() && templates[0].name && templates[0].missionTemplate},
                 {"one template", one && one->templateId == templates[0].templateId},
                 {"job_id by request", !text(byRequest, "job_id").isEmpty() &&
                                           text(byRequest, "job_id") == text(created, "job_id")},
                 {"export", csv.contains(',') && csv.contains('\n')}};
         }},
        {"actions: search, actors and a conversation's actions",
         [](ContractReadContext& c) {
             // All four search arguments are left empty, so neither search is narrowed by a value
             // from here.
             const Json events = run(c.api.searchEvents({}, {}, {}, {}));
             const Json actions = run(c.api.searchActions({}, {}, {}, {}));
             // Both searches answer with an "items" list but need different readers, and the flag
             // picks which one. Whichever reader ran, an item needs an id, a title and a valid
             // start time, and an answer without items gives false.
             const auto placed = [](const Json& answer, bool event) {
                 bool read = !answer.value("items", Json::array()).empty();
                 for (const Json& hit : answer.value("items", Json::array())) {
                     const CalendarItem item = event ? CalendarItem::fromEventSearchResult(hit)
                                                     : CalendarItem::fromActionSearchResult(hit);
                     read = read && !item.id.isEmpty() && !item.title.isEmpty() && item.startTime.isValid();
                 }
                 return read;
             };
             const QStringList actors = run(c.api.getActors(QStringLiteral("actions")));
             // Overwritten on every pass of the loop below, so it ends as the first non-empty
             // answer, or empty when no conversation has actions.
             std::vector<ActionResponse> fromConversation;
             ActionsService& service = *c.container.read(actionsServiceProvider);
             // The loop reads items from a temporary page, whose life the range-for extends
             // because items is a member of it. A conversation without an id is asked for with an
             // empty string.
             for (const Conversation& conv :
                  ConversationsPage::fromJson(run(c.api.getConversations())).items) {
                 fromConversation = run(service.getActionsByConversationId(conv.id.value_or(QString())));
                 if (!fromConversation.empty()) {
                     break;
                 }
             }
             return Fields{{"event search", placed(events, true)},
                           {"action search", placed(actions, false)},
                           {"actors", !actors.isEmpty()},
                           {"conversation actions", !fromConversation.empty()}};
         }},
        {"calendars: own, Outlook's, and the sign-in addresses",
         [](ContractReadContext& c) {
             std::vector<Calendar> own;
             for (const Json& e : run(c.api.getCalendars())) {
                 own.push_back(Calendar::fromJson(e));
             }
             const Json outlook = run(c.api.listOutlookCalendars());
             // False for an empty list, which is the right answer only when Outlook is connected;
             // the returned field chooses between this flag and plain emptiness.
             bool named = !outlook.empty();
             for (const Json& e : outlook) {
                 named = named && !e.value("name", "").empty() && !e.value("id", "").empty();
             }
             // Outlook is not connected in the sample account, so it lists none.
             const bool outlookConnected = run(c.api.getProfile()).value("outlook_connected", false);
             // May start as true because the list below is fixed at three answers and cannot be
             // empty.
             bool addresses = true;
             // All three calls are made while the braced list is built, before the first answer is
             // looked at, so a call that throws ends the entry without any address being checked.
             for (const Json& answer : {run(c.api.getGoogleAuthUrl()), run(c.api.getOutlookAuthUrl()),
                                        run(c.api.getNotionAuthUrl())}) {
                 addresses = addresses && text(answer, "auth_url").startsWith(QLatin1String("http"));
             }
             // The expected Outlook result depends on the profile. Not connected with no calendars
             // passes, not connected with one calendar fails, and connected with none fails too,
             // because named is then false.
             return Fields{{"calendars", !own.empty() && !own[0].name.isEmpty()},
                           {"outlook calendars", outlookConnected ? named : outlook.empty()},
                           {"auth_url", addresses}};
         }},
        {"receptionist: by its number, activation quote and AI models",
         [](ContractReadContext& c) {
             // The receptionist is fetched by a fixed id, which the account must contain: its
             // number and its agent id feed the next two calls.
             const InboundAgent front =
                 InboundAgent::fromJson(run(c.api.getInboundAgent(QStringLiteral("rcp-front"))));
             // Goes the other way round, from the number back to the receptionist; the "by did"
             // field then requires the agent id to match the one started from.
             const std::optional<Json> byNumber = run(c.api.getInboundAgentByDID(front.didPhoneE164));
             const ActivationQuote quote =
                 readActivationQuote(run(c.api.getReceptionistActivationQuote(front.agentId)));
             const AIModelsResponse models =
                 AIModelsResponse::fromJson(run(c.api.getAIModels(QStringLiteral("receptionist"))));
             // There may be no default option, so the "voices" field tests this before it looks
             // inside.
             const std::optional<AIModelOption> chosen = models.defaultOption();
             return Fields{{"by did", byNumber && InboundAgent::fromJson(*byNumber).agentId == front.agentId},
                           {"minimum_credits", quote.minimumCredits > 0},
                           {"models", !models.options.empty() && !models.selected.isEmpty()},
                           {"voices", chosen && !chosen->voices.empty()}};
         }},
        {"voice: the sample, the greeting and a greeting's request",
         [](ContractReadContext& c) {
             // The sample account has recorded no voice sample: its address is empty.
             const Json sample = run(c.api.getVoiceRecognitionSample());
             const Json greeting = run(c.api.getVoicemailGreeting());
             const QString requestId = uuidV7();
             // The call's own answer is dropped, since the request id is enough to find the
             // result. The state is read straight afterwards, without polling, and must already be
             // "completed".
             run(c.api.generateVoicemailGreeting(requestId));
             const Json generated = run(c.api.getVoicemailGreetingRequest(requestId));
             // No recovery of the default greeting was asked for: the service does not know it.
             int defaultStatus = 200;
             // A failure is the expected outcome here. If the call succeeds, defaultStatus keeps
             // its 200 and the field fails; an HTTP failure passes with 404 but not with, say,
             // 500. Exceptions of other types are not caught and leave the lambda.
             try {
                 run(c.api.getVoicemailGreetingRequest(ApiClient::defaultGreetingRequestId));
             } catch (const http::HttpFailure& failure) {
                 defaultStatus = failure.statusCode();
             }
             // The sample's key is tested with contains() because text() would give an empty
             // string for a missing "url" as well, and the two cases must not be confused.
             return Fields{
                 {"sample url", sample.contains("url") && text(sample, "url").isEmpty()},
                 {"greeting url", text(greeting, "url").startsWith(QLatin1String("http"))},
                 {"generated request state", text(generated, "state") == QLatin1String("completed")},
                 {"default request unknown", defaultStatus == 404}};
         }},
        {"tool servers: one, its tools and the assistant's choice",
         [](ContractReadContext& c) {
             const std::vector<MCPServer> servers = mcpServersFromJson(run(c.api.listMCPServers()));
             std::optional<MCPServer> one;
             Json tools;
             if (!servers.empty()) {
                 // The first listed server's id is used for both the single read and the tool
                 // discovery, and the single read must return that same id.
                 one = MCPServer::fromJson(run(c.api.getMCPServer(servers[0].serverId)));
                 tools = run(c.api.discoverMCPServerTools(servers[0].serverId));
             }
             // The selections arrive already typed from the API call, so unlike the servers they
             // need no fromJson here.
             const std::vector<MCPServerSelection> chosen = run(c.api.getAssistantMcpTools());
             return Fields{{"server", one && one->serverId == servers[0].serverId && !one->name.isEmpty()},
                           {"tools", !tools.value("tools", Json::array()).empty()},
                           {"assistant selections", !chosen.empty() && !chosen[0].serverId.isEmpty()}};
         }},
        {"settings: deletion status, recent notices, meeting audio and delivery",
         [](ContractReadContext& c) {
             // The status must be exactly "none", so this entry depends on no account deletion
             // being under way.
             const DeletionStatus deletion = DeletionStatus::fromJson(run(c.api.getDeletionStatus()));
             const std::vector<ActivityItem> activity =
                 readSecurityActivity(run(c.api.listRecentNotifications()));
             // May hold no user; the two reads below then get an empty id instead of being
             // skipped.
             const std::optional<QString> user = run(c.container.read(authTokensProvider)->getUserId());
             // What counts is that a setting came back at all: a stored false passes has_value()
             // just as true does.
             const std::optional<bool> audio =
                 run(c.api.getDeviceMeetingComputerAudio(user.value_or(QString())));
             // Here the answer itself matters, unlike the audio setting above: delivery of the
             // "voicemail" kind has to be allowed for this user.
             const bool allowed = run(c.container.read(notificationDeliveryProvider)
                                          ->allows(QStringLiteral("voicemail"), user.value_or(QString())));
             return Fields{{"deletion status", deletion.status == QLatin1String("none")},
                           {"recent notices", !activity.empty() && !activity[0].eventType.isEmpty()},
                           {"meeting audio", audio.has_value()},
                           {"delivery allowed", allowed}};
         }},
        {"the assistant chat's turns",
         [](ContractReadContext& c) {
             // Built on the same HTTP client as the other reads, so it shares whatever that client
             // carries from call to call.
             ChatApi chat(c.api.httpClient());
             const std::optional<QString> latest = run(chat.latestChatId());
             // Without a latest chat the page keeps no turns, so both fields fail and the turns
             // call is not made.
             ChatTurnsPage page;
             if (latest) {
                 page = run(chat.turns(*latest, std::nullopt));
             }
             // The first turn alone is inspected, and it needs both sides of the exchange: a
             // message still without its reply would fail.
             return Fields{{"latest chat", latest.has_value()},
                           {"turns", !page.turns.empty() && !page.turns[0].message.isEmpty() &&
                                         !page.turns[0].reply.isEmpty()}};
         }},
    };
}

} // namespace velquin
