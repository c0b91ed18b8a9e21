/*
 * Keeps the contact book in memory and in the preferences, and answers number look-ups and
 * searches from it. A load starts on creation: it reads the user id, clears lists stored for
 * another user, then reads the device list and after it the server list. The merges wait for that
 * load, so it cannot overwrite what they bring. Each change copies the current state, alters the
 * copy and publishes it whole, so a reader never sees a half-changed book. After a dispose, the
 * merges, setVersion and the stamp setter write nothing.
 */
#include "core/services/contacts_cache_service.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/user_scoped_providers.h"
#include "core/i18n/locale_provider.h"
#include "core/logging/dev_log.h"
#include "core/models/auth_token_response.h"
#include "core/providers/app_providers.h"
#include "core/services/phone_number_service.h"
#include "core/utils/clock.h"
#include "l10n/app_localizations.h"

#include <QCryptographicHash>

#include <algorithm>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("ContactsCache");

void log(const QString& message) {
    devLog(message, kTag);
}

// A contact without an id cannot be updated or removed later: never stored.
bool keyless(const ServerContact& contact) {
    if (!contact.contactId.isEmpty())
        return false;
    log(QStringLiteral("Skipped a server contact without an id"));
    return true;
}

// The mark in the preferences is the SHA-256 of the user id in hex, so it can be compared without
// storing the id itself. Nobody signed in gives the empty text.
QString ownerOf(const std::optional<QString>& userId) {
    if (!userId || userId->isEmpty()) {
        return QString();
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(userId->toUtf8(), QCryptographicHash::Sha256).toHex());
}

// All or nothing: the first entry that cannot be read throws, and the loaders then drop the whole
// stored list.
CachedContactList parseList(const QString& text) {
    const Json json = Json::parse(text.toStdString());
    if (!json.is_array()) {
        throw JsonTypeError("the stored contacts are not a JSON list");
    }
    CachedContactList list;
    list.reserve(static_cast<qsizetype>(json.size()));
    for (const Json& item : json) {
        list.append(std::make_shared<const CachedContact>(CachedContact::fromJson(item)));
    }
    return list;
}

// JSON string escaping of one text. The list is written as text straight
// away: going through UTF-8 cost a copy of every field and of the whole list.
void appendJsonText(QString& out, const QString& text) {
    out += QLatin1Char('"');
    // Most texts need no escaping and are appended as they are. Surrogates take the slow way too,
    // because only the conversion to UTF-8 deals with an unpaired one.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('"') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.isSurrogate();
    });
    if (plain) {
        out += text;
        out += QLatin1Char('"');
        return;
    }
    // Through UTF-8 as before, which also turns a lone surrogate into U+FFFD.
    std::string escaped;
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            escaped += "\\u00";
            escaped += hex[u >> 4];
            escaped += hex[u & 0xF];
        } else {
            escaped += c;
        }
    }
    out += QString::fromStdString(escaped);
    out += QLatin1Char('"');
}

void appendJsonTexts(QString& out, const QStringList& texts) {
    out += QLatin1Char('[');
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            out += QLatin1Char(',');
        }
        appendJsonText(out, texts[i]);
    }
    out += QLatin1Char(']');
}

