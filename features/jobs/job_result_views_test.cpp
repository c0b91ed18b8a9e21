// The painted transcript and the analysis and frequency blocks as a window
// shows them.
#include "core/jobs/job_results.h"
#include "core/theme/app_theme.h"
#include "core/widgets/elided_label.h"
#include "features/jobs/job_result_cards.h"
#include "features/jobs/job_transcript_view.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace velquin::jobs {
namespace {

JobTargetResult transcriptOf(std::vector<std::pair<const char*, const char*>> turns,
                             std::optional<qint64> omitted = std::nullopt) {
    JobTargetResult r;
    std::vector<JobTranscriptTurn> list;
    for (const auto& [role, text] : turns) {
        JobTranscriptTurn t;
        t.role = QString::fromUtf8(role);
        t.text = QString::fromUtf8(text);
        list.push_back(t);
    }
    r.transcript = list;
    r.transcriptOmittedAfter = omitted;
    return r;
}

class ResultViewsTest : public ::testing::TestWithParam<Qt::LayoutDirection> {
protected:
    QWidget window;
    QVBoxLayout* column = nullptr;

    void SetUp() override {
        AppTheme::apply(&window, AppTheme::lightTheme());
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        window.setLayoutDirection(GetParam());
        column = new QVBoxLayout(&window);
        window.resize(400, 900);
    }
    void showNow() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
    }
    bool rtl() const { return GetParam() == Qt::RightToLeft; }
};

