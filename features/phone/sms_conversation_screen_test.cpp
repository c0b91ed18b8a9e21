// The conversation screen's rules as tables, and the screen against the
// stand-in: a text quoted, confirmed, sent and checked.
#include "features/phone/sms_conversation_screen.h"
#include "features/phone/sms_thread_rows.h"

#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_input_decoration.h"
#include "core/widgets/contact_avatar.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/paginated_list_view.h"
#include "features/build/workflow_test_support.h"
#include "features/phone/messages_state.h"
#include "l10n/app_localizations.h"
#include "tools/testing/painted_ink.h"
#include "tools/testing/screen_rules.h"
#include "tools/testing/sms_stand_in.h"
#include "tools/testing/time_zone_override.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

namespace velquin {
namespace {

using testing::SmsStandIn;
using testing::waitUntil;

// Builds a readiness value from a service answer by the parser, so the rule tests need no
// container or request. The answer is copied first, because checked_at is added to it and the
// caller's object must stay as it was. The time is fixed, so the result does not depend on the
// clock.
WorkflowReadiness readinessOf(const Json& answer) {
    Json body = answer;
    body["checked_at"] = "2026-03-01T09:00:00Z";
    return WorkflowReadiness::fromJson(body, false);
}

// Gives the plain TEST cases, which have no fixture, a way to the inherited readyAnswer(). Only
// its static function is called here; no object of it is made.
struct Answers : testing::WorkflowScreenTest {
    static Json ready() { return readyAnswer(); }
};

// Starts from the ready answer and replaces its numbers with the given pairs, in the order given.
// An empty list yields an answer that is ready apart from having no sender, which is how the tests
// reach senderRequired.
Json senders(std::vector<std::pair<std::string, std::string>> numbers) {
    Json answer = Answers::ready();
    Json list = Json::array();
    for (const auto& [phone, label] : numbers) {
        list.push_back({{"phone", phone},
                        {"label", label},
                        {"purchased", true},
                        {"caller_ready", true},
                        {"did_ready", true}});
    }
    answer["numbers"] = list;
    // Kept equal to the length of the list, so that the capacity agrees with the numbers: two
    // pairs give a capacity of 2 and an empty list gives 0.
    answer["did_capacity"] = int(numbers.size());
    return answer;
}

// With no readiness the second argument decides the row: false reads as checking, true as
// checkFailed. With a readiness the number of senders decides: none gives senderRequired, one
// gives oneSender, two give chooseSender.
TEST(SmsConversationRulesTest, SetupRowAndSender) {
    const WorkflowReadiness one = readinessOf(senders({{"+15550100", "Main"}}));
    const WorkflowReadiness two = readinessOf(senders({{"+15550100", "Main"}, {"+15550200", ""}}));
    const WorkflowReadiness none = readinessOf(senders({}));
    EXPECT_EQ(smsSetupRowOf(std::nullopt, false), SmsSetupRow::checking);
    EXPECT_EQ(smsSetupRowOf(std::nullopt, true), SmsSetupRow::checkFailed);
    EXPECT_EQ(smsSetupRowOf(one, false), SmsSetupRow::oneSender);
    EXPECT_EQ(smsSetupRowOf(two, false), SmsSetupRow::chooseSender);
    EXPECT_EQ(smsSetupRowOf(none, false), SmsSetupRow::senderRequired);
    EXPECT_TRUE(smsSetupBlocks(none));
    EXPECT_FALSE(smsSetupBlocks(std::nullopt)) << "an unknown setup is checked again when sending";
    // The one sender is used without a choice. With two, a sender comes back only when the chosen
    // number is one of them, so a text is not sent from a number the user did not pick.
    EXPECT_EQ(smsSenderOf(one, std::nullopt), QStringLiteral("+15550100"));
    EXPECT_EQ(smsSenderOf(two, std::nullopt), std::nullopt) << "two senders and none chosen";
    EXPECT_EQ(smsSenderOf(two, QStringLiteral("+15550200")), QStringLiteral("+15550200"));
    EXPECT_EQ(smsSenderOf(one, QStringLiteral("+15550999")), QStringLiteral("+15550100"))
        << "a choice that is no longer a sender falls back to the only one";
}

// The user check matters only while a reload still carries an old value. Settled data is shown
// even when the profile's user is not known, but the same value while loading needs a matching
// user id, and an unknown user counts as no match.
TEST(SmsConversationRulesTest, AnotherAccountsReadinessIsNotShownWhileReloading) {
    const WorkflowReadiness mine = readinessOf(senders({{"+15550100", "Main"}}));
    EXPECT_FALSE(shownSmsReadiness(AsyncValue<WorkflowReadiness>::loading(), QStringLiteral("user-1")));
    EXPECT_TRUE(shownSmsReadiness(AsyncValue<WorkflowReadiness>::data(mine), std::nullopt));
    EXPECT_TRUE(shownSmsReadiness(AsyncValue<WorkflowReadiness>::loading(mine), QStringLiteral("user-1")));
    // The value belongs to user-1, as the line above shows, so after a change of account the old
    // senders disappear until the new answer is in.
    EXPECT_FALSE(shownSmsReadiness(AsyncValue<WorkflowReadiness>::loading(mine), QStringLiteral("user-2")));
    EXPECT_FALSE(shownSmsReadiness(AsyncValue<WorkflowReadiness>::loading(mine), std::nullopt));
    EXPECT_FALSE(shownSmsReadiness(
        AsyncValue<WorkflowReadiness>::failure(std::make_exception_ptr(std::runtime_error("x"))), {}));
}

TEST(SmsThreadRowsTest, SeparatorsCountCalendarDays) {
    // The zone is pinned because days are counted in local time. In Berlin on these dates 23:30 on
    // 29 March is 21:30 UTC and 00:10 on 30 March is 22:10 UTC, both on 29 March. Counting by UTC
    // date would therefore put the two messages on one day.
    testing::ScopedTimeZone berlin("Europe/Berlin");
    const AppLocalizations en(l10n::CatalogueLocale::En);
    // Takes local wall-clock parts and returns the moment in UTC, so the code under test has to
    // convert back to local time before it compares days.
    const auto at = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime).toUTC();
    };
    const auto m = [](const char* id, const QDateTime& t) {
        SMSMessage s;
        s.messageId = QString::fromUtf8(id);
        s.createdAt = t;
        return s;
    };
    // Late yesterday and early today: fewer than 24 hours apart, two days.
    const std::vector<SMSMessage> thread{m("a", at(3, 29, 23, 30)), m("b", at(3, 30, 0, 10)),
                                         m("c", at(3, 30, 9, 0))};
    // The thread goes in oldest first and the rows come out newest first. A separator belongs to
    // the earliest message of its day: b carries Today for b and c, and a carries Yesterday,
    // though a and b are only 40 minutes apart.
    const std::vector<SmsThreadRow> rows = smsThreadRows(thread, at(3, 30, 10, 0), en, QStringLiteral("en"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].message.messageId, QStringLiteral("c")) << "newest first";
    EXPECT_FALSE(rows[0].separator) << "same day as the one before it";
    EXPECT_EQ(rows[1].separator, en.dashboardDayItemsPanelToday());
    EXPECT_EQ(rows[2].separator, en.dashboardDayItemsPanelYesterday());
    // Further back than yesterday the label is a weekday and date. The year is left out when it is
    // the current one, as for 1 March 2026, and added when it differs, as for 31 December 2025.
    EXPECT_EQ(smsDayLabel(at(3, 1, 12, 0), at(3, 30, 10, 0), en, QStringLiteral("en")),
              QStringLiteral("Sun, Mar 1"));
    EXPECT_EQ(smsDayLabel(at(12, 31, 12, 0).addYears(-1), at(3, 30, 10, 0), en, QStringLiteral("en")),
              QStringLiteral("Wed, Dec 31, 2025"));
}

