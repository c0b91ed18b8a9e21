/*
 * Drives the dialogs through a real window, router and modal host, and checks what their
 * coroutines return. A QCoro task starts running when it is called, so a dialog is already open
 * once the helper returns, and closing it resumes the waiting coroutine before the click or key
 * call comes back; the assertions therefore follow directly. Each coroutine writes its result into
 * a local of the test, which has to outlive the dialog. The event loop is turned by hand only
 * where focus, layout or accessibility must settle first.
 */
#include "core/widgets/app_dialog.h"

#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/modal_test_fixture.h"
#include "tools/testing/accessible_tree.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using AppDialogTest = testing::ModalFixture;

// Null both when no modal is shown and when the modal has no such button, so a test for a missing
// button must first assert that a modal is there.
QPushButton* button(const RouterView* view, const char* name) {
    QWidget* modal = view->currentModal();
    return modal ? modal->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
}

// An empty value means the dialog is still pending, which keeps that state apart from an answer of
// false.
struct Seen {
    std::optional<bool> value;
};

// The assignment runs only once the dialog has completed, so seen must stay alive until then.
QCoro::Task<void> confirm(QWidget* context, Seen* seen, bool destructive = false) {
    seen->value = co_await showAppConfirmDialog(context, QStringLiteral("Delete job?"),
                                                QStringLiteral("It cannot be undone."),
                                                QStringLiteral("Delete"), destructive);
}

TEST_P(AppDialogTest, ConfirmationIsTrueOnlyWhenConfirmed) {
    enum class Act { confirm, cancel, barrier, escape };
    // A dismissal by barrier or Escape carries no value, and the confirmation reports that as
    // false, the same as Cancel.
    const std::pair<Act, bool> cases[] = {
        {Act::confirm, true}, {Act::cancel, false}, {Act::barrier, false}, {Act::escape, false}};
    for (const auto& [act, expected] : cases) {
        Seen seen;
        auto task = confirm(page(), &seen);
        ASSERT_NE(view->currentModal(), nullptr);
        switch (act) {
        case Act::confirm:
            button(view, "appDialogConfirm")->click();
            break;
        case Act::cancel:
            button(view, "appDialogCancel")->click();
            break;
        case Act::barrier:
            clickBarrier();
            break;
        case Act::escape:
            // Without an active window there may be no focus widget, so the key then goes to the
            // modal itself.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view->currentModal(),
                            Qt::Key_Escape);
            break;
        }
        // The result must exist before it is dereferenced. The cast prints the failing act as its
        // index, 0 for confirm up to 3 for escape.
        ASSERT_TRUE(seen.value) << static_cast<int>(act);
        EXPECT_EQ(*seen.value, expected) << static_cast<int>(act);
        EXPECT_EQ(view->currentModal(), nullptr);
    }
}

TEST_P(AppDialogTest, EnterNeverConfirmsADestructiveActionOnItsOwn) {
    // QApplication::focusWidget() is null unless a window of the application is active, so the
    // test waits for activation before it relies on focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Destructive: the keyboard starts on Cancel, so Enter keeps the data.
    // Otherwise it starts on the confirm button, and Enter confirms.
    for (const bool destructive : {true, false}) {
        Seen seen;
        auto task = confirm(page(), &seen, destructive);
        QApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << destructive;
        EXPECT_EQ(focused->objectName(),
                  QString::fromLatin1(destructive ? "appDialogCancel" : "appDialogConfirm"));
        QTest::keyClick(focused, Qt::Key_Return);
        ASSERT_TRUE(seen.value) << destructive;
        // With destructive true, Return lands on Cancel and gives false; with destructive false it
        // lands on confirm and gives true.
        EXPECT_EQ(*seen.value, !destructive);
        EXPECT_EQ(view->currentModal(), nullptr);
    }
}

TEST_P(AppDialogTest, ANoticeHasOneButtonThatClosesIt) {
    bool closed = false;
    // The context and the flag are passed as parameters, which are kept in the coroutine's own
    // frame, so the lambda needs no captures.
    auto notice = [](QWidget* context, bool* closed) -> QCoro::Task<void> {
        co_await showAppMessageDialog(context, QStringLiteral("Still running"),
                                      QStringLiteral("Velquin keeps running in the tray."),
                                      QStringLiteral("Got it"));
        *closed = true;
    };
    auto task = notice(page(), &closed);
    ASSERT_NE(view->currentModal(), nullptr);
    EXPECT_EQ(button(view, "appDialogCancel"), nullptr);
    QPushButton* ok = button(view, "appDialogConfirm");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("Got it"));
    EXPECT_FALSE(closed);
    ok->click();
    EXPECT_TRUE(closed);
    EXPECT_EQ(view->currentModal(), nullptr);
}

