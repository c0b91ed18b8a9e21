/*
 * Drives a live chat screen through its own widgets against scripted service answers, then checks
 * three things: the screen's state, the requests the service recorded and the pixels painted. A
 * test scripts its answers before it opens the screen, because opening restores the latest chat
 * and returns only when that has ended. Scripting the same route again replaces its answer, so one
 * test can walk through a failure and the recovery after it. Answers that are held back freeze the
 * screen between request and reply, which makes the busy state observable. Nearly all checks poll,
 * since replies, layout and row controls arrive through the event loop.
 */
#include "features/build/ai_chat_screen.h"

#include "core/navigation/shell_state.h"
#include "core/router/app_router.h"
#include "core/shared/shared_providers.h"
#include "core/theme/app_theme.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/recovery_views.h"
#include "features/build/ai_chat_rows.h"
#include "features/build/workflow_test_support.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/paged_fixtures.h"
#include "tools/testing/screen_rules.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using testing::waitUntil;

// The fixture owns at most one open screen at a time and keeps the helpers that act on it. They
// all read screen_, so open() has to run before type(), pressEnter(), control() or noticeShown().
class AiChatScreenTest : public testing::WorkflowScreenTest {
protected:
    // The user has no chats unless a test says otherwise. A test that needs one scripts this route
    // again before open(), because the restore asks for the list as the screen opens.
    void SetUp() override {
        service.on("GET", "/api/v1/me/chats", ScriptedResponse::json(200, {{"chats", Json::array()}}));
        testing::WorkflowScreenTest::SetUp();
    }
    // Held answers are let go first, so no request is still waiting when its screen is deleted.
    // The screen goes before the base class tears down, as it was handed a raw pointer to the
    // container.
    void TearDown() override {
        service.releaseStalled();
        delete screen_;
        testing::WorkflowScreenTest::TearDown();
    }

    // Builds a fresh screen in the page and waits until the restore is over, whether it succeeded
    // or failed; callers check which. A widget can have only one layout, so a second open() in the
    // same test reuses the one already there. The wait is an EXPECT because a fatal ASSERT cannot
    // be used in a function that returns a value.
    AiChatScreen* open() {
        screen_ = new AiChatScreen;
        screen_->setContainer(container.get());
        QLayout* layout = page()->layout() ? page()->layout() : new QVBoxLayout(page());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(screen_);
        QApplication::processEvents();
        EXPECT_TRUE(waitUntil([&] { return !screen_->state().restoring; }));
        return screen_;
    }
    // Replaces the whole text of the composer rather than adding to it, and lets the screen react
    // before the caller looks at the send button or the counter.
    void type(const QString& text) {
        screen_->composer()->setPlainText(text);
        QApplication::processEvents();
    }
    // Goes through a real key event on the composer, so it is the screen's own handling of Enter
    // that decides whether anything is sent.
    void pressEnter() {
        QTest::keyClick(screen_->composer(), Qt::Key_Return);
        QApplication::processEvents();
    }
    // The chat messages sent so far, oldest first, as a new copy on each call: keep an element by
    // value if it is needed after the call.
    std::vector<fake::RecordedRequest> posts() const { return service.requests("POST", "/api/v1/me/chat"); }
    // The live control of a shown row, found by object name.
    template <typename W = QWidget> W* control(const QString& name) const {
        // Pending events run first because they may create or drop row controls. The result is
        // null while the row is out of view, and it should be looked up again after scrolling or a
        // state change instead of being kept.
        QApplication::processEvents();
        return screen_->list()->listView()->viewport()->findChild<W*>(name);
    }
    // Waits for the newest message to be a notice with exactly this text. The empty check has to
    // come first, since back() on an empty list is undefined.
    bool noticeShown(const QString& text) const {
        return waitUntil([&] {
            return !screen_->state().messages.empty() && screen_->state().messages.back().notice &&
                   screen_->state().messages.back().text == text;
        });
    }
    // Scripts both steps of a restore: the list that names the chat, then its turns. Each turn
    // becomes two messages, the question and the answer, so two turns give four messages.
    void serveChat(const char* id = "chat-1", int turns = 3) {
        service.on("GET", "/api/v1/me/chats", ScriptedResponse::json(200, {{"chats", {{{"chat_id", id}}}}}));
        service.onHandler("GET", std::string("/api/v1/me/chats/") + id, testing::chatTurnsFixture(turns));
    }
    // Marks an answer to be kept back by the service until releaseStalled(). The request itself is
    // still recorded, so a test can wait for it in posts() and then look at the screen while it is
    // busy.
    static ScriptedResponse held(ScriptedResponse response) {
        response.stall = true;
        return response;
    }

    const AppLocalizations en{l10n::CatalogueLocale::En};
    // Turns null when the screen is deleted, so a test may delete it early and the delete in
    // TearDown() then does nothing.
    QPointer<AiChatScreen> screen_;
};

