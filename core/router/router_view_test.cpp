#include "core/adaptive/media_data.h"
#include "core/auth/session_presence.h"
#include "core/router/post_auth_gate.h"
#include "core/router/router_view.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_notification_overlay.h"
#include "core/widgets/auth_split_layout.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/pull_to_refresh.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velquin;

namespace {

class RouterViewTest : public ::testing::TestWithParam<Brightness> {
protected:
    void SetUp() override {
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
        window.resize(1200, 800);
        AppTheme::apply(&window, AppTheme::forBrightness(GetParam()));
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        view = new RouterView(router, &window);
        view->setGeometry(window.rect());
        window.show();
    }
    void TearDown() override { router.resetForTests(); }
    void reduceMotion(bool on) {
        MediaData m = MediaData::of(&window);
        m.disableAnimations = on;
        MediaScope::publish(&window, m);
    }
    QColor pixel(QPoint at) {
        QApplication::processEvents();
        return window.grab().toImage().pixelColor(at);
    }
    const AppColors& colors() const { return *AppTheme::forBrightness(GetParam()).colors; }
    AppRouter& router = AppRouter::instance();
    QWidget window;
    RouterView* view = nullptr;
};

TEST_P(RouterViewTest, PagesFollowTheStackOverTheBackground) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    QWidget* settings = view->currentPage();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(pixel({600, 400}).rgba(), colors().background.rgba());
    router.push(QStringLiteral("/settings/security"));
    QWidget* security = view->currentPage();
    EXPECT_NE(security, settings);
    EXPECT_FALSE(settings->isVisible());
    EXPECT_EQ(view->lastTransitionMs(), 0);
    router.pop();
    EXPECT_EQ(view->currentPage(), settings);
    EXPECT_TRUE(settings->isVisible());

    // The call page leaves the page below visible.
    router.push(QStringLiteral("/call"));
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(view->currentPage()->testAttribute(Qt::WA_TransparentForMouseEvents));

    router.go(QStringLiteral("/nowhere"));
    EXPECT_EQ(view->currentPage()->objectName(), QStringLiteral("router.error"));
}

// A location that no route knows says so and leads back by the keyboard,
// or home when nothing is below it.
TEST_P(RouterViewTest, AnUnknownLocationLeadsBackOrHome) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    router.push(QStringLiteral("/settings/nowhere"));
    QWidget* error = view->currentPage();
    ASSERT_EQ(error->objectName(), QStringLiteral("router.error"));
    auto* back = error->findChild<QPushButton*>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), QStringLiteral("Back"));
    EXPECT_TRUE(back->isVisible());
    back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(back, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings"));

    router.go(QStringLiteral("/nowhere"));
    back = view->currentPage()->findChild<QPushButton*>();
    ASSERT_NE(back, nullptr);
    back->click();
    QApplication::processEvents();
    EXPECT_NE(router.currentLocation(), QStringLiteral("/nowhere"));
    EXPECT_NE(view->currentPage()->objectName(), QStringLiteral("router.error"));
}

TEST_P(RouterViewTest, TransitionsTakeTheMotionTokens) {
    reduceMotion(false);
    router.go(QStringLiteral("/splash"));
    EXPECT_EQ(view->lastTransitionMs(), 0) << "the first page has nothing to change from";
    EXPECT_EQ(view->currentPage()->graphicsEffect(), nullptr);
    router.go(QStringLiteral("/settings"));
    EXPECT_EQ(view->lastTransitionMs(), 300);
    router.go(QStringLiteral("/login"));
    EXPECT_EQ(view->lastTransitionMs(), 220);
    EXPECT_NE(dynamic_cast<AuthShell*>(view->currentPage()), nullptr);
    router.go(QStringLiteral("/build"));
    EXPECT_EQ(view->lastTransitionMs(), 0);
    reduceMotion(true);
    router.go(QStringLiteral("/signup"));
    EXPECT_EQ(view->lastTransitionMs(), 0);
}

// A page fades in under a cover of the background colour: halfway, every
// pixel is the page at rest blended with the background by the page's
// opacity. The cover takes no input, and goes with the page it brought in.
TEST_P(RouterViewTest, AFadingPageIsThePageAtRestBlendedWithTheBackground) {
    reduceMotion(false);
    // The login shows a hero of a colour far from the background.
    AuthShell::setHeroBuilder([] {
        auto* hero = new QLabel(QStringLiteral("hero"));
        hero->setAutoFillBackground(true);
        QPalette palette = hero->palette();
        palette.setColor(QPalette::Window, QColor(200, 40, 120));
        hero->setPalette(palette);
        return hero;
    });
    router.go(QStringLiteral("/splash"));
    EXPECT_EQ(view->pageFade(), nullptr) << "the first page has nothing to change from";
    router.go(QStringLiteral("/login"));
    AuthShell::setHeroBuilder(nullptr);
    QWidget* cover = view->pageFade();
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->geometry(), view->rect());
    EXPECT_TRUE(cover->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(cover->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(view->childAt(view->rect().center()), cover);

    auto* fade = cover->findChild<QVariantAnimation*>();
    ASSERT_NE(fade, nullptr);
    fade->pause();
    fade->setCurrentTime(fade->duration() / 2);
    const qreal opacity = fade->currentValue().toReal();
    EXPECT_GT(opacity, 0.25);
    EXPECT_LT(opacity, 1.0);
    const QImage halfway = window.grab().toImage();
    fade->setCurrentTime(fade->duration());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->pageFade(), nullptr) << "the cover goes once the page is at rest";
    const QImage rest = window.grab().toImage();

    const QColor bg = colors().background;
    int compared = 0;
    for (int y = 0; y < rest.height(); y += 7) {
        for (int x = 0; x < rest.width(); x += 7) {
            const QColor at = rest.pixelColor(x, y);
            if (std::abs(at.red() - bg.red()) + std::abs(at.green() - bg.green()) +
                    std::abs(at.blue() - bg.blue()) <
                60)
                continue;
            ++compared;
            const QColor mid = halfway.pixelColor(x, y);
            const auto blend = [&](int page, int back) { return page * opacity + back * (1 - opacity); };
            ASSERT_NEAR(mid.red(), blend(at.red(), bg.red()), 3) << x << "," << y;
            ASSERT_NEAR(mid.green(), blend(at.green(), bg.green()), 3) << x << "," << y;
            ASSERT_NEAR(mid.blue(), blend(at.blue(), bg.blue()), 3) << x << "," << y;
        }
    }
    EXPECT_GT(compared, 20) << "the login draws something apart from its background";

    // A page that comes mid-fade without a fade of its own is not covered.
    router.go(QStringLiteral("/settings"));
    ASSERT_NE(view->pageFade(), nullptr);
    router.go(QStringLiteral("/build"));
    EXPECT_EQ(view->lastTransitionMs(), 0);
    EXPECT_EQ(view->pageFade(), nullptr);
}

