#include "core/widgets/list_row_accessibility.h"

#include "core/widgets/kit_test_support.h"

#include <QAccessible>
#include <QListView>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <vector>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// A plain list of three rows in a themed window.
class ListRowAccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            model.appendRow(new QStandardItem(QString::fromLatin1(name)));
        model.item(1)->setData(QStringLiteral("Beta, unread"), Qt::AccessibleTextRole);
        view = new QListView(&kit.window);
        view->setModel(&model);
        view->setGeometry(0, 0, 390, 400);
    }
    void TearDown() override { delete view; }
    // "Delete" on every row but Gamma, noting the row it ran on.
    void install() {
        installListRowAccessibility(
            view,
            {{.name = [](const AppLocalizations& t) { return t.commonDelete(); },
              .run = [this](const QModelIndex& index) { deleted << index.data().toString(); },
              .offered = [](const QModelIndex& index) { return index.data() != QStringLiteral("Gamma"); }}});
    }
    QAccessibleInterface* list() { return accessibleOf(view); }
    QAccessibleInterface* row(int i) { return list()->child(i); }
    QString deleteName() const { return AppLocalizations(l10n::CatalogueLocale::En).commonDelete(); }

    KitWindow kit;
    QStandardItemModel model;
    QListView* view = nullptr;
    QStringList deleted;
};

TEST_F(ListRowAccessibilityTest, TheListsChildrenAreItsRowsReadByTheirText) {
    // Qt's own node for the view, made before the install, gives way.
    ASSERT_NE(list(), nullptr);
    install();
    kit.show();
    ASSERT_EQ(list()->role(), QAccessible::List);
    ASSERT_EQ(list()->childCount(), 3);
    const QStringList names{QStringLiteral("Alpha"), QStringLiteral("Beta, unread"), QStringLiteral("Gamma")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* node = row(i);
        ASSERT_TRUE(node && node->isValid());
        EXPECT_EQ(node->text(QAccessible::Name), names[i]);
        EXPECT_EQ(node->role(), QAccessible::ListItem);
        EXPECT_EQ(node->parent(), list());
        EXPECT_EQ(list()->indexOfChild(node), i);
        EXPECT_EQ(row(i), node) << "asked again, the same node";
        const QRect r = node->rect();
        EXPECT_EQ(list()->childAt(r.center().x(), r.center().y()), node);
    }
    EXPECT_EQ(row(3), nullptr);
    EXPECT_EQ(row(-1), nullptr);

    // A row that cannot be used says so and offers nothing; one with nothing
    // to say either (a skeleton) is not read at all.
    model.item(2)->setFlags(Qt::NoItemFlags);
    EXPECT_TRUE(row(2)->state().disabled);
    EXPECT_FALSE(row(2)->state().focusable);
    EXPECT_FALSE(row(2)->state().invisible);
    EXPECT_TRUE(row(2)->actionInterface()->actionNames().isEmpty());
    QAccessibleInterface* kept = row(2);
    model.item(2)->setText(QString());
    EXPECT_TRUE(kept->state().invisible) << "a reader still holding it hears nothing";
    EXPECT_EQ(list()->childCount(), 2) << "and it is no child of the list";
    EXPECT_EQ(row(2), nullptr);
}

// Gaps between cards (rows without use or text) are no items: the list's
// children are its other rows in order, found again by place and by point,
// their names without the direction marks their texts paint with.
TEST_F(ListRowAccessibilityTest, SpacerRowsAreNoItemsOfTheList) {
    const QString number = QChar(0x2066) + QStringLiteral("+1 415-555-0111") + QChar(0x2069);
    model.clear();
    for (const QString& text :
         {QStringLiteral("Alpha"), QString(), QStringLiteral("Beta"), QString(), number}) {
        auto* item = new QStandardItem(text);
        if (text.isEmpty())
            item->setFlags(Qt::NoItemFlags);
        model.appendRow(item);
    }
    install();
    kit.show();
    ASSERT_EQ(list()->childCount(), 3);
    const QStringList names{QStringLiteral("Alpha"), QStringLiteral("Beta"),
                            QStringLiteral("+1 415-555-0111")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* node = row(i);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(QAccessible::Name), names[i]);
        EXPECT_FALSE(node->state().disabled);
        EXPECT_EQ(list()->indexOfChild(node), i);
        const QRect r = node->rect();
        EXPECT_EQ(list()->childAt(r.center().x(), r.center().y()), node);
    }
    const QRect gap = view->visualRect(model.index(1, 0));
    const QPoint gapAt = view->viewport()->mapToGlobal(gap.center());
    EXPECT_EQ(list()->childAt(gapAt.x(), gapAt.y()), nullptr);
    // A row arriving between them takes its place.
    model.insertRow(2, new QStandardItem(QStringLiteral("Between")));
    ASSERT_EQ(list()->childCount(), 4);
    EXPECT_EQ(row(1)->text(QAccessible::Name), QStringLiteral("Between"));
    EXPECT_EQ(row(2)->text(QAccessible::Name), QStringLiteral("Beta"));
}