TEST_F(AiChatScreenTest, AFirstChatStartsFromThePromptsAndTheAnswerNamesTheChat) {
    open();
    auto prompts = screen_->findChildren<QPushButton*>(QStringLiteral("aiChat.prompt"));
    ASSERT_EQ(prompts.size(), 4);
    EXPECT_EQ(prompts[1]->text(), en.aiChatPromptSearchMyEmails());
    prompts[1]->click();
    // A prompt fills the composer and waits for the user.
    EXPECT_EQ(screen_->composer()->toPlainText(), en.aiChatPromptSearchMyEmails());
    // A widget has focus only in the active window, and not every platform activates a test's
    // window. The check therefore counts only when the window is active.
    EXPECT_TRUE(screen_->composer()->hasFocus() || !screen_->isActiveWindow());
    EXPECT_TRUE(posts().empty());

    service.on("POST", "/api/v1/me/chat",
               held(ScriptedResponse::json(200, {{"message", "**Two** unread"}, {"chat_id", "chat-9"}})));
    pressEnter();
    ASSERT_TRUE(waitUntil([&] { return posts().size() == 1; }));
    // The message shows at once, with the indicator and the send spinner.
    EXPECT_TRUE(screen_->state().replying);
    EXPECT_TRUE(screen_->composer()->toPlainText().isEmpty());
    // Only the user's message is in the state at this point: the replying indicator is a row of
    // the list, not a message.
    ASSERT_EQ(screen_->state().messages.size(), 1u);
    EXPECT_TRUE(screen_->state().messages[0].fromUser);
    EXPECT_TRUE(screen_->findChild<QWidget*>(QStringLiteral("aiChat.sendSpinner"))->isVisible());
    ASSERT_TRUE(waitUntil([&] { return control(QStringLiteral("aiChat.replying")) != nullptr; }));
    EXPECT_EQ(control(QStringLiteral("aiChat.replying"))->accessibleName(), en.chatAssistantReplying());

    // Kept by value, because its key is compared with the second request's further down, after
    // posts() has been called again.
    const fake::RecordedRequest first = posts()[0];
    // There is no chat yet, so the field is left out altogether instead of being sent empty.
    EXPECT_FALSE(first.json().contains("chat_id"));
    EXPECT_EQ(first.json()["message"], en.aiChatPromptSearchMyEmails().toStdString());
    const QString key = QString::fromStdString(first.header("Idempotency-Key").value_or(""));
    // The key must be a lower-case version 4 UUID: the third group starts with 4 and the fourth
    // with 8, 9, a or b. A missing header becomes an empty string, which fails the match as well.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(key)
                    .hasMatch())
        << key.toStdString();
    // The key travels in the header alone, never in the body.
    EXPECT_FALSE(first.json().contains("idempotency_key"));

    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return !screen_->state().replying; }));
    ASSERT_EQ(screen_->state().messages.size(), 2u);
    EXPECT_EQ(screen_->state().messages[1].text, QStringLiteral("**Two** unread"));
    EXPECT_EQ(screen_->state().chatId, QStringLiteral("chat-9"));

    // The next message goes to that chat under a new key.
    service.on("POST", "/api/v1/me/chat", ScriptedResponse::json(200, {{"message", "ok"}}));
    // The outer spaces are there to be trimmed: the service must receive "and tomorrow?" without
    // them.
    type(QStringLiteral("  and tomorrow?  "));
    screen_->sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return posts().size() == 2 && !screen_->state().replying; }));
    EXPECT_EQ(posts()[1].json()["chat_id"], "chat-9");
    EXPECT_EQ(posts()[1].json()["message"], "and tomorrow?");
    // A repeated key would mark this as a retry of the first message, so a new message needs its
    // own.
    EXPECT_NE(posts()[1].header("Idempotency-Key"), first.header("Idempotency-Key"));
    // That answer named no chat: the one after starts a new one.
    EXPECT_FALSE(screen_->state().chatId);
}