TEST_P(RouterViewTest, TheSignInShellShowsItsHeroOnlyWhenExpanded) {
    reduceMotion(true);
    AuthShell::setHeroBuilder([] { return new QLabel(QStringLiteral("hero")); });
    router.go(QStringLiteral("/login"));
    auto* shell = dynamic_cast<AuthShell*>(view->currentPage());
    ASSERT_NE(shell, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(shell->showsHero());
    EXPECT_EQ(shell->screen()->width(), 1199 - 1199 * 5 / 9);
    window.resize(800, 800);
    view->setGeometry(window.rect());
    QApplication::processEvents();
    EXPECT_FALSE(shell->showsHero());
    EXPECT_EQ(shell->screen()->width(), 800);
    AuthShell::setHeroBuilder(nullptr);
}

// A sign-in form wider than the screen's share (a longer language) takes
// room from the hero: its card stands whole, with its padding on both sides.
TEST_P(RouterViewTest, AWideSignInFormTakesRoomFromTheHero) {
    reduceMotion(true);
    window.resize(1024, 768);
    view->setGeometry(window.rect());
    AuthShell::setHeroBuilder([] { return new QLabel(QStringLiteral("hero")); });
    router.go(QStringLiteral("/login"));
    auto* shell = dynamic_cast<AuthShell*>(view->currentPage());
    ASSERT_NE(shell, nullptr);
    auto* form = new QWidget;
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    auto* line = new QWidget;
    line->setMinimumSize(400, 20);
    formColumn->addWidget(line);
    auto* column = new QVBoxLayout(shell->screen());
    column->setContentsMargins(0, 0, 0, 0);
    auto* split = new AuthSplitLayout(form);
    column->addWidget(split);
    const int room = window.width() - 1;
    const auto cardInScreen = [&] {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QWidget* card = split->findChild<QWidget*>(QStringLiteral("auth.form.card"));
        return card ? QRect(card->mapTo(shell->screen(), QPoint()), card->size()) : QRect();
    };
    QRect card = cardInScreen();
    ASSERT_TRUE(split->inCard());
    EXPECT_LT(shell->heroWidth(), room * 5 / 9);
    EXPECT_EQ(card.width(), 400 + 2 * SignInTokens::cardPadding);
    EXPECT_GE(card.left(), SignInTokens::wideSidePadding);
    EXPECT_LE(card.right() + 1, shell->screen()->width() - SignInTokens::wideSidePadding);
    EXPECT_EQ(shell->screen()->x(), shell->heroWidth() + 1);

    // A form that fits its share leaves the hero its five ninths.
    line->setMinimumSize(200, 20);
    card = cardInScreen();
    EXPECT_EQ(shell->heroWidth(), room * 5 / 9);
    EXPECT_GE(card.left(), SignInTokens::wideSidePadding);
    AuthShell::setHeroBuilder(nullptr);
}

TEST_P(RouterViewTest, TheScaffoldPersistsAcrossDestinations) {
    reduceMotion(true);
    router.go(QStringLiteral("/build"));
    QWidget* scaffold = view->currentPage();
    router.go(QStringLiteral("/phone?tab=1"));
    EXPECT_EQ(view->currentPage(), scaffold);
    router.push(QStringLiteral("/settings"));
    EXPECT_NE(view->currentPage(), scaffold);
    router.pop();
    EXPECT_EQ(view->currentPage(), scaffold);
}

TEST_P(RouterViewTest, ModalsSitAboveRoutesWithABarrier) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    std::optional<std::optional<QVariant>> result;
    auto* content = new QLabel(QStringLiteral("x"));
    content->setMinimumSize(200, 100);
    auto open = [&](QWidget* c, bool dismissible) -> QCoro::Task<void> {
        result = co_await view->showModal(c, RouterView::ModalKind::dialog, dismissible);
    };
    auto first = open(content, true);
    QColor expected = colors().background;
    const QColor scrim = colors().scrim;
    const double a = scrim.alphaF();
    const auto blend = [a](int over, int under) { return over * a + under * (1 - a); };
    const QColor seen = pixel({10, 10});
    EXPECT_NEAR(seen.red(), blend(scrim.red(), expected.red()), 2);
    EXPECT_NEAR(seen.green(), blend(scrim.green(), expected.green()), 2);
    EXPECT_EQ(view->currentModal(), content);
    view->closeModal(true);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value_or(QVariant()).toBool(), true);

    result.reset();
    auto second = open(new QLabel(QStringLiteral("y")), true);
    QWidget* barrier = view->childAt(5, 5);
    ASSERT_NE(barrier, nullptr);
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_EQ(view->currentModal(), nullptr);

    // A modal still open when the view goes completes with none.
    result.reset();
    auto third = open(new QLabel(QStringLiteral("z")), false);
    delete view;
    view = nullptr;
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
}

