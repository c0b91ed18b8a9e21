// The recording card's slider as painted: played from the start side of the
// layout, nothing played while the recording's length is unknown.
#include "features/conversations/recording_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The columns along the slider's middle row painted in the played colour,
// as fractions of its width: (first, last), or (-1, -1) for none.
std::pair<double, double> playedSpan(QSlider* slider, const QColor& played) {
    const QImage image = slider->grab().toImage();
    const int y = image.height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - played.red()) + std::abs(c.green() - played.green()) +
                std::abs(c.blue() - played.blue()) <
            40) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    if (first < 0)
        return {-1, -1};
    return {double(first) / image.width(), double(last) / image.width()};
}

TEST(RecordingCardTest, TheSliderPlaysFromTheStartSideAndNothingWhileItsLengthIsUnknown) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        const bool rtl = direction == Qt::RightToLeft;
        QWidget window;
        window.setLayoutDirection(direction);
        AppTheme::apply(&window, AppTheme::lightTheme());
        window.resize(480, 160);
        auto* card = new RecordingCard;
        (new QVBoxLayout(&window))->addWidget(card);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QColor played = AppColors::of(card).textPrimary;
        // Unknown length: only the thumb, at the start side.
        auto [from, to] = playedSpan(card->slider(), played);
        ASSERT_GE(from, 0);
        EXPECT_LT(to - from, 0.1);
        EXPECT_TRUE(rtl ? from > 0.85 : to < 0.15) << from << ".." << to;
        // Half-way: the start side is played, the end side is not.
        card->setDurationMs(100000);
        card->setPositionMs(50000);
        QApplication::processEvents();
        std::tie(from, to) = playedSpan(card->slider(), played);
        ASSERT_GE(from, 0);
        if (rtl) {
            EXPECT_GT(to, 0.9);
            EXPECT_NEAR(from, 0.5, 0.08);
        } else {
            EXPECT_LT(from, 0.1);
            EXPECT_NEAR(to, 0.5, 0.08);
        }
    }
}

} // namespace
} // namespace velquin
