/*
 * Exercises the sign-in action button: what it shows while idle and busy, where its spinner
 * stands, how it fits a long label, and how much room it asks for. The tests that never show the
 * button rely on the setters updating text, icon and spinner at once. The tests about layout put
 * it in a kit window and process events, because a changed size hint reaches the layout as a
 * posted request and the new width then comes back through resizeEvent. Two tables also run other
 * button classes through the same checks, so those rows handle the button as a plain QPushButton.
 */
#include "features/auth/auth_action_button.h"

#include "core/constants/icon_glyphs.h"
#include "core/widgets/kit_test_support.h"
#include "features/auth/auth_prompt_link_button.h"
#include "features/consents/consent_page.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace velquin {
namespace {

// One row of the busy test. The label stays just in the row with a glyph, since there the spinner
// takes the glyph's place; spinnerSize is the side of the square in pixels.
struct BusyCase {
    const char* name;
    AuthActionButton::Kind kind;
    std::optional<char16_t> glyph;
    const char* variant;
    bool labelStaysWhileBusy;
    int spinnerSize;
};

// Finds the spinner as the first child widget of the button, which works as long as the button has
// no other child widget. A second one would need a search by type or name.
QWidget* spinnerOf(AuthActionButton& button) {
    return button.findChild<QWidget*>();
}

TEST(AuthActionButtonTest, BusyReplacesTheGlyphOrElseTheLabelAndKeepsTheName) {
    const BusyCase cases[] = {
        {"filled submit", AuthActionButton::Kind::filled, std::nullopt, "filled", false, 20},
        {"outlined with a glyph", AuthActionButton::Kind::outlined, icon_glyphs::google, "outlined", true,
         20},
        {"outlined without a glyph", AuthActionButton::Kind::outlined, std::nullopt, "outlined", false, 20},
        {"text action", AuthActionButton::Kind::text, std::nullopt, "text", false, 16},
    };
    for (const BusyCase& c : cases) {
        AuthActionButton button(c.kind, QStringLiteral("auth.test"), c.glyph);
        // The button is never shown, so this resize delivers no resizeEvent. It has to come before
        // setLabel, whose apply() then fits the label and places the spinner against a width of
        // 320.
        button.resize(320, 48);
        button.setLabel(QStringLiteral("Continue"));
        EXPECT_EQ(button.objectName(), QStringLiteral("auth.test")) << c.name;
        EXPECT_EQ(button.property("variant").toString(), QLatin1String(c.variant)) << c.name;
        EXPECT_EQ(button.icon().isNull(), !c.glyph) << c.name;
        ASSERT_NE(spinnerOf(button), nullptr) << c.name;
        // isHidden() reads the button's own hide and show calls. isVisible() would be false
        // throughout, because the parent is not on screen.
        EXPECT_TRUE(spinnerOf(button)->isHidden()) << c.name;

        button.setBusy(true);
        EXPECT_TRUE(button.isBusy()) << c.name;
        EXPECT_FALSE(spinnerOf(button)->isHidden()) << c.name;
        EXPECT_EQ(spinnerOf(button)->size(), QSize(c.spinnerSize, c.spinnerSize)) << c.name;
        EXPECT_EQ(button.text(), c.labelStaysWhileBusy ? QStringLiteral("Continue") : QString()) << c.name;
        // The icon goes away in the busy state even for the row with a glyph, or glyph and spinner
        // would be drawn together.
        EXPECT_TRUE(button.icon().isNull()) << c.name;
        EXPECT_EQ(button.accessibleName(), QStringLiteral("Continue")) << c.name;

        button.setBusy(false);
        EXPECT_TRUE(spinnerOf(button)->isHidden()) << c.name;
        EXPECT_EQ(button.text(), QStringLiteral("Continue")) << c.name;
        EXPECT_EQ(button.icon().isNull(), !c.glyph) << c.name;
    }
}

TEST(AuthActionButtonTest, TheSpinnerStandsWhereTheGlyphStoodInEitherDirection) {
    AuthActionButton plain(AuthActionButton::Kind::filled, QStringLiteral("auth.plain"));
    plain.resize(320, 48);
    plain.setLabel(QStringLiteral("Sign in"));
    plain.setBusy(true);
    // With a 20-pixel spinner the place is ((320 - 20) / 2, (48 - 20) / 2) = (150, 14). Its centre
    // and the button's both round to (159, 23), so the comparison can be exact.
    EXPECT_EQ(spinnerOf(plain)->geometry().center(), plain.rect().center()) << "no glyph: centred";

    AuthActionButton glyphed(AuthActionButton::Kind::outlined, QStringLiteral("auth.glyph"));
    glyphed.setGlyph(icon_glyphs::apple);
    glyphed.resize(320, 48);
    glyphed.setLabel(QStringLiteral("Continue with Apple"));
    glyphed.setBusy(true);
    // The spinner starts at half of what spinner, gap and label leave free, so its right edge
    // falls in the left half. Were it centred as in the case without a glyph, it would cross the
    // middle and fail here.
    EXPECT_LT(spinnerOf(glyphed)->geometry().right(), glyphed.width() / 2) << "before the label";
    // The direction changes while the button is already busy, so the spinner has to move from
    // changeEvent alone, without another setBusy or setLabel.
    glyphed.setLayoutDirection(Qt::RightToLeft);
    EXPECT_GT(spinnerOf(glyphed)->geometry().left(), glyphed.width() / 2) << "before it, right to left";
    EXPECT_EQ(glyphed.text(), QStringLiteral("Continue with Apple"));
}

TEST(AuthActionButtonTest, ALabelLongerThanTheButtonIsShortenedNotCut) {
    AuthActionButton button(AuthActionButton::Kind::text, QStringLiteral("auth.long"));
    const QString label = QStringLiteral("Use a backup code instead of the code from your phone");
    button.setLabel(label);
    const int whole = button.sizeHint().width();
    // The button must really be shown, since a hidden widget gets its resize event only when it
    // appears; this attribute keeps the window off the screen.
    button.setAttribute(Qt::WA_DontShowOnScreen);
    button.show();
    // At half the width, what is missing is taken off the label's own width: with a hint of 400
    // and a button of 200, the text has to fit in its full width less 200.
    button.resize(whole / 2, 48);
    QApplication::processEvents();
    // The checks below depend on this exact width, so the test stops if the window was given
    // another one.
    ASSERT_EQ(button.width(), whole / 2);
    EXPECT_NE(button.text(), label);
    EXPECT_TRUE(button.text().endsWith(QChar(0x2026)));
    EXPECT_LE(button.fontMetrics().horizontalAdvance(button.text()), whole / 2);
    EXPECT_EQ(button.accessibleName(), label) << "read out whole";
    EXPECT_EQ(button.toolTip(), label);
    // The hint is built from the stored label, not from the shortened text(). Otherwise a layout
    // would never give the room back once the label had been cut.
    EXPECT_EQ(button.sizeHint().width(), whole) << "it still asks for the whole label";
    button.resize(whole, 48);
    QApplication::processEvents();
    EXPECT_EQ(button.text(), label);
    // The button set this tip itself and remembers it in ownTip_, so it may clear it once nothing
    // is missing.
    EXPECT_TRUE(button.toolTip().isEmpty());
}

// A row may change the button in any order, but must leave it idle with the full label, because
// the checks after the loop's setup are shared.
struct PlacedCase {
    const char* name;
    AuthActionButton::Kind kind;
    std::optional<char16_t> glyph;
    // What the screen does once the button is on its page.
    std::function<void(AuthActionButton&)> after;
};

// Placed as the screens place their buttons: parentless, then centred in a
// bottom bar by its size hint, with the label coming once the page knows it.
TEST(AuthActionButtonTest, ACentredButtonShowsItsWholeLabelWhateverCameBefore) {
    // The lambdas in the table capture this by reference, so it has to outlive their calls.
    const QString label = QStringLiteral("Resume call task");
    const PlacedCase cases[] = {
        {"label set after it was laid out empty", AuthActionButton::Kind::filled, icon_glyphs::play,
         [&](AuthActionButton& b) { b.setLabel(label); }},
        {"text button with a glyph", AuthActionButton::Kind::text, icon_glyphs::phone,
         [&](AuthActionButton& b) { b.setLabel(label); }},
        {"busy while laid out, then done", AuthActionButton::Kind::filled, std::nullopt,
         [&](AuthActionButton& b) {
             b.setBusy(true);
             // Lets the layout settle on the busy, unlabelled button, so the label arrives at a
             // width that was chosen without it.
             QApplication::processEvents();
             b.setLabel(label);
             QApplication::processEvents();
             // While busy without a glyph the text is empty; this call is what brings the stored
             // label back.
             b.setBusy(false);
         }},
        {"a short label first, then a longer one", AuthActionButton::Kind::filled, std::nullopt,
         [&](AuthActionButton& b) {
             b.setLabel(QStringLiteral("Save"));
             QApplication::processEvents();
             // This label is first fitted to the width left by "Save" and can be shortened for a
             // moment. The posted layout pass then widens the button, and resizeEvent fits the
             // label again.
             b.setLabel(label);
         }},
    };
    for (const PlacedCase& c : cases) {
        SCOPED_TRACE(c.name);
        kit_testing::KitWindow kit(Brightness::light, Qt::LeftToRight, 1024);
        auto* button = new AuthActionButton(c.kind, QStringLiteral("placed"), c.glyph);
        auto* column = new QVBoxLayout(&kit.window);
        column->addStretch();
        // The alignment makes the layout use the button's size hint as its width instead of
        // stretching it across the window, so a wrong hint shows up as a cut label.
        column->addWidget(button, 0, Qt::AlignHCenter);
        kit.show();
        c.after(*button);
        QApplication::processEvents();

        EXPECT_EQ(button->text(), label);
        EXPECT_GE(button->width(), button->sizeHint().width());
        // Guards against a hint that is itself too small, which the comparison above would accept.
        EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance(label));
        EXPECT_TRUE(button->toolTip().isEmpty()) << "nothing is shortened";
        const int text = button->fontMetrics().horizontalAdvance(label);
        // Ink is a little narrower than the advance, which includes the space beside the letters,
        // hence nine tenths: an advance of 100 needs a span of at least 90.
        EXPECT_GE(kit_testing::labelInkSpan(kit.shot(button)), text * 9 / 10) << "the label is painted whole";
    }
}