// A reader that lands in a dialog hears it by its title and message, and
// the dialog holds its buttons; a dialog of a screen's own body is named by
// its title as shown.
TEST_P(AppDialogTest, AReaderHearsADialogByItsTitleAndMessage) {
    Seen seen;
    auto task = confirm(page(), &seen);
    QApplication::processEvents();
    const testing::AccessibleTree tree = testing::readAccessibleTree(&window);
    // Index of the first dialog node that is reported as shown, or -1. The tree is a snapshot, so
    // the search is run again on a fresh one further down.
    const auto dialogAt = [](const testing::AccessibleTree& t) {
        for (size_t i = 0; i < t.size(); ++i)
            if (t[i].role == QAccessible::Dialog && t[i].reportedShown())
                return static_cast<int>(i);
        return -1;
    };
    const int at = dialogAt(tree);
    ASSERT_GE(at, 0) << testing::describeTree(tree).toStdString();
    EXPECT_EQ(tree[size_t(at)].name, QStringLiteral("Delete job?"));
    EXPECT_EQ(tree[size_t(at)].description, QStringLiteral("It cannot be undone."));
    // Searching only below the dialog's node proves that the buttons belong to the dialog and not
    // to the page behind it.
    const testing::AccessibleTree inside = testing::descendantsOf(tree, at);
    EXPECT_NE(testing::findNode(inside, QAccessible::Button, QStringLiteral("Delete")), nullptr);
    EXPECT_NE(testing::findNode(inside, QAccessible::Button, QStringLiteral("Cancel")), nullptr);
    button(view, "appDialogCancel")->click();
    ASSERT_TRUE(seen.value);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    // The cast relies on dialogTitle returning a QLabel behind its QWidget pointer.
    auto* title = static_cast<QLabel*>(dialogTitle(QStringLiteral("+1 555-0100")));
    column->addWidget(title);
    column->addWidget(new QPushButton(QStringLiteral("Call")));
    auto shown = showAppDialog<bool>(page(), body);
    QApplication::processEvents();
    // The title changes after the dialog has opened, so the check passes only if the name is read
    // from the heading at query time and not stored when the frame was built.
    title->setText(QStringLiteral("Ada Lovelace"));
    const testing::AccessibleTree again = testing::readAccessibleTree(&window);
    const int second = dialogAt(again);
    ASSERT_GE(second, 0);
    EXPECT_EQ(again[size_t(second)].name, QStringLiteral("Ada Lovelace"))
        << testing::describeTree(again).toStdString();
    closeAppModal(body, false);
}

TEST_P(AppDialogTest, ANonDismissibleDialogWaitsForItsContent) {
    // The outer optional is empty while the dialog is open; the inner one is the dialog's result.
    // Closing with "done" sets both, while a dismissal sets the outer and leaves the inner empty.
    std::optional<std::optional<QString>> seen;
    auto* child = new QLabel(QStringLiteral("busy"));
    // The captures live in the lambda object, not in the coroutine's frame, so open must outlive
    // the suspended task.
    auto open = [&]() -> QCoro::Task<void> {
        seen = co_await showAppDialog<QString>(page(), child, {.barrierDismissible = false});
    };
    auto task = open();
    clickBarrier();
    QTest::keyClick(view->currentModal(), Qt::Key_Escape);
    EXPECT_FALSE(seen);
    // The child itself is enough to find the modal, because closeAppModal accepts a widget held by
    // it.
    ASSERT_TRUE(closeAppModal(child, QStringLiteral("done")));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->value_or(QString()), QStringLiteral("done"));

    // A value of another type reads as none.
    seen.reset();
    auto* other = new QLabel(QStringLiteral("x"));
    auto openOther = [&]() -> QCoro::Task<void> { seen = co_await showAppDialog<QString>(page(), other); };
    auto second = openOther();
    // The variant holds an int. showAppDialog compares the exact metatype and does not convert, so
    // the result is none and not the text "42".
    closeAppModal(other, 42);
    ASSERT_TRUE(seen);
    EXPECT_FALSE(*seen);
}