// The same document as CachedContact::toJson of every contact, written
// straight to text: a merge of thousands of contacts must not build a DOM.
// Stored as UTF-8: a book of thousands is a megabyte as UTF-16.
QByteArray encodeList(const CachedContactList& list) {
    // The keys below are written by hand and must stay the ones CachedContact::fromJson reads; a
    // field added to the contact has to be added here as well. The reserve of 200 characters a
    // contact is only a guess that saves regrowing.
    QString out;
    out.reserve(list.size() * 200);
    out += QLatin1Char('[');
    bool first = true;
    for (const auto& c : list) {
        out += QLatin1String(first ? "{\"id\":" : ",{\"id\":");
        first = false;
        appendJsonText(out, c->id);
        out += QLatin1String(",\"displayName\":");
        appendJsonText(out, c->displayName);
        out += QLatin1String(",\"phoneNumbers\":");
        appendJsonTexts(out, c->phoneNumbers);
        out += QLatin1String(",\"originalPhoneNumbers\":");
        appendJsonTexts(out, c->originalPhoneNumbers);
        out += QLatin1String(",\"emails\":");
        appendJsonTexts(out, c->emails);
        out += QLatin1String(",\"photoUrl\":");
        if (c->photoUrl) {
            appendJsonText(out, *c->photoUrl);
        } else {
            out += QLatin1String("null");
        }
        out += QLatin1String(c->isFromServer ? ",\"isFromServer\":true,\"source\":"
                                             : ",\"isFromServer\":false,\"source\":");
        appendJsonText(out, c->source);
        out += QLatin1Char('}');
    }
    out += QLatin1Char(']');
    // The conversion sizes its bytes for the worst case.
    QByteArray bytes = out.toUtf8();
    bytes.squeeze();
    return bytes;
}

std::optional<QDateTime> storedMillis(const PreferencesStore& prefs, const QString& key) {
    const auto ms = prefs.getInt(key);
    if (!ms) {
        return std::nullopt;
    }
    return QDateTime::fromMSecsSinceEpoch(*ms);
}

// An unreadable time counts as none, and needsServerSync then asks for a sync.
std::optional<QDateTime> storedIsoTime(const PreferencesStore& prefs, const QString& key) {
    const auto text = prefs.getString(key);
    if (!text) {
        return std::nullopt;
    }
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

// Milliseconds are kept on purpose. If a stamp ending in .250 were stored without them, it would
// read back as .000, and the same stamp from the server would look newer after each start.
QString isoText(const QDateTime& time) {
    return time.toString(Qt::ISODateWithMs);
}

QString errorType(const std::exception& e) {
    return LogError::of(e).type;
}

// Keeps value alive until a later turn of the event loop (or until context goes).
template <typename T> void releaseLater(QObject* context, std::shared_ptr<T> value) {
    // The queued call holds a reference of its own, so the value lives on after the caller lets
    // go. Without a context nothing is queued and the value goes with this call.
    if (context) {
        QMetaObject::invokeMethod(
            context, [value] { (void)value; }, Qt::QueuedConnection);
    }
}

// The phone keys of the device contacts: what a merge starts its phone index from.
ContactIndex devicePhoneIndex(const CachedContactList& contacts) {
    ContactIndex phones;
    // The e-mail index of the state is made from server contacts alone, so the addresses found
    // here are thrown away.
    ContactIndex ignored;
    for (const auto& c : contacts) {
        indexCachedContact(c, phones, ignored, nullptr);
    }
    return phones;
}

} // namespace

ContactsCacheService::ContactsCacheService(std::shared_ptr<PreferencesStore> preferences,
                                           UserIdSource currentUserId)
    : StateNotifier(ContactsCacheState{}), preferences_(std::move(preferences)),
      currentUserId_(std::move(currentUserId)) {}

std::shared_ptr<ContactsCacheService>
ContactsCacheService::create(std::shared_ptr<PreferencesStore> preferences, UserIdSource currentUserId) {
    // The load takes a weak pointer, which exists only once the shared one does; that is why it
    // starts here and not in the constructor.
    auto service = std::make_shared<ContactsCacheService>(std::move(preferences), std::move(currentUserId));
    // Runs on; the task frees itself when the load ends.
    load(service);
    return service;
}