TEST_F(ListRowAccessibilityTest, TheCurrentRowIsFocusedAndSelected) {
    install();
    kit.show();
    QApplication::setActiveWindow(&kit.window);
    view->setFocus();
    ASSERT_TRUE(view->hasFocus());
    EXPECT_FALSE(row(1)->state().selected);
    EXPECT_TRUE(row(1)->state().selectable);

    view->setCurrentIndex(model.index(1, 0));
    EXPECT_TRUE(row(1)->state().selected);
    EXPECT_TRUE(row(1)->state().focused);
    EXPECT_FALSE(row(0)->state().selected);
    EXPECT_FALSE(row(0)->state().focused);
    EXPECT_EQ(list()->focusChild(), row(1));

    view->setSelectionMode(QAbstractItemView::MultiSelection);
    view->selectAll();
    EXPECT_TRUE(row(0)->state().selected);
    EXPECT_TRUE(row(2)->state().selected);

    // Without focus the current row is not the focused one.
    view->clearFocus();
    EXPECT_FALSE(row(1)->state().focused);
    EXPECT_EQ(list()->focusChild(), nullptr);

    view->setSelectionMode(QAbstractItemView::NoSelection);
    EXPECT_FALSE(row(1)->state().selectable);
}

TEST_F(ListRowAccessibilityTest, ActionsRunOnTheirRowWhereverItMoved) {
    install();
    kit.show();
    QAccessibleActionInterface* beta = row(1)->actionInterface();
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), deleteName()}));
    EXPECT_EQ(beta->localizedActionName(deleteName()), deleteName());
    EXPECT_EQ(row(2)->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});

    // A row arrives above: the node still stands for Beta.
    model.insertRow(0, new QStandardItem(QStringLiteral("Zero")));
    ASSERT_EQ(list()->indexOfChild(row(2)), 2);
    EXPECT_EQ(row(2)->actionInterface(), beta);
    beta->doAction(deleteName());
    EXPECT_EQ(deleted, QStringList{QStringLiteral("Beta")});

    // An action the row does not offer does nothing.
    row(3)->actionInterface()->doAction(deleteName());
    row(3)->actionInterface()->doAction(QStringLiteral("Rename"));
    EXPECT_EQ(deleted.size(), 1);

    // Press is Enter: the row becomes current and is activated.
    QSignalSpy activated(view, &QAbstractItemView::activated);
    beta->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.front().front().toModelIndex(), model.index(2, 0));
    EXPECT_EQ(view->currentIndex(), model.index(2, 0));

    // A second install replaces the actions.
    installListRowAccessibility(view);
    EXPECT_EQ(beta->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
}

TEST_F(ListRowAccessibilityTest, RowsThatLeaveLeaveNoStaleChild) {
    install();
    kit.show();
    QAccessibleInterface* beta = row(1);
    QAccessibleInterface* gamma = row(2);
    const QAccessible::Id betaId = QAccessible::uniqueId(beta);

    model.removeRow(1);
    // The old node is kept for whoever holds it, and says it is gone.
    EXPECT_FALSE(beta->isValid());
    EXPECT_EQ(beta->text(QAccessible::Name), QString());
    EXPECT_EQ(beta->rect(), QRect());
    EXPECT_TRUE(beta->actionInterface()->actionNames().isEmpty());
    beta->actionInterface()->doAction(deleteName());
    EXPECT_TRUE(deleted.isEmpty());
    EXPECT_EQ(list()->indexOfChild(beta), -1);
    EXPECT_EQ(QAccessible::accessibleInterface(betaId), beta);
    ASSERT_EQ(list()->childCount(), 2);
    EXPECT_EQ(row(1), gamma);
    EXPECT_EQ(gamma->text(QAccessible::Name), QStringLiteral("Gamma"));

    // A reset and a new model each leave only new nodes.
    QAccessibleInterface* alpha = row(0);
    model.clear();
    model.appendRow(new QStandardItem(QStringLiteral("Delta")));
    EXPECT_FALSE(alpha->isValid());
    EXPECT_FALSE(gamma->isValid());
    ASSERT_EQ(list()->childCount(), 1);
    EXPECT_EQ(row(0)->text(QAccessible::Name), QStringLiteral("Delta"));

    QAccessibleInterface* delta = row(0);
    QStandardItemModel other;
    for (const char* name : {"One", "Two"})
        other.appendRow(new QStandardItem(QString::fromLatin1(name)));
    view->setModel(&other);
    QApplication::processEvents();
    EXPECT_FALSE(delta->isValid());
    ASSERT_EQ(list()->childCount(), 2);
    EXPECT_EQ(row(1)->text(QAccessible::Name), QStringLiteral("Two"));
    row(1)->actionInterface()->doAction(deleteName());
    EXPECT_EQ(deleted, QStringList{QStringLiteral("Two")});
    view->setModel(&model);
}

