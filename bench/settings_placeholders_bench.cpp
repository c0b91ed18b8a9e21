#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <benchmark/benchmark.h>

namespace velquin {
namespace {

// A page still loading with 200 bars in view, in a 1280 by 800 window: ten
// columns, each a section title and a group of ten rows (all but the first
// with a subtitle), under one placeholder.
struct LoadingPage {
    QWidget window;
    SettingsPlaceholder* placeholder;
    QList<PlaceholderParagraph*> paragraphs;

    LoadingPage() {
        window.resize(1280, 800);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        auto* content = new QWidget;
        auto* columns = new QHBoxLayout(content);
        for (int c = 0; c < 10; ++c) {
            auto* column = new QVBoxLayout;
            column->addWidget(new PlaceholderSectionHeader);
            QList<QWidget*> rows;
            for (int r = 0; r < 10; ++r) {
                const bool subtitle = r > 0;
                rows << new TextRowPlaceholder(QStringLiteral("Row %1").arg(c * 10 + r),
                                               subtitle ? std::optional(QStringLiteral("On")) : std::nullopt);
            }
            column->addWidget(new PlaceholderGroup(rows, 16));
            column->addStretch();
            columns->addLayout(column);
        }
        placeholder = new SettingsPlaceholder(content, &window);
        window.show();
        layOut(1280);
        QApplication::processEvents();
        paragraphs = placeholder->findChildren<PlaceholderParagraph*>();
    }

    void layOut(int width) { placeholder->setGeometry(0, 0, width, placeholder->heightForWidth(width)); }

    int bars() const {
        int n = static_cast<int>(placeholder->findChildren<PlaceholderLine*>().size());
        for (const PlaceholderParagraph* p : paragraphs) {
            n += static_cast<int>(p->bars().size());
        }
        return n;
    }

    int runningAnimations() {
        int running = 0;
        for (auto* a : window.findChildren<QVariantAnimation*>()) {
            running += a->state() == QAbstractAnimation::Running ? 1 : 0;
        }
        return running;
    }
};

// One frame of the sweep: the window painted again with every bar in view.
void BM_SettingsPlaceholderShimmerFrame(benchmark::State& state) {
    LoadingPage page;
    QImage frame(page.window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        page.window.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["bars"] = page.bars();
    state.counters["animations"] = page.runningAnimations();
}
BENCHMARK(BM_SettingsPlaceholderShimmerFrame)->Unit(benchmark::kMillisecond);

// A relayout at a new width: every paragraph wraps and measures its text again.
void BM_SettingsPlaceholderRelayout(benchmark::State& state) {
    LoadingPage page;
    int width = 1280;
    for (auto _ : state) {
        width = width == 1280 ? 1100 : 1280;
        page.layOut(width);
        benchmark::DoNotOptimize(page.placeholder->height());
    }
    state.counters["bars"] = page.bars();
}
BENCHMARK(BM_SettingsPlaceholderRelayout)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