// Static and given only a weak pointer, so a slow user id read does not keep a dropped service
// alive. The source is copied out and the strong pointer released before the wait.
QCoro::Task<void> ContactsCacheService::load(std::weak_ptr<ContactsCacheService> weak) {
    std::optional<QString> userId;
    UserIdSource source;
    if (auto self = weak.lock()) {
        source = self->currentUserId_;
    }
    if (source) {
        try {
            // A read that throws leaves the user id empty, and the load goes on as if nobody were
            // signed in.
            userId = co_await source();
        } catch (const std::exception& e) {
            devWarn(QStringLiteral("Could not read the signed-in user for the contacts cache"), kTag,
                    LogError::of(e));
        }
    }
    // The service may have gone during the wait, so it is locked again, this time until the end of
    // the load.
    auto self = weak.lock();
    if (!self) {
        co_return;
    }
    if (self->mounted()) {
        // The owner check must come before any list is read, or one user would see the contacts of
        // another.
        self->claimStoredCache(userId);
        self->loadDeviceCache();
    }
    // Waiters resume either way; after a dispose they find the service unmounted.
    self->finishLoad();
}

void ContactsCacheService::claimStoredCache(const std::optional<QString>& userId) {
    const QString owner = ownerOf(userId);
    // A missing mark equals the empty one, so a new store with nobody signed in matches and
    // nothing is written.
    if (preferences_->getString(ownerKey).value_or(QString()) == owner) {
        return;
    }
    // The old lists go before the new mark is written. If the process stops in between, the old
    // mark is still there and the next load clears again; the other order could leave foreign
    // lists under the new mark.
    for (const QString& key : {deviceCacheKey, deviceLastSyncKey, serverCacheKey, serverLastSyncKey,
                               serverLastUpdatedKey, versionKey}) {
        preferences_->remove(key);
    }
    preferences_->setValue(ownerKey, owner);
    log(QStringLiteral("Stored contacts belong to another account - cleared"));
}

// Each of the three outcomes, no list, a good one or a damaged one, marks the state as loaded, so
// the interface does not wait for ever. Only the first two go on to the server list.
void ContactsCacheService::loadDeviceCache() {
    try {
        const auto stored = preferences_->getString(deviceCacheKey);
        const auto lastSync = storedMillis(*preferences_, deviceLastSyncKey);
        if (!stored) {
            ContactsCacheState next = state();
            next.isLoaded = true;
            setState(std::move(next));
            log(QStringLiteral("No contacts cache found"));
        } else {
            ContactsCacheState next;
            next.contacts = parseList(*stored);
            next.phoneToContact = devicePhoneIndex(next.contacts);
            next.lastSync = lastSync;
            next.isLoaded = true;
            setState(next);
            log(QStringLiteral("Loaded %1 contacts from cache").arg(next.contacts.size()));
        }
    } catch (const std::exception& e) {
        // Dropped so that the next start reads the server cache and syncs again.
        preferences_->remove(deviceCacheKey);
        preferences_->remove(deviceLastSyncKey);
        log(QStringLiteral("Error loading contacts cache: ") + errorType(e));
        ContactsCacheState next = state();
        next.isLoaded = true;
        setState(std::move(next));
        return;
    }
    loadServerCache();
}

void ContactsCacheService::loadServerCache() {
    try {
        const auto stored = preferences_->getString(serverCacheKey);
        if (!stored) {
            return;
        }
        const CachedContactList list = parseList(*stored);
        // Starts from the state that loadDeviceCache has just published, so the phone index
        // already holds the device contacts. A server contact with the same number key replaces
        // the device one.
        ContactsCacheState next = state();
        ContactIndex emails;
        for (const auto& c : list) {
            indexCachedContact(c, next.phoneToContact, emails, nullptr);
        }
        next.serverContacts = list;
        next.emailToContact = emails;
        next.nameIndex = ContactNameIndex(list);
        next.contactsVersion = preferences_->getInt(versionKey).value_or(0);
        next.serverLastSync = storedMillis(*preferences_, serverLastSyncKey);
        next.serverLastUpdated = storedIsoTime(*preferences_, serverLastUpdatedKey);
        const qint64 version = next.contactsVersion;
        // Published only after everything has been read: a throw above leaves the device contacts
        // standing as they were.
        setState(std::move(next));
        log(QStringLiteral("Loaded %1 server contacts from cache (version: %2)")
                .arg(list.size())
                .arg(version));
    } catch (const std::exception& e) {
        // A damaged list is dropped with its sync marks, so the next sync is a full one.
        for (const QString& key : {serverCacheKey, serverLastSyncKey, serverLastUpdatedKey, versionKey}) {
            preferences_->remove(key);
        }
        log(QStringLiteral("Error loading server contacts cache: ") + errorType(e));
    }
}

