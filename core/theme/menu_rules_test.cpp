/*
 * Opens a menu from a real key press or click on a button and checks which entry it starts on and
 * whether that entry is painted apart from another. Each case gets a fresh window and button; the
 * button's click handler builds the menu and either pops it up or runs it with exec(). Both paths
 * use the same lambda, which copies the active entry's id, a picture of the menu and two entry
 * rectangles into locals. The checks then work on those copies, since the menu is closed by that
 * time.
 */
#include "core/theme/menu_rules.h"

#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/kit_test_support.h"
#include "tools/testing/painted_ink.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velquin;
using namespace velquin::kit_testing;

namespace {

// The expected entry is compared with the action's data(), so it is written as an id such as
// "edit", not as the label "Edit".
struct MenuCase {
    const char* name;
    QList<GlassMenuItem> items;
    // Opened by Enter on its button (else by a click), and run in the
    // menu's own loop (exec) rather than popped up.
    bool byKeyboard;
    bool runsItsLoop;
    // The entry it starts on; empty: none.
    QString current;
};

} // namespace

// A page's overflow button opens the kit's menu as the screens do; opened
// from the keyboard it starts on an entry and paints it current at once.
TEST(MenuRulesTest, AMenuOpenedByTheKeyboardPaintsItsCurrentEntryAtOnce) {
    GlassMenuItem week{QStringLiteral("week"), QStringLiteral("Week")};
    week.checked = true;
    GlassMenuItem month{QStringLiteral("month"), QStringLiteral("Month")};
    month.checked = false;
    const QList<GlassMenuItem> plain = {{QStringLiteral("edit"), QStringLiteral("Edit")},
                                        {QStringLiteral("share"), QStringLiteral("Share"), 0, true, false, 1},
                                        {QStringLiteral("remove"), QStringLiteral("Remove")}};
    // The choice case lists month before week, so starting on "week" shows that the checked entry
    // wins over the first one.
    const MenuCase cases[] = {
        {"popped up by Enter", plain, true, false, QStringLiteral("edit")},
        {"run in its loop by Enter", plain, true, true, QStringLiteral("edit")},
        {"a choice starts on its checked entry", {month, week}, true, false, QStringLiteral("week")},
        {"opened by a click", plain, false, false, QString()},
        {"run in its loop by a click", plain, false, true, QString()},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        KitWindow kit;
        auto* more = new QPushButton(QStringLiteral("More"));
        // No case expects this value, so a menu that was never read fails even where no entry is
        // expected.
        QString startedOn = QStringLiteral("-");
        QImage painted;
        QRect entry;
        QRect other;
        const auto read = [&](QMenu* menu) {
            QApplication::processEvents();
            QAction* active = menu->activeAction();
            startedOn = active ? active->data().toString() : QString();
            painted = menu->grab().toImage();
            const QList<QAction*> actions = menu->actions();
            for (QAction* a : actions) {
                if (a->isSeparator())
                    continue;
                // The 2 pixels taken off each side keep the entry's edges out of the ink
                // comparison; the other rectangle is the first entry that is neither a separator
                // nor active.
                if (a == active)
                    entry = menu->actionGeometry(a).adjusted(2, 2, -2, -2);
                else if (other.isEmpty())
                    other = menu->actionGeometry(a).adjusted(2, 2, -2, -2);
            }
        };
        QObject::connect(more, &QPushButton::clicked, more, [&] {
            QMenu* menu = buildMaterialMenu(c.items, more);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            const QPoint at = more->mapToGlobal(QPoint(0, more->height()));
            if (!c.runsItsLoop) {
                menu->popup(at);
                return;
            }
            // Armed before exec(), which returns only when the menu has closed: the timer fires
            // inside the menu's own loop, reads it and ends that loop.
            QTimer::singleShot(0, menu, [&read, menu] {
                read(menu);
                menu->close();
            });
            menu->exec(at);
        });
        tabToControlOnPage(kit, more);
        ASSERT_EQ(QApplication::focusWidget(), more);
        if (c.byKeyboard)
            QTest::keyClick(more, Qt::Key_Return);
        else
            QTest::mouseClick(more, Qt::LeftButton);
        // A menu run in its loop has been read and closed by now; a popped-up one is still open
        // and is read here.
        if (!c.runsItsLoop) {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            read(menu);
            menu->close();
        }
        EXPECT_EQ(startedOn, c.current);
        // With no active entry there is no rectangle to compare, so the paint check is left out.
        if (c.current.isEmpty())
            continue;
        // Painted current: its fill stands apart from another entry's.
        ASSERT_FALSE(entry.isEmpty());
        ASSERT_FALSE(other.isEmpty());
        EXPECT_NE(velquin::testing::paintedInk(painted, entry).ground,
                  velquin::testing::paintedInk(painted, other).ground);
    }
}
