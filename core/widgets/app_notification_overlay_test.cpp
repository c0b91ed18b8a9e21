/*
 * Shows notices in a real window and checks where they stand, what they cover, how they read to
 * accessibility tools and when they leave. Two kinds of time run side by side: a notice's life
 * follows the manual clock, so a test ends it with advance, while slides and restacking take real
 * milliseconds, so a test then waits kSettle before it reads positions. The overlay is reached
 * through static functions and its notices are shared by the whole process, so a test or loop pass
 * has to let its own expire before the next begins. The fixture holds the window, theme, metrics
 * and clock.
 */
#include "core/widgets/app_notification_overlay.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/app_page_header.h"
#include "core/widgets/chrome/desktop_title_bar.h"
#include "core/widgets/chrome/navigation_rail.h"
#include "core/widgets/extended_fab.h"
#include "core/widgets/glass/glass_header_page.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/accessible_tree.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// A shown, themed 1000 by 700 window on the manual clock.
class NotificationOverlay : public ::testing::TestWithParam<Brightness> {
protected:
    // Metrics go in before reduceMotion, which reads the window's current MediaData and publishes
    // a changed copy. Motion starts reduced, so a toast stands at its resting x as soon as show
    // returns, and a test that wants the slide has to turn motion on itself.
    NotificationOverlay() : override_(clock_) {
        window_.resize(1000, 700);
        AppTheme::apply(&window_, AppTheme::forBrightness(GetParam()));
        installWindowMetrics(&window_);
        installLocalizationScope(&window_, lookupAppLocalizations(AppLocale{}));
        window_.setAutoFillBackground(true);
        window_.show();
        reduceMotion(true);
    }
    // Runs while the window, the clock and its override still exist, since members are destroyed
    // only after this body. 60000 ms is fifteen lives of 4000 ms, the wait lets leaving notices
    // finish, and the last call carries out pending deleteLater requests, which would otherwise
    // stay posted into the next test.
    ~NotificationOverlay() override {
        reduceMotion(true);
        clock_.advance(60000);
        QTest::qWait(kSettle);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Starts from the values already published, so changing the motion setting leaves the window's
    // other metrics as they were.
    void reduceMotion(bool on) {
        MediaData m = MediaData::of(&window_);
        m.disableAnimations = on;
        MediaScope::publish(&window_, m);
    }
    void resize(int width) {
        window_.resize(width, 700);
        QApplication::processEvents();
    }
    // The y of the toasts in the overlay's order, oldest first. A toast on its way out is no
    // longer listed, so the result can be shorter than what is still painted.
    static QList<int> tops() {
        QList<int> out;
        for (QWidget* t : AppNotificationOverlay::toasts()) {
            out << t->y();
        }
        return out;
    }
    // Expects a notice, toast or bar: the message label is found by its object name and used
    // without a null check.
    static QString text(QWidget* w) {
        return w->findChild<QLabel*>(QStringLiteral("appNotificationMessage"))->text();
    }
    // A widget without an opacity effect counts as fully opaque, so 1.0 covers both a finished
    // fade and no fade at all.
    static qreal opacity(QWidget* w) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    }
    const AppColors& colors() const { return *AppTheme::forBrightness(GetParam()).colors; }
    // The column of a page beside a 260 wide rail, for the test to fill
    // before showPage shows it.
    QVBoxLayout* pageColumn() {
        // 260 plus 740 fills the 1000 wide window. A child added to a window that is already shown
        // stays hidden until it is shown itself, which leaves the test time to fill the column.
        auto* page = new QWidget(&window_);
        page->setGeometry(260, 0, 740, window_.height());
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        return column;
    }
    static QWidget* showPage(QVBoxLayout* column) {
        // The layout was built on the page, so its parent widget is that page. Processing events
        // runs the pending layout, and geometry read from the header's buttons is valid
        // afterwards. The caller deletes the returned page.
        QWidget* page = column->parentWidget();
        page->show();
        QApplication::processEvents();
        return page;
    }
    // An error notice, once it has settled.
    QWidget* showErrorToast() {
        // Taking index 0 gives the oldest toast, so this returns the new one only when no other
        // toast is showing.
        AppNotificationOverlay::show(&window_, QStringLiteral("Database unavailable"), {.isError = true});
        QTest::qWait(kSettle);
        return AppNotificationOverlay::toasts().at(0);
    }