void ContactsCacheService::finishLoad() {
    // Set before anyone is resumed, so a resumed coroutine that waits again goes straight on
    // instead of queueing after the last wake-up.
    loaded_ = true;
    // Taken out of the member first, because resumed coroutines run inside the loop and can reach
    // the service.
    auto waiters = std::move(loadWaiters_);
    loadWaiters_.clear();
    for (auto h : waiters) {
        h.resume();
    }
}

// Tells whether the caller may go on. After a real wait the answer is false if the service was
// destroyed or unmounted meanwhile. A cache that is already loaded answers true without that
// check, so the writers test mounted() themselves.
QCoro::Task<bool> ContactsCacheService::waitForLoad() {
    if (loaded_) {
        co_return true;
    }
    std::weak_ptr<StateNotifier<ContactsCacheState>> weak = shared_from_this();
    // A small awaitable that parks the coroutine in loadWaiters_ until finishLoad resumes it.
    struct Wait {
        ContactsCacheService* self;
        bool await_ready() const noexcept { return self->loaded_; }
        void await_suspend(std::coroutine_handle<> h) { self->loadWaiters_.push_back(h); }
        void await_resume() const noexcept {}
    };
    co_await Wait{this};
    // The weak pointer is asked first: mounted() reads the object, which may be gone by now.
    co_return !weak.expired() && mounted();
}

QCoro::Task<void> ContactsCacheService::cacheLoaded() {
    co_await waitForLoad();
}

QCoro::Task<void> ContactsCacheService::syncContacts() {
    log(QStringLiteral("Contacts not supported on this platform - skipping sync"));
    // Even a skipped sync marks the state as loaded, so that nothing waits for device contacts
    // that will not come.
    if (!state().isLoaded) {
        ContactsCacheState next = state();
        next.isLoaded = true;
        setState(std::move(next));
    }
    co_return;
}

// Replaces the whole server list: a contact that is not among the given ones is gone afterwards,
// and an empty vector empties the list.
QCoro::Task<void> ContactsCacheService::mergeServerContacts(std::vector<ServerContact> contacts,
                                                            std::optional<QDateTime> lastUpdated) {
    // Holds the service for the rest of the coroutine, since the caller may drop its pointer
    // during the wait.
    auto keep = shared_from_this();
    if (!co_await waitForLoad()) {
        co_return;
    }
    log(QStringLiteral("Merging %1 server contacts").arg(contacts.size()));
    CachedContactList list;
    list.reserve(static_cast<qsizetype>(contacts.size()));
    for (const ServerContact& contact : contacts) {
        if (keyless(contact))
            continue;
        list.append(std::make_shared<const CachedContact>(CachedContact::fromServerContact(contact)));
    }
    // The fetched pages go with the previous book, not at the end of this call.
    releaseLater(scope(), std::make_shared<std::vector<ServerContact>>(std::move(contacts)));
    applyServerList(list, lastUpdated);
}

