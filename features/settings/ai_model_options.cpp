/*
 * Reads the service's catalogue of AI models and their voices, and works out which model and voice
 * a stored choice stands for. Parsing is lenient: fields fall back to defaults, and entries
 * without an id are dropped, which leaves the empty id free to mean "nothing chosen". Lookups then
 * go from the chosen model to the default one, and from there to a voice of that model. Catalogues
 * are held per service name by a provider that cancels a running request when dropped and is reset
 * between accounts.
 */
#include "features/settings/ai_model_options.h"

#include "core/api/api_client.h"
#include "core/auth/user_scoped_providers.h"
#include "core/errors/error_messages.h"
#include "core/utils/cancel_token.h"
#include "features/settings/ai_voice_constants.h"

#include <cmath>
#include <limits>

namespace velquin {

namespace {

// The fallback replaces a missing value only; an empty text is returned as it is, which is why
// displayNameOr tests for it separately.
QString textOr(const Json& json, const char* key, const QString& fallback = {}) {
    return wire::optTextAt(json, key).value_or(fallback);
}

// The id itself stands in for a missing or empty display name.
QString displayNameOr(const Json& json, const QString& id) {
    const QString name = textOr(json, "display_name");
    return name.isEmpty() ? id : name;
}

// True only for the JSON value true.
bool isTrue(const Json& json, const char* key) {
    return wire::booleanAt(json, key).value_or(false);
}

// Integers as they are, other finite numbers truncated toward zero, texts
// parsed as decimal integers; anything else is 0.
qint64 integerOr0(const Json& json, const char* key) {
    const Json* v = wire::find(json, key);
    if (!v) {
        return 0;
    }
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    // Has to come before the signed test, because is_number_integer is true for unsigned numbers
    // as well, and a value above kMax would no longer be capped.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<qint64>(u);
    }
    if (v->is_number_integer()) {
        return v->get<std::int64_t>();
    }
    if (v->is_number_float()) {
        // 90.7 becomes 90 and -1.5 becomes -1. NaN and infinity pass through trunc unchanged and
        // are caught next.
        const double d = std::trunc(v->get<double>());
        if (!std::isfinite(d)) {
            return 0;
        }
        // Beyond the 64-bit range the conversion would be undefined.
        if (d >= 9223372036854775807.0) {
            // As a double the limit above is rounded to 2^63, the first value that no longer fits,
            // so the test has to be >= and not >.
            return kMax;
        }
        if (d <= -9223372036854775808.0) {
            return kMin;
        }
        return static_cast<qint64>(d);
    }
    if (v->is_string()) {
        bool ok = false;
        // "90" gives 90, but "90.5" isn't a decimal integer and gives 0, unlike the number 90.5.
        const qint64 parsed = qstr(v->get<std::string>()).toLongLong(&ok, 10);
        return ok ? parsed : 0;
    }
    return 0;
}

// The object entries of a list, read one by one; anything else is left out.
template <typename T> std::vector<T> objectsOf(const Json& json, const char* key) {
    std::vector<T> out;
    const Json* list = wire::find(json, key);
    if (!list || !list->is_array()) {
        return out;
    }
    // The order of the list is kept, and defaultOption and reconcileVoice rely on it when they
    // fall back to the first entry.
    for (const Json& entry : *list) {
        if (entry.is_object()) {
            out.push_back(T::fromJson(entry));
        }
    }
    return out;
}

// The arguments are taken by value because the coroutine suspends at co_await and may go on after
// the caller's own variables are gone.
QCoro::Task<AIModelsResponse> loadCatalogue(std::shared_ptr<ApiClient> api, QString service,
                                            CancelTokenPtr cancel) {
    const Json answer = co_await api->getAIModels(service, cancel);
    co_return AIModelsResponse::fromJson(answer);
}

} // namespace

// ---- AIVoiceOption -------------------------------------------------------

AIVoiceOption AIVoiceOption::fromJson(const Json& json) {
    wire::requireObject(json, "voice");
    AIVoiceOption v;
    v.name = textOr(json, "name");
    // Needs the name read just before, since that is the fallback.
    v.displayName = displayNameOr(json, v.name);
    v.sample = isTrue(json, "sample");
    return v;
}

std::optional<QString> AIVoiceOption::sampleUrl() const {
    return sampleUrl(voiceSampleBase());
}

std::optional<QString> AIVoiceOption::sampleUrl(const QString& sampleBase) const {
    if (!sample) {
        return std::nullopt;
    }
    return voiceSampleUrl(sampleBase, name);
}

// ---- AIModelOption -------------------------------------------------------

AIModelOption AIModelOption::fromJson(const Json& json) {
    wire::requireObject(json, "model option");
    AIModelOption o;
    o.model = textOr(json, "model");
    o.displayName = displayNameOr(json, o.model);
    o.provider = textOr(json, "provider");
    o.usageMode = wire::optTextAt(json, "usage_mode");
    o.isDefault = isTrue(json, "default");
    o.voices = objectsOf<AIVoiceOption>(json, "voices");
    // A voice without a name couldn't be selected, and as first entry it would make reconcileVoice
    // return an empty id.
    std::erase_if(o.voices, [](const AIVoiceOption& v) { return v.name.isEmpty(); });
    o.defaultVoice = textOr(json, "default_voice");
    o.holdCreditsPerMinute = integerOr0(json, "hold_credits_per_minute");
    o.reservedCreditsPerMinute = integerOr0(json, "reserved_credits_per_minute");
    o.sessionMaxSeconds = integerOr0(json, "session_max_seconds");
    return o;
}