// A notice stands among the view's surfaces in the order they came: a
// dialog opened after a notice bar stands over it (painted and pressed), and
// a toast shown while the dialog is open stands over the dialog.
TEST_P(RouterViewTest, ASurfaceOpenedAfterANoticeStandsOverIt) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    QApplication::processEvents();
    AppNotificationOverlay::show(view, QStringLiteral("The call failed"),
                                 {.isError = true, .atBottom = true});
    QWidget* bar = AppNotificationOverlay::currentBar();
    ASSERT_NE(bar, nullptr);
    auto* content = new QLabel(QStringLiteral("Quick actions"));
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    const QColor fill(0x20, 0xc0, 0x40);
    palette.setColor(QPalette::Window, fill);
    content->setPalette(palette);
    content->setMinimumSize(300, 120);
    auto open = [&](QWidget* c) -> QCoro::Task<void> {
        co_await view->showModal(c, RouterView::ModalKind::dialog, true);
    };
    auto shown = open(content);
    // Where the entries of a menu over the floating button would stand.
    const QRect barAt(bar->mapTo(&window, QPoint(0, 0)), bar->size());
    content->setGeometry(
        QRect(content->parentWidget()->mapFrom(&window, barAt.center() - QPoint(150, 60)), QSize(300, 120)));
    const QPoint over = barAt.center();
    EXPECT_EQ(window.childAt(over), content);
    EXPECT_EQ(pixel(over), fill);

    AppNotificationOverlay::show(view, QStringLiteral("Saved"), {.isSuccess = true});
    ASSERT_EQ(AppNotificationOverlay::toasts().size(), 1);
    QWidget* toast = AppNotificationOverlay::toasts().front();
    const QPoint onToast = toast->mapTo(&window, toast->rect().center());
    QWidget* under = window.childAt(onToast);
    EXPECT_TRUE(under == toast || toast->isAncestorOf(under))
        << (under ? under->metaObject()->className() : "none");
    view->closeModal();
}

// A dialog with two fields, as a confirmation with inputs would be.
QWidget* twoFieldDialog(QLineEdit*& first, QLineEdit*& second) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    first = new QLineEdit(content);
    second = new QLineEdit(content);
    column->addWidget(first);
    column->addWidget(second);
    content->setMinimumSize(240, 120);
    return content;
}

