// The browser sign-in of the tool servers and of Google, Microsoft and
// Notion, walked as a person with the run command walks it: the client opens
// the address the account gives, the page there is answered by HTTP, and the
// client's own return link, completion and readers see the outcome.
#include "tools/fake_service/stand_in_contract_fixture.h"

#include "core/api/http_client.h"
#include "core/desktop/integration_return.h"
#include "core/models/basic_profile.h"
#include "core/server_kit/integration_authorization.h"
#include "features/connected_tools/connected_tools.h"
#include "features/inbound_agents/inbound_agent_providers.h"
#include "features/inbound_agents/mcp_catalog.h"
#include "features/inbound_agents/mcp_server.h"
#include "features/inbound_agents/mcp_server_tile.h"
#include "features/settings/api_keys.h"
#include "features/settings/calendar_selection_screen.h"
#include "tools/fake_service/stand_in_account.h"
#include "tools/testing/integrations_stand_in.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <regex>

namespace velquin {
namespace {

using testing::run;
using testing::StandInContractTest;

// Every browser sign-in a stand-in can start through the client's calls: each
// provider's, each OAuth entry of its catalogue connected, each OAuth server's
// own (signed in already or not), and one for a server added from the add
// sheet. Each address is on the stand-in's own origin, and following it as a
// browser does (the page, Allow, the return link) completes the sign-in as
// the client's readers see it: the provider connected, the server signed in
// with no "Sign-in needed" and its tools connected.
void everySignInCompletesOnTheStandInsOwnPage(const fake::FakeService& service, ApiClient& api) {
    // Each address the account hands out is later compared with this origin, so a sign-in that
    // leads to another host fails.
    const QString origin = QString::fromStdString(service.origin());
    // The profile is fetched anew on each call, so a check made after a sign-in sees what the
    // service holds now and not an earlier answer.
    const auto profile = [&] { return BasicProfile::fromJson(run(api.getProfile())); };
    // Two separate reads must agree: the server's own record and its entry in the tools catalogue.
    // The catalogue lookup gives a null pointer for a server it has no entry for, and that counts
    // as not signed in. The pointer is used only while the local `tools` is alive.
    const auto serverSignedIn = [&](const QString& id) {
        const MCPServer server = MCPServer::fromJson(run(api.getMCPServer(id)));
        const ConnectedToolsCatalog tools = ConnectedToolsCatalog::fromJson(run(api.getMcpTools()));
        const ConnectedToolsAccount* account = tools.account(id);
        return !mcpServerNeedsSignIn(server) && account && account->status == QStringLiteral("connected");
    };
    // One sign-in to walk through. `start` begins it and returns the raw JSON answer, `addressKey`
    // names the field holding the page address, since providers answer with "auth_url" and servers
    // with "authorize_url", and `signedIn` asks the readers for the outcome.
    struct Row {
        std::string name;
        std::function<Json()> start;
        std::string addressKey;
        std::function<bool()> signedIn;
        // What `signedIn` must say after `start` but before anyone presses Allow. False suits rows
        // that disconnect first or create a new server; the listed servers pass their own value.
        bool signedInBefore = false;
    };
    // Rows are collected first and started later in the loop below. The closures run after the
    // loops that built them have ended, so they copy the loop values and hold references only to
    // things that live as long as this function.
    std::vector<Row> rows;
    using Start = QCoro::Task<Json> (ApiClient::*)(CancelTokenPtr);
    using Disconnect = Start;
    // Member pointers let one pair of lambdas serve three providers. Starting and disconnecting
    // have the same signature, which is why `Disconnect` is just an alias of `Start`.
    const struct {
        const char* name;
        Start start;
        Disconnect disconnect;
        bool BasicProfile::*connected;
    } providers[] = {
        {"google", &ApiClient::getGoogleAuthUrl, &ApiClient::disconnectGoogle,
         &BasicProfile::googleConnected},
        {"outlook", &ApiClient::getOutlookAuthUrl, &ApiClient::disconnectOutlook,
         &BasicProfile::outlookConnected},
        {"notion", &ApiClient::getNotionAuthUrl, &ApiClient::disconnectNotion,
         &BasicProfile::notionConnected},
    };
    for (const auto& p : providers) {
        rows.push_back({p.name,
                        [&api, p] {
                            // Disconnecting first puts the provider in a known state. If it were
                            // still connected, the check before Allow would fail, and the check
                            // after completion would prove nothing about this sign-in.
                            run((api.*p.disconnect)(nullptr));
                            return run((api.*p.start)(nullptr));
                        },
                        "auth_url", [&profile, p] { return profile().*p.connected; }});
    }
    // The list is read before any row runs, so servers that the catalogue rows and the
    // added-server row create later do not appear here a second time.
    for (const MCPServer& server : mcpServersFromJson(run(api.listMCPServers()))) {
        if (server.isOAuth()) {
            // The id is copied because the closures outlive `server`, which is gone when the loop
            // ends.
            const QString id = server.serverId;
            // A server that is signed in already must remain so while a second sign-in is merely
            // started: its last value is true here, and the check after `start` expects true
            // again. One still waiting gives false, then false, then true after completion.
            rows.push_back({"server " + id.toStdString(),
                            [&api, id] { return run(api.startMCPServerOAuth(id)); }, "authorize_url",
                            [&serverSignedIn, id] { return serverSignedIn(id); },
                            !mcpServerNeedsSignIn(server)});
        }
    }
    // A new server's id is known only once its `start` has run, yet `signedIn` needs it. Both
    // closures hold this one map through the shared pointer: `start` writes the id under the row's
    // name and `signedIn` reads it afterwards, so `start` has to run first.
    const auto connected = std::make_shared<std::map<std::string, QString>>();
    // Counts the entries used, because a catalogue without any would add no rows and the loop
    // below would pass without having tried one.
    int oauthEntries = 0;
    for (const McpCatalogProvider& entry : McpCatalog::fromJson(run(api.getMcpCatalog())).providers) {
        if (entry.authMode != QLatin1String("oauth_bearer") || !entry.available) {
            continue;
        }
        ++oauthEntries;
        const QString id = entry.id;
        const std::string name = "catalogue " + id.toStdString();
        rows.push_back({name,
                        [&api, id, name, connected] {
                            const Json answer = run(api.connectMcpCatalog(id));
                            const McpCatalogConnectResult result = McpCatalogConnectResult::fromJson(answer);
                            // EXPECT and not ASSERT, since ASSERT returns without a value and this
                            // lambda must return JSON.
                            EXPECT_TRUE(result.requiresOauth);
                            (*connected)[name] = result.serverId;
                            // The raw answer goes back, not the parsed result, because the loop
                            // reads the address and the state from the JSON by key.
                            return answer;
                        },
                        "authorize_url",
                        [&serverSignedIn, name, connected] { return serverSignedIn((*connected)[name]); }});
    }
    EXPECT_GT(oauthEntries, 0) << "the catalogue offers a server that signs in by browser";
    rows.push_back(
        {"added server",
         [&api, connected] {
             const MCPServer added = MCPServer::fromJson(run(api.createMCPServer(Json{
                 {"Name", "Stock"},
                 {"URL", "https://tools.example.com/mcp"},
                 {"AuthMode", "oauth_bearer"},
                 {"Enabled", true},
                 {"OAuth",
                  {{"authorization_url", "https://id.example.com/authorize"}, {"client_id", "velquin"}}}})));
             (*connected)["added"] = added.serverId;
             // Adding a server and starting its sign-in are two calls here, while connecting a
             // catalogue entry does both in one.
             return run(api.startMCPServerOAuth(added.serverId));
         },
         "authorize_url", [&serverSignedIn, connected] { return serverSignedIn((*connected)["added"]); }});

    // The rows share one service and run in order, so each sees the changes the earlier ones made.
    // A failed ASSERT returns from the whole function and leaves the remaining rows untried; a
    // failed EXPECT lets the walk go on.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Json answer = row.start();
        // A missing key becomes an empty string, which then fails the origin check with the row's
        // name in the trace.
        const QString address = QString::fromStdString(answer.value(row.addressKey, ""));
        const QString state = QString::fromStdString(answer.value("state", ""));
        // The added slash ends the port number: without it, an origin with port 808 would also be
        // a prefix of an address with port 8080.
        EXPECT_TRUE(address.startsWith(origin + QStringLiteral("/"))) << address.toStdString();
        // Strict parsing leaves a malformed address invalid, where the default mode would try to
        // repair it and hide the mistake.
        const QUrl url(address, QUrl::StrictMode);
        EXPECT_TRUE(integrationAddressUsable(url, api.httpClient().baseUrl())) << address.toStdString();
        EXPECT_TRUE(validIntegrationState(state)) << state.toStdString();
        // Starting a sign-in must not change the outcome by itself; only the completion further
        // down may.
        EXPECT_EQ(row.signedIn(), row.signedInBefore);

        // The browser goes where the address says.
        httplib::Client browser(url.host().toStdString(), url.port(80));
        // The fully encoded forms keep percent escapes as the address has them. Decoded text could
        // put a space or a "#" into the request line.
        const httplib::Result shown = browser.Get(url.path(QUrl::FullyEncoded).toStdString() + "?" +
                                                  url.query(QUrl::FullyEncoded).toStdString());
        // The result is false when no response arrived at all, so it has to be tested before its
        // status or body is read.
        ASSERT_TRUE(shown) << address.toStdString();
        ASSERT_EQ(shown->status, 200) << shown->body;
        EXPECT_NE(shown->body.find("Sign in to "), std::string::npos) << shown->body;
        // The form goes to the same path without the query; the state travels in the body instead.
        // It is written there unescaped, which works as long as it holds no character with a
        // meaning in a form, such as "&", "+" or "%".
        const httplib::Result allowed = browser.Post(url.path(QUrl::FullyEncoded).toStdString(),
                                                     "state=" + state.toStdString() + "&decision=allow",
                                                     "application/x-www-form-urlencoded");
        ASSERT_TRUE(allowed);
        // The match keeps iterators into the body it searched, so `allowed` must stay alive while
        // `found` is read.
        std::smatch found;
        ASSERT_TRUE(std::regex_search(allowed->body, found, std::regex("href=\"(velquin://[^\"]+)\"")))
            << allowed->body;
        // The flow must be waiting under its state before the link arrives, as it does in the
        // client. The link is HTML-escaped inside the attribute, so "a&amp;b" is turned back into
        // "a&b" first, which a browser does by itself when the link is clicked.
        const std::shared_ptr<IntegrationCodeHolder> waiting = IntegrationReturn::begin(state);
        EXPECT_TRUE(IntegrationReturn::receive(
            QString::fromStdString(std::regex_replace(found[1].str(), std::regex("&amp;"), "&"))));
        // Ended before the assertion, whose early return would otherwise leave this state
        // registered for whatever runs next. The shared holder can still be read afterwards.
        IntegrationReturn::end(state);
        ASSERT_TRUE(waiting->value().has_value());

        // Only this call redeems the code; the dereference relies on the assertion above having
        // found a value.
        run(api.completeIntegrationOAuth(state, *waiting->value()));
        EXPECT_TRUE(row.signedIn());
    }
}

// Plays the browser's part against the fixture's service, while the client's part goes through
// `api()`. The helpers return the HTTP result unchecked, so each test decides which status it
// expects.
class StandInSignInPageTest : public StandInContractTest {
protected:
    // The page of an address the account gave, as the browser asks for it.
    httplib::Result open(const QString& address) {
        // Only the path and query of the address are used; the request goes to the fixture's own
        // port whatever host the address names. Tests that care about the host therefore compare
        // the origin separately.
        const QUrl url(address);
        httplib::Client browser("127.0.0.1", service.port());
        return browser.Get(url.path(QUrl::FullyEncoded).toStdString() + "?" +
                           url.query(QUrl::FullyEncoded).toStdString());
    }
    // A button of the page pressed: its form sent as the browser sends it.
    httplib::Result press(const QString& state, const std::string& decision) {
        httplib::Client browser("127.0.0.1", service.port());
        return browser.Post("/oauth/authorize", "state=" + state.toStdString() + "&decision=" + decision,
                            "application/x-www-form-urlencoded");
    }
    // Allow pressed: the code its return link carries to the flow waiting
    // under the state, which the page also shows for typing in.
    QString allow(const QString& state) {
        const httplib::Result allowed = press(state, "allow");
        // This function returns a value, so ASSERT cannot be used; a failure is recorded and an
        // empty code returned.
        if (!allowed || allowed->status != 200) {
            ADD_FAILURE() << "allow not answered";
            return {};
        }
        std::smatch found;
        if (!std::regex_search(allowed->body, found, std::regex("href=\"(velquin://[^\"]+)\""))) {
            ADD_FAILURE() << allowed->body;
            return {};
        }
        const QString link =
            QString::fromStdString(std::regex_replace(found[1].str(), std::regex("&amp;"), "&"));
        const std::shared_ptr<IntegrationCodeHolder> waiting = IntegrationReturn::begin(state);
        EXPECT_TRUE(IntegrationReturn::receive(link)) << link.toStdString();
        IntegrationReturn::end(state);
        // If the link delivered nothing, the code is empty and the validity check below reports
        // it, instead of an empty optional being dereferenced.
        const QString code = waiting->value().value_or(QString());
        EXPECT_TRUE(validIntegrationCode(code)) << link.toStdString();
        EXPECT_NE(allowed->body.find("<code>" + code.toStdString() + "</code>"), std::string::npos);
        return code;
    }
    MCPServer server(const QString& id) { return MCPServer::fromJson(run(api()->getMCPServer(id))); }
    QString toolStatus(const QString& id) {
        const ConnectedToolsCatalog tools = ConnectedToolsCatalog::fromJson(run(api()->getMcpTools()));
        const ConnectedToolsAccount* account = tools.account(id);
        return account ? account->status : QStringLiteral("<none>");
    }
};

TEST_F(StandInSignInPageTest, AToolServerConnectedAndSignedInOnTheAccountsOwnPage) {
    // One call creates the server and starts its sign-in: the answer carries the server's id, the
    // page address and the state used throughout this test.
    const McpCatalogConnectResult calendar =
        McpCatalogConnectResult::fromJson(run(api()->connectMcpCatalog(QStringLiteral("calendar"))));
    ASSERT_TRUE(calendar.requiresOauth);
    // The client opens it: the account's own address, which it already talks to.
    EXPECT_TRUE(integrationAddressUsable(QUrl(calendar.authorizeUrl, QUrl::StrictMode),
                                         api()->httpClient().baseUrl()))
        << calendar.authorizeUrl.toStdString();
    EXPECT_TRUE(calendar.authorizeUrl.startsWith(QString::fromStdString(service.origin())));

    const httplib::Result shown = open(calendar.authorizeUrl);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->status, 200);
    EXPECT_EQ(shown->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(shown->get_header_value("Content-Security-Policy").find("default-src 'none'"),
              std::string::npos);
    EXPECT_NE(shown->body.find("Sign in to Calendar"), std::string::npos) << shown->body;
    EXPECT_NE(shown->body.find(">Allow</button>"), std::string::npos);
    EXPECT_NE(shown->body.find(">Deny</button>"), std::string::npos);

    // Pressed directly and not through `allow`, so the status and each step of the return can be
    // asserted here.
    const httplib::Result allowed = press(calendar.state, "allow");
    ASSERT_TRUE(allowed);
    ASSERT_EQ(allowed->status, 200);
    // The page's return link reaches the flow waiting under the state, with the code it also shows.
    std::smatch found;
    ASSERT_TRUE(std::regex_search(allowed->body, found, std::regex("href=\"(velquin://[^\"]+)\"")))
        << allowed->body;
    const QString link = QString::fromStdString(std::regex_replace(found[1].str(), std::regex("&amp;"), "&"));
    const std::shared_ptr<IntegrationCodeHolder> waiting = IntegrationReturn::begin(calendar.state);
    EXPECT_TRUE(IntegrationReturn::receive(link)) << link.toStdString();
    ASSERT_TRUE(waiting->value().has_value()) << link.toStdString();
    IntegrationReturn::end(calendar.state);
    const QString code = *waiting->value();
    EXPECT_TRUE(validIntegrationCode(code));
    EXPECT_NE(allowed->body.find("<code>" + code.toStdString() + "</code>"), std::string::npos);
    // Allow only hands out a code. The server must stay signed out until the client sends that
    // code back with its state.
    EXPECT_FALSE(server(calendar.serverId).oauthConnected()) << "signed in once the client completes";

    run(api()->completeIntegrationOAuth(calendar.state, code));
    EXPECT_TRUE(server(calendar.serverId).oauthConnected());
    EXPECT_EQ(toolStatus(calendar.serverId), QStringLiteral("connected"));
    // The state is spent: its page and its buttons answer no more.
    EXPECT_EQ(open(calendar.authorizeUrl)->status, 400);
    EXPECT_EQ(press(calendar.state, "allow")->status, 400);
}

TEST_F(StandInSignInPageTest, DenyLeavesTheServerNeedingSignIn) {
    // The sample's Deals server waits for its sign-in.
    const Json start = run(api()->startMCPServerOAuth(QStringLiteral("srv-deals")));
    const QString state = QString::fromStdString(start.value("state", ""));
    const QString address = QString::fromStdString(start.value("authorize_url", ""));
    const httplib::Result shown = open(address);
    ASSERT_TRUE(shown);
    EXPECT_NE(shown->body.find("Sign in to Deals"), std::string::npos) << shown->body;

    const httplib::Result denied = press(state, "deny");
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->status, 200);
    EXPECT_NE(denied->body.find("Sign-in refused"), std::string::npos);
    EXPECT_EQ(denied->body.find("velquin://"), std::string::npos) << "no code to return";
    // The code has sixteen base32 characters like a real one, so its shape gives no reason for the
    // refusal; the denied state does.
    EXPECT_THROW(run(api()->completeIntegrationOAuth(state, QStringLiteral("ABCDEFGHJKLMNPQR"))),
                 http::HttpFailure)
        << "a refused state completes nothing";
    EXPECT_FALSE(server(QStringLiteral("srv-deals")).oauthConnected());
    EXPECT_EQ(toolStatus(QStringLiteral("srv-deals")), QStringLiteral("reconnect"));
    EXPECT_EQ(press(state, "allow")->status, 400) << "nor can it be allowed afterwards";
}

