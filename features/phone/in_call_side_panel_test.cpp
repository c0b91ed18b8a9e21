/*
 * Drives fillAskAiSide through collapsed, open and collapsed again with a counting factory in
 * place of the real chat. The two QPointers show which widget is alive, since they turn null once
 * their widget is deleted.
 */
#include "features/phone/in_call_side_panel.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(AskAiSideTest, TheRailAndTheChatTakeTurnsAndTheChatIsMadeOnce) {
    QString askedFor;
    int made = 0;
    setAskAiChatPanelFactory([&](const AskAiPanelRequest& request) -> QWidget* {
        askedFor = request.conversationId;
        ++made;
        return new QWidget;
    });
    QWidget side;
    new QVBoxLayout(&side);
    QPointer<CollapsedChatRail> rail;
    QPointer<QWidget> panel;
    int expands = 0;
    int hides = 0;
    const auto fill = [&](bool collapsed) {
        fillAskAiSide(
            &side, rail, panel, collapsed, QStringLiteral("conv-1"), [&] { ++expands; }, [&] { ++hides; });
    };

    fill(true);
    ASSERT_FALSE(rail.isNull());
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(side.maximumWidth(), CollapsedChatRail::kWidth);

    fill(false);
    EXPECT_TRUE(rail.isNull());
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(askedFor, QStringLiteral("conv-1"));
    EXPECT_EQ(side.maximumWidth(), QWIDGETSIZE_MAX);
    // A second fill in the same state has to keep the chat it finds, so the count stays at 1.
    fill(false);
    EXPECT_EQ(made, 1);

    fill(true);
    EXPECT_TRUE(panel.isNull());
    EXPECT_FALSE(rail.isNull());
    // The registered factory refers to this test's local variables, so it is taken out before they
    // go.
    setAskAiChatPanelFactory({});
    EXPECT_FALSE(hasAskAiChatPanel());
}

} // namespace
} // namespace velquin
