/*
 * Checks how the inbound agent code turns service answers into records, display texts and filtered
 * lists. The fixture tests script HTTP answers, build a provider container and wait for a provider
 * to leave its loading state, so request path, parsing and error mapping are exercised together.
 * The remaining tests call the parsers and rule functions directly with literal JSON or hand-built
 * records, and need no container. A recurring theme is the difference between an absent value,
 * which is tolerated, and a value of the wrong kind, which throws JsonTypeError.
 */
#include "features/inbound_agents/inbound_agent_providers.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/user_scoped_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;

class InboundAgentProvidersTest : public testing::ServiceTest {
protected:
    // The token is stored before the container is created, so providers that look for it while
    // being built already find it.
    void SetUp() override {
        secure->values.insert(auth_keys::token, QStringLiteral("tok"));
        createContainer();
    }
    // Listens first, then waits until the provider holds data or an error. The wait uses EXPECT
    // because the ASSERT macros compile only in functions returning void; after a timeout the
    // value is still returned as loading, so callers check hasData() before they dereference.
    template <typename P> const auto& settled(const P& provider) {
        hold = container->listen(provider, nullptr, [](const auto&) {});
        EXPECT_TRUE(testing::waitUntil([&] { return !container->read(provider).isLoading(); }));
        return container->read(provider);
    }
    // A member, so that listening goes on after settled() returns. The next call replaces it, so
    // finish with one result before settling another provider.
    ProviderSubscription hold;
};

TEST_F(InboundAgentProvidersTest, AgentsListReadsBothKeyFormsAndRefusesNonObjects) {
    // One agent uses the capitalised keys and the other the snake_case ones, so both forms are
    // read from a single list.
    service.on("GET", "/api/v1/me/inbound-agents",
               ScriptedResponse::json(200, {{"agents",
                                             {{{"AgentId", "a1"}, {"DIDPhoneE164", "+15550001"}},
                                              {{"agent_id", "a2"}, {"enabled", true}}}}}));
    const auto& agents = settled(inboundAgentsProvider);
    ASSERT_TRUE(agents.hasData());
    ASSERT_EQ(agents.value->size(), 2u);
    EXPECT_EQ((*agents.value)[0].didPhoneE164, "+15550001");
    EXPECT_TRUE((*agents.value)[1].enabled);

    // A missing list and a null list both count as empty, while an element that is no object, here
    // the number 1, is an error.
    EXPECT_TRUE(inboundAgentsFromJson(Json::object()).empty());
    EXPECT_TRUE(inboundAgentsFromJson(Json{{"agents", nullptr}}).empty());
    EXPECT_THROW(inboundAgentsFromJson(Json{{"agents", {1}}}), JsonTypeError);
}

TEST_F(InboundAgentProvidersTest, EmptyArgumentsAndMissingNumbersAreNullWithoutRequests) {
    service.on("GET", "/api/v1/me/inbound-agents/by-did/+15550009", ScriptedResponse::json(404, {}));
    // There are two layers here: value is the loaded result, and has_value() tells whether an
    // agent was found. An empty id or number loads successfully as "no agent".
    EXPECT_FALSE(settled(inboundAgentProvider(QString())).value->has_value());
    EXPECT_FALSE(settled(inboundAgentByDIDProvider(QString())).value->has_value());
    // Must stay ahead of the next lookup, which does send a request.
    EXPECT_EQ(service.requests().size(), 0u);
    // A 404 for a number is an answer, not a failure: the provider has data and the agent inside
    // is empty. The 500 further down becomes an error instead.
    const auto& missing = settled(inboundAgentByDIDProvider(QStringLiteral("+15550009")));
    ASSERT_TRUE(missing.hasData());
    EXPECT_FALSE(missing.value->has_value());

    service.on("GET", "/api/v1/me/inbound-agents/by-did/+15550010", ScriptedResponse::json(500, {}));
    EXPECT_TRUE(settled(inboundAgentByDIDProvider(QStringLiteral("+15550010"))).hasError());
}

