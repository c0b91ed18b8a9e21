#include "core/theme/focus_hold.h"

#include "core/widgets/kit_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

// A form as the screens build it: a field, the submit button, then a link
// below. The submit disables itself while its request runs.
TEST(FocusHoldTest, AButtonDisabledWhileItsRequestRunsGetsTheFocusBackWhenItFails) {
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

TEST(FocusHoldTest, AButtonEnabledAgainInTheSameTurnKeepsTheFocus) {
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

// The code field of a confirmation form and its button are both disabled
// while the code is checked; a refused code gives the keyboard back to the
// field it was typed in, not to the button and not to the next control.
TEST(FocusHoldTest, ARefusedCodeGivesTheKeyboardBackToItsField) {
    KitWindow kit;
    auto* column = new QVBoxLayout(&kit.window);
    auto* form = new QWidget;
    auto* formColumn = new QVBoxLayout(form);
    auto* code = new QLineEdit;
    auto* submit = new QPushButton(QStringLiteral("Change email"));
    formColumn->addWidget(code);
    formColumn->addWidget(submit);
    auto* resend = new QPushButton(QStringLiteral("Resend"));
    column->addWidget(form);
    column->addWidget(resend);
    const auto busy = [&](bool on) {
        code->setEnabled(!on);
        submit->setEnabled(!on);
    };
    QObject::connect(code, &QLineEdit::returnPressed, code, [&] { busy(true); });
    kit.show();
    QApplication::setActiveWindow(&kit.window);
    code->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(code, QStringLiteral("123456"));
    QTest::keyClick(code, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), resend);
    EXPECT_NE(QApplication::focusWidget(), submit);
    busy(false); // refused
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), code);
    EXPECT_EQ(code->text(), QStringLiteral("123456"));
}
