// The memory a session leaves behind: a signed-in feed of 10,000 items shown
// on the actions page, then five sign-outs and sign-ins through the root as a
// user switching accounts makes them, each given a few seconds to settle.
// Counters: resident memory and the heap's free bytes (held by the allocator,
// used by nothing) after the last sign-out and after the last sign-in.
#include "bench/list_bench_support.h"
#include "bench/stand_in_bench_support.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/router/app_router.h"
#include "core/shared/actions_feed_state.h"
#include "core/shared/shared_providers.h"
#include "features/dashboard/actions_screen.h"
#include "main/root_state.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include <malloc.h>

#include <memory>
#include <string>

namespace velquin {
namespace {

// Takes the number from the VmRSS line: dropping the six characters of the label, trimming and
// splitting at the blank leaves the size in kB, so "VmRSS: 524288 kB" gives 512. A status file
// that cannot be opened or has no such line gives 0.
double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// fordblks is the free space inside the allocator's arenas. mallinfo2 keeps it in a size_t, so a
// heap past 2 GB does not wrap as it would in mallinfo's int fields.
double heapFreeMb() {
    return double(mallinfo2().fordblks) / (1024.0 * 1024.0);
}

// Builds the whole feed as one JSON body. Item 7, for example, is an open event in Category 7 with
// call CA1, and item 10 a completed action in Category 10 with call CA2.
std::string feedText(int n) {
    Json items = Json::array();
    for (int i = 0; i < n; ++i) {
        items.push_back({{"type", i % 2 ? "event" : "action"},
                         {"id", "i" + std::to_string(i)},
                         {"title", "Send the quote to the clinic " + std::to_string(i)},
                         {"category", "Category " + std::to_string(i % 20)},
                         {"status", i % 5 == 0 ? "completed" : "open"},
                         {"event_time", QDateTime::currentSecsSinceEpoch() + 86400 + 60LL * i},
                         {"call_sid", "CA" + std::to_string(i / 4)},
                         {"created_at", "2026-01-01T10:00:00Z"}});
    }
    // All items travel in this one answer, which the benchmark's wait for 10,000 items counts on.
    return Json{{"items", std::move(items)}, {"has_more", false}}.dump();
}

// Runs the event loop for ms milliseconds: the root's delayed steps.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    // Runs for the full time even when no event is waiting, since a delayed step may still be due.
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void BM_SignOutSignInCycles(benchmark::State& state) {
    // Declared first and so destroyed last: it owns the container that the root and the screens
    // use.
    bench::TimedStandIn stand("/api/v1/me/actions", fake::ScriptedResponse::text(200, feedText(10000)));
    setAppContainer(stand.container.get());
    ProviderContainer& c = *stand.container;
    AppRouter router;
    router.setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
    SessionPresence::instance().resetForTests();
    RootState root(c, router, RootHooks{}, nullptr);
    auto start = root.afterFirstFrame();
    bench::spinUntil([&] { return start.isReady(); });
    double signedOutMb = 0, signedOutFreeMb = 0, signedInMb = 0, signedInFreeMb = 0;
    for (auto _ : state) {
        for (int cycle = 0; cycle < 5; ++cycle) {
            SessionPresence::instance().set(true);
            router.go(QStringLiteral("/build"));
            settle(3000);
            // Read before the feed page opens, so from the second cycle on it shows what earlier
            // cycles left behind. Each cycle overwrites the four values, and the last one's are
            // reported.
            signedInMb = residentMb();
            signedInFreeMb = heapFreeMb();
            {
                // The inner scope destroys the window, and the screen as its child, before the
                // sign-out is measured.
                QWidget window;
                bench::prepareWindow(window, {1280, 800});
                auto* screen = new ActionsScreen(&window);
                screen->setContainer(&c);
                screen->resize(window.size());
                window.show();
                bench::spinUntil([&] {
                    const auto& feed = actionsFeedProvider.notifier(c)->state();
                    return feed.items.size() >= 10000 && !feed.isLoading;
                });
                QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
                bench::paintWindow(window, frame);
            }
            // processEvents does not carry out deleteLater requests made outside a running event
            // loop, so they are sent here; otherwise those objects would still count as resident
            // after the sign-out.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            SessionPresence::instance().set(false);
            router.go(QStringLiteral("/login"));
            settle(3000);
            signedOutMb = residentMb();
            signedOutFreeMb = heapFreeMb();
        }
    }
    state.counters["resident_signed_out_mb"] = signedOutMb;
    state.counters["heap_free_signed_out_mb"] = signedOutFreeMb;
    state.counters["resident_signed_in_mb"] = signedInMb;
    state.counters["heap_free_signed_in_mb"] = signedInFreeMb;
    root.unmount();
    setAppContainer(nullptr);
}
// One iteration already holds five cycles with two waits of three seconds each, at least 30
// seconds.
BENCHMARK(BM_SignOutSignInCycles)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace velquin