QCoro::Task<void> ContactsCacheService::mergeUpdatedContacts(std::vector<ServerContact> changes,
                                                             std::optional<QDateTime> lastUpdated) {
    auto keep = shared_from_this();
    if (!co_await waitForLoad()) {
        co_return;
    }
    // Unlike a full merge, no changes here means the book stays as it is; only the server's time
    // stamp moves on, without rewriting the list.
    if (changes.empty()) {
        if (lastUpdated) {
            setServerLastUpdated(*lastUpdated);
        }
        co_return;
    }
    log(QStringLiteral("Incremental merge: %1 updated contacts").arg(changes.size()));
    // An ordered map id -> contact: a changed id keeps its place, a new one goes last.
    // A removed entry leaves a hole, dropped at the end.
    CachedContactList list = state().serverContacts;
    // From id to place in the list. Take A, B, C with a new version of A, a deletion of B and a
    // new D: the list becomes A', hole, C, D and ends as A', C, D.
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < list.size(); ++i) {
        position.insert(list[i]->id, i);
    }
    for (const ServerContact& change : changes) {
        if (keyless(change))
            continue;
        const QString& id = change.contactId;
        const auto it = position.constFind(id);
        if (change.deletedAt) {
            if (it != position.constEnd()) {
                // A hole rather than a removal, because removing would shift the later entries and
                // make their stored positions wrong.
                list[*it] = nullptr;
                // Forgotten here, so if the same id comes again later in the changes it is
                // appended as a new contact.
                position.erase(it);
            }
            continue;
        }
        auto contact = std::make_shared<const CachedContact>(CachedContact::fromServerContact(change));
        if (it != position.constEnd()) {
            list[*it] = contact;
        } else {
            position.insert(id, list.size());
            list.append(contact);
        }
    }
    list.removeIf([](const CachedContactPtr& c) { return !c; });
    applyServerList(list, lastUpdated);
    log(QStringLiteral("Incremental merge complete: %1 total contacts").arg(list.size()));
}

// The common end of both merges: it rebuilds the indexes, stores the list and publishes the new
// state.
void ContactsCacheService::applyServerList(const CachedContactList& list,
                                           const std::optional<QDateTime>& lastUpdated) {
    if (!mounted()) {
        return; // a cache of a signed-out user writes nothing
    }
    // Rebuilt from the device contacts rather than copied, so a contact that
    // left the list no longer names its numbers.
    ContactIndex phones = devicePhoneIndex(state().contacts);
    ContactIndex emails;
    phones.reserve(phones.size() + list.size() * 2);
    emails.reserve(list.size());
    // Server contacts are indexed after the device ones and so win a shared number, as they do on
    // a load.
    for (const auto& c : list) {
        indexCachedContact(c, phones, emails, nullptr);
    }
    const QDateTime now = Clock::instance().now();
    preferences_->setValue(serverCacheKey, encodeList(list));
    preferences_->setValue(serverLastSyncKey, now.toMSecsSinceEpoch());
    // Without a new stamp the old one stays, in the store here and in the state below.
    if (lastUpdated) {
        preferences_->setValue(serverLastUpdatedKey, isoText(*lastUpdated));
    }
    ContactsCacheState next = state();
    next.serverContacts = list;
    next.phoneToContact = phones;
    next.emailToContact = emails;
    next.nameIndex = ContactNameIndex(list);
    // Local time, as storedMillis gives it back on the next start.
    next.serverLastSync = now.toLocalTime();
    if (lastUpdated) {
        next.serverLastUpdated = lastUpdated;
    }
    const qsizetype emailCount = emails.size();
    // Freeing the previous book's indexes and contacts is a third of a merge
    // of thousands: it waits for a later turn of the event loop, after the
    // new state is out.
    releaseLater(scope(), std::make_shared<ContactsCacheState>(state()));
    setState(std::move(next));
    log(QStringLiteral("Server contacts merged: %1 contacts, %2 emails indexed")
            .arg(list.size())
            .arg(emailCount));
}

// The common end of the single-contact edits. The sync time and the server's stamp stay untouched,
// so an edit does not pass for a sync; without a version the old one is kept.
void ContactsCacheService::setIndexed(CachedContactList list, ContactIndex phones, ContactIndex emails,
                                      std::optional<qint64> version) {
    ContactsCacheState next = state();
    next.serverContacts = list;
    next.phoneToContact = std::move(phones);
    next.emailToContact = std::move(emails);
    if (version) {
        next.contactsVersion = *version;
    }
    setState(std::move(next));
    saveServerList(list, version);
}

