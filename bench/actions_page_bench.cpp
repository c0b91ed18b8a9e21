// The actions page itself against the stand-in: with 10,000 feed items its
// paint, a scroll frame and a live add that keeps the visible rows in place;
// with 1,000 items in select mode, the hold's first drag frame, a tick and a
// selection toggle, each through to the painted frame; and items streamed in.
#include "bench/list_bench_support.h"
#include "bench/stand_in_bench_support.h"
#include "core/providers/app_providers.h"
#include "core/services/sse_service.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/categorized_actions_state.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/paginated_list_view.h"
#include "features/dashboard/actions_screen.h"
#include "main/root_event_callbacks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velquin {
namespace {

Json itemJson(int i, int categories) {
    const bool action = i % 2 == 0;
    return {{"type", action ? "action" : "event"},
            {"id", "i" + std::to_string(i)},
            {"title", "Send the quote to the clinic " + std::to_string(i)},
            {"category", "Category " + std::to_string(i % categories)},
            {"status", i % 5 == 0 ? "completed" : "open"},
            // Upcoming: the events stand among the open rows, not in a closed section.
            {"event_time", QDateTime::currentSecsSinceEpoch() + 86400 + 60LL * i},
            {"call_sid", "CA" + std::to_string(i / 4)},
            {"actor", "+1555010" + std::to_string(1000 + i % 9000)},
            {"created_at", "2026-01-01T10:00:00Z"}};
}

std::string feedText(int n, int categories) {
    Json items = Json::array();
    for (int i = 0; i < n; ++i)
        items.push_back(itemJson(i, categories));
    return Json{{"items", std::move(items)}, {"has_more", false}}.dump();
}

// The stand-in with the feed and the categorised list of n items, and the
// page's other reads answered empty.
struct ActionsStandIn : bench::TimedStandIn {
    explicit ActionsStandIn(int n)
        : TimedStandIn("/api/v1/me/actions", fake::ScriptedResponse::text(200, feedText(n, 20))) {
        auto json = [](int status, const Json& body) {
            fake::ScriptedResponse r = fake::ScriptedResponse::json(status, body);
            r.contentType = "application/json; charset=utf-8";
            return r;
        };
        fake::ScriptedResponse categorized = fake::ScriptedResponse::text(200, feedText(n, 20));
        categorized.contentType = "application/json; charset=utf-8";
        service.on("GET", "/api/v1/me/actions/categorized", categorized);
        Json categories = Json::array();
        for (int c = 0; c < 20; ++c)
            categories.push_back("Category " + std::to_string(c));
        service.on("GET", "/api/v1/me/categories", json(200, categories));
        service.on("GET", "/api/v1/me/actors", json(200, Json::array()));
        service.on("GET", "/api/v1/me/contacts", json(200, {{"contacts", Json::array()}, {"version", 1}}));
        service.on("GET", "/api/v1/me/profile", json(200, {{"id", "u1"}, {"user_id", "u1"}}));
        service.on("GET", "/api/v1/me/jobs", json(200, {{"jobs", Json::array()}}));
        service.on("PUT", "/api/v1/me/actions/i2", json(200, Json::object()));
        // Asked for each new item whether this device shows it: as the service answers, no.
        service.on("GET", "/api/v1/me/notification-delivery", json(200, {{"allowed", false}}));
        setAppContainer(container.get());
    }
    ~ActionsStandIn() { setAppContainer(nullptr); }
};

using bench::spinUntil;

struct ActionsPage {
    QWidget window;
    ActionsScreen* screen;