TEST_P(ResultViewsTest, TheTranscriptPutsTheAgentAtTheEndAndTakesItsFullHeight) {
    JobTarget target;
    target.name = QStringLiteral("Ana");
    const std::string longText(400, 'x');
    auto* view = new JobTranscriptView(
        &window,
        transcriptOf(
            {{"ai", "Hello"}, {"assistant", "Is this Ana?"}, {"user", longText.c_str()}, {"ai", "Thanks"}},
            2),
        target);
    column->addWidget(view);
    column->addStretch();
    showNow();
    JobTranscriptModel* m = view->transcript();
    // Turns 0 and 1, the note, turns 2 and 3.
    ASSERT_EQ(m->rowCount(), 5);
    EXPECT_EQ(m->labelAt(0), QStringLiteral("AI"));
    EXPECT_EQ(m->labelAt(1), QString());
    EXPECT_EQ(m->turnAt(2), nullptr);
    EXPECT_EQ(m->labelAt(3), QStringLiteral("Ana"));
    EXPECT_EQ(m->index(1, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("AI, Is this Ana?"));

    const int w = view->viewport()->width();
    auto bubble = [&](int row) {
        return view->transcriptDelegate()->geometryOf(row, w).bubble.translated(
            view->visualRectOf(row).topLeft());
    };
    // The agent's bubbles touch the end edge, the recipient's the start edge.
    for (int row : {0, 1, 4}) {
        if (rtl())
            EXPECT_EQ(bubble(row).left(), 0) << row;
        else
            EXPECT_EQ(bubble(row).right(), w - 1) << row;
    }
    if (rtl())
        EXPECT_EQ(bubble(3).right(), w - 1);
    else
        EXPECT_EQ(bubble(3).left(), 0);
    // At most 0.85 of the width; the long text wraps to several lines.
    EXPECT_LE(bubble(3).width(), int(w * 0.85) + 1);
    EXPECT_GT(bubble(3).height(), 3 * bubble(0).height() / 2);
    // Turn 1 sits 4 px under turn 0.
    EXPECT_EQ(bubble(1).top() - bubble(0).bottom() - 1, 4);
    // Every row is laid out inside the view: the page scrolls, not the list.
    EXPECT_EQ(view->height(), view->visualRectOf(4).bottom() + 1);
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
}

// A long transcript below the fold in a scrolling page: its rows are wrapped
// only as they come into view, and once in view they sit where their
// wrapped height puts them, with the list as tall as its rows.
TEST_P(ResultViewsTest, ATranscriptOutOfViewIsLaidOutAsItScrollsIn) {
    JobTarget target;
    target.name = QStringLiteral("Ana");
    std::vector<std::string> texts;
    for (int i = 0; i < 60; ++i)
        texts.push_back("Turn " + std::to_string(i) + std::string(size_t(20 + (i * 37) % 300), 'w') +
                        " end.");
    std::vector<std::pair<const char*, const char*>> turns;
    for (int i = 0; i < 60; ++i)
        turns.emplace_back(i % 2 ? "ai" : "user", texts[size_t(i)].c_str());
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* pageColumn = new QVBoxLayout(page);
    auto* above = new QWidget;
    above->setFixedHeight(2000);
    pageColumn->addWidget(above);
    auto* view = new JobTranscriptView(&window, transcriptOf(turns), target);
    pageColumn->addWidget(view);
    scroll->setWidget(page);
    column->addWidget(scroll);
    showNow();
    const int w = view->viewport()->width();
    JobTranscriptDelegate* d = view->transcriptDelegate();
    const int rows = view->transcript()->rowCount();
    for (int row = 0; row < rows; ++row)
        EXPECT_FALSE(d->isLaidOut(row, w)) << row;

    // Held at the end: rows that grow as they are wrapped push the end down.
    QScrollBar* bar = scroll->verticalScrollBar();
    for (int i = 0; i < 10; ++i) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    // The list's end is in view now, and its rows there are wrapped.
    EXPECT_TRUE(d->isLaidOut(rows - 1, w));
    EXPECT_TRUE(d->isLaidOut(rows - 2, w));
    // Each laid-out row takes its wrapped height in the list; the list is as
    // tall as all its rows.
    int total = 0;
    for (int row = 0; row < rows; ++row) {
        if (d->isLaidOut(row, w)) {
            EXPECT_EQ(view->visualRectOf(row).height(), d->geometryOf(row, w).height) << row;
        }
        total += d->heightOf(row, w);
    }
    EXPECT_EQ(view->height(), total);
    EXPECT_EQ(view->visualRectOf(rows - 1).bottom() + 1, total);
}

TEST_P(ResultViewsTest, AnalysisMapsAreIndentedBlocksAndListsAreBullets) {
    const CallAnalysis analysis = CallAnalysis::parse(
        QStringLiteral(
            R"({"reasons": ["price", "timing", "location"], "contact": {"name": "Ana", "best": "am"},)"
            R"( "single": ["only"]})"),
        {});
    QWidget* card = newCallAnalysisCard(&window, analysis, {});
    ASSERT_NE(card, nullptr);
    column->addWidget(card);
    showNow();
    // Three bullets for the three reasons; the one-item list shows no bullet.
    EXPECT_EQ(card->findChildren<ElidedLabel*>(QStringLiteral("jobs.analysis.bullet")).size(), 3);
    const QList<QWidget*> blocks = card->findChildren<QWidget*>(QStringLiteral("jobs.analysis.block"));
    ASSERT_EQ(blocks.size(), 1);
    QWidget* block = blocks.front();
    // The block's line is drawn along its start edge in the border colour.
    const QImage image = block->grab().toImage();
    const int lineX = rtl() ? image.width() - 1 : 0;
    const int insideX = rtl() ? image.width() - 7 : 6;
    EXPECT_NE(image.pixelColor(lineX, image.height() / 2).rgb(),
              image.pixelColor(insideX, image.height() / 2).rgb());
    // Its entries are indented from that edge.
    const QList<ElidedLabel*> labels = block->findChildren<ElidedLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    for (ElidedLabel* label : labels) {
        const QRect r(label->mapTo(block, QPoint(0, 0)), label->size());
        if (rtl())
            EXPECT_LE(r.right(), block->width() - 12);
        else
            EXPECT_GE(r.left(), 12);
    }
}

TEST_P(ResultViewsTest, FrequencyRowsShowABarOfTheirShareOfAllAnswers) {
    AggregatedField field;
    field.type = QStringLiteral("frequency");
    field.frequency = std::vector<std::pair<QString, qint64>>{
        {QStringLiteral("a"), 1}, {QStringLiteral("b"), 6}, {QStringLiteral("c"), 1},
        {QStringLiteral("d"), 1}, {QStringLiteral("e"), 1}, {QStringLiteral("f"), 0},
        {QStringLiteral("g"), 0}};
    QWidget* card = newAggregatedFieldCard(&window, QStringLiteral("pick"), field);
    column->addWidget(card);
    column->addStretch();
    showNow();
    const QList<QWidget*> rows = card->findChildren<QWidget*>(QStringLiteral("jobs.aggregated.frequency"));
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.front()->accessibleName(), QStringLiteral("b, 6, 60%"));
    QWidget* bar = rows.front()->findChild<QWidget*>(QStringLiteral("jobs.aggregated.frequencyBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), 8);
    // 60 % of the bar from its start edge in the tertiary colour, the rest on the muted fill.
    const QImage image = bar->grab().toImage();
    const AppColors& c = AppColors::of(bar);
    const int y = image.height() / 2;
    const int filled = int(image.width() * 0.3), empty = int(image.width() * 0.8);
    EXPECT_EQ(image.pixelColor(rtl() ? image.width() - 1 - filled : filled, y).rgb(), c.textTertiary.rgb());
    EXPECT_EQ(image.pixelColor(rtl() ? image.width() - 1 - empty : empty, y).rgb(), c.surfaceSunken.rgb());
    bool more = false;
    for (ElidedLabel* l : card->findChildren<ElidedLabel*>())
        more = more || l->text() == QStringLiteral("+ 2 more");
    EXPECT_TRUE(more);
}

INSTANTIATE_TEST_SUITE_P(Directions, ResultViewsTest, ::testing::Values(Qt::LeftToRight, Qt::RightToLeft));

} // namespace
} // namespace velquin::jobs
