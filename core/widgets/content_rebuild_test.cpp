#include "core/widgets/content_rebuild.h"

#include "tools/testing/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

using velquin::testing::waitUntil;

// A window with a block whose controls stand in a column.
struct BlockWindow {
    QWidget window;
    QWidget* block = new QWidget(&window);
    QVBoxLayout* column = new QVBoxLayout(block);

    // A button of that object name at the column's end.
    QPushButton* place(const char* name, const char* text) {
        auto* button = new QPushButton(QString::fromLatin1(text));
        button->setObjectName(QString::fromLatin1(name));
        column->addWidget(button);
        return button;
    }
    // Shown and active; false when it never became active.
    [[nodiscard]] bool show() {
        window.resize(300, 400);
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

// A block whose rebuild puts the focused control back by its name: at once,
// a turn later, or disabled while its request runs and enabled a moment
// later without another build; meanwhile the keyboard waits on the block.
TEST(RebuildFocusTest, TheKeyboardGoesBackToTheControlOfItsNameWhenItComes) {
    const struct Case {
        const char* name;
        int laterMs; // -1: at once; else the control comes this much later
        bool disabled = false;
    } cases[] = {{"at once", -1}, {"on the next turn", 0}, {"enabled a moment later", -1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockWindow w;
        QWidget* block = w.block;
        block->setFocusPolicy(Qt::StrongFocus);
        auto* other = new QPushButton(QStringLiteral("Other"), &w.window);
        other->move(0, 300);
        const auto place = [&] { return w.place("save", "Save"); };
        QPointer<QPushButton> save = place();
        ASSERT_TRUE(w.show());
        save->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(save->hasFocus());

        RebuildFocus focus(block);
        {
            const RebuildFocus::Pass pass(focus);
            delete save.data();
            if (c.laterMs < 0)
                save = place();
            if (c.disabled)
                save->setEnabled(false);
        }
        if (c.laterMs >= 0)
            QTimer::singleShot(c.laterMs, block, [&] { save = place(); });
        if (c.disabled)
            QTimer::singleShot(300, save, [&] { save->setEnabled(true); });
        EXPECT_TRUE(waitUntil([&] { return save && save->hasFocus(); }, 3000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "nowhere");
        EXPECT_FALSE(other->hasFocus());
    }
}

// Rebuilds one after the other inside the page's reads, each putting the
// control back a turn later, before the loop has deleted the look the one
// before finished with: the keyboard comes back after each.
TEST(RebuildFocusTest, ARebuildRightAfterAnotherGivesTheKeyboardBackToo) {
    BlockWindow w;
    QWidget* block = w.block;
    const auto place = [&] { return w.place("search", "Search"); };
    QPointer<QPushButton> search = place();
    ASSERT_TRUE(w.show());
    search->setFocus(Qt::TabFocusReason);
    RebuildFocus focus(block);
    const auto rebuild = [&] {
        {
            const RebuildFocus::Pass pass(focus);
            delete search.data();
        }
        QTimer::singleShot(0, block, [&] { search = place(); });
    };
    // The second answer comes in the turn after the keyboard came back.
    int rebuilds = 1;
    QObject::connect(qApp, &QApplication::focusChanged, block, [&](QWidget*, QWidget* now) {
        if (now && now == search && rebuilds < 2) {
            ++rebuilds;
            QTimer::singleShot(0, block, rebuild);
        }
    });
    rebuild();
    // Turns of a nested loop (a reply's handler), where deleting waits.
    QElapsedTimer spent;
    spent.start();
    while (!(rebuilds == 2 && search && search->hasFocus()) && spent.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(rebuilds, 2);
    EXPECT_TRUE(search && search->hasFocus())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nowhere");
}

// A rebuild that shows other content hands the keyboard to a control of it
// that shows a turn later. Before it shows, another rebuild of the block (a
// second answer) or of the control's own part (a setting read anew) puts a
// control of its name in its place: the keyboard goes there, not left on
// the block.
TEST(RebuildFocusTest, AMovedToControlReplacedBeforeItShowsHandsTheKeyboardToItsNamesake) {
    for (const bool ownPart : {false, true}) {
        SCOPED_TRACE(ownPart ? "its own part rebuilt" : "the block rebuilt again");
        QWidget window;
        auto* block = new QWidget(&window);
        auto* column = new QVBoxLayout(block);
        QPointer<QWidget> body = new QPushButton(QStringLiteral("Search"));
        column->addWidget(body);
        window.resize(300, 400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        body->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(body->hasFocus());

        RebuildFocus focus(block);
        QPointer<QPushButton> back;
        QVBoxLayout* inner = nullptr;
        const auto placeBack = [&] {
            back = new QPushButton(QStringLiteral("Back"));
            back->setObjectName(QStringLiteral("back"));
            inner->addWidget(back);
        };
        const auto rebuild = [&](bool moved) {
            const RebuildFocus::Pass pass(focus);
            retireWidget(body);
            body = new QWidget;
            inner = new QVBoxLayout(body);
            placeBack();
            column->addWidget(body);
            if (moved)
                focus.moveTo(back);
        };
        rebuild(true);
        ASSERT_FALSE(back->isVisible()) << "the new content shows a turn later";
        if (ownPart) {
            delete back.data();
            placeBack();
        } else {
            rebuild(false);
        }
        EXPECT_TRUE(waitUntil([&] { return back && back->hasFocus(); }, 3000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nowhere");
    }
}

// A rebuild that takes the focused control away for good (a row's Keep
// replaced by Schedule once the change is made): after the wait for one of
// its name, the keyboard goes to the control standing where it stood, not
// left on the block, where Tab would start from outside it.
TEST(RebuildFocusTest, AControlGoneForGoodHandsTheKeyboardToTheOneInItsPlace) {
    BlockWindow w;
    QWidget* block = w.block;
    block->setFocusPolicy(Qt::StrongFocus);
    block->setGeometry(0, 0, 300, 300);
    w.place("details", "Details");
    QPointer<QPushButton> keep = w.place("keep", "Keep");
    w.column->addStretch();
    ASSERT_TRUE(w.show());
    keep->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(keep->hasFocus());

    RebuildFocus focus(block);
    QPointer<QPushButton> schedule;
    {
        const RebuildFocus::Pass pass(focus);
        delete keep.data();
        schedule = new QPushButton(QStringLiteral("Schedule"));
        schedule->setObjectName(QStringLiteral("schedule"));
        w.column->insertWidget(1, schedule);
    }
    EXPECT_TRUE(waitUntil([&] { return schedule && schedule->hasFocus(); }, 5000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nowhere");
}

} // namespace
} // namespace velquin