TEST_F(AiChatScreenTest, ShiftEnterStartsALineAndNothingEmptyOrBusyIsSent) {
    open();
    // Spaces alone count as empty: the button is off, and Enter must not get round it.
    type(QStringLiteral("   "));
    EXPECT_FALSE(screen_->sendButton()->isEnabled());
    pressEnter();
    QTest::keyClick(screen_->composer(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(screen_->composer()->toPlainText().contains(u'\n'));
    EXPECT_TRUE(posts().empty());
    // A message of 4000 characters may still be sent, although the counter is already on show.
    type(QString(4000, u'x'));
    EXPECT_TRUE(screen_->sendButton()->isEnabled());
    // The counter shows near the limit.
    EXPECT_TRUE(screen_->findChild<QWidget*>(QStringLiteral("aiChat.counter"))->isVisible());

    // The answer is held so that the screen stays busy while the second message is typed.
    service.on("POST", "/api/v1/me/chat", held(ScriptedResponse::json(200, {{"message", "ok"}})));
    pressEnter();
    ASSERT_TRUE(waitUntil([&] { return posts().size() == 1; }));
    type(QStringLiteral("second"));
    EXPECT_FALSE(screen_->sendButton()->isEnabled());
    pressEnter();
    // Gives a wrongly started second request the chance to reach the service before the posts are
    // counted. The refused Enter must also leave the text in the composer, so that the user loses
    // nothing.
    QApplication::processEvents();
    EXPECT_EQ(posts().size(), 1u);
    EXPECT_EQ(screen_->composer()->toPlainText(), QStringLiteral("second"));
}

TEST_F(AiChatScreenTest, TheLatestChatReopensAndOlderTurnsPageInHeldStill) {
    // The 45 turns arrive in pages of 20, 20 and 5: turns 26 to 45, then 6 to 25, then 1 to 5. At
    // two messages a turn the state grows from 40 to 80 to 90 messages.
    serveChat("chat-1", 45);
    open();
    // The newest page: turns 26 to 45, newest at the bottom.
    ASSERT_EQ(screen_->state().messages.size(), 40u);
    EXPECT_EQ(screen_->state().messages.front().text, QStringLiteral("question 26"));
    EXPECT_EQ(screen_->state().messages.back().text, QStringLiteral("answer 45"));
    // A maximum of zero would mean the rows are not laid out yet, and then value and maximum would
    // match without proving anything. Both conditions together show a list that is long enough to
    // scroll and stands at its end.
    ASSERT_TRUE(waitUntil([&] {
        QScrollBar* bar = screen_->list()->listView()->verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    }));
    // The rows are measured as they come into view: those shown stand at
    // their documents' height, not at an estimate.
    QListView* view = screen_->list()->listView();
    const auto* delegate = qobject_cast<const ChatRowDelegate*>(view->itemDelegate());
    const auto* model = qobject_cast<const ChatListModel*>(screen_->list()->model());
    ASSERT_TRUE(delegate && model);
    // Compares the height the view gives each visible row with the height the delegate works out
    // for the same row at the present viewport width. Rows without a ChatRow are passed over, and
    // the count at the end keeps the check from succeeding on an empty view.
    const auto expectShownRowsMeasured = [&](const char* where) {
        int shown = 0;
        for (const QModelIndex& at : lists_testing::shownRowsEndToEnd(view, where)) {
            if (const ChatRow* row = model->rowOf(at)) {
                EXPECT_EQ(view->visualRect(at).height(),
                          delegate->geometryOf(*row, view->viewport()->width()).height)
                    << where << ": " << row->message.text.toStdString();
                ++shown;
            }
        }
        EXPECT_GT(shown, 1) << where;
    };
    expectShownRowsMeasured("opened");
    // Reaching the top fetches nothing by itself.
    QScrollBar* bar = screen_->list()->listView()->verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    // One request is the page from the restore. A second would mean that scrolling alone had asked
    // for older turns.
    EXPECT_EQ(service.count("GET", "/api/v1/me/chats/chat-1"), 1);

    auto* earlier = control<QPushButton>(QStringLiteral("aiChat.showEarlier"));
    ASSERT_NE(earlier, nullptr);
    EXPECT_EQ(earlier->text(), en.aiChatShowEarlier());
    // The distance to the bottom is the measure to keep, because older rows are added above and
    // raise the maximum. With a maximum of 1000 and a value of 10 it is 990; if 800 pixels come in
    // above, the bar must move to 810 for the same rows to stay in place.
    bar->setValue(10);
    const int fromBottom = bar->maximum() - bar->value();
    earlier->click();
    ASSERT_TRUE(waitUntil([&] { return screen_->state().messages.size() == 80u; }));
    EXPECT_EQ(service.requests("GET", "/api/v1/me/chats/chat-1").back().queryValue("cursor"), "older-20");
    EXPECT_EQ(screen_->state().messages.front().text, QStringLiteral("question 6"));
    QApplication::processEvents();
    // The rows the user was reading stay where they were.
    EXPECT_EQ(bar->maximum() - bar->value(), fromBottom);
    expectShownRowsMeasured("older turns above");

    bar->setValue(0);
    ASSERT_TRUE(
        waitUntil([&] { return control<QPushButton>(QStringLiteral("aiChat.showEarlier")) != nullptr; }));
    // The control is looked up anew, since the earlier pointer belonged to a row that has been out
    // of view and whose control may be gone.
    control<QPushButton>(QStringLiteral("aiChat.showEarlier"))->click();
    ASSERT_TRUE(waitUntil([&] { return screen_->state().messages.size() == 90u; }));
    // The last page came without a cursor to follow, so the control that asks for more has to
    // vanish too, even with the list at its top.
    EXPECT_FALSE(screen_->state().hasOlder());
    bar->setValue(0);
    EXPECT_EQ(control(QStringLiteral("aiChat.showEarlier")), nullptr);
    // Only the rows on screen carry live controls.
    EXPECT_LT(screen_->list()->liveRowControls(), 30);
}

TEST_F(AiChatScreenTest, AFailedRestoreOffersRetryAndAFailedOlderPageKeepsTheRows) {
    // The first request for the list fails and the second names a chat, so the retry button has
    // something to recover to.
    service.onSequence("GET", "/api/v1/me/chats",
                       {ScriptedResponse::json(500, {{"error", "down"}}),
                        ScriptedResponse::json(200, {{"chats", {{{"chat_id", "chat-1"}}}}})});
    open();
    EXPECT_TRUE(screen_->state().loadFailed);
    auto* retry = screen_->findChild<RecoveryErrorView*>();
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisible());
    // The first answer restores one turn and promises more through its cursor; the second fails
    // the page that loadOlder() asks for.
    service.onSequence("GET", "/api/v1/me/chats/chat-1",
                       {ScriptedResponse::json(200, {{"turns", {{{"message", "q"}, {"reply", "a"}}}},
                                                     {"next_cursor", "older-1"}}),
                        ScriptedResponse::json(500, {{"error", "down"}})});
    retry->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return screen_->state().messages.size() == 2u; }));
    screen_->loadOlder();
    ASSERT_TRUE(waitUntil([&] { return !screen_->state().loadingOlder; }));
    // A failed older page must not cost the user the rows already shown, and the cursor stays, so
    // the same page can be asked for again. The failure is told in a passing notice instead of the
    // full error page.
    EXPECT_EQ(screen_->state().messages.size(), 2u);
    EXPECT_TRUE(screen_->state().hasOlder());
    EXPECT_TRUE(waitUntil([&] { return notices().contains(en.aiChatEarlierLoadFailed()); }));
}