    // Longer than the 200 ms restack and the 220 ms slide.
    static constexpr int kSettle = 320;
    // The order of these three matters. The override is built from the clock, so the clock comes
    // first, and destruction runs backwards: the window goes while the override and the clock are
    // still there.
    ManualClock clock_;
    ScopedClockOverride override_;
    QWidget window_;
};

TEST_P(NotificationOverlay, ToastsStackAndCloseTheirGapsAsTheyLeave) {
    AppNotificationOverlay::show(&window_, QStringLiteral("one"));
    clock_.advance(1000);
    AppNotificationOverlay::show(&window_, QStringLiteral("two"));
    clock_.advance(1000);
    AppNotificationOverlay::show(&window_, QStringLiteral("three"));
    // The first top is the 16 margin and the next ones add 80 each: 16, 96, 176. The left edge is
    // 1000 - 16 - 380 = 604.
    EXPECT_EQ(tops(), QList<int>({16, 96, 176}));
    EXPECT_EQ(AppNotificationOverlay::toasts()[0]->x(), 1000 - 16 - 380);
    EXPECT_EQ(AppNotificationOverlay::toasts()[0]->width(), 380);
    // The toasts were shown at 0, 1000 and 2000, and the clock now reads 2000. Advancing 2000
    // reaches 4000 and ends "one", 1000 more ends "two" at 5000, and the last 1000 ends "three" at
    // 6000. The survivors move up each time, so the remaining tops are again counted from 16.
    const std::pair<int, QList<int>> steps[] = {{2000, {16, 96}}, {1000, {16}}, {1000, {}}};
    for (const auto& [advance, expected] : steps) {
        clock_.advance(advance);
        // The stack still moves over 200 ms under reduced motion.
        QTest::qWait(kSettle);
        EXPECT_EQ(tops(), expected);
    }
}

TEST_P(NotificationOverlay, ToastsStartBelowTheWindowsTitleBar) {
    // The caption buttons stay reachable while a notice shows.
    auto* bar = new DesktopTitleBar({}, {}, &window_);
    bar->setGeometry(0, 0, window_.width(), DesktopTitleBar::kHeight);
    bar->show();
    AppNotificationOverlay::show(&window_, QStringLiteral("one"));
    AppNotificationOverlay::show(&window_, QStringLiteral("two"));
    // The bar's 42 shifts the whole stack, not just its first toast: 58 and 138, still 80 apart.
    EXPECT_EQ(tops(), QList<int>({42 + 16, 42 + 96}));
    EXPECT_GE(AppNotificationOverlay::toasts()[0]->geometry().top(), bar->geometry().bottom() + 1);
    // Ends both toasts before the bar they were placed under is deleted.
    clock_.advance(60000);
    QTest::qWait(kSettle);
    delete bar;
}

