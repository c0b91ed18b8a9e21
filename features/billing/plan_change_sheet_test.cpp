/*
 * Drives the plan change sheet with mouse and key events against a scripted service, and checks
 * what it sends, what it returns and where the keyboard focus rests. A test scripts the service's
 * answers, starts open() as a task, then polls with waitUntil until the control it needs is ready.
 * The outcome arrives through a shared nested optional: the outer one is filled once the sheet has
 * closed, and the inner one is empty when the user closed it. On a passing run every test waits
 * for that outer value before it ends.
 */
#include "features/billing/plan_change_sheet.h"

#include "core/api/api_client.h"
#include "core/constants/icon_glyphs.h"
#include "core/utils/clock.h"
#include "features/auth/auth_action_button.h"
#include "tools/testing/plan_group_service.h"
#include "tools/testing/signed_in_modal_fixture.h"
#include "tools/testing/test_support.h"

#include <QLabel>
#include <QPushButton>

#include <memory>

namespace velquin {
namespace {

using fake::ScriptedResponse;
using velquin::testing::waitUntil;

// The sheet over a router view, against the stand-in service.
class PlanChangeSheetTest : public velquin::testing::SignedInModalFixture {
protected:
    void SetUp() override {
        SignedInModalFixture::SetUp();
        clock.setAutoAdvance(true, 5000);
        createContainer();
        // The limit of 5 lines works together with currentNumberSlots = 3 in args(): the first
        // test expects 5 - 3 = 2 extra number slots. Changing either number changes that
        // expectation.
        plans.setPreview(Json::parse(R"({"money":{"exact":true,"currency":"usd","amount_due_minor":1250},
                                         "entitlement":{"did_line_limit":5}})"));
    }
    PlanChangeSheetArgs args() {
        PlanChangeSheetArgs a;
        a.group = QStringLiteral("bundle");
        // The kind is an enabled one and the option is set, so startsChange() holds for this
        // decision, as it does for the tiles that open the sheet from the test page.
        a.decision = PlanTileDecision{PlanTileKind::upgradeNow,
                                      ChangeOption::fromJson(Json::parse(R"({"target":{"plan_id":"pro"}})")),
                                      PreviewMode::now};
        a.planName = QStringLiteral("Pro");
        a.currentNumberSlots = 3;
        return a;
    }
    // The result lives as long as the sheet: a test may end with it open.
    QCoro::Task<void> open(std::shared_ptr<std::optional<std::optional<PlanChangeFlowResult>>> out) {
        // The coroutine holds its own shared_ptr to the result, so the write after the wait stays
        // valid even when the test body has already returned on a failed assertion.
        auto shown = showPlanChangeSheet(page(), args());
        *out = co_await shown;
    }
    // Null while no modal is up or the modal on top holds no plan change sheet, so a wait can poll
    // it from before the sheet opens until after it closes.
    PlanChangeSheet* sheet() const {
        QWidget* modal = view->currentModal();
        return modal ? modal->findChild<PlanChangeSheet*>() : nullptr;
    }
    // Dereferences sheet() without a check: conditions test sheet() first and rely on the short
    // circuit of &&.
    AuthActionButton* confirm() const {
        return sheet()->findChild<AuthActionButton*>("billing.change_sheet.confirm");
    }

