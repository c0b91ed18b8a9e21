/*
 * Checks that row widgets stay with their items while the list changes. The host fixture keeps the
 * list and passes reports back to the editor; the tests then add, move, remove and replace items
 * through methods, buttons, keys, accessible actions and mouse events. They compare the host's
 * list as well as the widgets, by pointer, text, cursor and focus. open() must run before a test
 * uses the editor. One table test covers the index arithmetic without widgets, and the last test
 * runs the same round trip for outcomes.
 */
#include "features/jobs/widgets/template_editors/inline_list_editor.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "features/jobs/variable_text_field.h"
#include "features/jobs/widgets/template_editors/question_outcome_editors.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin::jobs {
namespace {

TEST(InlineListOrder, MovesCountPlacesBeforeTheRowIsTakenOut) {
    struct Case {
        int from;
        int to;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> abc{"a", "b", "c"};
    // For (0, 3) the landing place is 3 - 1 = 2: taking out a leaves b, c, and inserting at 2
    // gives b, c, a. (1, 1) and (1, 2) name the gaps on either side of row 1, so the order stays.
    for (const Case& c : std::vector<Case>{{0, 3, {"b", "c", "a"}},
                                           {0, 2, {"b", "a", "c"}}, // "Move down" of row 0 is (0, 2)
                                           {2, 1, {"a", "c", "b"}}, // "Move up" of row 2 is (2, 1)
                                           {2, 0, {"c", "a", "b"}},
                                           {1, 1, {"a", "b", "c"}},
                                           {1, 2, {"a", "b", "c"}}}) {
        EXPECT_EQ(inlineListMoved(abc, c.from, c.to), c.expected) << c.from << " to " << c.to;
    }
}

JobQuestion question(const char* text) {
    return JobQuestion{.question = QString::fromUtf8(text)};
}

QStringList texts(const std::vector<JobQuestion>& list) {
    QStringList out;
    for (const JobQuestion& q : list)
        out << q.question;
    return out;
}

// A host that keeps the list and passes every report back, as screens do.
class QuestionsHostTest : public ::testing::Test {
protected:
    QWidget window;
    QuestionsEditor* editor = nullptr;
    std::vector<JobQuestion> list;
    int reports = 0;

    void open(std::vector<JobQuestion> initial) {
        list = std::move(initial);
        // Theme and localizations go on the window before the editor is constructed with it as
        // parent.
        AppTheme::apply(&window, AppTheme::lightTheme());
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        auto* l = new QVBoxLayout(&window);
        editor = new QuestionsEditor(
            list,
            [this](std::vector<JobQuestion> next) {
                ++reports;
                list = next;
                // Null while the constructor runs. Afterwards the new items go back within the
                // same call, so the tests can check the rows right after an action.
                if (editor)
                    editor->setItems(std::move(next));
            },
            {}, &window);
        l->addWidget(editor);
        window.resize(480, 900);
        window.show();
        QApplication::processEvents();
    }
    // Looks the field up by its current position on each call, so the same index can mean another
    // widget after a move.
    QPlainTextEdit* questionEdit(int row) { return editor->row(row)->questionField()->editor(); }
};

TEST_F(QuestionsHostTest, EmptyListShowsItsTextAndAddAppendsABlankQuestion) {
    open({});
    EXPECT_TRUE(editor->emptyLabel()->isVisible());
    EXPECT_EQ(editor->rowCount(), 0);
    editor->addButton()->click();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], JobQuestion{}) << "empty text, no purpose, follow-up or key";
    EXPECT_EQ(list[0].toJson().dump(), R"({"question":""})");
    EXPECT_EQ(editor->rowCount(), 1);
    // Depends on the host's answer: syncRows() hides the label by the number of items, not by the
    // number of identities.
    EXPECT_FALSE(editor->emptyLabel()->isVisible());
}

