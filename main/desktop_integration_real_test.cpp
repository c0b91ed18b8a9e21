/*
 * Checks the click reader on a bare container: asking for an active call creates no engine, and
 * the credit purchase callback switches its provider from false to true.
 */
#include "main/desktop_integration_real.h"

#include "core/calling/calling_providers.h"
#include "core/shared/shared_providers.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(NotificationClickReaderTest, OpensTheCreditPurchaseOverTheCallLayer) {
    ProviderContainer container;
    const NotificationClickReader reader = notificationClickReader(&container);
    ASSERT_TRUE(reader.callActive && reader.openTopUpOverCall);
    EXPECT_FALSE(reader.callActive());
    EXPECT_FALSE(container.exists(voipServiceProvider)) << "asking about a call starts no calling engine";
    EXPECT_FALSE(container.read(topUpOverCallProvider));
    reader.openTopUpOverCall();
    EXPECT_TRUE(container.read(topUpOverCallProvider));
    // Without a container the callback is left unset, so it tests false.
    EXPECT_FALSE(notificationClickReader(nullptr).openTopUpOverCall);
}

} // namespace
} // namespace velquin
