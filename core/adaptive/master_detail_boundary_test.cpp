/*
 * Runs the layout through pairs of window width and layout width and checks the form it settles
 * on. Theme, metrics and localization are put on the window before the layout is built inside it,
 * and the form is read only after the window is shown and its events have run.
 */
#include "core/adaptive/master_detail_layout.h"
#include "core/adaptive/media_data.h"
#include "core/adaptive/window_size_class.h"
#include "core/theme/app_theme.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

// The form is chosen from the window's size class first (840 and up may
// show two panes), then from the width the layout itself is given (641 and
// up side by side).
struct FormCase {
    int windowWidth;
    int areaWidth;
    MasterDetailLayout::Form form;
};

class MasterDetailBoundaryTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(MasterDetailBoundaryTest, FormAtTheBoundaries) {
    const FormCase& c = GetParam();
    QWidget window;
    window.resize(c.windowWidth, 800);
    AppTheme::apply(&window, AppTheme::lightTheme());
    installWindowMetrics(&window);
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    auto* layout = new MasterDetailLayout(new QWidget, {}, &window);
    layout->setDetail(new QWidget);
    layout->setGeometry(0, 0, c.areaWidth, 600);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(layout->form(), c.form) << c.windowWidth << " / " << c.areaWidth;
}

using Form = MasterDetailLayout::Form;
// The pairs sit on both sides of each limit: 839 with 700 leaves the master alone although 700
// would be wide enough for two panes, while 840 with 640 allows two panes but shows them in turn.
INSTANTIATE_TEST_SUITE_P(Boundaries, MasterDetailBoundaryTest,
                         ::testing::Values(FormCase{1200, 640, Form::takingTurns},
                                           FormCase{1200, 641, Form::sideBySide},
                                           FormCase{839, 700, Form::masterAlone},
                                           FormCase{840, 700, Form::sideBySide},
                                           FormCase{840, 640, Form::takingTurns}));

} // namespace
