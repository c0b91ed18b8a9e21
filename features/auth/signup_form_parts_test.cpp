#include "features/auth/signup_form_parts.h"

#include "core/widgets/kit_test_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// Escape on a page that goes back by it: an open list of the page closes
// first; the next Escape goes back.
TEST(EscapeBackTest, AnOpenListClosesBeforeThePageGoesBack) {
    KitWindow kit;
    auto* screen = new QWidget;
    auto* column = new QVBoxLayout(screen);
    auto* list = new QComboBox;
    list->addItems({QStringLiteral("Fast"), QStringLiteral("Careful")});
    column->addWidget(list);
    int backs = 0;
    installEscapeBack(screen, [&] { ++backs; });
    screen->setParent(&kit.window);
    screen->setGeometry(0, 0, 300, 200);
    kit.show();
    QApplication::setActiveWindow(&kit.window);
    list->setFocus();
    list->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->view()->isVisible(); })) << "the list closes";
    EXPECT_EQ(backs, 0) << "the page stays";

    // With the list closed, Escape from its field goes back.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(backs, 1);
}

} // namespace