// Notes come in a fixed order, delivery first and charge second. An unknown delivery with a
// pending charge gives both. A delivered text with a settled charge of 1 gives the charge alone,
// since an ordinary delivery needs no note.
TEST(SmsThreadRowsTest, BubbleNotes) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    SMSMessage m;
    m.status = QStringLiteral("unknown");
    m.billingStatus = QStringLiteral("pending");
    EXPECT_EQ(smsBubbleNotes(m, en), (QStringList{en.prepaidSMSUnknown(), en.prepaidSMSChargePending()}));
    m.status = QStringLiteral("delivered");
    m.billingStatus = QStringLiteral("settled");
    m.creditsCharged = 1;
    EXPECT_EQ(smsBubbleNotes(m, en), QStringList{en.prepaidSMSCharged(1)});
}

TEST(SmsThreadSkeletonTest, ThreeBubblesAtTheBottomAlternateSidesAndMirror) {
    const QString shots = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(dir == Qt::RightToLeft ? "rtl" : "ltr");
        // The two passes also split the themes, left-to-right in light and right-to-left in dark,
        // so both appear without running all four combinations.
        lists_testing::ThemedWindow shell(dir == Qt::RightToLeft ? Brightness::dark : Brightness::light,
                                          QSize(390, 600));
        shell.window.setLayoutDirection(dir);
        auto* skeleton = new SmsThreadSkeleton(&shell.window);
        skeleton->setGeometry(shell.window.rect());
        shell.window.show();
        lists_testing::settle();
        ASSERT_EQ(skeleton->bubbles().size(), 3u);
        // Distance from the window's leading edge in the reading direction, so the same
        // expectations serve both passes. QRect::right() is left plus width minus 1, hence the
        // extra 1. A 200 wide bubble inset by 16 in the mirrored 390 window spans 174 to 373, and
        // 390 - 1 - 373 is 16.
        const auto start = [&](const QWidget* b) {
            const QRect r(b->mapTo(&shell.window, QPoint()), b->size());
            return dir == Qt::LeftToRight ? r.left() : shell.window.width() - 1 - r.right();
        };
        const auto end = [&](const QWidget* b) {
            const QRect r(b->mapTo(&shell.window, QPoint()), b->size());
            return dir == Qt::LeftToRight ? shell.window.width() - 1 - r.right() : r.left();
        };
        const int widths[] = {200, 160, 240};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(skeleton->bubbles()[i]->width(), widths[i]) << i;
        }
        // Bubbles 0 and 2 hang on the leading side and bubble 1 on the trailing side, each 16 from
        // its edge. In a right-to-left window the sides swap but these numbers do not.
        EXPECT_EQ(start(skeleton->bubbles()[0]), 16);
        EXPECT_EQ(end(skeleton->bubbles()[1]), 16);
        EXPECT_EQ(start(skeleton->bubbles()[2]), 16);
        const QWidget* last = skeleton->bubbles()[2];
        // The lower edge of the last bubble must lie below 584, which leaves a gap of less than 16
        // under it in the 600 high window.
        EXPECT_GT(last->mapTo(&shell.window, QPoint()).y() + last->height(), 600 - 16) << "at the bottom";
        // A lower bound from the theme's own fonts: the bubble must have room for one line of body
        // text and one line of small label text, whatever font the machine supplies.
        EXPECT_GE(last->height(),
                  QFontMetrics(AppTheme::of(&shell.window)->text.bodyMedium.font()).height() +
                      QFontMetrics(AppTheme::of(&shell.window)->text.labelSmall.font()).height());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(skeleton)->childCount(), 0)
            << "hidden from accessibility";
        if (!shots.isEmpty()) {
            shell.shot().save(QDir(shots).filePath(
                QStringLiteral("thread-skeleton-%1.png").arg(dir == Qt::RightToLeft ? "rtl" : "ltr")));
        }
    }
}

