// The conversation detail against the stand-in service.
#include "features/conversations/conversation_detail_screen.h"

#include "core/media/recording_player.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/section_labels.h"
#include "features/consents/screen_flow_test_support.h"
#include "features/conversations/ask_ai_chat_panel.h"
#include "features/conversations/conversations_state.h"
#include "features/conversations/recording_card.h"
#include "features/conversations/transcript_view.h"
#include "features/dashboard/action_item_tile.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/screen_rules.h"

#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>

namespace velquin {
namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using testing::run;
using testing::waitUntil;

// One entry of the actions response. The tests vary the type, which decides where the screen lists
// it, and the recurring flag, which makes deletion ask for a scope.
Json item(const char* id, const char* type, const char* status = "open", bool recurring = false) {
    return {{"id", id},
            {"type", type},
            {"title", std::string("Item ") + id},
            {"category", "Work"},
            {"status", status},
            {"created_at", "2026-01-05T10:00:00Z"},
            {"event_time", 1767607200},
            {"is_recurring", recurring}};
}

// A complete record with two turns. Opening with it gives the screen a title and so content at
// once, while opening with only a ConversationId starts in the loading view.
Json record(const char* id) {
    return {{"ConversationId", id},
            {"Title", "Call with Bob"},
            {"CreatedAt", "2026-01-05T10:00:00Z"},
            {"CallSid", "CA1"},
            {"TranscriptSummary", "Bob wants a quote."},
            {"Transcript", Json::array({{{"Role", "user"}, {"Text", "Hi"}, {"Offset", "0:00"}},
                                        {{"Role", "assistant"}, {"Text", "Hello"}, {"Offset", "0:05"}}})}};
}

// A player that does what it is told, for the screen's own rules.
class ScriptedPlayer : public RecordingPlayer {
public:
    // Owned by the fixture, which deletes the screen, and with it the player, before the log goes.
    std::vector<std::string>* log;
    // The state that state() returns and onState receives; the methods below change it directly,
    // and no time passes in it.
    RecordingPlayerState now;
    // When set, load() still logs the call, then throws before the state becomes ready.
    bool failLoad = false;
    // Loads, then drops the source when play starts (no audio output).
    bool dropOnPlay = false;
    explicit ScriptedPlayer(std::vector<std::string>* l) : log(l) {}
    QCoro::Task<void> load(QString url, qint64 startMs) override {
        // Logs the start offset in milliseconds, so starting five seconds in ends with "@5000".
        // Tests read this to tell a load at an offset from a load followed by a seek.
        log->push_back("load " + url.toStdString() + " @" + std::to_string(startMs));
        if (failLoad)
            throw std::runtime_error("404");
        now.processing = PlayerProcessing::ready;
        co_return;
    }
    void play() override {
        log->push_back("play");
        if (dropOnPlay) {
            // The state is reset before either callback, so the screen hears of a stopped,
            // sourceless player first and of the failure second.
            now = {};
            if (onState)
                onState(now);
            if (onPlaybackFailure)
                onPlaybackFailure(QStringLiteral("audio output initialization failed"));
            return;
        }
        now.playing = true;
        if (onState)
            onState(now);
    }
    void pause() override {
        log->push_back("pause");
        now.playing = false;
        if (onState)
            onState(now);
    }
    void stop() override {
        log->push_back("stop");
        // Resets the state without calling onState, unlike play() and pause().
        now = {};
    }
    // Only logged; the state and position stay as they were.
    void seek(qint64 ms) override { log->push_back("seek " + std::to_string(ms)); }
    RecordingPlayerState state() const override { return now; }
};

class ConversationDetailScreenTest : public testing::ScreenFlowTest {
protected:
    std::vector<std::string> playerLog;
    // Points at the player made last and does not own it; the factory's caller does. It is null
    // until a test first plays something.
    ScriptedPlayer* player = nullptr;
    // Players made from here on drop the source on play.
    bool dropPlays = false;
    // Deleted by TearDown(). A test that deletes it earlier must set it to null, so that it is not
    // deleted twice.
    ConversationDetailScreen* screen = nullptr;

