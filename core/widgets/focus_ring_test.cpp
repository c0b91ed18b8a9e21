// The kit's controls show the keyboard's ring all round, in both themes and
// either direction, measured as the screen check measures it.

#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_slider.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/kit_test_support.h"
#include "core/widgets/painted_list.h"
#include "core/widgets/painted_switch.h"
#include "tools/testing/screen_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// One freshly built control for a single run. The stop is a function rather than a pointer because
// it is looked up only after the widget has been placed on the page.
struct Built {
    // What is placed on the page.
    QWidget* placed = nullptr;
    // What takes the keyboard, and after how many Tabs from the page's field.
    std::function<QWidget*()> stop;
    // The two buttons inside a text field set 2, as one more Tab stop comes before them.
    int tabs = 1;
};

struct Control {
    const char* name;
    // A builder instead of a widget: the table below is filled before main runs, when no
    // QApplication exists yet and Qt allows no widget to be created. It also gives every run a new
    // control.
    std::function<Built()> build;
};

// Null when the field has no button of that name, which the test's ASSERT_NE reports.
QWidget* suffix(QWidget* field, const char* name) {
    return field->findChild<QToolButton*>(QString::fromLatin1(name));
}

// Declared ahead because a builder in the table calls it.
QListView* paintedList();

const Control kControls[] = {
    {"slider",
     [] {
         auto* s = new AppSlider;
         s->setRange(0, 100, 10);
         s->setValue(30);
         return Built{s, [s] { return s; }};
     }},
    {"switch",
     [] {
         // As rows place it: at the end of a row, beside its label.
         auto* row = new QWidget;
         auto* line = new QHBoxLayout(row);
         line->addWidget(new QLabel(QStringLiteral("Open on weekends")), 1);
         auto* sw = new PaintedSwitch;
         line->addWidget(sw);
         return Built{row, [sw] { return sw; }};
     }},
    {"tappable row",
     [] {
         auto* row = new InteractiveSurface;
         row->setOnTap([] {});
         row->setShapeRadius(12);
         row->setMinimumHeight(56);
         auto* line = new QHBoxLayout(row);
         line->addWidget(new QLabel(QStringLiteral("Read contacts")));
         return Built{row, [row] { return row; }};
     }},
    {"row of a card group",
     [] {
         QList<QWidget*> rows;
         for (const char* text : {"Read contacts", "Write contacts", "Read calls"}) {
             auto* row = new InteractiveSurface;
             row->setOnTap([] {});
             auto* line = new QHBoxLayout(row);
             line->setContentsMargins(12, 12, 16, 12);
             line->addWidget(new QLabel(QString::fromLatin1(text)));
             rows << row;
         }
         // Only the first row is checked, since a single Tab from the page's field has to land on
         // it.
         QWidget* first = rows.front();
         return Built{AppCard::group(rows, DesignTokens::kSpace16), [first] { return first; }};
     }},
    {"painted list",
     [] {
         QListView* list = paintedList();
         return Built{list, [list] { return list; }};
     }},
    {"field's eye",
     [] {
         auto* field = new AppTextField({.label = QStringLiteral("Password"), .obscure = true});
         return Built{field, [field] { return suffix(field, "appFieldEye"); }, 2};
     }},
    {"field's clear",
     [] {
         auto* controller = new AppTextController(QStringLiteral("ada"));
         auto* field = new AppTextField(
             {.label = QStringLiteral("Search"), .controller = controller, .clearable = true});
         // Ties the controller's life to the field, so the one made for each run goes away with
         // it.
         controller->setParent(field);
         return Built{field, [field] { return suffix(field, "appFieldClear"); }, 2};
     }},
};

QListView* paintedList() {
    auto* list = new QListView;
    // Owned by the list, which keeps the model alive for as long as the view reads it.
    auto* model = new QStringListModel({QStringLiteral("Ada"), QStringLiteral("Grace")}, list);
    list->setModel(model);
    setUpPaintedList(list);
    list->setAccessibleName(QStringLiteral("Recents"));
    // Low enough to fit whole into the 160 px scroll area of the test below the fold.
    list->setFixedHeight(96);
    // Has to follow setModel: a view accepts a current index only from the model it shows.
    list->setCurrentIndex(model->index(0, 0));
    return list;
}

} // namespace

