#include "core/widgets/app_stacked_layout.h"

#include <QApplication>
#include <QLabel>
#include <QStackedLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// A face whose height follows its width, as wrapped text does.
class WrappingFace : public QWidget {
public:
    QSize sizeHint() const override { return QSize(200, 40); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return 8000 / std::max(1, width); }
};

TEST(AppStackedLayoutTest, EveryFaceStandsInsideTheMarginsAndTheHintsCountThem) {
    QWidget box;
    auto* stack = new AppStackedLayout(&box);
    stack->setContentsMargins(12, 10, 8, 6);
    auto* first = new QLabel(QStringLiteral("Recording is off"));
    auto* second = new WrappingFace;
    stack->addWidget(first);
    stack->addWidget(second);
    box.resize(300, 200);
    box.show();
    QApplication::processEvents();
    const QRect inner(12, 10, 300 - 20, 200 - 16);
    EXPECT_EQ(first->geometry(), inner);

    // The next face takes the same inner rectangle, in a mirrored box too.
    stack->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(second->geometry(), inner);
    box.setLayoutDirection(Qt::RightToLeft);
    QApplication::processEvents();
    EXPECT_EQ(second->geometry(), inner);

    // The hints are Qt's stack's own, with the margins around them.
    QWidget twin;
    auto* plain = new QStackedLayout(&twin);
    plain->addWidget(new QLabel(QStringLiteral("Recording is off")));
    plain->addWidget(new WrappingFace);
    EXPECT_EQ(stack->sizeHint(), plain->sizeHint() + QSize(20, 16));
    EXPECT_EQ(stack->minimumSize(), plain->minimumSize() + QSize(20, 16));
    EXPECT_EQ(stack->heightForWidth(100 + 20), plain->heightForWidth(100) + 16);
}

} // namespace
} // namespace velquin
