// The budgets under a long recipients card: built near the page's view only,
// and their controls reached by Tab in reading order; in the recipients
// card, each under its own row.
#include "features/jobs/job_recipient_extras.h"

#include "features/jobs/job_detail_sections.h"
#include "features/jobs/job_target_estimate.h"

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
#include <QSignalSpy>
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

// A running job's recipients: every third one called before (a budget),
// every third still to call (an estimate), the others finished without a
// call (nothing under the row).
JobResponse runningJob(int recipients) {
    nlohmann::json targets = nlohmann::json::array();
    for (int i = 0; i < recipients; ++i) {
        nlohmann::json t{{"target_id", "t" + std::to_string(i)},
                         {"phone", "+1555" + std::to_string(1000000 + i)},
                         {"name", "Recipient " + std::to_string(i)}};
        t["status"] = i % 3 == 1 ? "pending" : "completed";
        if (i % 3 == 0)
            t["current_attempt"] = 1;
        targets.push_back(t);
    }
    return JobResponse::fromJson(
        {{"job_id", "j1"}, {"job_type", "batch"}, {"status", "in_progress"}, {"targets", targets}});
}

class JobRecipientsColumnTest : public velquin::testing::ServiceTest {
protected:
    std::unique_ptr<lists_testing::ThemedWindow> themed;
    QScrollArea* scroll = nullptr;
    QPushButton* after = nullptr;
    JobRecipientsSection* section = nullptr;

    void SetUp() override {
        createContainer();
        storeSession();
        SessionPresence::instance().set(true);
        service.on("GET", "/api/v1/me/subscriptions",
                   ScriptedResponse::json(200, fx::prepaidSubscriptions()));
    }
    void TearDown() override {
        themed.reset();
        settle();
        SessionPresence::instance().resetForTests();
    }
    void show(int recipients, QSize size = QSize(480, 600)) {
        themed = std::make_unique<lists_testing::ThemedWindow>(Brightness::light, size);
        scroll = new QScrollArea(&themed->window);
        scroll->setWidgetResizable(true);
        scroll->setGeometry(themed->window.rect());
        new ScrollAnchor(scroll);
        // Built parentless, then placed, as the page builds it.
        section = new JobRecipientsSection(&themed->window, {}, [] {});
        section->setExtras({.container = container.get()});
        section->setJob(runningJob(recipients));
        auto* column = new QWidget;
        auto* l = new QVBoxLayout(column);
        l->addWidget(section);
        after = new QPushButton(QStringLiteral("After"));
        l->addWidget(after);
        l->addStretch();
        scroll->setWidget(column);
        themed->window.show();
        settle();
    }
    QListView* list() const { return section->listView(); }
    QRect rowRect(int row) const { return list()->visualRect(list()->model()->index(row, 0)); }
    QWidget* block(int i) const { return section->extras()->blockFor(QStringLiteral("t%1").arg(i)); }
    // The block's place in the list's viewport.
    QRect blockRect(int i) const {
        QWidget* b = block(i);
        return QRect(b->mapTo(list()->viewport(), QPoint(0, 0)), b->size());
    }
};

