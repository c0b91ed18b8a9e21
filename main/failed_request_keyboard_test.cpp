// A request a control starts fails at the service: the keyboard stays on
// that control (the one the page rebuilt in its place), never on the rail,
// where the next Enter leaves the page.
#include "core/api/api_client.h"
#include "core/navigation/adaptive_scaffold.h"
#include "core/navigation/desktop_title_bar_binding.h"
#include "core/router/router_view.h"
#include "core/shared/shared_providers.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/kit_test_support.h"
#include "features/devices/device_list_tile.h"
#include "main/app_root.h"
#include "main/screen_check_test_support.h"
#include "main/signed_in_assembly_test_support.h"
#include "tools/testing/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

class FailedRequestKeyboardTest : public testing::SampleAccountAssemblyTest {
protected:
    // The shown control of that name, once the page shows it.
    QAbstractButton* shownButton(const QString& name) const {
        for (auto* b : root->findChildren<QAbstractButton*>(name)) {
            if (b->isVisible() && b->isEnabled())
                return b;
        }
        return nullptr;
    }
    size_t changes() const {
        size_t n = 0;
        for (const fake::RecordedRequest& r : service.requests())
            n += r.method != "GET";
        return n;
    }
    // Presses the control by keyboard with every change failing, and waits
    // for the page to have told the failure.
    void pressFailing(QAbstractButton* control) {
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == control; }));
        testing::failChanges(account->control());
        const size_t before = changes();
        QTest::keyClick(control, Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return changes() > before; }, 5000));
        waitUntil([] { return false; }, 600);
    }
};

// The plan tab's "Cancel scheduled change" rebuilds the tab while its
// request runs and again when it fails.
TEST_F(FailedRequestKeyboardTest, CancelScheduledChangeKeepsTheKeyboardWhenItFails) {
    router.go(QStringLiteral("/profile?tab=1"));
    const QString name = QStringLiteral("billing.pending_change.undo");
    QAbstractButton* undo = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (undo = shownButton(name)) != nullptr; }, 20000));
    ASSERT_NO_FATAL_FAILURE(pressFailing(undo));
    EXPECT_TRUE(waitUntil(
        [&] {
            QWidget* f = QApplication::focusWidget();
            return f && f == shownButton(name);
        },
        3000))
        << kit_testing::focusedControlName();
    EXPECT_FALSE(scaffold()->rail()->isAncestorOf(QApplication::focusWidget()))
        << kit_testing::focusedControlName();
}

// A settings switch turned by the keyboard whose change the service refuses:
// the page rebuilds with the switch disabled while the change is saved.
TEST_F(FailedRequestKeyboardTest, ASettingsSwitchKeepsTheKeyboardWhenItsChangeFails) {
    router.go(QStringLiteral("/build"));
    router.push(QStringLiteral("/settings/notifications"));
    const QString name = QStringLiteral("notifications.mute_call_notifications.switch");
    QWidget* toggle = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWidget* w : root->findChildren<QWidget*>(name))
                toggle = w->isVisible() && w->isEnabled() ? w : toggle;
            return toggle != nullptr;
        },
        20000));
    waitUntil([] { return false; }, 300);
    toggle->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == toggle; }));
    testing::failChanges(account->control());
    const size_t before = changes();
    QTest::keyClick(toggle, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return changes() > before; }, 5000));
    waitUntil([] { return false; }, 800);
    QWidget* f = QApplication::focusWidget();
    EXPECT_TRUE(f && f->objectName() == name && f->isVisible()) << kit_testing::focusedControlName();
}

// A reminder chip chosen by the keyboard whose change the service refuses:
// the keyboard comes back to the chip's own control, not to the chip's frame,
// which takes no keys.
TEST_F(FailedRequestKeyboardTest, AChipKeepsTheKeyboardOnItsControlWhenItsChangeFails) {
    router.go(QStringLiteral("/build"));
    router.push(QStringLiteral("/settings/reminders"));
    const QString name = QStringLiteral("reminders.default.1");
    const auto surface = [&]() -> QWidget* {
        for (QWidget* chip : root->findChildren<QWidget*>(name)) {
            for (QWidget* w : chip->findChildren<QWidget*>()) {
                if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                    return w;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return surface() != nullptr; }, 20000));
    waitUntil([] { return false; }, 300);
    QWidget* control = surface();
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == control; }));
    testing::failChanges(account->control());
    const size_t before = changes();
    QTest::keyClick(control, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return changes() > before; }, 5000));
    waitUntil([] { return false; }, 800);
    EXPECT_TRUE(QApplication::focusWidget() && QApplication::focusWidget() == surface())
        << kit_testing::focusedControlName();
}

