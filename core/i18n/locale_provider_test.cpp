/*
 * Tests the matching functions directly with tables, and LocaleNotifier through a
 * ProviderContainer with in-memory preferences. The fixture replaces the process-wide inputs
 * (environment variable, start arguments, device list and host channel) and clears them
 * afterwards, since they would otherwise leak into later tests. Each call to make() builds a new
 * container over the same preferences, which imitates a restart of the program with its stored
 * data kept.
 */
#include "core/i18n/locale_provider.h"
#include "core/providers/app_providers.h"
#include "core/services/method_channel.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace velquin;

namespace {

AppLocale loc(const char* language, const char* script = "", const char* region = "") {
    return AppLocale{QString::fromLatin1(language), QString::fromLatin1(script), QString::fromLatin1(region)};
}

// An expected std::nullopt means the language is not in the app's list. The check after the table
// shows the difference between the two functions: for "sv" one gives no match and the other falls
// back to English.
TEST(LocaleMatchingTest, MatchesTheNearestAppLocale) {
    struct Row {
        AppLocale in;
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {loc("pt", "", "PT"), QStringLiteral("pt")},
        {loc("pt", "", "BR"), QStringLiteral("pt-BR")},
        {loc("zh", "", "TW"), QStringLiteral("zh-Hans")},
        {loc("zh", "Hans", "CN"), QStringLiteral("zh-Hans")},
        {loc("es", "", "MX"), QStringLiteral("es")},
        {loc("sv"), std::nullopt},
        {loc("en", "", "US"), QStringLiteral("en")},
        {loc("ar", "", "EG"), QStringLiteral("ar")},
    };
    for (const Row& r : rows) {
        const auto m = matchSupportedLocale(r.in);
        EXPECT_EQ(m ? std::optional<QString>(m->languageTag()) : std::nullopt, r.expected)
            << r.in.languageTag().toStdString();
    }
    EXPECT_EQ(nearestSupportedLocale(loc("sv")).languageTag(), QStringLiteral("en"));
}

// The rows cover order, ties and fallback. "pt-PT" before "pt-BR" gives "pt", because the first
// preference decides even though the second matches exactly. Lists without a spoken language, and
// the empty list, end at English.
TEST(LocaleMatchingTest, TheFirstSpokenPreferredLanguageDecidesTheDeviceLocale) {
    struct Row {
        std::vector<AppLocale> device;
        const char* expected;
    };
    const Row rows[] = {
        {{loc("fr", "", "CA"), loc("en", "", "US")}, "fr"},
        // A later exact match does not beat an earlier preferred language.
        {{loc("de", "", "AT"), loc("pt", "", "BR")}, "de"},
        {{loc("pt", "", "PT"), loc("pt", "", "BR")}, "pt"},
        {{loc("pt", "", "BR"), loc("pt")}, "pt-BR"},
        // Unspoken languages are skipped.
        {{loc("sv"), loc("pt", "", "BR")}, "pt-BR"},
        {{loc("zh", "", "TW"), loc("en")}, "zh-Hans"},
        {{loc("iw", "", "IL"), loc("sv")}, "en"},
        {{}, "en"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(resolveSupportedLocale(r.device).languageTag(), QString::fromLatin1(r.expected))
            << r.expected;
    }
}

TEST(LocaleMatchingTest, ParsesTags) {
    EXPECT_EQ(parseBcp47(QStringLiteral("pt_BR")), loc("pt", "", "BR"));
    EXPECT_EQ(parseBcp47(QStringLiteral("zh-Hans-CN")), loc("zh", "Hans", "CN"));
    EXPECT_EQ(parseBcp47(QStringLiteral("en")), loc("en"));
    // "AT" is too short for a script and becomes the region. The third part is then dropped.
    EXPECT_EQ(parseBcp47(QStringLiteral("de-AT-x")), loc("de", "", "AT"));
}

// Members keep their values across several make() calls within one test, while GoogleTest builds a
// new fixture for each test.
class LocaleNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        qunsetenv("SCREENSHOT_LOCALE");
        // An empty list, unlike std::nullopt, hides the test program's own command line from the
        // override lookup.
        setStartArgumentsForTests(QStringList{});
        // Reads the member at each call, so a test changes the device language just by assigning
        // to device.
        setDevicePreferredLocalesSource([this] { return device; });
        // Without a handler on this channel applySideEffects returns early, and calls would stay
        // empty.
        ChannelRegistry::instance().setHandler(
            LocaleNotifier::kChannel, [this](QString method, QVariant args) -> QCoro::Task<QVariant> {
                calls.emplace_back(method, args.toMap());
                co_return QVariant();
            });
    }
    // The device source and the channel handler capture this fixture, so both must be removed
    // before it is destroyed. The empty formatting tag puts the current catalogue back to English.
    void TearDown() override {
        qunsetenv("SCREENSHOT_LOCALE");
        setStartArgumentsForTests(std::nullopt);
        setDevicePreferredLocalesSource(nullptr);
        ChannelRegistry::instance().setHandler(LocaleNotifier::kChannel, nullptr);
        setDefaultFormattingLocaleTag(QString());
    }
    // Replaces the previous container. A notifier from an earlier call points to that destroyed
    // container and must not be used any more.
    std::shared_ptr<LocaleNotifier> make() {
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{preferencesProvider.overrideWithValue(prefs)});
        // The first read in a new container creates the notifier and runs load, so stored
        // preferences must be in place before make() is called.
        return container->read(localeNotifierProvider);
    }
    // "de-DE" resolves to "de", the language expected wherever a test follows the device without
    // changing it.
    std::vector<AppLocale> device{loc("de", "", "DE")};
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::unique_ptr<ProviderContainer> container;
    std::vector<std::pair<QString, QVariantMap>> calls;
};

