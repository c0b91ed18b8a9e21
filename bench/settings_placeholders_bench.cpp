#include "core/adaptive/media_data.h"
#include "core/theme/app_theme.h"
#include "features/settings/settings_placeholders.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QImage>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <benchmark/benchmark.h>

namespace velquin {
namespace {

// A settings page still loading: ten groups of ten two-line rows, 200 bars
// under one placeholder, in a 1280 by 800 window.
struct LoadingPage {
    QWidget window;
    SettingsPlaceholder* placeholder;
    std::vector<PlaceholderParagraph*> paragraphs;

    LoadingPage() {
        window.resize(1280, 800);
        AppTheme::apply(&window, AppTheme::lightTheme());
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        for (int g = 0; g < 10; ++g) {
            column->addWidget(new PlaceholderSectionHeader);
            QList<QWidget*> rows;
            for (int r = 0; r < 10; ++r) {
                rows << new TextRowPlaceholder(QStringLiteral("Notification setting %1").arg(g * 10 + r),
                                               QStringLiteral("What it changes, in a line"),
                                               new PlaceholderSwitchSlot);
            }
            column->addWidget(new PlaceholderGroup(rows, 16));
        }
        placeholder = new SettingsPlaceholder(content, &window);
        window.show();
        layOut(600);
        QApplication::processEvents();
        paragraphs = placeholder->findChildren<PlaceholderParagraph*>();
    }

    void layOut(int width) { placeholder->setGeometry(0, 0, width, placeholder->heightForWidth(width)); }

    int bars() const {
        int n = 0;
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

// One frame of the sweep: every bar under the placeholder painted again.
void BM_SettingsPlaceholderShimmerFrame(benchmark::State& state) {
    LoadingPage page;
    QImage frame(page.placeholder->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::white);
        page.placeholder->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["bars"] = page.bars();
    state.counters["animations"] = page.runningAnimations();
}
BENCHMARK(BM_SettingsPlaceholderShimmerFrame)->Unit(benchmark::kMillisecond);

// A relayout at a new width: every paragraph wraps and measures its text again.
void BM_SettingsPlaceholderRelayout(benchmark::State& state) {
    LoadingPage page;
    int width = 600;
    for (auto _ : state) {
        width = width == 600 ? 420 : 600;
        page.layOut(width);
        benchmark::DoNotOptimize(page.placeholder->height());
    }
    state.counters["bars"] = page.bars();
}
BENCHMARK(BM_SettingsPlaceholderRelayout)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
