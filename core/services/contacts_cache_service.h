#pragma once

#include "core/models/server_contact.h"
#include "core/providers/provider_container.h"
#include "core/services/contacts_cache_models.h"
#include "core/storage/preferences.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

// The user's server address book in memory and in the preferences, indexed so
// that a number becomes a name at once. The stored cache belongs to one
// account: a cache stored for another user is emptied before it is read.
// Once disposed (its user signed out) it writes nothing: the stored keys are
// shared by every instance.
class ContactsCacheService : public StateNotifier<ContactsCacheState> {
public:
    using UserIdSource = std::function<QCoro::Task<std::optional<QString>>()>;

    // Starts the load of the stored cache at once.
    static std::shared_ptr<ContactsCacheService> create(std::shared_ptr<PreferencesStore> preferences,
                                                        UserIdSource currentUserId);

    // Completes when the start-up load has finished (also after a failed one).
    QCoro::Task<void> cacheLoaded();
    // Device contacts are not available on this platform.
    QCoro::Task<void> syncContacts();
    // The merges wait for the start-up load, so a stored cache never overwrites them.
    QCoro::Task<void> mergeServerContacts(std::vector<ServerContact> contacts,
                                          std::optional<QDateTime> lastUpdated);
    QCoro::Task<void> mergeUpdatedContacts(std::vector<ServerContact> changes,
                                           std::optional<QDateTime> lastUpdated);
    void addServerContact(const ServerContact& contact, std::optional<qint64> version);
    void updateServerContact(const ServerContact& contact, std::optional<qint64> version);
    void removeServerContact(const QString& contactId, std::optional<qint64> version);

    ContactLookupResult lookupByPhone(const QString& number) const;
    // Up to 10 contacts, name matches first.
    CachedContactList searchByNameOrPhone(const QString& query) const;

    void setVersion(qint64 version);
    bool isVersionBehind(qint64 version) const { return state().contactsVersion < version; }
    bool needsServerSync(const std::optional<QDateTime>& serverUpdated) const;
    void setServerLastUpdated(const QDateTime& time);

    static inline const QString deviceCacheKey = QStringLiteral("contacts_cache_v2");
    static inline const QString deviceLastSyncKey = QStringLiteral("contacts_cache_last_sync");
    static inline const QString serverCacheKey = QStringLiteral("contacts_server_cache_v1");
    static inline const QString serverLastSyncKey = QStringLiteral("contacts_server_last_sync");
    static inline const QString serverLastUpdatedKey = QStringLiteral("contacts_server_last_updated");
    static inline const QString versionKey = QStringLiteral("contacts_version");
    // SHA-256 of the user id the stored cache was written for.
    static inline const QString ownerKey = QStringLiteral("contacts_cache_owner");

    ContactsCacheService(std::shared_ptr<PreferencesStore> preferences, UserIdSource currentUserId);

private:
    static QCoro::Task<void> load(std::weak_ptr<ContactsCacheService> weak);
    void claimStoredCache(const std::optional<QString>& userId);
    void loadDeviceCache();
    void loadServerCache();
    void finishLoad();
    QCoro::Task<bool> waitForLoad();
    void applyServerList(const CachedContactList& list, const std::optional<QDateTime>& lastUpdated);
    void saveServerList(const CachedContactList& list, std::optional<qint64> version);
    void setIndexed(CachedContactList list, ContactIndex phones, ContactIndex emails,
                    std::optional<qint64> version);

    std::shared_ptr<PreferencesStore> preferences_;
    UserIdSource currentUserId_;
    bool loaded_ = false;
    std::vector<std::coroutine_handle<>> loadWaiters_;
};

extern const StateNotifierProvider<ContactsCacheService> contactsCacheProvider;

// Whether the device's address book may be read. Desktop Linux gives
// applications no address book, so it is always false.
extern const FutureProvider<bool> contactsPermissionProvider;

} // namespace velquin