// "sv" loads as an explicit English choice, while the empty tag loads as no choice even though the
// explicit flag is stored as true.
TEST_F(LocaleNotifierTest, StoredChoicesLoad) {
    const std::pair<const char*, std::optional<QString>> rows[] = {
        {"pt_BR", QStringLiteral("pt-BR")}, {"sv", QStringLiteral("en")}, {"", std::nullopt}};
    for (const auto& [stored, expected] : rows) {
        prefs->setValue(LocaleNotifier::kLocaleKey, QString::fromLatin1(stored));
        prefs->setValue(LocaleNotifier::kExplicitKey, true);
        auto n = make();
        const auto& locale = n->state().locale();
        EXPECT_EQ(locale ? std::optional<QString>(locale->languageTag()) : std::nullopt, expected) << stored;
    }
    // Relies on the last row having left an empty tag in the preferences. With no choice stored,
    // the device's "de" becomes both the effective locale and the formatting default.
    EXPECT_EQ(make()->state().languageTag(), QStringLiteral("de")); // follows the device
    EXPECT_EQ(defaultFormattingLocaleTag(), QStringLiteral("de"));
}

TEST_F(LocaleNotifierTest, UserChoiceIsStoredAndTold) {
    auto n = make();
    n->setUserLocale(loc("pt", "", "BR"));
    EXPECT_EQ(prefs->getString(LocaleNotifier::kLocaleKey), QStringLiteral("pt-BR"));
    EXPECT_EQ(prefs->getBool(LocaleNotifier::kExplicitKey), true);
    // One choice has to reach both the container's catalogue and the process-wide one. Catalogue
    // names use "_" where language tags use "-".
    EXPECT_EQ(container->read(appLocalizationsProvider)->localeName(), QStringLiteral("pt_BR"));
    EXPECT_EQ(currentAppLocalizations().localeName(), QStringLiteral("pt_BR"));
    n->setUserLocale(std::nullopt);
    // Clearing the choice removes the key instead of storing an empty string, but the explicit
    // flag is kept and written as false.
    EXPECT_FALSE(prefs->contains(LocaleNotifier::kLocaleKey));
    EXPECT_EQ(prefs->getBool(LocaleNotifier::kExplicitKey), false);
    // Looks at the last call only, since load and the first choice have told the host as well. The
    // test does not wait, so the call must have been recorded by the time setUserLocale returns.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().first, QStringLiteral("setAppLocale"));
    EXPECT_EQ(calls.back().second.value(QStringLiteral("locale")).toString(), QStringLiteral("de"));
    EXPECT_TRUE(calls.back().second.value(QStringLiteral("followSystem")).toBool());
    EXPECT_TRUE(calls.back().second.value(QStringLiteral("clearAppLanguage")).toBool());
}

