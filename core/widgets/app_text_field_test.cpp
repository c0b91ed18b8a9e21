/*
 * Drives real text fields in a shown window, by key events, clicks and controller updates, then
 * checks editor text, button visibility, geometry and painted pixels. A fixture holds the themed,
 * localized window, and a field placed in its column takes part in real layout. Much of the
 * field's work happens on later turns of the event loop, so the tests process events or wait on a
 * condition before they measure. Pixel checks compare against a ground colour sampled from the
 * same picture or blended from the theme, which lets the same code run in light and dark.
 */
#include "core/widgets/app_text_field.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_theme.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/painted_ink.h"
#include "tools/testing/test_support.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// GoogleTest builds a new fixture for every test and parameter, so window, column and any field
// still parented to the window start afresh and end with that run.
class AppTextFieldTest : public ::testing::TestWithParam<Brightness> {
protected:
    // Theme, metrics and localization are put on the window before any field exists, so a field
    // built with this window as parent can find them from its first moment. The tooltip checks
    // further down rely on the English texts of the default locale.
    AppTextFieldTest() {
        window.resize(420, 600);
        AppTheme::apply(&window, AppTheme::forBrightness(GetParam()));
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        column = new QVBoxLayout(&window);
        window.show();
    }
    // Takes the options by value and moves them into the field, which the window then owns.
    // Processing events before returning delivers the pending layout requests, so callers can read
    // geometry and visibility at once.
    AppTextField* add(AppTextFieldOptions options) {
        auto* field = new AppTextField(std::move(options), &window);
        column->addWidget(field);
        field->show();
        QApplication::processEvents();
        return field;
    }
    // A failed ASSERT here returns from this helper only: the failure is recorded, but the calling
    // test goes on.
    void focusWindow() {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // False covers both a button that was not built and one that is hidden. isVisible also needs
    // every ancestor to be visible, so the window must be shown for a true result.
    static bool shown(const AppTextField* f, const char* name) {
        auto* w = f->findChild<QWidget*>(QString::fromLatin1(name));
        return w && w->isVisible();
    }
    // The outline's left edge, read from the window.
    QRgb outlinePixel(AppTextField* field) {
        // Focus or error changes made just before may still have layout or paint work queued; it
        // is delivered before the picture is taken.
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        // The box is in the decorator's coordinates while the picture is the window's, hence the
        // mapping. Half way down the left edge avoids the rounded corners and the floating label.
        const QRect box = field->decorator()->box();
        return image.pixelColor(field->decorator()->mapTo(&window, QPoint(box.left(), box.center().y())))
            .rgb();
    }
    // A role as it reads over the window's background.
    QRgb onWindow(const QColor& role) const {
        // Theme roles may be translucent, but a grabbed pixel is already blended, so the expected
        // colour has to be blended the same way. A channel of 200 at alpha 0.5 over 100 gives 200
        // * 0.5 + 100 * 0.5 = 150.
        const QColor under = window.palette().color(QPalette::Window);
        const double a = role.alphaF();
        const auto mix = [a](int t, int u) { return qRound(t * a + u * (1 - a)); };
        return qRgb(mix(role.red(), under.red()), mix(role.green(), under.green()),
                    mix(role.blue(), under.blue()));
    }
    // Allows one step per channel for rounding in the blend: 120 matches 121 but not 122. Alpha is
    // not compared.
    static bool near(QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
               std::abs(qBlue(a) - qBlue(b)) <= 1;
    }
    const AppColors& colors() const { return *AppTheme::forBrightness(GetParam()).colors; }

    QWidget window;
    QVBoxLayout* column = nullptr;
};

// Runs once for each kind of editor, since QLineEdit has a length limit of its own and
// QPlainTextEdit has none. After "abc" there is room for two more, so of "defgh" only "de" gets
// in.
TEST_P(AppTextFieldTest, InputBeyondTheLimitIsRefusedAndWhatWasTypedStays) {
    for (const int lines : {1, 3}) {
        AppTextField* field = add({.label = QStringLiteral("Name"), .maxLines = lines, .maxLength = 5});
        QWidget* editor = field->editor();
        // One line must give a QLineEdit and three a QPlainTextEdit; the branches below
        // dereference whichever one this promises.
        ASSERT_EQ(lines == 1, field->lineEdit() != nullptr);
        QTest::keyClicks(editor, QStringLiteral("abc"));
        QTest::keyClicks(editor, QStringLiteral("defgh"));
        EXPECT_EQ(field->text(), QStringLiteral("abcde")) << lines;
        // Typing in the middle of a full field changes nothing.
        if (field->lineEdit()) {
            field->lineEdit()->setCursorPosition(2);
        } else {
            // textCursor() returns a copy, so moving it has no effect on the editor until it is
            // set back.
            QTextCursor c = field->plainTextEdit()->textCursor();
            c.setPosition(2);
            field->plainTextEdit()->setTextCursor(c);
        }
        // Inserting first and cutting afterwards would give "abXcd" and lose the "e". An unchanged
        // "abcde" shows that the key itself is refused.
        QTest::keyClicks(editor, QStringLiteral("X"));
        EXPECT_EQ(field->text(), QStringLiteral("abcde")) << lines;
        delete field;
    }
}

TEST_P(AppTextFieldTest, FocusCursorAndTextSurviveUpdatesAndRebuilds) {
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus check below needs this first.
    focusWindow();
    // The controllers belong to the test, not to the fields, which is why "hello" outlives the
    // deletion of the first field.
    AppTextController name, city;
    AppTextField* first = add({.label = QStringLiteral("Name"), .controller = &name});
    AppTextField* second = add({.label = QStringLiteral("City"), .controller = &city});
    first->setFocus();
    QTest::keyClicks(first->lineEdit(), QStringLiteral("hello"));
    // QLineEdit::setText would move the cursor to the end, position 5. Parking it at 2 makes any
    // needless rewrite of the editor visible.
    first->lineEdit()->setCursorPosition(2);
    // The screen updates another field, then this one with what it holds, then its error.
    city.setText(QStringLiteral("Berlin"));
    // Typing has already carried "hello" into the controller, so this restates the same text and
    // must leave the editor alone.
    name.setText(QStringLiteral("hello"));
    first->setError(QStringLiteral("Too short"));
    EXPECT_EQ(second->lineEdit()->text(), QStringLiteral("Berlin"));
    EXPECT_EQ(QApplication::focusWidget(), first->lineEdit());
    EXPECT_EQ(first->lineEdit()->cursorPosition(), 2);
    // A rebuilt field on the same controller shows what was typed.
    delete first;
    AppTextField* rebuilt = add({.label = QStringLiteral("Name"), .controller = &name});
    EXPECT_EQ(rebuilt->lineEdit()->text(), QStringLiteral("hello"));
    // A field moved to another controller stops following the first.
    rebuilt->setController(&city);
    // The new controller's text is taken over at the switch itself, without waiting for its next
    // change.
    EXPECT_EQ(rebuilt->text(), QStringLiteral("Berlin"));
    name.setText(QStringLiteral("other"));
    EXPECT_EQ(rebuilt->lineEdit()->text(), QStringLiteral("Berlin"));
}

// The button needs both text and an enabled field: it is absent when empty, appears with the first
// letter, goes while disabled with "a" still there, and goes again once the click has emptied the
// field.
TEST_P(AppTextFieldTest, TheClearButtonFollowsTextAndEnabledAndReportsOnce) {
    QStringList changes;
    AppTextField* field =
        add({.label = QStringLiteral("Search"), .clearable = true, .onChanged = [&](const QString& t) {
                 changes << t;
             }});
    EXPECT_FALSE(shown(field, "appFieldClear"));
    QTest::keyClicks(field->lineEdit(), QStringLiteral("a"));
    ASSERT_TRUE(shown(field, "appFieldClear"));
    // The tooltip contains the field's label, so several clearable fields on one screen can be
    // told apart.
    EXPECT_EQ(field->findChild<QToolButton*>(QStringLiteral("appFieldClear"))->toolTip(),
              QStringLiteral("Clear Search"));
    field->setEnabledField(false);
    EXPECT_FALSE(shown(field, "appFieldClear"));
    field->setEnabledField(true);
    // Drops the report made by typing "a", so that the list holds only what the click causes.
    changes.clear();
    field->findChild<QToolButton*>(QStringLiteral("appFieldClear"))->click();
    EXPECT_EQ(field->text(), QString());
    // The expected list has one entry, an empty string. No report would give an empty list and a
    // doubled one two entries; both fail.
    EXPECT_EQ(changes, QStringList{QString()});
    EXPECT_FALSE(shown(field, "appFieldClear"));
}

// Five lines are asked for, yet a single-line editor must come out: echo modes, which mask the
// text, exist on QLineEdit and not on QPlainTextEdit.
TEST_P(AppTextFieldTest, ObscureFieldsHaveOneLineAndTheEyeUnlessASuffixIsGiven) {
    AppTextField* password = add({.label = QStringLiteral("Password"), .obscure = true, .maxLines = 5});
    ASSERT_NE(password->lineEdit(), nullptr);
    EXPECT_EQ(password->lineEdit()->echoMode(), QLineEdit::Password);
    auto* eye = password->findChild<QToolButton*>(QStringLiteral("appFieldEye"));
    ASSERT_TRUE(eye && eye->isVisible());
    // The tooltip tells what the next click will do, not the present state, so it turns to "Hide
    // password" once the text is readable.
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Show password"));
    eye->click();
    EXPECT_EQ(password->lineEdit()->echoMode(), QLineEdit::Normal);
    // Both eyes are drawn from the installed icon font.
    const QRawFont font(icon_glyphs::kFontPath, 16);
    EXPECT_TRUE(font.supportsCharacter(QChar(icon_glyphs::eye)));
    EXPECT_TRUE(font.supportsCharacter(QChar(icon_glyphs::eyeOff)));
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Hide password"));

    // Created without a parent; handing it over as the suffix puts it inside the field, where the
    // lookup by name finds it.
    auto* own = new QToolButton;
    own->setObjectName(QStringLiteral("own"));
    AppTextField* withSuffix = add({.label = QStringLiteral("PIN"), .obscure = true, .suffix = own});
    EXPECT_TRUE(shown(withSuffix, "own"));
    // With a suffix given the eye is not built at all, rather than built and hidden. The text
    // stays masked all the same.
    EXPECT_EQ(withSuffix->findChild<QToolButton*>(QStringLiteral("appFieldEye")), nullptr);
    EXPECT_TRUE(withSuffix->textHidden());
    EXPECT_EQ(withSuffix->lineEdit()->echoMode(), QLineEdit::Password);
}

// A trailing action ("Done") stands inside the box after the eye, in
// either direction; the text runs clear of both.
TEST_P(AppTextFieldTest, ATrailingActionIsPaintedInsideTheBoxBesideTheEye) {
    // Both directions use one body. The direction is set on the window before the field is added,
    // and child widgets without a direction of their own inherit it.
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(dir == Qt::RightToLeft ? "rtl" : "ltr");
        window.setLayoutDirection(dir);
        auto* done = new QToolButton;
        done->setText(QStringLiteral("Done"));
        done->setToolButtonStyle(Qt::ToolButtonTextOnly);
        AppTextField* field =
            add({.label = QStringLiteral("Password"), .obscure = true, .trailingAction = done});
        auto* eye = field->findChild<QToolButton*>(QStringLiteral("appFieldEye"));
        ASSERT_TRUE(eye && eye->isVisible());
        ASSERT_TRUE(done->isVisible());
        // Box, buttons and editor are all brought into window coordinates, since their own
        // positions are relative to different parents and could not be compared.
        const QRect box(field->decorator()->mapTo(&window, field->decorator()->box().topLeft()),
                        field->decorator()->box().size());
        const QRect doneAt(done->mapTo(&window, QPoint(0, 0)), done->size());
        const QRect eyeAt(eye->mapTo(&window, QPoint(0, 0)), eye->size());
        EXPECT_TRUE(box.contains(doneAt)) << "Done is inside the field";
        EXPECT_TRUE(box.contains(eyeAt));
        EXPECT_FALSE(doneAt.intersects(eyeAt));
        // Done is the outermost part at the end.
        EXPECT_EQ(dir == Qt::RightToLeft, doneAt.center().x() < eyeAt.center().x());
        const QRect editorAt(field->lineEdit()->mapTo(&window, QPoint(0, 0)), field->lineEdit()->size());
        EXPECT_FALSE(editorAt.intersects(doneAt));
        // Its label is painted there.
        const QImage image = window.grab().toImage();
        // The inset of four pixels keeps the button's edge out of the measure, so the contrast
        // comes from the label.
        EXPECT_GT(testing::paintedInk(image, doneAt.adjusted(4, 4, -4, -4)).contrast, 3.0);
        delete field;
    }
}