// Opens a real conversation with one inbound message on a phone-width window. Every test in the
// fixture starts with that thread loaded and with screen pointing at the visible screen.
class SmsConversationScreenTest : public testing::WorkflowScreenTest {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp, so that whatever it sizes from width already sees 390.
        width = 390;
        WorkflowScreenTest::SetUp();
        sms.install(service);
        sms.setThread("+15550100123", {SmsStandIn::message("m1", "+15550100123", "inbound", "Are you there?",
                                                           "2026-03-01T09:00:00Z")});
        registerSmsConversationScreen();
        held = followReadiness();
        // %2B is the escaped plus sign, so the route's phone becomes +15550100123, the key under
        // which the thread was stored.
        router.push(QStringLiteral("/sms/%2B15550100123"));
        ASSERT_TRUE(waitUntil([&] { return (screen = findScreen()) != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return messages().messages.size() == 1; }));
    }
    void TearDown() override {
        // A test that stops at a failed assertion may leave an answer stalled, since its own
        // release is then skipped. Releasing here first lets such a request finish before the rest
        // is taken down.
        service.releaseStalled();
        WorkflowScreenTest::TearDown();
        SmsStandIn::uninstall(service);
    }
    // Skips hidden screens, because after a second route is pushed the window may hold more than
    // one. A test that opens another thread must also compare phone(), since the earlier screen
    // can still be the visible one.
    SmsConversationScreen* findScreen() {
        for (auto* s : window.findChildren<SmsConversationScreen*>()) {
            if (s->isVisible())
                return s;
        }
        return nullptr;
    }
    // Reads the provider anew on each call, so a condition inside waitUntil sees the latest state.
    // A test that needs one message across later changes takes a copy of it.
    const MessagesState& messages() { return container->read(messagesProvider); }
    // Waits for a modal that contains the named button. The pointer is set again on each pass, so
    // it ends as null when the wait runs out; callers must check it before they click.
    QPushButton* dialogButton(const char* name) {
        QPushButton* button = nullptr;
        waitUntil([&] {
            QWidget* m = modal();
            button = m ? m->findChild<QPushButton*>(QString::fromUtf8(name)) : nullptr;
            return button != nullptr;
        });
        return button;
    }
    void type(const QString& text) { screen->composer()->setPlainText(text); }
    void pressSend() {
        // A click on a disabled button does nothing, and the test would then fail later at some
        // wait. Asserting here names the real cause. A fatal assertion leaves only this helper,
        // not the test that called it.
        ASSERT_TRUE(screen->sendButton()->isEnabled());
        QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    }

    SmsStandIn sms;
    ProviderSubscription held;
    SmsConversationScreen* screen = nullptr;
};

