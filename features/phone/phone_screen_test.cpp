// The phone destination at a compact and a wide width, against the stand-in.
#include "core/adaptive/media_data.h"
#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/services/contacts_cache_service.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_theme_of.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass/glass_tab_bar.h"
#include "core/widgets/paginated_list_view.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/phone/contacts_view.h"
#include "features/phone/keypad_number_display.h"
#include "features/phone/keypad_view.h"
#include "features/phone/phone_keypad_request.h"
#include "features/phone/phone_screen.h"
#include "features/phone/recents_view.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/screen_rules.h"

#include <QAccessible>
#include <QDir>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

// Both paths are answered with empty lists in SetUp, and the tests count the requests made to them
// to prove that a page was read again.
const char* kNumbers = "/api/v1/me/numbers";
const char* kHistory = "/api/v1/me/call-history";

// Fixture that gives the tests one phone screen at a time inside the shared test window. Empty
// answers for the caller ids and the history are scripted before the screen exists. A test that
// needs rows replaces the answer before it calls open().
class PhoneScreenTest : public testing::ScreenFlowTest {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        service.on("GET", kNumbers, ScriptedResponse::json(200, {{"registered_numbers", Json::array()}}));
        service.on("GET", kHistory, ScriptedResponse::json(200, {{"items", Json::array()}}));
    }
    // The wait comes first, then the screen goes, then the base fixture. The screen was handed the
    // container, so it must not outlive what the base tears down. A test may have deleted the
    // screen already; the pointer is then null and the delete does nothing.
    void TearDown() override {
        // No request left open for the service to wait out.
        waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); });
        delete screen;
        ScreenFlowTest::TearDown();
    }
    // Sizes the window before the screen is built, so the screen starts at its final width and
    // picks its compact or wide form from that. The window owns the screen as its parent. A test
    // that opens more than once deletes the earlier screen first, because this overwrites the only
    // pointer to it.
    PhoneScreen* open(int width, PhoneScreenArgs args = {}) {
        window.resize(width, 800);
        view->setGeometry(window.rect());
        QApplication::processEvents();
        screen = new PhoneScreen(args);
        screen->setContainer(container.get());
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        screen->show();
        settle();
        return screen;
    }
    // Ten rounds of event handling with a 5 ms wait, so at least about 50 ms. It checks no
    // condition: where a test depends on an answer from the service, it uses waitUntil as well.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }
    // Returns how many times the caller ids were requested because of the step. A read already
    // under way is waited out before the log is cleared, or it could be counted too. The settle
    // after the step gives a new read time to start, since the wait that follows would otherwise
    // pass at once.
    int numbersReadsAfter(const std::function<void()>& step) {
        waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); });
        settle();
        service.clearRequests();
        step();
        settle();
        waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); });
        return service.count("GET", kNumbers);
    }
    // Turns null when the screen is deleted, by a test or by its parent window, so TearDown cannot
    // delete it twice.
    QPointer<PhoneScreen> screen;
};

