// The messages tab and the recipient field: their lists as tables, and the
// tab against the stand-in.
#include "features/phone/messages_view.h"

#include "core/navigation/shell_state.h"
#include "core/services/contacts_cache_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/glass/glass_tab_bar.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/phone/keypad_view.h"
#include "features/phone/phone_keypad_request.h"
#include "features/phone/phone_screen.h"
#include "features/phone/recipient_search_field.h"
#include "features/phone/sms_conversation_screen.h"
#include "l10n/app_localizations.h"
#include "tools/testing/sms_stand_in.h"

#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::SmsStandIn;
using testing::waitUntil;

// Text is the same in each result and the time is the moment of the call, so tests built on this
// tell conversations apart by number and unread count, not by age.
SMSConversation conversation(const char* phone, int unread = 0) {
    return SMSConversation{QString::fromUtf8(phone), QStringLiteral("Hi"), QDateTime::currentDateTimeUtc(),
                           unread};
}

// The number goes where the other party stands: callWith("+15550100020", true) fills fromPhone,
// and with false it fills toPhone. The conditional expression yields the field itself, so the
// assignment writes into c. The opposite field keeps its default.
CallHistoryItem callWith(const char* phone, bool inbound) {
    CallHistoryItem c;
    c.direction = inbound ? QStringLiteral("inbound") : QStringLiteral("outbound");
    (inbound ? c.fromPhone : c.toPhone) = QString::fromUtf8(phone);
    return c;
}

// Keeps the order of the rows, so comparing the result with a list checks the ranking as well as
// the content.
QStringList phonesOf(const std::vector<RecipientSuggestion>& rows) {
    QStringList out;
    for (const auto& r : rows) {
        out << r.phone;
    }
    return out;
}

// A contact lookup that ignores the number and gives the same nameless result each time. It serves
// as the lookup callback for the default suggestions and is called directly where a single row
// needs a result.
ContactLookupResult nobody(const QString&) {
    return ContactLookupResult{QString(), std::nullopt, std::nullopt, true};
}

// Seven conversations meet a limit of five, and calls then fill the list up to ten. Of the nine
// calls, one repeats a listed conversation, one has no number, one repeats another call and one
// comes after the tenth row, which leaves five to be added.
TEST(RecipientSuggestionsTest, DefaultsAreFiveConversationsThenCallsToTen) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    std::vector<SMSConversation> conversations;
    for (int i = 0; i < 7; ++i) {
        // The loop gives +15550100000 to +15550100006. The joined string is a temporary that lives
        // until the end of this statement, long enough for conversation() to copy the characters.
        conversations.push_back(conversation(("+1555010000" + std::to_string(i)).c_str()));
    }
    // The order matters, since calls are taken from the front until ten rows exist. 05550100021
    // differs from +15550100021 as text, but both end in 5550100021, so the later one is dropped.
    // +15550100024 would be the eleventh row.
    std::vector<CallHistoryItem> calls{
        callWith("+15550100000", true), // already a conversation
        callWith("", false),
        callWith("(555) 010-0006", false), // a later conversation, not listed yet
        callWith("+15550100020", true),
        callWith("+15550100021", false),
        callWith("05550100021", true), // same last ten digits
        callWith("+15550100022", false),
        callWith("+15550100023", false),
        callWith("+15550100024", false)};
    const auto rows = defaultRecipientSuggestions(conversations, calls, nobody, en);
    // (555) 010-0006 belongs to the seventh conversation, which the limit of five left out, so the
    // call may still bring it in. It keeps the form it has in the call rather than a normalised
    // one.
    EXPECT_EQ(phonesOf(rows), (QStringList{"+15550100000", "+15550100001", "+15550100002", "+15550100003",
                                           "+15550100004", "(555) 010-0006", "+15550100020", "+15550100021",
                                           "+15550100022", "+15550100023"}));
    EXPECT_EQ(rows[0].subtitle, en.recipientRecentMessage());
    // Index 5 is the first row after the five conversations, so the subtitle changes from message
    // to call exactly here.
    EXPECT_EQ(rows[5].subtitle, en.recipientRecentCall());
    EXPECT_EQ(rows[0].matchType, RecipientMatchType::recent);
}