TEST_F(SmsConversationScreenTest, TheFirstLoadShowsTheShimmeringThread) {
    fake::ScriptedResponse later = fake::ScriptedResponse::json(200, {{"messages", Json::array()}});
    // The answer is held back until it is released, which keeps the thread in its first load for
    // as long as the checks need. It is registered before the push, so the screen's request meets
    // it.
    later.stall = true;
    service.on("GET", "/api/v1/me/sms/+15550100777", later);
    router.push(QStringLiteral("/sms/%2B15550100777"));
    SmsConversationScreen* other = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        other = findScreen();
        return other && other->phone() == QStringLiteral("+15550100777");
    }));
    auto* skeleton = qobject_cast<SmsThreadSkeleton*>(other->thread()->placeholder());
    ASSERT_NE(skeleton, nullptr);
    // The placeholder need not move where the system turns animations off, so either state passes.
    EXPECT_TRUE(skeleton->isAnimating() || MediaData::of(skeleton).disableAnimations);
    EXPECT_FALSE(other->thread()->findChild<QWidget*>(QStringLiteral("sms.thread.empty")));
    // Released once the page is asked for, not before.
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", "/api/v1/me/sms/+15550100777") > 0; }));
    service.releaseStalled();
    // The released answer has no messages, so the list stays empty. What must change is the kind
    // of placeholder: the skeleton may not remain once the load is over.
    ASSERT_TRUE(waitUntil([&] { return !qobject_cast<SmsThreadSkeleton*>(other->thread()->placeholder()); }));
}

TEST_F(SmsConversationScreenTest, FocusingTheComposerScrollsToTheNewestNowAndAgainLater) {
    std::vector<Json> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back(SmsStandIn::message("n" + std::to_string(i), "+15550100123",
                                           i % 2 ? "inbound" : "outbound", "Message " + std::to_string(i),
                                           "2026-03-01T09:00:00Z"));
    }
    sms.setThread("+15550100123", many);
    QTest::keyClick(screen, Qt::Key_F5);
    // SetUp left one message, so a count of 40 proves that the reload has come in and not just
    // that a thread is there.
    ASSERT_TRUE(waitUntil([&] { return messages().messages.size() == 40; }));
    QScrollBar* bar = screen->thread()->listView()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    window.activateWindow();
    // Qt gives keyboard focus only within the active window. Without this wait the composer might
    // get no focus event and nothing would scroll.
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    // Moves the focus to the list, so that focusing the composer next is a real change and sends
    // its event. The list goes back to the top last, after pending events, so that they cannot
    // move it away again.
    const auto blur = [&] {
        screen->thread()->listView()->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        bar->setValue(0);
    };

    // Reduced motion: a jump at once, and another once the 350 ms have passed.
    MediaData still = MediaData::of(&window);
    still.disableAnimations = true;
    MediaScope::publish(&window, still);
    blur();
    // Only the timers started by the focus are of interest, so the count is taken before it and
    // the delays are read from there on.
    const size_t timersBefore = clock.scheduledDelays().size();
    screen->composer()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(bar->value(), bar->maximum()) << "at once";
    // Undoes the immediate jump. The wait below can then be met only by a second scroll, not by
    // the first one still holding.
    bar->setValue(0);
    const std::vector<qint64> delays(clock.scheduledDelays().begin() + qsizetype(timersBefore),
                                     clock.scheduledDelays().end());
    EXPECT_NE(std::find(delays.begin(), delays.end(), 350), delays.end());
    ASSERT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); })) << "and again later";

    // With motion the list glides there rather than jumping.
    still.disableAnimations = false;
    MediaScope::publish(&window, still);
    blur();
    screen->composer()->setFocus(Qt::MouseFocusReason);
    // Read straight after the focus, with no events processed in between: a jump would already
    // have reached the maximum, while a glide has yet to run.
    EXPECT_LT(bar->value(), bar->maximum()) << "not a jump";
    ASSERT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }));
}

