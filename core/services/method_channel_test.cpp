/*
 * Takes one channel through its states: no handler, a handler that serves only "echo", and the
 * handler removed again. Both an unserved channel and an unserved method must end in the same
 * exception type.
 */
#include "core/services/method_channel.h"

#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::run;

TEST(MethodChannel, UnservedChannelsAndMethodsAreNotImplemented) {
    MethodChannel channel(QStringLiteral("velquin/test_channel"));
    // The exception is thrown inside a coroutine, so it surfaces when run() awaits the task.
    EXPECT_THROW(run(channel.invokeMethod(QStringLiteral("anything"))), MissingPluginException);

    ChannelRegistry::instance().setHandler(
        QStringLiteral("velquin/test_channel"), [](QString method, QVariant args) -> QCoro::Task<QVariant> {
            if (method == QLatin1String("echo")) {
                co_return args;
            }
            throw MissingPluginException(QStringLiteral("velquin/test_channel"), method);
        });
    EXPECT_EQ(run(channel.invokeMethod(QStringLiteral("echo"), 5)).toInt(), 5);
    EXPECT_THROW(run(channel.invokeMethod(QStringLiteral("other"))), MissingPluginException);
    // The registry outlives the test, so the handler is removed to keep it from other tests in the
    // process.
    ChannelRegistry::instance().setHandler(QStringLiteral("velquin/test_channel"), {});
    EXPECT_FALSE(ChannelRegistry::instance().hasHandler(QStringLiteral("velquin/test_channel")));
}

} // namespace
} // namespace velquin
