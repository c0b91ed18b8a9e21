// Where the keyboard is once a change made by the keyboard is saved and the
// page is drawn again: in the card or row it was made in, never on another
// card's button, which buys, nor on another row's, which releases.
#include "core/navigation/desktop_title_bar_binding.h"
#include "core/router/router_view.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kit_test_support.h"
#include "main/app_root.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

class SavedChangeKeyboardTest : public testing::SampleAccountAssemblyTest {
protected:
    void SetUp() override {
        testing::SampleAccountAssemblyTest::SetUp();
        auto* slot = new QVBoxLayout(root->titleBarSlot());
        slot->setContentsMargins(0, 0, 0, 0);
        slot->addWidget(createDesktopTitleBar(*container, router, root->routerView()));
    }
    QAbstractButton* shownButton(const QString& name) const {
        for (auto* b : root->findChildren<QAbstractButton*>(name)) {
            if (b->isVisible() && b->isEnabled())
                return b;
        }
        return nullptr;
    }
    QWidget* shownControl(const QString& name) const {
        for (auto* w : root->findChildren<QWidget*>(name)) {
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                return w;
        }
        return nullptr;
    }
    // Presses the shown control of that name by the keyboard.
    void press(const QString& name) {
        QWidget* b = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (b = shownControl(name)) != nullptr; }, 20000))
            << name.toStdString();
        waitUntil([] { return false; }, 300);
        ASSERT_TRUE(waitUntil([&] { return (b = shownControl(name)) != nullptr; })) << name.toStdString();
        b->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == b; }));
        QTest::keyClick(b, Qt::Key_Space);
    }
    // The sheet's confirming button, pressed by the keyboard.
    void confirmSheet() {
        QAbstractButton* confirm = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const char* id :
                     {"billing.change_sheet.confirm", "billing.change_sheet.switch_at_renewal"}) {
                    if ((confirm = shownButton(QString::fromLatin1(id))))
                        return true;
                }
                return false;
            },
            10000))
            << kit_testing::focusedControlName();
        confirm->setFocus(Qt::TabFocusReason);
        QTest::keyClick(confirm, Qt::Key_Space);
    }
    // The keyboard in the card of that plan, and not on a plan button that
    // buys or changes the plan.
    bool keyboardInCardOf(const char* plan) const {
        QWidget* f = QApplication::focusWidget();
        if (!f || !f->isVisible())
            return false;
        if (f->objectName().startsWith(QLatin1String("billing.plan.")) &&
            f->objectName().contains(QLatin1String(".action.")) && f->isEnabled())
            return false;
        for (QWidget* card :
             root->findChildren<QWidget*>(QStringLiteral("billing.plan.") + QLatin1String(plan))) {
            if (card->isVisible() && (card == f || card->isAncestorOf(f)))
                return true;
        }
        return false;
    }
};

// The scheduled downgrade undone, Starter's "Switch at renewal" scheduled
// again through the sheet's "Schedule change": the card now reads
// "Scheduled change", and the keyboard stays in it, not on Pro's
// "Upgrade now". Then in the yearly view a change that applies at renewal
// and one that applies at once, each leaving the keyboard in its own card.
TEST_F(SavedChangeKeyboardTest, APlanChangeSavedLeavesTheKeyboardInItsOwnCard) {
    router.go(QStringLiteral("/profile?tab=1"));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("billing.pending_change.undo")));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("billing.plan.starter.monthly.action.switch_at_renewal")));
    ASSERT_NO_FATAL_FAILURE(confirmSheet());
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWidget* w : root->findChildren<QWidget*>(
                     QStringLiteral("billing.plan.starter.monthly.action.scheduled")))
                if (w->isVisible())
                    return true;
            return false;
        },
        10000));
    waitUntil([] { return false; }, 600);
    EXPECT_TRUE(keyboardInCardOf("starter")) << kit_testing::focusedControlName();
    EXPECT_FALSE(waitUntil([&] { return !keyboardInCardOf("starter"); }, 2000))
        << kit_testing::focusedControlName();

    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("billing.cadence.yearly")));
    const struct {
        const char* plan;
        const char* pressed;
        const char* drawn;
    } changes[] = {
        // Applies at renewal: the card reads "Scheduled change".
        {"plus", "billing.plan.plus.yearly.action.switch_at_renewal",
         "billing.plan.plus.yearly.action.scheduled"},
        // Applies at once: the card reads "Current plan".
        {"pro", "billing.plan.pro.yearly.action.upgrade_now", "billing.plan.pro.yearly.action.current"},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.pressed);
        ASSERT_NO_FATAL_FAILURE(press(QString::fromLatin1(change.pressed)));
        ASSERT_NO_FATAL_FAILURE(confirmSheet());
        ASSERT_TRUE(waitUntil(
            [&] {
                for (QWidget* w : root->findChildren<QWidget*>(QString::fromLatin1(change.drawn)))
                    if (w->isVisible())
                        return true;
                return false;
            },
            10000));
        // A plan with more number lines offers one; "Not now" by the keyboard.
        waitUntil([&] { return shownButton(QStringLiteral("appDialogCancel")) != nullptr; }, 1500);
        if (QAbstractButton* notNow = shownButton(QStringLiteral("appDialogCancel"))) {
            notNow->setFocus(Qt::TabFocusReason);
            QTest::keyClick(notNow, Qt::Key_Space);
        }
        waitUntil([] { return false; }, 600);
        EXPECT_TRUE(keyboardInCardOf(change.plan)) << kit_testing::focusedControlName();
        EXPECT_FALSE(waitUntil([&] { return !keyboardInCardOf(change.plan); }, 2000))
            << kit_testing::focusedControlName();
    }
}