// Toasts stand over the content: below a page header's tools, and in a
// right-to-left window at the left, clear of the rail at the right.
TEST_P(NotificationOverlay, ToastsStandOverTheContentMirroredAndBelowThePageHeader) {
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(dir == Qt::RightToLeft ? "rtl" : "ltr");
        window_.setLayoutDirection(dir);
        auto* rail = new QWidget(&window_);
        // A plain widget stands in the rail's place, at x 0 or, mirrored, at x 740. The page takes
        // the other 740 pixels.
        rail->setGeometry(dir == Qt::RightToLeft ? window_.width() - 260 : 0, 0, 260, window_.height());
        rail->show();
        auto* header = new QWidget;
        header->setFixedHeight(120);
        auto* tool = new QToolButton(header);
        tool->setText(QStringLiteral("Filter"));
        // Placed where a toast would otherwise land. Left to right the button spans 944 to 992 in
        // the window and 60 to 108 down, while a toast at the usual corner spans 604 to 984 from y
        // 16. Mirrored, it spans 8 to 56 against a toast from 16 to 396.
        tool->setGeometry(dir == Qt::RightToLeft ? 8 : 740 - 8 - 48, 60, 48, 48);
        auto* page = new GlassHeaderPage(header, new QWidget, QStringLiteral("test.page"), false, &window_);
        page->setGeometry(dir == Qt::RightToLeft ? 0 : 260, 0, 740, window_.height());
        page->show();
        QApplication::processEvents();
        QWidget* toast = showErrorToast();
        const QRect railAt = rail->geometry();
        const QRect toolAt(tool->mapTo(&window_, QPoint(0, 0)), tool->size());
        EXPECT_FALSE(toast->geometry().intersects(railAt)) << "not over the rail";
        EXPECT_FALSE(toast->geometry().intersects(toolAt)) << "not over the header's tools";
        // The margin is measured from the edge the toast belongs to. QRect::right() is the last
        // pixel inside, hence the extra 1: 1000 - 983 - 1 = 16.
        EXPECT_EQ(dir == Qt::RightToLeft ? toast->x() : window_.width() - toast->geometry().right() - 1, 16);
        // The tool is what shows, and takes the pointer, where it stands.
        EXPECT_EQ(window_.childAt(toolAt.center()), tool);
        clock_.advance(60000);
        QTest::qWait(kSettle);
        delete page;
        delete rail;
    }
}

// A plain page's kit header (a settings page's title with its Done or More)
// keeps its tools clear of the toasts too.
TEST_P(NotificationOverlay, ToastsStandBelowAPlainPagesHeader) {
    QVBoxLayout* column = pageColumn();
    auto* done = new QPushButton(QStringLiteral("Done"));
    column->addWidget(new AppPageHeader({.titleText = QStringLiteral("Connected tools"), .actions = {done}}));
    column->addStretch(1);
    QWidget* page = showPage(column);
    QWidget* toast = showErrorToast();
    const QRect doneAt(done->mapTo(&window_, QPoint(0, 0)), done->size());
    EXPECT_FALSE(toast->geometry().intersects(doneAt)) << "not over the header's Done";
    // childAt returns the topmost visible child at the point, so this also fails if something
    // other than the toast's own rectangle lies over the button.
    EXPECT_EQ(window_.childAt(doneAt.center()), done);
    clock_.advance(60000);
    QTest::qWait(kSettle);
    delete page;
}

// A header that comes after the toast (a page rebuilding its header as its
// read fails) or grows moves the toasts below its tools.
TEST_P(NotificationOverlay, ToastsMoveBelowAHeaderShownOrGrownAfterThem) {
    QVBoxLayout* column = pageColumn();
    column->addStretch(1);
    QWidget* page = showPage(column);
    QWidget* toast = showErrorToast();
    auto* done = new QPushButton(QStringLiteral("Done"));
    auto* header = new AppPageHeader({.titleText = QStringLiteral("Conversation"), .actions = {done}});
    // Index 0 puts the header above the stretch. The toast has already settled, so only a new
    // placement can clear the button; the wait runs the layout first and then the restack.
    column->insertWidget(0, header);
    QTest::qWait(kSettle);
    // Measured anew at each call, because the header's growth can move the button.
    const auto doneAt = [&] { return QRect(done->mapTo(&window_, QPoint(0, 0)), done->size()); };
    ASSERT_TRUE(done->isVisible());
    EXPECT_FALSE(toast->geometry().intersects(doneAt())) << "not over the header's Done";
    EXPECT_EQ(window_.childAt(doneAt().center()), done);
    header->setMinimumHeight(header->height() + 60);
    QTest::qWait(kSettle);
    // Mapping the header's full height gives the first row below it. With 1 subtracted and a
    // strict comparison, a toast starting exactly on that row passes.
    EXPECT_GT(toast->y(), header->mapTo(&window_, QPoint(0, header->height())).y() - 1)
        << "below the grown header";
    clock_.advance(60000);
    QTest::qWait(kSettle);
    delete page;
}