TEST_F(PhoneScreenTest, CompactPagesFollowTheTabsAndKeypadRequests) {
    open(390);
    ASSERT_TRUE(screen->isCompact());
    ASSERT_NE(screen->tabBar(), nullptr);
    GlassIslandTabs* island = screen->tabBar()->island();
    ASSERT_EQ(island->count(), 4);
    // The order matters: the clicks below pick tabs by index, 0 for recents up to 3 for messages.
    const QStringList ids{"phone.tab.recents", "phone.tab.keypad", "phone.tab.contacts",
                          "phone.tab.messages"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(island->tab(i)->item().id, ids[i]);
    }
    EXPECT_EQ(screen->currentPage(), PhoneScreen::keypadPage);
    EXPECT_TRUE(screen->keypad()->isVisible());

    // Recents, then back to the keypad: the caller ids are read again.
    QTest::mouseClick(island->tab(0), Qt::LeftButton);
    EXPECT_EQ(screen->currentPage(), PhoneScreen::recentsPage);
    EXPECT_TRUE(screen->recents()->isVisible());
    EXPECT_FALSE(screen->keypad()->isVisible());
    // Exactly one read: zero would leave old caller ids on show, and two would mean that the page
    // change triggers the read twice.
    EXPECT_EQ(numbersReadsAfter([&] { QTest::mouseClick(island->tab(1), Qt::LeftButton); }), 1);
    EXPECT_TRUE(screen->keypad()->isVisible());

    // A request from elsewhere (the refused caller id dialog) brings the keypad back.
    QTest::mouseClick(island->tab(3), Qt::LeftButton);
    EXPECT_EQ(screen->currentPage(), PhoneScreen::messagesPage);
    // The request goes through the container and the router, not through the screen, so this
    // covers a caller that holds no pointer to the screen. It must both switch the page and read
    // the caller ids again.
    EXPECT_EQ(numbersReadsAfter([&] { openPhoneKeypad(*container, router); }), 1);
    EXPECT_EQ(screen->currentPage(), PhoneScreen::keypadPage);
    EXPECT_TRUE(router.currentLocation().startsWith(QStringLiteral("/phone")));

    // A thread opens as its own route with the number encoded.
    screen->goToSms(QStringLiteral("+4915112345"));
    settle();
    // %2B is the plus sign percent-encoded. A bare plus may be decoded as a space, which would
    // change the number.
    EXPECT_TRUE(router.currentLocation().contains(QStringLiteral("%2B4915112345")))
        << router.currentLocation().toStdString();
}

// The keys typed go to the pad as a whole: it is the stop, ringed and named.
TEST_F(PhoneScreenTest, TheKeyboardReachingTheKeypadRingsItAllRoundAndReadsItsNameInTheShownLanguage) {
    // Each theme gets a new screen, as the contrast of the ring depends on the colours around it.
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        AppTheme::apply(&window, AppTheme::forBrightness(brightness));
        open(1280);
        KeypadView* keypad = screen->keypad();
        const testing::KeyboardRing k = testing::keyboardRing(&window, keypad);
        ASSERT_TRUE(k.held);
        EXPECT_GE(k.ring.contrast, testing::kMinRingContrast) << k.sides();
        delete screen;
        // Qt sets this attribute on a window once focus has moved by keyboard. Clearing it makes
        // the next round earn its ring by its own key press instead of inheriting the state of the
        // last one.
        window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    }
    open(1280);
    // Asks the accessibility interface anew on each call, so the second check sees the name as it
    // is after the language change.
    const auto name = [&] {
        return QAccessible::queryAccessibleInterface(screen->keypad())->text(QAccessible::Name);
    };
    EXPECT_EQ(name(), QStringLiteral("Keypad"));
    // The scope is replaced while the screen is open: the name has to follow the language without
    // the screen being built again.
    installLocalizationScope(&window, lookupAppLocalizations(l10n::parseLocaleTag(QStringLiteral("de"))));
    settle();
    EXPECT_EQ(name(), QStringLiteral("Tastenfeld"));
}

// Only the value "messages" changes the start page; another tab value or none leaves the flag off.
// The flag decides just the first page, so showKeypad() can still leave messages afterwards.
TEST_F(PhoneScreenTest, TheMessagesRouteStartsOnMessages) {
    EXPECT_TRUE(phoneScreenArgs(QStringLiteral("/phone?tab=messages")).startOnMessages);
    EXPECT_FALSE(phoneScreenArgs(QStringLiteral("/phone?tab=keypad")).startOnMessages);
    EXPECT_FALSE(phoneScreenArgs(QStringLiteral("/phone")).startOnMessages);
    open(390, phoneScreenArgs(QStringLiteral("/phone?tab=messages")));
    EXPECT_EQ(screen->currentPage(), PhoneScreen::messagesPage);
    EXPECT_EQ(screen->tabBar()->island()->tab(3)->isSelected(), true);
    screen->showKeypad();
    EXPECT_EQ(screen->currentPage(), PhoneScreen::keypadPage);
}

