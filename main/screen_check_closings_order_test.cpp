#include "main/screen_check_closings_order_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace velquin::testing {
namespace {

struct OrderCase {
    const char* name;
    bool failing;
    // The page's control keys once the given keys were pressed.
    std::function<QStringList(const QStringList& pressed)> page;
    QStringList opensSurface;
    // What is pressed, in order; "!" marks a press closed by Escape alone.
    QStringList expected;
};

// The controls of a page whose "Filter" opens its sheet on every press.
QStringList filterPage(const QStringList&) {
    return {QStringLiteral("Open Build"), QStringLiteral("Filter"), QStringLiteral("Play")};
}
// The same page once a press of "Open Build" added a row.
QStringList growingPage(const QStringList& pressed) {
    QStringList keys = filterPage(pressed);
    if (pressed.contains(QStringLiteral("Open Build")))
        keys.insert(1, QStringLiteral("Row"));
    return keys;
}

TEST(ScreenCheckClosingsOrder, EachControlIsPressedOnceAndEachSurfaceOpenerOnceMoreWhenFailing) {
    const OrderCase cases[] = {
        {"answered: each control once, the opener of a surface not again",
         false,
         filterPage,
         {QStringLiteral("Filter")},
         {QStringLiteral("Open Build"), QStringLiteral("Filter"), QStringLiteral("Play")}},
        {"failing: each by Escape first, then the opener for its own ways",
         true,
         filterPage,
         {QStringLiteral("Filter")},
         {QStringLiteral("!Open Build"), QStringLiteral("!Filter"), QStringLiteral("!Play"),
          QStringLiteral("Filter")}},
        {"failing: a control a rebuild added is pressed where it stands",
         true,
         growingPage,
         {QStringLiteral("Filter"), QStringLiteral("Row")},
         {QStringLiteral("!Open Build"), QStringLiteral("!Row"), QStringLiteral("!Filter"),
          QStringLiteral("!Play"), QStringLiteral("Row"), QStringLiteral("Filter")}},
        {"answered: nothing to press", false, [](const QStringList&) { return QStringList{}; }, {}, {}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClosingsOrder order(c.failing);
        QStringList pressed;
        QStringList got;
        // Far more presses than the page has controls: the order must end.
        for (int round = 0; round < 50; ++round) {
            const QStringList keys = c.page(pressed);
            const ClosingsOrder::Step step = order.next(keys);
            if (step.index < 0)
                break;
            const QString key = keys[step.index];
            pressed << key;
            got << (step.escapeOnly ? u'!' + key : key);
            if (c.opensSurface.contains(key))
                order.openedSurface();
        }
        EXPECT_EQ(got, c.expected);
    }
}

} // namespace
} // namespace velquin::testing