// A page rebuilt under a toast (a plan change answered, its card drawn
// anew) shows its main action where the toast stands: the toast moves clear
// of it, and of one enabled again after its request.
TEST_P(NotificationOverlay, ToastsMoveClearOfAMainActionShownOrEnabledAfterThem) {
    QWidget* toast = showErrorToast();
    const QRect at = toast->geometry();
    auto* main = new QPushButton(QStringLiteral("Add credits"), &window_);
    main->setProperty("variant", QStringLiteral("filled"));
    main->setEnabled(false);
    // Inset 20 at the sides and 4 above and below, so the button lies wholly inside the toast's
    // rectangle. At a toast 380 wide from x 604, it is 340 wide from x 624. It is disabled before
    // it is shown, so the first check sees no moment in which it was enabled.
    main->setGeometry(at.adjusted(20, 4, -20, -4));
    main->show();
    QTest::qWait(kSettle);
    EXPECT_EQ(toast->geometry(), at) << "a disabled button is no reason to move";
    main->setEnabled(true);
    QTest::qWait(kSettle);
    EXPECT_FALSE(toast->geometry().intersects(main->geometry())) << "over the main action enabled again";
    const QRect moved = toast->geometry();
    // Puts the button back under the toast's new place, 4 below its top. No show or enable happens
    // here, so the move alone has to make the toast give way.
    main->move(main->x(), moved.top() + 4);
    QTest::qWait(kSettle);
    EXPECT_FALSE(toast->geometry().intersects(main->geometry())) << "over the main action moved under it";
    clock_.advance(60000);
    QTest::qWait(kSettle);
    delete main;
}

TEST_P(NotificationOverlay, CloseSlidesOneToastOutAndTheOthersKeepTheirTime) {
    reduceMotion(false);
    for (const char* m : {"a", "b", "c"}) {
        AppNotificationOverlay::show(&window_, QString::fromLatin1(m));
    }
    QTest::qWait(kSettle);
    QWidget* lowest = AppNotificationOverlay::toasts()[2];
    auto* close =
        AppNotificationOverlay::toasts()[1]->findChild<QToolButton*>(QStringLiteral("appNotificationClose"));
    ASSERT_NE(close, nullptr);
    close->click();
    close->click();              // a second press has no further effect
    EXPECT_EQ(lowest->y(), 176); // still in place while the middle one slides out
    // Allows for the 220 ms slide out and the 200 ms restack that follows it, 420 ms in a row. A
    // single kSettle of 320 would be too short.
    QTest::qWait(kSettle + 220);
    EXPECT_EQ(tops(), QList<int>({16, 96}));
    EXPECT_EQ(text(AppNotificationOverlay::toasts()[1]), QStringLiteral("c"));
    // The clock has not moved since the three were shown, so one full life ends both "a" and "c".
    // No wait is needed, since leaving toasts are not listed.
    clock_.advance(AppNotificationOverlay::kLifeMs);
    EXPECT_TRUE(AppNotificationOverlay::toasts().isEmpty());
}

TEST_P(NotificationOverlay, MotionSlidesInUnlessReduced) {
    for (const bool reduced : {false, true}) {
        reduceMotion(reduced);
        AppNotificationOverlay::show(&window_, QStringLiteral("hello"));
        QWidget* toast = AppNotificationOverlay::toasts().back();
        const int rest = 1000 - 16 - 380;
        if (reduced) {
            // Checked with no wait after show: under reduced motion the toast is at its place and
            // opaque from the start. The other branch relies on the same moment to catch the toast
            // still right of 604 and partly transparent.
            EXPECT_EQ(toast->x(), rest);
            EXPECT_EQ(opacity(toast), 1.0);
        } else {
            EXPECT_GT(toast->x(), rest);
            EXPECT_LT(opacity(toast), 1.0);
            QTest::qWait(kSettle);
            EXPECT_EQ(toast->x(), rest);
            EXPECT_EQ(opacity(toast), 1.0);
        }
        clock_.advance(AppNotificationOverlay::kLifeMs);
        QTest::qWait(kSettle);
    }
}