TEST_F(AiChatScreenTest, ALostAnswerIsRetriedUnderTheSameKeyUntilTheServiceSettles) {
    open();
    // This answer is held until TearDown() lets it go, so the screen sees a request that was sent
    // but never answered.
    service.on("POST", "/api/v1/me/chat", held(ScriptedResponse::json(200, {{"message", "late"}})));
    type(QStringLiteral("book it"));
    pressEnter();
    ASSERT_TRUE(waitUntil([&] { return posts().size() == 1; }));
    // No answer within the request's time: the request may have reached the
    // service. That time runs from when the client sees its request sent,
    // which may come after the service has it: time moves on until it gives up.
    ASSERT_TRUE(waitUntil([&] {
        // Each poll moves the fake clock on by one second until the screen stops waiting. A single
        // large step could fall before the client has started its timer and would then have no
        // effect.
        clock.advance(1000);
        return !screen_->state().replying;
    }));
    ASSERT_TRUE(screen_->state().messages.back().notice);
    EXPECT_EQ(screen_->state().messages.back().retryNote, en.aiChatRetryRepeatsNothing());
    const auto key = posts()[0].header("Idempotency-Key");
    ASSERT_TRUE(key);
    // The state keeps the key of the lost request. That is what lets a retry be recognised as the
    // same message rather than run a second time.
    EXPECT_EQ(screen_->state().repeatKey, QString::fromStdString(*key));

    // The retry re-sends the key; the service still holds the first run.
    service.on("POST", "/api/v1/me/chat", ScriptedResponse::json(409, {{"code", "funds_reserved"}}));
    ASSERT_TRUE(waitUntil([&] { return control<QPushButton>(QStringLiteral("aiChat.retry")) != nullptr; }));
    auto* retry = control<QPushButton>(QStringLiteral("aiChat.retry"));
    EXPECT_TRUE(retry->isEnabled());
    retry->click();
    ASSERT_TRUE(noticeShown(en.aiTextStillRunning()));
    ASSERT_EQ(posts().size(), 2u);
    EXPECT_EQ(posts()[1].header("Idempotency-Key"), key);
    EXPECT_EQ(posts()[1].json()["message"], "book it");
    // This refusal does not settle the first run, so the key has to outlive it and serve the next
    // retry as well.
    EXPECT_EQ(screen_->state().repeatKey, QString::fromStdString(*key));
    // The failed attempts' rows went; the user's message stays once.
    EXPECT_EQ(std::count_if(screen_->state().messages.begin(), screen_->state().messages.end(),
                            [](const ChatMessage& m) { return m.notice; }),
              1);

    service.on("POST", "/api/v1/me/chat",
               ScriptedResponse::json(200, {{"message", "Booked."}, {"chat_id", "c1"}}));
    // Called directly this time; the button was exercised above.
    screen_->retry();
    ASSERT_TRUE(waitUntil([&] { return !screen_->state().replying && posts().size() == 3; }));
    EXPECT_EQ(posts()[2].header("Idempotency-Key"), key);
    EXPECT_EQ(screen_->state().messages.back().text, QStringLiteral("Booked."));
    // A real answer settles the message, so the key is dropped and the next message will get a new
    // one.
    EXPECT_FALSE(screen_->state().repeatKey);
}

