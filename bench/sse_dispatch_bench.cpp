/*
 * Measures the path of a server-sent event stream from raw bytes to callbacks, once for speed and
 * once for memory. Chunks of bytes go into a line splitter, whose sink hands each line to the
 * parser, and the parser calls back with finished events. The speed benchmark passes those on to a
 * dispatcher with counting callbacks, while the memory benchmark stops at the parser and reads the
 * process's resident size. Both replace the process-wide log writer with one that drops entries,
 * and set an empty one when they end.
 */
#include "core/logging/dev_log.h"
#include "core/services/sse_event_dispatcher.h"
#include "core/services/sse_parser.h"

#include "process_memory.h"

#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <string>

namespace velquin {
namespace {

constexpr int kEvents = 100000;
constexpr qsizetype kChunk = 4096;

// 100,000 events as the service writes them: a mix of the busiest types,
// some with ids, CRLF and LF line ends, payloads with and without "data".
QByteArray streamOf(int events) {
    std::string out;
    // Room for about 120 bytes per event, 12 MB for 100,000, so that the text is not copied again
    // and again as it grows.
    out.reserve(static_cast<size_t>(events) * 120);
    for (int i = 0; i < events; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 5) {
        case 0:
            out += "event: job_status\nid: " + n + "\ndata: {\"data\":{\"job_id\":\"j" + n +
                   "\",\"status\":\"in_progress\"}}\n\n";
            break;
        case 1:
            // The accented letter is two bytes in UTF-8, so a chunk edge can fall inside a
            // character. The blank after it also ends the hex escape, which would otherwise take
            // in any hex digit that followed.
            out += "event: transcript_chunk\r\ndata: {\"call_id\":\"c1\",\"text\":\"caf\xC3\xA9 " + n +
                   "\",\"seq\":" + n + "}\r\n\r\n";
            break;
        case 2:
            // A line that starts with a colon is a comment in the event stream format and belongs
            // to no event.
            out += ": keep-alive\nevent: heartbeat\ndata: {}\n\n";
            break;
        case 3:
            out += "event: webrtc_ice\nid: " + n +
                   "\ndata: {\"call_id\":\"c1\",\n"
                   "data: \"candidate\":\"candidate:1 1 udp 2122260223 10.0.0.2 5000" +
                   n + " typ host\"}\n\n";
            break;
        default:
            out += "event: event_created\ndata: {\"data\":{\"event_id\":\"e" + n +
                   "\",\"title\":\"Call back\"}}\n\n";
            break;
        }
    }
    return QByteArray::fromStdString(out);
}

void BM_ParseAndDispatchEvents(benchmark::State& state) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    const QByteArray bytes = streamOf(kEvents);
    SSEEventDispatcher dispatcher(nullptr);
    dispatcher.setStreamOwner(QStringLiteral("u1"));
    qint64 delivered = 0;
    SSECallbacks& callbacks = dispatcher.callbacks();
    // Four of the five kinds in the stream have a counting callback and the heartbeat has none, so
    // a pass that delivers them all adds 80,000.
    callbacks.onJobStatus = [&](const Json&) { ++delivered; };
    callbacks.onTranscriptChunk = [&](const Json&) { ++delivered; };
    callbacks.onServerIceCandidate = [&](const Json&) { ++delivered; };
    callbacks.onEventCreated = [&](const Json&) { ++delivered; };
    // Counts nothing, so an event that also arrives here is not counted twice.
    callbacks.onNotifiableEvent = [&](const QString&, const Json&, const std::optional<QString>&) {};
    std::optional<QString> lastId;
    qint64 events = 0;
    for (auto _ : state) {
        // Splitter and parser are new in each pass, so no partial line or event carries over; the
        // dispatcher is shared by all passes.
        SSELineSplitter splitter;
        SSEEventParser parser([&](const QString& id) { lastId = id; },
                              [&](SSEEvent e) {
                                  ++events;
                                  dispatcher.dispatchEvent(e.type, e.id, e.data);
                              });
        const auto sink = [&](QByteArrayView line, bool cut) {
            parser.processLine(line, cut);
            return true;
        };
        for (qsizetype at = 0; at < bytes.size(); at += kChunk) {
            // The last chunk is cut to what remains, as sliced must stay within the bytes: 10,000
            // bytes would go in as 4096, 4096 and 1808.
            splitter.feed(QByteArrayView(bytes).sliced(at, std::min(kChunk, bytes.size() - at)), sink);
        }
        splitter.finish(sink);
    }
    benchmark::DoNotOptimize(delivered);
    state.SetItemsProcessed(events);
    // The count runs over all iterations, and kAvgIterations divides it to give the figure for one
    // pass.
    state.counters["delivered"] = benchmark::Counter(double(delivered), benchmark::Counter::kAvgIterations);
    setLocalDevLogWriter({});
}
BENCHMARK(BM_ParseAndDispatchEvents)->Unit(benchmark::kMillisecond);

// Oversized events as a misbehaving service sends them, in network-sized
// chunks: one whose data lines add up past the bound (range 0), one whose
// single data line is past the line bound (range 1). Counters: the peak
// resident size above the start, and what stays once the event is gone.
void BM_OversizedEventMemory(benchmark::State& state) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    const bool oneLine = state.range(0) == 1;
    const QByteArray filler(kChunk * 16, 'a');
    double peakMb = 0;
    double keptMb = 0;
    for (auto _ : state) {
        // The peak is reset before anything is fed, so the high-water mark read later belongs to
        // this pass. The baseline is turned from bytes into kB to match statusKb.
        const qint64 baseKb = bench::resetPeakResident() / 1024;
        {
            SSELineSplitter splitter;
            qint64 events = 0;
            SSEEventParser parser([](const QString&) {}, [&](SSEEvent) { ++events; });
            const auto sink = [&](QByteArrayView line, bool cut) {
                parser.processLine(line, cut);
                return true;
            };
            splitter.feed("event: budget_warning\nid: 1\n", sink);
            // Range 1 sends a single line of 9 MB, range 0 twelve lines of 1 MB that only together
            // make 12 MB.
            const qsizetype lineBytes = oneLine ? 9 * 1024 * 1024 : 1024 * 1024;
            const int lines = oneLine ? 1 : 12;
            for (int l = 0; l < lines; ++l) {
                splitter.feed("data: ", sink);
                // The line feed comes only after the loop, so all pieces extend the same line: 144
                // pieces of 64 KB for the 9 MB line, 16 for a 1 MB line.
                for (qsizetype at = 0; at < lineBytes; at += filler.size())
                    splitter.feed(QByteArrayView(filler).first(std::min(filler.size(), lineBytes - at)),
                                  sink);
                splitter.feed("\n", sink);
            }
            // The first line feed makes the blank line that ends the large event; a small ordinary
            // event follows it on the same stream.
            splitter.feed("\nevent: x\ndata: {}\n\n", sink);
            benchmark::DoNotOptimize(events);
        }
        // The splitter and parser are gone by now. Waiting for the thread pool keeps work still
        // running there from blurring the two readings.
        QThreadPool::globalInstance()->waitForDone();
        peakMb = double(bench::statusKb("VmHWM") - baseKb) / 1024.0;
        keptMb = double(bench::statusKb("VmRSS") - baseKb) / 1024.0;
    }
    state.counters["peak_mb"] = peakMb;
    state.counters["kept_mb"] = keptMb;
    setLocalDevLogWriter({});
}
// A single pass per range, as the result is the memory counters and not an averaged time.
BENCHMARK(BM_OversizedEventMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
