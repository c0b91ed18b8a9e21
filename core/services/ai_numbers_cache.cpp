/*
 * Keeps a user's AI numbers in memory, mirrors them to the preferences, and answers whether a
 * dialled number is one of them. The provider starts loadFromPrefs as soon as it makes an
 * instance: that finds the user id, claims the stored list for it, and then reads the list. An
 * update that arrives during the load is held in memory and saved once the owner is known. Lookups
 * compare normalised forms that setNumbers prepares beside the entries.
 */
#include "core/services/ai_numbers_cache.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/models/auth_token_response.h"
#include "core/providers/app_providers.h"
#include "core/services/phone_number_service.h"
#include "core/utils/json.h"
#include "core/utils/task_scope.h"

#include <QCryptographicHash>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("AINumbersCache");

// The mark is the SHA-256 of the id as 64 hex digits, so the preferences do not hold the id
// itself. Without a user id the mark is empty.
QString ownerOf(const std::optional<QString>& userId) {
    if (!userId || userId->isEmpty()) {
        return QString();
    }
    return QString::fromLatin1(
        QCryptographicHash::hash(userId->toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A text, with null read as the empty text; another type fails the record.
QString textOrNull(const Json& json, const char* key, bool required) {
    const Json* value = wire::find(json, key);
    if (!value || value->is_null()) {
        // For a required key, null fails just like a missing key; for the others both read as
        // empty. An empty string counts as present either way.
        if (required) {
            throw JsonTypeError(std::string("\"") + key + "\" is missing");
        }
        return QString();
    }
    const auto text = wire::text(value);
    if (!text) {
        throw JsonTypeError(std::string("\"") + key + "\" is not a text");
    }
    return *text;
}

} // namespace

AINumberEntry AINumberEntry::fromJson(const Json& json) {
    wire::requireObject(json, "AI number");
    return {wire::optTextAt(json, "country").value_or(QString()),
            wire::optTextAt(json, "number").value_or(QString()),
            wire::optTextAt(json, "type").value_or(QString()),
            wire::optBooleanAt(json, "is_default").value_or(false)};
}

Json AINumberEntry::toStoredJson() const {
    return Json{
        {"country", sstr(country)}, {"number", sstr(number)}, {"type", sstr(type)}, {"isDefault", isDefault}};
}

AINumberEntry AINumberEntry::fromStoredJson(const Json& json) {
    wire::requireObject(json, "stored AI number");
    AINumberEntry entry;
    entry.country = textOrNull(json, "country", false);
    entry.number = textOrNull(json, "number", true);
    entry.type = textOrNull(json, "type", true);
    entry.isDefault = wire::optBooleanAt(json, "isDefault").value_or(false);
    return entry;
}

std::optional<AINumberEntry> AINumbersData::defaultNumber() const {
    for (const AINumberEntry& entry : numbers) {
        if (entry.isDefault)
            return entry;
    }
    if (numbers.empty())
        return std::nullopt;
    return numbers.front();
}

AINumbersData AINumbersData::fromJson(const Json& json) {
    AINumbersData data;
    const Json* numbers = wire::find(json, "numbers");
    // A missing or malformed list gives no entries, and the loop below skips elements that are not
    // objects: [{...}, 3] yields one entry.
    if (!numbers || !numbers->is_array()) {
        return data;
    }
    for (const Json& item : *numbers) {
        if (item.is_object()) {
            data.numbers.push_back(AINumberEntry::fromJson(item));
        }
    }
    return data;
}

// The region is read once here, so listed and dialled numbers are normalised under the same region
// for as long as the instance lives.
AINumbersCache::AINumbersCache(std::shared_ptr<PreferencesStore> preferences, UserIdSource currentUserId)
    : preferences_(std::move(preferences)), currentUserId_(std::move(currentUserId)),
      region_(PhoneNumberService::defaultRegion()) {}

AINumbersCache::Normalised AINumbersCache::normalise(const QString& number, const QString& region) {
    // Strict: a national number is never turned into "+" and its digits by guessing.
    return {PhoneNumberService::digitsOf(number), PhoneNumberService::e164Of(number, region, true)};
}

// The one place that changes numbers_, because normalised_ must match it index by index;
// getTypeForNumber uses the same index for both.
void AINumbersCache::setNumbers(std::vector<AINumberEntry> numbers) {
    numbers_ = std::move(numbers);
    normalised_.clear();
    normalised_.reserve(numbers_.size());
    for (const AINumberEntry& entry : numbers_) {
        normalised_.push_back(normalise(entry.number, region_));
    }
}

AINumbersCache::~AINumbersCache() {
    *alive_ = false;
    // Waiters only return once resumed; they touch nothing of this.
    auto waiters = std::move(loadWaiters_);
    // A load that outlives the cache returns without calling finishLoad, so calls still waiting on
    // it have to be woken here.
    for (auto h : waiters) {
        h.resume();
    }
}

QCoro::Task<void> AINumbersCache::loadFromPrefs() {
    if (loadState_ == LoadState::done) {
        co_return;
    }
    std::weak_ptr<bool> alive = alive_;
    if (loadState_ == LoadState::running) {
        // Parks later callers until the running load finishes. await_resume touches nothing and
        // the caller returns straight after it, because the cache may be in destruction by then.
        struct Wait {
            AINumbersCache* self;
            bool await_ready() const noexcept { return self->loadState_ == LoadState::done; }
            void await_suspend(std::coroutine_handle<> h) { self->loadWaiters_.push_back(h); }
            void await_resume() const noexcept {}
        };
        co_await Wait{this};
        co_return;
    }
    loadState_ = LoadState::running;
    std::optional<QString> userId;
    bool failed = false;
    try {
        // A copy in the coroutine frame: the cache, and currentUserId_ with it, may be destroyed
        // while the id is awaited.
        UserIdSource source = currentUserId_;
        userId = co_await source();
    } catch (const std::exception& e) {
        devError(QStringLiteral("Failed to load AI numbers from the preferences store"), kTag,
                 LogError::of(e));
        failed = true;
    }
    // alive_ has no other owner, so it expires with the cache. From here on members are used,
    // which is why this check comes first.
    if (alive.expired()) {
        co_return;
    }
    if (!failed) {
        // Must come before both branches: it removes another user's list before readStored could
        // show it, and sets the owner that save writes.
        claim(ownerOf(userId));
        if (updatedDuringLoad_) {
            // The fetched list is newer than anything stored; keep it under this user's mark.
            save();
        } else {
            readStored();
        }
    }
    finishLoad();
}

void AINumbersCache::finishLoad() {
    loadState_ = LoadState::done;
    // Taken into a local first: a resumed caller may run further code, even destroy the cache, and
    // the loop must not depend on members.
    auto waiters = std::move(loadWaiters_);
    loadWaiters_.clear();
    for (auto h : waiters) {
        h.resume();
    }
}

void AINumbersCache::claim(const QString& owner) {
    owner_ = owner;
    // A missing mark reads as empty, which differs from any hash, so an unmarked list is dropped
    // once the user is known.
    if (preferences_->getString(ownerKey).value_or(QString()) != owner) {
        // Stored for someone else (or before lists were owned): never shown to this user.
        preferences_->remove(storageKey);
        preferences_->setValue(ownerKey, owner);
    }
}

void AINumbersCache::readStored() {
    const auto stored = preferences_->getString(storageKey);
    if (!stored || stored->isEmpty()) {
        return;
    }
    try {
        const Json json = Json::parse(stored->toStdString());
        if (!json.is_array()) {
            throw JsonTypeError("the stored AI numbers are not a JSON list");
        }
        // Collected apart from numbers_, so one unreadable entry rejects the whole stored list and
        // leaves the current numbers as they were.
        std::vector<AINumberEntry> entries;
        for (const Json& item : json) {
            entries.push_back(AINumberEntry::fromStoredJson(item));
        }
        setNumbers(std::move(entries));
        devLog(QStringLiteral("Loaded %1 AI numbers from the preferences store").arg(numbers_.size()), kTag);
    } catch (const std::exception& e) {
        devError(QStringLiteral("Failed to load AI numbers from the preferences store"), kTag,
                 LogError::of(e));
    }
}

void AINumbersCache::update(const AINumbersData& data) {
    setNumbers(data.numbers);
    if (loadState_ == LoadState::running) {
        // Stored once the load knows whose list it is.
        updatedDuringLoad_ = true;
        return;
    }
    save();
}

void AINumbersCache::save() {
    try {
        Json array = Json::array();
        for (const AINumberEntry& entry : numbers_) {
            array.push_back(entry.toStoredJson());
        }
        // An empty list is stored as "[]", which replaces an older list and loads again as no
        // numbers.
        preferences_->setValue(storageKey, QString::fromStdString(array.dump()));
        if (owner_) {
            preferences_->setValue(ownerKey, *owner_);
        } else {
            // Owner unknown: the next load drops the list rather than trust it.
            preferences_->remove(ownerKey);
        }
        devLog(QStringLiteral("Saved %1 AI numbers to the preferences store").arg(numbers_.size()), kTag);
    } catch (const std::exception& e) {
        devError(QStringLiteral("Failed to save AI numbers to the preferences store"), kTag, LogError::of(e));
    }
}

std::optional<QString> AINumbersCache::getTypeForNumber(const QString& number) const {
    const Normalised dialled = normalise(number, region_);
    if (dialled.digits.isEmpty()) {
        return std::nullopt;
    }
    for (size_t i = 0; i < numbers_.size(); ++i) {
        const Normalised& own = normalised_[i];
        // Entries without digits cannot match, so they are skipped.
        if (own.digits.isEmpty()) {
            continue;
        }
        const bool sameDigits = own.digits == dialled.digits;
        const bool sameE164 = own.e164 && dialled.e164 && *own.e164 == *dialled.e164;
        if (sameDigits || sameE164) {
            // Any type containing "recording" in any letter case counts: "Call Recording" gives
            // "recording", and other types, even an empty one, give "ai".
            return numbers_[i].type.toLower().contains(QLatin1String("recording"))
                       ? QStringLiteral("recording")
                       : QStringLiteral("ai");
        }
    }
    return std::nullopt;
}

const Provider<std::shared_ptr<AINumbersCache>>
    aiNumbersCacheProvider(QStringLiteral("aiNumbersCacheProvider"), [](Ref& ref) {
        std::shared_ptr<AuthTokens> tokens = ref.read(authTokensProvider);
        auto cache = std::make_shared<AINumbersCache>(ref.read(preferencesProvider),
                                                      [tokens]() { return tokens->getUserId(); });
        // Every instance, also the one made at a sign-in, reads its user's list
        // and marks it, so a dialled AI number is known before the first fetch.
        detach(cache->loadFromPrefs(), QStringLiteral("AI numbers load"));
        return cache;
    });

namespace {
// Has to stand below the provider: namespace-scope objects in one source file are initialised in
// the order of their definitions.
const UserScopedRegistration aiNumbersCacheIsUserScoped(aiNumbersCacheProvider);
}

} // namespace velquin