// The matches are handed in ready made, so this covers how they become rows: which contacts are
// dropped, which number is shown, how the match is labelled and when the typed text becomes a row
// of its own.
TEST(RecipientSuggestionsTest, SearchListsContactsThenTheTypedNumber) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    // original holds the numbers as entered and normal the same numbers as bare digits. The
    // contact is filled in while still mutable and converted to the shared pointer type of the
    // list at the end.
    const auto contact = [](const char* id, const char* name, QStringList original, QStringList normal) {
        auto c = std::make_shared<CachedContact>();
        c->id = QString::fromUtf8(id);
        c->displayName = QString::fromUtf8(name);
        c->originalPhoneNumbers = std::move(original);
        c->phoneNumbers = std::move(normal);
        return CachedContactPtr(c);
    };
    // One contact for each case: two numbers in both forms, a normalised number alone, no number
    // at all, and a second contact whose number equals the first one's. 555-010-0001 and +1 555
    // 010 0001 share their last ten digits, so "Ada twin" adds no row.
    const CachedContactList matches{
        contact("c1", "Ada Lovelace", {"+1 555 010 0001", "+1 555 010 0002"}, {"15550100001", "15550100002"}),
        contact("c2", "Grace", {}, {"15550100003"}),
        contact("c3", "No number", {}, {}),
        contact("c4", "Ada twin", {"555-010-0001"}, {"15550100001"}),
    };
    const auto byName = searchedRecipientSuggestions(QStringLiteral("ada"), matches, en);
    // This must stop the test on failure, because the lines below index both rows.
    ASSERT_EQ(byName.size(), 2u) << "no number and a repeated number are left out";
    EXPECT_EQ(byName[0].matchType, RecipientMatchType::name);
    EXPECT_EQ(byName[0].phones.size(), 2);
    EXPECT_EQ(byName[0].displayPhone, QStringLiteral("+1 555 010 0001")) << "as entered";
    EXPECT_EQ(byName[1].phone, QStringLiteral("15550100003"))
        << "the normalised number without one as entered";
    // "Grace" does not contain "ada", yet the row is there: the function trusts the matches it is
    // given and labels one whose name does not fit the query as a phone match.
    EXPECT_EQ(byName[1].matchType, RecipientMatchType::phone);
    EXPECT_FALSE(byName[1].subtitle);

    // With no contacts passed in, a row could come from the typed digits alone, and six are too
    // few for that.
    EXPECT_EQ(searchedRecipientSuggestions(QStringLiteral("555010"), {}, en).size(), 0u) << "six digits";
    const auto typed = searchedRecipientSuggestions(QStringLiteral("+1 (555) 010-0199"), matches, en);
    // back() on an empty vector is undefined, so an empty result has to end the test here.
    ASSERT_FALSE(typed.empty());
    EXPECT_EQ(typed.back().matchType, RecipientMatchType::directNumber);
    // The typed number comes after the contacts, stripped of spaces, brackets and hyphens but with
    // its leading plus kept.
    EXPECT_EQ(typed.back().displayPhone, QStringLiteral("+15550100199"));
    EXPECT_EQ(typedRecipientNumber(QStringLiteral("Ada")), std::nullopt);
}