    ActionsPage(ProviderContainer* container, QSize size = {1280, 800}) {
        bench::prepareWindow(window, size);
        screen = new ActionsScreen(&window);
        screen->setContainer(container);
        screen->resize(window.size());
        window.show();
        screen->show();
    }
    QListView* view() const { return screen->list()->listView(); }
    // The list shows once the page's source holds that many items.
    bool showsRows(int items) const {
        if (screen->body() != ActionsScreen::Body::list || screen->model()->itemCount() == 0 ||
            !screen->container())
            return false;
        ProviderContainer& c = *screen->container();
        if (screen->viewMode() == ActionsViewMode::categorized)
            return categorizedActionsProvider.notifier(c)->state().allItems.size() >= items;
        return actionsFeedProvider.notifier(c)->state().items.size() >= items;
    }
    void paint(QImage& frame) { bench::paintWindow(window, frame); }
    // Events first, then the list's viewport, the part of the window a change repaints.
    void paintList(QImage& frame) {
        QApplication::processEvents();
        bench::paintViewport(view(), frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
};

// Loads are over: no answer arrives inside a timed run.
bool settled(ProviderContainer& c) {
    return !actionsFeedProvider.notifier(c)->state().isLoading &&
           !(c.exists(categorizedActionsProvider) &&
             categorizedActionsProvider.notifier(c)->state().isLoading);
}

// A page opened over a loaded feed of 10,000: its layout and paint (the rows
// are built with the page, untimed).
void BM_ActionsPagePaint10k(benchmark::State& state) {
    ActionsStandIn stand(10000);
    {
        ActionsPage warm(stand.container.get());
        if (!spinUntil([&] { return warm.showsRows(10000) && settled(*stand.container); })) {
            state.SkipWithError("the feed never showed");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<ActionsPage>(stand.container.get(), QSize(390, 800));
        page->screen->ensurePolished();
        QImage frame(page->window.size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        page->view()->doItemsLayout();
        page->window.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
        state.PauseTiming();
        page.reset();
        spinUntil([&] { return settled(*stand.container); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ActionsPagePaint10k)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ActionsPageScrollFrame10k(benchmark::State& state) {
    ActionsStandIn stand(10000);
    ActionsPage page(stand.container.get());
    if (!spinUntil([&] { return page.showsRows(10000) && settled(*stand.container); })) {
        state.SkipWithError("the feed never showed");
        return;
    }
    bench::scrollFrames(state, page.view());
}
BENCHMARK(BM_ActionsPageScrollFrame10k)->Unit(benchmark::kMillisecond);

// An item arriving above the rows in view, through the anchor's hold to the
// painted frame; the counter says how far the first visible row moved.
void BM_ActionsPageLiveAdd10k(benchmark::State& state) {
    ActionsStandIn stand(10000);
    ActionsPage page(stand.container.get());
    if (!spinUntil([&] { return page.showsRows(10000) && settled(*stand.container); })) {
        state.SkipWithError("the feed never showed");
        return;
    }
    QListView* view = page.view();
    bench::settleLayout(view);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    QImage frame(page.window.size(), QImage::Format_ARGB32_Premultiplied);
    page.paint(frame);
    QImage listFrame = bench::viewportFrame(view);
    auto feed = actionsFeedProvider.notifier(*stand.container);
    int n = 0;
    int drift = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QModelIndex top = view->indexAt(QPoint(view->viewport()->width() / 2, 60));
        const QString topId = top.data(PagedListModel::StableIdRole).toString();
        const int before = view->visualRect(top).top();
        Json json = itemJson(20000 + n, 20);
        json["call_sid"] = "CALIVE" + std::to_string(n++);
        const ActionResponse item = ActionResponse::fromJson(json);
        state.ResumeTiming();
        feed->addItem(item);
        page.paintList(listFrame);
        state.PauseTiming();
        const int r = page.screen->model()->rowOfId(topId);
        if (r >= 0)
            drift =
                std::max(drift, std::abs(view->visualRect(page.screen->model()->index(r)).top() - before));
        state.ResumeTiming();
    }
    state.counters["visible_row_drift_px"] = drift;
}
BENCHMARK(BM_ActionsPageLiveAdd10k)->Unit(benchmark::kMillisecond)->Iterations(30);

// The actions page of 100 items, listening to the event stream as the
// program's root does, painted once: what a streamed feed arrives on.
struct StreamedFeed {
    ActionsStandIn stand{100};
    ActionsPage page{stand.container.get()};
    std::shared_ptr<SSEService> stream;
    // The callbacks keep what they are given for as long as the feed runs.
    RootEventContext context;

    // False, with the run skipped, when the feed never showed.
    bool ready(benchmark::State& state) {
        if (!spinUntil([&] { return page.showsRows(100) && settled(*stand.container); })) {
            state.SkipWithError("the feed never showed");
            return false;
        }
        stream = stand.container->read(sseServiceProvider);
        context.container = stand.container.get();
        context.go = [](const QString&) {};
        installRootEventCallbacks(*stream, context);
        dispatcher().setStreamOwner(QStringLiteral("u1"));
        QImage frame(page.window.size(), QImage::Format_ARGB32_Premultiplied);
        page.paint(frame);
        return true;
    }
    SSEEventDispatcher& dispatcher() { return stream->dispatcher(); }
};

// The mean of the costs from one index to another.
double meanOf(const std::vector<double>& ms, size_t from, size_t to) {
    return std::accumulate(ms.begin() + std::ptrdiff_t(from), ms.begin() + std::ptrdiff_t(to), 0.0) /
           double(to - from);
}

// 10,000 items with new ids arriving one by one on the event stream, as an
// all-day feed brings them (a few without a call, a few done, the transcript
// and phase events of a call in progress between), and every fifth event a change of the
// item four events back, by then in the middle of the rows: mostly a new
// title, some ticked done by the service (into the closed Completed section),
// some moved to another call. Each through the dispatcher and the root's
// callbacks to the repainted window: the cost per item (with the events it
// brings) over the first and over the last thousand.
void BM_ActionsPageStreamedItems10k(benchmark::State& state) {
    constexpr int kStreamed = 10000;
    StreamedFeed feed;
    if (!feed.ready(state)) {
        return;
    }
    SSEEventDispatcher& dispatcher = feed.dispatcher();
    const auto eventOf = [](const Json& item) {
        return std::pair{
            QString::fromLatin1(item.value("type", "") == "event" ? "event_created" : "action_created"),
            QByteArray::fromStdString(Json{{"data", item}}.dump())};
    };
    // The call in progress meanwhile: its words as they are spoken and its phases.
    const auto otherKinds = [](int n) {
        const Json chunk = {{"call_id", "CALIVE"},
                            {"text", "Could you send the quote to the clinic " + std::to_string(n)},
                            {"is_final", false},
                            {"turn_order", n},
                            {"speaker", "caller"}};
        const Json phase = {{"call_id", "CALIVE"}, {"phase", n % 2 ? "ai_speaking" : "caller_speaking"}};
        return std::vector<std::pair<QString, QByteArray>>{
            {QStringLiteral("transcript_chunk"), QByteArray::fromStdString(Json{{"data", chunk}}.dump())},
            {QStringLiteral("call_phase_changed"), QByteArray::fromStdString(Json{{"data", phase}}.dump())}};
    };
    std::vector<double> ms;
    ms.reserve(kStreamed);
    std::vector<Json> sent;
    sent.reserve(kStreamed);
    for (auto _ : state) {
        for (int n = 0; n < kStreamed; ++n) {
            Json item = itemJson(100000 + n, 20);
            item["status"] = n % 7 == 0 ? "completed" : "open";
            if (n % 3 == 0)
                item.erase("call_sid");
            else
                item["call_sid"] = "CASTREAM" + std::to_string(n / 3);
            sent.push_back(item);
            const auto [type, data] = eventOf(item);
            std::optional<std::pair<QString, QByteArray>> change;
            if (n % 5 == 4) {
                Json& earlier = sent[size_t(n - 4)];
                earlier["title"] = "Call the clinic back " + std::to_string(n);
                const int kind = (n / 5) % 4;
                if (kind == 1 && earlier["type"] == "action")
                    earlier["status"] = "completed";
                else if (kind == 3)
                    earlier["call_sid"] = "CAMOVED" + std::to_string(n);
                const auto [created, body] = eventOf(earlier);
                change =
                    std::pair{created == QLatin1String("event_created") ? QStringLiteral("event_updated")
                                                                        : QStringLiteral("action_updated"),
                              body};
            }
            const auto between = otherKinds(n);
            QElapsedTimer timer;
            timer.start();
            dispatcher.dispatchEvent(type, QStringLiteral("s%1").arg(n), data);
            for (const auto& [kind, body] : between)
                dispatcher.dispatchEvent(kind, std::nullopt, body);
            if (change)
                dispatcher.dispatchEvent(change->first, std::nullopt, change->second);
            // The window lays the list out and repaints what changed.
            QApplication::processEvents();
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["ms_per_event_first_1k"] = meanOf(ms, 0, 1000);
    state.counters["ms_per_event_last_1k"] = meanOf(ms, ms.size() - 1000, ms.size());
    std::nth_element(ms.begin(), ms.begin() + std::ptrdiff_t(ms.size() / 2), ms.end());
    state.counters["ms_per_event_median"] = ms[ms.size() / 2];
}
BENCHMARK(BM_ActionsPageStreamedItems10k)->Unit(benchmark::kMillisecond)->Iterations(1);

// 3,000 items without a call arriving one by one on the event stream, as a
// day of items made by hand, from a calendar or by the assistant brings
// them: all of them neighbours in one run under one header. Each through the
// dispatcher and the root's callbacks to the repainted window: the cost per
// item over the first and over the last thousand.
void BM_ActionsPageStreamedItemsWithoutACall3k(benchmark::State& state) {
    constexpr int kStreamed = 3000;
    StreamedFeed feed;
    if (!feed.ready(state)) {
        return;
    }
    SSEEventDispatcher& dispatcher = feed.dispatcher();
    std::vector<double> ms;
    ms.reserve(kStreamed);
    for (auto _ : state) {
        for (int n = 0; n < kStreamed; ++n) {
            Json item = itemJson(200000 + n, 20);
            item.erase("call_sid");
            // The user's own (made by hand or by the assistant), none (from a
            // calendar), now and then one for a contact.
            if (n % 10 == 9)
                item["actor"] = "+1555010" + std::to_string(1000 + n % 40);
            else if (n % 3 == 1)
                item.erase("actor");
            else
                item["actor"] = "Personal";
            item["status"] = "open";
            const QString type =
                QString::fromLatin1(item["type"] == "event" ? "event_created" : "action_created");
            const QByteArray data = QByteArray::fromStdString(Json{{"data", item}}.dump());
            QElapsedTimer timer;
            timer.start();
            dispatcher.dispatchEvent(type, QStringLiteral("n%1").arg(n), data);
            QApplication::processEvents();
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["ms_per_item_first_1k"] = meanOf(ms, 0, 1000);
    state.counters["ms_per_item_last_1k"] = meanOf(ms, ms.size() - 1000, ms.size());
}
BENCHMARK(BM_ActionsPageStreamedItemsWithoutACall3k)->Unit(benchmark::kMillisecond)->Iterations(1);

// 1,000 items, the page in select mode (the categories view).
struct SelectPage {
    ActionsStandIn stand{1000};
    ActionsPage page{stand.container.get()};

    bool open() {
        if (!spinUntil([&] { return page.showsRows(1000) && settled(*stand.container); }))
            return false;
        page.screen->enterSelectMode();
        return spinUntil([&] { return page.showsRows(1000) && settled(*stand.container); });
    }
    // Opened and painted once; false, with the run skipped, when the categories never showed.
    bool ready(benchmark::State& state) {
        if (!open()) {
            state.SkipWithError("the categories never showed");
            return false;
        }
        page.paint(frame);
        return true;
    }
    QImage frame{page.window.size(), QImage::Format_ARGB32_Premultiplied};
};

// The hold's end: the drag begins and its first frame (the drop headers) is painted.
void BM_ActionsPageDragFirstFrame1000(benchmark::State& state) {
    SelectPage s;
    if (!s.ready(state))
        return;
    QImage& frame = s.frame;
    for (auto _ : state) {
        s.page.screen->startDrag(QStringLiteral("i2"));
        s.page.paint(frame);
        state.PauseTiming();
        s.page.screen->endDrag(false);
        s.page.paint(frame);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ActionsPageDragFirstFrame1000)->Unit(benchmark::kMillisecond);

// The done tick of one action, to the painted frame (its request answers later).
void BM_ActionsPageTick1000(benchmark::State& state) {
    SelectPage s;
    if (!s.ready(state))
        return;
    s.page.screen->exitSelectMode();
    s.page.paint(s.frame);
    QImage listFrame = bench::viewportFrame(s.page.view());
    auto feed = actionsFeedProvider.notifier(*s.stand.container);
    for (auto _ : state) {
        state.PauseTiming();
        const ActionList& items = feed->state().items;
        const ActionResponse item = items[items.indexOf(QStringLiteral("i2"))];
        state.ResumeTiming();
        s.page.screen->handleItemStatusToggle(item);
        s.page.paintList(listFrame);
    }
}
BENCHMARK(BM_ActionsPageTick1000)->Unit(benchmark::kMillisecond);

// One row's selection toggled in select mode, to the painted frame.
void BM_ActionsPageSelectToggle1000(benchmark::State& state) {
    SelectPage s;
    if (!s.ready(state))
        return;
    QImage listFrame = bench::viewportFrame(s.page.view());
    for (auto _ : state) {
        s.page.screen->toggleSelected(QStringLiteral("i4"));
        s.page.paintList(listFrame);
    }
}
BENCHMARK(BM_ActionsPageSelectToggle1000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