    // The base comes first because it sets up the service that the responses are scripted on. The
    // profile, AI numbers and conversation list are answered for every test, which leaves each one
    // to script only its own conversation.
    void SetUp() override {
        ScreenFlowTest::SetUp();
        serveProfile({{"id", "u1"}, {"name", "Ada"}, {"email", "ada@example.com"}});
        service.on("GET", "/api/v1/me/ai-numbers", ScriptedResponse::json(200, {{"numbers", Json::array()}}));
        service.on("GET", "/api/v1/me/conversations",
                   ScriptedResponse::json(200, {{"items", Json::array()}}));
        // Replaces real audio for every player made from here on. dropPlays is read when a player
        // is made, so changing it later does not affect an existing one.
        setRecordingPlayerFactory([this]() -> std::unique_ptr<RecordingPlayer> {
            auto p = std::make_unique<ScriptedPlayer>(&playerLog);
            p->dropOnPlay = dropPlays;
            player = p.get();
            return p;
        });
    }
    // The screen goes first, while the log and the service it may still use exist. The factory
    // captures the fixture, so it is cleared before the fixture ends.
    void TearDown() override {
        delete screen;
        setRecordingPlayerFactory({});
        ScreenFlowTest::TearDown();
    }
    // Places the screen in the test window at the given width. show() comes after setParent(),
    // which hides a widget, and ensureBuilt() makes build() run now, so that a test can check the
    // first view as soon as this returns.
    ConversationDetailScreen* open(ConversationDetailArgs args, int width = 1200) {
        window.resize(width, 800);
        screen = new ConversationDetailScreen(std::move(args));
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        screen->show();
        screen->ensureBuilt();
        return screen;
    }
};

TEST_F(ConversationDetailScreenTest, OpenedByIdShowsLoadingThenTheRecord) {
    service.on("GET", "/api/v1/me/conversations/c1",
               ScriptedResponse{200, record("c1").dump(), "application/json", {}, 300});
    service.on("GET", "/api/v1/me/conversations/c1/actions",
               ScriptedResponse::json(
                   200, Json::array({item("e1", "event"), item("a1", "action"), item("j1", "job")})));
    // Only the id, so there is no title to show and the first view has to be the loading one.
    open({.conversation = {{"ConversationId", "c1"}}});
    EXPECT_EQ(screen->view(), ConversationDetailScreen::View::loading);
    // The record and the items are fetched by separate tasks, so either may come last; waiting for
    // just one would leave the other's checks to chance.
    waitUntil(
        [&] { return screen->view() == ConversationDetailScreen::View::content && screen->actionsLoaded(); });
    ASSERT_EQ(screen->view(), ConversationDetailScreen::View::content);
    EXPECT_EQ(wire::textAt(screen->conversation(), "Title"), QStringLiteral("Call with Bob"));
    // Events, then action items; a job is in neither.
    EXPECT_TRUE(screen->findChild<ActionItemTile*>(QStringLiteral("item-e1")));
    EXPECT_TRUE(screen->findChild<ActionItemTile*>(QStringLiteral("item-a1")));
    EXPECT_FALSE(screen->findChild<ActionItemTile*>(QStringLiteral("item-j1")));
    // One row for each of the two turns in record().
    EXPECT_EQ(screen->transcript()->rowCount(), 2);
    EXPECT_TRUE(screen->menuLabels().contains(QStringLiteral("Ask AI")));
}

// The transcript block is kept across renders; a change of language still
// reaches its heading (it stayed in the language it was first built in).
TEST_F(ConversationDetailScreenTest, ALanguageChangeReachesTheTranscriptHeading) {
    service.on("GET", "/api/v1/me/conversations/c1", ScriptedResponse::json(200, record("c1")));
    service.on("GET", "/api/v1/me/conversations/c1/actions", ScriptedResponse::json(200, Json::array()));
    open({.conversation = {{"ConversationId", "c1"}}});
    waitUntil(
        [&] { return screen->view() == ConversationDetailScreen::View::content && screen->actionsLoaded(); });
    // Searches afresh on every call and keeps no pointer, since a change of language may replace
    // the heading as well as its text.
    auto heading = [&](const QString& text) {
        for (AppSectionHeader* h : screen->findChildren<AppSectionHeader*>()) {
            if (h->titleLabel()->text() == text)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(heading(QStringLiteral("Transcript")));
    // Two changes in a row: the second starts from a heading that has already been translated
    // once, so an update that works only the first time fails here.
    for (const char* tag : {"de", "ar"}) {
        const AppLocalizations t = lookupAppLocalizations(AppLocale{QString::fromLatin1(tag), {}, {}});
        installLocalizationScope(&window, t);
        // Expects the text from the same lookup that was installed, so the test holds no
        // translations of its own.
        ASSERT_TRUE(waitUntil([&] { return heading(t.dashboardConversationdetailscreenTranscript()); }))
            << tag;
    }
}

TEST_F(ConversationDetailScreenTest, ARowWithTitleKeepsItsContentWhenTheFetchFails) {
    service.on("GET", "/api/v1/me/conversations/c1", ScriptedResponse::json(404, {{"error", "gone"}}));
    service.on("GET", "/api/v1/me/conversations/c1/actions", ScriptedResponse::json(200, Json::array()));
    // Opened with a title, which is what lets the content outlast the failed request.
    open({.conversation = record("c1")});
    EXPECT_EQ(screen->view(), ConversationDetailScreen::View::content);
    // The view is content from the start, so waiting for it would prove nothing. This waits for
    // the request to have been made, and processEvents() then lets pending work run before the
    // second check.
    waitUntil(
        [&] { return service.count("GET", "/api/v1/me/conversations/c1") > 0 && screen->actionsLoaded(); });
    QApplication::processEvents();
    EXPECT_EQ(screen->view(), ConversationDetailScreen::View::content);

    // Opened by id alone (another conversation, no shared record yet), a failure shows the error view.
    service.on("GET", "/api/v1/me/conversations/c2", ScriptedResponse::json(404, {{"error", "gone"}}));
    service.on("GET", "/api/v1/me/conversations/c2/actions", ScriptedResponse::json(200, Json::array()));
    delete screen;
    // Cleared before the next open() so that the fixture never holds a dangling pointer.
    screen = nullptr;
    open({.conversation = {{"ConversationId", "c2"}}});
    waitUntil([&] { return screen->view() == ConversationDetailScreen::View::error; });
    EXPECT_EQ(screen->view(), ConversationDetailScreen::View::error);
}

TEST_F(ConversationDetailScreenTest, AnSkOnlyRecordUsesTheLastPartAsItsId) {
    service.on("GET", "/api/v1/me/conversations/c9", ScriptedResponse::json(200, record("c9")));
    service.on("GET", "/api/v1/me/conversations/c9/actions", ScriptedResponse::json(200, Json::array()));
    // There is no ConversationId here, so the id has to come from the key: "USER#u1#CONV#c9" split
    // at "#" ends in "c9", and that is the path both requests must use.
    open({.conversation = {{"SK", "USER#u1#CONV#c9"}}});
    waitUntil([&] {
        return service.count("GET", "/api/v1/me/conversations/c9/actions") > 0 &&
               service.count("GET", "/api/v1/me/conversations/c9") > 0;
    });
    // The screen's own fetch and the shared state's fetchIfNeeded() both concern this record, yet
    // one request is expected.
    EXPECT_EQ(service.count("GET", "/api/v1/me/conversations/c9"), 1);
}

TEST_F(ConversationDetailScreenTest, ARefusedToggleIsPutBack) {
    service.on("GET", "/api/v1/me/conversations/c1", ScriptedResponse::json(200, record("c1")));
    service.on("GET", "/api/v1/me/conversations/c1/actions",
               ScriptedResponse::json(200, Json::array({item("a1", "action", "open")})));
    // The update is refused, which sends toggleStatus() down its failure path.
    service.on("PUT", "/api/v1/me/actions/a1", ScriptedResponse::json(500, {{"error", "no"}}));
    open({.conversation = record("c1")});
    // toggleStatus() finds the item by its id, so the list has to be loaded first.
    waitUntil([&] { return !screen->actions().empty(); });
    ASSERT_EQ(screen->actions().size(), 1u);
    run(screen->toggleStatus(QStringLiteral("a1")));
    // The request asked for "completed" while the check below finds "open" again, which shows that
    // the change was really attempted and then undone.
    EXPECT_EQ(service.requests("PUT", "/api/v1/me/actions/a1").at(0).json().value("status", ""), "completed");
    EXPECT_EQ(screen->actions()[0].status, QStringLiteral("open"));
    EXPECT_TRUE(waitUntil([] { return !AppNotificationOverlay::toasts().isEmpty(); }));
}

TEST_F(ConversationDetailScreenTest, DeletingARecurringEventRemovesEveryDeletedInstance) {
    service.on("GET", "/api/v1/me/conversations/c1", ScriptedResponse::json(200, record("c1")));
    service.on(
        "GET", "/api/v1/me/conversations/c1/actions",
        ScriptedResponse::json(200, Json::array({item("e1", "event", "open", true), item("e2", "event"),
                                                 item("e3", "event"), item("a1", "action")})));
    // The service names three deleted events although the request names one. The screen has to go
    // by this list, not by the id it was called with.
    service.on("DELETE", "/api/v1/me/events/e1",
               ScriptedResponse::json(200, {{"deleted_event_ids", Json::array({"e1", "e2", "e3"})}}));
    open({.conversation = record("c1")});
    waitUntil([&] { return screen->actions().size() == 4; });
    // deleteItem() waits for the scope dialog, which this test has to answer, so it is started as
    // a task and reports its end through this flag instead of being run to completion here.
    bool done = false;
    screen->tasks().start([s = screen, &done](TaskScope::Guard) -> QCoro::Task<void> {
        co_await s->deleteItem(QStringLiteral("e1"));
        done = true;
    });
    // The scope dialog's options: this one, this and the following, all.
    QList<QWidget*> options;
    // The dialog appears some time after the task starts, so the modal and its options are looked
    // up again on each try until three are there.
    waitUntil([&] {
        QWidget* modal = view->currentModal();
        options = modal ? modal->findChildren<QWidget*>(QStringLiteral("recurrenceScopeOption"))
                        : QList<QWidget*>{};
        return options.size() == 3;
    });
    ASSERT_EQ(options.size(), 3);
    // The last option is the widest scope, and it must reach the service as delete_scope "all".
    QTest::mouseClick(options.back(), Qt::LeftButton);
    waitUntil([&] { return done; });
    ASSERT_TRUE(done);
    const auto deletes = service.requests("DELETE", "/api/v1/me/events/e1");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].queryValue("delete_scope"), "all");
    // Four items less e1, e2 and e3 leave the action item alone.
    ASSERT_EQ(screen->actions().size(), 1u);
    EXPECT_EQ(screen->actions()[0].id, QStringLiteral("a1"));
}

TEST_F(ConversationDetailScreenTest, PaneDeleteRefusedBringsTheRowBack) {
    service.on("GET", "/api/v1/me/conversations",
               ScriptedResponse::json(200, {{"items", Json::array({record("c1")})}}));
    service.on("GET", "/api/v1/me/conversations/c1", ScriptedResponse::json(200, record("c1")));
    service.on("GET", "/api/v1/me/conversations/c1/actions", ScriptedResponse::json(200, Json::array()));
    service.on("DELETE", "/api/v1/me/conversations/c1", ScriptedResponse::json(500, {{"error", "no"}}));
    std::shared_ptr<ConversationsNotifier> list = conversationsProvider.notifier(*container);
    // The shared list must hold the row before the delete, or there would be nothing to bring
    // back.
    waitUntil([&] { return list->state().items.size() == 1; });
    bool deleted = false;
    // Opened as the list's pane opens it, except that onDeleted records whether it was called.
    open({.conversation = record("c1"),
          .embedded = true,
          .onClose = [] {},
          .onDeleted = [&] { deleted = true; }});
    bool done = false;
    screen->tasks().start([s = screen, &done](TaskScope::Guard) -> QCoro::Task<void> {
        co_await s->deleteConversation();
        done = true;
    });
    // Confirms the deletion; the task above stays suspended until the dialog is answered.
    ASSERT_TRUE(answerDialog(true));
    waitUntil([&] { return done; });
    // A refused delete must not tell the host that the conversation is gone, and the list must
    // still have its one row.
    EXPECT_FALSE(deleted);
    EXPECT_EQ(list->state().items.size(), 1u);
    // The 4 s bottom message, not a toast at the top.
    EXPECT_TRUE(waitUntil([&] {
        return bottomNotices().join(u' ').contains(QStringLiteral("Couldn’t delete the conversation"));
    }));
    EXPECT_TRUE(AppNotificationOverlay::toasts().isEmpty());
}

// The recording's slider and the transcript take the keyboard and show the
// kit's ring all round (a long transcript round the part in view, scrolled
// or not), in either theme; the ring goes with the focus.
TEST_F(ConversationDetailScreenTest, TheSliderAndTheTranscriptShowTheRingWhileTheyHoldTheKeyboard) {
    Json r = record("c1");
    r["RecordingURL"] = "https://media.example.com/r.wav";
    // Forty turns make the transcript taller than the window. Offsets run from "0:10" to "0:49",
    // so the seconds keep two digits, and the roles alternate, beginning with the user.
    Json turns = Json::array();
    for (int i = 0; i < 40; ++i)
        turns.push_back({{"Role", i % 2 ? "assistant" : "user"},
                         {"Text", "Turn " + std::to_string(i) + " of the call"},
                         {"Offset", "0:" + std::to_string(10 + i)}});
    r["Transcript"] = turns;
    service.on("GET", "/api/v1/me/conversations/c1", ScriptedResponse::json(200, r));
    service.on("GET", "/api/v1/me/conversations/c1/actions", ScriptedResponse::json(200, Json::array()));
    open({.conversation = r});
    // Qt gives keyboard focus only within the active window, so no ring could show before this has
    // taken effect.
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    QSlider* slider = nullptr;
    TranscriptView* transcript = nullptr;
    // The widgets are looked up on each try because a render may replace them; a pointer from an
    // earlier try could be stale.
    ASSERT_TRUE(waitUntil([&] {
        slider = screen->findChild<QSlider*>(QStringLiteral("recording-slider"));
        transcript = screen->findChild<TranscriptView*>(QStringLiteral("transcript-body"));
        return screen->actionsLoaded() && slider && slider->isVisible() && transcript &&
               transcript->isVisible() && transcript->rowCount() == 40;
    }));
    auto* scroll = screen->findChild<QAbstractScrollArea*>(QStringLiteral("transcript-view"));
    ASSERT_NE(scroll, nullptr);
    // A lambda without a return value, as the fatal assertions need. One that fails ends this call
    // but not the test, and the trace names the widget concerned.
    const auto ringOf = [&](QWidget* w, const char* what) {
        SCOPED_TRACE(what);
        const testing::KeyboardRing k = testing::keyboardRing(&window, w);
        ASSERT_TRUE(k.held);
        EXPECT_GE(k.ring.contrast, testing::kMinRingContrast) << k.sides();
        EXPECT_TRUE(k.gone) << "the ring goes with the focus";
    };
    for (const AppThemeData* theme : {&AppTheme::lightTheme(), &AppTheme::darkTheme()}) {
        SCOPED_TRACE(theme == &AppTheme::darkTheme() ? "dark" : "light");
        AppTheme::apply(&window, *theme);
        // The pass for the light theme leaves the view scrolled halfway, so the dark one has to go
        // back to the top before the slider is checked.
        scroll->verticalScrollBar()->setValue(0);
        ringOf(slider, "slider");
        // The transcript runs on below the window: its ring follows what shows.
        ASSERT_GT(transcript->mapTo(&window, QPoint(0, transcript->height())).y(), window.height());
        ringOf(transcript, "transcript");
        transcript->setFocus(Qt::TabFocusReason);
        // Scrolled halfway, the transcript's own top and bottom are out of view, so a ring drawn
        // round the whole widget would not show on these edges.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        QApplication::processEvents();
        // The part of the transcript that is in view, in its own coordinates. The grabbed images
        // begin at its corner, so the points below are counted from there.
        const QRect shown = transcript->visibleRegion().boundingRect();
        ASSERT_FALSE(shown.isEmpty());
        const QImage focused = transcript->grab(shown).toImage();
        transcript->clearFocus();
        QApplication::processEvents();
        // The same area without focus, to show that the colour found at the edges comes from the
        // ring and not from the transcript.
        const QImage plain = transcript->grab(shown).toImage();
        const QColor outer = AppColors::of(&window).textPrimary;
        // The middle of each side, on the outermost pixel. For a part 600 wide and 400 high these
        // are (300, 0), (300, 399), (0, 200) and (599, 200).
        for (const QPoint at :
             {QPoint(shown.width() / 2, 0), QPoint(shown.width() / 2, shown.height() - 1),
              QPoint(0, shown.height() / 2), QPoint(shown.width() - 1, shown.height() / 2)}) {
            EXPECT_EQ(focused.pixelColor(at).rgb(), outer.rgb())
                << "scrolled, at " << at.x() << "," << at.y();
            EXPECT_NE(plain.pixelColor(at).rgb(), outer.rgb());
        }
    }
    // Puts the light theme back after the dark pass, which was the last to be applied to the
    // window.
    AppTheme::apply(&window, AppTheme::lightTheme());
}

// A Latin summary in the Arabic window reads left to right, its closing
// period at its end, as the screen check lays it out.
TEST_F(ConversationDetailScreenTest, ALatinSummaryReadsInItsOwnDirectionInTheArabicWindow) {
    // Both are needed: the direction mirrors the layout, and the scope supplies the Arabic texts.
    window.setLayoutDirection(Qt::RightToLeft);
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{QStringLiteral("ar"), {}, {}}));
    service.on("GET", "/api/v1/me/conversations/c1", ScriptedResponse::json(200, record("c1")));
    service.on("GET", "/api/v1/me/conversations/c1/actions", ScriptedResponse::json(200, Json::array()));
    open({.conversation = record("c1")});
    ElidedLabel* summary = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        summary = screen->findChild<ElidedLabel*>(QStringLiteral("summary-text"));
        return screen->actionsLoaded() && summary && summary->isVisible();
    }));
    // The label as a widget follows the window, while the Latin text in it keeps its own
    // direction. The rules further down check the text.
    EXPECT_EQ(summary->layoutDirection(), Qt::RightToLeft) << "placed by the window's direction";
    EXPECT_TRUE(summary->text().contains(QStringLiteral("Bob wants a quote.")));
    std::vector<testing::ShownText> texts;
    // Keeps only what the summary label shows, so that other texts on the screen cannot fail this
    // test.
    for (testing::ShownText& t : testing::shownTexts(&window, screen))
        if (t.widget == summary)
            texts.push_back(std::move(t));
    // Guards the loop below, which would pass without checking anything if the summary had not
    // been found.
    ASSERT_EQ(texts.size(), 1u);
    // Other rules may report findings here too; only those about direction count.
    for (const testing::Finding& f : testing::directionRules(&window, screen, texts))
        if (f.rule == QLatin1String("direction"))
            ADD_FAILURE() << f.element.toStdString() << " " << f.detail.toStdString();
    // The window belongs to the fixture, so its direction is put back.
    window.setLayoutDirection(Qt::LeftToRight);
}