    velquin::testing::PlanGroupService plans{service, "bundle"};
};

TEST_P(PlanChangeSheetTest, DoubleClickAndEnterSendOneConfirmation) {
    ScriptedResponse held = ScriptedResponse::json(200, {{"state", "applied"}});
    // The answer is held until releaseStalled(), which keeps the sheet busy while the further
    // clicks and keys arrive.
    held.stall = true;
    plans.scriptConfirms({held});
    auto shared = std::make_shared<std::optional<std::optional<PlanChangeFlowResult>>>();
    auto& result = *shared;
    auto task = open(shared);
    ASSERT_TRUE(
        waitUntil([&] { return sheet() && confirm() && confirm()->isVisible() && confirm()->isEnabled(); }));
    EXPECT_EQ(sheet()->findChild<QLabel*>("billing.change_sheet.title")->text(),
              QStringLiteral("Switch to Pro?"));

    QTest::mouseClick(confirm(), Qt::LeftButton);
    QTest::mouseClick(confirm(), Qt::LeftButton);
    QTest::keyClick(sheet(), Qt::Key_Return);
    // The count reaches 1 while the answer is still held. It is compared again at the end, because
    // a second request could also go out later, after the release.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", plans.path("/change")) == 1; }));
    // Busy: the barrier and Escape are ignored.
    clickBarrier();
    // mayDismiss() is false while the flow is busy, so neither the barrier nor this key may close
    // the sheet; the events are processed first so that a wrong close would show in the check.
    QTest::keyClick(sheet(), Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_NE(sheet(), nullptr);
    service.releaseStalled();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // The inner value must be there too: an empty one would mean that the user's click or key had
    // closed the sheet instead of the finished change.
    ASSERT_TRUE(result->has_value());
    const auto& done = std::get<PlanChangeFinished>(**result);
    EXPECT_EQ(done.message->text, QStringLiteral("Plan changed"));
    EXPECT_EQ(done.extraNumberSlots, 2);
    EXPECT_EQ(service.count("POST", plans.path("/change")), 1);
}

// Confirmed from the keyboard and refused by the service: the sheet stays,
// and so does the keyboard, on its confirm button, never on the page below
// (the settings page's first control).
TEST_P(PlanChangeSheetTest, ARefusedChangeLeavesTheKeyboardOnTheConfirmButton) {
    ScriptedResponse refused = ScriptedResponse::json(500, {{"detail", "Internal error"}});
    refused.stall = true;
    plans.scriptConfirms({refused});
    // A focusable control outside the sheet. Qt passes the focus on when the focused widget is
    // disabled or hidden, and this button is where it could wrongly land.
    auto* privacy = new QPushButton(QStringLiteral("Privacy"), page());
    privacy->show();
    auto shared = std::make_shared<std::optional<std::optional<PlanChangeFlowResult>>>();
    auto& result = *shared;
    auto task = open(shared);
    ASSERT_TRUE(
        waitUntil([&] { return sheet() && confirm() && confirm()->isVisible() && confirm()->isEnabled(); }));
    QApplication::processEvents();
    ASSERT_TRUE(sheet()->isAncestorOf(QApplication::focusWidget()));
    confirm()->setFocus(Qt::TabFocusReason);

    QTest::keyClick(confirm(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", plans.path("/change")) == 1; }));
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), privacy) << "while it is sent";
    service.releaseStalled();
    // The confirm button being enabled again is the sign that the refusal has reached the sheet;
    // only then does the resting place of the focus mean anything.
    ASSERT_TRUE(waitUntil([&] { return confirm() && confirm()->isEnabled(); }));
    QApplication::processEvents();
    EXPECT_FALSE(result.has_value()) << "the sheet stays";
    EXPECT_EQ(QApplication::focusWidget(), confirm());
    // The flow is no longer busy, so Escape closes the sheet and lets the waiting task finish.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
}

// A preview that fails twice: Retry pressed by the keyboard hides while the
// preview is read again and comes back when it fails; the keyboard comes
// back with it, not left on the sheet's close button.
TEST_P(PlanChangeSheetTest, ARetryWhosePreviewFailsAgainKeepsTheKeyboard) {
    // One refusal for the preview read on opening and one for the read that Retry starts.
    for (int i = 0; i < 2; ++i)
        plans.refuseNextPreview(ScriptedResponse::json(500, {{"detail", "Internal error"}}));
    auto shared = std::make_shared<std::optional<std::optional<PlanChangeFlowResult>>>();
    auto task = open(shared);
    // Looks the button up on every call and gives it only when it is visible and enabled, so null
    // also covers the time it is hidden.
    const auto retry = [&] {
        auto* b = sheet() ? sheet()->findChild<AuthActionButton*>("billing.change_sheet.retry") : nullptr;
        return b && b->isVisible() && b->isEnabled() ? b : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return retry() != nullptr; }));
    QApplication::processEvents();
    retry()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), retry());

    QTest::keyClick(retry(), Qt::Key_Space);
    // The second request is awaited before the button, since the Retry button of the first failure
    // could otherwise satisfy the next wait at once.
    ASSERT_TRUE(waitUntil([&] { return service.count("POST", plans.path("/change/preview")) == 2; }));
    ASSERT_TRUE(waitUntil([&] { return retry() != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == retry(); }, 1000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nothing");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return shared->has_value(); }));
}

// "Plan details" draws a caret that points the way a press turns it.
TEST_P(PlanChangeSheetTest, PlanDetailsShowWhichWayTheyOpen) {
    auto shared = std::make_shared<std::optional<std::optional<PlanChangeFlowResult>>>();
    auto& result = *shared;
    auto task = open(shared);
    AuthActionButton* toggle = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        toggle = sheet() ? sheet()->findChild<AuthActionButton*>("billing.change_sheet.details") : nullptr;
        return toggle && toggle->isVisible();
    }));
    QWidget* rows = sheet()->findChild<QWidget*>("billing.change_sheet.details_rows");
    ASSERT_NE(rows, nullptr);
    EXPECT_FALSE(rows->isVisible());
    EXPECT_EQ(toggle->glyph(), std::optional<char16_t>(icon_glyphs::chevronDown));
    // Focused before the first image, so that the closed button is drawn in the same focus state
    // in both images compared at the end.
    toggle->setFocus(Qt::TabFocusReason);
    const QImage closed = toggle->grab().toImage();
    QTest::keyClick(toggle, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return rows->isVisible(); }));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggle->glyph(), std::optional<char16_t>(icon_glyphs::chevronUp));
    const QImage opened = toggle->grab().toImage();
    // The caret is ink on the button: without it the open button draws otherwise.
    toggle->setGlyph(std::nullopt);
    EXPECT_NE(toggle->grab().toImage(), opened);
    // The caret is put back before the next key press, so the button closes from the state the
    // sheet itself had left it in.
    toggle->setGlyph(icon_glyphs::chevronUp);
    QTest::keyClick(toggle, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !rows->isVisible(); }));
    EXPECT_EQ(toggle->grab().toImage(), closed) << "closed again, drawn as at first";
    // Closed before the test's values go: the flow writes its result.
    QTest::keyClick(sheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
}

// The TEST_P cases run only through an instantiation; with this single value each runs once.
INSTANTIATE_TEST_SUITE_P(Themes, PlanChangeSheetTest, ::testing::Values(Brightness::light));

} // namespace
} // namespace velquin