TEST_F(AiChatScreenTest, RefusalsOfferWhatToDoNext) {
    serveChat("chat-1", 1);
    open();
    // One refusal and what must follow from it. An empty message means the text is not compared,
    // and a null button or absent skips that check.
    struct Row {
        const char* name;
        ScriptedResponse answer;
        QString message;
        const char* button; // the follow-up on the failure row, or null
        const char* absent;
        // The user messages expected once the refusal is shown, counting those left by the rows
        // before, because all rows run on the same screen.
        size_t userMessages;
    };
    // The order matters, as each row starts from the chat the last one left. The restored question
    // and the first "hello" make 2, and a message that is too long leaves the count at 2 while its
    // text returns to the composer. After the lost chat only one "hello" remains, so the last
    // row's own brings the count to 2 again.
    const std::vector<Row> rows = {
        {"no credits", ScriptedResponse::json(402, {{"code", "insufficient_credits"}}), QString(),
         "aiChat.addCredits", nullptr, 2},
        {"too long", ScriptedResponse::json(400, {{"code", "MESSAGE_TOO_LONG"}, {"max_characters", 300}}),
         en.aiTextTooLong(300), nullptr, "aiChat.retry", 2},
        {"chat gone", ScriptedResponse::json(404, {{"code", "CHAT_NOT_FOUND"}}), en.aiChatErrorChatNotFound(),
         "aiChat.retry", nullptr, 1},
        // Last: its button leaves the page.
        {"plan required", ScriptedResponse::json(403, {{"code", "AI_CHAT_NOT_AVAILABLE"}}),
         en.aiChatErrorUpgradeRequired(), "aiChat.viewPlans", "aiChat.retry", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Forgets the posts of the rows before, so that the size of posts() counts this row's
        // requests only.
        service.clearRequests();
        service.on("POST", "/api/v1/me/chat", row.answer);
        type(QStringLiteral("hello"));
        pressEnter();
        ASSERT_TRUE(waitUntil([&] { return posts().size() == 1 && !screen_->state().replying; }));
        // Refers into the screen's state, so it is read here, before events run again and may
        // replace the messages.
        const ChatMessage& last = screen_->state().messages.back();
        EXPECT_TRUE(last.notice);
        if (!row.message.isEmpty()) {
            EXPECT_EQ(last.text, row.message);
        }
        size_t users = 0;
        for (const ChatMessage& m : screen_->state().messages)
            users += m.fromUser ? 1 : 0;
        if (std::string(row.name) == "chat gone") {
            // Only the message just sent stays, and the chat is forgotten.
            EXPECT_EQ(screen_->state().messages.size(), 2u);
            EXPECT_FALSE(screen_->state().chatId);
        } else {
            EXPECT_EQ(users, row.userMessages);
        }
        QScrollBar* bar = screen_->list()->listView()->verticalScrollBar();
        // The failure row is the newest, and only rows in view hold controls. Without this step a
        // missing button could just mean that it is scrolled out of sight.
        bar->setValue(bar->maximum());
        if (row.button) {
            EXPECT_TRUE(waitUntil([&] { return control(QString::fromLatin1(row.button)) != nullptr; }));
        }
        if (row.absent) {
            EXPECT_EQ(control(QString::fromLatin1(row.absent)), nullptr);
        }
        if (std::string(row.name) == "too long") {
            EXPECT_EQ(screen_->composer()->toPlainText(), QStringLiteral("hello"));
            screen_->composer()->clear();
        }
        if (std::string(row.name) == "chat gone") {
            // The retry must start a new chat, since the old id would be refused again. This
            // answer names no chat either, so the next row also begins without one.
            service.on("POST", "/api/v1/me/chat", ScriptedResponse::json(200, {{"message", "fresh"}}));
            control<QPushButton>(QStringLiteral("aiChat.retry"))->click();
            ASSERT_TRUE(waitUntil([&] { return posts().size() == 2 && !screen_->state().replying; }));
            EXPECT_FALSE(posts()[1].json().contains("chat_id"));
        }
        if (std::string(row.name) == "plan required") {
            control<QPushButton>(QStringLiteral("aiChat.viewPlans"))->click();
            EXPECT_EQ(router.currentLocation(), QStringLiteral("/profile?tab=1"));
        }
    }
}

TEST_F(AiChatScreenTest, WithoutTheServiceTheComposerGivesWayAndPromptsStayDisabled) {
    open();
    ASSERT_EQ(screen_->findChildren<QPushButton*>(QStringLiteral("aiChat.prompt")).size(), 4);
    // The height has to be recorded while the composer is still visible, because it is what the
    // notice is sized by once the composer is hidden.
    ASSERT_TRUE(waitUntil([&] { return screen_->composerHeight().has_value(); }));
    service.on("GET", "/api/v1/me/billing/wallet",
               ScriptedResponse::json(200, {{"service_availability", {{"ai_text", false}}}}));
    // Makes the provider ask for the wallet again; without it the screen would go on with the
    // availability it read before.
    container->invalidate(walletServiceAvailabilityProvider);
    ASSERT_TRUE(waitUntil([&] {
        auto* notice = screen_->findChild<QWidget*>(QStringLiteral("aiChat.unavailable"));
        return notice && notice->isVisible();
    }));
    EXPECT_FALSE(screen_->composer()->isVisible());
    QApplication::processEvents();
    // Fetched again instead of reusing the earlier list, so the check holds whether or not the
    // screen has rebuilt its prompts.
    const auto prompts = screen_->findChildren<QPushButton*>(QStringLiteral("aiChat.prompt"));
    ASSERT_EQ(prompts.size(), 4);
    for (QPushButton* prompt : prompts)
        EXPECT_FALSE(prompt->isEnabled());
    // The notice keeps the composer's place, so the list does not jump.
    EXPECT_TRUE(waitUntil([&] {
        return screen_->findChild<QWidget*>(QStringLiteral("aiChat.unavailable"))->height() >=
               *screen_->composerHeight();
    })) << screen_->findChild<QWidget*>(QStringLiteral("aiChat.unavailable"))->minimumHeight()
        << " " << screen_->findChild<QWidget*>(QStringLiteral("aiChat.unavailable"))->height() << " "
        << *screen_->composerHeight();
    // The disabled buttons are not the only guard: a direct call must leave the hidden composer
    // empty too.
    screen_->usePrompt(en.aiChatPromptAddEventAt3pm());
    EXPECT_TRUE(screen_->composer()->toPlainText().isEmpty());
}

TEST_F(AiChatScreenTest, ClearingDeletesTheChatAndKeepsTheMessagesWhenItFails) {
    serveChat("chat-7", 2);
    open();
    ASSERT_EQ(screen_->state().messages.size(), 4u);
    ASSERT_TRUE(screen_->clearButton()->isVisible());
    // The first deletion fails and the second succeeds, so one test covers both keeping the
    // messages and clearing them.
    service.onSequence(
        "DELETE", "/api/v1/me/chats/chat-7",
        {ScriptedResponse::json(500, {{"error", "down"}}), ScriptedResponse::json(200, Json::object())});
    // Null both when no dialog is open and when the open one has no confirm button, so it can
    // serve as the sign that the dialog has closed.
    auto dialogButton = [&]() -> QPushButton* {
        return modal() ? modal()->findChild<QPushButton*>(QStringLiteral("appDialogConfirm")) : nullptr;
    };
    // Opens the dialog from the clear button and accepts it. If the previous dialog were still
    // closing, its button would be found and clicked instead of the new one's.
    auto confirm = [&] {
        // The last dialog has gone first.
        EXPECT_TRUE(waitUntil([&] { return dialogButton() == nullptr; }));
        screen_->clearButton()->click();
        QPushButton* button = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            button = modal() ? modal()->findChild<QPushButton*>(QStringLiteral("appDialogConfirm")) : nullptr;
            return button != nullptr;
        }));
        // A failed EXPECT does not stop the lambda, so the pointer is tested before it is used.
        if (button) {
            EXPECT_EQ(button->text(), en.chatClearChatAction());
            button->click();
        }
    };
    confirm();
    ASSERT_TRUE(waitUntil([&] { return notices().contains(en.aiChatClearFailed()); }));
    EXPECT_EQ(screen_->state().messages.size(), 4u);
    EXPECT_FALSE(screen_->state().clearing);

    confirm();
    ASSERT_TRUE(waitUntil([&] { return screen_->state().messages.empty(); }))
        << service.count("DELETE", "/api/v1/me/chats/chat-7") << " " << screen_->state().clearing;
    EXPECT_EQ(service.count("DELETE", "/api/v1/me/chats/chat-7"), 2);
    // With no messages left there is nothing to clear, so the button goes as well.
    EXPECT_FALSE(screen_->clearButton()->isVisible());
}

