/*
 * Exercises a tool list from three sides: the rows built from an account and a selection, the
 * model that reports changes to those rows, and the view that paints them and takes mouse and
 * keyboard. Every row comes from one small account of three tools, so row numbers stay fixed at 0
 * for lookup, 1 for refund and 2 for other. The view tests share a fixture that shows a real
 * window. In them the view's signals only ask for a change: nothing answers them, so a row keeps
 * its state until a test calls setRows itself.
 */
#include "features/connected_tools/tool_rows_view.h"

#include "core/widgets/app_text_field.h"
#include "core/widgets/lists_test_support.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

namespace velquin {
namespace {

using lists_testing::settle;
using lists_testing::ThemedWindow;

// lookup names refund in its description; refund names nothing; other has no description.
ConnectedToolsAccount shop() {
    ConnectedToolsAccount a;
    a.serverId = QStringLiteral("s1");
    a.tools = {{QStringLiteral("lookup"), QStringLiteral("Finds an order; then call refund.")},
               {QStringLiteral("refund"), QStringLiteral("Gives money back")},
               {QStringLiteral("other"), QString()}};
    return a;
}

// The server id has to match the one in shop(), since both describe the same connection. A name
// missing from the list is a tool that is off, and "*" stands for every tool.
MCPServerSelection chosen(QStringList names, QMap<QString, QString> notes = {}) {
    MCPServerSelection s;
    s.serverId = QStringLiteral("s1");
    s.enabledToolNames = std::move(names);
    s.toolInstructions = std::move(notes);
    return s;
}

// The account lives only for this call, so the references between tools are worked out from the
// same account that supplies the rows.
std::vector<ToolRow> rowsFor(const MCPServerSelection& sel, ToolPickerMode mode = ToolPickerMode::choose) {
    const ConnectedToolsAccount account = shop();
    return toolRowsOf(account, &sel, mode, account.toolsNamedByEach());
}

// dataChanged carries a first and a last index, both included, so one signal over 0 to 1 gives {0,
// 1}. Gathering them in a set lets the model report a change in one signal or several without
// altering the result.
std::set<int> changedRows(const QSignalSpy& spy) {
    std::set<int> rows;
    for (const QList<QVariant>& call : spy) {
        for (int r = call[0].toModelIndex().row(); r <= call[1].toModelIndex().row(); ++r) {
            rows.insert(r);
        }
    }
    return rows;
}

TEST(ToolRowsTest, RowsShowTheModeTheChoiceAndTheNamedToolsThatAreOff) {
    // Only refund is given a note, and it must land on row 1 alone, in the account's order of
    // tools.
    const std::vector<ToolRow> all = rowsFor(chosen({"*"}, {{"refund", "asks"}}), ToolPickerMode::all);
    // Fatal on purpose: the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(all.size(), 3u);
    for (const ToolRow& row : all) {
        EXPECT_FALSE(row.tickable);
        EXPECT_TRUE(row.enabled) << "every tool of all has its note";
        EXPECT_TRUE(row.needs.isEmpty()) << "nothing is off in all";
    }
    EXPECT_EQ(all[1].note, QStringLiteral("asks"));

    // lookup is on and its description names refund, which is off, so row 0 needs exactly refund.
    // The next selections take away one of those two conditions at a time.
    const std::vector<ToolRow> some = rowsFor(chosen({"lookup"}));
    EXPECT_TRUE(some[0].tickable && some[0].enabled);
    EXPECT_EQ(some[0].needs, QStringList{"refund"}) << "named and off";
    EXPECT_FALSE(some[1].enabled);
    EXPECT_TRUE(some[1].needs.isEmpty());
    EXPECT_TRUE(rowsFor(chosen({"lookup", "refund"}))[0].needs.isEmpty()) << "named and on";
    EXPECT_TRUE(rowsFor(chosen({"refund"}))[0].needs.isEmpty()) << "an unticked tool warns of nothing";

    // No rows come back in the off mode even with a tool chosen, nor in the choose mode without a
    // selection.
    EXPECT_TRUE(rowsFor(chosen({"lookup"}), ToolPickerMode::off).empty());
    const ConnectedToolsAccount account = shop();
    EXPECT_TRUE(toolRowsOf(account, nullptr, ToolPickerMode::choose, {}).empty());
}

// Each edit of the choice hands the model every row again; only the rows
// whose look changes report it, and new names reset the model.
TEST(ToolRowsTest, AnEditReportsOnlyTheRowsItChanges) {
    ToolRowsModel model(QStringLiteral("s1"), 300, lookupAppLocalizations(AppLocale{}));
    // Filled before the spies exist, so that the first load counts neither as a change nor as a
    // reset.
    model.setRows(rowsFor(chosen({"lookup", "refund"})));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    struct Case {
        const char* what;
        MCPServerSelection choice;
        std::set<int> rows;
    };
    // The cases build on each other: each set holds the difference from the choice just before it,
    // starting from lookup and refund both on. Moving or removing a case changes what the next one
    // must expect.
    const Case cases[] = {
        {"refund off: its row, and lookup's which names it", chosen({"lookup"}), {0, 1}},
        {"the same choice again", chosen({"lookup"}), {}},
        {"other on: its row alone", chosen({"lookup", "other"}), {2}},
        {"a note on other", chosen({"lookup", "other"}, {{"other", "when asked"}}), {2}},
        {"lookup off: lookup alone, refund was off already",
         chosen({"other"}, {{"other", "when asked"}}),
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the signals of earlier cases would be counted again for this one.
        changed.clear();
        model.setRows(rowsFor(c.choice));
        EXPECT_EQ(changedRows(changed), c.rows);
    }
    // All five edits kept the same three names, so none of them may reset the model.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(model.index(2).data(ToolRowsModel::NoteRole).toString(), QStringLiteral("when asked"));
    EXPECT_FALSE(model.index(0).data(ToolRowsModel::NoteRole).isValid()) << "an unticked tool has no note";
    EXPECT_EQ(model.index(0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);

    // Dropping the last tool leaves lookup and refund. The list of names is now different, which
    // must show up as one reset and not as changed rows.
    ConnectedToolsAccount fewer = shop();
    fewer.tools.pop_back();
    const MCPServerSelection sel = chosen({"lookup"});
    model.setRows(toolRowsOf(fewer, &sel, ToolPickerMode::choose, fewer.toolsNamedByEach()));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 2);
}

// A window with the list in a column, as an open card holds it.
class ToolRowsViewTest : public ::testing::Test {
protected:
    // The locale is a parameter so that a derived fixture can run the same window in another
    // language.
    explicit ToolRowsViewTest(AppLocale locale = AppLocale{})
        : themed(Brightness::light, {390, 700}, locale) {}
    void SetUp() override {
        auto* column = new QVBoxLayout(&themed.window);
        column->setContentsMargins(0, 0, 0, 0);
        before = new QWidget;
        // Gives Tab a starting point ahead of the list, and gives the focus somewhere to go when a
        // test takes it away from the list.
        before->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(before);
        // The 8 is the longest note allowed. With "asks" already stored, four more characters fit,
        // which the typing test relies on.
        model = new ToolRowsModel(QStringLiteral("s1"), 8, lookupAppLocalizations(AppLocale{}));
        model->setRows(rowsFor(chosen({"lookup"}, {{"lookup", "asks"}})));
        view = new ToolRowsView(model);
        column->addWidget(view);
        // Takes up the spare height of the window, so the list is not stretched and its own height
        // can be compared with the sum of its rows.
        column->addStretch(1);
        themed.window.show();
        themed.window.activateWindow();
        settle();
    }
    // Looked up again on each call, so a test can use it after setRows without holding an old
    // index.
    QModelIndex row(const char* name) const { return model->indexOf(QString::fromLatin1(name)); }
    // Measured at the viewport's present width. The rectangles count from the row's own top left
    // corner, not from the viewport's.
    ToolRowGeometry geometry(const char* name) const {
        return view->rowDelegate()->geometryOf(row(name).row(), view->viewport()->width());
    }
    // A point of a part of a row, in the viewport.
    QPoint at(const char* name, QRect part) const {
        return part.center() + view->visualRect(row(name)).topLeft();
    }

    ThemedWindow themed;
    QWidget* before = nullptr;
    ToolRowsModel* model = nullptr;
    ToolRowsView* view = nullptr;
};

TEST_F(ToolRowsViewTest, TheListTakesItsRowsHeightAndFollowsARowThatGrows) {
    // Added up from the delegate's own figures, so the check holds for whatever fonts and spacing
    // are in use.
    int total = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        total += view->rowDelegate()->geometryOf(r, view->viewport()->width()).height;
    }
    EXPECT_EQ(view->height(), total);
    // Kept from before the edit, to prove below that the last row really moved.
    const int otherTop = view->visualRect(row("other")).top();
    // refund joins: its note appears, and lookup no longer warns of it.
    model->setRows(rowsFor(chosen({"lookup", "refund"}, {{"lookup", "asks"}})));
    settle();
    EXPECT_TRUE(geometry("lookup").needs.empty());
    EXPECT_FALSE(geometry("refund").note.isEmpty());
    // lookup starts at 0, so refund's top equals lookup's height, and other's top equals the two
    // heights together.
    EXPECT_EQ(view->visualRect(row("refund")).top(), geometry("lookup").height);
    EXPECT_EQ(view->visualRect(row("other")).top(), geometry("lookup").height + geometry("refund").height);
    // One row shrinks while the other grows; this makes sure the two do not cancel out and leave
    // the test with nothing to see.
    EXPECT_NE(view->visualRect(row("other")).top(), otherTop);
    total = 0;
    for (int r = 0; r < model->rowCount(); ++r) {
        total += view->rowDelegate()->geometryOf(r, view->viewport()->width()).height;
    }
    EXPECT_EQ(view->height(), total);
}

// Tab reaches the list; Up and Down move between tools; Space ticks;
// Enter opens the note, Escape closes it and the keyboard is back on the row.
TEST_F(ToolRowsViewTest, TheKeyboardTicksMovesAndOpensTheNote) {
    QSignalSpy ticks(view, &ToolRowsView::tickRequested);
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(view->hasFocus());
    // Arriving by Tab is enough to make the first row current.
    EXPECT_EQ(view->currentIndex(), row("lookup"));
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex(), row("refund"));
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_EQ(ticks.count(), 1);
    // The signal carries the tool's name and the state asked for, here true because refund is off.
    // The row itself does not change, which is why Return just below still finds no note to open.
    EXPECT_EQ(ticks[0], (QList<QVariant>{QStringLiteral("refund"), true}));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(view->noteEditor(), nullptr) << "refund is off: it has no note";
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(ticks[1], (QList<QVariant>{QStringLiteral("lookup"), false}));

