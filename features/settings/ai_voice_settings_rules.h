#pragma once

// What the AI voice page shows for a selected model: the option it resolves
// to, the voices listed, which one is the default and which one suits the
// interface language.

#include "features/settings/ai_model_options.h"

#include <QString>

#include <optional>
#include <vector>

namespace velquin {

struct AIVoicePageChoice {
    std::optional<AIModelOption> option;
    std::vector<AIVoiceOption> voices;
    QString defaultVoice;
    std::optional<QString> recommendedVoice;
};

// With no catalogue the fallback voices stand in for an empty or Gemini
// model; a model of another provider has no recommendation.
AIVoicePageChoice aiVoicePageChoice(const std::optional<AIModelsResponse>& catalogue,
                                    const QString& selectedModel, const QString& languageTag);

// The language's own name for the recommendation badge ("de" -> "Deutsch");
// the language code for a tag without one.
QString aiVoiceLanguageName(const QString& languageTag);

} // namespace velquin