// A device's removal that the service refuses, as a user tries it in the
// window with its title bar. This install joins the account's devices as the
// program's start registers it, so the computer listed before and the phone
// both have a Remove. Each row's Remove is pressed by the keyboard, its
// confirmation left by Escape, by its Cancel, then confirmed twice, the
// refusal held back until the keyboard has been seen while the row spins.
// Meanwhile the keyboard is on no other row's Remove (Enter would sign out
// another device) and after the refusal on that row's own Remove, wherever
// the rows stand, on both pages that list the devices.
TEST_F(FailedRequestKeyboardTest, ARefusedDeviceRemovalKeepsTheKeyboardOnTheRowsRemove) {
    auto* slot = new QVBoxLayout(root->titleBarSlot());
    slot->setContentsMargins(0, 0, 0, 0);
    slot->addWidget(createDesktopTitleBar(*container, router, root->routerView()));
    root->resize(1024, 768);
    velquin::testing::run(container->read(apiClientProvider)
                              ->registerDevice(QStringLiteral("en"), QStringLiteral("this-install"),
                                               QStringLiteral("en"), QStringLiteral("production")));
    const QStringList removable = {QStringLiteral("this-desktop"), QStringLiteral("phone-ada")};
    const auto tileOf = [&](const QString& id) -> DeviceListTile* {
        for (DeviceListTile* tile : root->findChildren<DeviceListTile*>()) {
            if (tile->isVisible() && tile->params().device.deviceId == id)
                return tile;
        }
        return nullptr;
    };
    const auto removeOf = [&](const QString& id) -> QPushButton* {
        DeviceListTile* tile = tileOf(id);
        QPushButton* b = tile ? tile->removeButton() : nullptr;
        return b && b->isVisible() && b->isEnabled() ? b : nullptr;
    };
    // The device whose Remove w is; empty for any other widget.
    const auto removing = [&](const QWidget* w) {
        for (DeviceListTile* tile : root->findChildren<DeviceListTile*>()) {
            if (w && tile->removeButton() == w)
                return tile->params().device.deviceId;
        }
        return QString();
    };
    // Every Remove other than the pressed row's that took the keyboard.
    QString pressed;
    QStringList strayed;
    QObject watching;
    QObject::connect(qApp, &QApplication::focusChanged, &watching, [&](QWidget*, QWidget* now) {
        if (const QString id = removing(now); !pressed.isEmpty() && !id.isEmpty() && id != pressed)
            strayed << id;
    });
    for (const char* page : {"/device-management", "/settings/devices"}) {
        SCOPED_TRACE(page);
        account->control().clear();
        router.go(QStringLiteral("/build"));
        router.push(QString::fromLatin1(page));
        ASSERT_TRUE(waitUntil([&] { return router.currentPath() == QLatin1String(page); }, 20000));
        ASSERT_TRUE(waitUntil([&] { return removeOf(removable[0]) && removeOf(removable[1]); }, 20000));
        waitUntil([] { return false; }, 300);
        for (const QString& device : removable) {
            SCOPED_TRACE(device.toStdString());
            const auto onItsRemove = [&] {
                QWidget* f = QApplication::focusWidget();
                return f && f == removeOf(device);
            };
            const struct {
                const char* what;
                const char* button; // null: Escape
                bool confirms;
                int times;
            } ways[] = {
                {"left by Escape", nullptr, false, 1},
                {"left by its Cancel", "appDialogCancel", false, 1},
                {"confirmed, refused", "appDialogConfirm", true, 2},
            };
            for (const auto& way : ways) {
                for (int time = 0; time < way.times; ++time) {
                    SCOPED_TRACE(std::string(way.what) + " #" + std::to_string(time + 1));
                    testing::failChanges(account->control());
                    // Refused once let go.
                    account->control().answer(
                        "DELETE", "/me/devices/:id",
                        {.status = 500,
                         .body = {{"error", "Internal server error"}, {"code", "internal_error"}},
                         .hold = true});
                    QPushButton* remove = removeOf(device);
                    ASSERT_NE(remove, nullptr) << kit_testing::focusedControlName();
                    remove->setFocus(Qt::TabFocusReason);
                    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == remove; }));
                    QTest::keyClick(remove, Qt::Key_Space);
                    QPointer<QWidget> dialog;
                    ASSERT_TRUE(waitUntil([&] { return (dialog = modal()) != nullptr; }));
                    waitUntil([] { return false; }, 150);
                    pressed = device;
                    strayed.clear();
                    if (way.button) {
                        QAbstractButton* b = shownButton(QString::fromLatin1(way.button));
                        ASSERT_NE(b, nullptr);
                        b->setFocus(Qt::TabFocusReason);
                        QTest::keyClick(b, Qt::Key_Space);
                    } else {
                        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    }
                    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
                    if (way.confirms) {
                        ASSERT_TRUE(waitUntil(
                            [&] { return account->control().held("DELETE", "/me/devices/:id") == 1; }, 5000));
                        ASSERT_TRUE(
                            waitUntil([&] { return tileOf(device) && tileOf(device)->params().removing; }));
                        // As a user sees it while the row spins.
                        waitUntil([] { return false; }, 300);
                        EXPECT_EQ(removing(QApplication::focusWidget()), QString())
                            << "while it runs: " << kit_testing::focusedControlName();
                        account->control().release("DELETE", "/me/devices/:id");
                        ASSERT_TRUE(waitUntil([&] { return removeOf(device) != nullptr; }, 5000));
                    }
                    // Back on the row's own Remove, and staying there; no
                    // other row's Remove had it on the way.
                    EXPECT_TRUE(waitUntil(onItsRemove, 5000)) << kit_testing::focusedControlName();
                    waitUntil([] { return false; }, 300);
                    EXPECT_TRUE(onItsRemove()) << kit_testing::focusedControlName();
                    EXPECT_EQ(strayed, QStringList{});
                    pressed.clear();
                }
            }
        }
    }
}