TEST_P(RouterViewTest, TheKeyboardStaysInsideTheTopModal) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    auto* pageField = new QLineEdit(view->currentPage());
    pageField->show();
    int pageShortcuts = 0;
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), view->currentPage());
    QObject::connect(save, &QShortcut::activated, [&] { ++pageShortcuts; });
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    pageField->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), pageField);

    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    QWidget* content = twoFieldDialog(first, second);
    std::optional<std::optional<QVariant>> result;
    auto open = [&]() -> QCoro::Task<void> {
        result = co_await view->showModal(content, RouterView::ModalKind::dialog, true);
    };
    auto task = open();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), first) << "its first field takes the keyboard";

    // Tab and Backtab cycle inside the dialog and never reach the page.
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), second);

    // Typing lands in the dialog; keys aimed at the page and its shortcuts are dropped.
    QTest::keyClicks(second, QStringLiteral("ok"));
    EXPECT_EQ(second->text(), QStringLiteral("ok"));
    QTest::keyClicks(pageField, QStringLiteral("lost"));
    EXPECT_EQ(pageField->text(), QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(pageShortcuts, 0);

    // Escape dismisses with none; focus goes back to the page's field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_EQ(QApplication::focusWidget(), pageField);
    QTest::keyClick(pageField, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(pageShortcuts, 1);
}

TEST_P(RouterViewTest, EscapeLeavesAModalThatIsNotDismissible) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    std::optional<std::optional<QVariant>> result;
    auto open = [&](QWidget* c) -> QCoro::Task<void> {
        result = co_await view->showModal(c, RouterView::ModalKind::dialog, false);
    };
    auto lower = open(twoFieldDialog(first, second));
    first->setFocus();
    QLineEdit* upperField = nullptr;
    QLineEdit* unused = nullptr;
    std::optional<std::optional<QVariant>> upperResult;
    auto openUpper = [&](QWidget* c) -> QCoro::Task<void> {
        upperResult = co_await view->showModal(c, RouterView::ModalKind::sheet, true);
    };
    auto upper = openUpper(twoFieldDialog(upperField, unused));
    QApplication::processEvents();
    // The lower dialog's fields are beneath the top modal now.
    QTest::keyClicks(first, QStringLiteral("x"));
    EXPECT_EQ(first->text(), QString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(upperResult);
    EXPECT_EQ(QApplication::focusWidget(), first); // back inside the lower dialog
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_FALSE(result);
    EXPECT_EQ(view->currentModal(), first->parentWidget());
    view->closeModal(QStringLiteral("done"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->value_or(QVariant()).toString(), QStringLiteral("done"));
}

// Keys no control of the page takes: Escape leaves a pushed page, asking its
// guard first, and F5 refreshes the list the focus is in, as a pull would.
TEST_P(RouterViewTest, EscapeAndF5ThatNoControlTakesLeaveOrRefreshThePage) {
    reduceMotion(true);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    router.go(QStringLiteral("/settings"));
    auto pushWithField = [&] {
        router.push(QStringLiteral("/settings/security"));
        auto* field = new QLineEdit(view->currentPage());
        field->show();
        field->setFocus();
        QApplication::processEvents();
        return field;
    };
    QTest::keyClick(pushWithField(), Qt::Key_Escape);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings"));

    QLineEdit* field = pushWithField();
    int asked = 0;
    router.setPopGuard(router.top()->id, [&] {
        ++asked;
        return false;
    });
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/settings/security"));

    // Two lists on the page: the one that holds the focus refreshes.
    int pulledFirst = 0;
    int pulledSecond = 0;
    auto counting = [](int& count) {
        return [&count]() -> QCoro::Task<void> {
            ++count;
            co_return;
        };
    };
    auto* first = new QWidget(view->currentPage());
    auto* second = new QWidget(view->currentPage());
    new PullToRefresh(counting(pulledFirst), first);
    new PullToRefresh(counting(pulledSecond), second);
    first->show();
    second->show();
    auto* inSecond = new QLineEdit(second);
    inSecond->show();
    inSecond->setFocus();
    QApplication::processEvents();
    QTest::keyClick(inSecond, Qt::Key_F5);
    EXPECT_EQ(pulledFirst, 0);
    EXPECT_EQ(pulledSecond, 1);
    // Without focus in either, the first one shown.
    second->hide();
    QTest::keyClick(field, Qt::Key_F5);
    EXPECT_EQ(pulledFirst, 1);
    EXPECT_EQ(pulledSecond, 1);
    router.setPopGuard(router.top()->id, nullptr);
}

// A sign-in step a link opened (a reset link, a verification link) leaves
// by Escape for the sign-in form, as the title bar's back does; the form
// itself stays.
TEST_P(RouterViewTest, EscapeLeavesASignInStepReachedByALinkForTheForm) {
    reduceMotion(true);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const char* step : {"/signup", "/forgot-password"}) {
        SCOPED_TRACE(step);
        router.go(QString::fromLatin1(step));
        ASSERT_EQ(router.currentPath(), QString::fromLatin1(step));
        auto* field = new QLineEdit(view->currentPage());
        field->show();
        field->setFocus();
        QApplication::processEvents();
        QTest::keyClick(field, Qt::Key_Escape);
        EXPECT_EQ(router.currentPath(), QStringLiteral("/login"));
    }
    auto* field = new QLineEdit(view->currentPage());
    field->show();
    field->setFocus();
    QApplication::processEvents();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(router.currentPath(), QStringLiteral("/login"));
}

// A control a page adds late (an answer arrived, a retry) takes its place in
// the Tab order as the page reads, not the end of the window's chain.
TEST_P(RouterViewTest, TabFollowsThePageAsItReadsAfterItAddsControlsLate) {
    reduceMotion(true);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    router.go(QStringLiteral("/settings"));
    QWidget* page = view->currentPage();
    auto* column = new QVBoxLayout(page);
    auto* top = new QLineEdit(page);
    auto* bottom = new QLineEdit(page);
    column->addWidget(top);
    column->addWidget(bottom);
    page->show();
    auto* middle = new QLineEdit;
    column->insertWidget(1, middle);
    QApplication::processEvents();
    top->setFocus(Qt::TabFocusReason);
    QTest::keyClick(top, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), middle);
    QTest::keyClick(middle, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), bottom);
}

// A page pushed while it still reads covers the page that held the
// keyboard; its first control, once it comes, takes it.
TEST_P(RouterViewTest, APagePushedWhileReadingTakesTheKeyboardWhenItsFirstControlComes) {
    reduceMotion(true);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    router.go(QStringLiteral("/settings"));
    QWidget* below = view->currentPage();
    auto* belowColumn = new QVBoxLayout(below);
    auto* field = new QLineEdit;
    belowColumn->addWidget(field);
    QApplication::processEvents();
    field->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), field);

    router.push(QStringLiteral("/settings/about"));
    QWidget* page = view->currentPage();
    ASSERT_NE(page, below);
    QApplication::processEvents();
    ASSERT_FALSE(field->isVisible());
    // Its answer came: the page shows its controls.
    auto* column = new QVBoxLayout(page);
    auto* first = new QPushButton(QStringLiteral("Licences"));
    column->addWidget(first);
    first->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == first; }, 1000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

// A page whose content parks the keyboard on a container as it opens (a
// rebuild for the new location) hands it to its first control; one that
// starts on its scroll area, by its design, keeps it there.
TEST_P(RouterViewTest, APageOpensWithTheKeyboardOnAControlNotOnAContainerThatHeldIt) {
    reduceMotion(true);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "a scroll area it starts on" : "a container holding it");
        router.go(QStringLiteral("/settings"));
        QApplication::processEvents();
        router.push(QStringLiteral("/settings/about"));
        QWidget* page = view->currentPage();
        auto* column = new QVBoxLayout(page);
        QWidget* holder = scrolled ? static_cast<QWidget*>(new QScrollArea) : new QWidget;
        holder->setFocusPolicy(Qt::NoFocus);
        column->addWidget(holder);
        auto* first = new QPushButton(QStringLiteral("Licences"));
        column->addWidget(first);
        holder->show();
        first->show();
        holder->setFocus(Qt::OtherFocusReason);
        QWidget* expected = scrolled ? holder : static_cast<QWidget*>(first);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == expected; }, 500))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing");
        router.pop();
        QApplication::processEvents();
    }
}