// Walks one field through rest, focus, error and disabled. The outline is 1 wide at rest and 2
// with focus or an error.
TEST_P(AppTextFieldTest, OutlineFollowsStateAndTheErrorWrapsAfterThreeLines) {
    focusWindow();
    AppTextField* field = add({.label = QStringLiteral("Email")});
    AppTextField* other = add({.label = QStringLiteral("Other")});
    EXPECT_TRUE(near(outlinePixel(field), onWindow(colors().textTertiary)))
        << std::hex << outlinePixel(field);
    EXPECT_EQ(field->decorator()->outlineWidth(), 1);
    field->setFocus();
    EXPECT_TRUE(near(outlinePixel(field), onWindow(colors().tint))) << std::hex << outlinePixel(field);
    EXPECT_EQ(field->decorator()->outlineWidth(), 2);
    // Focus moves away first, so the thick outline checked next comes from the error and not from
    // focus.
    other->setFocus();
    // 29 characters twelve times make 348, far more than three lines hold at this window width.
    // The label must keep the whole text while its height stays within three line spacings.
    const QString longError = QStringLiteral("This address cannot be used. ").repeated(12);
    field->setError(longError);
    EXPECT_TRUE(near(outlinePixel(field), onWindow(colors().error))) << std::hex << outlinePixel(field);
    EXPECT_EQ(field->decorator()->outlineWidth(), 2);
    QLabel* error = field->decorator()->supportingLabel();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), longError);
    EXPECT_EQ(error->palette().color(QPalette::WindowText), colors().errorForeground);
    EXPECT_LE(error->height(), QFontMetrics(error->font()).lineSpacing() * 3);
    // Disabled wins over the error: the error is still set, yet the outline goes to the plain
    // border colour.
    field->setEnabledField(false);
    EXPECT_EQ(field->decorator()->outlineColor(), colors().border);
}