// Google, Microsoft and Notion: each sign-in opens the account's own page
// with a state of its own; Deny leaves the provider disconnected, Allow
// connects it, and Google's calendars go and come back with its connection.
TEST_F(StandInSignInPageTest, ProvidersConnectOnTheAccountsOwnPageAndDenyLeavesThemDisconnected) {
    using Start = QCoro::Task<Json> (ApiClient::*)(CancelTokenPtr);
    // `brand` is separate from `provider` because the page shows the company's name: the "outlook"
    // row must read "Microsoft".
    struct Row {
        const char* provider;
        const char* brand;
        Start start;
        Start disconnect;
        bool BasicProfile::*connected;
    };
    const Row rows[] = {
        {"google", "Google", &ApiClient::getGoogleAuthUrl, &ApiClient::disconnectGoogle,
         &BasicProfile::googleConnected},
        {"outlook", "Microsoft", &ApiClient::getOutlookAuthUrl, &ApiClient::disconnectOutlook,
         &BasicProfile::outlookConnected},
        {"notion", "Notion", &ApiClient::getNotionAuthUrl, &ApiClient::disconnectNotion,
         &BasicProfile::notionConnected},
    };
    const auto profile = [&] { return BasicProfile::fromJson(run(api()->getProfile())); };
    // Entries that yield no calendar choice are skipped. The names keep the order of the answer,
    // so comparing two lists checks order as well as content.
    const auto googleCalendars = [&] {
        QStringList names;
        for (const Json& entry : run(api()->listGoogleCalendars())) {
            if (const auto c = calendarChoiceOf(entry, CalendarAccount::google)) {
                names << c->name;
            }
        }
        return names;
    };
    const auto grants = [&] { return run(api()->listOAuthGrants()).value("grants", Json::array()); };
    // The starting values are taken before the first disconnect, to be compared after
    // reconnecting. The list must not be empty, or the later checks that it empties and returns
    // would hold trivially.
    const QStringList sampleCalendars = googleCalendars();
    ASSERT_FALSE(sampleCalendars.isEmpty());
    const QString sampleEmail = profile().googleEmail;
    const Json sampleGrants = grants();

    for (const Row& row : rows) {
        SCOPED_TRACE(row.provider);
        // The sample's Google is connected: disconnected first, its calendars go with it.
        run((api().get()->*row.disconnect)(nullptr));
        EXPECT_FALSE(profile().*row.connected);
        if (std::string(row.provider) == "google") {
            EXPECT_TRUE(googleCalendars().isEmpty());
            EXPECT_TRUE(profile().googleEmail.isEmpty());
        }

        // Starts one sign-in, checks its page and returns its state. It uses EXPECT throughout
        // because it returns a value, and reads the body only when a response arrived.
        const auto begin = [&] {
            const Json answer = run((api().get()->*row.start)(nullptr));
            const QString address = QString::fromStdString(answer.value("auth_url", ""));
            const QString state = QString::fromStdString(answer.value("state", ""));
            EXPECT_TRUE(
                integrationAddressUsable(QUrl(address, QUrl::StrictMode), api()->httpClient().baseUrl()))
                << address.toStdString();
            EXPECT_TRUE(address.startsWith(QString::fromStdString(service.origin())));
            EXPECT_TRUE(validIntegrationState(state)) << state.toStdString();
            const httplib::Result shown = open(address);
            EXPECT_TRUE(shown && shown->status == 200);
            if (shown) {
                EXPECT_NE(shown->body.find(std::string("Sign in to ") + row.brand), std::string::npos)
                    << shown->body;
            }
            return state;
        };

        // Two sign-ins of one provider are open at once. The first is denied and the second
        // allowed afterwards, so a Deny that spent more than its own state would make the second
        // fail.
        const QString denied = begin();
        const QString again = begin();
        EXPECT_NE(denied, again) << "each sign-in has its own state";
        const httplib::Result refused = press(denied, "deny");
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->body.find("Sign-in refused"), std::string::npos);
        EXPECT_THROW(run(api()->completeIntegrationOAuth(denied, QStringLiteral("ABCDEFGHJKLMNPQR"))),
                     http::HttpFailure);
        EXPECT_FALSE(profile().*row.connected) << "deny leaves it disconnected";

        const QString code = allow(again);
        EXPECT_FALSE(profile().*row.connected) << "connected once the client completes";
        run(api()->completeIntegrationOAuth(again, code));
        EXPECT_TRUE(profile().*row.connected);
        // The address is put together by hand because `begin` returns only the state.
        EXPECT_EQ(open(QString::fromStdString(service.origin()) + "/oauth/authorize?state=" + again)->status,
                  400)
            << "the state is spent";
        if (std::string(row.provider) == "google") {
            EXPECT_EQ(googleCalendars(), sampleCalendars) << "listed again";
            EXPECT_EQ(profile().googleEmail, sampleEmail);
        }
        // Grants are what other apps hold on this account: a provider's connection leaves them be.
        EXPECT_EQ(grants(), sampleGrants);
    }

    // Disconnected again, Google lists no calendars.
    run(api()->disconnectGoogle());
    // The loop left Google connected through the page, so this covers dropping such a connection,
    // where the first disconnect dropped the sample's.
    EXPECT_FALSE(profile().googleConnected);
    EXPECT_TRUE(googleCalendars().isEmpty());
}