void ContactsCacheService::saveServerList(const CachedContactList& list, std::optional<qint64> version) {
    // By now the store may carry another user's mark, so a disposed cache must not write its list
    // there.
    if (!mounted()) {
        return;
    }
    preferences_->setValue(serverCacheKey, encodeList(list));
    if (version) {
        preferences_->setValue(versionKey, *version);
    }
}

// For a contact that is new to the list: its id is not looked up, and it goes to the end.
void ContactsCacheService::addServerContact(const ServerContact& contact, std::optional<qint64> version) {
    if (keyless(contact))
        return;
    auto c = std::make_shared<const CachedContact>(CachedContact::fromServerContact(contact));
    CachedContactList list = state().serverContacts;
    list.append(c);
    // Qt containers share data until written to, so the insert below changes these copies and
    // leaves the published state alone.
    ContactIndex phones = state().phoneToContact;
    ContactIndex emails = state().emailToContact;
    indexCachedContact(c, phones, emails, nullptr);
    setIndexed(std::move(list), std::move(phones), std::move(emails), version);
}

void ContactsCacheService::updateServerContact(const ServerContact& contact, std::optional<qint64> version) {
    if (keyless(contact))
        return;
    auto c = std::make_shared<const CachedContact>(CachedContact::fromServerContact(contact));
    CachedContactList list = state().serverContacts;
    for (auto& existing : list) {
        if (existing->id == c->id) {
            // The pointer is swapped instead of the contact being edited: contacts are shared and
            // constant, and earlier states still hold the old one.
            existing = c;
        }
    }
    ContactIndex phones = state().phoneToContact;
    ContactIndex emails = state().emailToContact;
    indexCachedContact(c, phones, emails, nullptr);
    setIndexed(std::move(list), std::move(phones), std::move(emails), version);
}

void ContactsCacheService::removeServerContact(const QString& contactId, std::optional<qint64> version) {
    CachedContactList list = state().serverContacts;
    list.removeIf([&contactId](const CachedContactPtr& c) { return c->id == contactId; });
    ContactIndex phones = state().phoneToContact;
    ContactIndex emails = state().emailToContact;
    // The indexes do not know which keys belong to a contact, so every entry is checked by the id
    // it points to. A contact with two numbers can have two entries here.
    phones.removeIf([&contactId](const auto& entry) { return entry.value()->id == contactId; });
    emails.removeIf([&contactId](const auto& entry) { return entry.value()->id == contactId; });
    setIndexed(std::move(list), std::move(phones), std::move(emails), version);
}

// Always gives something to show; only a hit carries a contact id, and only an empty number is
// flagged as unknown.
ContactLookupResult ContactsCacheService::lookupByPhone(const QString& number) const {
    if (number.isEmpty()) {
        return {currentAppLocalizations().dashboardCalendarEventDetailSheetUnknownOrganizer(), std::nullopt,
                std::nullopt, true};
    }
    const auto key = contactPhoneKey(number);
    // Fewer than 7 digits, such as 911, are shown exactly as given, without formatting and without
    // a look-up.
    if (!key) {
        return {number, number, std::nullopt, false};
    }
    const auto it = state().phoneToContact.constFind(*key);
    if (it != state().phoneToContact.constEnd()) {
        const CachedContact& c = **it;
        // The contact's first number as received, which need not be the one asked for: a look-up
        // by its second number shows the first too.
        const QString shown = c.originalPhoneNumbers.isEmpty() ? number : c.originalPhoneNumbers.first();
        return {c.displayName, shown, c.id, false};
    }
    const QString formatted = PhoneNumberService::formatForDisplay(number);
    return {formatted, formatted, std::nullopt, false};
}

