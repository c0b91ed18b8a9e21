#pragma once

// Personal API keys with their scopes and expiry, and the OAuth grants of
// connected apps: the records, the fixed scope catalogue and the two lists
// the developer pages read.

#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

enum class APIKeyScope {
    mcpBasic,
    mcpFull,
    readConversations,
    readActions,
    writeActions,
    readEvents,
    writeEvents,
    readContacts,
    writeContacts,
    readJobs,
    writeJobs,
    readInboundAgents,
    readSms,
    writeSms,
    readProfile,
    writeProfile,
    readCredits,
    aiChat,
    writeCalls,
};

// Every scope, in catalogue order.
const std::vector<APIKeyScope>& allAPIKeyScopes();
QString wireValue(APIKeyScope scope);
std::optional<APIKeyScope> apiKeyScopeFromWire(const QString& wire);
QString scopeLabel(APIKeyScope scope, const AppLocalizations& t);
// The short form for one-line lists; the full label where there is none.
QString scopeListLabel(APIKeyScope scope, const AppLocalizations& t);
// Known values by their list labels, others as they are, joined by the separator.
QString friendlyScopeList(const QStringList& wireValues, const AppLocalizations& t);

struct APIKeyScopeGroup {
    QString title;
    std::optional<QString> subtitle;
    std::vector<APIKeyScope> scopes;
};
// The ten groups of the key form; the two text-message scopes are in none.
std::vector<APIKeyScopeGroup> apiKeyScopeGroups(const AppLocalizations& t);
bool inAnyScopeGroup(const QString& wire);

// Days until a new key expires; 0 never.
struct APIKeyExpiry {
    int days = 0;
    static const std::vector<APIKeyExpiry>& choices();
    QString label(const AppLocalizations& t) const;
    bool operator==(const APIKeyExpiry&) const = default;
};

struct APIKey {
    QString id;
    QString prefix;
    QString name;
    QStringList scopes;
    bool conditionalScopeEdit = false;
    QDateTime created;
    std::optional<QDateTime> lastUsed;
    std::optional<QDateTime> expires;
    std::optional<QDateTime> revoked;

    // Throws JsonTypeError for a wrong kind under "id", "prefix", "name" or "scopes".
    // A missing or unreadable creation time reads as now.
    static APIKey fromJson(const Json& json, const QDateTime& now);
    bool isExpired() const;
    bool isActive() const { return !revoked && !isExpired(); }
    bool operator==(const APIKey&) const = default;
};

struct OAuthGrant {
    QString clientId;
    QString clientName;
    QStringList scopes;
    QDateTime granted;
    std::optional<QDateTime> lastSeen;
    qint64 activeCount = 0;
    bool smsOnly = false;

    // Throws JsonTypeError for a wrong kind, a non-integer "active_count" included.
    static OAuthGrant fromJson(const Json& json, const QDateTime& now);
    // The client name, or its id when the name is empty.
    QString displayName() const { return clientName.isEmpty() ? clientId : clientName; }
    bool operator==(const OAuthGrant&) const = default;
};

// The list under key ([] when absent or null); a FormatException when it is
// no list or an element no object.
const Json& answerObjectList(const Json& answer, const char* key, const QString& what);

// "keys" of GET "/auth/api-keys": unrevoked keys (expired ones too) first,
// newest first within each part.
std::vector<APIKey> apiKeysFromJson(const Json& answer);
// "grants" of GET "/auth/oauth-grants", most recently seen (else granted) first.
std::vector<OAuthGrant> oauthGrantsFromJson(const Json& answer);

extern const AutoDisposing<FutureProvider<std::vector<APIKey>>> apiKeysProvider;
extern const AutoDisposing<FutureProvider<std::vector<OAuthGrant>>> oauthGrantsProvider;

} // namespace velquin

Q_DECLARE_METATYPE(velquin::APIKey)