TEST_F(AiChatScreenTest, RepliesCopyAndOpenOnlyWebAndMailLinks) {
    service.on("GET", "/api/v1/me/chats", ScriptedResponse::json(200, {{"chats", {{{"chat_id", "c"}}}}}));
    service.on(
        "GET", "/api/v1/me/chats/c",
        ScriptedResponse::json(
            200, {{"turns",
                   {{{"message", "links?"},
                     {"reply", "[site](https://example.com) ![x](file:///etc/passwd) <b>raw</b>"}}}}}));
    open();
    // Runs at once and hands back the button when its row has come into view, or null if the wait
    // ends first, which the next ASSERT catches.
    auto* copy = [&]() -> QToolButton* {
        QToolButton* found = nullptr;
        waitUntil([&] { return (found = control<QToolButton>(QStringLiteral("aiChat.copy"))) != nullptr; });
        return found;
    }();
    ASSERT_NE(copy, nullptr);
    copy->click();
    // The clipboard receives the reply as the service wrote it, Markdown marks included, not the
    // rendered text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), screen_->state().messages.back().text);
    EXPECT_TRUE(waitUntil([&] { return notices().contains(en.chatAichatscreenMessageCopiedToClipboard()); }));

    QList<QUrl> opened;
    // Records the links in place of the system browser, so that following one has no effect
    // outside the test.
    screen_->setLinkOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    QTextBrowser* text = nullptr;
    // The question and the reply both use a text browser, so the reply is picked by a word that
    // occurs in it alone.
    for (QTextBrowser* b : screen_->list()->findChildren<QTextBrowser*>())
        if (b->toPlainText().contains(QStringLiteral("site")))
            text = b;
    ASSERT_NE(text, nullptr);
    // Raw HTML stays text, and the image is never loaded.
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("<b>raw</b>")));
    // resource() also asks for data the document does not hold yet, so an invalid result shows
    // that the load itself is turned down, not merely that it has not happened so far.
    EXPECT_FALSE(
        text->document()->resource(QTextDocument::ImageResource, QUrl("file:///etc/passwd")).isValid());
    // The signal is raised directly, so even links that appear nowhere in the reply reach the
    // screen's filter. Of the four only the https and mailto ones may pass, in the order they were
    // given.
    for (const char* link :
         {"file:///etc/passwd", "javascript:alert(1)", "https://example.com", "mailto:a@b.c"})
        Q_EMIT text->anchorClicked(QUrl(QString::fromLatin1(link)));
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://example.com"), QUrl("mailto:a@b.c")}));
}

// The composer's pill shows the keyboard's ring while the composer holds it,
// in either theme, and none once it has gone.
TEST_F(AiChatScreenTest, TheFocusedComposerShowsItsRingOnThePill) {
    open();
    // Keyboard focus needs an active window; without the wait the ring would be measured on a
    // composer that cannot hold it.
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    QPlainTextEdit* composer = screen_->composer();
    for (const AppThemeData* theme : {&AppTheme::lightTheme(), &AppTheme::darkTheme()}) {
        SCOPED_TRACE(theme == &AppTheme::darkTheme() ? "dark" : "light");
        AppTheme::apply(&window, *theme);
        const testing::KeyboardRing k = testing::keyboardRing(&window, composer);
        // Fatal, because the contrast of a ring means nothing if the composer never took the
        // focus.
        ASSERT_TRUE(k.held);
        EXPECT_GE(k.ring.contrast, testing::kMinRingContrast) << k.sides();
        EXPECT_TRUE(k.gone) << "the ring goes with the focus";
    }
    AppTheme::apply(&window, AppTheme::lightTheme());
}