// The thread opens at its newest message, and each row shown is the
// message the model holds there, laid out at its measured height.
TEST_F(SmsConversationScreenTest, TheNewestMessageIsAtTheBottomAndShownRowsHaveTheirHeight) {
    std::vector<Json> many;
    for (int i = 0; i < 30; ++i) {
        std::string body = "Message " + std::to_string(i);
        // Bodies of different lengths give rows of different heights: message 4 has no extra part,
        // message 29 has one and message 3 has three. Equal heights would hide a row that is laid
        // out with another row's height.
        for (int k = 0; k < i % 4; ++k)
            body += " and a longer line of text that wraps inside the bubble";
        // Minutes run from 09:10 to 09:39. Starting at 10 keeps them at two digits, as the time
        // format requires, and gives each message its own place in the order.
        many.push_back(SmsStandIn::message("n" + std::to_string(i), "+15550100123",
                                           i % 2 ? "inbound" : "outbound", body,
                                           "2026-03-01T09:" + std::to_string(10 + i) + ":00Z"));
    }
    sms.setThread("+15550100123", many);
    QTest::keyClick(screen, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return messages().messages.size() == 30; }));
    QListView* view = screen->thread()->listView();
    ASSERT_TRUE(waitUntil([&] { return view->verticalScrollBar()->maximum() > 0; }));
    lists_testing::settle();
    auto* delegate = qobject_cast<SmsBubbleDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const int h = view->viewport()->height();
    // A point 2 pixels above the lower edge of the viewport hits the row that the user sees last,
    // which must be the newest message.
    const QModelIndex bottom = view->indexAt(QPoint(1, h - 2));
    ASSERT_NE(delegate->rowAt(bottom), nullptr);
    EXPECT_TRUE(delegate->rowAt(bottom)->message.body.startsWith(QStringLiteral("Message 29")));
    int shown = 0;
    for (const QModelIndex& at : lists_testing::shownRowsEndToEnd(view, "thread")) {
        // Rows for which the delegate holds no message are passed over, so the count below covers
        // message rows alone.
        if (const SmsThreadRow* row = delegate->rowAt(at)) {
            EXPECT_EQ(row->message.body, at.data().toString()) << "the delegate reads the row the view shows";
            // The height given by the view must equal the one the delegate works out for the
            // current viewport width. If they differed, bubbles would overlap or leave gaps.
            EXPECT_EQ(view->visualRect(at).height(),
                      delegate->geometryOf(*row, view->viewport()->width()).height)
                << row->message.body.toStdString();
            ++shown;
        }
    }
    // Guards the loop itself: with no rows shown, the checks inside it would pass without testing
    // anything.
    EXPECT_GT(shown, 3);
    if (const QString shots = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR"); !shots.isEmpty())
        window.grab().save(shots + QStringLiteral("/sms-thread-order.png"));
}

// The round send button stands beside the pill-shaped field, level with its
// bottom, in either reading direction.
TEST_F(SmsConversationScreenTest, TheSendButtonIsARoundButtonBesideTheField) {
    // The send button is disabled while the composer is empty, so text is needed for it to be
    // painted as a button ready to press.
    type(QStringLiteral("On my way"));
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        window.setLayoutDirection(direction);
        QApplication::processEvents();
        auto* field = screen->findChild<QWidget*>(QStringLiteral("sms.composerField"));
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isAncestorOf(screen->composer()));
        QToolButton* send = screen->sendButton();
        EXPECT_FALSE(field->isAncestorOf(send)) << "outside the pill";
        // Both rectangles are mapped to the screen's coordinates, because the field and the button
        // need not share a parent.
        const QRect pill(field->mapTo(screen, QPoint()), field->size());
        const QRect button(send->mapTo(screen, QPoint()), send->size());
        EXPECT_FALSE(pill.intersects(button));
        // One comparison covers both directions: the button lies to the right of the field exactly
        // when the layout is left-to-right.
        EXPECT_EQ(button.x() > pill.x(), direction == Qt::LeftToRight) << "at the end of the field";
        EXPECT_LE(button.bottom(), pill.bottom());
        const QImage ink = send->grab().toImage();
        const QColor tint = AppColors::of(send).tint;
        EXPECT_NE(ink.pixelColor(1, 1), tint) << "a circle leaves its corners clear";
        // The image is in device pixels, so the 4 logical pixels are scaled: at a ratio of 2 the
        // sample is taken at y 8. The point lies in the middle just under the top edge, where the
        // fill should show.
        EXPECT_EQ(ink.pixelColor(ink.width() / 2, 4 * ink.devicePixelRatio()), tint);
    }
    window.setLayoutDirection(Qt::LeftToRight);
}

// The header's name (here the number of nobody) starts beside the avatar in
// either direction, read from the painted window; in the mirrored one the
// number keeps its plus sign in front.
TEST_F(SmsConversationScreenTest, TheHeaderNameStartsBesideTheAvatarInEitherDirection) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "rtl" : "ltr");
        window.setLayoutDirection(direction);
        QApplication::processEvents();
        auto* name = screen->findChild<QWidget*>(QStringLiteral("sms.header.name"));
        ASSERT_NE(name, nullptr);
        auto* avatar = name->parentWidget()->findChild<ContactAvatar*>();
        ASSERT_NE(avatar, nullptr);
        int left = 0;
        int right = -1;
        // Finds the leftmost and rightmost text pixels inside the name's box, because the box may
        // be wider than its text and would not show a wrong alignment. The two limits start
        // crossed: for a box from 60 to 159 they are 160 and 59, so a box without ink returns
        // false and the wait goes on.
        const auto readInk = [&] {
            const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect box(name->mapTo(&window, QPoint()), name->size());
            const QColor ground = image.pixelColor(box.topLeft());
            left = box.right() + 1;
            right = box.left() - 1;
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x) {
                    // The top left pixel of the box stands for the background. A difference in
                    // lightness above 60 counts as text in either theme, and faint edge smoothing
                    // is ignored.
                    if (std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) > 60) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            return left <= right;
        };
        // Under load the thread may still be on its way when the test looks.
        ASSERT_TRUE(waitUntil(readInk)) << "the name is painted";
        const QRect face(avatar->mapTo(&window, QPoint()), avatar->size());
        // The gap is measured from the avatar's near edge to the first ink in reading direction,
        // so it is positive in both layouts when the name follows the avatar.
        const int gap = direction == Qt::LeftToRight ? left - face.right() : face.left() - right;
        EXPECT_GT(gap, 0);
        EXPECT_LT(gap, 24) << "next to the avatar, not across the header";
    }
    window.setLayoutDirection(Qt::LeftToRight);
}