bool AIModelOption::hasVoice(const QString& voiceId) const {
    return !voiceId.isEmpty() && voice(voiceId).has_value();
}

std::optional<AIVoiceOption> AIModelOption::voice(const QString& voiceId) const {
    for (const AIVoiceOption& v : voices) {
        if (v.name == voiceId) {
            return v;
        }
    }
    return std::nullopt;
}

// An empty id stays empty and a known one is kept. An unknown one becomes the default voice, or
// the first in the list if there is no default: with voices "a" and "b" and no default, "x" gives
// "a". Without voices either, the result is empty.
QString AIModelOption::reconcileVoice(const QString& voiceId) const {
    if (voiceId.isEmpty() || hasVoice(voiceId)) {
        return voiceId;
    }
    if (!defaultVoice.isEmpty()) {
        return defaultVoice;
    }
    return voices.empty() ? QString() : voices.front().name;
}

// ---- AIModelsResponse ----------------------------------------------------

AIModelsResponse AIModelsResponse::fromJson(const Json& json) {
    wire::requireObject(json, "AI models");
    AIModelsResponse r;
    r.selected = textOr(json, "selected");
    r.service = wire::optTextAt(json, "service");
    r.admissionEnabled = isTrue(json, "admission_enabled");
    r.options = objectsOf<AIModelOption>(json, "options");
    std::erase_if(r.options, [](const AIModelOption& o) { return o.model.isEmpty(); });
    return r;
}

std::optional<AIModelOption> AIModelsResponse::option(const QString& modelId) const {
    if (modelId.isEmpty()) {
        return std::nullopt;
    }
    for (const AIModelOption& o : options) {
        if (o.model == modelId) {
            return o;
        }
    }
    return std::nullopt;
}

// The first option marked as default wins, even if several are; with none marked, the first in the
// list is taken.
std::optional<AIModelOption> AIModelsResponse::defaultOption() const {
    for (const AIModelOption& o : options) {
        if (o.isDefault) {
            return o;
        }
    }
    if (options.empty()) {
        return std::nullopt;
    }
    return options.front();
}

std::optional<AIModelOption> AIModelsResponse::resolve(const QString& modelId,
                                                       const QString& inherited) const {
    // Only the first non-empty id is looked up. If modelId is set but not in the catalogue, the
    // result is the default option; inherited and selected aren't tried.
    const QString& key = !modelId.isEmpty() ? modelId : (!inherited.isEmpty() ? inherited : selected);
    if (auto found = option(key)) {
        return found;
    }
    return defaultOption();
}

QString AIModelsResponse::reconcileVoice(const QString& modelId, const QString& voiceId,
                                         const QString& inherited) const {
    const std::optional<AIModelOption> resolved = resolve(modelId, inherited);
    // With no options there is nothing to check the voice against, so it is returned unchanged.
    return resolved ? resolved->reconcileVoice(voiceId) : voiceId;
}

std::optional<std::pair<QString, QString>> AIModelsResponse::displayNames(const QString& modelId,
                                                                          const QString& voiceId) const {
    const std::optional<AIModelOption> resolved = resolve(modelId);
    if (!resolved) {
        return std::nullopt;
    }
    // No voice chosen means the model's default voice. A voice the model doesn't list is shown by
    // its id.
    const QString effective = voiceId.isEmpty() ? resolved->defaultVoice : voiceId;
    const std::optional<AIVoiceOption> voice = resolved->voice(effective);
    return std::pair{resolved->displayName, voice ? voice->displayName : effective};
}

// An empty id means the default model and counts as a match. The prefix is compared
// case-sensitively.
bool isGeminiOrDefaultModel(const QString& modelId) {
    return modelId.isEmpty() || modelId.startsWith(QLatin1String("gemini"));
}

// ---- the provider --------------------------------------------------------

// Dropped as soon as its last watcher goes; the next watch asks again.
const ProviderFamily<QString, FutureProvider<AIModelsResponse>> aiModelOptionsProvider(
    QStringLiteral("aiModelOptionsProvider"),
    [](Ref& ref, const QString& service) {
        // A catalogue dropped while its request runs aborts the request.
        const CancelTokenPtr cancel = CancelToken::create();
        // The lambda keeps its own copy of the pointer, so the token is still there when the
        // catalogue is dropped.
        ref.onDispose([cancel] { cancel->cancel(QStringLiteral("catalogue dropped")); });
        return loadCatalogue(ref.watch(apiClientProvider), service, cancel);
    },
    AutoDispose{0});

// Drops the catalogues of every service name, but only for an error recognised as a refused
// selection; after other failures they stay as they are.
void invalidateAIModelOptionsOnRefusal(ProviderContainer& container, std::exception_ptr error) {
    if (isAISelectionRefusal(error)) {
        container.invalidateFamily(aiModelOptionsProvider);
    }
}

namespace {
// One account's catalogues are never shown to the next.
const UserScopedRegistration aiModelOptionsReset(QStringLiteral("aiModelOptionsProvider"),
                                                 aiModelOptionsProvider);
} // namespace

} // namespace velquin