// In the mirrored layout an English reply starts at the right, by its copy
// button, and the empty composer's caret stands where its placeholder
// does; the round send button leaves the pill's rounded end clear in
// either direction.
TEST_F(AiChatScreenTest, TheMirroredChatStartsAtTheRightAndTheSendButtonFitsThePill) {
    service.on("GET", "/api/v1/me/chats", ScriptedResponse::json(200, {{"chats", {{{"chat_id", "c"}}}}}));
    service.on("GET", "/api/v1/me/chats/c",
               ScriptedResponse::json(200, {{"turns",
                                             {{{"message", "Which invoices are still open?"},
                                               {"reply", "Two: the pharmacy's and the landlord's."}}}}}));
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "rtl" : "ltr");
        const bool rtl = direction == Qt::RightToLeft;
        // Set before open(), so the screen is built in this direction and not mirrored afterwards.
        window.setLayoutDirection(direction);
        open();
        ASSERT_EQ(screen_->state().messages.size(), 2u);
        QListView* view = screen_->list()->listView();
        QWidget* viewport = view->viewport();
        const QColor ground = window.palette().color(QPalette::Window);
        // The reply is the newest row; its first line is read from the pixels.
        int left = 0;
        int right = -1;
        // Finds the leftmost and rightmost painted pixel in the top 20 pixel rows of the reply.
        // The bounds start crossed, left at the image's width and right at -1, so an unpainted row
        // leaves right at -1, the lambda returns false and the wait goes on.
        const auto readReply = [&] {
            const QRect row = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0));
            const QImage image = viewport->grab().toImage();
            left = image.width();
            right = -1;
            for (int y = row.top(); y < std::min(row.top() + 20, image.height()); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    // Lightness runs from 0 to 255. A gap of more than 60 from the window's colour
                    // counts as text, which leaves out faint tints and the palest edges of the
                    // letters.
                    if (std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) > 60) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            return right >= 0;
        };
        ASSERT_TRUE(waitUntil(readReply)) << "the reply is painted";
        if (rtl) {
            // In a viewport 600 pixels wide, the text must begin beyond 200 and reach at least
            // 576. The reply is short enough to leave the left third free, so text that started on
            // the left would fail.
            EXPECT_GT(left, viewport->width() / 3) << "the reply starts at the right";
            EXPECT_GE(right, viewport->width() - 24);
        } else {
            EXPECT_LT(left, 24);
        }
        QPlainTextEdit* composer = screen_->composer();
        // The rectangle is in viewport coordinates, so it is compared with the viewport's middle.
        // One equality covers both directions: the caret lies right of the middle exactly when the
        // layout is mirrored.
        const QRect caret = composer->cursorRect();
        EXPECT_EQ(caret.center().x() > composer->viewport()->width() / 2, rtl)
            << "the caret stands at the start side";
        QToolButton* send = screen_->findChild<QToolButton*>(QStringLiteral("aiChat.send"));
        ASSERT_NE(send, nullptr);
        const QImage ink = send->grab().toImage();
        const QColor tint = AppColors::of(send).tint;
        for (const QPoint corner : {QPoint(1, 1), QPoint(ink.width() - 2, ink.height() - 2)})
            EXPECT_NE(ink.pixelColor(corner), tint) << "a circle leaves its corners clear";
        // The point near the top of the middle column lies inside the circle. If it matched the
        // corner, the button would have no visible fill and the corner checks above would prove
        // nothing.
        EXPECT_NE(ink.pixelColor(ink.width() / 2, 3), ink.pixelColor(1, 1)) << "the circle is filled";
        // The next pass opens a screen of its own, and the old one must be out of the shared
        // layout by then. Deleting it also sets screen_ to null.
        delete screen_;
    }
    window.setLayoutDirection(Qt::LeftToRight);
}

// A message's text takes the keyboard (its link and its words to copy), and
// then shows the kit's ring all round, in either theme; the ring goes with
// the focus.
TEST_F(AiChatScreenTest, TheTextsOfTheMessagesShowTheRingWhileTheyHoldTheKeyboard) {
    service.on("GET", "/api/v1/me/chats", ScriptedResponse::json(200, {{"chats", {{{"chat_id", "c"}}}}}));
    service.on("GET", "/api/v1/me/chats/c",
               ScriptedResponse::json(200, {{"turns",
                                             {{{"message", "Where is the clinic?"},
                                               {"reply", "See [the map](https://example.com)."}}}}}));
    open();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    QList<QTextBrowser*> texts;
    // Waits for both texts, the question and the reply, because row controls appear only after the
    // list has laid its rows out.
    ASSERT_TRUE(waitUntil([&] {
        texts = screen_->list()->listView()->viewport()->findChildren<QTextBrowser*>(
            QStringLiteral("aiChat.text"));
        return texts.size() == 2;
    }));
    for (const AppThemeData* theme : {&AppTheme::lightTheme(), &AppTheme::darkTheme()}) {
        AppTheme::apply(&window, *theme);
        for (QTextBrowser* text : texts) {
            SCOPED_TRACE((theme == &AppTheme::darkTheme() ? "dark " : "light ") +
                         text->toPlainText().toStdString());
            // The policy is a set of flags, so the bit is tested on its own: a text that also
            // takes focus by click passes.
            EXPECT_TRUE(text->focusPolicy() & Qt::TabFocus);
            const testing::KeyboardRing k = testing::keyboardRing(&window, text);
            ASSERT_TRUE(k.held);
            EXPECT_GE(k.ring.contrast, testing::kMinRingContrast) << k.sides();
            EXPECT_TRUE(k.gone) << "the ring goes with the focus";
        }
    }
    AppTheme::apply(&window, AppTheme::lightTheme());
}

