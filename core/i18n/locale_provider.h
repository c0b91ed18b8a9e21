#pragma once

#include "core/providers/provider_container.h"
#include "core/storage/preferences.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

// A locale as the catalogue names it: language, optional script and region.
struct AppLocale {
    QString language = QStringLiteral("en");
    QString script;
    QString region;

    // language, then script, then region, joined by "-" ("en", "pt-BR", "zh-Hans").
    QString languageTag() const;
    bool operator==(const AppLocale& other) const = default;
};

// The locale state: the screenshot override, the user's explicit choice, and
// the device locale resolved when the state was made, in that order of
// precedence. explicitlySet is also true under a screenshot override.
struct AppLocaleState {
    std::optional<AppLocale> screenshotOverride;
    std::optional<AppLocale> explicitLocale;
    AppLocale deviceLocale;
    bool explicitlySet = false;

    const AppLocale& effective() const;
    QString languageTag() const { return effective().languageTag(); }
    // The explicit choice, none when following the device.
    const std::optional<AppLocale>& locale() const { return explicitLocale; }
    AppLocaleState copyWith(std::optional<AppLocale> locale) const;
    bool operator==(const AppLocaleState& other) const = default;
};

// The 14 app languages in their order of preference.
const std::vector<AppLocale>& appLocales();

// "pt-BR", "zh_Hans_CN", "en": language, script when the second part has 4
// characters, region; letter case kept.
AppLocale parseBcp47(const QString& text);
std::optional<AppLocale> matchSupportedLocale(const AppLocale& locale);
AppLocale nearestSupportedLocale(const AppLocale& locale);
AppLocale resolveSupportedLocale(const std::vector<AppLocale>& deviceLocales);

// The device's preferred locales (the system's UI languages); replaceable.
std::vector<AppLocale> devicePreferredLocales();
void setDevicePreferredLocalesSource(std::function<std::vector<AppLocale>()> source);
AppLocale resolvedDeviceLocale();

// From SCREENSHOT_LOCALE (trimmed), else the first start argument that
// begins with "--velquin-screenshot-locale=" (its rest, trimmed), mapped to
// the nearest of the app locales; none when both are blank.
std::optional<AppLocale> screenshotLocaleOverride();
void setStartArgumentsForTests(std::optional<QStringList> arguments);

// The formatting default locale of the process ("en", "pt-BR"); empty when
// unset. Setting it also makes its catalogue the current one.
QString defaultFormattingLocaleTag();
void setDefaultFormattingLocaleTag(const QString& tag);

// The state the API client and the screens read.
extern const StateProvider<AppLocaleState> localeProvider;

// Holds the choice: loads it from the preferences, changes it, and applies
// its side effects (formatting default, native locale channel).
class LocaleNotifier {
public:
    static inline const QString kLocaleKey = QStringLiteral("app_locale");
    static inline const QString kExplicitKey = QStringLiteral("app_locale_explicitly_set");
    static inline const QString kScreenshotKey = QStringLiteral("screenshot_locale_override");
    static inline const QString kChannel = QStringLiteral("com.velquin.app/locale");

    LocaleNotifier(ProviderContainer& container, std::shared_ptr<PreferencesStore> preferences);

    const AppLocaleState& state() const;
    // The preference load, run once at creation.
    void load();
    void setUserLocale(const std::optional<AppLocale>& choice);
    void mirrorDeviceLocale(const AppLocale& deviceLocale);

private:
    void setState(AppLocaleState next);
    void applySideEffects(const AppLocale& locale, bool clearAppLanguage = false);
    ProviderContainer* container_;
    std::shared_ptr<PreferencesStore> preferences_;
};

extern const Provider<std::shared_ptr<LocaleNotifier>> localeNotifierProvider;

// The catalogue for the effective locale; recomputed on every state change.
extern const Provider<std::shared_ptr<const AppLocalizations>> appLocalizationsProvider;
// The program's current catalogue (AppLocalizations::current): the one for
// the formatting default locale, or the root's newer one; English until set.
AppLocalizations currentAppLocalizations();

// Asks the host to open its language settings; a failure reaches the caller.
QCoro::Task<void> openSystemLanguageSettings();

} // namespace velquin