// Walks one state through first load, failure, reload, success and another reload. The result of
// each nextFinishedRead call is fed into the next, because the memory of the last finished load
// lives in that value and not in MessagesState.
TEST(MessagesListTest, AReloadNeitherHidesNorFlashesAnError) {
    MessagesState s;
    s.isLoading = true;
    std::optional<FinishedRead> read = nextFinishedRead(std::nullopt, s);
    EXPECT_FALSE(read);
    EXPECT_TRUE(conversationsListState(s, read).isLoading) << "skeleton before the first answer";
    // Two exception pointers are equal when they refer to the same exception object, so the test
    // keeps this one and compares against it. A second one made with the same text would not
    // match.
    const auto failure = std::make_exception_ptr(std::runtime_error("down"));
    s.isLoading = false;
    s.conversationsError = failure;
    read = nextFinishedRead(read, s);
    EXPECT_EQ(conversationsListState(s, read).error, failure);
    // Reloading clears the state's error, but the last finished load failed.
    s.isLoading = true;
    s.conversationsError = nullptr;
    // While loading, the previous result is carried over, so the earlier failure survives although
    // the state itself no longer holds an error.
    read = nextFinishedRead(read, s);
    EXPECT_EQ(conversationsListState(s, read).error, failure);
    s.isLoading = false;
    // A load that ended without an error replaces the remembered failure, and this is the step
    // that clears the error from the list.
    read = nextFinishedRead(read, s);
    EXPECT_EQ(conversationsListState(s, read).error, nullptr);
    s.isLoading = true;
    EXPECT_EQ(conversationsListState(s, nextFinishedRead(read, s)).error, nullptr)
        << "no flash while reloading";
}

// Builds rows directly from conversations, without a widget. Dot, strong preview and spoken count
// must agree: at 0 and -1 none of them appears, at 1 and 12 all three do.
TEST(MessagesListTest, OnlyUnreadRowsCarryTheDotAndSayHowMany) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    struct Case {
        int unread;
        bool marked;
        const char* heard;
    } const cases[] = {
        {0, false, nullptr},
        {1, true, "1 unread message"},
        {12, true, "12 unread messages"},
        {-1, false, nullptr}, // a count below zero from the service marks nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unread);
        const RichRow row = conversationRichRow(conversation("+15550100001", c.unread), nobody({}), en,
                                                QStringLiteral("9:00"));
        EXPECT_EQ(row.trailingDot.has_value(), c.marked);
        // The check above does not stop the test when it fails, and reading an empty optional is
        // undefined, hence the guard.
        if (row.trailingDot) {
            EXPECT_EQ(*row.trailingDot, RichRowTone::tint);
        }
        EXPECT_EQ(row.subtitleStrong, c.marked) << "an unread preview in the primary text colour";
        EXPECT_TRUE(row.badges.empty()) << "the dot, not a count, marks the row";
        // The dot carries no number, so the accessible text is where the count has to be found.
        const QString heard = richRowAccessibleText(row);
        if (c.heard) {
            EXPECT_TRUE(heard.contains(QString::fromUtf8(c.heard))) << heard.toStdString();
        } else {
            EXPECT_FALSE(heard.contains(QStringLiteral("unread"))) << heard.toStdString();
        }
    }
}

// Puts a single messages tab into the test window, without the phone screen around it. The base
// fixture supplies the window, the container and the service, and sms answers the messaging
// requests made to that service.
class MessagesViewTest : public testing::ScreenFlowTest {
protected:
    void SetUp() override {
        ScreenFlowTest::SetUp();
        sms.install(service);
    }
    // The tab goes first, while the container it was given is still in place. A QPointer turns
    // null when its object dies, so a test that already deleted the tab, or never opened one,
    // makes this delete do nothing.
    void TearDown() override {
        delete tab;
        ScreenFlowTest::TearDown();
        SmsStandIn::uninstall(service);
    }
    // Numbers chosen in the tab are collected in opened instead of leading anywhere. The container
    // is set before the tab is shown. A tab from an earlier call must be deleted first, since the
    // pointer is overwritten.
    void open(int width = 390) {
        tab = new MessagesView([this](const QString& phone) { opened << phone; });
        tab->setContainer(container.get());
        tab->setParent(&window);
        tab->setGeometry(0, 0, width, 700);
        tab->show();
    }
    // The inner Qt view, which takes key presses and gives row positions. Call open() first, as
    // tab is null until then.
    QListView* list() { return tab->list()->listView(); }
    SmsStandIn sms;
    QStringList opened;
    QPointer<MessagesView> tab;
};

