// The conversations page's list at size: 10,000 conversations filled, laid
// out and painted with the page's rows; a scroll frame; a conversation from
// the stream arriving at the top while the reader is in the middle; and the
// list state's merge of a fresh first page and an insert by date.
#include "bench/list_bench_support.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/paginated_list_view.h"
#include "core/widgets/rich_row_delegate.h"
#include "features/conversations/conversation_rows.h"
#include "features/conversations/conversations_state.h"
#include "l10n/app_localizations.h"

#include <string>

namespace velquin {
namespace {

constexpr int kConversations = 10000;

Json conversationJson(int i) {
    static const char* const types[] = {"ai_talk",    "inbound_ai_answered", "job_calls",    "voice_notes",
                                        "voice_mail", "outbound_calls",      "inbound_calls"};
    const QDateTime at = QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC).addSecs(-60LL * i);
    Json map{{"ConversationId", "c" + std::to_string(i)},
             {"Title", "Conversation about the order " + std::to_string(i)},
             {"conversation_type", types[(i % 7 + 7) % 7]},
             {"Actor", "+1555" + std::to_string(1000000 + i % 5000)},
             {"CreatedAt", at.toString(Qt::ISODateWithMs).toStdString()},
             {"TranscriptSummary",
              "The caller asked to move the delivery to Thursday and confirmed the address."}};
    if (i % 7 == 1)
        map["outcome"] = "message_taken";
    if (i % 11 == 0)
        map["processing_status"] = "recording";
    return map;
}

std::vector<Conversation> conversations(int n, int from = 0) {
    std::vector<Conversation> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = from; i < from + n; ++i)
        out.push_back(Conversation::fromJson(conversationJson(i)));
    return out;
}

PagedListState<Conversation> listState(std::vector<Conversation> items) {
    PagedListState<Conversation> s;
    s.items = std::move(items);
    s.hasMore = true;
    return s;
}

// The page's list in a 1280 by 720 window with the page's own rows.
struct ConversationsPage {
    QWidget window;
    PaginatedListView* list;
    QListView* view;
    PagedListAdapter<Conversation>* model;

    ConversationsPage() {
        bench::prepareWindow(window, {1280, 720});
        list = new PaginatedListView(&window);
        list->setGeometry(window.rect());
        view = list->listView();
        PagedListAdapter<Conversation>::Presenter presenter;
        presenter.id = [](const Conversation& c) { return c.id.value_or(QString()); };
        QWidget* context = view;
        presenter.rich = [context](const Conversation& c) {
            const AppLocalizations t = localizationsOrEnglish(context);
            return conversationRichRow(context, t, c.map(), nullptr, false);
        };
        model = new PagedListAdapter<Conversation>(presenter, list);
        model->setLoadMore([] {});
        list->setModel(model);
        list->setNearEndDistance(200);
        view->setLayoutMode(QListView::Batched);
        RichRowDelegate::attach(view);
        window.show();
        QApplication::processEvents();
    }
};

void BM_Conversations10kFillAndFirstPaint(benchmark::State& state) {
    const PagedListState<Conversation> rows = listState(conversations(kConversations));
    bench::fillAndFirstPaint<ConversationsPage>(state, rows, [](ConversationsPage&) {});
}
BENCHMARK(BM_Conversations10kFillAndFirstPaint)->Unit(benchmark::kMillisecond);

void BM_Conversations10kScrollFrame(benchmark::State& state) {
    ConversationsPage page;
    page.model->setState(listState(conversations(kConversations)));
    bench::scrollFrames(state, page.view);
}
BENCHMARK(BM_Conversations10kScrollFrame)->Unit(benchmark::kMillisecond);

// One conversation from the stream at the top while the middle is shown:
// the list state, the model's change and the frame.
void BM_ConversationsStreamPrependMidList(benchmark::State& state) {
    ConversationsPage page;
    const std::vector<Conversation> held = conversations(kConversations);
    page.model->setState(listState(held));
    bench::settleLayout(page.view);
    page.view->verticalScrollBar()->setValue(page.view->verticalScrollBar()->maximum() / 2);
    QImage frame = bench::viewportFrame(page.view);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Conversation> items = held;
        page.model->setState(listState(held));
        page.view->doItemsLayout();
        state.ResumeTiming();
        insertConversationByDate(items, Conversation::fromJson(conversationJson(-1 - n++)));
        page.model->setState(listState(std::move(items)));
        page.view->doItemsLayout();
        bench::paintViewport(page.view, frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_ConversationsStreamPrependMidList)->Unit(benchmark::kMillisecond);

// A fresh first page of 20 over 10,000 loaded, with a cursor (the tail is kept).
void BM_ConversationsMergeFirstPage(benchmark::State& state) {
    ConversationsState current;
    current.items = conversations(kConversations);
    current.nextCursor = QStringLiteral("next");
    const std::vector<Conversation> page = conversations(20, 0);
    for (auto _ : state) {
        QSet<QString> pending;
        FirstPageMerge merged = mergeFirstPage(current, page, QStringLiteral("c20"), pending);
        benchmark::DoNotOptimize(merged.items.data());
    }
}
BENCHMARK(BM_ConversationsMergeFirstPage)->Unit(benchmark::kMillisecond);

// A conversation the stream dated in the middle of 10,000, put in its place.
void BM_ConversationsInsertByDate(benchmark::State& state) {
    const std::vector<Conversation> held = conversations(kConversations);
    const Conversation middle = Conversation::fromJson(conversationJson(kConversations / 2));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Conversation> items = held;
        state.ResumeTiming();
        insertConversationByDate(items, middle);
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_ConversationsInsertByDate)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace velquin
