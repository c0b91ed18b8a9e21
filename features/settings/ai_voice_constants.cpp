/*
 * Holds the fixed voice data and builds the address of a voice's sample. The fallback list and the
 * language table are function-local statics, filled on first use and only read afterwards. A
 * sample address passes two checks, first on the host and then on the voice id, and a failure of
 * either gives no address instead of an exception.
 */
#include "features/settings/ai_voice_constants.h"

#include "core/api/api_path.h"
#include "core/auth/browser_opener.h"
#include "features/settings/voice_samples_settings.h"

#include <QUrl>

#include <algorithm>
#include <map>

namespace velquin {

// The returned reference stays valid for the rest of the program, and the list's order is the
// order callers show.
const std::vector<AIVoiceOption>& kFallbackGeminiVoices() {
    static const std::vector<AIVoiceOption> voices = [] {
        const char* const names[] = {
            "Achernar", "Achird",     "Algenib",     "Algieba",      "Alnilam",   "Aoede",
            "Autonoe",  "Callirrhoe", "Charon",      "Despina",      "Enceladus", "Erinome",
            "Fenrir",   "Gacrux",     "Iapetus",     "Kore",         "Laomedeia", "Leda",
            "Orus",     "Puck",       "Pulcherrima", "Rasalgethi",   "Sadachbia", "Sadaltager",
            "Schedar",  "Sulafat",    "Umbriel",     "Vindemiatrix", "Zephyr",    "Zubenelgenubi",
        };
        std::vector<AIVoiceOption> out;
        for (const char* name : names) {
            const QString n = QString::fromLatin1(name);
            // The names double as display names, as there is no catalogue to supply better ones.
            out.push_back({n, n, true});
        }
        return out;
    }();
    return voices;
}

std::optional<QString> recommendedVoiceForLocale(const QString& languageTag) {
    // Keys are bare lower-case language codes, so a tag has to be cut and lower-cased before the
    // lookup.
    static const std::map<QString, QString> byLanguage = {
        {QStringLiteral("en"), QStringLiteral("Puck")},
        {QStringLiteral("es"), QStringLiteral("Aoede")},
        {QStringLiteral("fr"), QStringLiteral("Callirrhoe")},
        {QStringLiteral("de"), QStringLiteral("Charon")},
        {QStringLiteral("pt"), QStringLiteral("Laomedeia")},
        {QStringLiteral("tr"), QStringLiteral("Sulafat")},
        {QStringLiteral("ja"), QStringLiteral("Kore")},
        {QStringLiteral("zh"), QStringLiteral("Despina")},
        {QStringLiteral("ar"), QStringLiteral("Achernar")},
    };
    if (languageTag.isEmpty()) {
        return std::nullopt;
    }
    // Starts at the full length, so a tag without a separator, such as "de", is kept whole.
    qsizetype cut = languageTag.size();
    // The earlier of the two separators wins: in "zh-Hans_CN" they stand at 2 and 7, the cut is 2,
    // and "zh" gives Despina.
    for (const QChar separator : {QLatin1Char('-'), QLatin1Char('_')}) {
        const qsizetype at = languageTag.indexOf(separator);
        if (at >= 0) {
            cut = std::min(cut, at);
        }
    }
    const auto found = byLanguage.find(languageTag.left(cut).toLower());
    if (found == byLanguage.end()) {
        return std::nullopt;
    }
    return found->second;
}

QString voiceSampleBase() {
    return QStringLiteral(VELQUIN_VOICE_SAMPLE_BASE);
}

std::optional<QString> voiceSampleUrl(const QString& base, const QString& voiceId) {
    QString origin = base.trimmed();
    while (origin.endsWith(QLatin1Char('/'))) {
        origin.chop(1);
    }
    // A host only: a path, query or credentials in the setting are refused
    // rather than guessed around.
    const QUrl host(origin, QUrl::StrictMode);
    if (origin.isEmpty() || !isAllowedBrowserUrl(host) || !host.path().isEmpty() || host.hasQuery() ||
        host.hasFragment()) {
        return std::nullopt;
    }
    try {
        // The id stays one segment: "../x" or "a/b" cannot reach another file.
        return origin + apiPath(u"/voice-samples/{}.mp3", voiceId);
    } catch (const InvalidPathSegment&) {
        // An id that apiPath refuses counts as a voice without a sample, so callers need no
        // handler of their own.
        return std::nullopt;
    }
}

std::optional<QString> getVoiceSampleUrl(const QString& voiceId) {
    return voiceSampleUrl(voiceSampleBase(), voiceId);
}

} // namespace velquin