TEST(AuthActionButtonTest, AToolTipTheScreenSetOutlivesBusyAndLabelChanges) {
    kit_testing::KitWindow kit;
    auto* button =
        new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("tip"), icon_glyphs::phone);
    auto* column = new QVBoxLayout(&kit.window);
    column->addWidget(button, 0, Qt::AlignHCenter);
    kit.show();
    button->setLabel(QStringLiteral("Call yourself to test"));
    button->setToolTip(QStringLiteral("Call yourself to test"));
    // These three calls each reach showLabel, the last one too although its label is unchanged,
    // because setLabel calls apply() either way.
    button->setBusy(true);
    button->setBusy(false);
    button->setLabel(QStringLiteral("Call yourself to test"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Call yourself to test"));
}

struct ReturnCase {
    const char* name;
    std::function<QPushButton*()> make;
};

// Return and Enter press every button class of the features, on a page.
TEST(AuthActionButtonTest, ReturnAndEnterPressAFocusedButtonOfEveryKind) {
    const ReturnCase cases[] = {
        {"action button",
         [] {
             auto* b = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("save"));
             b->setLabel(QStringLiteral("Save"));
             return b;
         }},
        {"prompt and link",
         [] {
             auto* b = new AuthPromptLinkButton(QStringLiteral("link"));
             b->setTexts(QStringLiteral("No account? "), QStringLiteral("Sign up"));
             // Puts the button in the Tab order whatever focus policy the style gives push
             // buttons.
             b->setFocusPolicy(Qt::StrongFocus);
             return static_cast<QPushButton*>(b);
         }},
        {"busy button", [] { return static_cast<QPushButton*>(new BusyButton(QStringLiteral("Agree"))); }},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        kit_testing::KitWindow kit;
        QPushButton* button = c.make();
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, button, [&clicks] { ++clicks; });
        kit_testing::tabToControlOnPage(kit, button);
        // The keys below are sent straight to the button, so without this check they would say
        // nothing about focus.
        ASSERT_EQ(QApplication::focusWidget(), button);
        // Return and the keypad's Enter are separate keys in Qt, so each is pressed once, then
        // Space. A key that is ignored, or one that clicks twice, changes the total of three.
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(clicks, 3);
    }
}

