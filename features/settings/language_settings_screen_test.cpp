// The language page against the stand-in: the rows, the tag each choice
// sends, and a refused save that leaves the local choice in place.
#include "features/settings/security_test_support.h"

#include "core/shared/shared_providers.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "features/settings/language_settings_screen.h"
#include "features/settings/settings_screen.h"
#include "tools/testing/settings_stand_in.h"

namespace velquin {
namespace {

using testing::waitUntil;

// Walks the fallback order from the strongest source down, changing one input at a time.
TEST(LanguageTagTest, TheTagSentAfterAChoice) {
    setDevicePreferredLocalesSource(
        [] { return std::vector<AppLocale>{parseBcp47(QStringLiteral("pt-BR"))}; });
    AppLocaleState state;
    const AppLocale ja{QStringLiteral("ja"), {}, {}};
    const AppLocale hans{QStringLiteral("zh"), QStringLiteral("Hans"), {}};
    EXPECT_EQ(accountLanguageTagFor(hans, state, std::nullopt), QStringLiteral("zh-Hans"));
    EXPECT_EQ(accountLanguageTagFor(std::nullopt, state, std::nullopt), QStringLiteral("pt-BR"))
        << "the device";
    EXPECT_EQ(accountLanguageTagFor(std::nullopt, state, ja), QStringLiteral("ja")) << "the override in use";
    // A stored locale outranks the device, which is still pt-BR here.
    state.explicitLocale = AppLocale{QStringLiteral("fr"), {}, {}};
    EXPECT_EQ(accountLanguageTagFor(std::nullopt, state, std::nullopt), QStringLiteral("fr"));
    setDevicePreferredLocalesSource(
        [] { return std::vector<AppLocale>{parseBcp47(QStringLiteral("sv-SE"))}; });
    // Swedish stands for a device language that need not have a match; the test asks only that
    // some tag comes out, not which.
    EXPECT_FALSE(accountLanguageTagFor(std::nullopt, AppLocaleState{}, std::nullopt).isEmpty());
    // The source is shared by the whole process, so it is cleared for the tests that follow.
    setDevicePreferredLocalesSource(nullptr);
}

// The device is fixed to German, so what "System default" shows and sends does not depend on the
// machine running the tests.
class LanguageSettingsTest : public testing::SecurityScreenTest {
protected:
    testing::SettingsStandIn settings;

    void SetUp() override {
        // Set before the base SetUp, so whatever that creates already sees the German device.
        setDevicePreferredLocalesSource([] {
            return std::vector<AppLocale>{AppLocale{QStringLiteral("de"), {}, {}}};
        });
        SecurityScreenTest::SetUp();
        settings.install(service);
        registerSettingsScreens();
    }
    void TearDown() override {
        SecurityScreenTest::TearDown();
        // The device source, the formatting tag and Qt's default locale all outlive the fixture.
        // They are put back so a language picked in one test does not leak into the next.
        setDevicePreferredLocalesSource(nullptr);
        setDefaultFormattingLocaleTag(QString());
        QLocale::setDefault(QLocale::system());
    }
    LanguageSettingsScreen* openPage() {
        router.go(QStringLiteral("/settings/language"));
        return waitFor<LanguageSettingsScreen>();
    }
    // Matches the object name that render() builds from the tag, and returns null when there is no
    // such row. Look the row up again after a choice, since the rows are rebuilt.
    AppListTile* rowFor(LanguageSettingsScreen* page, const QString& tag) {
        for (AppListTile* row : page->rows()) {
            if (row->objectName() == QStringLiteral("language.") + tag) {
                return row;
            }
        }
        return nullptr;
    }
    const AppLocaleState& locale() { return container->read(localeProvider); }
};

TEST_F(LanguageSettingsTest, SystemDefaultFirstThenEachLanguageNamedInItself) {
    LanguageSettingsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    const QList<AppListTile*> rows = page->rows();
    // Fifteen rows: "System default" and fourteen languages.
    ASSERT_EQ(rows.size(), 15);
    EXPECT_EQ(rows[0]->params().title, QStringLiteral("System default"));
    EXPECT_TRUE(rows[0]->params().selected);
    EXPECT_EQ(rows[0]->params().subtitle, std::optional<QString>(QStringLiteral("Deutsch")))
        << "the device's";
    EXPECT_EQ(rows[1]->params().title, QStringLiteral("English"));
    // English has the same name in both columns, so it carries no subtitle.
    EXPECT_EQ(rows[1]->params().subtitle, std::nullopt);
    EXPECT_EQ(rows[14]->params().title, QStringLiteral("العربية"));
    EXPECT_EQ(rows[14]->params().subtitle, std::optional<QString>(QStringLiteral("Arabic")));
    // Starts at 1 because row 0 is the selected one.
    for (int i = 1; i < rows.size(); ++i) {
        EXPECT_FALSE(rows[i]->params().selected) << i;
    }
}

// Up and Down move the keyboard between the choices and keep the one it is
// on in view; at either end they stay, and the page does not scroll away.
TEST_F(LanguageSettingsTest, UpAndDownMoveBetweenTheChoices) {
    LanguageSettingsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    const QList<AppListTile*> rows = page->rows();
    ASSERT_EQ(rows.size(), 15);
    // Qt reports a focus widget only for the active window, so the window is activated before any
    // key is sent.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    rows[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows[0], Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), rows[0]) << "the first stays";
    for (int i = 1; i < rows.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        ASSERT_EQ(QApplication::focusWidget(), rows[i]) << i;
        // Lets pending layout and scroll events run before the row's position is measured.
        QApplication::processEvents();
        // Mapped to window coordinates, so the check fails if any part of the row lies outside the
        // window.
        const QRect shown(rows[i]->mapTo(&window, QPoint()), rows[i]->size());
        EXPECT_TRUE(window.rect().contains(shown)) << i;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rows.back()) << "the last stays";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), rows[rows.size() - 2]);
}

