/*
 * Turns the service's answers about API keys and OAuth grants into sorted records, and maps
 * permission scopes between enum values, wire texts and translated labels. One table holds the
 * scope facts, and the lookups in both directions read it. A provider awaits the client's answer,
 * answerObjectList checks the shape of the list, fromJson reads each element, and the list
 * function sorts the records. A throw anywhere on that path fails the whole list, so a partial
 * list never comes back.
 */
#include "features/settings/api_keys.h"

#include "core/api/api_client.h"
#include "core/shared/shared_providers.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"
#include "l10n/app_localizations.h"

#include <algorithm>

namespace velquin {

namespace {

using Text = QString (AppLocalizations::*)() const;

// One scope as enum value, service text and labels. The labels are pointers to member functions,
// so the table is tied to no language; the text comes from the AppLocalizations object given at
// the call.
struct ScopeRow {
    APIKeyScope scope;
    const char* wire;
    Text label;
    Text listLabel; // nullptr: the label
};

// Rows must stand in enum order, because rowOf uses the enum value as the index: readSms has the
// value 12, so its row is the thirteenth. A scope inserted in the enum needs its row at the same
// place, or the labels and wire texts after it shift to their neighbours.
const ScopeRow kScopes[] = {
    {APIKeyScope::mcpBasic, "mcp:basic", &AppLocalizations::developerScopeMcpBasic, nullptr},
    {APIKeyScope::mcpFull, "mcp:full", &AppLocalizations::developerScopeMcpFull,
     &AppLocalizations::developerScopeMcpFullShort},
    {APIKeyScope::readConversations, "read:conversations", &AppLocalizations::developerScopeReadConversations,
     nullptr},
    {APIKeyScope::readActions, "read:actions", &AppLocalizations::developerScopeReadActions, nullptr},
    {APIKeyScope::writeActions, "write:actions", &AppLocalizations::developerScopeWriteActions, nullptr},
    {APIKeyScope::readEvents, "read:events", &AppLocalizations::developerScopeReadEvents, nullptr},
    {APIKeyScope::writeEvents, "write:events", &AppLocalizations::developerScopeWriteEvents, nullptr},
    {APIKeyScope::readContacts, "read:contacts", &AppLocalizations::developerScopeReadContacts, nullptr},
    {APIKeyScope::writeContacts, "write:contacts", &AppLocalizations::developerScopeWriteContacts, nullptr},
    {APIKeyScope::readJobs, "read:jobs", &AppLocalizations::developerScopeReadJobs, nullptr},
    {APIKeyScope::writeJobs, "write:jobs", &AppLocalizations::developerScopeWriteJobs,
     &AppLocalizations::developerScopeWriteJobsShort},
    {APIKeyScope::readInboundAgents, "read:inbound_agents",
     &AppLocalizations::developerScopeReadInboundAgents, nullptr},
    {APIKeyScope::readSms, "read:sms", &AppLocalizations::developerScopeReadSms, nullptr},
    {APIKeyScope::writeSms, "write:sms", &AppLocalizations::developerScopeWriteSms,
     &AppLocalizations::developerScopeWriteSmsShort},
    {APIKeyScope::readProfile, "read:profile", &AppLocalizations::developerScopeReadProfile, nullptr},
    {APIKeyScope::writeProfile, "write:profile", &AppLocalizations::developerScopeWriteProfile, nullptr},
    {APIKeyScope::readCredits, "read:credits", &AppLocalizations::developerScopeReadCredits,
     &AppLocalizations::developerScopeReadCreditsShort},
    {APIKeyScope::aiChat, "ai:chat", &AppLocalizations::developerScopeAiChat,
     &AppLocalizations::developerScopeAiChatShort},
    {APIKeyScope::writeCalls, "write:calls", &AppLocalizations::developerScopeWriteCalls,
     &AppLocalizations::developerScopeWriteCallsShort},
};

const ScopeRow& rowOf(APIKeyScope scope) {
    return kScopes[static_cast<int>(scope)];
}

// A list of texts; a wrong kind of the list or of an element fails the read.
QStringList textList(const Json& object, const char* key) {
    QStringList out;
    const std::optional<Json> list = wire::optListAt(object, key);
    if (!list) {
        return out;
    }
    for (const Json& element : *list) {
        // One bad element rejects the list instead of being dropped, so a key is never shown with
        // fewer scopes than the service sent.
        if (!element.is_string()) {
            throw JsonTypeError(std::string(key) + " holds a value that is not a text");
        }
        out << qstr(element.get<std::string>());
    }
    return out;
}

// Does not throw on a wrong kind: an absent member, the text "true" and the number 1 all give
// false. The kind is tested before get<bool>(), so nothing else is converted.
bool isTrue(const Json& object, const char* key) {
    const Json* value = wire::find(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace

// The result refers into answer or to the shared empty array, so answer must outlive its use. The
// whole list is checked before the return, so the callers' loops meet only objects.
const Json& answerObjectList(const Json& answer, const char* key, const QString& what) {
    // Static, since a reference to an ordinary local would dangle after the return.
    static const Json none = Json::array();
    const Json* list = wire::find(answer, key);
    if (!list || list->is_null()) {
        return none;
    }
    if (!list->is_array()) {
        throw FormatException(what);
    }
    for (const Json& element : *list) {
        if (!element.is_object()) {
            throw FormatException(what);
        }
    }
    return *list;
}

const std::vector<APIKeyScope>& allAPIKeyScopes() {
    // Built from the table on the first call and then shared; the returned reference stays valid
    // between calls.
    static const std::vector<APIKeyScope> all = [] {
        std::vector<APIKeyScope> out;
        for (const ScopeRow& row : kScopes) {
            out.push_back(row.scope);
        }
        return out;
    }();
    return all;
}

QString wireValue(APIKeyScope scope) {
    return QString::fromLatin1(rowOf(scope).wire);
}

// The match is exact and case-sensitive: "mcp:full" gives mcpFull, "MCP:full" gives nothing. An
// empty result means a scope the table does not know, and callers must expect it.
std::optional<APIKeyScope> apiKeyScopeFromWire(const QString& wire) {
    for (const ScopeRow& row : kScopes) {
        if (wire == QLatin1String(row.wire)) {
            return row.scope;
        }
    }
    return std::nullopt;
}

QString scopeLabel(APIKeyScope scope, const AppLocalizations& t) {
    return (t.*rowOf(scope).label)();
}

QString scopeListLabel(APIKeyScope scope, const AppLocalizations& t) {
    const ScopeRow& row = rowOf(scope);
    return (t.*(row.listLabel ? row.listLabel : row.label))();
}

QString friendlyScopeList(const QStringList& wireValues, const AppLocalizations& t) {
    QStringList parts;
    for (const QString& value : wireValues) {
        const std::optional<APIKeyScope> scope = apiKeyScopeFromWire(value);
        // An unknown scope keeps its wire text, so a permission newer than the table still
        // appears. Order and duplicates stay as given.
        parts << (scope ? scopeListLabel(*scope, t) : value);
    }
    return parts.join(t.developerPermissionSeparator());
}

// Titles are resolved during the call, so a change of language needs a new call.
std::vector<APIKeyScopeGroup> apiKeyScopeGroups(const AppLocalizations& t) {
    using S = APIKeyScope;
    return {
        {t.developerScopeGroupBundles(), std::nullopt, {S::mcpBasic, S::mcpFull}},
        {t.developerScopeGroupConversations(), std::nullopt, {S::readConversations}},
        {t.developerScopeGroupActionItems(), std::nullopt, {S::readActions, S::writeActions}},
        {t.developerScopeGroupCalendarEvents(), std::nullopt, {S::readEvents, S::writeEvents}},
        {t.developerScopeGroupContacts(), std::nullopt, {S::readContacts, S::writeContacts}},
        {t.developerScopeGroupJobs(), std::nullopt, {S::readJobs, S::writeJobs}},
        {t.inboundAgentsTitle(), std::nullopt, {S::readInboundAgents}},
        {t.developerScopeGroupProfile(), std::nullopt, {S::readProfile, S::writeProfile}},
        {t.developerScopeGroupBilling(), std::nullopt, {S::readCredits}},
        {t.developerScopeGroupPaid(), t.developerScopeGroupPaidSubtitle(), {S::aiChat, S::writeCalls}},
    };
}

// Names the ungrouped scopes directly instead of searching apiKeyScopeGroups, so it needs no
// translations. The two must be kept in step: a scope added to the table but to no group would
// still give true here.
bool inAnyScopeGroup(const QString& wire) {
    const std::optional<APIKeyScope> scope = apiKeyScopeFromWire(wire);
    return scope && *scope != APIKeyScope::readSms && *scope != APIKeyScope::writeSms;
}

const std::vector<APIKeyExpiry>& APIKeyExpiry::choices() {
    static const std::vector<APIKeyExpiry> all{{0}, {30}, {90}, {365}};
    return all;
}

QString APIKeyExpiry::label(const AppLocalizations& t) const {
    switch (days) {
    case 0:
        return t.developerNewKeyExpiryNever();
    case 30:
        return t.developerNewKeyExpiry30d();
    case 90:
        return t.developerNewKeyExpiry90d();
    case 365:
        return t.developerNewKeyExpiry1y();
    // Catches day counts outside choices(), for example 7, with a text that carries the number.
    default:
        return t.developerNewKeyExpiryCustomDays(days);
    }
}

APIKey APIKey::fromJson(const Json& json, const QDateTime& now) {
    wire::requireObject(json, "API key");
    APIKey key;
    key.id = wire::optTextAt(json, "id").value_or(QString());
    key.prefix = wire::optTextAt(json, "prefix").value_or(QString());
    key.name = wire::optTextAt(json, "name").value_or(QString());
    key.scopes = textList(json, "scopes");
    key.conditionalScopeEdit = isTrue(json, "conditional_scope_edit");
    // The caller passes the time in, so undated records of one list share the same moment and
    // compare as equal when sorted.
    key.created = wire::dateTimeAt(json, "created_at").value_or(now);
    // The three optional times stay empty when they cannot be read; isActive takes an empty expiry
    // or revocation as not expired and not revoked.
    key.lastUsed = wire::dateTimeAt(json, "last_used_at");
    key.expires = wire::dateTimeAt(json, "expires_at");
    key.revoked = wire::dateTimeAt(json, "revoked_at");
    return key;
}

bool APIKey::isExpired() const {
    // Strictly earlier, so a key is not yet expired at the exact moment of its expiry. The clock
    // is read at each call, so the answer for one record can change with time.
    return expires && *expires < Clock::instance().now();
}

OAuthGrant OAuthGrant::fromJson(const Json& json, const QDateTime& now) {
    wire::requireObject(json, "OAuth grant");
    OAuthGrant grant;
    grant.clientId = wire::optTextAt(json, "client_id").value_or(QString());
    grant.clientName = wire::optTextAt(json, "client_name").value_or(QString());
    grant.scopes = textList(json, "scopes");
    grant.granted = wire::dateTimeAt(json, "granted_at").value_or(now);
    grant.lastSeen = wire::dateTimeAt(json, "last_seen_at");
    grant.activeCount = wire::optIntegerAt(json, "active_count").value_or(0);
    grant.smsOnly = isTrue(json, "sms_only");
    return grant;
}

std::vector<APIKey> apiKeysFromJson(const Json& answer) {
    std::vector<APIKey> keys;
    const QDateTime now = Clock::instance().now();
    for (const Json& element : answerObjectList(answer, "keys", QStringLiteral("Unexpected API key list"))) {
        keys.push_back(APIKey::fromJson(element, now));
    }
    // Stable, so keys that compare as equal keep the order of the answer.
    std::stable_sort(keys.begin(), keys.end(), [](const APIKey& a, const APIKey& b) {
        // When just one of the two is revoked, that alone decides; the creation time counts only
        // within the same part.
        if (a.revoked.has_value() != b.revoked.has_value()) {
            return !a.revoked.has_value();
        }
        return a.created > b.created;
    });
    return keys;
}

std::vector<OAuthGrant> oauthGrantsFromJson(const Json& answer) {
    std::vector<OAuthGrant> grants;
    const QDateTime now = Clock::instance().now();
    for (const Json& element : answerObjectList(answer, "grants", QStringLiteral("Unexpected grant list"))) {
        grants.push_back(OAuthGrant::fromJson(element, now));
    }
    std::stable_sort(grants.begin(), grants.end(), [](const OAuthGrant& a, const OAuthGrant& b) {
        // A grant never seen competes with its grant time: granted on 20 May it sorts above one
        // last seen on 1 February, even if that one was granted on 25 May.
        return a.lastSeen.value_or(a.granted) > b.lastSeen.value_or(b.granted);
    });
    return grants;
}

const AutoDisposing<FutureProvider<std::vector<APIKey>>>
    apiKeysProvider(QStringLiteral("apiKeysProvider"), [](Ref& ref) -> QCoro::Task<std::vector<APIKey>> {
        // The shared pointer lives in the coroutine, so this reference to the client is held while
        // the answer is awaited. The ref is used only before that suspension.
        std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
        auto reading = api->listAPIKeys();
        const Json answer = co_await std::move(reading);
        co_return apiKeysFromJson(answer);
    });

const AutoDisposing<FutureProvider<std::vector<OAuthGrant>>>
    oauthGrantsProvider(QStringLiteral("oauthGrantsProvider"),
                        [](Ref& ref) -> QCoro::Task<std::vector<OAuthGrant>> {
                            std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
                            auto reading = api->listOAuthGrants();
                            const Json answer = co_await std::move(reading);
                            co_return oauthGrantsFromJson(answer);
                        });

} // namespace velquin