// A layer beside the view that covers the pages (the call window) keeps the
// keyboard while the route below it changes, as a call's own route comes
// and goes; a widget beside the view that covers nothing (a title bar) does not.
TEST_P(RouterViewTest, ALayerOverThePagesKeepsTheKeyboardWhileTheRoutesBelowItChange) {
    reduceMotion(true);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    router.go(QStringLiteral("/settings"));
    auto* layer = new QWidget(&window);
    layer->setGeometry(view->geometry());
    auto* end = new QPushButton(QStringLiteral("End call"), layer);
    layer->show();
    layer->raise();
    QApplication::processEvents();
    end->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), end);

    router.push(QStringLiteral("/call"));
    QTest::qWait(50);
    EXPECT_EQ(QApplication::focusWidget(), end) << "the call's route pushed below the layer";
    router.pop();
    QTest::qWait(50);
    EXPECT_EQ(QApplication::focusWidget(), end) << "and popped";

    layer->setGeometry(0, 0, view->width(), 40);
    router.push(QStringLiteral("/settings/about"));
    QTest::qWait(50);
    EXPECT_NE(QApplication::focusWidget(), end) << "a bar over part of the pages";
}

TEST_P(RouterViewTest, APagePushedFromAModalCoversItUntilTheUserComesBack) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* settings = view->currentPage();
    QLineEdit* sheetField = nullptr;
    QLineEdit* unused = nullptr;
    QWidget* sheet = twoFieldDialog(sheetField, unused);
    std::optional<std::optional<QVariant>> sheetResult;
    auto openFrom = [](RouterView* v, QWidget* opener, QWidget* c,
                       std::optional<std::optional<QVariant>>* out) -> QCoro::Task<void> {
        ModalRequest request;
        request.kind = ModalKind::sheet;
        request.opener = opener;
        *out = co_await v->showModal(c, std::move(request));
    };
    auto sheetTask = openFrom(view, settings, sheet, &sheetResult);
    QApplication::processEvents();
    QTest::keyClicks(sheetField, QStringLiteral("kept"));

    // A screen opened from inside the sheet stands above it and gets the keyboard.
    router.push(QStringLiteral("/settings/security"));
    QApplication::processEvents();
    QWidget* security = view->currentPage();
    ASSERT_NE(security, settings);
    EXPECT_EQ(view->currentModal(), nullptr);
    EXPECT_FALSE(sheet->isVisible());
    QWidget* atCentre = window.childAt(window.rect().center());
    EXPECT_TRUE(atCentre == security || security->isAncestorOf(atCentre)) << "no scrim over the new page";
    auto* pageField = new QLineEdit(security);
    pageField->show();
    pageField->setFocus();
    QTest::keyClicks(pageField, QStringLiteral("typed"));
    EXPECT_EQ(pageField->text(), QStringLiteral("typed"));
    // Its own dialogs open at once instead of waiting for the covered sheet.
    std::optional<std::optional<QVariant>> dialogResult;
    auto dialogTask = openFrom(view, security, new QLabel(QStringLiteral("d")), &dialogResult);
    EXPECT_EQ(view->queuedModals(), 0);
    ASSERT_NE(view->currentModal(), nullptr);
    view->closeModal();
    ASSERT_TRUE(dialogResult);
    EXPECT_FALSE(sheetResult) << "the covered sheet is still open";

    // Back: the sheet returns as it was and holds the keyboard again.
    ASSERT_TRUE(router.pop());
    QApplication::processEvents();
    EXPECT_EQ(view->currentModal(), sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheetField->text(), QStringLiteral("kept"));
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused == sheet || sheet->isAncestorOf(focused));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(sheetResult);
    EXPECT_FALSE(*sheetResult);
}

TEST_P(RouterViewTest, EitherTheViewOrTheRouterMayGoFirst) {
    reduceMotion(true);
    // The view goes first: the router no longer reads the view's width.
    router.go(QStringLiteral("/settings"));
    delete view;
    view = nullptr;
    router.go(QStringLiteral("/sms/%2B4915112345"));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/sms/%2B4915112345"));

    // The router goes first: the view stays usable and goes quietly.
    auto own = std::make_unique<AppRouter>();
    auto* second = new RouterView(*own, &window);
    own->go(QStringLiteral("/settings"));
    EXPECT_NE(second->currentPage(), nullptr);
    own.reset();
    EXPECT_EQ(second->currentPage(), nullptr);
    second->resize(500, 500);
    delete second;
}

// The program quits while a page waits on its dialog, the view deep in the
// window as the program places it: the wait ends once the page is gone, so
// the page does not rebuild itself inside a window being torn down.
TEST_P(RouterViewTest, AWindowClosedOverAnOpenDialogEndsThePagesWaitOnceThePageIsGone) {
    reduceMotion(true);
    delete view;
    view = nullptr;
    auto* shell = new QWidget;
    AppTheme::apply(shell, AppTheme::forBrightness(GetParam()));
    installWindowMetrics(shell);
    installLocalizationScope(shell, lookupAppLocalizations(AppLocale{}));
    auto* shellColumn = new QVBoxLayout(shell);
    auto* frame = new QWidget;
    shellColumn->addWidget(frame);
    auto* frameColumn = new QVBoxLayout(frame);
    auto* inner = new RouterView(router);
    frameColumn->addWidget(inner);
    shell->resize(1000, 700);
    shell->show();
    router.go(QStringLiteral("/settings"));
    QPointer<QWidget> page = inner->currentPage();
    ASSERT_NE(page, nullptr);
    auto* pageColumn = new QVBoxLayout(page);
    auto* field = new QLineEdit;
    pageColumn->addWidget(field);
    field->setFocus(Qt::TabFocusReason);

    struct Seen {
        bool ended = false;
        bool pageStood = false;
    } seen;
    [](RouterView* v, QPointer<QWidget> page, Seen* seen) -> QCoro::Task<void> {
        co_await v->showModal(new QLabel(QStringLiteral("Finish in your browser")),
                              RouterView::ModalKind::dialog, true);
        seen->ended = true;
        seen->pageStood = !page.isNull();
        // What a screen does on the dismissal: it shows itself again.
        if (page)
            page->layout()->addWidget(new QLabel(QStringLiteral("Connect")));
    }(inner, page, &seen);
    QApplication::processEvents();
    ASSERT_NE(inner->currentModal(), nullptr);
    ASSERT_FALSE(seen.ended);

    delete shell;
    EXPECT_TRUE(seen.ended);
    EXPECT_FALSE(seen.pageStood);
}

