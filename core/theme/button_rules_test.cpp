/*
 * Checks that Return and Enter press a focused button once, for the kinds of button a screen uses,
 * and leave check boxes and switches alone. Each case gets its own window, takes focus by tabbing,
 * and is then sent keys while one running click count is compared. The test never calls
 * followButtonRules itself.
 */
#include "core/theme/button_rules.h"

#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/painted_switch.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// make is a factory, so each button is built only when its own case runs.
struct KeyCase {
    const char* name;
    std::function<QAbstractButton*()> make;
    bool pressedByReturn;
};

} // namespace

// Every kind of button a screen places, built parentless and then put on a
// page (not a dialog, where Qt would press push buttons itself).
TEST(ButtonRulesTest, ReturnAndEnterPressAFocusedButtonOnAPageOnce) {
    const KeyCase cases[] = {
        {"push button", [] { return new QPushButton(QStringLiteral("Retry")); }, true},
        {"push button that is no auto-default",
         [] {
             auto* b = new QPushButton(QStringLiteral("Save address"));
             // Auto-default is what lets a dialog press a button on Enter; turning it off shows
             // that the rule does not depend on it.
             b->setAutoDefault(false);
             return b;
         },
         true},
        {"muted text button", [] { return new MutedTextButton(QStringLiteral("Cancel")); }, true},
        {"tool button",
         [] {
             auto* b = new QToolButton;
             b->setText(QStringLiteral("Close"));
             b->setFocusPolicy(Qt::StrongFocus);
             return b;
         },
         true},
        {"floating button", [] { return new GlassFab(u'\xE3D4', QStringLiteral("Add"), [] {}); }, true},
        {"check box", [] { return new QCheckBox(QStringLiteral("Remember")); }, false},
        {"switch", [] { return new PaintedSwitch; }, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit;
        QAbstractButton* button = c.make();
        button->setFocusPolicy(Qt::StrongFocus);
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, button, [&clicks] { ++clicks; });
        tabToControlOnPage(kit, button);
        // The rule ignores a button without focus, so without this check the cases that expect no
        // click would pass for the wrong reason.
        ASSERT_EQ(QApplication::focusWidget(), button);

        QTest::keyClick(button, Qt::Key_Return);
        // Enter on the number pad carries KeypadModifier, the one modifier the rule accepts.
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(clicks, c.pressedByReturn ? 2 : 0);

        // A held key presses once.
        QKeyEvent first(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
        // The last argument marks the event as auto-repeat, which the rule consumes without
        // clicking. The three events below therefore add one click, 2 to 3.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(button, &first);
        QApplication::sendEvent(button, &repeat);
        QApplication::sendEvent(button, &repeat);
        EXPECT_EQ(clicks, c.pressedByReturn ? 3 : 0);

        button->setEnabled(false);
        // The count is cumulative, so an ignored key leaves it at 3.
        QApplication::sendEvent(button, &first);
        EXPECT_EQ(clicks, c.pressedByReturn ? 3 : 0) << "a disabled button is not pressed";
    }
}
