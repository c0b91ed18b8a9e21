/*
 * Checks the tile from its values up to its pixels. A table compares jobTileContent() with
 * expected structs. The JobTileTest cases then put a live tile on the fixture's page, feed it
 * mouse, key and accessibility input, answer the dialog through its buttons, and count the host's
 * callbacks. The last test lays the tile out in themed windows of several widths and languages and
 * looks for parts that do not fit.
 */
#include "features/jobs/job_tile.h"

#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/lists_test_support.h"
#include "core/widgets/modal_test_fixture.h"
#include "core/widgets/swipe_to_dismiss_frame.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "tools/testing/test_support.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

// Category and actor stay at their defaults; cases that need them set them afterwards. A nullopt
// status means the item has none, which differs from an empty or "draft" one.
ActionResponse jobItem(std::optional<QString> status, qint64 total, qint64 completed) {
    ActionResponse a;
    a.id = QStringLiteral("job-1");
    a.type = QStringLiteral("job");
    a.title = QStringLiteral("Confirm deliveries");
    a.status = std::move(status);
    a.totalTargets = total;
    a.completedTargets = completed;
    return a;
}

// The structs are compared whole, so fields left out at the end of an expected value are checked
// as well: a missing count, category or actor must be nullopt.
TEST(JobTileContentTest, BadgeCountCategoryAndActorFollowTheItem) {
    const AppLocalizations t(l10n::CatalogueLocale::En);
    struct Case {
        const char* name;
        ActionResponse item;
        JobTileContent want;
    };
    // Covers several fallbacks at once. The cleared title becomes the default one, "completed"
    // mutes it, a single target gives no count, and the phone number is shown as the actor.
    ActionResponse untitled = jobItem(QStringLiteral("completed"), 1, 1);
    untitled.title.clear();
    untitled.category = QStringLiteral("deliveries");
    untitled.actor = QStringLiteral("+14155550100");
    // The "Personal" actor is one the tile hides, so the expected content ends at the status.
    ActionResponse personal = jobItem(QStringLiteral("queued"), 1, 0);
    personal.actor = QStringLiteral("Personal");
    const std::vector<Case> cases = {
        // No status: the draft badge, but finished-of-total (no status is not "not started").
        {"no status",
         jobItem(std::nullopt, 3, 0),
         {QStringLiteral("Confirm deliveries"), false, QStringLiteral("draft"),
          QStringLiteral("0 of 3 finished")}},
        {"draft",
         jobItem(QStringLiteral("draft"), 3, 0),
         {QStringLiteral("Confirm deliveries"), false, QStringLiteral("draft"),
          QStringLiteral("3 recipients")}},
        {"draft with a finished target",
         jobItem(QStringLiteral("draft"), 3, 1),
         {QStringLiteral("Confirm deliveries"), false, QStringLiteral("draft"),
          QStringLiteral("1 of 3 finished")}},
        {"calling",
         jobItem(QStringLiteral("in_progress"), 2, 0),
         {QStringLiteral("Confirm deliveries"), false, QStringLiteral("in_progress"),
          QStringLiteral("0 of 2 finished")}},
        {"one target, personal actor",
         personal,
         {QStringLiteral("Confirm deliveries"), false, QStringLiteral("queued")}},
        {"finished, untitled",
         untitled,
         {QStringLiteral("Untitled call task"), true, QStringLiteral("completed"), std::nullopt,
          QStringLiteral("deliveries"), QStringLiteral("+14155550100")}},
        // Another letter case is not a known status: not finished either.
        {"unknown case",
         jobItem(QStringLiteral("Completed"), 1, 1),
         {QStringLiteral("Confirm deliveries"), false, QStringLiteral("Completed")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jobTileContent(t, c.item), c.want) << c.name;
}

using JobTileTest = velquin::testing::ModalFixture;

// Drags the card from one x to another with the events the card receives.
void swipe(QWidget* on, int fromX, int toX) {
    const int y = on->height() / 2;
    // Fixed in global coordinates before the press. The card can slide while it is dragged, so
    // positions measured from its current place would drift.
    const QPointF origin = on->mapToGlobal(QPointF(0, y));
    auto send = [on, origin](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF global = origin + QPointF(x, 0);
        // The local position is worked out again for each event, from wherever the card is by
        // then.
        QMouseEvent event(type, on->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(on, &event);
    };
    send(QEvent::MouseButtonPress, fromX, Qt::LeftButton, Qt::LeftButton);
    // Multiplying before dividing makes the tenth step land exactly on toX. From 380 to 40 the
    // moves go down by 34: 346, 312 and so on to 40.
    for (int i = 1; i <= 10; ++i)
        send(QEvent::MouseMove, fromX + (toX - fromX) * i / 10, Qt::NoButton, Qt::LeftButton);
    // A release names the left button as its cause but reports no buttons still held, as Qt does
    // for real input.
    send(QEvent::MouseButtonRelease, toX, Qt::LeftButton, Qt::NoButton);
}

// Three swipes on one tile: the wrong way, the right way but cancelled, and confirmed. The
// counters run through all three, so the final tap check covers each of them.
TEST_P(JobTileTest, ASwipeFromTheEndAsksThenHandsTheDeleteToTheHost) {
    int deletes = 0, taps = 0;
    auto* tile = new JobTile({.item = jobItem(QStringLiteral("queued"), 3, 0),
                              .onTap = [&taps] { ++taps; },
                              .onDelete = [&deletes]() -> QCoro::Task<void> {
                                  ++deletes;
                                  co_return;
                              }},
                             page());
    tile->setGeometry(0, 0, 400, 72);
    tile->show();
    // Lets the layout settle; the card's width is read just below and sets where the swipes start.
    QApplication::processEvents();
    QWidget* card = tile->card();
    const int w = card->width();

    // Toward the end edge: nothing moves, nothing is asked, nothing opens.
    swipe(card, 20, w - 20);
    EXPECT_EQ(view->currentModal(), nullptr);
    EXPECT_EQ(tile->swipeFrame()->offset(), 0);
    EXPECT_EQ(taps, 0);

    // From the end edge, then cancelled: the tile stays.
    swipe(card, w - 20, 40);
    // There is no wait here: the dialog has to be open once the release has been handled. The
    // assertion is fatal because the next lines look inside the dialog.
    ASSERT_NE(view->currentModal(), nullptr);
    EXPECT_EQ(inModal<QLabel>("appDialogTitle")->text(), QStringLiteral("Delete this call task?"));
    EXPECT_EQ(inModal<QLabel>("appDialogMessage")->text(), QStringLiteral("This can’t be undone."));
    EXPECT_EQ(inModal<QPushButton>("appDialogConfirm")->text(), QStringLiteral("Delete call task"));
    inModal<QPushButton>("appDialogCancel")->click();
    // The cancel is answered asynchronously. The next swipe needs a frame that is back at rest.
    ASSERT_TRUE(velquin::testing::waitUntil(
        [&] { return tile->swipeFrame()->phase() == SwipeToDismissFrame::Phase::idle; }, 3000));
    EXPECT_EQ(deletes, 0);

    swipe(card, w - 20, 40);
    ASSERT_NE(view->currentModal(), nullptr);
    inModal<QPushButton>("appDialogConfirm")->click();
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return deletes == 1; }, 3000));
    // Unlike the accessible delete, a confirmed swipe leaves the frame dismissed.
    EXPECT_EQ(tile->swipeFrame()->phase(), SwipeToDismissFrame::Phase::dismissed);
    EXPECT_EQ(taps, 0);
    delete tile;
}