TEST_F(ConversationDetailScreenTest, PlayFromATurnColdLoadsAtItsOffset) {
    Json r = record("c1");
    r["RecordingURL"] = "https://media.example.com/r.wav";
    service.on("GET", "/api/v1/me/conversations/c1", ScriptedResponse::json(200, r));
    service.on("GET", "/api/v1/me/conversations/c1/actions", ScriptedResponse::json(200, Json::array()));
    open({.conversation = r});
    waitUntil([&] { return screen->actionsLoaded(); });
    // No player exists yet. playFrom() takes seconds and the player milliseconds, so 5 must arrive
    // as 5000.
    screen->playFrom(5);
    waitUntil([&] { return screen->isPlaying(); });
    // No seek before the load: the load itself starts at the turn.
    ASSERT_FALSE(playerLog.empty());
    // The first entry must be the load with its offset; a load at 0 followed by a seek would fail
    // here.
    EXPECT_EQ(playerLog.front(), "load https://media.example.com/r.wav @5000");
    EXPECT_EQ(playerLog.back(), "play");
    // The follow toggle shows only while it plays.
    EXPECT_TRUE(screen->findChild<QToolButton*>(QStringLiteral("follow-playback")));
    // Called with the address that is already playing, so it pauses instead of loading again.
    run(screen->togglePlay(QStringLiteral("https://media.example.com/r.wav")));
    EXPECT_EQ(playerLog.back(), "pause");
    // Lets pending events run, so that a button waiting for deletion is gone before the header is
    // searched.
    QApplication::processEvents();
    EXPECT_FALSE(screen->header()->findChild<QToolButton*>(QStringLiteral("follow-playback")));
}

