#pragma once

// The AI models and voices the service offers an account for one kind of
// AI call (the service id: "ai_live", "job_call", "receptionist"), cached
// per service id while something watches it, and the rules that turn a
// stored choice (empty: the default) into a concrete model and voice.

#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QString>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace velquin {

struct AIVoiceOption {
    QString name; // the id stored in a choice
    QString displayName;
    bool sample = false; // a sample recording exists

    // Throws JsonTypeError when a text field holds another kind of value.
    static AIVoiceOption fromJson(const Json& json);
    // Where the voice's sample recording is: none without a sample, or
    // while the build names no (https) sample host.
    std::optional<QString> sampleUrl() const;
    std::optional<QString> sampleUrl(const QString& sampleBase) const;

    bool operator==(const AIVoiceOption& other) const = default;
};

struct AIModelOption {
    QString model; // the id stored in a choice
    QString displayName;
    QString provider;
    std::optional<QString> usageMode;
    bool isDefault = false; // the catalogue's default model
    std::vector<AIVoiceOption> voices;
    QString defaultVoice; // used when a choice names no voice
    qint64 holdCreditsPerMinute = 0;
    qint64 reservedCreditsPerMinute = 0;
    qint64 sessionMaxSeconds = 0;

    static AIModelOption fromJson(const Json& json);

    bool hasVoice(const QString& voiceId) const;
    std::optional<AIVoiceOption> voice(const QString& voiceId) const;
    // The voice kept when it is the model's, else the model's default voice,
    // else its first; an empty id (the default voice) stays empty.
    QString reconcileVoice(const QString& voiceId) const;
    bool isGemini() const { return provider == QLatin1String("gemini"); }

    bool operator==(const AIModelOption& other) const = default;
};

struct AIModelsResponse {
    QString selected; // the model the account uses for this service now
    std::vector<AIModelOption> options;
    std::optional<QString> service;
    bool admissionEnabled = false;

    // Entries that are not objects, and options or voices without an id,
    // are left out; a text field holding another kind of value fails the
    // whole read (JsonTypeError).
    static AIModelsResponse fromJson(const Json& json);

    std::optional<AIModelOption> option(const QString& modelId) const;
    // The option marked default, else the first; none for an empty catalogue.
    std::optional<AIModelOption> defaultOption() const;
    // Looks up exactly one key: the model id, else inherited, else the
    // account's selected model. A key the catalogue does not offer gives the
    // default option, never the next key.
    std::optional<AIModelOption> resolve(const QString& modelId, const QString& inherited = {}) const;
    // The voice that goes with the resolved model; unchanged without options.
    QString reconcileVoice(const QString& modelId, const QString& voiceId,
                           const QString& inherited = {}) const;
    // The names shown for a choice: the resolved model's display name and the
    // display name of the voice (the model's default voice for an empty id;
    // the id itself for a voice the model does not list).
    std::optional<std::pair<QString, QString>> displayNames(const QString& modelId,
                                                            const QString& voiceId) const;

    bool operator==(const AIModelsResponse& other) const = default;
};

// The default model counts as one: true for an empty id and for ids
// starting with "gemini" (case-sensitive).
bool isGeminiOrDefaultModel(const QString& modelId);

// The catalogue of one service id, dropped once nothing watches it.
extern const ProviderFamily<QString, FutureProvider<AIModelsResponse>> aiModelOptionsProvider;

// After the service refused an AI model or voice ("ai_model_not_offered",
// "ai_voice_not_offered", "ai_model_unavailable"), every catalogue is read
// again by whoever watches it; any other error changes nothing.
void invalidateAIModelOptionsOnRefusal(ProviderContainer& container, std::exception_ptr error);

} // namespace velquin