// A rented number's release scheduled by the keyboard from its row, its
// "Keep this number" holding the keyboard when the release lapses: the list
// rebuilt with the number kept leaves the keyboard on that row's
// "Keep this number", not on the primary number's "Schedule release".
TEST_F(SavedChangeKeyboardTest, AReleaseThatLapsesLeavesTheKeyboardOnItsRow) {
    // A second rented number below the primary one.
    account->change([](Json& db) {
        Json& numbers = db["numbers"];
        Json second = numbers["registered_numbers"][0];
        second["number"] = second["phone_e164"] = "+14155550133";
        second["label"] = "Front desk";
        second["is_primary"] = false;
        second["purchase_id"] = "pur_front_desk";
        numbers["registered_numbers"].push_back(second);
        numbers["did_count"] = 2;
    });
    router.go(QStringLiteral("/profile"));
    const auto rowLabel = [](QWidget* w) -> QString {
        for (; w; w = w->parentWidget()) {
            if (w->objectName() == QLatin1String("numbers.row")) {
                auto* label = w->findChild<ElidedLabel*>(QStringLiteral("numbers.row.label"));
                return label ? label->text() : QString();
            }
        }
        return {};
    };
    // The control of that name in the row of that label, shown and enabled.
    const auto inRow = [&](const QString& label, const QString& name) -> QWidget* {
        for (QWidget* w : root->findChildren<QWidget*>(name)) {
            if (w->isVisible() && w->isEnabled() && rowLabel(w) == label)
                return w;
        }
        return nullptr;
    };
    QWidget* schedule = nullptr;
    QString label;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWidget* w : root->findChildren<QWidget*>(QStringLiteral("numbers.row.schedule"))) {
                if (!w->isVisible() || !w->isEnabled())
                    continue;
                QWidget* row = w;
                while (row && row->objectName() != QLatin1String("numbers.row"))
                    row = row->parentWidget();
                // Not the primary number: its Schedule release is what the keyboard must not fall on.
                if (row && !row->findChild<QWidget*>(QStringLiteral("numbers.row.primary"))) {
                    schedule = w;
                    label = rowLabel(w);
                }
            }
            return schedule != nullptr;
        },
        20000));
    ASSERT_TRUE(waitUntil([&] { return inRow(label, QStringLiteral("numbers.row.schedule")) != nullptr; }));
    waitUntil([] { return false; }, 300);
    schedule = inRow(label, QStringLiteral("numbers.row.schedule"));
    ASSERT_NE(schedule, nullptr);
    schedule->setFocus(Qt::TabFocusReason);
    QTest::keyClick(schedule, Qt::Key_Space);
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("numbers.schedule.confirm")));
    // The dialog tells the schedule; closed by the keyboard when it stays.
    waitUntil(
        [&] { return root->findChildren<QWidget*>(QStringLiteral("numbers.schedule_dialog")).isEmpty(); },
        1500);
    for (const char* close : {"numbers.schedule.dismiss", "numbers.release.close"}) {
        if (QAbstractButton* b = shownButton(QString::fromLatin1(close))) {
            b->setFocus(Qt::TabFocusReason);
            QTest::keyClick(b, Qt::Key_Space);
        }
    }
    QWidget* keep = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (keep = inRow(label, QStringLiteral("numbers.row.keep_scheduled"))) != nullptr; },
        10000))
        << kit_testing::focusedControlName();
    waitUntil([] { return false; }, 300);
    keep = inRow(label, QStringLiteral("numbers.row.keep_scheduled"));
    ASSERT_NE(keep, nullptr);
    keep->setFocus(Qt::TabFocusReason);
    account->advanceClock(25LL * 24 * 3600);
    // Read again, as the service's update leads the profile to.
    container->invalidate(registeredNumbersProvider);
    ASSERT_TRUE(
        waitUntil([&] { return inRow(label, QStringLiteral("numbers.row.restore")) != nullptr; }, 10000))
        << kit_testing::focusedControlName();
    waitUntil([] { return false; }, 600);
    const auto onKept = [&] {
        QWidget* f = QApplication::focusWidget();
        return f && f == inRow(label, QStringLiteral("numbers.row.restore"));
    };
    EXPECT_TRUE(onKept()) << kit_testing::focusedControlName();
    EXPECT_TRUE(waitUntil(onKept, 3000)) << kit_testing::focusedControlName();
}

// "Set custom password" pressed by the keyboard, the password saved by
// Enter in its field: the card now offers "Change password" in its place,
// which takes the keyboard, not the usage history's expand icon below.
TEST_F(SavedChangeKeyboardTest, ACustomPasswordSavedByEnterLeavesTheKeyboardInItsCard) {
    router.go(QStringLiteral("/profile"));
    ASSERT_NO_FATAL_FAILURE(press(QStringLiteral("profile.security.set_password")));
    QLineEdit* field = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            // The sheet starts on its password field.
            field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return field && field->isVisible();
        },
        5000))
        << kit_testing::focusedControlName();
    QTest::keyClicks(field, QStringLiteral("48151623"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil(
        [&] { return shownButton(QStringLiteral("profile.security.change_password")) != nullptr; }, 10000))
        << kit_testing::focusedControlName();
    waitUntil([] { return false; }, 600);
    const auto onChange = [&] {
        QWidget* f = QApplication::focusWidget();
        return f && f == shownButton(QStringLiteral("profile.security.change_password"));
    };
    EXPECT_TRUE(onChange()) << kit_testing::focusedControlName();
    EXPECT_FALSE(waitUntil([&] { return !onChange(); }, 2000)) << kit_testing::focusedControlName();
}

} // namespace
} // namespace velquin