// Below the last conversation the list shows the page's colour, the colour
// the rows stand on, in both themes.
TEST_F(MessagesViewTest, BelowTheLastRowIsThePage) {
    sms.setConversations(Json::array(
        {{{"phone", "+15550100001"}, {"last_message", "Old"}, {"last_message_at", "2026-03-01T09:00:00Z"}}}));
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        // The theme is applied before the tab is made, so each pass starts with a new tab in its
        // own colours.
        AppTheme::apply(&window, AppTheme::forBrightness(brightness));
        open();
        ASSERT_TRUE(waitUntil([&] { return tab->list()->model()->itemCount() == 1; }));
        // The model holds the row before the view has laid it out and painted it. Pending events
        // have to run first, or the position and the picture could be out of date.
        QApplication::processEvents();
        // The window is grabbed rather than the tab, so whatever shows through the tab is in the
        // picture too. Cropping to the tab's geometry makes picture positions match tab positions.
        const QImage shot = window.grab(tab->geometry()).toImage();
        const QRect row = list()->visualRect(list()->model()->index(0, 0));
        // A point 80 pixels below the bottom of the single row, moved from viewport to tab
        // coordinates to fit the picture.
        const QPoint below = list()->viewport()->mapTo(tab, QPoint(4, row.bottom() + 80));
        const QPoint inRow = list()->viewport()->mapTo(tab, QPoint(row.right() - 2, row.top() + 2));
        const qreal dpr = shot.devicePixelRatio();
        // Widget positions are logical while the image counts device pixels: at a ratio of 2 the
        // point (4, 150) is read at (8, 300).
        const QColor under = shot.pixelColor(below * dpr);
        EXPECT_EQ(under, shot.pixelColor(inRow * dpr)) << "the rows' ground";
        EXPECT_EQ(under, AppColors::of(tab).background) << "the page's colour";
        delete tab;
    }
}

TEST_F(MessagesViewTest, ConversationsOpenAndAFailedReloadKeepsThem) {
    // The older conversation comes first in the answer, so finding the newer one in row 0 shows
    // that the tab sorts by time.
    sms.setConversations(Json::array(
        {{{"phone", "+15550100001"}, {"last_message", "Old"}, {"last_message_at", "2026-03-01T09:00:00Z"}},
         {{"phone", "+15550100002"},
          {"last_message", "New"},
          {"last_message_at", "2026-03-02T09:00:00Z"},
          {"unread_count", 2}}}));
    open();
    ASSERT_TRUE(waitUntil([&] { return tab->list()->model()->itemCount() == 2; }));
    list()->setCurrentIndex(list()->model()->index(0, 0));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{"+15550100002"}) << "newest first, Enter opens";

    // Replaces the list answer for later requests; the two rows already loaded are not touched
    // until retry() asks again.
    service.on("GET", "/api/v1/me/sms", ScriptedResponse::json(500, Json::object()));
    tab->retry();
    // Once rows exist, a failure is reported through the model and not by a placeholder in their
    // place, so the wait looks at the model's error.
    ASSERT_TRUE(waitUntil([&] { return bool(tab->list()->model()->error()); }));
    EXPECT_EQ(tab->list()->model()->itemCount(), 2) << "the rows stay, the error below them";
}

// With no rows the placeholder tells the outcome: an error view after a failed load, then an empty
// state after a retry that succeeds with no conversations.
TEST_F(MessagesViewTest, EmptyFailedAndUnavailable) {
    service.on("GET", "/api/v1/me/sms", ScriptedResponse::json(500, Json::object()));
    open();
    // The cast gives null both for no placeholder and for one of another type, so the wait simply
    // goes on until the error view is there.
    ASSERT_TRUE(
        waitUntil([&] { return qobject_cast<RecoveryErrorView*>(tab->list()->placeholder()) != nullptr; }));
    sms.install(service);
    tab->retry();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<EmptyState*>(tab->list()->placeholder()) != nullptr; }));
    ASSERT_NE(tab->fab(), nullptr) << "texting available: the new-message button";
}

