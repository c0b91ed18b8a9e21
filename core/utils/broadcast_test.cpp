#include "core/utils/broadcast.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velquin;

namespace {

// One listener of a value cancels another (a call window closed on a state):
// the cancelled one is not called with that value, nor after.
TEST(BroadcastTest, AListenerCancelledByAnEarlierOneIsNotCalled) {
    Broadcast<int> stream;
    std::vector<int> seen;
    quint64 second = 0;
    stream.listen([&](int v) {
        if (v == 2)
            stream.cancel(second);
    });
    second = stream.listen([&](int v) { seen.push_back(v); });
    stream.listen([&](int v) {
        if (v == 3)
            stream.close();
    });
    const quint64 last = stream.listen([&](int v) { seen.push_back(v * 10); });
    stream.add(1);
    stream.add(2);
    stream.add(3);
    stream.add(4);
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 20})) << "closed by a listener: the later ones hear nothing";
    stream.cancel(last);
}

} // namespace
