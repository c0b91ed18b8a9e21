#include "core/widgets/extended_fab.h"

#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

// At its own size hint the button shows its whole label, whatever the widget
// font around it and at a larger text scale.
TEST(ExtendedFabTest, SizeHintHoldsTheWholeLabel) {
    struct Case {
        const char* name;
        QString label;
        Qt::LayoutDirection direction;
        qreal textScale;
    };
    const Case cases[] = {
        {"english", QStringLiteral("Block a number"), Qt::LeftToRight, 1.0},
        {"german", QStringLiteral("Nummer blockieren"), Qt::LeftToRight, 1.0},
        {"arabic", QStringLiteral("حظر رقم"), Qt::RightToLeft, 1.0},
        {"larger text", QStringLiteral("Block a number"), Qt::LeftToRight, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit(Brightness::light, c.direction);
        // A small widget font: the label must not be measured with it.
        QFont small = kit.window.font();
        small.setPixelSize(9);
        kit.window.setFont(small);
        kit.changeMedia([&](MediaData& m) { m.textScale = c.textScale; });
        auto* fab = new ExtendedFab(
            u'+', c.label, [] {}, &kit.window);
        kit.show();
        fab->resize(fab->sizeHint());
        QApplication::processEvents();
        auto* label = fab->findChild<ElidedLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->isElided()) << fab->sizeHint().width() << " " << label->width();
        EXPECT_EQ(fab->sizeHint().height(), ExtendedFab::kHeight);
    }
}
