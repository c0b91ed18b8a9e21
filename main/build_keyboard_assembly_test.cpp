// Where the keyboard is as a workflow's page of Build opens while its reads
// are under way, in the program as it is assembled with its title bar: on a
// control of the page at once, on the loaded page's first control once the
// reads have answered, and where the user took it meanwhile.
#include "core/navigation/desktop_title_bar_binding.h"
#include "core/router/router_view.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/kit_test_support.h"
#include "features/build/build_screen.h"
#include "features/build/workflow_next_step.h"
#include "main/app_root.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

// The sample account whose reads wait until the test lets them go; the
// profile and the session answer at once, so Build's rows stand.
class BuildKeyboardTest : public testing::SignedInAssemblyTest {
protected:
    void SetUp() override {
        SignedInAssemblyTest::SetUp();
        account = std::make_unique<fake::StandInAccount>(service, testing::checkAccountOptions());
        account->control().hold("GET", "/*");
        for (const char* path : {"/me/profile", "/auth/signin/*", "/auth/refresh/*"})
            account->control().answer("*", path, {});
        ASSERT_NO_FATAL_FAILURE(mount({1280, 800}));
        root->activateWindow();
        QApplication::setActiveWindow(root);
        auto* slot = new QVBoxLayout(root->titleBarSlot());
        slot->setContentsMargins(0, 0, 0, 0);
        slot->addWidget(createDesktopTitleBar(*container, router, root->routerView()));
        settle();
    }
    void TearDown() override {
        if (account)
            account->control().clear();
        SignedInAssemblyTest::TearDown();
        account.reset();
    }
    QWidget* page() const {
        RouterView* view = root->routerView();
        return view ? view->currentPage() : nullptr;
    }
    BuildScreen* workspace() const {
        for (BuildScreen* screen : root->findChildren<BuildScreen*>()) {
            if (screen->isVisible() && screen->workspace())
                return screen;
        }
        return nullptr;
    }
    // On a control of the page a key presses, not on a container.
    bool onAControl() const {
        QWidget* f = QApplication::focusWidget();
        return f && page() && page()->isAncestorOf(f) && f->isVisible() && f->isEnabled() &&
               (f->focusPolicy() & Qt::TabFocus) && !qobject_cast<BuildScreen*>(f);
    }
    static QString focusedName() {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QString();
    }
    enum class Way { enter, click, go };
    // Opens the text messages' page from Build's home while its readiness
    // is still being read.
    void open(Way way) {
        const QString name = QStringLiteral("build.workflow.sms");
        QPointer<AppListTile> row;
        ASSERT_TRUE(waitUntil(
            [&] {
                row = page() ? page()->findChild<AppListTile*>(name) : nullptr;
                return row && row->isVisible();
            },
            20000));
        ASSERT_TRUE(account->control().waitForHeld("GET", "/*", 1));
        settle();
        row = page()->findChild<AppListTile*>(name);
        ASSERT_TRUE(row);
        switch (way) {
        case Way::enter:
            row->setFocus(Qt::TabFocusReason);
            QTest::keyClick(row, Qt::Key_Return);
            break;
        case Way::click:
            QTest::mouseClick(row, Qt::LeftButton);
            break;
        case Way::go:
            // A link or the go-to search, the keyboard left on Build's home.
            router.go(QStringLiteral("/build/sms"));
            break;
        }
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QStringLiteral("/build/sms"); }));
        ASSERT_TRUE(waitUntil([&] { return workspace() != nullptr; }));
    }
    // Lets the reads answer and waits for the page's next step to stand.
    void load() {
        ASSERT_EQ(workspace()->nextStep(), nullptr) << "the page is still being checked";
        account->control().release("GET", "/*");
        ASSERT_TRUE(waitUntil([&] {
            WorkflowNextStep* step = workspace() ? workspace()->nextStep() : nullptr;
            return step && step->isVisible();
        }));
        // Past the time a rebuild looks for the control it kept.
        waitUntil([] { return false; }, 300);
    }
    std::unique_ptr<fake::StandInAccount> account;
};

class BuildKeyboardWayTest : public BuildKeyboardTest, public ::testing::WithParamInterface<int> {};

// However it was opened, the page puts the keyboard on one of its controls
// at once; once its step stands, on the step's first control.
TEST_P(BuildKeyboardWayTest, AWorkflowPageOpenedWhileCheckingPutsTheKeyboardOnAControlThenOnItsStep) {
    ASSERT_NO_FATAL_FAILURE(open(static_cast<Way>(GetParam())));
    EXPECT_TRUE(waitUntil([&] { return onAControl(); }, 500)) << kit_testing::focusedControlName();
    // Still on one after the page's rebuilds while it is checked.
    waitUntil([] { return false; }, 2500);
    EXPECT_TRUE(onAControl()) << kit_testing::focusedControlName();

    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_EQ(focusedName(), QStringLiteral("workflow.nextStep.action")) << kit_testing::focusedControlName();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, BuildKeyboardWayTest, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int>& info) {
        return std::string(info.param == 0 ? "EnterOnTheRow" : info.param == 1 ? "ClickOnTheRow" : "Go");
    });

// A user who moved the keyboard while the page was checked keeps it there.
TEST_F(BuildKeyboardTest, TheKeyboardStaysWhereTheUserMovedItWhileThePageWasChecked) {
    ASSERT_NO_FATAL_FAILURE(open(Way::enter));
    ASSERT_TRUE(waitUntil([&] { return onAControl(); }, 500)) << kit_testing::focusedControlName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(onAControl()) << kit_testing::focusedControlName();
    const QString moved = focusedName();
    ASSERT_FALSE(moved.isEmpty()) << kit_testing::focusedControlName();

    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_EQ(focusedName(), moved) << kit_testing::focusedControlName();
}

} // namespace
} // namespace velquin