// Follows one wide screen through its sub-views, then through inline tabs, and at last down to the
// compact width. The steps build on each other, so their order counts.
TEST_F(PhoneScreenTest, AWideWindowShowsTheKeypadBesideTheRailsSubView) {
    open(1280);
    ASSERT_FALSE(screen->isCompact());
    EXPECT_TRUE(screen->keypad()->isVisible());
    EXPECT_LE(screen->keypad()->width(), 400);
    EXPECT_TRUE(screen->recents()->isVisible());
    EXPECT_EQ(screen->tabBar(), nullptr) << "the rail offers the sub-views";
    // The keypad leads, the list follows (mirrored right to left).
    EXPECT_LT(screen->keypad()->mapTo(screen, QPoint()).x(), screen->recents()->mapTo(screen, QPoint()).x());

    // Clears the log so that the history count below covers only reads made after the screen had
    // opened.
    service.clearRequests();
    // Sub-view 1 takes the place of recents while the keypad stays. Going back to 0 has to bring a
    // new history request, not just show the old list again.
    sidebarStateProvider.notifier(*container)->setPhoneSubIndex(1);
    settle();
    EXPECT_EQ(screen->wideSubIndex(), 1);
    EXPECT_FALSE(screen->recents()->isVisible());
    EXPECT_TRUE(screen->keypad()->isVisible());
    sidebarStateProvider.notifier(*container)->setPhoneSubIndex(0);
    EXPECT_TRUE(waitUntil([&] { return service.count("GET", kHistory) >= 1; }))
        << "the sub-view is refreshed";

    // Inline navigation puts the three sub-tabs above the sub-view.
    screen->setPhoneInputs({.opensMessages = false, .inlineNavigation = true});
    settle();
    ASSERT_NE(screen->tabBar(), nullptr);
    EXPECT_EQ(screen->tabBar()->island()->count(), 3);
    EXPECT_EQ(screen->tabBar()->island()->tab(0)->item().id, QStringLiteral("nav.phone.recents"));
    // The click is checked in the provider, not on the screen: the inline tabs write the same
    // index that was set from outside above, so both ways of navigating agree.
    QTest::mouseClick(screen->tabBar()->island()->tab(2), Qt::LeftButton);
    EXPECT_EQ(container->read(sidebarStateProvider).phoneSubIndex, 2);

    // Narrowing keeps the digits typed.
    screen->keypad()->pressKey(QChar('5'));
    window.resize(390, 800);
    screen->setGeometry(window.rect());
    settle();
    ASSERT_TRUE(waitUntil([&] { return screen->isCompact(); }));
    EXPECT_EQ(screen->currentPage(), PhoneScreen::keypadPage);
    EXPECT_TRUE(screen->keypad()->isVisible());
    EXPECT_EQ(screen->keypad()->rawNumber(), QStringLiteral("5"));
}

// Typing part of a saved contact's number offers "name · number" under it,
// the whole line at every width, cut only where the keypad itself is too narrow.
TEST_F(PhoneScreenTest, TheKeypadSuggestionShowsItsWholeLine) {
    // The cache finishes loading before the contact is added, so the contact goes into a loaded
    // cache and the load cannot interfere with it later.
    std::shared_ptr<ContactsCacheService> contacts = contactsCacheProvider.notifier(*container);
    testing::run(contacts->cacheLoaded());
    ServerContact maria;
    maria.contactId = QStringLiteral("c1");
    maria.displayName = QStringLiteral("Maria Oberhuber");
    maria.phoneNumbers.push_back({QStringLiteral("+49 89 1234 5678"), QStringLiteral("mobile")});
    contacts->addServerContact(maria, 1);
    for (const int width : {390, 1024, 1920}) {
        SCOPED_TRACE(width);
        open(width);
        screen->showKeypad();
        settle();
        KeypadView* keypad = screen->keypad();
        // These are the first six digits of the saved number without its plus and spaces: +49 89
        // 12 becomes 498912. The match therefore has to ignore how the number is written.
        for (const QChar key : QStringLiteral("498912")) {
            keypad->pressKey(key);
        }
        KeypadSuggestions* line = keypad->suggestions();
        ASSERT_TRUE(waitUntil([&] { return line->isVisible(); }));
        settle();
        EXPECT_TRUE(line->text().contains(QStringLiteral("Maria Oberhuber")));
        EXPECT_TRUE(line->text().contains(QStringLiteral(" · ")));
        // The painted ink spans the whole line: an ellipsis would stop it short.
        const QFont font = scaledFont(textThemeOf(line).bodyMedium, textScaleOf(line));
        const int advance = QFontMetrics(font).horizontalAdvance(line->text());
        // A precondition for the ink check: with 72 pixels on top of the text the line still fits
        // the keypad, so a shortened line cannot be blamed on the width.
        ASSERT_LE(advance + 24 + 48, keypad->width()) << "the keypad has room for the line";
        const QImage ink = line->grab().toImage();
        // The corner pixel stands for the background, which holds as long as no text reaches the
        // corner.
        const QColor ground = ink.pixelColor(0, 0);
        // Starting values that any ink pixel replaces. If nothing is painted they give a negative
        // width, -1 - width + 1, so a blank line fails the check.
        int left = ink.width();
        int right = -1;
        for (int x = 0; x < ink.width(); ++x) {
            for (int y = 0; y < ink.height(); ++y) {
                const QColor c = ink.pixelColor(x, y);
                if (std::abs(c.lightness() - ground.lightness()) > 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        // The grabbed image is in device pixels and the advance in logical ones, hence the
        // division: at a ratio of 2, ink 400 wide counts as 200. The tenth of slack allows for the
        // empty margins of the first and last glyph; an advance of 200 needs at least 180.
        EXPECT_GE((right - left + 1) * 1.0 / ink.devicePixelRatio(), advance * 0.9)
            << "ink " << left << ".." << right << " of a line " << advance << " wide";
        // The same wait as in TearDown, needed here because the screen is deleted inside the loop.
        waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); });
        delete screen;
    }
}