// A page that restates every field's error on each change must not be laid
// out again for fields whose texts stayed the same.
TEST_P(AppTextFieldTest, RestatingTheSameErrorOrHelperLeavesThePageLayoutAlone) {
    AppTextField* field = add({.label = QStringLiteral("Name")});
    field->setError(QStringLiteral("Required"));
    field->setSupportingText(QStringLiteral("Shown to callers"));
    // Delivers the layout requests caused by the first texts, so they are not counted below.
    QApplication::processEvents();
    // Counts the LayoutRequest events that reach the window; the comparison adds 1 or 0. Returning
    // false passes each event on, so layout still works while being watched.
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            count += e->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    window.installEventFilter(&requests);
    field->setError(QStringLiteral("Required"));
    field->setSupportingText(QStringLiteral("Shown to callers"));
    QApplication::processEvents();
    EXPECT_EQ(requests.count, 0);
    // The counter-check: a real change must ask for layout. Without it, a filter that saw nothing
    // would let the zero above pass.
    field->setError(std::nullopt);
    QApplication::processEvents();
    EXPECT_GT(requests.count, 0);
    EXPECT_EQ(field->decorator()->decoration().error, std::nullopt);
    window.removeEventFilter(&requests);
}

TEST_P(AppTextFieldTest, APhoneFieldReadsLeftToRightInsideRightToLeftText) {
    window.setLayoutDirection(Qt::RightToLeft);
    AppTextField* phone = add({.label = QStringLiteral("Phone"),
                               .hint = QStringLiteral("+49 151"),
                               .keyboardType = AppKeyboardType::phone});
    AppTextField* name = add({.label = QStringLiteral("Name")});
    // Direction and alignment are separate: the number is entered left to right but sits at the
    // right edge with the other fields. Because the editor itself is left to right, AlignRight is
    // not mirrored and means the real right.
    EXPECT_EQ(phone->lineEdit()->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(phone->lineEdit()->alignment() & Qt::AlignRight);
    // A field of the default kind follows the window, which shows that the phone field's direction
    // comes from its keyboard type.
    EXPECT_EQ(name->lineEdit()->layoutDirection(), Qt::RightToLeft);
}

TEST_P(AppTextFieldTest, TheControllerHoldsWhatTheFieldShowsBeyondTheLimit) {
    for (const int lines : {1, 3}) {
        SCOPED_TRACE(lines);
        AppTextController controller(QStringLiteral("abcdefgh"));
        // Stays empty until the callback runs, so "not submitted" differs from "submitted an empty
        // text".
        std::optional<QString> submitted;
        AppTextField* field = add({.label = QStringLiteral("Code"),
                                   .controller = &controller,
                                   .maxLines = lines,
                                   .maxLength = 5,
                                   .onSubmitted = [&submitted](const QString& t) { submitted = t; }});
        // Reads the editor directly instead of field->text(), so the controller is compared with
        // what is on screen.
        const auto shown = [field] {
            return field->lineEdit() ? field->lineEdit()->text() : field->plainTextEdit()->toPlainText();
        };
        EXPECT_EQ(shown(), QStringLiteral("abcde"));
        EXPECT_EQ(controller.text(), shown()) << "given at creation";
        controller.setText(QStringLiteral("0123456789"));
        EXPECT_EQ(shown(), QStringLiteral("01234"));
        EXPECT_EQ(controller.text(), shown()) << "set later";
        // A character of two code units at the limit is left out whole.
        controller.setText(QStringLiteral("abcd") + QString::fromUtf8("\xF0\x9F\x98\x80"));
        // Four letters and a character of two UTF-16 units make 6, one over the limit. A plain cut
        // at 5 would leave half a surrogate pair, so the result has 4 units, below the limit.
        EXPECT_EQ(shown(), QStringLiteral("abcd"));
        EXPECT_EQ(controller.text(), QStringLiteral("abcd"));
        if (field->lineEdit()) {
            QTest::keyClick(field->lineEdit(), Qt::Key_Return);
            ASSERT_TRUE(submitted);
            EXPECT_EQ(*submitted, controller.text()) << "what is submitted is what is shown";
        }
        // The field goes before the controller it follows, which ends with this pass of the loop.
        delete field;
    }
}

TEST_P(AppTextFieldTest, AMultiLineFieldStartsItsTextAtTheRightInRightToLeft) {
    window.setLayoutDirection(Qt::RightToLeft);
    // Digits and Latin letters first: guessing the direction from the text
    // would put it at the left.
    AppTextField* field = add({.label = QStringLiteral("Notes"), .maxLines = 3});
    // No controller was passed in, so this is the one the field owns.
    field->controller()->setText(QStringLiteral("12 abc"));
    QApplication::processEvents();
    QWidget* viewport = field->plainTextEdit()->viewport();
    const QImage image = viewport->grab().toImage();
    // The middle of the bottom row serves as background: one short line at the top of a three-line
    // editor does not reach it.
    const QColor ground = image.pixelColor(image.width() / 2, image.height() - 1);
    // The start values lie outside the picture and mean "no ink yet"; right still at -1 afterwards
    // fails the first check below.
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The absolute difference works for dark text on light and light on dark. The
            // threshold leaves out faint smoothing at the edges of letters.
            if (std::abs(c.lightness() - ground.lightness()) > 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(right, 0) << "the text was drawn";
    EXPECT_GT(left, image.width() / 2) << "the text sits at the right";
    EXPECT_GE(right, image.width() - 6);
}

// A field of one to five lines (a title) opens as tall as its text and
// grows as it is typed, up to five lines; without a least number of lines
// it keeps its most. Built unplaced and given its text first, as a sheet does.
TEST_P(AppTextFieldTest, AFieldOfOneToFiveLinesShowsItsWholeTextUpToFiveLines) {
    // Built without add(), because add() places and shows the field before any text could be set.
    // Here the text arrives while the final width is still unknown, so the height must be fitted
    // again after placement.
    auto* title = new AppTextField({.label = QStringLiteral("Title"), .maxLines = 5, .minLines = 1});
    title->controller()->setText(
        QStringLiteral("Remind the Friday group of their fasting blood tests and ask each "
                       "of them to bring the signed form"));
    column->addWidget(title);
    AppTextField* notes = add({.label = QStringLiteral("Notes"), .maxLines = 3});
    title->show();
    QApplication::processEvents();
    QPlainTextEdit* editor = title->plainTextEdit();
    const int line = QFontMetrics(editor->font()).lineSpacing();
    // The outline goes round all its lines, and the field below starts under it.
    const auto inBox = [&] {
        // The editor must be a direct child of the decorator, because its geometry is compared
        // with the box, which is in the decorator's coordinates. The last condition compares
        // siblings in the window's column.
        return editor->parentWidget() == title->decorator() &&
               title->decorator()->box().contains(editor->geometry()) &&
               title->rect().contains(title->decorator()->geometry()) &&
               title->decorator()->box().bottom() < title->decorator()->height() &&
               notes->geometry().top() > title->geometry().bottom();
    };
    // The fit to a new width comes on a later turn and the column follows after it, so the
    // condition is polled instead of checked once.
    EXPECT_TRUE(velquin::testing::waitUntil([&] { return editor->height() >= 2 * line && inBox(); }))
        << "the text wraps at this width";
    EXPECT_EQ(editor->verticalScrollBar()->maximum(), 0) << "every line of it is shown";
    // Narrower, the text takes more lines: the field fits its new width on
    // the next turn, and its column after it.
    const int wide = editor->height();
    // Going from 420 to 260 makes the same text wrap into more lines, so only the width can cause
    // the growth.
    window.resize(260, 600);
    EXPECT_TRUE(velquin::testing::waitUntil([&] { return editor->height() > wide && inBox(); }));
    EXPECT_EQ(editor->verticalScrollBar()->maximum(), 0);
    window.resize(420, 600);
    QApplication::processEvents();

    title->controller()->setText(QString());
    QApplication::processEvents();
    // Less than two line spacings, rather than exactly one, leaves room for the editor's margins.
    EXPECT_LT(editor->height(), 2 * line) << "an empty title is one line";

    QTest::keyClicks(editor, QStringLiteral("one"));
    // "one" and these six make seven lines, two more than the field may show. The height must then
    // lie between five and six line spacings, with the scroll bar in use.
    for (const char* next : {"two", "three", "four", "five", "six", "seven"}) {
        // Return is sent with Shift so that it enters a line break.
        QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(editor, QString::fromLatin1(next));
    }
    QApplication::processEvents();
    EXPECT_GE(editor->height(), 5 * line);
    EXPECT_LT(editor->height(), 6 * line) << "five lines at most";
    EXPECT_GT(editor->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
    EXPECT_TRUE(velquin::testing::waitUntil(inBox));

    // Without minLines the height is fixed at maxLines: five lines of text must leave this
    // three-line editor exactly as tall as it was when empty.
    const int notesHeight = notes->plainTextEdit()->height();
    EXPECT_GE(notesHeight, 3 * line);
    notes->controller()->setText(QStringLiteral("a\nb\nc\nd\ne"));
    QApplication::processEvents();
    EXPECT_EQ(notes->plainTextEdit()->height(), notesHeight) << "three lines, whatever its text";
}

TEST_P(AppTextFieldTest, LabelEditorAndSupportingTextFollowTheTextScale) {
    AppTextField* field =
        add({.label = QStringLiteral("Name"), .supportingText = QStringLiteral("Shown to callers")});
    AppTextField* multi = add({.label = QStringLiteral("Notes"), .maxLines = 3});
    // QFontInfo reports the pixel size really in use, whereas QFont::pixelSize() is -1 for a font
    // set in points.
    const int editorBefore = QFontInfo(field->editor()->font()).pixelSize();
    const int supportingBefore = QFontInfo(field->decorator()->supportingLabel()->font()).pixelSize();
    const int heightBefore = field->heightForWidth(400);
    const int multiBefore = multi->plainTextEdit()->height();
    // Starts from the window's current data so that the text scale is the only thing that changes
    // for the fields already on screen.
    MediaData twice = MediaData::of(&window);
    twice.textScale = 2;
    MediaScope::publish(&window, twice);
    QApplication::processEvents();
    // One pixel of rounding is allowed: 16 before must come out between 31 and 33.
    EXPECT_NEAR(QFontInfo(field->editor()->font()).pixelSize(), 2 * editorBefore, 1);
    EXPECT_NEAR(QFontInfo(field->decorator()->supportingLabel()->font()).pixelSize(), 2 * supportingBefore,
                1);
    // Both heights are asked for at the same width of 400, so the difference is due to the text
    // scale.
    EXPECT_GT(field->heightForWidth(400), heightBefore + editorBefore) << "a taller box and supporting line";
    // Doubling adds about one old text size to each of three lines; asking for more than two
    // leaves slack for rounding.
    EXPECT_GT(multi->plainTextEdit()->height(), multiBefore + 2 * editorBefore) << "three taller lines";
}

// The vertical middle of what differs from the ground inside r.
double inkMiddle(const QImage& image, const QRect& r, const QColor& ground) {
    // Keeps the first and the last row with ink, so ink in rows 10 to 19 gives 14.5. One hit
    // settles a row, hence the break. A blank area returns -1000, far from any real row, so it
    // cannot pass as level with something drawn.
    int top = -1, bottom = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) > 50) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
        }
    }
    return top < 0 ? -1000 : (top + bottom) / 2.0;
}