// The pill around the composer shows the keyboard's ring while the composer
// holds it, in either theme.
TEST_F(SmsConversationScreenTest, TheFocusedComposerShowsItsRingOnThePill) {
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    QPlainTextEdit* composer = screen->composer();
    for (const AppThemeData* theme : {&AppTheme::lightTheme(), &AppTheme::darkTheme()}) {
        SCOPED_TRACE(theme == &AppTheme::darkTheme() ? "dark" : "light");
        AppTheme::apply(&window, *theme);
        const testing::KeyboardRing k = testing::keyboardRing(&window, composer);
        // The ring can be judged only if the composer really got the keyboard, so that is settled
        // before the contrast is compared.
        ASSERT_TRUE(k.held);
        EXPECT_GE(k.ring.contrast, testing::kMinRingContrast)
            << k.sides() << " over " << testing::describe(modal()).toStdString() << " notices "
            << notices().join(u',').toStdString();
    }
    AppTheme::apply(&window, AppTheme::lightTheme());
}

TEST_F(SmsConversationScreenTest, ATextIsQuotedConfirmedSentAndChecked) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    EXPECT_TRUE(screen->setupRow()->findChild<QWidget*>(QStringLiteral("sms.setup.from")));
    EXPECT_FALSE(screen->sendButton()->isEnabled()) << "nothing typed";

    // Cancelled: nothing sent, the text stays.
    type(QStringLiteral("On my way"));
    pressSend();
    QPushButton* cancel = dialogButton("appDialogCancel");
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->isSending(); }));
    EXPECT_TRUE(sms.keys().empty());
    EXPECT_EQ(screen->composer()->toPlainText(), QStringLiteral("On my way"));
    // The quote is asked for before the dialog, since the dialog shows its cost. That is why a
    // cancelled text leaves one quote but no send key.
    ASSERT_EQ(sms.quotes().size(), 1u);
    EXPECT_EQ(
        sms.quotes()[0],
        (Json{{"service", "sms"}, {"from", "+15550100"}, {"to", "+15550100123"}, {"text", "On my way"}}));

    // Confirmed: one send whose key is its request id.
    pressSend();
    QPushButton* confirm = dialogButton("appDialogConfirm");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    // Both conditions are needed: isSending() also turns false when a send is given up, and the
    // key shows that a send reached the service.
    ASSERT_TRUE(waitUntil([&] { return !screen->isSending() && sms.keys().size() == 1; }));
    EXPECT_TRUE(screen->composer()->toPlainText().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == screen->composer(); }))
        << "the next text is typed in the composer: "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none")
        << " "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string());
    // Copied, because the state changes with the next send. The state keeps messages oldest first,
    // so the newest is at the back.
    const SMSMessage sent = messages().messages.back();
    EXPECT_EQ(sent.status, QStringLiteral("sent"));
    EXPECT_EQ(sms.keys()[0], sent.requestId->toStdString());

    // A send whose answer is lost stays unconfirmed with its check.
    sms.queueSends({SmsStandIn::Send::serverError});
    type(QStringLiteral("Second"));
    pressSend();
    confirm = dialogButton("appDialogConfirm");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->isSending() && sms.keys().size() == 2; }));
    EXPECT_TRUE(notices().contains(en.prepaidSMSUnknown())) << notices().join(" | ").toStdString();
    const SMSMessage unknown = messages().messages.back();
    EXPECT_TRUE(unknown.isUnconfirmed());
    // The later result is stored under the request id of the second send, the id by which a check
    // can find a text whose answer was lost.
    sms.setResult(sms.keys()[1], {{"request_id", sms.keys()[1]},
                                  {"message_id", "m-late"},
                                  {"status", "delivered"},
                                  {"billing_status", "settled"},
                                  {"credits_charged", 1}});
    // Both sends offer a check: the first until its charge is known. Each
    // answer lays the rows out anew, so the buttons are found again.
    const auto checkable = [&] {
        return std::count_if(messages().messages.begin(), messages().messages.end(),
                             [](const SMSMessage& m) { return m.canCheckReceipt(); });
    };
    EXPECT_EQ(checkable(), 2);
    // The conversation list reloads after a send; its rows settle first.
    ASSERT_TRUE(waitUntil([&] { return !messages().isLoading; }));
    // Each press must settle at least one message, so the count goes from 2 to 1 to 0. Which
    // bubble is found first does not matter, because the final checks run after both rounds.
    for (int round = 0; round < 2; ++round) {
        const auto before = checkable();
        QPushButton* check = nullptr;
        // The condition is never true, so this simply lets events run for 200 ms. Rows that are
        // being laid out anew can then replace their buttons before one is looked up.
        waitUntil([] { return false; }, 200);
        ASSERT_TRUE(waitUntil([&] {
            check = screen->thread()->findChild<QPushButton*>(QStringLiteral("sms.checkStatus"));
            return check && check->isVisible();
        }));
        if (round == 0) {
            // The link stands on the sent bubble's tint and reads there, in both themes.
            for (Brightness b : {Brightness::light, Brightness::dark}) {
                AppTheme::apply(&window, AppTheme::forBrightness(b));
                lists_testing::settle();
                const testing::PaintedInk ink = testing::paintedInk(check);
                EXPECT_EQ(ink.ground.rgb(), AppColors::of(check).tint.rgb());
                EXPECT_GE(ink.contrast, 4.5)
                    << ink.ink.name().toStdString() << " on " << ink.ground.name().toStdString();
            }
            AppTheme::apply(&window, AppTheme::lightTheme());
            lists_testing::settle();
        }
        // The notice bar lies over the newest rows for its 4 s: press the button itself.
        check->click();
        ASSERT_TRUE(waitUntil([&] { return checkable() < before; }));
    }
    ASSERT_TRUE(waitUntil([&] { return messages().messages.back().status == QStringLiteral("delivered"); }));
    EXPECT_EQ(messages().messages.back().creditsCharged, 1);
}

