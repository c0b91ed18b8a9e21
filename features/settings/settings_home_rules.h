#pragma once

// The values the settings home shows, as free functions over plain records.

#include "core/i18n/locale_provider.h"
#include "core/models/basic_profile.h"

#include <QString>

#include <optional>

namespace velquin {

class AppLocalizations;
struct AIModelsResponse;

// The native name of a language tag ("de" gives "Deutsch"); a tag the app
// does not offer is shown as the tag itself.
QString nativeLanguageName(const QString& tag);
// The English name, none where it is the native name (English itself).
std::optional<QString> englishLanguageName(const QString& tag);

QString voiceRecognitionSubtitle(const BasicProfile& profile, const AppLocalizations& t);
QString recordingSubtitle(const BasicProfile& profile, const AppLocalizations& t);
// Model and voice names from the catalogue when it resolves the model, else
// the stored voice id; none when there is nothing to show.
std::optional<QString> aiSelectionSubtitle(const BasicProfile* profile, const AIModelsResponse* catalogue);

// The language the app shows now: the screenshot override, else the user's
// choice, else the device's, narrowed to the app's languages.
AppLocale currentAppLanguage(const AppLocaleState& state, const std::optional<AppLocale>& screenshotOverride);
// Whether to offer the app language as the account's.
bool offersAppLanguageForAccount(const BasicProfile& profile, const AppLocale& appLanguage);

// Whether the router has a screen for the location (its path matches a
// route whose screen is registered).
bool routeHasScreen(const QString& location);

} // namespace velquin