// A sheet opened by the pointer from a button that takes no focus from a
// click (a tool button), as a page's "Add" or "?" is: the keyboard shows on
// the sheet's first control at once and comes back to that button.
TEST_P(RouterViewTest, AModalOpenedByThePointerShowsItsFocusAndGivesItBackToItsOpener) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    QWidget* page = view->currentPage();
    auto* field = new QLineEdit(page);
    auto* opener = new QToolButton(page);
    opener->setText(QStringLiteral("?"));
    opener->setGeometry(300, 300, 48, 48);
    field->show();
    opener->show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(opener->focusPolicy() & Qt::ClickFocus, 0);

    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    QWidget* content = twoFieldDialog(first, second);
    std::optional<std::optional<QVariant>> result;
    QObject::connect(opener, &QToolButton::clicked, opener, [&] {
        [](RouterView* v, QWidget* c, std::optional<std::optional<QVariant>>* out) -> QCoro::Task<void> {
            *out = co_await v->showModal(c, RouterView::ModalKind::dialog, true);
        }(view, content, &result);
    });
    QTest::mouseClick(opener, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), first);
    EXPECT_TRUE(window.testAttribute(Qt::WA_KeyboardFocusChange)) << "the style draws its ring";

    QTest::keyClick(first, Qt::Key_Escape);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(QApplication::focusWidget(), opener) << "back to the button it was opened from";

    // Opened from the keyboard, it goes back to the focused control.
    content = twoFieldDialog(first, second);
    result.reset();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_A);
    [](RouterView* v, QWidget* c, std::optional<std::optional<QVariant>>* out) -> QCoro::Task<void> {
        *out = co_await v->showModal(c, RouterView::ModalKind::dialog, true);
    }(view, content, &result);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(QApplication::focusWidget(), field);
}

// A step of a screen replaced by the next (a wizard's page): the keyboard
// starts on the new step's first field, not on the window's first control.
TEST_P(RouterViewTest, ANewStepOfAScreenTakesTheKeyboardOnItsFirstField) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    QWidget* screen = view->currentPage();
    auto* column = new QVBoxLayout(screen);
    auto* header = new QToolButton;
    header->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(header);
    auto* step = new QWidget;
    auto* next = new QPushButton(QStringLiteral("Next"), step);
    column->addWidget(step);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    next->setFocus(Qt::TabFocusReason);

    // Pressing Next replaces the step: the focused button goes with it.
    auto* following = new QWidget;
    auto* followingColumn = new QVBoxLayout(following);
    auto* label = new QLabel(QStringLiteral("Who should be called?"));
    auto* name = new QLineEdit;
    followingColumn->addWidget(label);
    followingColumn->addWidget(name);
    delete column->replaceWidget(step, following);
    step->hide();
    step->deleteLater();
    following->show();
    focusPageStart(following);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), name);
}

// A block of nameless controls (a list's row buttons) rebuilt under the
// keyboard: it lands on the control that now stands where the one it was
// on stood, never on the page's first control nor on the block's first,
// whether a dialog that control opened closes over the rebuilt block or the
// control itself held the keyboard as it went.
TEST_P(RouterViewTest, AControlRebuiltAwayHandsTheKeyboardToTheOneStandingInItsPlace) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    QWidget* page = view->currentPage();
    auto* column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addWidget(new QPushButton(QStringLiteral("Top")));
    column->addStretch(1);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QPointer<QWidget> block;
    QList<QPushButton*> rows;
    const auto build = [&](int count) {
        auto* next = new QWidget;
        auto* list = new QVBoxLayout(next);
        list->setSpacing(8);
        rows.clear();
        for (int i = 0; i < count; ++i) {
            auto* row = new QPushButton(QStringLiteral("Remove"));
            row->setFixedHeight(48);
            list->addWidget(row);
            rows << row;
        }
        column->insertWidget(1, next);
        if (block) {
            block->hide();
            block->deleteLater();
        }
        block = next;
        next->show();
    };
    struct Case {
        const char* name;
        int before;
        int focused;
        int after;
        int expected;
    };
    const Case cases[] = {
        {"rebuilt alike: the same place", 3, 1, 3, 1},
        {"one row fewer: the nearest, the last", 3, 2, 2, 1},
    };
    for (const Case& c : cases) {
        for (const bool throughDialog : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (throughDialog ? ", a dialog closed" : ", held as it went"));
            build(c.before);
            QTest::qWait(20);
            rows[c.focused]->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), rows[c.focused]);
            if (throughDialog) {
                QLineEdit* first = nullptr;
                QLineEdit* second = nullptr;
                QWidget* content = twoFieldDialog(first, second);
                std::optional<std::optional<QVariant>> result;
                [](RouterView* v, QWidget* c,
                   std::optional<std::optional<QVariant>>* out) -> QCoro::Task<void> {
                    *out = co_await v->showModal(c, RouterView::ModalKind::dialog, true);
                }(view, content, &result);
                QApplication::processEvents();
                ASSERT_EQ(QApplication::focusWidget(), first);
                build(c.after);
                QTest::qWait(20);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                ASSERT_TRUE(result.has_value());
            } else {
                build(c.after);
            }
            QTest::qWait(50);
            EXPECT_EQ(QApplication::focusWidget(), rows[c.expected]);
        }
    }
}

