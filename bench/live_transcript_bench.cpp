// A call that already has 2,000 final turns, with the AI's tool activity
// between some of them: one partial chunk (text still being spoken) applied
// to the shared transcript, the view's lines made again and diffed, and one
// paint of the rows in view, in the AI call view's transcript box.
#include "bench/list_bench_support.h"
#include "core/navigation/shell_state.h"
#include "core/utils/json.h"
#include "features/phone/live_transcript_view.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

namespace velquin {
namespace {

constexpr int kTurns = 2000;
const QString kCall = QStringLiteral("call-1");

// One to three sentences a turn, the two sides taking turns.
QString turnText(int i) {
    static const QString sentences[] = {
        QStringLiteral("Could you move the appointment to Thursday afternoon?"),
        QStringLiteral("Sure, I can see a free slot at three."),
        QStringLiteral("The invoice number is on the top right of the page, next to the date."),
        QStringLiteral("Let me check that for you."),
        QStringLiteral("I sent the confirmation to the address we have on file, please tell me if it "
                       "does not arrive within a few minutes."),
    };
    QString text;
    for (int s = 0; s <= i % 3; ++s) {
        if (s > 0)
            text += QLatin1Char(' ');
        text += sentences[(i + s * 2) % 5];
    }
    return text;
}

// A finished look-up, as the event stream reports one.
Json toolEvent(int i) {
    return Json{{"id", "tool-" + std::to_string(i)},
                {"kind", "calendar"},
                {"tool", "calendar_lookup"},
                {"entity", "event"},
                {"phase", "finished"},
                {"outcome", "ok"}};
}

void fillCall(LiveTranscriptNotifier& transcripts) {
    for (int i = 1; i <= kTurns; ++i) {
        transcripts.appendChunk(kCall, true, i % 2 ? QStringLiteral("user") : QStringLiteral("assistant"),
                                turnText(i), i);
        if (i % 50 == 0)
            transcripts.applyToolActivity(kCall, toolEvent(i));
    }
}

// The transcript box of the AI call view at its tallest (600 by 360).
struct TranscriptPage {
    ProviderContainer container;
    QWidget window;
    LiveTranscriptView* view;

    TranscriptPage() {
        bench::prepareWindow(window, QSize(1280, 800));
        view = new LiveTranscriptView({kCall, QStringLiteral("Ada Costa"), false, {}}, &window);
        view->setContainer(&container);
        view->setGeometry(340, 300, 600, 360);
        window.show();
        QApplication::processEvents();
    }
    LiveTranscriptNotifier& transcripts() { return *liveTranscriptProvider.notifier(container); }
};

// The words of the next turn, a word more with each chunk, as recognition
// sends them.
void BM_LiveTranscriptPartialChunk2kTurns(benchmark::State& state) {
    TranscriptPage page;
    fillCall(page.transcripts());
    QApplication::processEvents();
    LiveTranscriptList* list = page.view->list();
    bench::settleLayout(list);
    QImage frame = bench::viewportFrame(list);
    bench::paintViewport(list, frame);
    const QStringList words = turnText(kTurns + 1).split(QLatin1Char(' '));
    qsizetype said = 0;
    for (auto _ : state) {
        said = said % words.size() + 1;
        page.transcripts().appendChunk(kCall, false, std::nullopt, words.mid(0, said).join(QLatin1Char(' ')),
                                       kTurns + 1);
        QApplication::processEvents();
        bench::paintViewport(list, frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["rows"] = static_cast<double>(page.view->model()->rowCount());
    state.counters["follows_newest"] = list->followsNewest() ? 1 : 0;
}
BENCHMARK(BM_LiveTranscriptPartialChunk2kTurns)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