// States the account never gave, a decision of another kind, and names and
// queries with markup: refused or written as text, never as markup.
TEST_F(StandInSignInPageTest, UnknownStatesAreRefusedAndNothingIsWrittenAsMarkup) {
    // A real sign-in is started first, so that the bad requests below have something they could
    // wrongly spend.
    const Json start = run(api()->startMCPServerOAuth(QStringLiteral("srv-deals")));
    const QString state = QString::fromStdString(start.value("state", ""));
    httplib::Client browser("127.0.0.1", service.port());
    // These paths go out exactly as written, without the URL parsing that `open` does. The last
    // one decodes to a script tag, so a refusal that echoed the state unescaped would fail the
    // body check.
    struct Row {
        const char* name;
        std::string path;
    } rows[] = {
        {"no state", "/oauth/authorize"},
        {"a state never given", "/oauth/authorize?state=mcp-0000000000000000s-0000000000000000s-00000"},
        {"markup for a state", "/oauth/authorize?state=%3Cscript%3Ealert(1)%3C%2Fscript%3E"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const httplib::Result answer = browser.Get(row.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_EQ(answer->body.find("<script"), std::string::npos);
        EXPECT_EQ(answer->body.find("<form"), std::string::npos);
    }
    // The state is real and only the decision is unknown. The page must still open afterwards,
    // which shows that a refused decision does not spend the state.
    EXPECT_EQ(press(state, "maybe")->status, 400);
    EXPECT_EQ(press(QStringLiteral("<b>x</b>"), "allow")->status, 400);
    EXPECT_EQ(open(QString::fromStdString(start.value("authorize_url", "")))->status, 200)
        << "the real state still works";

    // A server added with markup in its name shows that name as text.
    const MCPServer added = MCPServer::fromJson(run(api()->createMCPServer(Json{
        {"Name", "<img src=x onerror=alert(1)> Stock & \"Co\""},
        {"URL", "https://tools.example.com/mcp"},
        {"AuthMode", "oauth_bearer"},
        {"Enabled", true},
        {"OAuth", {{"authorization_url", "https://id.example.com/authorize"}, {"client_id", "velquin"}}}})));
    const Json own = run(api()->startMCPServerOAuth(added.serverId));
    const httplib::Result shown = open(QString::fromStdString(own.value("authorize_url", "")));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->body.find("<img"), std::string::npos);
    // All four special characters must arrive escaped exactly once: "<" as "&lt;", ">" as "&gt;",
    // "&" as "&amp;" and the quote as "&quot;". Escaping "&" after "<" would give "&amp;lt;" and
    // miss this match.
    EXPECT_NE(shown->body.find("&lt;img src=x onerror=alert(1)&gt; Stock &amp; &quot;Co&quot;"),
              std::string::npos)
        << shown->body;
}

TEST_F(StandInSignInPageTest, EverySignInTheAccountStartsCompletesOnItsOwnPage) {
    everySignInCompletesOnTheStandInsOwnPage(service, *api());
}

// The integrations area alone, served as the program's "--integrations" serves it.
TEST(StandInIntegrationsAreaTest, EverySignInItStartsCompletesOnItsOwnPage) {
    // Locals are destroyed in reverse order: the client's container goes first and the service
    // last, so the client does not outlive the service it talks to.
    fake::FakeService service;
    testing::SettingsStandIn settings;
    testing::IntegrationsStandIn integrations(settings);
    // The sample data supplies the rows of the walk. The catalogue needs at least one available
    // entry that signs in by browser, or the walk's own count fails.
    integrations.mcpServers = testing::IntegrationsStandIn::sampleServers();
    integrations.assistantTools = testing::IntegrationsStandIn::sampleAssistantTools();
    integrations.catalog = fake::StandInAccount::sampleToolCatalog();
    settings.install(service);
    integrations.install(service);
    // A fixed answer, whatever email and password are sent; it gives the client a session without
    // the full account behind it.
    service.on("POST", "/api/v1/auth/signin",
               fake::ScriptedResponse::json(200, {{"access_token", "acc-1"},
                                                  {"refresh_token", "ref-1"},
                                                  {"user_id", "u1"},
                                                  {"expires_in", 900},
                                                  {"scope", "full"}}));
    // Preferences and secure storage live in memory, so nothing is read from or left on the
    // machine running the test.
    const std::unique_ptr<ProviderContainer> container = testing::serviceContainer(
        service, std::make_shared<InMemoryPreferences>(), std::make_shared<InMemorySecureStorage>());
    // The sign-in to the app itself comes first, so the client already holds its tokens when the
    // walk makes its calls.
    run(container->read(authServiceProvider)
            ->signIn(QStringLiteral("me@example.com"), QStringLiteral("pass")));
    everySignInCompletesOnTheStandInsOwnPage(service, *container->read(apiClientProvider));
}

} // namespace
} // namespace velquin