    QTest::keyClick(view, Qt::Key_Return);
    AppTextField* editor = view->noteEditor();
    ASSERT_NE(editor, nullptr);
    // The name is put together from the server id and the tool's name, so fields of different rows
    // can be told apart.
    EXPECT_EQ(editor->objectName(), QStringLiteral("integration-tool-note-s1-lookup"));
    EXPECT_EQ(editor->text(), QStringLiteral("asks"));
    EXPECT_TRUE(editor->editor()->hasFocus());
    // Sent to the inner text editor, since that is the widget holding the focus, not the list.
    QTest::keyClick(editor->editor(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(view->noteEditor(), nullptr);
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(view->currentIndex(), row("lookup"));
}

// Typing on a row opens its note with the key added to the end; the text is
// reported as typed and cut at the limit; leaving the field closes it.
TEST_F(ToolRowsViewTest, TypingOnARowWritesItsNoteUpToTheLimit) {
    QSignalSpy notes(view, &ToolRowsView::noteChanged);
    view->setFocus(Qt::TabFocusReason);
    view->setCurrentIndex(row("lookup"));
    // Sent to the list while no field is open: the key has to open the field and also end up in
    // it, turning "asks" into "asksA".
    QTest::keyClick(view, 'A');
    AppTextField* editor = view->noteEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("asksA"));
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_EQ(notes.last(), (QList<QVariant>{QStringLiteral("lookup"), QStringLiteral("asksA")}));
    // Five characters are in place, so three more fit: b, c and d go in, e and f are dropped.
    QTest::keyClicks(editor->editor(), "bcdef");
    EXPECT_EQ(editor->text(), QStringLiteral("asksAbcd")) << "8 at most";
    EXPECT_EQ(notes.last()[1].toString(), QStringLiteral("asksAbcd"));

    before->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_EQ(view->noteEditor(), nullptr);
}

// A card built again takes its list with an open, focused field: the field
// leaving reports nothing to the list that is going.
TEST_F(ToolRowsViewTest, AListGoingWithItsFieldOpenReportsNothing) {
    // Counts calls to either signal. It is declared before the connections because both lambdas
    // refer to it.
    int reported = 0;
    QObject::connect(view, &ToolRowsView::noteChanged, &themed.window, [&] { ++reported; });
    QObject::connect(view, &ToolRowsView::tickRequested, &themed.window, [&] { ++reported; });
    ASSERT_TRUE(view->editNote(row("lookup")));
    // The case depends on this: only a focused field loses the focus when its list is destroyed.
    ASSERT_TRUE(view->noteEditor()->editor()->hasFocus());
    // From here the fixture's view pointer dangles, so the checks below go through the window and
    // use none of the helpers that read the view.
    delete view;
    settle();
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(themed.window.findChild<AppTextField*>(), nullptr);
}

// The field opens over the painted one, at its height: nothing jumps when
// a click turns the painting into the editor.
TEST_F(ToolRowsViewTest, AClickOnTheNoteOpensTheFieldWhereItIsPainted) {
    // Taken before the click, so that it describes the painted row and not the one with an open
    // editor.
    const ToolRowGeometry g = geometry("lookup");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at("lookup", g.noteBox));
    AppTextField* editor = view->noteEditor();
    ASSERT_NE(editor, nullptr);
    // The click lands in noteBox, but the editor must cover the note rectangle, moved from row to
    // viewport coordinates.
    const QRect painted = g.note.translated(view->visualRect(row("lookup")).topLeft());
    EXPECT_EQ(editor->geometry(), painted);
    // The height the editor wants at that width must equal the painted height, or the row would
    // change size on opening.
    EXPECT_EQ(editor->heightForWidth(painted.width()), painted.height());