// The suggestion line given the room it asks for paints the whole line, as
// it does with room to spare: its width is measured as the paint measures
// it, the isolates around the name and the number included.
TEST_F(PhoneScreenTest, TheSuggestionLineFitsTheRoomItAsksFor) {
    std::shared_ptr<ContactsCacheService> contacts = contactsCacheProvider.notifier(*container);
    testing::run(contacts->cacheLoaded());
    const struct Row {
        const char* name;
        const char* number;
        const char* query;
    } rows[] = {
        {"Ada Park", "+1 415-555-0001", "4155550001"},
        {"Bo Li", "+1 415-555-0102", "4155550102"},
        {"Chidi Okafor", "+1 212-555-0143", "2125550143"},
        {"Dana Wu", "+1 646-555-0178", "6465550178"},
        {"Elif Demir", "+90 212 555 0199", "902125550199"},
        {"Farid Haddad", "+971 4 555 0123", "97145550123"},
        {"Grete Lund", "+47 22 55 01 44", "4722550144"},
        {"+1 415-555-0166", "+1 415-555-0166", "4155550166"},
    };
    int id = 0;
    for (const Row& row : rows) {
        ServerContact c;
        c.contactId = QStringLiteral("c%1").arg(++id);
        c.displayName = QString::fromUtf8(row.name);
        c.phoneNumbers.push_back({QString::fromUtf8(row.number), QStringLiteral("mobile")});
        contacts->addServerContact(c, id);
    }
    // Columns of the painted line's ink.
    const auto inkWidth = [](QWidget* w) {
        const QImage ink = w->grab().toImage();
        const QColor ground = ink.pixelColor(0, 0);
        int left = ink.width();
        int right = -1;
        for (int x = 0; x < ink.width(); ++x) {
            for (int y = 0; y < ink.height(); ++y) {
                if (std::abs(ink.pixelColor(x, y).lightness() - ground.lightness()) > 40) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return right - left + 1;
    };
    // Arabic runs right to left around Latin names and numbers, where the direction isolates
    // matter most to the measured width.
    for (const char* locale : {"en", "ar"}) {
        installLocalizationScope(&window,
                                 lookupAppLocalizations(l10n::parseLocaleTag(QLatin1String(locale))));
        window.setLayoutDirection(QLatin1String(locale) == QLatin1String("ar") ? Qt::RightToLeft
                                                                               : Qt::LeftToRight);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(locale) + " " + row.name);
            // The line is tested without a keypad, with a callback that does nothing. The window
            // is its parent, so it is still cleaned up when a failed ASSERT leaves the test before
            // the delete.
            auto* line = new KeypadSuggestions([](const KeypadSuggestion&) {});
            line->setParent(&window);
            line->setQuery(container.get(), QString::fromUtf8(row.query));
            ASSERT_TRUE(waitUntil([&] { return line->shown().has_value(); }));
            ASSERT_TRUE(line->isVisible());
            // First the reference: 200 pixels more than the line asks for, so nothing is cut. The
            // ink is then measured again at exactly the width it asks for, with the same height,
            // so only the width differs.
            line->resize(line->sizeHint().width() + 200, line->sizeHint().height() + 8);
            settle();
            const int roomy = inkWidth(line);
            line->resize(line->sizeHint().width(), line->sizeHint().height() + 8);
            settle();
            // A centred line may fall a half pixel either way; an ellipsis costs a glyph.
            EXPECT_NEAR(inkWidth(line), roomy, 1)
                << line->text().toStdString() << " cut at " << line->width();
            delete line;
        }
    }
}