// First an explicit "de" is overwritten by the device's new language, in the state and in the
// store, and remains marked as explicit. Then, with the choice cleared, the device language is
// followed without becoming a choice.
TEST_F(LocaleNotifierTest, DeviceChangeReplacesAnExplicitChoice) {
    auto n = make();
    n->setUserLocale(loc("de"));
    device = {loc("es", "", "ES")};
    n->mirrorDeviceLocale(loc("es", "", "ES"));
    EXPECT_EQ(n->state().locale()->languageTag(), QStringLiteral("es"));
    EXPECT_TRUE(n->state().explicitlySet);
    EXPECT_EQ(prefs->getString(LocaleNotifier::kLocaleKey), QStringLiteral("es"));
    n->setUserLocale(std::nullopt);
    // While following the device the list decides and not the argument, so the member has to
    // change too.
    device = {loc("fr")};
    n->mirrorDeviceLocale(loc("fr"));
    EXPECT_EQ(n->state().languageTag(), QStringLiteral("fr"));
}

TEST_F(LocaleNotifierTest, ScreenshotOverrideWins) {
    qputenv("SCREENSHOT_LOCALE", "fr");
    auto n = make();
    // Ignored because of the override: the locale stays "fr".
    n->setUserLocale(loc("de"));
    EXPECT_EQ(n->state().languageTag(), QStringLiteral("fr"));
    EXPECT_TRUE(n->state().explicitlySet);
    // Spaces alone are trimmed away and count as unset, so the start argument takes over. Its own
    // value " ja " is trimmed as well.
    qputenv("SCREENSHOT_LOCALE", "  ");
    setStartArgumentsForTests(
        QStringList{QStringLiteral("velquin"), QStringLiteral("--velquin-screenshot-locale= ja ")});
    EXPECT_EQ(make()->state().languageTag(), QStringLiteral("ja"));
}

// Calls the lookup directly, with no notifier. Each row sets both the variable and the arguments,
// so nothing carries over from the row before. An expected std::nullopt means no override at all,
// which differs from falling back to English as "sv" does.
TEST_F(LocaleNotifierTest, ScreenshotOverrideMapsToTheNearestAppLocale) {
    struct Row {
        const char* environment;
        QStringList arguments;
        std::optional<QString> expected;
    };
    const QString prefix = QStringLiteral("--velquin-screenshot-locale=");
    const Row rows[] = {
        {" pt_BR ", {}, QStringLiteral("pt-BR")},
        {"zh-TW", {}, QStringLiteral("zh-Hans")},
        {"sv", {}, QStringLiteral("en")},
        // Pseudo-English is not one of the app locales.
        {"en-XA", {}, QStringLiteral("en")},
        // The variable wins over the argument; a blank one does not count.
        {"de", {prefix + QStringLiteral("ja")}, QStringLiteral("de")},
        {" ", {QStringLiteral("velquin"), prefix + QStringLiteral(" es-MX ")}, QStringLiteral("es")},
        // The first argument with the prefix counts, even when blank.
        {"", {prefix + QStringLiteral("it"), prefix + QStringLiteral("fr")}, QStringLiteral("it")},
        {"", {prefix + QStringLiteral("  "), prefix + QStringLiteral("fr")}, std::nullopt},
        {"", {QStringLiteral("-velquin-screenshot-locale=fr")}, std::nullopt},
    };
    for (const Row& r : rows) {
        qputenv("SCREENSHOT_LOCALE", r.environment);
        setStartArgumentsForTests(r.arguments);
        const auto forced = screenshotLocaleOverride();
        EXPECT_EQ(forced ? std::optional<QString>(forced->languageTag()) : std::nullopt, r.expected)
            << r.environment << " " << r.arguments.join(QLatin1Char(' ')).toStdString();
    }
    qputenv("SCREENSHOT_LOCALE", "en-XA");
    // Called to fill the container. The returned notifier is not needed, because the catalogue is
    // read from the container itself.
    make();
    EXPECT_EQ(container->read(appLocalizationsProvider)->localeName(), QStringLiteral("en"));
}

TEST_F(LocaleNotifierTest, CurrentCatalogueFallsBackToEnglish) {
    // Sets the empty tag itself, so the result does not depend on which test ran before.
    setDefaultFormattingLocaleTag(QString());
    EXPECT_EQ(currentAppLocalizations().localeName(), QStringLiteral("en"));
}

} // namespace
