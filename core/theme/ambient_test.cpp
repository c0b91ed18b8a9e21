#include "core/theme/ambient.h"

#include <gtest/gtest.h>

#include <memory>

using namespace velquin;

namespace {

struct Shade {
    int level = 0;
    bool operator==(const Shade&) const = default;
};
using ShadeScope = AmbientScope<Shade>;
struct Other {
    int value = 0;
    bool operator==(const Other&) const = default;
};
using OtherScope = AmbientScope<Other>;

TEST(AmbientScopeTest, NearestScopeOfItsTypeAmongManySiblings) {
    QWidget root;
    ShadeScope::publish(&root, Shade{1});
    auto* list = new QWidget(&root);
    // A list container with thousands of rows: the lookup does not scan them.
    std::vector<QWidget*> rows;
    for (int i = 0; i < 5000; ++i)
        rows.push_back(new QWidget(list));
    OtherScope::publish(list, Other{7});
    ASSERT_NE(ShadeScope::nearest(rows.back()), nullptr);
    EXPECT_EQ(ShadeScope::nearest(rows.back())->value().level, 1);
    EXPECT_EQ(OtherScope::nearest(rows.front())->value().value, 7);

    // A nearer scope wins for its subtree only.
    ShadeScope::publish(rows[10], Shade{2});
    EXPECT_EQ(ShadeScope::nearest(rows[10])->value().level, 2);
    EXPECT_EQ(ShadeScope::nearest(rows[11])->value().level, 1);

    // A scope that goes with its host is no longer found.
    delete rows[10];
    rows[10] = nullptr;
    EXPECT_EQ(ShadeScope::nearest(rows[11])->value().level, 1);
    delete list;
    EXPECT_EQ(OtherScope::nearest(&root), nullptr);
}

TEST(AmbientScopeTest, ADependencyFromOnePlaceIsConnectedOnce) {
    QWidget root;
    auto* near = new QWidget(&root);
    auto* far = new QWidget(&root);
    ShadeScope* nearScope = ShadeScope::publish(near, Shade{1});
    ShadeScope* farScope = ShadeScope::publish(far, Shade{5});
    auto* dependant = new QWidget(near);
    int calls = 0;
    auto follow = [&] { ShadeScope::depend(dependant, [&calls] { ++calls; }); };
    follow();
    follow(); // a relayout that depends again
    follow();
    nearScope->set(Shade{2});
    EXPECT_EQ(calls, 1);

    // Another place depending on the same scope is its own dependency.
    int other = 0;
    ShadeScope::depend(dependant, [&other] { ++other; });
    nearScope->set(Shade{3});
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(other, 1);

    // Moved under another scope, the same place follows the new one only.
    dependant->setParent(far);
    follow();
    nearScope->set(Shade{4});
    EXPECT_EQ(calls, 2);
    farScope->set(Shade{6});
    EXPECT_EQ(calls, 3);

    // Callbacks wrapped in std::function are told apart by what they wrap.
    int wrappedA = 0;
    int wrappedB = 0;
    ShadeScope::depend(dependant, std::function<void()>([&wrappedA] { ++wrappedA; }));
    ShadeScope::depend(dependant, std::function<void()>([&wrappedB] { ++wrappedB; }));
    farScope->set(Shade{7});
    EXPECT_EQ(wrappedA, 1);
    EXPECT_EQ(wrappedB, 1);
    EXPECT_EQ(calls, 4);

    delete dependant;
    farScope->set(Shade{8}); // the gone dependant is not called
    EXPECT_EQ(calls, 4);
}

} // namespace
