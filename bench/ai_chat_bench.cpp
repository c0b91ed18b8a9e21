#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paginated_list_view.h"
#include "features/build/ai_chat_rows.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>

namespace velquin {
namespace {

constexpr int kTurns = 2000; // 4,000 messages

// A reply of 200 to 2,000 characters of Markdown: a heading, a list, a link and prose.
QString replyText(int i) {
    const int target = 200 + (i * 7919) % 1801;
    QString text = QStringLiteral("### Summary %1\n\n- **Call** with Ada at 10:00\n- Follow up with "
                                  "[the notes](https://example.com/n/%1)\n\n")
                       .arg(i);
    while (text.size() < target)
        text += QStringLiteral("The meeting moved to Thursday, and the draft needs one more review. ");
    return text.left(target);
}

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
        ChatRowActions actions;
        view->setRowControls([this, actions](const QModelIndex& index, QWidget* parent) {
            return delegate->controlsFor(index, parent, actions);
        });
        window.show();
        QApplication::processEvents();
        image = QImage(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void set(const AiChatState& s) { model->setRows(chatRowsOf(s, true)); }
    void paint() {
        QListView* list = view->listView();
        static_cast<void>(list->sizeHintForRow(0));
        list->viewport()->render(&image);
    }
};

void BM_AiChatFirstPaint(benchmark::State& state) {
    const AiChatState chat = chatOf(kTurns);
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<ChatPage>();
        state.ResumeTiming();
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
        bar->setValue(std::max(0, bar->maximum() - (++step % 400) * 180));
        page.paint();
    }
}
BENCHMARK(BM_AiChatScrollFrame)->Unit(benchmark::kMillisecond);

void BM_AiChatOlderTurnsInserted(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ChatPage page;
        AiChatState chat = chatOf(kTurns, 1000);
        page.set(chat);
        QApplication::processEvents();
        const AiChatState older = chatOf(50);
        chat.messages.insert(chat.messages.begin(), older.messages.begin(), older.messages.end());
        state.ResumeTiming();
        page.set(chat);
        page.paint();
    }
}
BENCHMARK(BM_AiChatOlderTurnsInserted)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AiChatReplyAppended(benchmark::State& state) {
    ChatPage page;
    AiChatState chat = chatOf(kTurns);
    page.set(chat);
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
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
        narrow = !narrow;
        page.view->resize(narrow ? 390 : 752, 720);
        QApplication::processEvents();
        page.paint();
    }
}
BENCHMARK(BM_AiChatWidthChange)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
} // namespace velquin