// The busy function casts back to the class that make created. static_cast does not check this, so
// both functions of a row must name the same class.
struct BusyHoldCase {
    const char* name;
    std::function<QPushButton*()> make;
    std::function<void(QPushButton*, bool)> busy;
};

TEST(AuthActionButtonTest, ABusyButtonKeepsTheRoomOfItsLabel) {
    const BusyHoldCase cases[] = {
        {"action button",
         [] {
             auto* b = new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("save"));
             b->setLabel(QStringLiteral("Accept and continue"));
             return static_cast<QPushButton*>(b);
         },
         [](QPushButton* b, bool on) { static_cast<AuthActionButton*>(b)->setBusy(on); }},
        {"busy button",
         [] { return static_cast<QPushButton*>(new BusyButton(QStringLiteral("Accept and continue"))); },
         [](QPushButton* b, bool on) { static_cast<BusyButton*>(b)->setBusy(on); }},
    };
    for (const BusyHoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        kit_testing::KitWindow kit;
        QPushButton* button = c.make();
        auto* column = new QVBoxLayout(&kit.window);
        column->addWidget(button, 0, Qt::AlignHCenter);
        kit.show();
        const int idle = button->width();
        // Makes sure the reference width holds the label, since the later checks compare with it
        // alone.
        EXPECT_GT(idle, button->fontMetrics().horizontalAdvance(QStringLiteral("Accept and continue")));
        c.busy(button, true);
        QApplication::processEvents();
        EXPECT_EQ(button->width(), idle) << "the spinner does not shrink it";
        c.busy(button, false);
        // AuthActionButton's setBusy leaves the enabled state alone, so for that row this line
        // changes nothing.
        button->setEnabled(true);
        QApplication::processEvents();
        EXPECT_EQ(button->width(), idle);
        EXPECT_EQ(button->text(), QStringLiteral("Accept and continue"));
    }
}

} // namespace
} // namespace velquin
