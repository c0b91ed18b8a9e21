// States of the sample account that only show after a write or an event:
// each is written or pushed, then read back through the client's own reader.
#include "tools/fake_service/stand_in_contract_fixture.h"

#include "core/api/api_path.h"
#include "core/api/receptionist_result_api.h"
#include "core/api/request_identity.h"
#include "core/desktop/notification_presentation.h"
#include "core/models/basic_profile.h"
#include "core/models/receptionist_call_result.h"
#include "core/models/registered_numbers.h"
#include "core/services/notification_arbitration.h"
#include "core/utils/uuid.h"
#include "features/conversations/conversations_state.h"
#include "features/inbound_agents/inbound_agent.h"
#include "features/inbound_agents/inbound_agent_template.h"
#include "features/inbound_agents/mcp_catalog.h"
#include "features/phone/sms_models.h"
#include "features/settings/api_keys.h"
#include "l10n/app_localizations.h"
#include "tools/testing/json_member.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

using fake::StandInAccount;
using testing::run;
using testing::StandInContractTest;

// The sender of the outgoing text below.
const QString kClinic = QStringLiteral("+14155550100");
// The other side of the text thread, and also the number the cloned receptionist is given.
const QString kMobile = QStringLiteral("+14155550111");

// The rows share one account and run in the order listed, so whatever a row writes is still there
// for the rows after it.
TEST_F(StandInContractTest, WritesAndEventsShowInTheNextRead) {
    const AppLocalizationsEn l10n;
    // Taken once, before the first row. The 120 seconds allowed in the date checks therefore also
    // have to cover the time the earlier rows took.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::pair<const char*, std::function<void()>> rows[] = {
        {"API keys: each new key its own, dated now, revoked alone",
         [&] {
             const Json first =
                 run(api()->createAPIKey(30, QStringLiteral("Zapier"), {QStringLiteral("calls.read")}));
             const Json second =
                 run(api()->createAPIKey(0, QStringLiteral("Sheets"), {QStringLiteral("calls.read")}));
             const QString a = QString::fromStdString(first.value("id", ""));
             const QString b = QString::fromStdString(second.value("id", ""));
             EXPECT_NE(a, b);
             std::vector<APIKey> keys = apiKeysFromJson(run(api()->listAPIKeys()));
             QStringList ids;
             for (const APIKey& k : keys) {
                 ids << k.id;
                 if (k.id == a) {
                     EXPECT_LT(std::abs(k.created.secsTo(now)), 120) << "created on the account's clock";
                     // Stops the row here if no expiry was read, since the next line dereferences
                     // it.
                     ASSERT_TRUE(k.expires.has_value());
                     // A key made for 30 days should expire 2,592,000 seconds after its creation,
                     // give or take two minutes.
                     EXPECT_NEAR(k.created.secsTo(*k.expires), 30 * 86400, 120);
                 }
             }
             // removeDuplicates returns how many entries it dropped, so 0 means that no id occurs
             // twice in the whole list, sample keys included.
             EXPECT_EQ(ids.removeDuplicates(), 0) << ids.join(QLatin1Char(' ')).toStdString();
             // Without this, a list that lacks the new keys would pass, because the checks inside
             // the loops run only for a matching id.
             ASSERT_TRUE(ids.contains(a) && ids.contains(b));
             run(api()->deleteAPIKey(a));
             // A revoked key is expected to stay in the list with its flag set. The count has to
             // be exactly 1, so no key of the sample account may start out revoked.
             int revoked = 0;
             for (const APIKey& k : apiKeysFromJson(run(api()->listAPIKeys()))) {
                 revoked += k.revoked ? 1 : 0;
                 if (k.id == b) {
                     EXPECT_FALSE(k.revoked) << "the other key is untouched";
                 }
             }
             EXPECT_EQ(revoked, 1);
         }},
        {"avatar: the uploaded picture is served at its address",
         [&] {
             QTemporaryDir dir;
             const QString path = dir.filePath(QStringLiteral("me.png"));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // The length of 18 is given explicitly: 8 bytes up to the second line feed, 9 for
             // -picture- and the literal's closing zero. The served body has to match all of them.
             const QByteArray png("\x89PNG\r\n\x1a\n-picture-", 18);
             file.write(png);
             // Closing flushes the buffered bytes to disk, so that the upload reads the complete
             // file by its path.
             file.close();
             run(api()->uploadAvatar(path));
             const std::string url = BasicProfile::fromJson(run(api()->getProfile())).avatarUrl.toStdString();
             // rfind with position 0 can match only at the start, which makes this a prefix test.
             // The address has to be on this service, because the request below cuts the origin
             // off to get the path.
             ASSERT_EQ(url.rfind(service.origin(), 0), 0u) << url;
             httplib::Client http("127.0.0.1", service.port());
             // A plain client with no Authorization header, so the address has to serve the
             // picture without a token.
             const auto got = http.Get(url.substr(service.origin().size()));
             ASSERT_TRUE(got);
             EXPECT_EQ(got->status, 200);
             EXPECT_EQ(got->body, png.toStdString());
         }},
        {"receptionist: a clone answers on the number and in the name it was given",
         [&] {
             const Json templates = run(api()->listInboundAgentTemplates());
             // Guards the [0] below.
             ASSERT_FALSE(jsonMember(templates, "templates").empty());
             const InboundAgentTemplate from =
                 InboundAgentTemplate::fromJson(jsonMember(templates, "templates")[0]);
             const InboundAgent made = InboundAgent::fromJson(run(api()->cloneInboundAgentTemplate(
                 from.templateId, QStringLiteral("Harbour Dental"), kMobile)));
             EXPECT_EQ(made.didPhoneE164, kMobile);
             ASSERT_TRUE(made.businessProfile.has_value());
             EXPECT_EQ(made.businessProfile->name, QStringLiteral("Harbour Dental"));
             // The greeting is expected to be made from the new name, not carried over from the
             // template unchanged.
             EXPECT_TRUE(made.greeting.contains(QStringLiteral("Harbour Dental")));
             // A second read by id shows that the number was stored and not just echoed in the
             // answer to the clone call.
             const InboundAgent again = InboundAgent::fromJson(run(api()->getInboundAgent(made.agentId)));
             EXPECT_EQ(again.didPhoneE164, kMobile) << "kept as made";
         }},
        {"voicemail: the event names its caller and opens a conversation of the account",
         [&] {
             // The payload is handed straight to the code that builds the notification; nothing is
             // pushed on the stream in this row.
             const Json payload = StandInAccount::sampleEvent("voicemail_received");
             const std::optional<NotificationCandidate> shown =
                 notificationCandidate(QStringLiteral("voicemail_received"), payload, l10n);
             ASSERT_TRUE(shown.has_value());
             EXPECT_TRUE(shown->presentation.body.contains(QStringLiteral("Omar")))
                 << shown->presentation.body.toStdString();
             const QString route = shown->presentation.path;
             ASSERT_TRUE(route.startsWith(QLatin1String("/conversation/"))) << route.toStdString();
             // What follows the prefix is the conversation id: /conversation/conv-voicemail gives
             // conv-voicemail. Reading it back shows that the link leads to a conversation the
             // account really holds.
             const Conversation c = Conversation::fromJson(
                 run(api()->getConversation(route.mid(QStringLiteral("/conversation/").size()))));
             EXPECT_EQ(c.id, QStringLiteral("conv-voicemail"));
         }},
        {"a sent text: dated now, from the number it went from, atop the threads",
         [&] {
             // The sender's number goes before the fresh id and the recipient's after it. Swapping
             // the two would turn the direction round.
             run(api()->sendSMS(QStringLiteral("See you at ten"), kClinic, uuidV7(), kMobile));
             std::vector<SMSMessage> thread;
             // value() returns a copy of the array, so the loop does not refer into the answer,
             // which is gone by then.
             for (const Json& row : run(api()->getSMSMessages(kMobile)).value("messages", Json::array())) {
                 thread.push_back(SMSMessage::fromJson(row));
             }
             const auto sent = std::find_if(thread.begin(), thread.end(), [](const SMSMessage& m) {
                 return m.body == QStringLiteral("See you at ten");
             });
             // Has to stop the row when the text is missing, since the lines below dereference the
             // iterator.
             ASSERT_NE(sent, thread.end());
             EXPECT_EQ(sent->fromPhone, kClinic);
             EXPECT_EQ(sent->direction, QStringLiteral("outbound"));
             EXPECT_LT(std::abs(sent->createdAt.secsTo(now)), 120);
             const Json threads = run(api()->getSMSConversations());
             ASSERT_FALSE(jsonMember(threads, "conversations").empty());
             // The first thread is the one under test: sending has to move this number's thread to
             // the top and replace its last message.
             const SMSConversation top = SMSConversation::fromJson(jsonMember(threads, "conversations")[0]);
             EXPECT_EQ(top.phone, kMobile);
             EXPECT_EQ(top.lastMessage, QStringLiteral("See you at ten"));
         }},
        {"Outcomes: every item of a call opens a conversation the account has",
         [&] {
             const Json conversations = run(api()->getConversations());
             const ConversationsPage page = ConversationsPage::fromJson(conversations);
             int linked = 0;
             // Read from the account's own state and not through the API, so items that a page of
             // the feed would leave out are checked too.
             for (const Json& item : account.state("items")) {
                 const std::string sid = item.value("call_sid", "");
                 // Items that did not come from a call have no sid and nothing to link to.
                 if (sid.empty()) {
                     continue;
                 }
                 ++linked;
                 const bool found =
                     std::any_of(page.items.begin(), page.items.end(), [&](const Conversation& c) {
                         // The sid is looked up in the raw JSON kept with the conversation, which
                         // may be absent. Only the page read above is searched, so each linked
                         // conversation has to be on it.
                         return c.json && c.json->value("CallSid", "") == sid;
                     });
                 EXPECT_TRUE(found) << sid;
             }
             // Keeps the row from passing when no item has a sid and the loop compared nothing.
             EXPECT_GT(linked, 0);
         }},
        {"receptionist test call: its result pending while it runs, then final",
         [&] {
             // One id serves both sides: it goes out with the request that creates the call and it
             // names the result to read, so the result can be asked for without the call id.
             const QString requestId = uuidV4();
             const ReceptionistResultTarget target = ReceptionistResultTarget::preview(requestId);
             http::Request create;
             create.method = QStringLiteral("POST");
             create.path = QStringLiteral("/me/webrtc/calls");
             create.body = Json{{"sdp", "v=0\r\ns=client\r\n"},
                                {"sdp_type", "offer"},
                                {"destination", "inbound_agent_test"},
                                {"inbound_agent_id", "rcp-front"}};
             fundedRequestOptions(requestId).applyTo(create);
             const QString callId = QString::fromStdString(
                 run(api()->httpClient().fetch(std::move(create))).body.value("call_id", std::string()));
             ASSERT_FALSE(callId.isEmpty());
             ReceptionistResultApi results(api()->httpClient());
             // Has to be read before the hangup, which is what turns the result final.
             const ReceptionistCallResult pending = run(results.read(target));
             EXPECT_TRUE(pending.pending());
             EXPECT_EQ(pending.callId, callId);
             http::Request hangup;
             hangup.method = QStringLiteral("POST");
             hangup.path = apiPath(u"/me/webrtc/calls/{}/hangup", callId);
             run(api()->httpClient().fetch(std::move(hangup)));
             const ReceptionistCallResult done = run(results.read(target));
             EXPECT_EQ(done.state, QStringLiteral("completed"));
             // The revision has to rise strictly between the two reads of the same target.
             EXPECT_GT(done.revision, pending.revision);
             ASSERT_TRUE(done.snapshot.has_value());
             EXPECT_EQ(done.snapshot->agentId, QStringLiteral("rcp-front"));
             ASSERT_TRUE(done.snapshot->originalAuthorization.has_value());
             EXPECT_GT(done.snapshot->originalAuthorization->authorizedCredits, 0);
             ASSERT_TRUE(done.snapshot->outcome.has_value());
             EXPECT_FALSE(done.snapshot->outcome->summary.isEmpty());
             // The earlier result judges the later one, so the call goes on pending with done as
             // its argument; a throw would mean that the final result cannot replace it.
             EXPECT_NO_THROW(pending.accept(done)) << "the final result follows the pending one";
         }},
        {"tool servers: the same catalogue entry twice gives two servers",
         [&] {
             const McpCatalogConnectResult one = McpCatalogConnectResult::fromJson(
                 run(api()->connectMcpCatalog(QStringLiteral("deals"), QStringLiteral("key-1"),
                                              Json{{"domain", "acme"}}, QStringList{})));
             // Same entry and same domain with another key. The second connect has to add a server
             // and not update the first.
             const McpCatalogConnectResult two = McpCatalogConnectResult::fromJson(
                 run(api()->connectMcpCatalog(QStringLiteral("deals"), QStringLiteral("key-2"),
                                              Json{{"domain", "acme"}}, QStringList{})));
             EXPECT_FALSE(one.serverId.isEmpty());
             EXPECT_NE(one.serverId, two.serverId);
         }},
    };
    for (const auto& [name, row] : rows) {
        SCOPED_TRACE(name);
        // An exception fails its own row and the loop goes on. A failed ASSERT likewise leaves
        // only the row's lambda, so one broken row does not hide the others.
        try {
            row();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the row failed: " << e.what();
        }
    }
}

} // namespace
} // namespace velquin