// Every recipient's budget and estimate stand right under its own row, in the
// card, down to the last of a long list: the row, then its block, then the
// divider and the next row.
TEST_F(JobRecipientsColumnTest, EachBlockStandsUnderItsOwnRowForEveryRecipient) {
    constexpr int kRecipients = 90;
    ASSERT_NO_FATAL_FAILURE(show(kRecipients));
    EXPECT_EQ(section->extras()->entryCount(), 60) << "a block for every recipient called or to call";
    const int rowHeight = rowRect(2).height(); // a row with nothing under it
    ASSERT_GE(rowHeight, 56);
    QWidget* card = list()->parentWidget();
    auto check = [&](int from, int to) {
        int seen = 0;
        for (int i = from; i < to; ++i) {
            SCOPED_TRACE(i);
            const QRect row = rowRect(i);
            if (i % 3 == 2) {
                EXPECT_EQ(row.height(), rowHeight);
                continue;
            }
            if (!block(i))
                continue;
            ++seen;
            EXPECT_TRUE(card->isAncestorOf(block(i))) << "inside the recipients card";
            EXPECT_EQ(blockRect(i).top(), row.top() + rowHeight) << "right under its row";
            EXPECT_EQ(blockRect(i).bottom(), row.bottom()) << "the next row right under the block";
            if (i % 3 == 0) {
                EXPECT_NE(section->budgetFor(QStringLiteral("t%1").arg(i)), nullptr);
            } else {
                EXPECT_NE(section->estimateFor(QStringLiteral("t%1").arg(i)), nullptr);
            }
            if (i + 1 < kRecipients) {
                EXPECT_EQ(rowRect(i + 1).top(), row.bottom() + 1);
            }
        }
        return seen;
    };
    ASSERT_TRUE(waitUntil([&] { return block(0) && block(1); }));
    settle();
    EXPECT_GE(check(0, 6), 4);
    // The end of the list, past where the blocks once stopped.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] {
        settle(1);
        return block(kRecipients - 2) != nullptr; // t88, still to call
    }));
    settle();
    EXPECT_GE(check(kRecipients - 6, kRecipients), 4);
}

// Over the rows, a press on a block's space is the block's; a press on the
// row above it opens the recipient.
TEST_F(JobRecipientsColumnTest, APressBetweenABlocksControlsIsNoPressOnItsRow) {
    ASSERT_NO_FATAL_FAILURE(show(6));
    ASSERT_TRUE(waitUntil([&] { return block(0) && block(1); }));
    settle();
    QSignalSpy opened(section, &JobRecipientsSection::opened);
    const QPoint inBlock = blockRect(1).topLeft() + QPoint(4, 4);
    const QPoint onRow = rowRect(1).topLeft() + QPoint(rowRect(1).width() / 2, 10);
    QWidget* viewport = list()->viewport();
    QWidget* blockHit = viewport->childAt(inBlock);
    ASSERT_NE(blockHit, nullptr);
    EXPECT_TRUE(blockHit == block(1) || block(1)->isAncestorOf(blockHit));
    EXPECT_EQ(viewport->childAt(onRow), nullptr) << "the row itself is the list's";
    QTest::mouseClick(blockHit, Qt::LeftButton, {}, blockHit->mapFrom(viewport, inBlock));
    settle();
    EXPECT_EQ(opened.count(), 0);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, onRow);
    settle();
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toInt(), 1);
}

// From the rows, Tab goes through every recipient's controls in the order
// of the rows, then on past the card; Shift+Tab comes back to the rows.
TEST_F(JobRecipientsColumnTest, TabReachesEachRecipientsControlsInTheOrderOfTheRows) {
    ASSERT_NO_FATAL_FAILURE(show(12, QSize(480, 400)));
    ASSERT_TRUE(waitUntil([&] { return block(0) && !block(0)->findChildren<QPushButton*>().isEmpty(); }));
    themed->window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return themed->window.isActiveWindow(); }));
    list()->setFocus(Qt::TabFocusReason);
    std::vector<int> reached;
    QWidget* f = nullptr;
    for (int step = 0; step < 60; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle(1);
        f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        if (!section->extras()->isAncestorOf(f))
            break;
        for (int i = 0; i < 12; ++i) {
            if (block(i) && block(i)->isAncestorOf(f)) {
                if (reached.empty() || reached.back() != i)
                    reached.push_back(i);
                // What has the focus is in view, under its row.
                EXPECT_EQ(blockRect(i).top(), rowRect(i).bottom() + 1 - blockRect(i).height());
            }
        }
    }
    EXPECT_EQ(f, after) << "past the card";
    EXPECT_EQ(reached, (std::vector<int>{0, 1, 3, 4, 6, 7, 9, 10}));
    // Back from the first control to the rows.
    list()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list(), Qt::Key_Tab);
    settle(1);
    ASSERT_TRUE(block(0)->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    settle(1);
    EXPECT_EQ(QApplication::focusWidget(), list());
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