// Rendered in both themes and three languages, wide and compact; with
// VELQUIN_SCREENSHOT_DIR set the frames are kept for a look.
class AiChatScreenLookTest : public AiChatScreenTest, public ::testing::WithParamInterface<int> {
protected:
    // The width is set before the base class's set-up, so it is already in place for whatever that
    // builds.
    void SetUp() override {
        width = GetParam();
        AiChatScreenTest::SetUp();
    }
    // Saves the window under the theme or language and the width, for example chat_dark_390.png.
    // Without the variable it returns at once, so an ordinary run writes no files.
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("VELQUIN_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        // Five rounds of events with short waits let layout and repainting that trigger each other
        // settle before the picture is taken.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QTest::qWait(5);
        }
        QDir().mkpath(dir);
        window.grab().save(QDir(dir).filePath(QStringLiteral("chat_%1_%2.png").arg(name).arg(width)));
    }
};

TEST_P(AiChatScreenLookTest, BubblesSitAtTheEndSideAndMirrorInEveryLanguage) {
    // The second turn is cut short and carries a stop reason, and the cursor keeps the control for
    // older turns in the list, whose text is read in each language below.
    service.on("GET", "/api/v1/me/chats", ScriptedResponse::json(200, {{"chats", {{{"chat_id", "c"}}}}}));
    service.on("GET", "/api/v1/me/chats/c",
               ScriptedResponse::json(
                   200, {{"turns",
                          {{{"message", "What meetings do I have today?"},
                            {"reply", "You have **two**:\n\n- 10:00 Design review\n- 15:30 Call with Ada"}},
                           {{"message", "Move the second one"},
                            {"reply", "Done. It is now at 16:00."},
                            {"partial", true},
                            {"stop_reason", "token_budget_exceeded"}}}},
                         {"next_cursor", "older-2"}}));
    window.setLayoutDirection(Qt::LeftToRight);
    open();
    // Two turns give four messages, and the turn that was cut short adds a fifth.
    ASSERT_EQ(screen_->state().messages.size(), 5u);
    // Where the user's bubble sits: -1 left of the list's middle, 1 right of it.
    auto userSide = [&] {
        // The first user message is near the top: rows out of view hold no controls.
        screen_->list()->listView()->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        QWidget* user = control(QStringLiteral("aiChat.user"));
        auto* text = user ? user->findChild<QTextBrowser*>() : nullptr;
        // Zero stands for not laid out yet. It matches neither side, so the callers' waits keep
        // polling.
        if (!text)
            return 0;
        QWidget* list = screen_->list()->listView()->viewport();
        // The centre is taken in the list's coordinates, not the bubble's own. In a list 720
        // pixels wide, a centre at 560 lies past the middle at 360 and gives 1.
        const int middle = text->mapTo(list, text->rect().center()).x();
        return middle < list->width() / 2 ? -1 : 1;
    };
    // Left to right the user's bubble sits on the right (once the list has
    // laid its rows out, which a loaded machine takes a while to do).
    ASSERT_TRUE(waitUntil([&] { return userSide() == 1; }, 15000));
    // Nothing runs past the content column.
    EXPECT_LE(screen_->list()->width(), 752);
    shot(QStringLiteral("light"));
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::dark);
    shot(QStringLiteral("dark"));
    for (const char* tag : {"de", "ar"}) {
        const AppLocalizations t = lookupAppLocalizations(AppLocale{QString::fromLatin1(tag), {}, {}});
        installLocalizationScope(&window, t);
        // Installing a language does not turn the layout, so the direction is set along with it.
        window.setLayoutDirection(QString::fromLatin1(tag) == QLatin1String("ar") ? Qt::RightToLeft
                                                                                  : Qt::LeftToRight);
        // The placeholder in the new language shows that the screen has been retranslated; a
        // picture taken earlier could still show the old words.
        ASSERT_TRUE(waitUntil(
            [&] { return screen_->composer()->placeholderText() == t.chatAichatscreenMessageAi(); }));
        shot(QString::fromLatin1(tag));
        EXPECT_TRUE(waitUntil([&] { return screen_->clearButton()->isVisible(); }));
        ASSERT_TRUE(waitUntil([&] {
            screen_->list()->listView()->verticalScrollBar()->setValue(0); // the control is the top row
            auto* earlier = control<QPushButton>(QStringLiteral("aiChat.showEarlier"));
            return earlier && earlier->text() == t.aiChatShowEarlier();
        }));
    }
    // Relies on Arabic being the last language of the loop, which leaves the window mirrored here.
    EXPECT_TRUE(waitUntil([&] { return userSide() == -1; }))
        << "right to left: the user's bubble sits on the left";
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    window.setLayoutDirection(Qt::LeftToRight);
    themeModeProvider.notifier(*container)->setThemeMode(ThemeMode::light);
}

// Runs the whole test once in a narrow window and once in a wide one, where the limit on the
// list's width comes into play.
INSTANTIATE_TEST_SUITE_P(Widths, AiChatScreenLookTest, ::testing::Values(390, 1280));

} // namespace
} // namespace velquin