// A number plan chosen in the number plans sheet while the tab read its plans
// again below the sheet (its row rebuilt): the sheet closes for the plan
// change's own sheet, whose preview the service refuses, and that one is left
// by Escape. The keyboard comes back to the tab's rebuilt "Velquin numbers"
// row, not to the page header's edit.
TEST_F(FailedRequestKeyboardTest, ANumberPlanRefusedAfterARebuildGivesTheKeyboardBackToTheRow) {
    auto* slot = new QVBoxLayout(root->titleBarSlot());
    slot->setContentsMargins(0, 0, 0, 0);
    slot->addWidget(createDesktopTitleBar(*container, router, root->routerView()));
    router.go(QStringLiteral("/profile?tab=1"));
    const auto numbersRow = [&]() -> QWidget* {
        for (QWidget* card : root->findChildren<QWidget*>(QStringLiteral("billing.phone_rental"))) {
            for (AppListTile* tile : card->findChildren<AppListTile*>()) {
                if (tile->isVisible() && tile->isEnabled())
                    return tile;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return numbersRow() != nullptr; }, 20000));
    waitUntil([] { return false; }, 300);
    QPointer<QWidget> row = numbersRow();
    for (QWidget* up = row->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(row, 8, 8);
            break;
        }
    }
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == row; }));
    testing::failChanges(account->control());
    QTest::keyClick(row, Qt::Key_Space);
    const QString name = QStringLiteral("billing.phone_rental.action.phone_rental_2");
    ASSERT_TRUE(waitUntil([&] { return shownButton(name) != nullptr; }, 5000));
    container->invalidate(subscriptionsProvider);
    ASSERT_TRUE(waitUntil([&] { return !row && numbersRow() != nullptr && shownButton(name); }, 5000));
    waitUntil([] { return false; }, 150);
    // The block may rebuild once more as the plans answer: its button then.
    ASSERT_TRUE(waitUntil([&] { return shownButton(name) != nullptr; }, 5000));
    QAbstractButton* choose = shownButton(name);
    choose->setFocus(Qt::TabFocusReason);
    const size_t before = changes();
    QTest::keyClick(choose, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return changes() > before; }, 5000));
    waitUntil([] { return false; }, 300);
    if (QWidget* sheet = modal()) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return modal() == nullptr; }, 3000));
    }
    const auto onTheRow = [&] {
        QWidget* f = QApplication::focusWidget();
        return f && f == numbersRow();
    };
    waitUntil([] { return false; }, 400);
    EXPECT_TRUE(onTheRow()) << kit_testing::focusedControlName();
    EXPECT_TRUE(waitUntil(onTheRow, 3000)) << kit_testing::focusedControlName();
}

} // namespace
} // namespace velquin
