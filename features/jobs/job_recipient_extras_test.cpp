// The budgets under a long recipients card: built near the page's view only,
// and their controls reached by Tab in reading order.
#include "features/jobs/job_recipient_extras.h"

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/scroll_anchor.h"
#include "features/jobs/job_target_budget.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/screen_rules.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

using fake::ScriptedResponse;
using lists_testing::settle;
using velquin::testing::waitUntil;
namespace fx = velquin::testing::job_fixtures;

constexpr int kEntries = 300;

class JobRecipientExtrasTest : public velquin::testing::ServiceTest {
protected:
    std::unique_ptr<lists_testing::ThemedWindow> themed;
    QScrollArea* scroll = nullptr;
    QPushButton* before = nullptr;
    QPushButton* after = nullptr;
    JobRecipientExtras* extras = nullptr;

    void SetUp() override {
        createContainer();
        storeSession();
        SessionPresence::instance().set(true);
        // A prepaid account: every recipient called shows its credit limit and its check button.
        service.on("GET", "/api/v1/me/subscriptions",
                   ScriptedResponse::json(200, fx::prepaidSubscriptions()));
        themed = std::make_unique<lists_testing::ThemedWindow>(Brightness::light, QSize(400, 500));
        scroll = new QScrollArea(&themed->window);
        scroll->setWidgetResizable(true);
        scroll->setGeometry(themed->window.rect());
        // As the page holds its view while the blocks settle.
        new ScrollAnchor(scroll);
        auto* column = new QWidget;
        auto* l = new QVBoxLayout(column);
        before = new QPushButton(QStringLiteral("Before"));
        l->addWidget(before);
        extras = new JobRecipientExtras;
        l->addWidget(extras);
        // As a page shows it: a control after the blocks, too.
        after = new QPushButton(QStringLiteral("After"));
        l->addWidget(after);
        l->addStretch();
        scroll->setWidget(column);
        setEntries(kEntries);
        themed->window.show();
        settle();
    }
    void setEntries(int count) {
        std::vector<JobRecipientExtras::Entry> entries;
        for (int i = 0; i < count; ++i) {
            JobTarget t;
            t.targetId = QStringLiteral("t%1").arg(i);
            t.phone = QStringLiteral("+1555%1").arg(i, 7, 10, QLatin1Char('0'));
            // Called before, so no check runs on its own and every button is enabled.
            t.status = QStringLiteral("completed");
            t.currentAttempt = 1;
            entries.push_back({t, true, false});
        }
        extras->setEntries(std::move(entries), {.container = container.get(), .jobId = QStringLiteral("j1")});
    }
    void TearDown() override {
        themed.reset();
        settle();
        SessionPresence::instance().resetForTests();
    }
    QWidget* block(int i) const { return extras->blockFor(QStringLiteral("t%1").arg(i)); }
    QScrollBar* bar() const { return scroll->verticalScrollBar(); }
    QPushButton* checkOf(int i) const {
        QWidget* b = block(i);
        return b ? b->findChild<QPushButton*>(QStringLiteral("jobs.budget.check")) : nullptr;
    }
};

TEST_F(JobRecipientExtrasTest, BuildsOnlyTheBlocksNearTheViewAndLetsFarOnesGo) {
    ASSERT_TRUE(waitUntil([&] { return block(0) && block(0)->findChild<JobTargetBudget*>(); }));
    EXPECT_LT(extras->builtCount(), 40);
    EXPECT_EQ(block(kEntries - 1), nullptr);
    // A jump to the end stays at the end while the blocks there get their heights.
    bar()->setValue(bar()->maximum());
    settle();
    ASSERT_TRUE(waitUntil([&] { return block(kEntries - 1) != nullptr; }));
    EXPECT_EQ(block(0), nullptr);
    EXPECT_LT(extras->builtCount(), 60);
}

TEST_F(JobRecipientExtrasTest, TabReachesTheBlocksInReadingOrderBuildingThemOnTheWay) {
    // Built out of order: further down first, then the start.
    bar()->setValue(extras->entryRect(30).y());
    settle();
    bar()->setValue(0);
    settle();
    ASSERT_TRUE(waitUntil([&] { return checkOf(0) && checkOf(0)->isEnabled(); }));
    before->setFocus(Qt::OtherFocusReason);
    std::vector<QString> reached;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        if (!extras->isAncestorOf(f))
            break;
        for (int b = 0; b < kEntries; ++b) {
            if (block(b) && block(b)->isAncestorOf(f)) {
                reached.push_back(block(b)->objectName());
                break;
            }
        }
    }
    ASSERT_GE(reached.size(), 20u);
    for (size_t i = 0; i < reached.size(); ++i)
        EXPECT_EQ(reached[i], QStringLiteral("jobs.detail.recipients.extra.t%1").arg(i)) << i;
}

// With its blocks built their controls are the stops, and the widget that
// holds them is none that the Tab key would have to reach; scrolled so far
// that the first block went, the widget is the stop that builds it again.
TEST_F(JobRecipientExtrasTest, TheTabKeyReachesEveryStopThereIs) {
    setEntries(2);
    settle();
    ASSERT_TRUE(waitUntil([&] { return checkOf(1) && checkOf(1)->isEnabled(); }));
    before->setFocus(Qt::OtherFocusReason);
    const velquin::testing::TabWalk walk = velquin::testing::walkTab(&themed->window, &themed->window);
    EXPECT_TRUE(walk.cameRound);
    QSet<QWidget*> reached;
    for (const QPointer<QWidget>& stop : walk.stops)
        reached.insert(stop);
    QStringList unreached;
    for (QWidget* w : velquin::testing::keyboardControls(&themed->window)) {
        if (!reached.contains(w))
            unreached << velquin::testing::describe(w);
    }
    EXPECT_EQ(unreached, QStringList{});
    EXPECT_TRUE(reached.contains(checkOf(0)) && reached.contains(checkOf(1)) && reached.contains(after));

    setEntries(kEntries);
    settle();
    bar()->setValue(bar()->maximum());
    settle();
    ASSERT_TRUE(waitUntil([&] { return block(0) == nullptr; }));
    EXPECT_TRUE(extras->focusPolicy() & Qt::TabFocus);
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return checkOf(0) != nullptr; }));
    EXPECT_EQ(QApplication::focusWidget(), checkOf(0)) << "the first block built and its control focused";
}

} // namespace
} // namespace velquin::jobs