TEST_F(InboundAgentProvidersTest, OptOutsAndTemplates) {
    service.on("GET", "/api/v1/me/recording-optouts",
               ScriptedResponse::json(200, {{"entries",
                                             {{{"phone", "+15550003"},
                                               {"note", "asked twice"},
                                               {"created_at", "2026-01-02T03:04:05Z"},
                                               {"call_id", "c1"}}}}}));
    const auto& optOuts = settled(recordingOptOutsProvider);
    ASSERT_TRUE(optOuts.hasData());
    // The entry equals one built from phone, note and time alone, although the answer also carries
    // a call_id.
    EXPECT_EQ(*optOuts.value,
              (std::vector<RecordingOptOutEntry>{{"+15550003", "asked twice", "2026-01-02T03:04:05Z"}}));
    EXPECT_THROW(recordingOptOutsFromJson(Json::array({{{"phone", "+1"}, {"agent_id", 5}}})), JsonTypeError);

    service.on("GET", "/api/v1/me/inbound-agent-templates",
               ScriptedResponse::json(
                   200, {{"templates", {{{"template_id", "t1"}, {"Tags", {"common_request"}}}}}}));
    const auto& templates = settled(inboundAgentTemplatesProvider(std::nullopt));
    ASSERT_TRUE(templates.hasData());
    EXPECT_EQ((*templates.value)[0].tags, QStringList{"common_request"});
}

TEST(InboundAgentProvidersResetTest, EveryProviderIsUserScoped) {
    // Providers are looked up by their registered name, so one added later is covered only once
    // its name is put in this list.
    for (const char* name :
         {"inboundAgentsProvider", "inboundAgentProvider", "inboundAgentByDIDProvider",
          "inboundAgentTemplatesProvider", "recordingOptOutsProvider", "mcpServersProvider"}) {
        EXPECT_TRUE(UserScopedProviders::isRegistered(QString::fromLatin1(name))) << name;
    }
}

TEST(InboundAgentTemplateTest, ReadingAndDisplayCopy) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    // Raw JSON text keeps the key spelling and value kinds under test visible in each case.
    auto read = [](const char* text) { return InboundAgentTemplate::fromJson(Json::parse(text)); };

    const InboundAgentTemplate salon =
        read(R"({"TemplateId":"sys_inbound_salon_v1","UserId":"SYSTEM","Name":"Salon","Description":"d"})");
    EXPECT_TRUE(salon.isSystem());
    // The template's own name is "Salon" too, so the comparison is made with the catalogue's text
    // rather than with a literal.
    EXPECT_EQ(templateDisplayCopy(salon, en).first, en.inboundAgentPresetSalonTitle());

    // Someone else's template under a system id, and an unknown system id, show their own copy.
    const InboundAgentTemplate mine =
        read(R"({"template_id":"sys_inbound_salon_v1","user_id":"u1","name":"Mine"})");
    EXPECT_EQ(templateDisplayCopy(mine, en), std::make_pair(QString("Mine"), QString()));
    const InboundAgentTemplate other = read(
        R"({"template_id":"sys_inbound_restaurant_v1","user_id":"SYSTEM","name":"Old","description":"x"})");
    EXPECT_EQ(templateDisplayCopy(other, en), std::make_pair(QString("Old"), QString("x")));

    // The capitalised key wins with any value but null: a plain text there yields no tags, even
    // though the lower-case list is valid. With null, the lower-case list is used.
    EXPECT_TRUE(read(R"({"Tags":"common_request","tags":["common_request"]})").tags.isEmpty());
    EXPECT_EQ(read(R"({"Tags":null,"tags":["a"]})").tags, QStringList{"a"});
    // The greeting and the routing defaults are not kept in the template, yet a wrong kind under
    // either still throws.
    EXPECT_THROW(read(R"({"Greeting":3})"), JsonTypeError);
    EXPECT_THROW(read(R"({"routing_defaults":{"mode":1}})"), JsonTypeError);
}

// By default the number qualifies as an owner's number, so each case below changes just the
// property that should rule it out.
ProfileRegisteredNumber number(const char* e164, const char* status = "verified", bool rented = false) {
    ProfileRegisteredNumber n;
    n.status = QString::fromLatin1(status);
    n.phoneE164 = QString::fromLatin1(e164);
    n.isPurchasedDid = rented;
    return n;
}

