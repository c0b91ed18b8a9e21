#include "core/widgets/app_dropdown_field.h"

#include "core/widgets/lists_test_support.h"
#include "tools/testing/painted_ink.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using lists_testing::settle;
using lists_testing::ThemedWindow;

class AppDropdownFieldTest : public ::testing::TestWithParam<Brightness> {};

// The open list is a window of its own over the page: it must hide what lies
// below it and show every entry, the current one too, in readable ink.
TEST_P(AppDropdownFieldTest, TheOpenListIsOpaqueAndEveryEntryReads) {
    const Brightness brightness = GetParam();
    testing::ScopedProgramLook program(AppTheme::forBrightness(brightness),
                                       lookupAppLocalizations(AppLocale{}));
    ThemedWindow page(brightness, QSize(480, 400));
    auto* column = new QVBoxLayout(&page.window);
    auto* field = new AppDropdownField(QStringLiteral("Call language"));
    field->setEntries({{QStringLiteral("en"), QStringLiteral("English")},
                       {QStringLiteral("de"), QStringLiteral("Deutsch")},
                       {QStringLiteral("fr"), QStringLiteral("Français")}},
                      QStringLiteral("de"));
    column->addWidget(field);
    // Something loud under the list, which must not show through it.
    auto* below = new QWidget;
    below->setAutoFillBackground(true);
    QPalette loud = below->palette();
    loud.setColor(QPalette::Window, Qt::magenta);
    below->setPalette(loud);
    below->setMinimumHeight(200);
    column->addWidget(below);
    page.window.show();
    settle();

    QComboBox* combo = field->comboBox();
    combo->showPopup();
    settle();
    QAbstractItemView* view = combo->view();
    QWidget* popup = view->window();
    ASSERT_TRUE(popup->isVisible());
    const QImage image = popup->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const AppColors& c = AppColors::of(field);
    for (int row = 0; row < combo->count(); ++row) {
        SCOPED_TRACE(row);
        const QRect r = view->visualRect(combo->model()->index(row, 0));
        const QRect box(view->viewport()->mapTo(popup, r.topLeft()) * dpr, r.size() * dpr);
        const testing::PaintedInk ink = testing::paintedInk(image, box.adjusted(4, 2, -4, -2));
        EXPECT_GE(ink.contrast, 4.5) << ink.ink.name().toStdString() << " on "
                                     << ink.ground.name().toStdString();
        // The list paints the raised surface itself (nothing of the page shows
        // through); the current entry stands out from it.
        if (row == combo->currentIndex()) {
            EXPECT_NE(ink.ground.rgb(), c.surfaceRaised.rgb());
        } else {
            EXPECT_EQ(ink.ground.rgb(), c.surfaceRaised.rgb());
        }
    }
    combo->hidePopup();
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, AppDropdownFieldTest,
                         ::testing::Values(Brightness::light, Brightness::dark),
                         [](const ::testing::TestParamInfo<Brightness>& info) {
                             return info.param == Brightness::dark ? "Dark" : "Light";
                         });

} // namespace
} // namespace velquin