    // Unticked elsewhere, the row loses its note and the field goes with it.
    model->setRows(rowsFor(chosen({"refund"})));
    settle();
    EXPECT_EQ(view->noteEditor(), nullptr);
    EXPECT_EQ(view->findChild<AppTextField*>(), nullptr);
}

TEST_F(ToolRowsViewTest, ClicksTickAndTurnOn) {
    QSignalSpy ticks(view, &ToolRowsView::tickRequested);
    QSignalSpy turnOns(view, &ToolRowsView::turnOnRequested);
    const ToolRowGeometry g = geometry("lookup");
    ASSERT_EQ(g.needs.size(), 1u);
    // The click falls in lookup's row, yet the signal must name refund, the tool to be turned on.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at("lookup", g.needs[0].turnOn));
    ASSERT_EQ(turnOns.count(), 1);
    EXPECT_EQ(turnOns[0][0].toString(), QStringLiteral("refund"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at("refund", geometry("refund").tick));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at("lookup", g.description));
    // Two clicks were made, one on refund's tick and one on lookup's description; only the first
    // may count.
    ASSERT_EQ(ticks.count(), 1) << "the description is no tick";
    EXPECT_EQ(ticks[0], (QList<QVariant>{QStringLiteral("refund"), true}));
    EXPECT_EQ(view->noteEditor(), nullptr);

    // The keyboard reaches the "Turn on" toward the row's end.
    view->setFocus(Qt::TabFocusReason);
    view->setCurrentIndex(row("lookup"));
    QTest::keyClick(view, Qt::Key_Right);
    // keyboardNeed is the index of the warning the keyboard stands on, and -1 while it stands on
    // the row itself. lookup has one warning, so 0 is also the last stop.
    EXPECT_EQ(view->keyboardNeed(), 0);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->keyboardNeed(), 0) << "the last part stays";
    // On a warning Return asks to turn the tool on instead of opening the note. The count of 2 is
    // the earlier click plus this key.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(turnOns.count(), 2);
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(view->keyboardNeed(), -1);
}

