// The key and grant records as the service sends them: the kinds that fail
// a list, the lenient dates, the order of the lists and the scope texts.
#include "features/settings/api_keys.h"

#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Default locale, whose texts the tests below expect to be English; one shared object serves each
// lookup.
const AppLocalizations& en() {
    static const AppLocalizations t = lookupAppLocalizations(AppLocale{});
    return t;
}

class ApiKeyRecordsTest : public ::testing::Test {
protected:
    // Time stands still at noon UTC on 1 June 2026, so "now" can be compared exactly. The clock is
    // declared before the override that refers to it, and so is destroyed after it.
    ManualClock clock{QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC)};
    ScopedClockOverride useClock{clock};
};

// Each case holds one wrong member, which shows that the kind of that member alone causes the
// throw.
TEST_F(ApiKeyRecordsTest, AWrongKindFailsTheWholeList) {
    const struct {
        const char* name;
        Json key;
    } cases[] = {
        {"id a number", {{"id", 7}}},
        {"prefix a list", {{"prefix", Json::array()}}},
        {"name an object", {{"name", Json::object()}}},
        {"scopes a text", {{"scopes", "read:sms"}}},
        {"a scope not a text", {{"scopes", Json::array({"read:sms", 3})}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid key goes first, so the throw proves that the bad neighbour fails the list and is
        // not just skipped.
        Json good = {{"id", "k0"}, {"prefix", "vq_0"}, {"name", "Fine"}, {"scopes", Json::array()}};
        EXPECT_THROW(apiKeysFromJson(Json{{"keys", Json::array({good, c.key})}}), JsonTypeError);
    }
    // Counts are not rounded and, in the next check, not converted from text.
    EXPECT_THROW(oauthGrantsFromJson(Json{{"grants", Json::array({{{"active_count", 1.5}}})}}),
                 JsonTypeError);
    EXPECT_THROW(oauthGrantsFromJson(Json{{"grants", Json::array({{{"active_count", "2"}}})}}),
                 JsonTypeError);
    // Here the list itself has the wrong kind, which answerObjectList reports with a
    // FormatException; the test accepts any standard exception. An absent or null list, by
    // contrast, is simply empty.
    EXPECT_THROW(apiKeysFromJson(Json{{"keys", "none"}}), std::exception);
    EXPECT_TRUE(apiKeysFromJson(Json::object()).empty());
    EXPECT_TRUE(apiKeysFromJson(Json{{"keys", nullptr}}).empty());
}

TEST_F(ApiKeyRecordsTest, FieldsReadLenientlyWhereTheyMay) {
    // Each date is unreadable in its own way: a number, a word, an empty text and null. None of
    // them may throw.
    const APIKey key = APIKey::fromJson({{"id", "k1"},
                                         {"scopes", Json::array({"read:sms", "write:sms", "future:thing"})},
                                         {"conditional_scope_edit", "true"},
                                         {"created_at", 1700000000},
                                         {"last_used_at", "yesterday"},
                                         {"expires_at", ""},
                                         {"revoked_at", nullptr},
                                         {"Name", "upper camel is not read"}},
                                        clock.now());
    EXPECT_EQ(key.name, QString());
    EXPECT_EQ(key.prefix, QString());
    EXPECT_FALSE(key.conditionalScopeEdit) << "only the JSON boolean counts";
    EXPECT_EQ(key.created, clock.now()) << "an unreadable time is the moment of reading";
    EXPECT_FALSE(key.lastUsed);
    EXPECT_FALSE(key.expires) << "an empty expiry never expires";
    EXPECT_TRUE(key.isActive());
    // Covers the three label paths: read:sms has no short form and uses its full label, write:sms
    // uses its short one, and the unknown scope passes through unchanged.
    EXPECT_EQ(friendlyScopeList(key.scopes, en()),
              en().developerScopeReadSms() + ", " + en().developerScopeWriteSmsShort() + ", future:thing");
    EXPECT_EQ(friendlyScopeList({}, en()), QString());

    EXPECT_TRUE(APIKey::fromJson({{"conditional_scope_edit", true}}, clock.now()).conditionalScopeEdit);
    // One minute before the fixed clock, so the key has just expired.
    const APIKey expired = APIKey::fromJson({{"expires_at", "2026-06-01T11:59:00Z"}}, clock.now());
    EXPECT_TRUE(expired.isExpired());
    EXPECT_FALSE(expired.isActive());

    const OAuthGrant grant = OAuthGrant::fromJson({{"client_id", "cli-9"}, {"client_name", ""}}, clock.now());
    EXPECT_EQ(grant.displayName(), QStringLiteral("cli-9"));
    EXPECT_EQ(grant.granted, clock.now());
    EXPECT_EQ(grant.activeCount, 0);
}

TEST_F(ApiKeyRecordsTest, ListsSortAsTheDeveloperPageShowsThem) {
    // The undated key takes the clock's 1 June and leads. The expired key (March) stays above the
    // old one (January), as expiry does not affect the order. Both revoked keys share a revocation
    // time, so only their creation times can order them, and they come last although one dates
    // from May.
    const Json keys = Json::array({
        {{"id", "old"}, {"created_at", "2026-01-01T00:00:00Z"}},
        {{"id", "revoked-new"},
         {"created_at", "2026-05-01T00:00:00Z"},
         {"revoked_at", "2026-05-02T00:00:00Z"}},
        {{"id", "expired"}, {"created_at", "2026-03-01T00:00:00Z"}, {"expires_at", "2026-04-01T00:00:00Z"}},
        {{"id", "revoked-old"},
         {"created_at", "2025-05-01T00:00:00Z"},
         {"revoked_at", "2026-05-02T00:00:00Z"}},
        {{"id", "undated"}},
    });
    QStringList order;
    for (const APIKey& key : apiKeysFromJson(Json{{"keys", keys}})) {
        order << key.id;
    }
    EXPECT_EQ(order, QStringList({"undated", "expired", "old", "revoked-new", "revoked-old"}));

    // The sort times are 30 May (seen), 20 May (granted, never seen) and 1 February (seen). The
    // last grant has the latest grant date, which proves that the last sighting takes precedence.
    const Json grants = Json::array({
        {{"client_id", "granted-late"}, {"granted_at", "2026-05-20T00:00:00Z"}},
        {{"client_id", "seen-recently"},
         {"granted_at", "2026-01-01T00:00:00Z"},
         {"last_seen_at", "2026-05-30T00:00:00Z"}},
        {{"client_id", "seen-long-ago"},
         {"granted_at", "2026-05-25T00:00:00Z"},
         {"last_seen_at", "2026-02-01T00:00:00Z"}},
    });
    order.clear();
    for (const OAuthGrant& grant : oauthGrantsFromJson(Json{{"grants", grants}})) {
        order << grant.clientId;
    }
    EXPECT_EQ(order, QStringList({"seen-recently", "granted-late", "seen-long-ago"}));
}

// Uses no fixture, because nothing here reads the clock.
TEST(ApiKeyScopesTest, CatalogueGroupsAndExpiryChoices) {
    ASSERT_EQ(allAPIKeyScopes().size(), 19u);
    for (APIKeyScope scope : allAPIKeyScopes()) {
        // The round trip also guards the row order: with two rows swapped, wireValue would give
        // the neighbour's text, and reading it back would return the wrong scope.
        EXPECT_EQ(apiKeyScopeFromWire(wireValue(scope)), scope) << wireValue(scope).toStdString();
    }
    EXPECT_EQ(wireValue(APIKeyScope::readInboundAgents), QStringLiteral("read:inbound_agents"));
    EXPECT_EQ(scopeListLabel(APIKeyScope::mcpBasic, en()), en().developerScopeMcpBasic());
    EXPECT_EQ(scopeListLabel(APIKeyScope::writeCalls, en()), en().developerScopeWriteCallsShort());

    const std::vector<APIKeyScopeGroup> groups = apiKeyScopeGroups(en());
    ASSERT_EQ(groups.size(), 10u);
    size_t grouped = 0;
    for (const APIKeyScopeGroup& group : groups) {
        grouped += group.scopes.size();
        for (APIKeyScope scope : group.scopes) {
            EXPECT_NE(scope, APIKeyScope::readSms);
            EXPECT_NE(scope, APIKeyScope::writeSms);
        }
        // Comparing addresses singles out the last element, so only the paid group may have a
        // subtitle. This works because group refers into the vector and is no copy.
        EXPECT_EQ(group.subtitle.has_value(), &group == &groups.back());
    }
    // 19 scopes less the two for text messages; a new scope left out of the groups changes this
    // sum.
    EXPECT_EQ(grouped, 17u) << "every scope but the text-message pair";
    EXPECT_FALSE(inAnyScopeGroup(QStringLiteral("write:sms")));
    EXPECT_FALSE(inAnyScopeGroup(QStringLiteral("future:thing")));

    QStringList labels;
    for (const APIKeyExpiry& expiry : APIKeyExpiry::choices()) {
        labels << expiry.label(en());
    }
    EXPECT_EQ(labels, QStringList({"Never", "30 days", "90 days", "1 year"}));
    // Not one of the choices, so it takes the default branch of label.
    EXPECT_EQ(APIKeyExpiry{7}.label(en()), QStringLiteral("7 days"));
}

} // namespace
} // namespace velquin