// Each control runs four times, in two themes and two directions. A failed ASSERT ends the whole
// test, so later combinations are not tried; a ring that is too faint only fails its EXPECT and
// the loop goes on.
TEST(FocusRingTest, EveryControlShowsItsRingAllRoundInBothThemesAndDirections) {
    for (const Control& control : kControls) {
        for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                SCOPED_TRACE(::testing::Message()
                             << control.name << (brightness == Brightness::dark ? " dark" : " light")
                             << (direction == Qt::RightToLeft ? " rtl" : " ltr"));
                KitWindow kit(brightness, direction);
                const Built built = control.build();
                QLineEdit* field = tabToControlOnPage(kit, built.placed);
                // Puts the focus back on the page's field, the point from which the Tabs are
                // counted.
                field->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                QWidget* stop = built.stop();
                ASSERT_NE(stop, nullptr);
                ASSERT_TRUE(stop->isVisible());
                // Grabbed while the focus is still on the page's field, so the picture shows the
                // control without its ring. Taken after the Tabs it would already hold the ring
                // that measureRing is to find.
                const QImage unfocused = kit.window.grab().toImage();
                for (int i = 0; i < built.tabs; ++i) {
                    // The focus widget is asked for anew at each step, because every Tab moves it:
                    // with two Tabs the second key goes to the stop the first one reached.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                }
                QApplication::processEvents();
                ASSERT_TRUE(stop->hasFocus()) << "Tab reaches it";
                const velquin::testing::RingMeasure ring =
                    velquin::testing::measureRing(&kit.window, stop, unfocused);
                EXPECT_GE(ring.contrast, velquin::testing::kMinRingContrast)
                    << "sides " << ring.sides[0] << "/" << ring.sides[1] << "/" << ring.sides[2] << "/"
                    << ring.sides[3];
            }
        }
    }
}

// Below the fold of a scrolled page, with the page's bar under the scroll,
// a list the Tab key reaches comes into view whole, room for its ring and
// all (Qt's own would bring its current row only).
TEST(FocusRingTest, AListTheTabKeyReachesBelowTheFoldComesIntoViewWhole) {
    KitWindow kit;
    auto* column = new QVBoxLayout(&kit.window);
    auto* field = new QLineEdit;
    column->addWidget(field);
    auto* scroll = new QScrollArea;
    // The body follows the viewport's width but is not squeezed below its layout's minimum height,
    // so the two fixed gaps of 400 px stay and the page really scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(160);
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    // Places the list at least 400 px down, out of sight in a 160 px scroll area. The equal gap
    // after it leaves enough page to scroll the list fully into view.
    rows->addSpacing(400);
    QListView* list = paintedList();
    rows->addWidget(list);
    rows->addSpacing(400);
    scroll->setWidget(body);
    column->addWidget(scroll);
    column->addWidget(new QPushButton(QStringLiteral("Save")));
    kit.show();
    // hasFocus is true only in the active window, so without this the check after the Tab could
    // fail for a reason unrelated to scrolling.
    QApplication::setActiveWindow(&kit.window);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_TRUE(list->hasFocus()) << "Tab reaches it";
    // Mapped after the Tab, so the position includes the scrolling. A list whose top ended at y 30
    // covers 30 to 125 and fits; at y 100 it would reach 195 and fail, even with its first row in
    // view.
    const QRect shown(list->mapTo(scroll->viewport(), QPoint()), list->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "whole";
}

// A painted list read as rows keeps the name its screen gave it, and its
// ring lies over its rows and its scroll bar, not under them.
TEST(FocusRingTest, APaintedListReadsItsNameAndRingsOverItsRows) {
    KitWindow kit;
    QListView* list = paintedList();
    tabToControlOnPage(kit, list);
    ASSERT_TRUE(list->hasFocus());
    QAccessibleInterface* node = accessibleOf(list);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Recents"));
    auto* ring = list->findChild<QWidget*>(QStringLiteral("appListFocusRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    // The ring is a direct child, so its geometry is in the list's own coordinates; matching the
    // full rect means it spans the scroll bar's strip as well as the viewport.
    EXPECT_EQ(ring->geometry(), list->rect());
    EXPECT_TRUE(ring->testAttribute(Qt::WA_TransparentForMouseEvents)) << "rows still take clicks";
    // Qt keeps sibling widgets in stacking order, so the last direct child is the topmost.
    const QList<QWidget*> children = list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(children.back(), ring) << "above the viewport";
    // A click gives no ring.
    kit.window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    // The list must lose the focus first: setFocus on a widget that already has it sends no focus
    // event, and the mouse reason would never arrive.
    list->clearFocus();
    list->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(ring->isVisible());
}