// The current row carries the kit's focus ring while the keyboard is on
// the list, and none otherwise.
// The current row carries the kit's focus ring while the keyboard is on
// the list, and none after a click or with the focus elsewhere.
TEST_F(ToolRowsViewTest, TheCurrentRowShowsTheFocusRing) {
    const AppColors& c = themed.colors();
    // Samples a strip 2 wide and 4 high at the row's left edge, halfway down, in a picture of the
    // whole window; hence the mapping to window coordinates. A result of 30 or less is read as the
    // ring's colour being there, and one above 60 as no ring. The gap between them leaves room for
    // blended pixels.
    auto ringInk = [&](const char* name) {
        const QImage image = themed.shot();
        const QRect r = view->visualRect(row(name));
        const QPoint edge = view->viewport()->mapTo(&themed.window, QPoint(r.left(), r.center().y()));
        return lists_testing::inkNear(image, QRect(edge.x(), edge.y() - 2, 2, 4), c.textPrimary);
    };
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(view->hasFocus());
    EXPECT_LE(ringInk("lookup"), 30);
    // Aimed at the description, which makes the row current without ticking anything or opening a
    // field.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at("refund", geometry("refund").description));
    EXPECT_EQ(view->currentIndex(), row("refund"));
    EXPECT_GT(ringInk("refund"), 60) << "a click shows no ring";
    // The move starts from the clicked row, so Down goes from refund to other.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_LE(ringInk("other"), 30) << "the keyboard brings it back";
    before->setFocus(Qt::OtherFocusReason);
    EXPECT_GT(ringInk("other"), 60);
}