// Returns at most ten contacts, name matches first and number matches after them, with each id
// once.
CachedContactList ContactsCacheService::searchByNameOrPhone(const QString& query) const {
    if (query.isEmpty()) {
        return {};
    }
    constexpr qsizetype limit = 10;
    const QString q = query.toLower().trimmed();
    const QString digits = PhoneNumberService::digitsOf(query);
    CachedContactList results;
    QHash<QString, qsizetype> position;
    auto add = [&](const CachedContactPtr& c) {
        const auto it = position.constFind(c->id);
        if (it != position.constEnd()) {
            // The same id can be in both groups. Device contacts are walked first, so the server's
            // version takes over the place and the count does not grow.
            results[*it] = c;
        } else {
            position.insert(c->id, results.size());
            results.append(c);
        }
    };
    const CachedContactList* groups[] = {&state().contacts, &state().serverContacts};
    for (const auto* group : groups) {
        for (const auto& c : *group) {
            // Leaves only the inner loop, but the next group then stops at its first contact for
            // the same reason.
            if (results.size() >= limit) {
                break;
            }
            if (c->displayName.toLower().contains(q)) {
                add(c);
            }
        }
    }
    // Shorter runs of digits would match far too many numbers: "55" searches names only, while
    // "555" also finds 12125550199, since the digits may stand anywhere in the number.
    if (digits.size() >= 3 && results.size() < limit) {
        for (const auto* group : groups) {
            for (const auto& c : *group) {
                if (results.size() >= limit) {
                    break;
                }
                // Already found by name, so it keeps its place and is not listed again.
                if (position.contains(c->id)) {
                    continue;
                }
                for (const QString& number : c->phoneNumbers) {
                    if (number.contains(digits)) {
                        add(c);
                        // One matching number is enough for a contact.
                        break;
                    }
                }
            }
        }
    }
    return results;
}

void ContactsCacheService::setVersion(qint64 version) {
    if (!mounted()) {
        return;
    }
    ContactsCacheState next = state();
    next.contactsVersion = version;
    setState(std::move(next));
    preferences_->setValue(versionKey, version);
}

// No time from the server means there is nothing to compare, so no sync. No stored time asks for
// one. Otherwise only a later time does: with 10:00 stored, 10:05 gives true and 10:00 gives
// false.
bool ContactsCacheService::needsServerSync(const std::optional<QDateTime>& serverUpdated) const {
    if (!serverUpdated) {
        return false;
    }
    if (!state().serverLastUpdated) {
        return true;
    }
    return *serverUpdated > *state().serverLastUpdated;
}

// Stored as well as published, so the next start compares against this time too.
void ContactsCacheService::setServerLastUpdated(const QDateTime& time) {
    if (!mounted()) {
        return;
    }
    preferences_->setValue(serverLastUpdatedKey, isoText(time));
    ContactsCacheState next = state();
    next.serverLastUpdated = time;
    setState(std::move(next));
    log(QStringLiteral("Server last updated: ") + isoText(time));
}

const StateNotifierProvider<ContactsCacheService>
    contactsCacheProvider(QStringLiteral("contactsCacheProvider"), [](Ref& ref) {
        // The source lambda holds the tokens themselves, because it runs during the load and must
        // not depend on the Ref of this call.
        std::shared_ptr<AuthTokens> tokens = ref.read(authTokensProvider);
        return ContactsCacheService::create(ref.read(preferencesProvider),
                                            [tokens]() { return tokens->getUserId(); });
    });

// There are no device contacts to ask for on this platform, so the answer is a fixed no.
const FutureProvider<bool> contactsPermissionProvider(QStringLiteral("contactsPermissionProvider"),
                                                      [](Ref&) -> QCoro::Task<bool> { co_return false; });

namespace {
// Lists the provider among those tied to a user, so that a reset of the user's values covers this
// cache. It must stand below the provider, since the objects of one source file are made in the
// order of their definition.
const UserScopedRegistration contactsCacheIsUserScoped(contactsCacheProvider);
}

} // namespace velquin