TEST_F(QuestionsHostTest, DraggedRowKeepsItsTypingAndTheHandleOffersOnlyPossibleMoves) {
    open({question("a"), question("b"), question("c")});
    // Kept for a comparison by pointer: the row must be the same widget later, not a new one with
    // equal text.
    QWidget* moved = editor->rowBody(0);
    questionEdit(0)->setFocus();
    QTest::keyClick(questionEdit(0), Qt::Key_End);
    // Typed behind "a", this gives "a  x " in the field. Trimming takes the space at the end and
    // leaves the two inside.
    QTest::keyClicks(questionEdit(0), "  x ");
    EXPECT_EQ(list[0].question, QStringLiteral("a  x")) << "reported trimmed";
    EXPECT_EQ(questionEdit(0)->toPlainText(), QStringLiteral("a  x ")) << "the field keeps the spaces";

    // Gap 3 lies behind the last of three rows, so row 0 lands at 2.
    editor->reorder(0, 3);
    EXPECT_EQ(texts(list), (QStringList{"b", "c", "a  x"}));
    EXPECT_EQ(editor->rowBody(2), moved) << "the row followed its item";
    EXPECT_EQ(questionEdit(2)->toPlainText(), QStringLiteral("a  x "));
    EXPECT_TRUE(questionEdit(2)->hasFocus());

    const auto actions = [&](int row) {
        // Asking Qt for the interface, rather than constructing one, also covers the factory that
        // the handle registers.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(editor->handle(row));
        return a->actionInterface()->actionNames();
    };
    EXPECT_EQ(actions(0), QStringList{"Move down"});
    EXPECT_EQ(actions(1), (QStringList{"Move up", "Move down"}));
    EXPECT_EQ(actions(2), QStringList{"Move up"});
    // Row 0 is b by now. Moving it down is reorder(0, 2), which lands at 1 and gives c, b, "a  x".
    QAccessible::queryAccessibleInterface(editor->handle(0))->actionInterface()->doAction("Move down");
    EXPECT_EQ(texts(list), (QStringList{"c", "b", "a  x"}));
    // From the keyboard: the focused handle moves its row up.
    editor->handle(2)->setFocus();
    // Alt+Up on row 2 is reorder(2, 1), which swaps "a  x" with the b above it.
    QTest::keyClick(editor->handle(2), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(texts(list), (QStringList{"c", "a  x", "b"}));
    EXPECT_TRUE(editor->handle(1)->hasFocus()) << "the focus moved with the row";
}

// The handle's own press, moves and release, as the pointer drives them.
void sendMouse(QWidget* to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

TEST_F(QuestionsHostTest, ADraggedRowShowsItsPictureUnderThePointerUntilItIsDropped) {
    open({question("a"), question("b"), question("c")});
    EXPECT_EQ(editor->dragPreview(), nullptr);
    InlineListHandle* grip = editor->handle(0);
    // The body's parent is the row's frame. That is what the drag pictures, with remove button and
    // handle included.
    const QWidget* frame = editor->rowBody(0)->parentWidget();
    // The middle of the 48 by 48 handle.
    const QPoint press(24, 24);
    sendMouse(grip, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    QWidget* preview = editor->dragPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->geometry(), QRect(frame->mapTo(editor, QPoint()), frame->size())) << "lifted in place";
    EXPECT_TRUE(preview->testAttribute(Qt::WA_TransparentForMouseEvents));

    // A move names no changed button, only the held one. The picture keeps its distance to the
    // pointer, so 30 down for one is 30 down for the other.
    sendMouse(grip, QEvent::MouseMove, press + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(preview->y(), frame->mapTo(editor, QPoint()).y() + 30) << "it follows the pointer";
    EXPECT_EQ(preview->x(), frame->mapTo(editor, QPoint()).x()) << "and only up and down";
    // Far above the editor the computed top is negative, and the clamp turns it into 0.
    sendMouse(grip, QEvent::MouseMove, press + QPoint(0, -5000), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(preview->y(), 0) << "it stays within the list";

    // Dropped below the middle of the last row.
    const QWidget* last = editor->rowBody(2)->parentWidget();
    // The frame's geometry is in the editor's coordinates and has to be mapped to the handle. The
    // extra pixel matters: a row counts only when the pointer is below its centre. On the centre
    // itself the drop would give 2, and the order b, a, c.
    const QPoint drop = grip->mapFrom(editor, last->geometry().center() + QPoint(0, 1));
    sendMouse(grip, QEvent::MouseButtonRelease, drop, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(editor->dragPreview(), nullptr);
    EXPECT_EQ(texts(list), (QStringList{"b", "c", "a"}));
}

TEST_F(QuestionsHostTest, RemovingAboveKeepsTheFocusedFieldWithItsItem) {
    open({question("a"), question("b"), question("c")});
    questionEdit(2)->setFocus();
    QTest::keyClick(questionEdit(2), Qt::Key_End);
    QTest::keyClicks(questionEdit(2), "!");
    QTextCursor cursor = questionEdit(2)->textCursor();
    // A cursor between "c" and "!" shows whether the field was written again, because setting the
    // text anew would lose the place.
    cursor.setPosition(1);
    questionEdit(2)->setTextCursor(cursor);
    QWidget* third = editor->rowBody(2);
    // The identities 0, 1, 2 become 0, 2, so the third row's widgets move to position 1 as they
    // are.
    editor->removeButton(1)->click();
    QApplication::processEvents();
    EXPECT_EQ(texts(list), (QStringList{"a", "c!"}));
    EXPECT_EQ(editor->rowBody(1), third);
    EXPECT_TRUE(questionEdit(1)->hasFocus());
    EXPECT_EQ(questionEdit(1)->textCursor().position(), 1);
}

TEST_F(QuestionsHostTest, RowsTakeOutsideValuesOnlyWhenTheHostChangedThem) {
    open({question("a")});
    QTest::keyClick(questionEdit(0), Qt::Key_End);
    // The report is trimmed to "a" and the host hands "a" back; that must not overwrite the "a "
    // in the field.
    QTest::keyClicks(questionEdit(0), " ");
    EXPECT_EQ(questionEdit(0)->toPlainText(), QStringLiteral("a ")) << "its own report changes nothing";
    // A value the user did not type.
    list[0].question = QStringLiteral("Replaced");
    list[0].purpose = QStringLiteral("why");
    // Called with no report before it, so the values differ from what the row last reported and
    // have to be shown.
    editor->setItems(list);
    EXPECT_EQ(questionEdit(0)->toPlainText(), QStringLiteral("Replaced"));
    EXPECT_EQ(editor->row(0)->purposeField()->text(), QStringLiteral("why"));
    // Clearing the purpose leaves it out rather than sending it empty.
    editor->row(0)->purposeField()->lineEdit()->clear();
    QTest::keyClick(editor->row(0)->purposeField()->lineEdit(), Qt::Key_End);
    QTest::keyClicks(editor->row(0)->purposeField()->lineEdit(), "  ");
    EXPECT_FALSE(list[0].purpose);
    // A longer list from the host gets new rows at the end; a shorter one loses them.
    editor->setItems({question("1"), question("2"), question("3")});
    EXPECT_EQ(editor->rowCount(), 3);
    EXPECT_EQ(editor->row(2)->questionField()->editor()->toPlainText(), QStringLiteral("3"));
    editor->setItems({question("1")});
    EXPECT_EQ(editor->rowCount(), 1);
}

TEST(OutcomesEditorTest, TheSwitchReportsTheRowsTextsAndLaterTypingKeepsTheNewFlag) {
    QWidget window;
    AppTheme::apply(&window, AppTheme::lightTheme());
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    auto* l = new QVBoxLayout(&window);
    std::vector<JobOutcome> list{JobOutcome{.outcome = QStringLiteral("Confirmed")}};
    // Declared before it is assigned so that the callback can refer to it; it is null until the
    // constructor returns.
    OutcomesEditor* editor = nullptr;
    editor = new OutcomesEditor(
        list,
        [&](std::vector<JobOutcome> next) {
            list = next;
            if (editor)
                editor->setItems(std::move(next));
        },
        {}, &window);
    l->addWidget(editor);
    window.show();
    QTest::keyClick(editor->row(0)->labelField()->lineEdit(), Qt::Key_End);
    QTest::keyClicks(editor->row(0)->labelField()->lineEdit(), " now");
    // The tap follows the typing, so its report has to carry the new label together with the flag.
    editor->row(0)->successRow()->tap();
    EXPECT_EQ(list[0].outcome, QStringLiteral("Confirmed now"));
    ASSERT_TRUE(list[0].isSuccess);
    // Types into a row built before the flag was set. Reporting from the item the row was made
    // with would lose the flag here.
    QTest::keyClick(editor->row(0)->labelField()->lineEdit(), Qt::Key_End);
    QTest::keyClicks(editor->row(0)->labelField()->lineEdit(), "!");
    EXPECT_TRUE(list[0].isSuccess) << "the flag comes from the item the host passed back";
    EXPECT_EQ(list[0].toJson().dump(), R"({"outcome":"Confirmed now!","is_success":true})");
}

} // namespace
} // namespace velquin::jobs