// A recording that loads but cannot be heard (no audio output) says so
// instead of resting at its start; the card shows play again and the next
// press loads the recording again.
TEST_F(ConversationDetailScreenTest, ARecordingThatCannotBeHeardSaysSo) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    // Set before the first press, because the player is made at the first play and takes the flag
    // from the factory then.
    dropPlays = true;
    Json r = record("c1");
    r["RecordingURL"] = "https://media.example.com/r.wav";
    service.on("GET", "/api/v1/me/conversations/c1", ScriptedResponse::json(200, r));
    service.on("GET", "/api/v1/me/conversations/c1/actions", ScriptedResponse::json(200, Json::array()));
    open({.conversation = r});
    waitUntil([&] { return screen->actionsLoaded(); });
    RecordingCard* card = screen->recordingCard();
    ASSERT_NE(card, nullptr);
    // Counts the log entries that begin with "load"; rfind with position 0 matches only at the
    // start of the string.
    const auto loads = [&] {
        return std::count_if(playerLog.begin(), playerLog.end(),
                             [](const std::string& s) { return s.rfind("load", 0) == 0; });
    };
    // The first press must bring the count to 1 and the second to 2. A screen that took the
    // dropped recording for loaded would stay at 1.
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        QTest::mouseClick(card->playButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return notices().contains(en.dashboardConversationdetailscreenFailedToPlayAudio());
        })) << notices().join(" | ").toStdString();
        EXPECT_EQ(loads(), press) << "a press after the failure loads the recording again";
        EXPECT_FALSE(screen->isPlaying());
        EXPECT_FALSE(card->isPlaying());
        EXPECT_EQ(card->playButton()->toolTip(), en.conversationDetailPlayRecording());
        // Moves the test's clock past the notice's life, so that the notice found in the second
        // round comes from the second press.
        clock.advance(AppNotificationOverlay::kLifeMs + 1000);
        ASSERT_TRUE(waitUntil([&] { return notices().isEmpty(); }));
    }
}