// A menu open on a page that another covers, or that is left, closes: its
// entries would act on a page no longer shown.
TEST_P(RouterViewTest, AMenuOfAPageNoLongerShownCloses) {
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "left" : "covered");
        router.go(QStringLiteral("/settings"));
        QWidget* page = view->currentPage();
        auto* column = new QVBoxLayout(page);
        auto* tile = new QPushButton(QStringLiteral("More"));
        column->addWidget(tile);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QPointer<QMenu> menu = new QMenu(tile);
        menu->addAction(QStringLiteral("Remove"));
        menu->popup(tile->mapToGlobal(QPoint(0, tile->height())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu && menu->isVisible(); }, 1000));
        if (leave)
            router.go(QStringLiteral("/login"));
        else
            router.push(QStringLiteral("/settings/security"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->isVisible(); }, 1000));
        delete menu;
    }
}

// A control that rebuilds its block and opens a dialog in one press (the
// dialog asks for data the block then shows as loading): the block held
// the keyboard for it as the dialog opened, and closing the dialog gives
// it to the rebuilt control, not to the block.
TEST_P(RouterViewTest, ADialogOpenedAsItsBlockRebuiltClosesBackToTheRebuiltOpener) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    QWidget* page = view->currentPage();
    auto* column = new QVBoxLayout(page);
    column->addWidget(new QPushButton(QStringLiteral("Top")));
    auto* block = new QWidget;
    auto* blockColumn = new QVBoxLayout(block);
    column->addWidget(block);
    column->addStretch(1);
    RebuildFocus focus(block);
    QPointer<QPushButton> opener;
    std::optional<std::optional<QVariant>> result;
    std::function<void()> build = [&] {
        const RebuildFocus::Pass keep(focus);
        if (opener) {
            opener->hide();
            opener->deleteLater();
        }
        opener = new QPushButton(QStringLiteral("Country"));
        opener->setObjectName(QStringLiteral("country"));
        blockColumn->addWidget(opener);
        QObject::connect(opener, &QPushButton::clicked, block, [&] {
            build();
            QLineEdit* first = nullptr;
            QLineEdit* second = nullptr;
            [](RouterView* v, QWidget* c, std::optional<std::optional<QVariant>>* out) -> QCoro::Task<void> {
                *out = co_await v->showModal(c, RouterView::ModalKind::dialog, true);
            }(view, twoFieldDialog(first, second), &result);
        });
    };
    build();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::qWait(20);
    opener->setFocus(Qt::TabFocusReason);
    QTest::keyClick(opener, Qt::Key_Space);
    QTest::qWait(20);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == opener.data(); }, 1000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

// A dialog that closes by itself (a sign-in's return link) while its
// page reads its rows again: the opener went with the old rows, and the
// only control standing meanwhile is the header's. Once the rows stand
// again, the keyboard goes to the control standing where the opener stood,
// its row's own, unless the user moved it meanwhile.
TEST_P(RouterViewTest, ADialogClosedWhileThePageReadsItsRowsGivesTheKeyboardToTheOpenersRowOnceTheyStand) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    QWidget* page = view->currentPage();
    auto* column = new QVBoxLayout(page);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("Back"));
    header->addWidget(back);
    header->addStretch(1);
    auto* more = new QPushButton(QStringLiteral("More"));
    more->setObjectName(QStringLiteral("header.more"));
    header->addWidget(more);
    column->addLayout(header);
    column->addStretch(1);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QPointer<QWidget> rows;
    // The rows as read: with the opener beside the row's menu, without it
    // (signed in), or a placeholder with no control while they are read.
    const auto build = [&](bool loading, bool withOpener) {
        auto* next = new QWidget;
        auto* list = new QVBoxLayout(next);
        list->setSpacing(8);
        for (const char* row : {"first", "second", "third"}) {
            auto* line = new QHBoxLayout;
            line->addStretch(1);
            if (loading) {
                auto* ghost = new QWidget;
                ghost->setFixedHeight(48);
                line->addWidget(ghost);
            } else {
                if (withOpener && QByteArray(row) == "second") {
                    auto* reconnect = new QPushButton(QStringLiteral("Reconnect"));
                    reconnect->setObjectName(QStringLiteral("reconnect"));
                    reconnect->setFixedSize(120, 48);
                    line->addWidget(reconnect);
                }
                auto* menu = new QPushButton(QStringLiteral("Row menu"));
                menu->setObjectName(QString::fromLatin1(row) + QStringLiteral(".menu"));
                menu->setFixedSize(48, 48);
                line->addWidget(menu);
            }
            list->addLayout(line);
        }
        column->insertWidget(1, next);
        if (rows) {
            rows->hide();
            rows->deleteLater();
        }
        rows = next;
        next->show();
    };
    for (const bool userMoved : {false, true}) {
        SCOPED_TRACE(userMoved ? "the user moved the keyboard meanwhile" : "left where the view put it");
        build(false, true);
        QTest::qWait(20);
        auto* reconnect = rows->findChild<QPushButton*>(QStringLiteral("reconnect"));
        reconnect->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), reconnect);
        QLineEdit* first = nullptr;
        QLineEdit* second = nullptr;
        QWidget* content = twoFieldDialog(first, second);
        std::optional<std::optional<QVariant>> result;
        [](RouterView* v, QWidget* c, std::optional<std::optional<QVariant>>* out) -> QCoro::Task<void> {
            *out = co_await v->showModal(c, RouterView::ModalKind::dialog, true);
        }(view, content, &result);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), first);
        build(true, false);
        QTest::qWait(20);
        view->closeModal(QVariant(QStringLiteral("CODE")));
        ASSERT_TRUE(result.has_value());
        QTest::qWait(50);
        ASSERT_EQ(QApplication::focusWidget(), more) << "the control standing nearest meanwhile";
        if (userMoved)
            back->setFocus(Qt::TabFocusReason);
        build(false, false);
        QTest::qWait(50);
        QWidget* expected = userMoved ? back : rows->findChild<QWidget*>(QStringLiteral("second.menu"));
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "none");
    }
}