TEST_P(AppDialogTest, DialogsEndWithThePageTheyWereOpenedOver) {
    enum class Leave { go, pop, remove, signOut };
    for (const Leave leave : {Leave::go, Leave::pop, Leave::remove, Leave::signOut}) {
        router.go(QStringLiteral("/settings"));
        // below is the page underneath and own the page the dialogs are opened over; the removal
        // case needs both ids.
        const quint64 below = router.top()->id;
        const quint64 own = router.push(QStringLiteral("/settings/security"));
        Seen shown, waiting;
        auto first = confirm(page(), &shown);
        // A second dialog from the same page does not stack but waits, so one is shown and one
        // queued when the page leaves.
        auto second = confirm(page(), &waiting); // queued behind the first
        ASSERT_EQ(view->queuedModals(), 1);
        switch (leave) {
        case Leave::go:
            router.go(QStringLiteral("/settings"));
            break;
        case Leave::pop:
            router.pop();
            break;
        case Leave::remove:
            // Removing another page leaves them open; removing theirs ends them.
            ASSERT_TRUE(router.removeRoute(below));
            EXPECT_FALSE(shown.value);
            // Another page goes on top first, so the dialogs' own page is removed from beneath it
            // and not as the top route.
            router.push(QStringLiteral("/settings"));
            ASSERT_TRUE(router.removeRoute(own));
            break;
        case Leave::signOut:
            router.go(QStringLiteral("/login"));
            break;
        }
        // Both callers must be released with false, including the one whose dialog was never
        // shown; otherwise its coroutine would stay suspended.
        EXPECT_EQ(shown.value, std::optional<bool>(false)) << static_cast<int>(leave);
        EXPECT_EQ(waiting.value, std::optional<bool>(false)) << static_cast<int>(leave);
        EXPECT_EQ(view->currentModal(), nullptr);
        EXPECT_EQ(view->queuedModals(), 0);
    }
}

TEST_P(AppDialogTest, APageDialogQueuesAndOneFromADialogStandsAboveIt) {
    Seen first, second;
    auto a = confirm(page(), &first);
    QWidget* firstModal = view->currentModal();
    auto b = confirm(page(), &second);
    EXPECT_EQ(view->currentModal(), firstModal);
    EXPECT_EQ(view->queuedModals(), 1);

    // Asked for from inside the shown dialog: above it at once, and gone with it.
    Seen nested;
    // The context decides the place: a button inside the shown dialog puts the new one above it,
    // while page() would have queued it as a third.
    auto c = confirm(button(view, "appDialogConfirm"), &nested);
    EXPECT_NE(view->currentModal(), firstModal);
    // Still 1, the second page dialog; the nested one did not join the queue.
    EXPECT_EQ(view->queuedModals(), 1);
    // Only the first dialog receives the value true. The nested one ends without a value, hence
    // false.
    view->closeModalOf(firstModal, true);
    EXPECT_EQ(first.value, std::optional<bool>(true));
    EXPECT_EQ(nested.value, std::optional<bool>(false));

    // Then the queued one shows.
    EXPECT_FALSE(second.value);
    ASSERT_NE(view->currentModal(), nullptr);
    EXPECT_EQ(view->queuedModals(), 0);
    button(view, "appDialogCancel")->click();
    EXPECT_EQ(second.value, std::optional<bool>(false));
}

TEST_P(AppDialogTest, TheConfirmationDrawsInTheThemeAndWrapsItsButtons) {
    Seen seen;
    // Destructive, so that the confirm button's fill can be compared with the destructive colour
    // below.
    auto task = confirm(page(), &seen, true);
    QApplication::processEvents();
    QWidget* frame = view->currentModal();
    ASSERT_NE(frame, nullptr);
    // The widest content, 520, plus 24 of padding on either side. This needs an area at least 568
    // + 48 = 616 wide.
    EXPECT_EQ(frame->width(), 520 + 48);
    const QImage image = window.grab().toImage();
    // 12 pixels in is the middle of the 24-pixel padding, and half the height is clear of the
    // rounded corners, so the sample is bare surface.
    const QPoint inside = frame->geometry().topLeft() + QPoint(12, frame->height() / 2);
    EXPECT_EQ(image.pixelColor(inside).rgb(), colors().surfaceRaised.rgb());
    QPushButton* ok = button(view, "appDialogConfirm");
    // 4 pixels from the button's left edge, so that the sample hits the fill and not the label.
    const QPoint fill = ok->mapTo(&window, QPoint(4, ok->height() / 2));
    EXPECT_EQ(image.pixelColor(fill).rgb(), colors().destructive.rgb());
    QPushButton* cancel = button(view, "appDialogCancel");
    EXPECT_EQ(cancel->y(), ok->y());
    EXPECT_LT(cancel->x(), ok->x());

    // Narrow: two lines, cancel first, both at the end.
    window.resize(240, 800);
    // The view is given the new size along with the window, so that the frame is placed again in
    // the narrow area.
    view->setGeometry(window.rect());
    QApplication::processEvents();
    // At 240 the frame gets 240 - 48 = 192 and its content 192 - 48 = 144, too little for both
    // buttons side by side.
    EXPECT_LT(cancel->y(), ok->y());
    EXPECT_EQ(cancel->geometry().right(), ok->geometry().right());
    EXPECT_LE(frame->geometry().right(), 240 - 24);
    view->closeModal();
}

