/*
 * Times the AI chat's message list and its composer with 4,000 messages. Most benchmarks use
 * ChatPage, which sets up the list alone: set() turns a chat state into model rows and paint()
 * draws the viewport into an image. They cover the first paint, scrolling, older turns put in
 * front, a reply added at the end and a change of width. The keystroke benchmark instead loads the
 * whole screen from a fake service and sends key events to its composer.
 */
#include "core/adaptive/media_data.h"
#include "core/auth/auth_tokens.h"
#include "core/providers/app_providers.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paginated_list_view.h"
#include "features/build/ai_chat_rows.h"
#include "features/build/ai_chat_screen.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/fake_service/fake_service.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace velquin {
namespace {

constexpr int kTurns = 2000; // 4,000 messages

// A reply of 200 to 2,000 characters of Markdown: a heading, a list, a link and prose.
QString replyText(int i) {
    // Varies the length by index within 200 to 2,000: i = 0 gives 200, and i = 1 gives 200 + 7919
    // % 1801 = 915.
    const int target = 200 + (i * 7919) % 1801;
    QString text = QStringLiteral("### Summary %1\n\n- **Call** with Ada at 10:00\n- Follow up with "
                                  "[the notes](https://example.com/n/%1)\n\n")
                       .arg(i);
    while (text.size() < target)
        text += QStringLiteral("The meeting moved to Thursday, and the draft needs one more review. ");
    // The Markdown head is shorter than the smallest target, so the cut falls in the prose and the
    // list and link stay whole.
    return text.left(target);
}

// Ids run on from firstId, two to a turn: with 0 the first question is 1 and its reply 2. Chats
// that are to be joined need ranges that do not overlap.
AiChatState chatOf(int turns, quint64 firstId = 0) {
    AiChatState s;
    s.restoring = false;
    s.chatId = QStringLiteral("chat-1");
    s.nextCursor = QStringLiteral("older");
    s.lastId = firstId;
    for (int i = 0; i < turns; ++i) {
        s.messages.push_back(
            {.id = ++s.lastId, .text = QStringLiteral("Question number %1?").arg(i), .fromUser = true});
        s.messages.push_back({.id = ++s.lastId, .text = replyText(i)});
    }
    return s;
}

// The chat's list in a 1280 by 720 window, as the screen builds it.
struct ChatPage {
    QWidget window;
    PaginatedListView* view;
    ChatListModel* model;
    ChatRowDelegate* delegate;
    QImage image;

