/*
 * Decides which app language is in force and spreads that decision. Tags from the environment, the
 * start arguments, the preferences or the system are parsed, matched against the app's list and
 * kept in localeProvider. LocaleNotifier changes that state: it sets the new state first and then
 * applies the side effects, which read the state back, update the formatting default and the
 * current catalogue, and tell the host. Reading localeNotifierProvider creates the notifier and
 * runs its load, so a stored choice takes effect only after that.
 */
#include "core/i18n/locale_provider.h"

#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/services/method_channel.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

#include <exception>

namespace velquin {

QString AppLocale::languageTag() const {
    QString tag = language;
    if (!script.isEmpty()) {
        tag += QLatin1Char('-') + script;
    }
    if (!region.isEmpty()) {
        tag += QLatin1Char('-') + region;
    }
    return tag;
}

// Returns a reference into this state, so the result must not outlive the state object it came
// from.
const AppLocale& AppLocaleState::effective() const {
    if (screenshotOverride) {
        return *screenshotOverride;
    }
    if (explicitLocale) {
        return *explicitLocale;
    }
    return deviceLocale;
}

// The argument replaces the explicit choice outright: std::nullopt clears it instead of keeping
// the old one. The other fields, explicitlySet among them, carry over unchanged.
AppLocaleState AppLocaleState::copyWith(std::optional<AppLocale> locale) const {
    AppLocaleState next = *this;
    next.explicitLocale = std::move(locale);
    return next;
}

// The order matters. The front entry is the fallback for unmatched languages, and "pt" stands
// before "pt-BR" so that it wins when both fit equally well.
const std::vector<AppLocale>& appLocales() {
    static const std::vector<AppLocale> list{
        {QStringLiteral("en"), {}, {}},
        {QStringLiteral("de"), {}, {}},
        {QStringLiteral("es"), {}, {}},
        {QStringLiteral("fr"), {}, {}},
        {QStringLiteral("it"), {}, {}},
        {QStringLiteral("nl"), {}, {}},
        {QStringLiteral("pl"), {}, {}},
        {QStringLiteral("pt"), {}, {}},
        {QStringLiteral("pt"), {}, QStringLiteral("BR")},
        {QStringLiteral("tr"), {}, {}},
        {QStringLiteral("ja"), {}, {}},
        {QStringLiteral("ko"), {}, {}},
        {QStringLiteral("zh"), QStringLiteral("Hans"), {}},
        {QStringLiteral("ar"), {}, {}},
    };
    return list;
}

AppLocale parseBcp47(const QString& text) {
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[-_]")), Qt::SkipEmptyParts);
    // Text that is empty or holds only separators yields the system locale, not an empty one.
    // Callers for whom blank means "no choice" must test for it before parsing.
    if (parts.isEmpty()) {
        const QLocale system = QLocale::system();
        return l10n::parseLocaleTag(system.name());
    }
    AppLocale out{parts[0], {}, {}};
    // "zh-Hans-CN" gives script Hans and region CN. In "de-AT-x" the second part has two
    // characters, so it is the region and "x" is dropped.
    if (parts.size() >= 2 && parts[1].size() == 4) {
        out.script = parts[1];
        if (parts.size() >= 3) {
            out.region = parts[2];
        }
    } else if (parts.size() >= 2) {
        out.region = parts[1];
    }
    return out;
}

// Runs passes of falling strictness, each over the whole list, so a closer match late in the list
// beats a looser one near its start. The result is an entry of the app's list, or none when the
// language itself is not there.
std::optional<AppLocale> matchSupportedLocale(const AppLocale& raw) {
    const AppLocale l = l10n::normalizeLocale(raw);
    const auto& apps = appLocales();
    auto pass = [&](auto predicate) -> std::optional<AppLocale> {
        for (const AppLocale& a : apps) {
            if (a.language == l.language && predicate(a)) {
                return a;
            }
        }
        return std::nullopt;
    };
    if (auto m = pass([&](const AppLocale& a) { return a.script == l.script && a.region == l.region; }))
        return m;
    // The emptiness tests here and in the region pass keep two absent parts from counting as a
    // match.
    if (auto m = pass([&](const AppLocale& a) { return !a.script.isEmpty() && a.script == l.script; }))
        return m;
    if (auto m = pass([&](const AppLocale& a) { return !a.region.isEmpty() && a.region == l.region; }))
        return m;
    if (auto m = pass([&](const AppLocale& a) { return a.script.isEmpty() && a.region.isEmpty(); }))
        return m;
    // Takes the first entry of the language whatever its script or region. The list has no plain
    // "zh", so Chinese that missed the script pass still reaches "zh-Hans" here.
    return pass([](const AppLocale&) { return true; });
}

// Cannot come back empty: a language outside the list, such as "sv", becomes the front entry,
// English.
AppLocale nearestSupportedLocale(const AppLocale& locale) {
    return matchSupportedLocale(locale).value_or(appLocales().front());
}

AppLocale resolveSupportedLocale(const std::vector<AppLocale>& device) {
    // The preferred locales in order: the first whose language the app speaks
    // decides, and within that language an exact match beats language and
    // script or region, which beats the language alone. A later preference
    // never overrides an earlier one, even when it matches exactly
    // ([de-AT, pt-BR] is German).
    const auto& apps = appLocales();
    for (const AppLocale& raw : device) {
        const AppLocale d = l10n::normalizeLocale(raw);
        const AppLocale* best = nullptr;
        int bestRank = 0;
        for (const AppLocale& a : apps) {
            if (a.language != d.language) {
                continue;
            }
            int rank = 1;
            if (a == d) {
                rank = 3;
            } else if ((!d.script.isEmpty() && a.script == d.script) ||
                       (!d.region.isEmpty() && a.region == d.region)) {
                rank = 2;
            }
            // Only a strictly higher rank replaces the best, so ties keep the earlier entry. For
            // "pt-PT" both "pt" and "pt-BR" rank 1, and "pt" stays.
            if (rank > bestRank) {
                best = &a;
                bestRank = rank;
            }
        }
        if (best) {
            return nearestSupportedLocale(*best);
        }
    }
    // Reached when the device list is empty or names no language of the app.
    return nearestSupportedLocale(apps.front());
}

namespace {
// This and the next two functions hold process-wide values in function-local statics, built on
// first use. What one caller sets stays for all later ones until it is set again.
std::function<std::vector<AppLocale>()>& deviceSource() {
    static std::function<std::vector<AppLocale>()> source;
    return source;
}
std::optional<QStringList>& argumentsOverride() {
    static std::optional<QStringList> args;
    return args;
}
QString& formattingDefault() {
    static QString tag;
    return tag;
}
} // namespace

std::vector<AppLocale> devicePreferredLocales() {
    // An empty function counts as unset, so passing nullptr to the setter brings back the system's
    // list.
    if (deviceSource()) {
        return deviceSource()();
    }
    std::vector<AppLocale> out;
    for (const QString& tag : QLocale::system().uiLanguages()) {
        out.push_back(parseBcp47(tag));
    }
    return out;
}

void setDevicePreferredLocalesSource(std::function<std::vector<AppLocale>()> source) {
    deviceSource() = std::move(source);
}

// Nothing is cached: each call asks the source again, which is how a changed device language is
// noticed.
AppLocale resolvedDeviceLocale() {
    return resolveSupportedLocale(devicePreferredLocales());
}

void setStartArgumentsForTests(std::optional<QStringList> arguments) {
    argumentsOverride() = std::move(arguments);
}

std::optional<AppLocale> screenshotLocaleOverride() {
    QString value = qEnvironmentVariable("SCREENSHOT_LOCALE").trimmed();
    if (value.isEmpty()) {
        const QString prefix = QStringLiteral("--velquin-screenshot-locale=");
        // QCoreApplication::arguments() needs an application object, so without one the argument
        // list is taken as empty.
        const QStringList args = argumentsOverride().value_or(
            QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList());
        for (const QString& arg : args) {
            if (arg.startsWith(prefix)) {
                value = arg.mid(prefix.size()).trimmed();
                break;
            }
        }
    }
    // Blank has to end here. parseBcp47 would turn it into the system locale and so force an
    // override nobody asked for.
    if (value.isEmpty()) {
        return std::nullopt;
    }
    return nearestSupportedLocale(parseBcp47(value));
}

QString defaultFormattingLocaleTag() {
    return formattingDefault();
}

void setDefaultFormattingLocaleTag(const QString& tag) {
    formattingDefault() = tag;
    // An empty tag leaves QLocale's default as it was. Only the stored tag and the current
    // catalogue are reset.
    if (!tag.isEmpty()) {
        QLocale::setDefault(QLocale(tag));
    }
    // One current language: what code without a widget formats in is what a
    // widget under no localisation scope reads.
    AppLocalizations catalogue = lookupAppLocalizations(AppLocale{});
    if (!tag.isEmpty()) {
        try {
            // If the lookup throws, the default catalogue fetched above stays in use.
            catalogue = lookupAppLocalizations(nearestSupportedLocale(parseBcp47(tag)));
        } catch (const std::exception&) {
        }
    }
    AppLocalizations::setCurrent(catalogue);
}

// The first state knows only the screenshot override and the device. The stored choice is added
// later by LocaleNotifier::load.
const StateProvider<AppLocaleState> localeProvider(QStringLiteral("localeProvider"), [](Ref&) {
    AppLocaleState s;
    s.screenshotOverride = screenshotLocaleOverride();
    s.explicitlySet = s.screenshotOverride.has_value();
    s.deviceLocale = resolvedDeviceLocale();
    return s;
});

// The container is kept as a bare pointer and must outlive the notifier. The preferences may be
// null: the methods then work on the state alone and store nothing.
LocaleNotifier::LocaleNotifier(ProviderContainer& container, std::shared_ptr<PreferencesStore> preferences)
    : container_(&container), preferences_(std::move(preferences)) {}

const AppLocaleState& LocaleNotifier::state() const {
    return container_->read(localeProvider);
}

void LocaleNotifier::setState(AppLocaleState next) {
    localeProvider.set(*container_, std::move(next));
}

// Has three outcomes in order of precedence: an override from the environment or arguments, an
// override stored in the preferences, or the user's stored choice. The first two return early, so
// the stored choice is not read under an override.
void LocaleNotifier::load() {
    AppLocaleState s = state();
    s.deviceLocale = resolvedDeviceLocale();
    if (auto forced = screenshotLocaleOverride()) {
        s.screenshotOverride = forced;
        s.explicitlySet = true;
        setState(s);
        applySideEffects(*forced);
        return;
    }
    if (preferences_) {
        const QString stored = preferences_->getString(kScreenshotKey).value_or(QString()).trimmed();
        if (!stored.isEmpty()) {
            const AppLocale forced = nearestSupportedLocale(parseBcp47(stored));
            s.screenshotOverride = forced;
            s.explicitlySet = true;
            setState(s);
            applySideEffects(forced);
            return;
        }
    }
    const QString tag = preferences_ ? preferences_->getString(kLocaleKey).value_or(QString()) : QString();
    // An empty tag means following the device, while an unknown one such as "sv" becomes an
    // explicit English choice.
    s.explicitLocale =
        tag.isEmpty() ? std::nullopt : std::optional<AppLocale>(nearestSupportedLocale(parseBcp47(tag)));
    s.explicitlySet = preferences_ ? preferences_->getBool(kExplicitKey).value_or(false) : false;
    setState(s);
    applySideEffects(state().effective());
}

// Under a screenshot override nothing changes, neither the state nor the preferences. Otherwise
// the choice is mapped to an app locale before it is stored, so a later load finds a tag from the
// list.
void LocaleNotifier::setUserLocale(const std::optional<AppLocale>& choice) {
    if (state().screenshotOverride) {
        return;
    }
    const std::optional<AppLocale> target =
        choice ? std::optional<AppLocale>(nearestSupportedLocale(*choice)) : std::nullopt;
    AppLocaleState s = state();
    s.explicitLocale = target;
    s.explicitlySet = target.has_value();
    // Must come before applySideEffects, which derives followSystem from the state and not from
    // its arguments.
    setState(s);
    if (preferences_) {
        if (target) {
            preferences_->setValue(kLocaleKey, target->languageTag());
        } else {
            preferences_->remove(kLocaleKey);
        }
        preferences_->setValue(kExplicitKey, target.has_value());
    }
    applySideEffects(state().effective(), !target.has_value());
}

// Handles a change of the device language. With no explicit choice the argument is not used and
// the device list is resolved again. With one, the new device language replaces it: a choice of
// "de" becomes "es" when the device turns to "es-ES".
void LocaleNotifier::mirrorDeviceLocale(const AppLocale& deviceLocale) {
    if (state().screenshotOverride) {
        applySideEffects(*state().screenshotOverride);
        return;
    }
    AppLocaleState s = state();
    if (!s.explicitLocale) {
        // Following the device: a new state in the device's new language.
        s.deviceLocale = resolvedDeviceLocale();
        setState(s);
    } else {
        // A device language the app lacks gives no match, and the device's preference list then
        // decides.
        const AppLocale candidate = matchSupportedLocale(deviceLocale).value_or(resolvedDeviceLocale());
        if (candidate != *s.explicitLocale) {
            // copyWith keeps explicitlySet, so the replaced choice still counts as the user's.
            // Only the tag is stored again.
            setState(s.copyWith(candidate));
            if (preferences_) {
                preferences_->setValue(kLocaleKey, candidate.languageTag());
            }
        }
    }
    applySideEffects(state().effective());
}

// Expects the new state to be set already. clearAppLanguage is passed on only while following the
// device, so it stays false whenever an explicit choice exists.
void LocaleNotifier::applySideEffects(const AppLocale& locale, bool clearAppLanguage) {
    setDefaultFormattingLocaleTag(locale.languageTag());
    const bool followSystem = !state().explicitLocale.has_value();
    const QVariantMap args{{QStringLiteral("locale"), locale.languageTag()},
                           {QStringLiteral("followSystem"), followSystem},
                           {QStringLiteral("clearAppLanguage"), followSystem ? clearAppLanguage : false}};
    // Not awaited, and its failure is ignored. The desktop host serves no such
    // channel: asking would only throw at every start.
    if (!ChannelRegistry::instance().hasHandler(LocaleNotifier::kChannel)) {
        return;
    }
    // The map is a parameter and not a capture because a coroutine copies its parameters into its
    // frame. Captures belong to the temporary lambda, which is gone after this statement while the
    // call may still be suspended.
    [](QVariantMap arguments) -> QCoro::Task<void> {
        try {
            co_await MethodChannel(LocaleNotifier::kChannel)
                .invokeMethod(QStringLiteral("setAppLocale"), arguments);
        } catch (...) {
        }
    }(args);
}

const Provider<std::shared_ptr<LocaleNotifier>>
    localeNotifierProvider(QStringLiteral("localeNotifierProvider"), [](Ref& ref) {
        auto notifier = std::make_shared<LocaleNotifier>(ref.container(), ref.read(preferencesProvider));
        notifier->load();
        return notifier;
    });

const Provider<std::shared_ptr<const AppLocalizations>>
    appLocalizationsProvider(QStringLiteral("appLocalizationsProvider"), [](Ref& ref) {
        // Watches the state, not the notifier, so before the notifier exists this catalogue does
        // not reflect a stored choice.
        const AppLocaleState& s = ref.watch(localeProvider);
        return std::make_shared<const AppLocalizations>(lookupAppLocalizations(s.effective()));
    });

AppLocalizations currentAppLocalizations() {
    return AppLocalizations::current();
}

QCoro::Task<void> openSystemLanguageSettings() {
    co_await MethodChannel(LocaleNotifier::kChannel).invokeMethod(QStringLiteral("openLanguageSettings"));
}

} // namespace velquin