TEST_F(ListRowAccessibilityTest, RowRectsMirrorRightToLeft) {
    install();
    view->setFlow(QListView::LeftToRight);
    view->setUniformItemSizes(true);
    for (int i = 0; i < 3; ++i)
        model.item(i)->setSizeHint(QSize(80, 40));
    struct Placed {
        int start; // from the viewport's left edge
        int width;
    };
    auto place = [&](Qt::LayoutDirection direction) {
        kit.window.setLayoutDirection(direction);
        kit.show();
        QApplication::processEvents();
        const QRect r = row(0)->rect();
        return Placed{r.left() - view->viewport()->mapToGlobal(QPoint(0, 0)).x(), r.width()};
    };
    const Placed ltr = place(Qt::LeftToRight);
    const Placed rtl = place(Qt::RightToLeft);
    const int width = view->viewport()->width();
    EXPECT_EQ(ltr.width, 80);
    EXPECT_LT(ltr.start, width / 2);
    EXPECT_EQ(rtl.width, ltr.width);
    EXPECT_EQ(rtl.start, width - ltr.start - ltr.width);
}

// Rows report themselves shown only where a user sees them: not on a page
// that is hidden (left, or never shown, so never laid out), not scrolled
// away in the list, not cut off by a scroll area around the list.
TEST_F(ListRowAccessibilityTest, NothingHiddenOrScrolledAwayReportsItselfShown) {
    for (int i = 0; i < 40; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("Row %1").arg(i)));
    install();
    kit.show();
    const auto shown = [this](int i) {
        const QAccessible::State s = row(i)->state();
        return !s.invisible && !s.offscreen;
    };
    ASSERT_TRUE(shown(0));
    const QRect first = row(0)->rect();
    EXPECT_EQ(first.topLeft(), view->viewport()->mapToGlobal(QPoint(0, 0)));
    EXPECT_FALSE(shown(40)) << "below the viewport";
    EXPECT_TRUE(row(40)->state().offscreen);
    EXPECT_FALSE(row(40)->state().invisible);

    view->scrollToBottom();
    QApplication::processEvents();
    EXPECT_FALSE(shown(0)) << "scrolled away";
    EXPECT_TRUE(shown(42));
    view->scrollToTop();

    // The page left behind: its rows are hidden and have no place that
    // would lie over the page now shown.
    view->hide();
    EXPECT_TRUE(row(0)->state().invisible);
    EXPECT_TRUE(row(0)->state().offscreen);
    EXPECT_EQ(row(0)->rect(), QRect());
    view->show();
    EXPECT_TRUE(shown(0));

    // A list on a page never shown.
    QWidget page(&kit.window);
    page.hide();
    auto* unseen = new QListView(&page);
    unseen->setModel(&model);
    installListRowAccessibility(unseen);
    QAccessibleInterface* unseenRow = accessibleOf(unseen)->child(0);
    ASSERT_NE(unseenRow, nullptr);
    EXPECT_TRUE(unseenRow->state().invisible);
    EXPECT_EQ(unseenRow->rect(), QRect());

    // A list taller than the scroll area that holds it: rows past the
    // area's bottom are cut off.
    QScrollArea area(&kit.window);
    area.setGeometry(0, 0, 300, 120);
    auto* tall = new QListView;
    tall->setModel(&model);
    tall->setFixedSize(280, 1200);
    area.setWidget(tall);
    area.show();
    installListRowAccessibility(tall);
    QApplication::processEvents();
    QAccessibleInterface* tallList = accessibleOf(tall);
    EXPECT_FALSE(tallList->child(0)->state().offscreen);
    int cut = -1;
    for (int i = 0; i < tallList->childCount() && cut < 0; ++i)
        if (tall->visualRect(model.index(i, 0)).top() > area.viewport()->height())
            cut = i;
    ASSERT_GT(cut, 0);
    EXPECT_TRUE(tallList->child(cut)->state().offscreen);
    EXPECT_FALSE(tallList->child(cut)->state().invisible);
}

TEST_F(ListRowAccessibilityTest, AHeadingRowReadsAsAHeadingWithoutAPress) {
    model.item(0)->setData(int(QAccessible::Heading), kListRowAccessibleRole);
    install();
    kit.show();
    EXPECT_EQ(row(0)->role(), QAccessible::Heading);
    EXPECT_FALSE(
        row(0)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(row(1)->role(), QAccessible::ListItem);
}

TEST_F(ListRowAccessibilityTest, ARowWithATickReadsItAndTogglesItThroughTheModel) {
    model.item(0)->setCheckable(true);
    model.item(0)->setCheckState(Qt::Checked);
    install();
    kit.show();
    EXPECT_TRUE(row(0)->state().checkable);
    EXPECT_TRUE(row(0)->state().checked);
    EXPECT_FALSE(row(1)->state().checkable);
    EXPECT_FALSE(
        row(1)->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    row(0)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(model.item(0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(row(0)->state().checked);
}

} // namespace
