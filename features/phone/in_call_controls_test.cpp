#include "features/phone/in_call_controls.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_theme.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/screen_rules.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// The ring the Tab key gives a round control goes round the whole control
// a user reads: with its label, the cell it stands in, and without, its
// circle. Measured in both themes on a cell wider than the circle, as the
// call views' grid gives it.
TEST(InCallControlButtonTest, TheKeyboardsRingGoesRoundTheWholeControl) {
    const struct Case {
        const char* name;
        bool labelShown;
        int diameter;
        QSize cell;
    } cases[] = {
        {"a labelled control in a wide cell", true, 64, {104, 112}},
        {"an unlabelled hang-up", false, 72, {72, 72}},
    };
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        for (const Case& c : cases) {
            QWidget window;
            AppTheme::apply(&window, AppTheme::forBrightness(brightness));
            installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
            window.resize(320, 240);
            InCallControlParams params;
            params.icon = icon_glyphs::microphone;
            params.label = QStringLiteral("Mute");
            params.onTap = [] {};
            params.diameter = c.diameter;
            params.labelShown = c.labelShown;
            auto* control = new InCallControlButton(params, &window);
            control->setGeometry(QRect(QPoint(60, 40), c.cell));
            auto* other = new InCallControlButton(params, &window);
            other->setGeometry(QRect(QPoint(200, 40), c.cell));
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            const testing::KeyboardRing ring = testing::keyboardRing(&window, control);
            ASSERT_TRUE(ring.held) << c.name;
            EXPECT_GE(ring.ring.contrast, testing::kMinRingContrast)
                << c.name << (brightness == Brightness::dark ? " dark " : " light ") << ring.sides();
        }
    }
}

} // namespace
} // namespace velquin