TEST_P(NotificationOverlay, ErrorStylingWinsPlainMessagesHaveNoIconAndEachIsAnAlert) {
    AppNotificationOverlay::show(&window_, QStringLiteral("both"), {.isError = true, .isSuccess = true});
    AppNotificationOverlay::show(&window_, QStringLiteral("plain"));
    AppNotificationOverlay::show(&window_, QStringLiteral("ok"), {.isSuccess = true});
    const auto toasts = AppNotificationOverlay::toasts();
    EXPECT_EQ(toasts[0]->property("notificationStyle").toString(), QStringLiteral("error"));
    EXPECT_NE(toasts[0]->findChild<QWidget*>(QStringLiteral("appNotificationIcon")), nullptr);
    EXPECT_EQ(toasts[1]->property("notificationStyle").toString(), QStringLiteral("plain"));
    EXPECT_EQ(toasts[1]->findChild<QWidget*>(QStringLiteral("appNotificationIcon")), nullptr);
    EXPECT_EQ(toasts[2]->property("notificationStyle").toString(), QStringLiteral("success"));
    // Without an icon the message starts at the padding.
    EXPECT_EQ(toasts[1]->findChild<QLabel*>(QStringLiteral("appNotificationMessage"))->x(), 16);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(toasts[1]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::AlertMessage);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("plain"));

    // Drawn on the raised surface, the error toast with its border in the error role.
    QApplication::processEvents();
    const QImage image = window_.grab().toImage();
    // With toasts at (604, 16) and (604, 96), this samples (612, 126), inside the 16 padding and
    // so left of the text. The tolerance of 12 leaves room for a fill that is not exactly the
    // surface colour.
    const QColor fill = image.pixelColor(toasts[1]->geometry().topLeft() + QPoint(8, 30));
    EXPECT_NEAR(fill.red(), colors().surfaceRaised.red(), 12);
    EXPECT_NEAR(fill.green(), colors().surfaceRaised.green(), 12);
    // Offset 0 is the toast's outermost column, where the border is drawn. Both toasts are sampled
    // at the same height within themselves, so the style is the difference compared.
    const QColor edge = image.pixelColor(toasts[0]->geometry().topLeft() + QPoint(0, 30));
    const QColor plainEdge = image.pixelColor(toasts[1]->geometry().topLeft() + QPoint(0, 30));
    EXPECT_NE(edge.rgb(), plainEdge.rgb());
}

TEST_P(NotificationOverlay, CompactWindowShowsOneBarAtATimeAboveTheIsland) {
    resize(400);
    AppNotificationOverlay::show(&window_, QStringLiteral("first"));
    AppNotificationOverlay::show(&window_, QStringLiteral("second"));
    QWidget* bar = AppNotificationOverlay::currentBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(AppNotificationOverlay::toasts().isEmpty());
    EXPECT_EQ(text(bar), QStringLiteral("first"));
    EXPECT_EQ(AppNotificationOverlay::queuedBars(), 1);
    EXPECT_EQ(bar->geometry().left(), 16);
    EXPECT_EQ(bar->width(), 400 - 32);
    // The bar ends 8 above the island's footprint. bottom() is the last row inside, so 1 is added
    // to get the edge.
    EXPECT_EQ(bar->geometry().bottom() + 1, 700 - qRound(DesignTokens::islandFootprint(&window_)) - 8);
    clock_.advance(AppNotificationOverlay::kLifeMs);
    ASSERT_NE(AppNotificationOverlay::currentBar(), nullptr);
    EXPECT_EQ(text(AppNotificationOverlay::currentBar()), QStringLiteral("second"));
    // The second message gets a full life counted from when it appeared, not from when it was
    // queued: it takes over at 4000 and leaves at 8000.
    clock_.advance(AppNotificationOverlay::kLifeMs);
    EXPECT_EQ(AppNotificationOverlay::currentBar(), nullptr);
}

