// A browser sign-in started from a page's control and ended by the
// browser's return link: the dialog closes by itself, the page reads its
// rows again, and the keyboard comes back where the user left the page.
#include "core/config/env.h"
#include "core/desktop/integration_return.h"
#include "core/router/router_view.h"
#include "core/server_kit/integration_authorization.h"
#include "core/server_kit/server_kit_parts.h"
#include "core/widgets/focus_mark.h"
#include "core/widgets/kit_test_support.h"
#include "features/inbound_agents/mcp_server_tile.h"
#include "main/app_root.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <mutex>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

class IntegrationReturnKeyboardTest : public testing::SampleAccountAssemblyTest {
protected:
    std::vector<ProviderOverride> overrides() override {
        return {kitBrowserOpenerProvider.overrideWithValue(BrowserOpener([this](const QUrl& url) {
            std::lock_guard lock(openedMutex);
            opened.push_back(url);
            return true;
        }))};
    }
    McpServerTile* tile(const QString& serverId) const {
        for (auto* t : root->findChildren<McpServerTile*>()) {
            if (t->isVisible() && t->server().serverId == serverId)
                return t;
        }
        return nullptr;
    }
    std::mutex openedMutex;
    std::vector<QUrl> opened;
};

// "Reconnect" on the Deals tool server, pressed by keyboard, opens the
// browser and the code dialog; the return link signs the server in, so the
// row shows no "Reconnect" any more: the keyboard lands on that row's own
// control, not on the page header at the top.
TEST_F(IntegrationReturnKeyboardTest, TheReturnLinkLeavesTheKeyboardOnTheSignedInServersRow) {
    router.go(QStringLiteral("/settings/integrations"));
    const QString serverId = QStringLiteral("srv-deals");
    QPushButton* reconnect = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            McpServerTile* deals = tile(serverId);
            reconnect = deals ? deals->reconnectButton() : nullptr;
            return reconnect && reconnect->isVisible() && reconnect->isEnabled();
        },
        20000));
    waitUntil([] { return false; }, 300);
    reconnect->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == reconnect; }));
    const QRect was = shownPlace(reconnect);
    QTest::keyClick(reconnect, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return modal() && modal()->findChild<IntegrationReturnDialog*>(); }, 5000));
    QString state;
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(openedMutex);
        if (!opened.empty())
            state = QUrlQuery(opened.back()).queryItemValue(QStringLiteral("state"));
        return !state.isEmpty();
    }));

    ASSERT_TRUE(IntegrationReturn::receive(
        QStringLiteral("%1://app/settings/integration-return.html#code=ABCDEFGHJKLMNPQR&state=%2")
            .arg(Env::deepLinkScheme(), state)));
    ASSERT_TRUE(waitUntil(
        [&] {
            McpServerTile* deals = tile(serverId);
            return !modal() && deals && !deals->reconnectButton() && deals->menuButton()->isEnabled();
        },
        10000))
        << "signed in";
    QWidget* focused = nullptr;
    EXPECT_TRUE(waitUntil(
        [&] {
            focused = QApplication::focusWidget();
            McpServerTile* deals = tile(serverId);
            return focused && deals && deals->isAncestorOf(focused);
        },
        3000))
        << kit_testing::focusedControlName() << " was " << was.x() << "," << was.y() << " focus at "
        << (focused ? shownPlace(focused).y() : -1) << " menu at "
        << (tile(serverId) ? shownPlace(tile(serverId)->menuButton()).y() : -1);
    EXPECT_NE(focused ? focused->objectName() : QString(), QStringLiteral("header.more"));
}

} // namespace
} // namespace velquin