// A charge that settles on an older send while its delivery is still
// unknown adds a note to its bubble: its "Check status" moves down with the
// bubble's lines and stays off its time and tick, as on a bubble built so.
TEST_F(SmsConversationScreenTest, ABubblesCheckStaysClearOfItsTimeWhenItsNotesChange) {
    const auto unknownSend = [](const char* id, const char* key, const char* body, const char* at) {
        Json m = SmsStandIn::message(id, "+15550100123", "outbound", body, at, "unknown");
        // The request id ties the message to the result set further down; a check on this bubble
        // asks by that id.
        m["request_id"] = key;
        return m;
    };
    sms.setThread("+15550100123", {unknownSend("m-a", "k-a", "First", "2026-03-01T09:00:00Z"),
                                   unknownSend("m-b", "k-b", "Second", "2026-03-01T09:01:00Z")});
    QTest::keyClick(screen, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return messages().messages.size() == 2 && !messages().isLoading; }));
    QListView* view = screen->thread()->listView();
    auto* delegate = dynamic_cast<SmsBubbleDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Finds the button now standing in the row with this text. Rows without controls, or whose
    // controls have no check, give null. It is called again after each change, because a new
    // layout may replace the widget.
    const auto checkOf = [&](const QString& body) -> QPushButton* {
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QModelIndex index = view->model()->index(r, 0);
            if (index.data(Qt::DisplayRole).toString() != body &&
                index.data(Qt::AccessibleTextRole).toString() != body)
                continue;
            QWidget* holder = view->indexWidget(index);
            return holder ? holder->findChild<QPushButton*>(QStringLiteral("sms.checkStatus")) : nullptr;
        }
        return nullptr;
    };
    // Where a bubble built now places it.
    const auto freshPlace = [&](const QString& body) {
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QModelIndex index = view->model()->index(r, 0);
            if (index.data(Qt::DisplayRole).toString() != body &&
                index.data(Qt::AccessibleTextRole).toString() != body)
                continue;
            // Builds a second set of controls for the same row only to read where the button would
            // go, then deletes it with the unique_ptr. Comparing with it avoids writing pixel
            // positions into the test.
            std::unique_ptr<QWidget> fresh(delegate->controlsFor(index, view->viewport(), {}));
            auto* button =
                fresh ? fresh->findChild<QPushButton*>(QStringLiteral("sms.checkStatus")) : nullptr;
            return button ? button->geometry() : QRect();
        }
        return QRect();
    };
    QPushButton* first = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (first = checkOf(QStringLiteral("First"))) && first->isVisible(); }));
    // The place is copied before the click, since the button may be gone once the answer lays out
    // the row again.
    const QRect before = first->geometry();
    // Delivery stays unknown, so the bubble keeps its check, while the settled charge changes its
    // notes. This is the case where the button survives but its place must move.
    sms.setResult("k-a", {{"request_id", "k-a"},
                          {"message_id", "m-a"},
                          {"status", "unknown"},
                          {"billing_status", "settled"},
                          {"credits_charged", 1}});
    first->click();
    ASSERT_TRUE(waitUntil([&] {
        return messages().messages.front().creditsCharged == 1 ||
               messages().messages.back().creditsCharged == 1;
    }));
    ASSERT_TRUE(waitUntil([&] {
        QPushButton* now = checkOf(QStringLiteral("First"));
        return now && now->isVisible() && !freshPlace(QStringLiteral("First")).isNull();
    }));
    const QRect want = freshPlace(QStringLiteral("First"));
    // If the place had not changed, the comparison below would pass even for a button that was
    // never moved.
    ASSERT_NE(want.top(), before.top()) << "the note moved the check";
    EXPECT_EQ(checkOf(QStringLiteral("First"))->geometry(), want) << "the check stands where it stood before";
}