TEST_P(AppTextFieldTest, EndButtonsSitLevelWithTheText) {
    // The buttons' icons read their role from the application's theme.
    AppTheme::applyToApplication(AppTheme::forBrightness(GetParam()));
    AppTextField* clearable = add({.label = QStringLiteral("Search"), .clearable = true});
    AppTextField* password = add({.label = QStringLiteral("Password"), .obscure = true});
    // Capital H fills the height from baseline to cap line and has no descender, so the middle of
    // its ink is the middle of the capitals.
    clearable->controller()->setText(QStringLiteral("HHHH"));
    password->controller()->setText(QStringLiteral("HHHH"));
    // The cast holds because no suffix or trailing action was given, which makes the decoration's
    // suffix the eye button. Dots would sit at another height than letters.
    static_cast<QToolButton*>(password->decorator()->decoration().suffix.data())->click(); // shown, not dots
    for (AppTextField* field : {clearable, password}) {
        QApplication::processEvents();
        AppInputDecorator* d = field->decorator();
        const QImage image = d->grab().toImage();
        // Three pixels below the box's top edge is inside the outline, even at its wider 2, and
        // above the text.
        const QColor ground = image.pixelColor(d->box().center().x(), d->box().top() + 3);
        QWidget* button = d->decoration().suffix;
        ASSERT_NE(button, nullptr);
        // The last 40 pixels at the right are left out, so that only the letters at the start are
        // measured and nothing near the end button.
        const double text = inkMiddle(image, field->editor()->geometry().adjusted(0, 0, -40, 0), ground);
        // The icon's own column: the box's rounded corner reaches into the button's edges.
        const QRect column(button->geometry().center().x() - 10, button->y(), 20, button->height());
        const double icon = inkMiddle(image, column, ground);
        EXPECT_NEAR(icon, text, 1.5) << d->decoration().label.toStdString();
    }
}