// A bar asked for at the bottom of a wide window stands over the content,
// beside the rail at either side.
TEST_P(NotificationOverlay, ABarInAWideWindowStandsBesideTheRail) {
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(dir == Qt::RightToLeft ? "rtl" : "ltr");
        window_.setLayoutDirection(dir);
        auto* rail = new GlassNavigationRail({}, &window_);
        rail->setGeometry(dir == Qt::RightToLeft ? window_.width() - 260 : 0, 0, 260, window_.height());
        rail->show();
        QApplication::processEvents();
        AppNotificationOverlay::show(&window_, QStringLiteral("Couldn't start the call"),
                                     {.isError = true, .atBottom = true});
        QTest::qWait(kSettle);
        QWidget* bar = AppNotificationOverlay::currentBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->geometry().intersects(rail->geometry())) << "not over the rail";
        // The gap to the rail is 16 on either side. Left to right the rail's last column is 259
        // and the bar starts at 276, so 276 - 259 - 1 = 16. Mirrored, the rail starts at 740 and
        // the bar's last column is 723.
        if (dir == Qt::RightToLeft)
            EXPECT_EQ(rail->geometry().left() - bar->geometry().right() - 1, 16);
        else
            EXPECT_EQ(bar->x() - rail->geometry().right() - 1, 16);
        clock_.advance(60000);
        QTest::qWait(kSettle);
        delete rail;
    }
}

TEST_P(NotificationOverlay, ToastsShownKeepTheirFormWhenTheWindowNarrows) {
    AppNotificationOverlay::show(&window_, QStringLiteral("wide"));
    resize(400);
    ASSERT_EQ(AppNotificationOverlay::toasts().size(), 1);
    // The toast keeps its 380 width and its distance from the right edge, which leaves it at x 4.
    // The form is chosen when a message is shown, so the next one becomes a bar while this toast
    // remains.
    EXPECT_EQ(AppNotificationOverlay::toasts()[0]->x(), 400 - 16 - 380);
    AppNotificationOverlay::show(&window_, QStringLiteral("narrow"));
    EXPECT_EQ(AppNotificationOverlay::toasts().size(), 1);
    ASSERT_NE(AppNotificationOverlay::currentBar(), nullptr);
    EXPECT_EQ(text(AppNotificationOverlay::currentBar()), QStringLiteral("narrow"));
}

// The close is read where the toast stands: after the page header's tools
// above it, before the content below, whether the page was built before the
// toast or rebuilt under it.
TEST_P(NotificationOverlay, TabReachesTheCloseWhereTheToastStands) {
    for (const bool rebuiltAfter : {false, true}) {
        SCOPED_TRACE(rebuiltAfter ? "page rebuilt under the toast" : "page built before the toast");
        auto* page = new QWidget(&window_);
        page->setGeometry(260, 0, 740, window_.height());
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        QWidget* body = nullptr;
        // Deleting a null body on the first call does nothing. On the second call the buttons are
        // created after the toast, and Qt puts new widgets at the end of the tab order, so Close
        // would come before More and Retry unless the order were set again.
        auto build = [&] {
            delete body;
            body = new QWidget;
            auto* inner = new QVBoxLayout(body);
            auto* more = new QPushButton(QStringLiteral("More"));
            inner->addWidget(new AppPageHeader({.titleText = QStringLiteral("Chat"), .actions = {more}}));
            inner->addWidget(new QPushButton(QStringLiteral("Retry")), 1);
            column->addWidget(body);
            page->show();
            QApplication::processEvents();
        };
        build();
        AppNotificationOverlay::show(&window_, QStringLiteral("Database unavailable"), {.isError = true});
        QTest::qWait(kSettle);
        if (rebuiltAfter)
            build();
        QApplication::setActiveWindow(&window_);
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        QStringList names;
        for (const testing::AccessibleNode& node : testing::tabStops(&window_, 10))
            names << node.name;
        const qsizetype more = names.indexOf(QStringLiteral("More"));
        // Compares just the three stops from More onwards, so stops elsewhere in the window do not
        // matter.
        EXPECT_EQ(names.mid(more, 3), (QStringList{"More", "Close", "Retry"}))
            << names.join(u',').toStdString();
        clock_.advance(60000);
        QTest::qWait(kSettle);
        delete page;
    }
}