    ChatPage() {
        window.resize(1280, 720);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        view = new PaginatedListView(&window);
        view->setGeometry(QRect(264, 0, 752, 720));
        view->setReverse(true);
        view->setPadding(QMargins(16, 16, 16, 16));
        view->setNearEndDistance(-1);
        model = new ChatListModel(view);
        view->setModel(model);
        QListView* list = view->listView();
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setResizeMode(QListView::Adjust);
        delegate = new ChatRowDelegate(model, list, list);
        list->setItemDelegate(delegate);
        view->setLazyRowHeights(delegate);
        ChatRowActions actions;
        // The lambda keeps a pointer to this page, so a ChatPage must stay where it was built; the
        // benchmarks hold it as a local or through a unique_ptr.
        view->setRowControls([this, actions](const QModelIndex& index, QWidget* parent) {
            return delegate->controlsFor(index, parent, actions);
        });
        window.show();
        QApplication::processEvents();
        // Taken after the window is shown and its events have run, so the image gets the
        // viewport's laid-out size.
        image = QImage(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void set(const AiChatState& s) { model->setRows(chatRowsOf(s, true)); }
    void paint() {
        QListView* list = view->listView();
        static_cast<void>(list->sizeHintForRow(0));
        // Draws at once instead of waiting for a paint event, so the cost falls inside the step
        // being timed.
        list->viewport()->render(&image);
    }
};

void BM_AiChatFirstPaint(benchmark::State& state) {
    const AiChatState chat = chatOf(kTurns);
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<ChatPage>();
        state.ResumeTiming();
        // The page was built with the clock paused, so the time covers filling the model, the
        // layout and the first drawing.
        page->set(chat);
        QApplication::processEvents();
        page->paint();
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AiChatFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AiChatScrollFrame(benchmark::State& state) {
    ChatPage page;
    page.set(chatOf(kTurns));
    QApplication::processEvents();
    QScrollBar* bar = page.view->listView()->verticalScrollBar();
    int step = 0;
    for (auto _ : state) {
        // Moves 180 pixels further from the end in each pass, up to 399 * 180 = 71,820, then jumps
        // back to the end at step 400. The maximum is read anew each time because it can change as
        // rows are measured.
        bar->setValue(std::max(0, bar->maximum() - (++step % 400) * 180));
        page.paint();
    }
}
BENCHMARK(BM_AiChatScrollFrame)->Unit(benchmark::kMillisecond);

void BM_AiChatOlderTurnsInserted(benchmark::State& state) {
    int moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ChatPage page;
        // Starts at id 1001 so that the 50 older turns, with ids 1 to 100, can go in front without
        // a duplicate id.
        AiChatState chat = chatOf(kTurns, 1000);
        page.set(chat);
        QApplication::processEvents();
        const AiChatState older = chatOf(50);
        chat.messages.insert(chat.messages.begin(), older.messages.begin(), older.messages.end());
        QScrollBar* bar = page.view->listView()->verticalScrollBar();
        // Rows added above raise the maximum, so the distance to the end is what must stay the
        // same, not the value. If the maximum goes from 1000 to 1400 and the value from 900 to
        // 1300, the distance is still 100 and nothing has moved.
        const int fromEnd = bar->maximum() - bar->value();
        state.ResumeTiming();
        page.set(chat);
        page.paint();
        state.PauseTiming();
        // Held still: the rows in view stay where they were.
        moved = std::max(moved, std::abs(bar->maximum() - bar->value() - fromEnd));
        state.ResumeTiming();
    }
    state.counters["moved_px"] = moved;
}
BENCHMARK(BM_AiChatOlderTurnsInserted)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AiChatReplyAppended(benchmark::State& state) {
    ChatPage page;
    AiChatState chat = chatOf(kTurns);
    page.set(chat);
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        // The chat keeps growing by one reply a pass, and set() takes the whole state each time,
        // so the rows for all the messages are built again within the measured time.
        chat.messages.push_back({.id = ++chat.lastId, .text = replyText(++i)});
        page.set(chat);
        page.paint();
    }
}
BENCHMARK(BM_AiChatReplyAppended)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AiChatWidthChange(benchmark::State& state) {
    ChatPage page;
    page.set(chatOf(kTurns));
    QApplication::processEvents();
    bool narrow = false;
    for (auto _ : state) {
        // Flipped in every pass so that each resize is a real change of width, 390 first and then
        // 752, and the text has to wrap anew.
        narrow = !narrow;
        page.view->resize(narrow ? 390 : 752, 720);
        QApplication::processEvents();
        page.paint();
    }
}
BENCHMARK(BM_AiChatWidthChange)->Unit(benchmark::kMillisecond)->Iterations(4);

// The whole screen over a chat of 4,000 messages from the stand-in, as the
// route shows it: one typed character in the composer.
void BM_AiChatKeystroke(benchmark::State& state) {
    fake::FakeService service;
    // The extra braces make a JSON array with one object: a single chat, whose id matches the path
    // of the turns below.
    service.on("GET", "/api/v1/me/chats",
               fake::ScriptedResponse::json(200, {{"chats", {{{"chat_id", "chat-1"}}}}}));
    nlohmann::json turns = nlohmann::json::array();
    for (int i = 0; i < kTurns; ++i) {
        turns.push_back({{"message", QStringLiteral("Question number %1?").arg(i).toStdString()},
                         {"reply", replyText(i).toStdString()},
                         {"partial", false},
                         {"stop_reason", nullptr}});
    }
    service.on("GET", "/api/v1/me/chats/chat-1", fake::ScriptedResponse::json(200, {{"turns", turns}}));
    auto prefs = std::make_shared<InMemoryPreferences>();
    auto secure = std::make_shared<InMemorySecureStorage>();
    // Stored before the container exists, so the screen finds a token from its first read.
    secure->values.insert(auth_keys::token, QStringLiteral("tok"));
    ProviderContainer container(
        {apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
         preferencesProvider.overrideWithValue(prefs), secureStorageProvider.overrideWithValue(secure)});
    // Declared after the container, so on the early return below the window and the screen inside
    // it are destroyed while the container still exists.
    QWidget window;
    window.resize(1280, 720);
    AppTheme::apply(&window, AppTheme::lightTheme());
    installWindowMetrics(&window);
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    auto* screen = new AiChatScreen;
    screen->setContainer(&container);
    (new QVBoxLayout(&window))->addWidget(screen);
    window.show();
    QElapsedTimer waited;
    waited.start();
    // Each turn becomes a question and a reply, hence twice kTurns. The loop gives up after 60
    // seconds, and the check after it tells a finished load from a timeout.
    while (screen->state().messages.size() < 2 * kTurns && waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (screen->state().messages.size() < 2 * kTurns) {
        state.SkipWithError("the chat did not load");
        return;
    }
    QPlainTextEdit* composer = screen->composer();
    composer->setFocus();
    QApplication::processEvents();
    // Paints of the list while typing: a keystroke lays out only the composer.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++paints;
            // False lets the event go on to the viewport, so counting does not stop the list from
            // painting.
            return false;
        }
    } listPaints;
    // Installed once the chat has loaded and the composer has focus, so paints from the loading
    // are not counted.
    screen->list()->listView()->viewport()->installEventFilter(&listPaints);
    int typed = 0;
    for (auto _ : state) {
        // Emptied every 200 keys with the clock paused, so the text never exceeds 200 characters
        // and the cost of a key does not grow with the length of the run.
        if (++typed % 200 == 0) {
            state.PauseTiming();
            composer->clear();
            QApplication::processEvents();
            state.ResumeTiming();
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(composer, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(composer, &release);
        // Handles what the key press left queued, such as the composer's repaint, while the clock
        // still runs.
        QApplication::processEvents();
    }
    state.counters["list_paints"] = listPaints.paints;
    screen->list()->listView()->viewport()->removeEventFilter(&listPaints);
    delete screen;
    QApplication::processEvents();
}
BENCHMARK(BM_AiChatKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