// A page that opens while it reads its content, the keyboard held meanwhile
// by its loading block or by a control standing over it (a notice it was
// handed back to): as that one goes, Qt passes the keyboard on (to the
// title bar), which is no move of the user's, so the page's first control
// takes it once it shows. A Tab or a click of the user's before then leaves
// it where they put it.
TEST_P(RouterViewTest, APageReadingItsContentGivesTheKeyboardToItsFirstControlUnlessTheUserMovedIt) {
    reduceMotion(true);
    auto* sidebar = new QPushButton(QStringLiteral("Sidebar"), &window);
    sidebar->setGeometry(0, 0, 48, 48);
    sidebar->show();
    auto* menu = new QPushButton(QStringLiteral("Menu"), &window);
    menu->setGeometry(48, 0, 48, 48);
    menu->show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    enum class Move { none, tabAfterQtsPass, clickBeforeItGoes };
    struct Case {
        const char* name;
        bool overThePage;
        Move move;
    };
    const Case cases[] = {
        {"its loading block, Qt's pass: the first control", false, Move::none},
        {"a notice over it, Qt's pass: the first control", true, Move::none},
        {"a notice over it, the user's Tab after Qt's pass: stays", true, Move::tabAfterQtsPass},
        {"its loading block, the user's click before it goes: stays", false, Move::clickBeforeItGoes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router.go(QStringLiteral("/splash"));
        router.go(QStringLiteral("/settings"));
        QWidget* page = view->currentPage();
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 100, 0, 0);
        column->addStretch(1);
        // A step of the reading: a block with no control.
        const auto loading = [&] {
            auto* block = new QWidget;
            block->setFocusPolicy(Qt::ClickFocus);
            block->setFixedHeight(48);
            column->insertWidget(0, block);
            block->show();
            return block;
        };
        QPointer<QWidget> block = loading();
        QPointer<QWidget> holder = block;
        if (c.overThePage) {
            holder = new QToolButton(view);
            holder->setGeometry(600, 700, 40, 40);
            holder->show();
        }
        QTest::qWait(20);
        holder->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), holder.data());
        if (c.move == Move::clickBeforeItGoes) {
            QTest::mouseClick(menu, Qt::LeftButton);
            ASSERT_EQ(QApplication::focusWidget(), menu);
            QTest::qWait(20);
        }
        // The next step of the reading, or the notice dismissed.
        QPointer<QWidget> next = c.overThePage ? block.data() : loading();
        holder->hide();
        holder->deleteLater();
        if (c.move != Move::clickBeforeItGoes) {
            ASSERT_EQ(QApplication::focusWidget(), sidebar) << "Qt passed the keyboard to the title bar";
        }
        if (c.move == Move::tabAfterQtsPass) {
            QTest::keyClick(sidebar, Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), menu);
        }
        QTest::qWait(20);
        auto* first = new QPushButton(QStringLiteral("Add"));
        column->insertWidget(0, first);
        next->hide();
        next->deleteLater();
        first->show();
        QTest::qWait(50);
        QWidget* expected = c.move == Move::none ? static_cast<QWidget*>(first) : menu;
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << (focused ? focused->text().toStdString() : "none");
    }
}

// A press that makes the page rebuild its control and then opens a sheet
// (a country row whose list is read again as it opens the picker): Qt let
// the keyboard go to the window's chrome an instant before, yet the sheet
// was opened from the row, and closing it gives the keyboard to the
// rebuilt row.
TEST_P(RouterViewTest, ASheetOpenedAsItsPageRebuiltTheOpenerGivesTheKeyboardToTheRebuiltOne) {
    reduceMotion(true);
    router.go(QStringLiteral("/settings"));
    QWidget* page = view->currentPage();
    auto* chrome = new QPushButton(QStringLiteral("Sidebar"), &window);
    chrome->setGeometry(0, 0, 48, 48);
    chrome->show();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 100, 0, 0);
    QPointer<QPushButton> row;
    const auto build = [&] {
        auto* next = new QPushButton(QStringLiteral("United States"));
        next->setObjectName(QStringLiteral("country"));
        column->insertWidget(0, next);
        if (row) {
            row->hide();
            row->deleteLater();
        }
        row = next;
    };
    build();
    column->addStretch(1);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::qWait(20);
    row->setFocus(Qt::TabFocusReason);

    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
    QWidget* content = twoFieldDialog(first, second);
    std::optional<std::optional<QVariant>> result;
    build();
    ASSERT_FALSE(page->isAncestorOf(QApplication::focusWidget())) << "Qt passed the keyboard out of the page";
    [](RouterView* v, QWidget* c, std::optional<std::optional<QVariant>>* out) -> QCoro::Task<void> {
        *out = co_await v->showModal(c, RouterView::ModalKind::dialog, true);
    }(view, content, &result);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Escape);
    ASSERT_TRUE(result.has_value());
    QTest::qWait(50);
    EXPECT_EQ(QApplication::focusWidget(), row.data());
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, RouterViewTest,
                         ::testing::Values(Brightness::light, Brightness::dark));

} // namespace