// Presses the card, moves it by a distance in steps and lets go.
void drag(QWidget* on, QPoint from, QPoint by) {
    const QPointF origin = on->mapToGlobal(QPointF(from));
    auto send = [on, origin](QEvent::Type type, QPointF moved, Qt::MouseButton button,
                             Qt::MouseButtons buttons) {
        const QPointF global = origin + moved;
        QMouseEvent event(type, on->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(on, &event);
    };
    send(QEvent::MouseButtonPress, {}, Qt::LeftButton, Qt::LeftButton);
    // The steps are fractional: a distance of 10 gives 2.5, 5, 7.5 and 10.
    for (int i = 1; i <= 4; ++i)
        send(QEvent::MouseMove, QPointF(by) * i / 4, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(by), Qt::LeftButton, Qt::NoButton);
}

// Only a press that stays within the platform's drag distance opens the job:
// a drag toward the end edge (which the swipe does not take) or a mostly
// vertical one is no tap, in either reading direction.
TEST_P(JobTileTest, ADragPastTheDragDistanceIsNoTapInEitherDirection) {
    // Short enough to stay on the card, which would end the press by itself.
    const int far = QApplication::startDragDistance() + 6;
    // Well inside the drag distance, yet never zero. A distance of 10 gives 4, with far at 16; a
    // distance of 2 would give 0 and is raised to 1.
    const int near = std::max(1, QApplication::startDragDistance() / 2 - 1);
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        QPoint by;
        bool tap;
    };
    // The right-to-left rows mirror the horizontal sign, since the end edge is then on the left.
    // The vertical rows add 4 pixels sideways so that the movement is not perfectly straight.
    const Case cases[] = {
        {"still, left to right", Qt::LeftToRight, {0, 0}, true},
        {"a jiggle, left to right", Qt::LeftToRight, {near, 0}, true},
        {"toward the end edge, left to right", Qt::LeftToRight, {far, 0}, false},
        {"down, left to right", Qt::LeftToRight, {4, far}, false},
        {"still, right to left", Qt::RightToLeft, {0, 0}, true},
        {"a jiggle, right to left", Qt::RightToLeft, {-near, 0}, true},
        {"toward the end edge, right to left", Qt::RightToLeft, {-far, 0}, false},
        {"up, right to left", Qt::RightToLeft, {-4, -far}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int taps = 0;
        auto* tile = new JobTile(
            {.item = jobItem(QStringLiteral("queued"), 3, 0), .onTap = [&taps] { ++taps; }}, page());
        tile->setLayoutDirection(c.direction);
        // Taller than in the other tests, to leave room above and below the middle for the
        // vertical drags.
        tile->setGeometry(0, 0, 400, 200);
        tile->show();
        QApplication::processEvents();
        QWidget* card = tile->card();
        // From the middle, so a drag stays on the card.
        drag(card, card->rect().center(), c.by);
        QApplication::processEvents();
        EXPECT_EQ(taps, c.tap ? 1 : 0);
        // Neither a tap nor a refused drag may leave the frame shifted or busy.
        EXPECT_EQ(tile->swipeFrame()->offset(), 0);
        EXPECT_EQ(tile->swipeFrame()->phase(), SwipeToDismissFrame::Phase::idle);
        EXPECT_EQ(view->currentModal(), nullptr);
        // The next plain press still opens it.
        drag(card, card->rect().center(), {});
        // Counted on top of the first press: 2 after a tap, 1 after a refused drag. A drag that
        // left the card in a pressed or blocked state would show here.
        EXPECT_EQ(taps, c.tap ? 2 : 1);
        delete tile;
    }
}

// Assistive technology and the Delete key reach the same delete as the swipe.
TEST_P(JobTileTest, TheAccessibleDeleteAndTheDeleteKeyAskAndWaitForTheHost) {
    int deletes = 0, taps = 0;
    auto* tile = new JobTile({.item = jobItem(std::nullopt, 3, 1),
                              .onTap = [&taps] { ++taps; },
                              .onDelete = [&deletes]() -> QCoro::Task<void> {
                                  ++deletes;
                                  co_return;
                              }},
                             page());
    tile->setGeometry(0, 0, 400, 72);
    tile->show();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(tile->card());
    // Fatal, because the node and its action interface are dereferenced from here on.
    ASSERT_TRUE(node && node->actionInterface());
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Confirm deliveries"));
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("Draft, 1 of 3 finished"));
    EXPECT_EQ(node->childCount(), 0);
    const QStringList names = node->actionInterface()->actionNames();
    ASSERT_TRUE(names.contains(QStringLiteral("Delete call task")));
    node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 1);

    // Cancel comes first, then confirm, so a total of one delete afterwards shows that the
    // cancelled round did not reach the host.
    for (const char* press : {"appDialogCancel", "appDialogConfirm"}) {
        node->actionInterface()->doAction(QStringLiteral("Delete call task"));
        // The action only starts a task, so the dialog is waited for and not expected at once.
        ASSERT_TRUE(velquin::testing::waitUntil([&] { return view->currentModal() != nullptr; }, 3000));
        inModal<QPushButton>(press)->click();
        // The old dialog has to be gone before the next round; otherwise the wait above would be
        // satisfied by it and the click would go to the wrong one.
        ASSERT_TRUE(velquin::testing::waitUntil([&] { return view->currentModal() == nullptr; }, 3000));
    }
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return deletes == 1; }, 3000));
    // No swipe ran: the tile is still in place for the host to remove.
    EXPECT_EQ(tile->swipeFrame()->phase(), SwipeToDismissFrame::Phase::idle);

    // The same path as the action, entered through the card's key handler.
    QTest::keyClick(tile->card(), Qt::Key_Delete);
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return view->currentModal() != nullptr; }, 3000));
    inModal<QPushButton>("appDialogConfirm")->click();
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return deletes == 2; }, 3000));
    // The wait ends as soon as the count reaches 2. Handling pending events gives a surplus delete
    // the chance to show before the exact check.
    QApplication::processEvents();
    // The cancelled ask deleted nothing; no delete was a tap.
    EXPECT_EQ(deletes, 2);
    // The one tap is the press action from the start of the test.
    EXPECT_EQ(taps, 1);
    delete tile;
}