TEST_P(AppDialogTest, ThePromptConfirmsOnlyANewTrimmedText) {
    struct Case {
        QString typed; // replaces the initial value
        bool enabled;
        std::optional<QString> result; // after confirm, or Enter when disabled
    };
    // "  Sales " trims to the initial value and "   " trims to nothing, so both leave confirm
    // disabled; "Leads " is new and comes back without its trailing space.
    const Case cases[] = {
        {QStringLiteral("Sales"), false, std::nullopt},
        {QStringLiteral("  Sales "), false, std::nullopt},
        {QStringLiteral("   "), false, std::nullopt},
        {QStringLiteral("Leads "), true, QStringLiteral("Leads")},
    };
    for (const Case& c : cases) {
        std::optional<std::optional<QString>> seen;
        auto open = [&]() -> QCoro::Task<void> {
            seen = co_await showAppTextInputDialog(page(), QStringLiteral("Rename"), QStringLiteral("Name"),
                                                   QStringLiteral("Save"), QStringLiteral("Sales"));
        };
        auto task = open();
        QApplication::processEvents();
        auto* field = view->currentModal()->findChild<AppTextField*>();
        ASSERT_NE(field, nullptr);
        // The field holds the keyboard from the start.
        EXPECT_EQ(QApplication::focusWidget(), field->lineEdit());
        // Selecting everything makes the typed text replace "Sales"; without it the keys would be
        // added to the initial value.
        field->lineEdit()->selectAll();
        QTest::keyClicks(field->lineEdit(), c.typed);
        EXPECT_EQ(button(view, "appDialogConfirm")->isEnabled(), c.enabled) << c.typed.toStdString();
        // Return is sent in the disabled cases too, to prove that it cannot submit what the button
        // would refuse.
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        if (c.result) {
            ASSERT_TRUE(seen);
            EXPECT_EQ(*seen, c.result);
        } else {
            EXPECT_FALSE(seen) << c.typed.toStdString(); // stays open
            button(view, "appDialogCancel")->click();
            ASSERT_TRUE(seen);
            // Cancel completes the coroutine, so the outer optional is set while the inner one
            // holds no text.
            EXPECT_FALSE(*seen);
        }
    }
}

TEST_P(AppDialogTest, ThePermissionDialogIsTrueOnlyForOpenSettings) {
    // The empty name stands for the case that presses no button and clicks the barrier instead.
    const std::pair<const char*, bool> cases[] = {
        {"appDialogConfirm", true}, {"appDialogCancel", false}, {"", false}};
    for (const auto& [name, expected] : cases) {
        std::optional<bool> seen;
        auto open = [&]() -> QCoro::Task<void> {
            seen = co_await showPermissionSettingsDialog(page(), QStringLiteral("Microphone"),
                                                         QStringLiteral("Allow the microphone in Settings."));
        };
        auto task = open();
        EXPECT_EQ(button(view, "appDialogCancel")->text(), QStringLiteral("Not now"));
        EXPECT_EQ(button(view, "appDialogConfirm")->text(), QStringLiteral("Open Settings"));
        if (*name) {
            button(view, name)->click();
        } else {
            clickBarrier();
        }
        // Comparing whole optionals also fails when the dialog is still pending, so no separate
        // check is needed.
        EXPECT_EQ(seen, std::optional<bool>(expected)) << name;
    }
}

// Each test runs once per brightness, so the colour checks cover both palettes.
INSTANTIATE_TEST_SUITE_P(LightAndDark, AppDialogTest, ::testing::Values(Brightness::light, Brightness::dark));

} // namespace
} // namespace velquin