TEST_F(ToolRowsViewTest, EachRowReadsWithItsTextsAndTick) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(list, nullptr);
    QAccessibleInterface* first = nullptr;
    // Found by the start of its name, so the test does not depend on where the list places its
    // rows among its accessible children.
    for (int i = 0; i < list->childCount() && !first; ++i) {
        QAccessibleInterface* child = list->child(i);
        if (child && child->text(QAccessible::Name).startsWith(QLatin1String("lookup"))) {
            first = child;
        }
    }
    ASSERT_NE(first, nullptr);
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    // The name joins, in reading order, the tool, its description, the warning, the note's label
    // and the note's text.
    EXPECT_EQ(first->text(QAccessible::Name),
              QStringList({"lookup", "Finds an order; then call refund.",
                           en.integrationToolsUsesOff("refund"), en.integrationToolsWhenToUse(), "asks"})
                  .join(", "));
    EXPECT_TRUE(first->state().checkable);
    EXPECT_TRUE(first->state().checked);
}

class ToolRowsRightToLeftTest : public ToolRowsViewTest {
protected:
    // The locale goes to the window only. The model still gets its texts for the default locale,
    // so the mirroring is tested apart from translation.
    ToolRowsRightToLeftTest() : ToolRowsViewTest(AppLocale{QStringLiteral("ar")}) {}
    void SetUp() override {
        // Set before the base builds and shows the list, so that the first layout is already
        // mirrored.
        themed.window.setLayoutDirection(Qt::RightToLeft);
        ToolRowsViewTest::SetUp();
    }
};

TEST_F(ToolRowsRightToLeftTest, TheRowIsMirrored) {
    const int width = view->viewport()->width();
    const ToolRowGeometry g = geometry("lookup");
    EXPECT_GT(g.tick.left(), width / 2) << "the tick at the right";
    EXPECT_GT(g.tick.left(), g.name.right()) << "and the name before it";
    EXPECT_GT(g.needs[0].glyph.left(), g.needs[0].text.right()) << "the warning glyph leads";
    EXPECT_LT(g.needs[0].turnOn.right(), width / 2) << "Turn on at the left";
    // QRect's right() is the last pixel inside, so equal insets add up to width - 1. At a width of
    // 390 with 16 on each side, left is 16 and right is 373, giving 389.
    EXPECT_EQ(g.noteBox.left() + g.noteBox.right(), width - 1) << "the field keeps its inset on both sides";
    QSignalSpy turnOns(view, &ToolRowsView::turnOnRequested);
    view->setFocus(Qt::TabFocusReason);
    view->setCurrentIndex(row("lookup"));
    // Left does here what Right does in the left-to-right test: the keys follow the direction of
    // the row.
    QTest::keyClick(view, Qt::Key_Left);
    EXPECT_EQ(view->keyboardNeed(), 0) << "toward the row's end is left";
}

} // namespace
} // namespace velquin