// Widgets of the tile standing outside their parent: cut off when painted.
QStringList clipped(QWidget* tile) {
    QStringList out;
    for (QWidget* w : tile->findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        if (w->isHidden() || !parent || w == tile)
            continue;
        // Geometry is in the parent's coordinates, with one pixel of tolerance on each side. In a
        // parent 100 wide, a child at 0 may be 101 wide; at 102 it is listed.
        if (!parent->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
            out << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    }
    return out;
}

// Light and dark, compact and wide, German and Arabic: every part of the
// tile stays inside its card. With VELQUIN_RENDER_DIR set the frames are
// saved there.
TEST(JobTileLookTest, NothingIsCutOffAtAnyWidthThemeOrLanguage) {
    const QString dir = qEnvironmentVariable("VELQUIN_RENDER_DIR");
    struct Frame {
        Brightness brightness;
        int width;
        const char* locale;
    };
    // Chosen to strain the layout: a title too long for one line and a meta row with count,
    // category and actor all present.
    ActionResponse item = jobItem(QStringLiteral("partially_completed"), 12, 5);
    item.title = QStringLiteral("Confirm the deliveries and pick-ups for the whole of next week with every "
                                "store manager");
    item.category = QStringLiteral("Deliveries and pick-ups");
    item.actor = QStringLiteral("+14155550100");
    // Five chosen combinations rather than the full product; each width is seen in light and in
    // dark.
    for (const Frame& f : {Frame{Brightness::light, 390, "de"}, Frame{Brightness::dark, 390, "ar"},
                           Frame{Brightness::light, 1280, "ar"}, Frame{Brightness::dark, 1280, "de"},
                           Frame{Brightness::light, 390, "en"}}) {
        SCOPED_TRACE(std::string(f.locale) + " " + std::to_string(f.width));
        lists_testing::ThemedWindow themed(f.brightness, QSize(f.width, 400),
                                           l10n::parseLocaleTag(QString::fromLatin1(f.locale)));
        const bool rtl = QLatin1String(f.locale) == QLatin1String("ar");
        themed.window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        auto* column = new QVBoxLayout(&themed.window);
        column->setContentsMargins(16, 16, 16, 16);
        // Created without a parent, so its first texts are built outside the window's language
        // scope and must be rebuilt when the layout takes it in.
        auto* tile = new JobTile({.item = item});
        column->addWidget(tile);
        // The stretch takes the spare height. Without it the tile would be pulled taller, and a
        // height that is too small could go unnoticed. The margins leave the tile 358 pixels of a
        // 390 window.
        column->addStretch();
        themed.window.show();
        const QImage image = themed.shot();
        EXPECT_EQ(clipped(tile), QStringList());
        // The card holds the title's two lines and the wrapped meta row.
        QWidget* meta = tile->findChild<QWidget*>(QStringLiteral("jobs.tile.meta"));
        ASSERT_NE(meta, nullptr);
        // The row needs at least the height its wrapped lines ask for at the width it was given.
        EXPECT_GE(meta->height(), meta->heightForWidth(meta->width()));
        QStringList texts;
        // Only labels in the meta row have to show their full text. The title lies outside it and
        // may be elided after its second line.
        for (ElidedLabel* label : meta->findChildren<ElidedLabel*>()) {
            EXPECT_FALSE(label->isElided()) << label->text().toStdString();
            texts << label->text();
        }
        // Made before it was placed, the tile still speaks the window's language.
        const AppLocalizations t =
            lookupAppLocalizations(l10n::parseLocaleTag(QString::fromLatin1(f.locale)));
        EXPECT_TRUE(texts.contains(t.jobsHomeProgress(5, 12)))
            << texts.join(QStringLiteral(" | ")).toStdString();
        if (!dir.isEmpty()) {
            // The names carry locale, width and theme, as in job-tile-de-390-light.png, so the
            // frames do not overwrite each other.
            QDir().mkpath(dir);
            image.save(dir + QStringLiteral("/job-tile-%1-%2-%3.png")
                                 .arg(QLatin1String(f.locale))
                                 .arg(f.width)
                                 .arg(f.brightness == Brightness::dark ? "dark" : "light"));
        }
    }
}

// Parameterised tests need an instantiation to run. The interaction tests use the light theme
// alone; dark is covered by the look test's own frames.
INSTANTIATE_TEST_SUITE_P(Light, JobTileTest, ::testing::Values(Brightness::light));

} // namespace
} // namespace velquin::jobs