// A search field has a hint and no label: a reader hears the hint, from
// before the field has a window on, through later decorations and rewording.
TEST_P(AppTextFieldTest, AFieldWithoutALabelIsNamedByItsHint) {
    AppTextFieldOptions options;
    options.hint = QStringLiteral("Search servers");
    // No parent and no window yet: the first check needs the name to be set during construction.
    auto* search = new AppTextField(options);
    // Asks the accessibility interface again on every call, so each check sees the current name;
    // an editor without an interface reads as empty and fails.
    const auto name = [search] {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(search->editor());
        return node ? node->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(name(), QStringLiteral("Search servers"));
    column->addWidget(search);
    QApplication::processEvents();
    EXPECT_EQ(name(), QStringLiteral("Search servers"));
    // A screen that puts a button in the field through its decoration.
    AppInputDecoration d = search->decorator()->decoration();
    d.suffix = new QToolButton;
    // The whole decoration is replaced, not just the suffix, so the name must survive a full
    // update of the decorator.
    search->decorator()->setDecoration(std::move(d));
    EXPECT_EQ(name(), QStringLiteral("Search servers"));
    search->setHint(QStringLiteral("Server suchen"));
    EXPECT_EQ(name(), QStringLiteral("Server suchen"));
    // A label, once there is one, names the field.
    search->setLabel(QStringLiteral("Server"));
    EXPECT_EQ(name(), QStringLiteral("Server"));
}

// The plain-text layout counts a few pixels past a line that fills the
// editor; a mirrored editor took them for a scroll and cut the line's first
// letter at the left. At every width the lines end at the right edge.
TEST_P(AppTextFieldTest, AWrappedLatinTitleInRightToLeftKeepsItsLinesWhole) {
    window.setLayoutDirection(Qt::RightToLeft);
    auto* title = new AppTextField({.label = QStringLiteral("Title"), .maxLines = 5, .minLines = 1});
    title->controller()->setText(QStringLiteral("Remind the Friday group of their fasting blood tests"));
    column->addWidget(title);
    title->show();
    QPlainTextEdit* editor = title->plainTextEdit();
    const int line = QFontMetrics(editor->font()).lineSpacing();
    // Steps through 34 widths, 380 to 479. The words wrap at different places and leave a
    // different remainder each time, and the few pixels of excess show only at some widths.
    for (int width = 380; width < 480; width += 3) {
        window.resize(width, 600);
        // The resize, the fit to the new width and the layout that follows can each queue more
        // work, so one round may not settle the picture.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        const QImage image = editor->viewport()->grab().toImage();
        const QColor ground = image.pixelColor(image.width() / 2, image.height() - 1);
        int right = -1;
        // Scans the rows of the first line only, as a later line could reach the edge and hide a
        // shifted first one. The min keeps the scan inside a picture shorter than a line.
        for (int y = 0; y < std::min(line, image.height()); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) > 60)
                    right = std::max(right, x);
            }
        }
        ASSERT_GE(right, 0) << "the first line was drawn at " << width;
        EXPECT_GE(right, image.width() - 4) << "the first line ends at the right edge at " << width;
        const QScrollBar* across = editor->horizontalScrollBar();
        // In a right-to-left editor the offset is maximum minus value, so being at the maximum
        // means unscrolled. With a maximum of 3 and a value of 0, the text would be shifted by 3
        // pixels. Both at 0 also passes.
        EXPECT_EQ(across->value(), across->maximum()) << "a mirrored editor stays unscrolled across";
    }
}

// Every TEST_P above runs twice, once per brightness, which the fixture reads through GetParam().
INSTANTIATE_TEST_SUITE_P(LightAndDark, AppTextFieldTest,
                         ::testing::Values(Brightness::light, Brightness::dark));

} // namespace
} // namespace velquin