TEST_F(LanguageSettingsTest, EachChoiceAppliesHereAndSendsItsTag) {
    // A view of the account's profile, as the settings home is.
    ProviderSubscription following = container->watch(profileProvider, nullptr, [](const auto&) {});
    LanguageSettingsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    // The order matters. pt after pt-BR shows that the two stay apart, and the empty row after
    // zh-Hans shows that the earlier choice is dropped and the device's "de" is sent. The last two
    // pick German outright, then once more, and a repeated pick is still sent.
    const struct {
        const char* row; // empty: System default
        const char* sent;
    } cases[] = {{"pt-BR", "pt-BR"}, {"pt", "pt"}, {"zh-Hans", "zh-Hans"},
                 {"", "de"},         {"de", "de"}, {"de", "de"}};
    // Counts the posts expected so far, since the service keeps requests from earlier cases.
    size_t sent = 0;
    for (const auto& c : cases) {
        const QString tag = QString::fromLatin1(c.row);
        // Fetched on each pass, because the previous choice rebuilt the rows.
        AppListTile* row = tag.isEmpty() ? page->rows().value(0) : rowFor(page, tag);
        ASSERT_NE(row, nullptr) << c.row;
        // Taken before the tap, so that only a read made after it can satisfy the last check of
        // this pass.
        const int reads = service.count("GET", "/api/v1/me/profile");
        row->params().onTap();
        ASSERT_TRUE(waitUntil([&] {
            return service.requests("POST", "/api/v1/me/profile").size() == sent + 1;
        })) << c.row;
        EXPECT_EQ(service.requests("POST", "/api/v1/me/profile").back().json(), Json({{"locale", c.sent}}))
            << c.row;
        ++sent;
        // The next tap has to wait for this: while busy a row's onTap is empty, and calling an
        // empty std::function throws.
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
        if (tag.isEmpty()) {
            EXPECT_FALSE(locale().explicitLocale) << "follows the device";
        } else {
            ASSERT_TRUE(locale().explicitLocale);
            EXPECT_EQ(locale().explicitLocale->languageTag(), tag);
            // The page speaks the new language and marks it.
            EXPECT_TRUE(rowFor(page, tag)->params().selected);
            // With a language chosen, the first row no longer names the device's.
            EXPECT_EQ(page->rows().value(0)->params().subtitle, std::nullopt);
        }
        // The new read starts on its own after the save, so it is waited for rather than checked
        // at once.
        EXPECT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/profile") > reads; }))
            << "the account's profile is read again";
    }
}

TEST_F(LanguageSettingsTest, ARefusedSaveKeepsTheLocalChoiceWithoutANotice) {
    settings.profileWriteStatus = 500;
    // Holding the answer back keeps the page busy long enough to look at it; the 500 arrives only
    // on release.
    settings.holdProfileWrites = true;
    LanguageSettingsScreen* page = openPage();
    ASSERT_NE(page, nullptr);
    rowFor(page, QStringLiteral("fr"))->params().onTap();
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", "/api/v1/me/profile") == 1; }));
    EXPECT_TRUE(page->busy());
    // Only the handler is checked, not called, as it is empty here.
    EXPECT_FALSE(rowFor(page, QStringLiteral("it"))->params().onTap) << "no row reacts while busy";
    // Cleared before the release, so that later writes are not held.
    settings.holdProfileWrites = false;
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
    // Still one post after the failure: the page does not try again by itself.
    EXPECT_EQ(service.count("POST", "/api/v1/me/profile"), 1);
    ASSERT_TRUE(locale().explicitLocale);
    // The locale was set before the post went out, and the refusal does not roll it back.
    EXPECT_EQ(locale().explicitLocale->languageTag(), QStringLiteral("fr"));
    EXPECT_TRUE(notices().isEmpty()) << notices().join(QStringLiteral(" | ")).toStdString();
}

} // namespace
} // namespace velquin
