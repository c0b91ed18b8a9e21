/*
 * Turns plain settings records into display texts and yes/no answers, keeping no state between
 * calls. The two language-name functions share one lookup over a fixed table, while the subtitle
 * functions choose a text from profile flags or catalogue names. Where there may be nothing to
 * show, the result is an empty optional rather than an empty string.
 */
#include "features/settings/settings_home_rules.h"

#include "core/router/route_table.h"
#include "features/settings/ai_model_options.h"
#include "l10n/app_localizations.h"

#include <QUrl>

#include <array>

namespace velquin {

namespace {

struct LanguageName {
    const char* tag;
    const char* native;
    // Null when the native name is already the English one; englishLanguageName turns that into
    // nullopt.
    const char* english;
};

// Fixed texts: each language is named in itself whatever the app shows.
constexpr std::array<LanguageName, 14> kLanguages{{
    {"en", "English", nullptr},
    {"de", "Deutsch", "German"},
    {"es", "Español", "Spanish"},
    {"fr", "Français", "French"},
    {"it", "Italiano", "Italian"},
    {"nl", "Nederlands", "Dutch"},
    {"pl", "Polski", "Polish"},
    {"pt", "Português (Portugal)", "Portuguese (Portugal)"},
    {"pt-BR", "Português (Brasil)", "Portuguese (Brazil)"},
    {"tr", "Türkçe", "Turkish"},
    {"ja", "日本語", "Japanese"},
    {"ko", "한국어", "Korean"},
    {"zh-Hans", "简体中文", "Simplified Chinese"},
    {"ar", "العربية", "Arabic"},
}};

// Matches the whole tag, case included: "pt-BR" finds the Brazilian entry, "pt-br" finds none. The
// pointer refers to the static table, so it stays valid.
const LanguageName* findLanguage(const QString& tag) {
    for (const LanguageName& entry : kLanguages) {
        if (tag == QLatin1String(entry.tag)) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

QString nativeLanguageName(const QString& tag) {
    const LanguageName* entry = findLanguage(tag);
    return entry ? QString::fromUtf8(entry->native) : tag;
}

std::optional<QString> englishLanguageName(const QString& tag) {
    const LanguageName* entry = findLanguage(tag);
    if (!entry || !entry->english) {
        return std::nullopt;
    }
    return QString::fromUtf8(entry->english);
}

QString voiceRecognitionSubtitle(const BasicProfile& profile, const AppLocalizations& t) {
    if (!profile.voiceRecognitionEnabled) {
        return t.settingsStatusOff();
    }
    // Switched on without a custom recognition still needs a sample, so it is not reported as
    // enabled.
    return profile.customVoiceRecognition ? t.settingsStatusEnabled()
                                          : t.settingsSubtitleVoiceRecognitionNeedsSample();
}

QString recordingSubtitle(const BasicProfile& profile, const AppLocalizations& t) {
    const bool in = profile.autoRecordingInboundEnabled;
    const bool out = profile.autoRecordingOutboundEnabled;
    if (in && out) {
        return t.settingsSubtitleRecordingAll();
    }
    if (in) {
        return t.settingsSubtitleRecordingInbound();
    }
    if (out) {
        return t.settingsSubtitleRecordingOutbound();
    }
    return t.settingsStatusOff();
}

std::optional<QString> aiSelectionSubtitle(const BasicProfile* profile, const AIModelsResponse* catalogue) {
    if (!profile) {
        return std::nullopt;
    }
    if (catalogue) {
        // An unresolved model falls through to the stored voice id; the stored model id itself is
        // never shown. An empty second name drops the separator too.
        if (const auto names = catalogue->displayNames(profile->aiModel, profile->aiVoice)) {
            return names->second.isEmpty() ? names->first
                                           : names->first + QStringLiteral(" · ") + names->second;
        }
    }
    if (!profile->aiVoice.isEmpty()) {
        return profile->aiVoice;
    }
    return std::nullopt;
}

AppLocale currentAppLanguage(const AppLocaleState& state,
                             const std::optional<AppLocale>& screenshotOverride) {
    // The first source present wins, and even the override is narrowed to a supported locale.
    if (screenshotOverride) {
        return nearestSupportedLocale(*screenshotOverride);
    }
    if (state.explicitLocale) {
        return nearestSupportedLocale(*state.explicitLocale);
    }
    return nearestSupportedLocale(resolvedDeviceLocale());
}

bool offersAppLanguageForAccount(const BasicProfile& profile, const AppLocale& appLanguage) {
    // An account with no locale gets the offer. Otherwise the tags are compared exactly, so a
    // stored "pt" differs from "pt-BR".
    return !profile.locale || *profile.locale != appLanguage.languageTag();
}

bool routeHasScreen(const QString& location) {
    // Drops query and fragment: "/a?b=1#c" is matched as "/a". Staying encoded keeps "%2F" from
    // becoming a path separator.
    const QString path = QUrl(location).path(QUrl::FullyEncoded);
    const std::optional<RouteMatch> match = matchRoute(path);
    // A negative leaf must stop here, since the cast below would make it a huge index.
    if (!match || match->leaf() < 0) {
        return false;
    }
    return static_cast<bool>(routeTable()[static_cast<size_t>(match->leaf())].builder);
}

} // namespace velquin
