// A two-hour call's transcript (2,400 turns, about 150 KB of text) in one
// painted column: the first paint, a resize, a scroll frame, the position
// tick that finds and outlines the played turn, and a live chunk arriving at
// 500 live turns.
#include "core/theme/app_theme.h"
#include "features/conversations/conversation_detail_state.h"
#include "features/conversations/transcript_rules.h"
#include "features/conversations/transcript_view.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

namespace velquin {
namespace {

// Turns start three seconds apart, so 2,400 of them span 7,200 seconds. The position tick wraps at
// kTurns * 3 and has to change along with that spacing.
constexpr int kTurns = 2400;

Json transcript() {
    Json turns = Json::array();
    for (int i = 0; i < kTurns; ++i) {
        // Minutes run on past 59 instead of rolling into hours: turn 25 starts at 75 seconds and
        // gets "1:15", the last turn at 7,197 seconds gets "119:57".
        const int at = i * 3;
        char offset[16];
        std::snprintf(offset, sizeof offset, "%d:%02d", at / 60, at % 60);
        turns.push_back(
            {{"Role", i % 2 ? "assistant" : "user"},
             {"Text", "Turn " + std::to_string(i) + ": a sentence or two of what was said, about fifty."},
             {"Offset", offset}});
    }
    return turns;
}

// The window owns the scroll area as its child, and the scroll area owns the view once setWidget
// has taken it. The two raw pointers are therefore valid only as long as the page, and must not be
// deleted separately.
struct TranscriptPage {
    QWidget window;
    QScrollArea* scroll;
    TranscriptView* view;

    TranscriptPage() {
        window.resize(1280, 720);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        scroll = new QScrollArea(&window);
        // Lets the scroll area fit the view to its viewport, which is how resizing the scroll area
        // alone reaches the transcript's layout.
        scroll->setWidgetResizable(true);
        scroll->setGeometry(window.rect());
        view = new TranscriptView;
        scroll->setWidget(view);
        window.show();
        // Handles the events from showing the window, so the viewport has its size before a
        // benchmark creates an image from it.
        QApplication::processEvents();
    }
    // Draws just the viewport, so a frame covers the visible part of the column and not all 2,400
    // turns.
    void render(QImage& image) {
        scroll->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
};

TranscriptViewInputs storedInputs(const Json& turns) {
    TranscriptViewInputs in;
    in.rows = storedTranscriptRows(turns, Json::object());
    in.seekable = true;
    return in;
}

void BM_TranscriptFirstPaint(benchmark::State& state) {
    const Json turns = transcript();
    for (auto _ : state) {
        // A new column each time: nothing laid out yet.
        state.PauseTiming();
        auto page = std::make_unique<TranscriptPage>();
        QImage image(page->scroll->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        state.ResumeTiming();
        // Turning the JSON into rows counts towards this time; the resize, scroll and tick
        // benchmarks do it before their loops.
        page->view->setInputs(storedInputs(turns));
        page->scroll->widget()->adjustSize();
        QApplication::processEvents();
        page->render(image);
        state.PauseTiming();
        // Destroying the page is kept out of the measured time.
        page.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TranscriptFirstPaint)->Unit(benchmark::kMillisecond);

void BM_TranscriptResize(benchmark::State& state) {
    TranscriptPage page;
    page.view->setInputs(storedInputs(transcript()));
    QApplication::processEvents();
    QImage image(page.scroll->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    bool narrow = false;
    for (auto _ : state) {
        // Flipping before the resize makes the first pass go from 1280 to 600, so each pass really
        // changes the width.
        narrow = !narrow;
        // 600 wide narrows the bubbles (480 against 560): every turn is laid out again.
        page.scroll->resize(narrow ? 600 : 1280, 720);
        QApplication::processEvents();
        page.render(image);
    }
}
BENCHMARK(BM_TranscriptResize)->Unit(benchmark::kMillisecond);

void BM_TranscriptScrollFrame(benchmark::State& state) {
    TranscriptPage page;
    page.view->setInputs(storedInputs(transcript()));
    QApplication::processEvents();
    QImage image(page.scroll->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = page.scroll->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        // Moves one page down and wraps round: with a maximum of 1000 and a page of 720, the
        // values go 720, 440, 160. The lower bound of 1 avoids a modulo by zero when there is
        // nothing to scroll.
        value = (value + bar->pageStep()) % std::max(1, bar->maximum());
        bar->setValue(value);
        page.render(image);
    }
}
BENCHMARK(BM_TranscriptScrollFrame)->Unit(benchmark::kMillisecond);

void BM_TranscriptPositionTick(benchmark::State& state) {
    const Json turns = transcript();
    TranscriptPage page;
    page.view->setInputs(storedInputs(turns));
    QApplication::processEvents();
    qint64 second = 0;
    for (auto _ : state) {
        // Runs from 1 to 7,199 and then back to 0, so three ticks in a row fall within one turn's
        // span. The loop neither renders nor processes events, so a repaint left to the event loop
        // is not in the time.
        second = (second + 1) % (kTurns * 3);
        page.view->setCurrentIndex(findCurrentTurnIndex(turns, second));
    }
}
BENCHMARK(BM_TranscriptPositionTick)->Unit(benchmark::kMicrosecond);

void BM_TranscriptLiveChunk(benchmark::State& state) {
    TranscriptPage page;
    const AppLocalizations t = lookupAppLocalizations(AppLocale{});
    ConversationDetailState live;
    for (int i = 1; i <= 500; ++i)
        live.liveChunks[i] = {QStringLiteral("Live turn %1 with a few words in it.").arg(i),
                              i % 2 ? QStringLiteral("user") : QStringLiteral("assistant"), i * 3000,
                              QDateTime::currentDateTimeUtc()};
    QImage image(page.scroll->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int next = 501;
    for (auto _ : state) {
        // The LL suffix widens the product, since next grows with each iteration and an int would
        // overflow from 715,828 on.
        live.liveChunks[next] = {QStringLiteral("One more line."), QStringLiteral("user"), next * 3000LL,
                                 QDateTime::currentDateTimeUtc()};
        // Drops the oldest chunk to keep the count at 500: adding 501 removes 1, adding 502
        // removes 2.
        live.liveChunks.erase(next - 500);
        ++next;
        TranscriptViewInputs in;
        // Rows are rebuilt from all 500 chunks for each arrival, so the time covers that as well
        // as the view's update and the paint.
        in.rows = liveTranscriptRows(live, t, QDateTime::currentDateTimeUtc());
        page.view->setInputs(std::move(in));
        page.render(image);
    }
}
BENCHMARK(BM_TranscriptLiveChunk)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