// Nine numbers go in and two come out, ending in 0001 and 0004. The others drop out for being
// pending, rented, scheduled for release, in a releasing retention, empty, a repeat, or of status
// "releasing".
TEST(OwnerTextNumbersTest, OnlyVerifiedOwnNumbersOnceEach) {
    ProfileRegisteredNumber releasing = number("+15550005");
    releasing.releaseStatus = QStringLiteral("scheduled");
    ProfileRegisteredNumber retained = number("+15550006");
    retained.rentalRetention = RentalRetention{};
    retained.rentalRetention->state = RentalRetentionState::releasing;
    ProfileRegisteredNumber duplicate = number("+15550001");
    // The label sets the repeat apart from the first entry, so the empty label checked below
    // proves that the first one is kept.
    duplicate.label = QStringLiteral("second");
    const std::vector<ProfileRegisteredNumber> all = {number("+15550001"),
                                                      number("+15550002", "pending"),
                                                      number("+15550003", "verified", true),
                                                      releasing,
                                                      retained,
                                                      number(""),
                                                      duplicate,
                                                      number("+15550004"),
                                                      number("+15550007", "releasing")};
    const std::vector<ProfileRegisteredNumber> owner = ownerTextNumbers(all);
    ASSERT_EQ(owner.size(), 2u);
    EXPECT_EQ(owner[0].phoneE164, "+15550001");
    EXPECT_TRUE(owner[0].label.isEmpty());
    EXPECT_EQ(owner[1].phoneE164, "+15550004");
    EXPECT_TRUE(isOwnerTextNumber(all, "+15550004"));
    EXPECT_FALSE(isOwnerTextNumber(all, "+15550003"));
    // Numbers are compared exactly: a leading space is not trimmed and makes the lookup fail.
    EXPECT_FALSE(isOwnerTextNumber(all, " +15550004"));
}

} // namespace
} // namespace velquin

namespace velquin {
namespace {

TEST(MCPServerTest, ReadsTheServerAndDropsItsSecrets) {
    const MCPServer plain = MCPServer::fromJson(Json::parse(R"({"ServerId":"s1","BearerToken":"secret"})"));
    // With no auth_mode in the JSON the mode reads "none", even though a bearer token was sent.
    EXPECT_EQ(plain.authMode, "none");
    EXPECT_FALSE(plain.isOAuth());
    EXPECT_FALSE(plain.oauthConnected());

    struct Row {
        const char* oauth;
        bool hasToken;
        bool connected;
    };
    // An empty token alone does not count as connected. An expiry time alone does, although no
    // token is present, so hasAccessToken and oauthConnected() can differ.
    const Row rows[] = {
        {R"({"access_token":""})", false, false},
        {R"({"access_token_expires_at":"2026-05-01T00:00:00Z"})", false, true},
        {R"({"access_token":"t"})", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.oauth);
        Json server = {{"auth_mode", "oauth_bearer"}, {"oauth", Json::parse(row.oauth)}};
        const MCPServer s = MCPServer::fromJson(server);
        EXPECT_TRUE(s.isOAuth());
        // ASSERT stops the test here, since the next line dereferences the optional.
        ASSERT_TRUE(s.oauth);
        EXPECT_EQ(s.oauth->hasAccessToken, row.hasToken);
        EXPECT_EQ(s.oauthConnected(), row.connected);
    }
    // A text under "OAuth" gives none, and "oauth" is not consulted.
    EXPECT_FALSE(MCPServer::fromJson(Json::parse(R"({"OAuth":"x","oauth":{"access_token":"t"}})")).oauth);
    // The bare text "ping" is skipped without an error, leaving one tool from two elements.
    const MCPServer tools =
        MCPServer::fromJson(Json::parse(R"({"last_discovered_tools":[{"name":"lookup"},"ping"]})"));
    ASSERT_EQ(tools.lastDiscoveredTools.size(), 1u);
    EXPECT_EQ(tools.lastDiscoveredTools[0].name, "lookup");
    // A number as token, a text that is no date and a text as flag are each refused.
    for (const char* bad : {R"({"BearerToken":5})", R"({"created_at":"soon"})", R"({"Enabled":"yes"})"}) {
        EXPECT_THROW(MCPServer::fromJson(Json::parse(bad)), JsonTypeError) << bad;
    }
    EXPECT_EQ(mcpServersFromJson(Json::object()).size(), 0u);
}

TEST(MCPServerSelectionTest, EnablesAndCopies) {
    // "*" enables any tool name, an empty list enables none, and other names must match in case as
    // well.
    MCPServerSelection all{"s", {"*"}, {}, {}};
    EXPECT_TRUE(all.enables("anything"));
    MCPServerSelection none{"s", {}, {}, {}};
    EXPECT_FALSE(none.enables("lookup"));
    // Empty parts are left out of the JSON, so a selection without tools is written as its server
    // id alone.
    EXPECT_EQ(none.toOrderedJson().dump(), R"({"server_id":"s"})");
    MCPServerSelection some{"s", {"Lookup"}, {}, {}};
    EXPECT_FALSE(some.enables("lookup"));
    const MCPServerSelection changed = some.copyWith({.aliasPrefix = QString("crm")});
    EXPECT_EQ(changed.aliasPrefix, "crm");
    EXPECT_EQ(changed.enabledToolNames, some.enabledToolNames);
}

} // namespace
} // namespace velquin
