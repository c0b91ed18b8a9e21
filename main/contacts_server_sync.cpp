/*
 * Brings the local contacts cache in step with the server in two coroutines: a start-up sync that
 * uploads, probes and then fetches if needed, and a refresh driven by a version the caller already
 * knows. Both wait for the cache to load, fetch pages through fetchAllPages, merge them and record
 * the version last. Sign-out is handled by an exception: ensureCurrent throws once the cache is
 * unmounted, and each coroutine catches that apart from real errors. Neither lets an exception
 * reach its caller; the outcome is only logged.
 */
#include "main/contacts_server_sync.h"

#include "core/api/api_client.h"
#include "core/logging/dev_log.h"
#include "core/models/server_contact.h"
#include "core/services/contact_pages.h"
#include "core/services/contact_upload_service.h"
#include "core/services/contacts_cache_service.h"
#include "core/utils/clock.h"

#include <vector>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("Main");

// Gives no time when the field is missing, so callers must handle an empty result.
std::optional<QDateTime> lastUpdatedOf(const Json& page) {
    const auto text = wire::textAt(page, "last_updated");
    return text ? wire::utcDateTime(*text) : std::nullopt;
}

// Thrown when the cache's user signed out mid-way: the rest of the sync is theirs, not the next user's.
struct SyncOutlived {};

// Call this after a co_await and before using the cache again: the user may sign out while the
// coroutine is suspended, and the shared pointer alone keeps the object alive but not current.
void ensureCurrent(const std::shared_ptr<ContactsCacheService>& cache) {
    if (!cache->mounted()) {
        throw SyncOutlived{};
    }
}

QCoro::Task<ContactPages> fetchAllPages(std::shared_ptr<ApiClient> api,
                                        std::shared_ptr<ContactsCacheService> cache,
                                        std::optional<QDateTime> since) {
    // The lambda holds its own shared pointer, so the cache outlives the fetch. A SyncOutlived
    // thrown by it is meant for the handlers in the two coroutines below.
    return fetchAllContactPages(std::move(api), since, [cache] { ensureCurrent(cache); });
}

} // namespace

qint64 truncatedNumberAt(const Json& data, const char* key, qint64 fallback) {
    const Json* value = wire::find(data, key);
    if (!value || !value->is_number()) {
        return fallback;
    }
    if (value->is_number_integer()) {
        return value->get<qint64>();
    }
    const double d = value->get<double>();
    // Written as a negated range so that NaN, for which both comparisons are false, also takes the
    // fallback. The bounds sit just inside the qint64 range, because casting a double beyond it is
    // undefined. 7.9 gives 7 and -7.9 gives -7.
    if (!(d > -9.0e18 && d < 9.0e18)) {
        return fallback;
    }
    return static_cast<qint64>(d);
}

