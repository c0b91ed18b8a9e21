// The shared coroutine runner of the tests (tools/testing): a coroutine that
// never answers fails its test within the cap instead of hanging the binary.
#include "core/utils/clock.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

namespace velquin {
namespace {

using velquin::testing::run;
using velquin::testing::RunTimedOut;
using velquin::testing::waitUntil;

bool g_lateAnswerLanded = false;

// Answers after 300 ms of real time, long after the 50 ms cap below.
QCoro::Task<int> lateAnswer() {
    co_await delay(300);
    g_lateAnswerLanded = true;
    co_return 7;
}

TEST(TestRunnerCapTest, ALostAnswerFailsTheTestAndALateOneLandsSafely) {
    g_lateAnswerLanded = false;
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(run(lateAnswer(), 50), RunTimedOut), "did not finish within 50 ms");
    EXPECT_FALSE(g_lateAnswerLanded);
    // The abandoned coroutine still finishes; its result goes to state run() no longer reads.
    EXPECT_TRUE(waitUntil([] { return g_lateAnswerLanded; }, 5000));
}

TEST(TestRunnerCapTest, AnAnswerWithinTheCapIsReturned) {
    EXPECT_EQ(run(lateAnswer(), 5000), 7);
}

} // namespace
} // namespace velquin