TEST_F(SmsConversationScreenTest, ARefusedQuoteSendsNothingAndShowsNoDialog) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    sms.setQuote(SmsStandIn::Quote::refused);
    type(QStringLiteral("Hello"));
    pressSend();
    // isSending() is already false before a send begins, so the wait also asks for a recorded
    // quote as proof that the attempt ran.
    ASSERT_TRUE(waitUntil([&] { return !screen->isSending() && !sms.quotes().empty(); }));
    EXPECT_EQ(modal(), nullptr);
    EXPECT_TRUE(notices().contains(en.phoneSmsconversationscreenFailedToSendMessage()));
    EXPECT_TRUE(sms.keys().empty());
    EXPECT_EQ(screen->composer()->toPlainText(), QStringLiteral("Hello"));

    // Leaving closes the thread; a page still on its way is dropped.
    screen->goBack();
    // Checked without a wait: goBack() clears the selected phone before it returns.
    EXPECT_FALSE(messages().selectedPhone);
}

// With two numbers and none chosen the From list shows no number; a text
// sent then stays in the composer, the list says why and takes the
// keyboard, and no other page opens. The text goes from the number the list
// then shows.
TEST_F(SmsConversationScreenTest, WithTwoNumbersATextGoesFromTheNumberTheFromListShows) {
    const AppLocalizations en(l10n::CatalogueLocale::En);
    serveReadiness(senders({{"+15550100", "Clinic"}, {"+15550200", ""}}));
    // Counted before the provider is invalidated, so the reload can be told from the reads made
    // during SetUp.
    const int reads = readinessReads();
    container->invalidate(workflowReadinessProvider);
    ASSERT_TRUE(readAgainSince(reads));
    AppDropdownField* from = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (from = screen->senderField()) && from->isVisible(); }));
    EXPECT_EQ(from->comboBox()->currentIndex(), -1);
    EXPECT_EQ(from->comboBox()->currentText(), QString()) << "no number is painted in the field";
    EXPECT_FALSE(from->decorator()->labelFloats()) << "the label rests in the empty box";

    const QString location = router.currentLocation();
    type(QStringLiteral("Running late"));
    pressSend();
    // Two more reads are expected: one from the invalidation above and one made by the send
    // itself, which checks the setup again. From a count of 1 the reload makes 2 and the send
    // makes 3, so the wait asks for more than 2.
    ASSERT_TRUE(waitUntil([&] { return !screen->isSending() && readinessReads() > reads + 1; }));
    QApplication::processEvents();
    // Fetched again, because the new readiness may have rebuilt the setup row and with it the
    // field.
    from = screen->senderField();
    ASSERT_NE(from, nullptr);
    EXPECT_EQ(router.currentLocation(), location) << "no page opens over the text";
    EXPECT_EQ(modal(), nullptr);
    // The missing sender stops the text before a quote is requested, since a quote needs the
    // number it goes from.
    EXPECT_TRUE(sms.quotes().empty());
    EXPECT_EQ(screen->composer()->toPlainText(), QStringLiteral("Running late"));
    QLabel* under = from->decorator()->supportingLabel();
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(under->isVisible());
    EXPECT_EQ(under->text(), en.phoneSmsChooseSender());
    ASSERT_TRUE(waitUntil([&] { return from->comboBox()->hasFocus(); })) << "the list takes the keyboard";

    // Down picks the first number, Down again the second: the error goes.
    QTest::keyClick(from->comboBox(), Qt::Key_Down);
    QTest::keyClick(from->comboBox(), Qt::Key_Down);
    EXPECT_EQ(from->currentValue(), QStringLiteral("+15550200"));
    EXPECT_EQ(from->error(), std::nullopt);
    EXPECT_FALSE(under->isVisible());
    pressSend();
    QPushButton* confirm = dialogButton("appDialogConfirm");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !screen->isSending() && sms.keys().size() == 1; }));
    // One quote in all shows that the refused attempt above asked for none and that this one asked
    // once.
    ASSERT_EQ(sms.quotes().size(), 1u);
    EXPECT_EQ(sms.quotes()[0]["from"], "+15550200") << "sent from the number the list shows";
    ASSERT_NE(screen->senderField(), nullptr);
    // The choice outlives the send, so the next text goes from the same number without another
    // pick.
    EXPECT_EQ(screen->senderField()->currentValue(), QStringLiteral("+15550200"));
}

} // namespace
} // namespace velquin
