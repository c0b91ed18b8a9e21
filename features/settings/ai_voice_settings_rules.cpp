/*
 * Works out what the voice page shows from the catalogue, the selected model and the language tag,
 * without touching widgets or state. The model is resolved first, and the voices, the default and
 * the recommendation all follow from that result.
 */
#include "features/settings/ai_voice_settings_rules.h"

#include "features/settings/ai_voice_constants.h"

#include <map>

namespace velquin {

AIVoicePageChoice aiVoicePageChoice(const std::optional<AIModelsResponse>& catalogue,
                                    const QString& selectedModel, const QString& languageTag) {
    AIVoicePageChoice out;
    if (catalogue) {
        out.option = catalogue->resolve(selectedModel);
    }
    // A resolved option's voices are taken even when the list is empty; the fallback is for an
    // unresolved model only.
    if (out.option) {
        out.voices = out.option->voices;
    } else if (isGeminiOrDefaultModel(selectedModel)) {
        out.voices = kFallbackGeminiVoices();
    }
    const bool gemini = !out.option || out.option->isGemini();
    // The default voice is Puck without an option, else the option's own default, else its first
    // voice. It stays empty when the option has neither.
    if (!out.option) {
        out.defaultVoice = QStringLiteral("Puck");
    } else if (!out.option->defaultVoice.isEmpty()) {
        out.defaultVoice = out.option->defaultVoice;
    } else if (!out.voices.empty()) {
        out.defaultVoice = out.voices.front().name;
    }
    if (gemini) {
        out.recommendedVoice = recommendedVoiceForLocale(languageTag);
    }
    return out;
}

QString aiVoiceLanguageName(const QString& languageTag) {
    static const std::map<QString, QString> names = {
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("pt"), QStringLiteral("Português (Portugal)")},
        {QStringLiteral("pt-BR"), QStringLiteral("Português (Brasil)")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("zh-Hans"), QStringLiteral("简体中文")},
        {QStringLiteral("ar"), QStringLiteral("العربية")},
    };
    QString tag = languageTag;
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    // The full tag is tried first, so "pt_BR" becomes "pt-BR" and gives "Português (Brasil)", not
    // the name for "pt".
    if (auto it = names.find(tag); it != names.end()) {
        return it->second;
    }
    // Region tags without an entry of their own give the bare code: "de-AT" gives "de", not
    // "Deutsch".
    return tag.section(QLatin1Char('-'), 0, 0);
}

} // namespace velquin
