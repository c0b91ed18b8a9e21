#include "core/services/ai_numbers_cache.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/user_scoped_providers.h"
#include "core/logging/dev_log.h"
#include "core/models/auth_token_response.h"
#include "core/providers/app_providers.h"
#include "core/services/phone_number_service.h"
#include "core/utils/json.h"

#include <QCryptographicHash>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("AINumbersCache");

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

AINumbersData AINumbersData::fromJson(const Json& json) {
    AINumbersData data;
    const Json* numbers = wire::find(json, "numbers");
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

AINumbersCache::AINumbersCache(std::shared_ptr<PreferencesStore> preferences, UserIdSource currentUserId)
    : preferences_(std::move(preferences)), currentUserId_(std::move(currentUserId)),
      region_(PhoneNumberService::defaultRegion()) {}

AINumbersCache::Normalised AINumbersCache::normalise(const QString& number, const QString& region) {
    // Strict: a national number is never turned into "+" and its digits by guessing.
    return {PhoneNumberService::digitsOf(number), PhoneNumberService::e164Of(number, region, true)};
}

void AINumbersCache::setNumbers(std::vector<AINumberEntry> numbers) {
    numbers_ = std::move(numbers);
    normalised_.clear();
    normalised_.reserve(numbers_.size());
    for (const AINumberEntry& entry : numbers_) {
        normalised_.push_back(normalise(entry.number, region_));
    }
}

QCoro::Task<void> AINumbersCache::loadFromPrefs() {
    if (loaded_) {
        co_return;
    }
    loaded_ = true;
    std::optional<QString> userId;
    try {
        userId = co_await currentUserId_();
    } catch (const std::exception& e) {
        devError(QStringLiteral("Failed to load AI numbers from the preferences store"), kTag,
                 LogError::of(e));
        co_return;
    }
    owner_ = ownerOf(userId);
    if (preferences_->getString(ownerKey).value_or(QString()) != *owner_) {
        // Stored for someone else (or before lists were owned): never shown to this user.
        preferences_->remove(storageKey);
        preferences_->setValue(ownerKey, *owner_);
    }
    const auto stored = preferences_->getString(storageKey);
    if (!stored || stored->isEmpty()) {
        co_return;
    }
    try {
        const Json json = Json::parse(stored->toStdString());
        if (!json.is_array()) {
            throw JsonTypeError("the stored AI numbers are not a JSON list");
        }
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
    try {
        Json array = Json::array();
        for (const AINumberEntry& entry : numbers_) {
            array.push_back(entry.toStoredJson());
        }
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
        if (own.digits.isEmpty()) {
            continue;
        }
        const bool sameDigits = own.digits == dialled.digits;
        const bool sameE164 = own.e164 && dialled.e164 && *own.e164 == *dialled.e164;
        if (sameDigits || sameE164) {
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
        return std::make_shared<AINumbersCache>(ref.read(preferencesProvider),
                                                [tokens]() { return tokens->getUserId(); });
    });

namespace {
const UserScopedRegistration aiNumbersCacheIsUserScoped(aiNumbersCacheProvider);
}

} // namespace velquin