TEST_F(MessagesViewTest, TheNewMessageRequestOpensTheFieldAndATypedNumberOpensItsThread) {
    // The request is set before the tab exists, so the tab has to find it while opening and cannot
    // rely on being told of a change. Reading it as false afterwards shows that it is taken once
    // and will not open the field again.
    phoneNewMessageRequestProvider.update(*container, [](bool) { return true; });
    open();
    ASSERT_TRUE(waitUntil([&] { return tab->recipientField() && tab->recipientField()->field(); }));
    EXPECT_FALSE(container->read(phoneNewMessageRequestProvider)) << "the request was taken";
    QLineEdit* field = tab->recipientField()->field();
    // Key presses are sent after the field has the keyboard, since it gets focus some time after
    // it appears.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, QStringLiteral("Ada"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty()) << "a name is not a number";
    // setText replaces the "Ada" left from before. Enter then opens the number in its normalised
    // form, +15550100199.
    field->setText(QStringLiteral("+1 (555) 010-0199"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{"+15550100199"});
    EXPECT_FALSE(container->read(phoneRecipientFieldOpenProvider)) << "the field closed first";
    // The provider turns false at once, but the widget goes later, so its removal is waited for.
    // The plain field pointer must not be used after this.
    ASSERT_TRUE(waitUntil([&] { return !tab->recipientField(); }));
}

// Runs the messages tab inside the whole phone screen, with the answers that screen asks for, so
// tests can follow a conversation from the list to a route or to the pane beside the keypad.
class PhoneMessagesTest : public MessagesViewTest {
protected:
    void SetUp() override {
        MessagesViewTest::SetUp();
        service.on("GET", "/api/v1/me/numbers",
                   ScriptedResponse::json(200, {{"registered_numbers", Json::array()}}));
        service.on("GET", "/api/v1/me/call-history", ScriptedResponse::json(200, {{"items", Json::array()}}));
        service.on("GET", "/api/v1/me/profile", ScriptedResponse::json(200, {{"user_id", "u1"}}));
        Json eligibility = Json::object();
        Json availability = Json::object();
        eligibility["sms"] = {{"eligible", true}};
        availability["sms"] = true;
        service.on("GET", "/api/v1/me/workflows/readiness",
                   ScriptedResponse::json(200, {{"user_id", "u1"},
                                                {"available_credits", 10},
                                                {"reserved_credits", 0},
                                                {"did_capacity", 1},
                                                {"numbers", Json::array({{{"phone", "+15550100999"},
                                                                          {"label", "Main"},
                                                                          {"purchased", true},
                                                                          {"caller_ready", true},
                                                                          {"did_ready", true}}})},
                                                {"service_eligibility", eligibility},
                                                {"service_availability", availability},
                                                {"checked_at", "2026-12-27T09:00:00Z"}}));
        // The first entry is the newer one and has an unread message. Row 0 of the list is
        // therefore +15550100123, the number whose thread is set up below.
        sms.setConversations(Json::array({{{"phone", "+15550100123"},
                                           {"last_message", "See you at 5"},
                                           {"last_message_at", "2026-12-27T09:00:00Z"},
                                           {"unread_count", 1}},
                                          {{"phone", "+4930123456"},
                                           {"last_message", "Danke!"},
                                           {"last_message_at", "2026-12-20T09:00:00Z"}}}));
        // Two messages, which is the count the tests wait for to know that the thread has loaded.
        sms.setThread(
            "+15550100123",
            {SmsStandIn::message("m1", "+15550100123", "outbound", "Are we still on for today?",
                                 "2026-12-26T22:55:00Z"),
             SmsStandIn::message("m2", "+15550100123", "inbound", "See you at 5", "2026-12-27T09:00:00Z")});
        // The phone screen gets its messages tab and its threads from these builders, so they must
        // be set before openPhone(). They outlast a single test, which is why TearDown sets them
        // back to empty.
        setPhoneMessagesBuilder(
            [](auto onConversation) { return new MessagesView(std::move(onConversation)); });
        setPhoneThreadBuilder([](const QString& phone, std::function<void()> onBack) {
            return new SmsConversationScreen(phone, std::move(onBack));
        });
        registerPhoneScreen();
        registerSmsConversationScreen();
    }
    // The phone screen is deleted before its builders are cleared and before the base fixture
    // goes, so nothing it uses disappears beneath it.
    void TearDown() override {
        delete phone;
        setPhoneMessagesBuilder({});
        setPhoneThreadBuilder({});
        MessagesViewTest::TearDown();
    }
    // For work that has no condition to wait on. Ten rounds, with at least 50 ms in total, let
    // events that post further events or start short timers finish.
    void settle() {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
    }
    // The width decides the layout, so window and view get their size before the screen is made.
    // Delete the previous phone screen before calling this again, as the pointer is overwritten.
    PhoneScreen* openPhone(int width) {
        window.resize(width, 800);
        view->setGeometry(window.rect());
        QApplication::processEvents();
        sidebarStateProvider.notifier(*container)->setPhoneSubIndex(2);
        phone = new PhoneScreen(PhoneScreenArgs{true});
        phone->setContainer(container.get());
        phone->setParent(&window);
        phone->setGeometry(window.rect());
        phone->show();
        settle();
        return phone;
    }
    QPointer<PhoneScreen> phone;
};

// The same call has two outcomes: at 390 the thread becomes a route, at 1280 it fills the pane and
// the location stays as it was.
TEST_F(PhoneMessagesTest, GoToSmsPushesTheRouteOrFillsThePane) {
    openPhone(390);
    ASSERT_TRUE(
        waitUntil([&] { return phone->shownPage() && phone->shownPage()->findChild<PaginatedListView*>(); }));
    phone->goToSms(QStringLiteral("+15550100123"));
    // The plus sign is percent-encoded as %2B in the path.
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/sms/%2B15550100123"));
    delete phone;

    openPhone(1280);
    phone->goToSms(QStringLiteral("+15550100123"));
    ASSERT_NE(phone->threadPane(), nullptr);
    auto* thread = qobject_cast<SmsConversationScreen*>(phone->threadPane());
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(waitUntil([&] { return container->read(messagesProvider).messages.size() == 2; }));
    EXPECT_TRUE(thread->isVisible());
    // The first half of the test already changed the location, so the check compares with the
    // value at this point and not with a fixed path.
    const QString before = router.currentLocation();
    thread->goBack();
    settle();
    EXPECT_EQ(phone->threadPane(), nullptr) << "the pane's back closes it";
    EXPECT_EQ(router.currentLocation(), before) << "without navigating";
}

TEST_F(PhoneMessagesTest, AWideWindowOpensAChosenConversationBesideTheKeypad) {
    openPhone(1280);
    MessagesView* messagesTab = phone->findChild<MessagesView*>();
    ASSERT_NE(messagesTab, nullptr);
    ASSERT_TRUE(waitUntil([&] { return messagesTab->list()->model()->itemCount() == 2; }));
    const QString before = router.currentLocation();
    QListView* rows = messagesTab->list()->listView();
    // Row 0 is the newer conversation, +15550100123, which is the number the pane must show.
    rows->setCurrentIndex(rows->model()->index(0, 0));
    QTest::keyClick(rows, Qt::Key_Return);
    auto* thread = qobject_cast<SmsConversationScreen*>(phone->threadPane());
    ASSERT_NE(thread, nullptr) << "the thread opens in the pane";
    EXPECT_EQ(thread->phone(), QStringLiteral("+15550100123"));
    EXPECT_EQ(router.currentLocation(), before) << "not as a route of its own";
}

// The conversation opened beside the keypad of a wide window takes the
// keyboard in its composer and keeps it when the layout is made anew (the
// keypad shown again takes nothing); F5 from the keypad reads the thread again.
TEST_F(PhoneMessagesTest, TheThreadBesideTheKeypadKeepsTheKeyboard) {
    openPhone(1280);
    window.activateWindow();
    // Keyboard focus belongs to the active window; without this wait the focus checks below could
    // fail for reasons outside the phone screen.
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    phone->goToSms(QStringLiteral("+15550100123"));
    auto* thread = qobject_cast<SmsConversationScreen*>(phone->threadPane());
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(waitUntil([&] { return container->read(messagesProvider).messages.size() == 2; }));
    settle();
    EXPECT_EQ(QApplication::focusWidget(), thread->composer());

    // Changes the inputs of the layout while the thread is open. The pane must still hold the same
    // thread object afterwards, as a new one would lose both the focus and any typed text.
    phone->setPhoneInputs({.opensMessages = false, .inlineNavigation = true});
    settle();
    ASSERT_EQ(phone->threadPane(), thread);
    EXPECT_EQ(QApplication::focusWidget(), thread->composer()) << "through a new layout";

    phone->keypad()->setFocus(Qt::MouseFocusReason);
    // The count is taken just before the key press and compared with "greater than", so earlier
    // reads of the thread do not count as the reload.
    const int reads = service.count("GET", "/api/v1/me/sms/+15550100123");
    QTest::keyClick(phone->keypad(), Qt::Key_F5);
    EXPECT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/sms/+15550100123") > reads; }));
    EXPECT_EQ(QApplication::focusWidget(), phone->keypad());
}

TEST_F(PhoneMessagesTest, TheHeaderHostsTheRecipientFieldOnlyOnTheMessagesPage) {
    openPhone(390);
    MessagesView* messagesTab = phone->findChild<MessagesView*>();
    ASSERT_NE(messagesTab, nullptr);
    EXPECT_TRUE(messagesTab->showsInlineNavigation());
    GlassIslandTabs* island = phone->tabBar()->island();
    // Goes to the messages page first, because the header shows the field on that page alone, then
    // opens the field and waits until the header's one is visible. Each use below starts again
    // after the field was closed in a different way.
    const auto openField = [&] {
        QTest::mouseClick(island->tab(PhoneScreen::messagesPage), Qt::LeftButton);
        messagesTab->setRecipientFieldOpen(true);
        return waitUntil([&] { return phone->recipientField() && phone->recipientField()->isVisible(); });
    };
    ASSERT_TRUE(openField());
    EXPECT_FALSE(phone->tabBar()->isVisible()) << "the field in the tab bar's place";
    EXPECT_EQ(messagesTab->recipientField(), nullptr) << "the tab leaves the field to the header";
    QTest::mouseClick(island->tab(PhoneScreen::recentsPage), Qt::LeftButton);
    EXPECT_FALSE(container->read(phoneRecipientFieldOpenProvider)) << "another tab closes it";
    ASSERT_TRUE(openField());
    phone->showKeypad();
    EXPECT_FALSE(container->read(phoneRecipientFieldOpenProvider)) << "a keypad request";
    ASSERT_TRUE(openField());
    phone->showMessages();
    EXPECT_FALSE(container->read(phoneRecipientFieldOpenProvider)) << "the messages route";
    // The provider is checked directly above, but the header swaps the field for the tab bar
    // later, so the widgets need a wait.
    EXPECT_TRUE(waitUntil([&] { return !phone->recipientField() && phone->tabBar()->isVisible(); }));

    // A number chosen there closes the field, then opens its thread.
    ASSERT_TRUE(openField());
    // Fetched after the last openField(), since the header drops its field on closing and an
    // earlier pointer would be stale.
    QLineEdit* field = phone->recipientField()->field();
    field->setText(QStringLiteral("+1 (555) 010-0199"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(container->read(phoneRecipientFieldOpenProvider));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/sms/%2B15550100199"));
}

// Takes each of three languages through a narrow and a wide window and checks that no visible part
// of the thread sticks out sideways. Pictures are written only when the environment variable names
// a directory; the checks run either way.
TEST_F(PhoneMessagesTest, EveryFormFitsAndMirrors) {
    const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
    struct Form {
        const char* name;
        Brightness brightness;
        int width;
        const char* locale;
    } const forms[] = {
        {"light-390", Brightness::light, 390, "en"}, {"dark-1280", Brightness::dark, 1280, "en"},
        {"de-390", Brightness::light, 390, "de"},    {"de-1280", Brightness::dark, 1280, "de"},
        {"ar-390", Brightness::dark, 390, "ar"},     {"ar-1280", Brightness::light, 1280, "ar"}};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        AppTheme::apply(&window, AppTheme::forBrightness(form.brightness));
        // Theme, language and direction are all in place before openPhone(), so the screen is
        // built with them from the start.
        installLocalizationScope(
            &window, lookupAppLocalizations(l10n::parseLocaleTag(QString::fromLatin1(form.locale))));
        const bool rtl = QLatin1String(form.locale) == QLatin1String("ar");
        window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        openPhone(form.width);
        // A copy of the window's media data with animations turned off, so neither the pictures
        // nor the measured positions catch a widget on its way.
        MediaData still = MediaData::of(&window);
        still.disableAnimations = true;
        MediaScope::publish(&window, still);
        ASSERT_TRUE(waitUntil([&] { return !container->read(messagesProvider).conversations.empty(); }));
        settle();
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            window.grab().save(
                QDir(dir).filePath(QStringLiteral("messages-%1.png").arg(QString::fromLatin1(form.name))));
        }
        QPointer<SmsConversationScreen> thread;
        // The wide forms use the pane of the phone screen. The narrow ones lay a thread of their
        // own over the window, raised because the phone screen is its sibling.
        if (form.width >= 600) {
            phone->goToSms(QStringLiteral("+15550100123"));
            thread = qobject_cast<SmsConversationScreen*>(phone->threadPane());
        } else {
            thread = new SmsConversationScreen(QStringLiteral("+15550100123"));
            thread->setContainer(container.get());
            thread->setParent(&window);
            thread->setGeometry(window.rect());
            thread->show();
            thread->raise();
        }
        ASSERT_NE(thread, nullptr);
        ASSERT_TRUE(waitUntil([&] { return container->read(messagesProvider).messages.size() == 2; }));
        thread->composer()->setPlainText(QStringLiteral("On my way"));
        settle();
        for (QWidget* w : thread->findChildren<QWidget*>()) {
            // Hidden widgets may have no meaningful position, and popups with a window of their
            // own are not bound to this one's edges.
            if (!w->isVisible() || w->isWindow())
                continue;
            const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
            // One pixel of slack on each side. QRect::right() is left plus width minus one, so a
            // widget filling a 390 pixel window ends at 389, and anything up to 391 passes.
            EXPECT_FALSE(r.left() < -1 || r.right() > window.width() + 1)
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
        if (!dir.isEmpty()) {
            window.grab().save(
                QDir(dir).filePath(QStringLiteral("thread-%1.png").arg(QString::fromLatin1(form.name))));
        }
        // The narrow thread is a child of the window and would cover the next form if left. The
        // wide one sits in the pane and is left to the phone screen.
        if (form.width < 600) {
            delete thread;
        }
        container->read(messagesProvider);
        // The container is shared by all forms, so the conversation is closed here before the next
        // form opens the same number and waits for its messages.
        messagesProvider.notifier(*container)->closeConversation();
        delete phone;
    }
}

} // namespace
} // namespace velquin
