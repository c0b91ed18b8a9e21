#include "core/widgets/focus_mark.h"

#include "core/widgets/kit_test_support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// A button of a list row; width 0 fills the row.
struct RowButton {
    const char* name;
    int width;
};
using Rows = std::vector<std::vector<RowButton>>;

// A list as the settings pages build one: rows of 48 px, 8 px apart, each
// its title's room first, then its buttons at the end.
QWidget* listOf(const Rows& rows) {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const auto& buttons : rows) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        if (buttons.size() != 1 || buttons.front().width != 0)
            line->addStretch(1);
        for (const RowButton& b : buttons) {
            auto* button = new QPushButton(QString::fromLatin1(b.name));
            button->setObjectName(QString::fromLatin1(b.name));
            button->setFocusPolicy(Qt::StrongFocus);
            button->setFixedHeight(48);
            if (b.width > 0)
                button->setFixedWidth(b.width);
            line->addWidget(button);
        }
        column->addWidget(row);
    }
    column->addStretch(1);
    return list;
}

// A control gone with a rebuild of its list: the control that now stands
// where it stood, which is its row's own when the row kept one, even with
// the row below nearer by bare distance.
TEST(NearestControlTest, AControlGoneFromARebuiltListIsFollowedByTheOneStandingInItsPlace) {
    struct Case {
        const char* name;
        Rows before;
        const char* gone;
        Rows after;
        const char* expected;
    };
    const Case cases[] = {
        {"a button gone from its row: the row's other control",
         {{{"deals.reconnect", 120}, {"deals.menu", 48}}, {{"add", 0}}},
         "deals.reconnect",
         {{{"deals.menu", 48}}, {{"add", 0}}},
         "deals.menu"},
        {"its whole row gone: the row that moved up into its place",
         {{{"a.menu", 48}}, {{"b.reconnect", 120}, {"b.menu", 48}}, {{"c.menu", 48}}, {{"add", 0}}},
         "b.reconnect",
         {{{"a.menu", 48}}, {{"c.menu", 48}}, {{"add", 0}}},
         "c.menu"},
        {"nothing stands there any more: the nearest control of the list",
         {{{"a.menu", 48}}, {{"b.menu", 48}}},
         "b.menu",
         {{{"a.menu", 48}}},
         "a.menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit{Brightness::light, Qt::LeftToRight, 600};
        auto* column = new QVBoxLayout(&kit.window);
        QWidget* list = listOf(c.before);
        column->addWidget(list);
        kit.show();
        auto* gone = list->findChild<QWidget*>(QString::fromLatin1(c.gone));
        ASSERT_TRUE(gone);
        const QRect stood = shownPlace(gone);
        ASSERT_FALSE(stood.isEmpty());

        list->hide();
        list->deleteLater();
        QWidget* rebuilt = listOf(c.after);
        column->addWidget(rebuilt);
        rebuilt->show();

        QWidget* near = nearestControl(&kit.window, stood);
        ASSERT_TRUE(near);
        EXPECT_EQ(near->objectName().toStdString(), c.expected);
    }
}

} // namespace