QCoro::Task<void> syncContactsWithServer(ProviderContainer* container) {
    try {
        // The container is used only before the first co_await; from then on the coroutine works
        // with the shared pointers it holds.
        std::shared_ptr<ApiClient> api = container->read(apiClientProvider);
        std::shared_ptr<ContactUploadService> upload = container->read(contactUploadServiceProvider);
        std::shared_ptr<ContactsCacheService> cache = contactsCacheProvider.notifier(*container);

        const SyncResult result = co_await upload->syncContactsToServer();
        devLog(QStringLiteral("Contact upload complete"), kTag,
               {.payload = {{QStringLiteral("result"), result.toString()}}});
        co_await cache->cacheLoaded();
        ensureCurrent(cache);
        // A copy, so the choice between full and incremental rests on one snapshot even if the
        // cache changes during later awaits.
        const ContactsCacheState state = cache->state();

        const QDateTime now = Clock::instance().now();
        // Whole hours by integer division: 86399 seconds give 23 and stay incremental, 86400 give
        // 24 and force a full sync.
        const bool needsFullSync = !state.serverLastSync || state.serverLastSync->secsTo(now) / 3600 > 23;
        // A recent sync is not enough: without a time stamp to ask from, or with no cached
        // contacts to merge into, everything is fetched.
        const bool incremental =
            !needsFullSync && state.serverLastUpdated.has_value() && !state.serverContacts.isEmpty();
        devLog(
            QStringLiteral("Contact fetch starting"), kTag,
            {.payload = {{QStringLiteral("incremental"), incremental},
                         {QStringLiteral("needsFullSync"), needsFullSync},
                         {QStringLiteral("cachedCount"), static_cast<int>(state.serverContacts.size())},
                         {QStringLiteral("lastUpdate"),
                          state.serverLastUpdated ? QVariant(state.serverLastUpdated->toString(Qt::ISODate))
                                                  : QVariant()}}});

        const Json probe = co_await api->getContacts(1);
        ensureCurrent(cache);
        // Read before the pages are fetched, so a change that lands on the server during the fetch
        // is not recorded as already seen.
        const qint64 version = truncatedNumberAt(probe, "version");
        if (!needsFullSync && !cache->isVersionBehind(version) &&
            !cache->needsServerSync(lastUpdatedOf(probe))) {
            devLog(QStringLiteral("Server contacts up to date (version: ") + QString::number(version) +
                       QStringLiteral(")"),
                   kTag);
            co_return;
        }

        // Chosen before the co_await: GCC 12 destroys a ?: result inside it twice.
        std::optional<QDateTime> since;
        if (incremental) {
            since = state.serverLastUpdated;
        }
        ContactPages pages = co_await fetchAllPages(api, cache, since);
        // Only an incremental fetch may stop here on an empty result. An empty full fetch still
        // goes to mergeServerContacts.
        if (incremental && pages.contacts.empty()) {
            devLog(QStringLiteral("No new contacts from server (incremental sync)"), kTag);
            if (pages.lastUpdated) {
                cache->setServerLastUpdated(*pages.lastUpdated);
            }
            cache->setVersion(version);
            co_return;
        }
        // Counted before the vector is moved into the merge.
        const int count = static_cast<int>(pages.contacts.size());
        if (incremental) {
            co_await cache->mergeUpdatedContacts(std::move(pages.contacts), pages.lastUpdated);
            devLog(QStringLiteral("Incremental sync complete"), kTag,
                   {.payload = {{QStringLiteral("mergedCount"), count}}});
        } else {
            co_await cache->mergeServerContacts(std::move(pages.contacts), pages.lastUpdated);
            devLog(QStringLiteral("Full sync complete"), kTag,
                   {.payload = {{QStringLiteral("contactCount"), count}}});
        }
        // Reached only after a merge that did not throw, so a failed sync leaves the recorded
        // version alone.
        cache->setVersion(version);
    } catch (const SyncOutlived&) {
        devLog(QStringLiteral("Contact server sync stopped: the user signed out"), kTag);
    } catch (...) {
        devError(QStringLiteral("Contact server sync failed"), kTag, LogError::of(std::current_exception()));
    }
}

QCoro::Task<void> refreshServerContacts(ProviderContainer* container, qint64 version) {
    try {
        std::shared_ptr<ApiClient> api = container->read(apiClientProvider);
        std::shared_ptr<ContactsCacheService> cache = contactsCacheProvider.notifier(*container);
        co_await cache->cacheLoaded();
        ensureCurrent(cache);
        // Empty when no server time is stored, in which case the fetch has no lower limit.
        const std::optional<QDateTime> since = cache->state().serverLastUpdated;
        ContactPages pages = co_await fetchAllPages(api, cache, since);
        const int count = static_cast<int>(pages.contacts.size());
        if (count > 0) {
            co_await cache->mergeUpdatedContacts(std::move(pages.contacts), pages.lastUpdated);
        }
        // Recorded even when no contacts came back; a fetch or merge that throws skips it.
        cache->setVersion(version);
        devLog(QStringLiteral("Refreshed server contacts from SSE"), kTag,
               {.payload = {{QStringLiteral("count"), count}, {QStringLiteral("version"), version}}});
    } catch (const SyncOutlived&) {
        devLog(QStringLiteral("Contact refresh stopped: the user signed out"), kTag);
    } catch (...) {
        devError(QStringLiteral("Failed to refresh server contacts"), kTag,
                 LogError::of(std::current_exception()));
    }
}

} // namespace velquin
