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
        auto* column = new QVBoxLayout(&kit.window);
        auto* field = new QLineEdit;
        column->addWidget(field);
        QAbstractButton* button = c.make();
        button->setFocusPolicy(Qt::StrongFocus);
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, button, [&clicks] { ++clicks; });
        column->addWidget(button);
        kit.show();
        QApplication::setActiveWindow(&kit.window);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button);

        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(clicks, c.pressedByReturn ? 2 : 0);

        // A held key presses once.
        QKeyEvent first(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), false);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QApplication::sendEvent(button, &first);
        QApplication::sendEvent(button, &repeat);
        QApplication::sendEvent(button, &repeat);
        EXPECT_EQ(clicks, c.pressedByReturn ? 3 : 0);

        button->setEnabled(false);
        QApplication::sendEvent(button, &first);
        EXPECT_EQ(clicks, c.pressedByReturn ? 3 : 0) << "a disabled button is not pressed";
    }
}

// A form as the screens build it: a field, the submit button, then a link
// below. The submit disables itself while its request runs.
TEST(ButtonRulesTest, AButtonDisabledWhileItsRequestRunsGetsTheFocusBackWhenItFails) {
    for (const bool userMovesOn : {false, true}) {
        SCOPED_TRACE(userMovesOn ? "the user moved on meanwhile" : "waiting for the answer");
        KitWindow kit;
        auto* column = new QVBoxLayout(&kit.window);
        auto* field = new QLineEdit;
        auto* form = new QWidget;
        auto* formColumn = new QVBoxLayout(form);
        auto* submit = new QPushButton(QStringLiteral("Change plan"));
        formColumn->addWidget(submit);
        auto* privacy = new QPushButton(QStringLiteral("Privacy"));
        column->addWidget(field);
        column->addWidget(form);
        column->addWidget(privacy);
        QObject::connect(submit, &QPushButton::clicked, submit, [submit] { submit->setEnabled(false); });
        kit.show();
        QApplication::setActiveWindow(&kit.window);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), submit);

        QTest::keyClick(submit, Qt::Key_Return);
        ASSERT_FALSE(submit->isEnabled());
        QApplication::processEvents();
        EXPECT_NE(QApplication::focusWidget(), privacy) << "the next control does not take it";
        EXPECT_EQ(QApplication::focusWidget(), form);
        if (userMovesOn) {
            field->setFocus(Qt::MouseFocusReason);
        }
        submit->setEnabled(true); // the request failed
        QApplication::processEvents();
        if (userMovesOn) {
            EXPECT_EQ(QApplication::focusWidget(), field);
            continue;
        }
        EXPECT_EQ(QApplication::focusWidget(), submit);
        QTest::keyClick(submit, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), privacy) << "Tab goes on from the button";
    }
}

TEST(ButtonRulesTest, AButtonEnabledAgainInTheSameTurnKeepsTheFocus) {
    KitWindow kit;
    auto* column = new QVBoxLayout(&kit.window);
    auto* submit = new QPushButton(QStringLiteral("Confirm"));
    auto* next = new QPushButton(QStringLiteral("Resend code"));
    column->addWidget(submit);
    column->addWidget(next);
    kit.show();
    QApplication::setActiveWindow(&kit.window);
    submit->setFocus(Qt::TabFocusReason);
    submit->setEnabled(false);
    submit->setEnabled(true); // refused at once, before the loop ran
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), submit);
}