TEST_F(ConversationDetailScreenTest, AFileAddressNeverReachesThePlayer) {
    Json r = record("c1");
    r["RecordingURL"] = "file:///etc/passwd";
    service.on("GET", "/api/v1/me/conversations/c1", ScriptedResponse::json(200, r));
    service.on("GET", "/api/v1/me/conversations/c1/actions", ScriptedResponse::json(200, Json::array()));
    open({.conversation = r});
    waitUntil([&] { return screen->actionsLoaded(); });
    // Calls the method directly and waits for its end, so a load would already be in the log when
    // it is checked.
    run(screen->togglePlay(QStringLiteral("file:///etc/passwd")));
    // Looks for loads only. An empty log passes too, as when no player was made at all.
    EXPECT_TRUE(std::none_of(playerLog.begin(), playerLog.end(),
                             [](const std::string& s) { return s.rfind("load", 0) == 0; }));
    EXPECT_FALSE(screen->isPlaying());
}

TEST_F(ConversationDetailScreenTest, AskAiSendsANewKeyAfterARefusalAndExplainsNoTranscript) {
    service.on("GET", "/api/v1/me/conversations/c1", ScriptedResponse::json(200, record("c1")));
    service.on("GET", "/api/v1/me/conversations/c1/actions", ScriptedResponse::json(200, Json::array()));
    // Answered in this order, one for each question sent: a refusal for credits, a blank answer,
    // no transcript, and a question that is too long. An extra request would shift every later
    // step.
    service.onSequence(
        "POST", "/api/v1/me/conversations/c1/ask",
        {ScriptedResponse::json(402, {{"code", "insufficient_credits"}}),
         ScriptedResponse::json(200, {{"answer", "   "}}),
         ScriptedResponse::json(400, {{"code", "NO_TRANSCRIPT"}}),
         ScriptedResponse::json(400, {{"code", "QUESTION_TOO_LONG"}, {"max_characters", 100}})});
    open({.conversation = record("c1")});
    // The panel is created by the first switch to this mode, so askAiPanel() is null before it.
    screen->enterAskAiMode();
    auto* panel = qobject_cast<AskAiChatPanel*>(screen->askAiPanel());
    ASSERT_NE(panel, nullptr);
    // Builds the panel now, as its field is used on the next line.
    panel->ensureBuilt();
    panel->field()->setPlainText(QStringLiteral("What did Bob want?"));
    panel->send();
    waitUntil([&] { return !panel->isSending(); });
    // The question and the error that answers it.
    ASSERT_EQ(panel->messages().size(), 2u);
    EXPECT_TRUE(panel->messages()[1].isError);
    // A refused question leaves no request id to repeat, so the retry below has to go out under a
    // new key.
    EXPECT_FALSE(panel->messages()[1].retryRequestId);
    // Retries from the message at index 1, the error, without typing the question again.
    panel->send(1);
    waitUntil([&] { return !panel->isSending(); });
    const auto asks = service.requests("POST", "/api/v1/me/conversations/c1/ask");
    ASSERT_EQ(asks.size(), 2u);
    const std::string first = asks[0].header("Idempotency-Key").value_or("");
    EXPECT_EQ(first.size(), 36u);
    EXPECT_NE(asks[1].header("Idempotency-Key").value_or(""), first);
    // Compares the whole body, so any field sent besides the question would fail here.
    EXPECT_EQ(asks[0].json(), Json({{"question", "What did Bob want?"}}));
    // A blank answer is an error with Retry.
    ASSERT_EQ(panel->messages().size(), 2u);
    // The answer consisted of spaces, which counts as no answer. There are still two messages, so
    // the retry's result took the old error's place instead of being added.
    EXPECT_EQ(panel->messages()[1].text, QStringLiteral("Couldn’t get an answer. Try again."));
    EXPECT_TRUE(panel->messages()[1].retryQuestion);

    panel->field()->setPlainText(QStringLiteral("Again?"));
    panel->send();
    waitUntil([&] { return !panel->isSending(); });
    EXPECT_EQ(panel->messages().back().text,
              QStringLiteral("This conversation has no transcript to ask about."));
    // Asking again cannot help when there is no transcript, so no retry is offered.
    EXPECT_FALSE(panel->messages().back().retryQuestion);

    panel->field()->setPlainText(QStringLiteral("Long one"));
    panel->send();
    waitUntil([&] { return !panel->isSending(); });
    // Too long: the question leaves the list and comes back into the empty field.
    EXPECT_EQ(panel->field()->toPlainText(), QStringLiteral("Long one"));
    // The message before the last would be the question if it had stayed in the list; the last one
    // is the error.
    EXPECT_NE(panel->messages().end()[-2].text, QStringLiteral("Long one"));
    EXPECT_FALSE(panel->messages().back().retryQuestion);

    // Back leaves ask-AI mode first.
    screen->goBack();
    // The screen was opened with a title, so leaving the mode returns to the content and does not
    // navigate away.
    EXPECT_EQ(screen->view(), ConversationDetailScreen::View::content);
}

} // namespace
} // namespace velquin
