#pragma once

#include "core/api/http_types.h"
#include "core/providers/provider_container.h"
#include "core/storage/preferences.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

// One of the user's numbers that reach its AI instead of the telephone network.
struct AINumberEntry {
    QString country;
    QString number;
    QString type;
    bool isDefault = false;

    // The service's answer: missing texts are empty, "is_default" false when missing.
    static AINumberEntry fromJson(const Json& json);
    // The stored form (its flag is "isDefault", unlike the service's key).
    Json toStoredJson() const;
    static AINumberEntry fromStoredJson(const Json& json);
    bool operator==(const AINumberEntry& other) const = default;
};

// The AI-numbers answer: the objects of its "numbers" array.
struct AINumbersData {
    std::vector<AINumberEntry> numbers;
    static AINumbersData fromJson(const Json& json);
    // The entry marked default, else the first; none without entries.
    std::optional<AINumberEntry> defaultNumber() const;
};

// The user's AI numbers, in memory and in the preferences, so a dialled AI
// number is recognised before the list is fetched. One instance per signed-in
// user; a list stored for another user is dropped at load.
class AINumbersCache {
public:
    using UserIdSource = std::function<QCoro::Task<std::optional<QString>>()>;

    AINumbersCache(std::shared_ptr<PreferencesStore> preferences, UserIdSource currentUserId);
    ~AINumbersCache();
    AINumbersCache(const AINumbersCache&) = delete;
    AINumbersCache& operator=(const AINumbersCache&) = delete;

    // Reads the stored list once; a failed load is not retried. A call while
    // the load runs completes with it. A list given to update meanwhile wins
    // over the stored one and is stored under this user's mark.
    QCoro::Task<void> loadFromPrefs();
    bool loaded() const { return loadState_ == LoadState::done; }
    void update(const AINumbersData& data);
    bool hasNumbers() const { return !numbers_.empty(); }
    const std::vector<AINumberEntry>& numbers() const { return numbers_; }
    // "recording", "ai", or nothing when the number is none of the user's AI
    // numbers: the same number after normalisation (E.164 form or digits).
    std::optional<QString> getTypeForNumber(const QString& number) const;

    static inline const QString storageKey = QStringLiteral("ai_numbers_cache");
    // SHA-256 of the user id the stored list was written for.
    static inline const QString ownerKey = QStringLiteral("ai_numbers_cache_owner");

private:
    struct Normalised {
        QString digits;
        std::optional<QString> e164;
    };
    enum class LoadState { none, running, done };
    static Normalised normalise(const QString& number, const QString& region);
    void setNumbers(std::vector<AINumberEntry> numbers);
    void claim(const QString& owner);
    void readStored();
    void save();
    void finishLoad();

    std::shared_ptr<PreferencesStore> preferences_;
    UserIdSource currentUserId_;
    LoadState loadState_ = LoadState::none;
    bool updatedDuringLoad_ = false;
    std::vector<std::coroutine_handle<>> loadWaiters_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<QString> owner_;
    std::vector<AINumberEntry> numbers_;
    std::vector<Normalised> normalised_;
    QString region_;
};

// User-scoped: a new user starts with an empty list. Every instance starts
// loading its user's stored list as it is made.
extern const Provider<std::shared_ptr<AINumbersCache>> aiNumbersCacheProvider;

} // namespace velquin