// A message never stands over what the user presses next: the page's
// floating button (under a bar at the bottom, or a toast at the top end),
// its main action and the control that raised it, in either direction;
// toasts still stack.
TEST_P(NotificationOverlay, MessagesStandClearOfTheFloatingButtonAndTheControlThatRaisedThem) {
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(dir == Qt::RightToLeft ? "rtl" : "ltr");
        window_.setLayoutDirection(dir);
        const bool rtl = dir == Qt::RightToLeft;
        auto* fab = new ExtendedFab(
            icon_glyphs::plus, QStringLiteral("New receptionist"), [] {}, &window_);
        const QSize size = fab->sizeHint();
        fab->setGeometry(rtl ? 16 : window_.width() - 16 - size.width(),
                         window_.height() - 24 - size.height(), size.width(), size.height());
        fab->show();
        auto* button = new QPushButton(QStringLiteral("Set custom password"), &window_);
        // Left to right this spans 760 to 960 and 20 to 60 down, inside the usual place of the
        // first toast (604 to 984 from y 16), so the toasts have to give way.
        button->setGeometry(rtl ? 40 : window_.width() - 40 - 200, 20, 200, 40);
        button->show();
        // The page's main action, under the toasts' place; nothing raises from it.
        auto* main = new QPushButton(QStringLiteral("Add credits"), &window_);
        main->setProperty("variant", QStringLiteral("filled"));
        main->setGeometry(rtl ? 60 : window_.width() - 60 - 160, 120, 160, 40);
        main->show();
        QApplication::setActiveWindow(&window_);
        // The window is made active first, because a widget receives the focus at once only in the
        // active window.
        button->setFocus();
        QApplication::processEvents();

        AppNotificationOverlay::show(&window_, QStringLiteral("Saved"),
                                     {.isSuccess = true, .atBottom = true});
        QTest::qWait(kSettle);
        QWidget* bar = AppNotificationOverlay::currentBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->geometry().intersects(fab->geometry())) << "the bar covers the floating button";
        // The bar clears the floating button by standing wholly above it, not by narrowing beside
        // it.
        EXPECT_LT(bar->geometry().bottom(), fab->geometry().top());

        AppNotificationOverlay::show(button, QStringLiteral("Password set"), {.isSuccess = true});
        // Raised from the window, not the button, yet held to the same checks below: the later
        // toast has to keep clear of the button too.
        AppNotificationOverlay::show(&window_, QStringLiteral("Copied"));
        QTest::qWait(kSettle);
        const QList<QWidget*> toasts = AppNotificationOverlay::toasts();
        ASSERT_EQ(toasts.size(), 2);
        for (QWidget* toast : toasts) {
            EXPECT_FALSE(toast->geometry().intersects(button->geometry()))
                << text(toast).toStdString() << " covers the control that raised it";
            EXPECT_FALSE(toast->geometry().intersects(fab->geometry()));
            EXPECT_FALSE(toast->geometry().intersects(main->geometry()))
                << text(toast).toStdString() << " covers the page's main action";
        }
        // Tops are not fixed here, since obstacles can push toasts further than the usual 80. Only
        // the order, oldest on top without overlap, is required.
        EXPECT_LT(toasts[0]->geometry().bottom(), toasts[1]->geometry().top()) << "the stack keeps its order";
        clock_.advance(60000);
        QTest::qWait(kSettle);
        delete main;
        delete button;
        delete fab;
    }
}

// Runs each test once per brightness. The parameter reaches the window's theme through the
// constructor, and colors() reads the same theme for the expected values.
INSTANTIATE_TEST_SUITE_P(LightAndDark, NotificationOverlay,
                         ::testing::Values(Brightness::light, Brightness::dark));

} // namespace
} // namespace velquin