TEST_F(PhoneScreenTest, EveryFormFitsAndMirrors) {
    Json rows = Json::array();
    // Twelve rows that mix the cases: every third is inbound from row 0, every fourth is missed
    // with no duration, and the first four fall on a later day than the other eight, which gives
    // the list two days to show.
    for (int i = 0; i < 12; ++i) {
        rows.push_back({{"call_session_id", "s" + std::to_string(i)},
                        {"from_phone", "+4915112345" + std::to_string(10 + i)},
                        {"to_phone", "+4930123456" + std::to_string(10 + i)},
                        {"direction", i % 3 ? "outbound" : "inbound"},
                        {"duration_seconds", i % 4 ? 75 : 0},
                        {"status", i % 4 ? "completed" : "missed"},
                        {"created_at", i < 4 ? "2026-12-27T09:00:00Z" : "2026-12-20T09:00:00Z"}});
    }
    service.on("GET", kHistory, ScriptedResponse::json(200, {{"items", rows}}));
    // Pictures are written only when this variable is set; the checks run either way.
    const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
    struct Form {
        const char* name;
        Brightness brightness;
        int width;
        const char* locale;
    } const forms[] = {
        {"light-390", Brightness::light, 390, "en"}, {"dark-1280", Brightness::dark, 1280, "en"},
        {"de-390", Brightness::light, 390, "de"},    {"de-1280", Brightness::light, 1280, "de"},
        {"ar-390", Brightness::dark, 390, "ar"},     {"ar-1280", Brightness::light, 1280, "ar"}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        AppTheme::apply(&window, AppTheme::forBrightness(form.brightness));
        installLocalizationScope(
            &window, lookupAppLocalizations(l10n::parseLocaleTag(QString::fromLatin1(form.locale))));
        const bool rtl = QLatin1String(form.locale) == QLatin1String("ar");
        window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        open(form.width);
        // Copies the media data the window has after open() and changes only the animation flag,
        // so size and scale stay as they are and nothing is caught halfway through a movement.
        MediaData still = MediaData::of(&window);
        still.disableAnimations = true;
        MediaScope::publish(&window, still);
        if (screen->isCompact()) {
            // The compact form opens on the keypad, so recents has to be chosen before its list
            // can be checked. The wide form shows both already.
            QTest::mouseClick(screen->tabBar()->island()->tab(0), Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&] { return screen->recents()->list()->model()->itemCount() == 12; }));
        settle();
        // Looks for widgets that stick out at the left or right edge, with one pixel of slack for
        // rounding. Hidden widgets and separate windows are skipped: their position says nothing
        // about this layout.
        for (QWidget* w : window.findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow())
                continue;
            const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
            EXPECT_FALSE(r.left() < -1 || r.right() > window.width() + 1)
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
        if (!screen->isCompact()) {
            const int keypadX = screen->keypad()->mapTo(&window, QPoint()).x();
            const int listX = screen->recents()->mapTo(&window, QPoint()).x();
            // One comparison serves both directions: the keypad must lie right of the list in
            // Arabic and must not in the other languages.
            EXPECT_EQ(keypadX > listX, rtl) << "the keypad leads in reading order";
        }
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            window.grab().save(
                QDir(dir).filePath(QStringLiteral("phone-%1.png").arg(QString::fromLatin1(form.name))));
        }
        waitUntil([&] { return !container->read(registeredNumbersProvider).isLoading(); });
        delete screen;
    }
}

} // namespace
} // namespace velquin
