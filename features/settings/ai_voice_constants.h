#pragma once

// The voices offered while the catalogue cannot be read, the voice suggested
// for the interface language, and where a voice's sample recording lives.

#include "features/settings/ai_model_options.h"

#include <QString>

#include <optional>
#include <vector>

namespace velquin {

// The 30 Gemini voices, in order, each with a sample; built on first use.
const std::vector<AIVoiceOption>& kFallbackGeminiVoices();

// The voice suggested for a language tag ("pt-BR", "en_US", "de"); none for
// an empty tag or a language without one.
std::optional<QString> recommendedVoiceForLocale(const QString& languageTag);

// The build's sample host (empty: no samples).
QString voiceSampleBase();
// base + "/voice-samples/" + the voice id as one encoded path segment +
// ".mp3"; none while the base is empty or not https (http only on this
// machine's loopback), or for an id that cannot be one segment.
std::optional<QString> voiceSampleUrl(const QString& base, const QString& voiceId);
std::optional<QString> getVoiceSampleUrl(const QString& voiceId);

} // namespace velquin
