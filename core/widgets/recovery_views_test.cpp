/*
 * Puts the failure widgets into themed windows and checks what a user would see or hear from them:
 * which view recoverableWhen picks for each state of a value, how RecoveryErrorView words, wraps
 * and colours itself, and how RecoverableContent swaps its view, even from inside a Retry handler.
 * One test leaves widgets aside and checks that the provider container sets the reloading flag
 * that recoverableWhen branches on. Tests that compare positions show the window first, because
 * geometry means little before the layouts have run.
 */
#include "core/widgets/recovery_views.h"

#include "core/api/http_types.h"
#include "core/utils/clock.h"
#include "core/widgets/lists_test_support.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "tools/testing/test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velquin;
using namespace velquin::lists_testing;

namespace {

// Packs the failure into an exception_ptr without throwing it, the form the views take. Its text
// "slow" is the internal wording, which must not reach the view's sentence.
std::exception_ptr timeout() {
    return std::make_exception_ptr(
        http::HttpFailure(http::Request{}, std::nullopt, http::FailureKind::Timeout, QStringLiteral("slow")));
}

// Empty for anything but a QLabel, null included, so a wrong kind of widget fails the text
// comparison instead of crashing the test.
QString labelOf(QWidget* w) {
    auto* label = qobject_cast<QLabel*>(w);
    return label ? label->text() : QString();
}

TEST(RecoverableWhenTest, TellsARefreshFromAReload) {
    ThemedWindow shell;
    const std::function<QWidget*(const QString&, QWidget*)> data = [](const QString& v, QWidget* parent) {
        return new QLabel(v, parent);
    };
    const std::function<QWidget*(QWidget*)> loading = [](QWidget* parent) {
        return new QLabel(QStringLiteral("loading"), parent);
    };
    // A failure that still holds a value. With both set, recoverableWhen goes on to
    // recoveryOverKeptData; the plain failure in the table below returns the error view alone.
    AsyncValue<QString> failedRefresh = AsyncValue<QString>::failure(timeout());
    failedRefresh.value = QStringLiteral("kept");

    struct Case {
        const char* name;
        AsyncValue<QString> value;
        QString shown; // the label shown alone, or the data under the error view
        bool errorView;
    };
    // The third and fourth cases hold the same "rows" while loading and differ in how the load
    // began: a refresh goes on showing the data, a reload gives way to the loading view.
    const Case cases[] = {
        {"first load", AsyncValue<QString>::loading(), QStringLiteral("loading"), false},
        {"data", AsyncValue<QString>::data(QStringLiteral("rows")), QStringLiteral("rows"), false},
        {"refreshing keeps the data", AsyncValue<QString>::loading(QStringLiteral("rows")),
         QStringLiteral("rows"), false},
        {"reloading after a dependency changed", AsyncValue<QString>::reloadingFrom(QStringLiteral("rows")),
         QStringLiteral("loading"), false},
        {"first load failed", AsyncValue<QString>::failure(timeout()), QString(), true},
        {"a refresh failed after data", failedRefresh, QStringLiteral("kept"), true},
    };
    // Shared by all cases and raised by the clicks on Retry. The two failing cases click once
    // each, hence 2 at the end.
    int retries = 0;
    for (const Case& c : cases) {
        // The error builder may be null because recoverableWhen never calls it.
        QWidget* w =
            recoverableWhen<QString>(c.value, &shell.window, data, nullptr, loading, [&] { ++retries; });
        // No layout places the widget, so it gets its size by hand. It also needs its own show():
        // from the second case on the window is already visible, and a child added to a visible
        // window stays hidden.
        w->setGeometry(shell.window.rect());
        w->show();
        shell.window.show();
        settle();
        // The error view is either the returned widget itself or, over kept data, a descendant of
        // it. findChild searches descendants only, so both places are tried.
        auto* error = qobject_cast<RecoveryErrorView*>(w);
        if (!error)
            error = w->findChild<RecoveryErrorView*>();
        EXPECT_EQ(error != nullptr, c.errorView) << c.name;
        if (!c.errorView) {
            EXPECT_EQ(labelOf(w), c.shown) << c.name;
        } else {
            EXPECT_TRUE(error->isVisible()) << c.name;
            QLabel* kept = nullptr;
            for (QLabel* l : w->findChildren<QLabel*>()) {
                if (l->text() == c.shown)
                    kept = l;
            }
            EXPECT_EQ(kept != nullptr && kept->isVisible(), !c.shown.isEmpty()) << c.name;
            if (kept) {
                // The label may sit deeper than the error view, so its top is translated into w's
                // coordinates before the two are compared.
                EXPECT_LT(error->geometry().bottom(), kept->mapTo(w, QPoint(0, 0)).y())
                    << "error above the data";
            }
            QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        }
        // Deleting the widget also takes it out of the window, so the next case starts without it.
        delete w;
    }
    EXPECT_EQ(retries, 2);
}

TEST(RecoverableWhenTest, TheContainerMarksAReloadButNotARefresh) {
    // rows is ten times page: 10 while page is 1, and 20 once it is set to 2. The wait inside rows
    // leaves time to observe the loading state in between.
    const StateProvider<int> page(QStringLiteral("page"), [](Ref&) { return 1; });
    const FutureProvider<int> rows(QStringLiteral("rows"), [&page](Ref& ref) -> QCoro::Task<int> {
        const int p = ref.watch(page);
        co_await delay(5);
        co_return p * 10;
    });
    // The container ends before the providers it holds.
    ProviderContainer container;
    QObject owner;
    // The listener has nothing to do; holding the subscription keeps rows listened to through the
    // whole test.
    auto subscription = container.listen(rows, &owner, [](const AsyncValue<int>&) {});
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return container.read(rows).hasData(); }));
    // The state is read straight after invalidating, before the new run can finish, so the 10 seen
    // here is the value kept from the first run.
    container.invalidate(rows);
    EXPECT_TRUE(container.read(rows).isLoading());
    EXPECT_EQ(container.read(rows).value, 10) << "a refresh keeps the value";
    EXPECT_FALSE(container.read(rows).reloading) << "its own refresh";
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return container.read(rows).hasData(); }));
    // Here the new run is caused by the watched provider, not by rows itself, and that alone must
    // turn reloading on. It goes off again when the 20 arrives.
    page.set(container, 2);
    EXPECT_TRUE(container.read(rows).isLoading());
    EXPECT_TRUE(container.read(rows).reloading) << "what it watches changed";
    ASSERT_TRUE(velquin::testing::waitUntil([&] { return container.read(rows).hasData(); }));
    EXPECT_EQ(container.read(rows).value, 20);
    EXPECT_FALSE(container.read(rows).reloading);
}

TEST(RecoveryErrorViewTest, ATimeOutReadsAsAConnectionProblemWithRetry) {
    ThemedWindow shell;
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    struct Case {
        const char* name;
        std::exception_ptr error;
        // Converts to the view's optional RecoveryText: an empty one stays empty, a filled one
        // becomes a fixed text.
        std::optional<QString> fallback;
        QString sentence;
    };
    // The int 42 is not even a std::exception, so the view has to cope with any thrown type. The
    // "x" of the last case must not show; the fallback takes its place.
    const Case cases[] = {
        {"time-out", timeout(), std::nullopt, QStringLiteral("Check your connection and try again.")},
        {"unknown kind", std::make_exception_ptr(42), std::nullopt, en.coreErrorUnexpected()},
        {"unknown kind with a fallback", std::make_exception_ptr(std::runtime_error("x")),
         QStringLiteral("Could not load calls."), QStringLiteral("Could not load calls.")},
    };
    for (const Case& c : cases) {
        RecoveryErrorView view(
            c.error, [] {}, std::nullopt, c.fallback, {}, &shell.window);
        EXPECT_EQ(view.message(), c.sentence) << c.name;
        EXPECT_EQ(view.retryButton()->text(), en.commonRetry()) << c.name;
    }
}

// Every text of a failure view follows a language change: the title and a
// fallback sentence given as catalogue entries, and Retry.
TEST(RecoveryErrorViewTest, ItsWordsFollowALanguageChange) {
    ThemedWindow shell;
    auto* view = new RecoveryErrorView(
        std::make_exception_ptr(std::runtime_error("x")), [] {},
        &AppLocalizations::dashboardConversationdetailscreenFailedToLoadConversation,
        &AppLocalizations::commonConnectionErrorRetry, {}, &shell.window);
    shell.window.show();
    settle();
    // Finds the title as the first label whose text is not the message, so it works only while
    // title and sentence differ.
    const auto title = [&] {
        for (QLabel* label : view->findChildren<QLabel*>()) {
            if (label->text() != view->message())
                return label->text();
        }
        return QString();
    };
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    EXPECT_EQ(title(), en.dashboardConversationdetailscreenFailedToLoadConversation());
    EXPECT_EQ(view->message(), en.commonConnectionErrorRetry());
    // Ending on "en" also checks the way back from another language, not just the first change.
    for (const char* language : {"ar", "de", "en"}) {
        const AppLocalizations next = lookupAppLocalizations(AppLocale{QString::fromLatin1(language)});
        installLocalizationScope(&shell.window, next);
        settle();
        EXPECT_EQ(title(), next.dashboardConversationdetailscreenFailedToLoadConversation()) << language;
        EXPECT_EQ(view->message(), next.commonConnectionErrorRetry()) << language;
        EXPECT_EQ(view->retryButton()->text(), next.commonRetry()) << language;
        EXPECT_TRUE(view->accessibleName().startsWith(title())) << language;
    }
    // Guards the loop above: if the Arabic title were the same as the English one, a view that
    // never reworded its title could pass.
    EXPECT_NE(lookupAppLocalizations(AppLocale{QStringLiteral("ar")})
                  .dashboardConversationdetailscreenFailedToLoadConversation(),
              en.dashboardConversationdetailscreenFailedToLoadConversation());
}

// Placed in a column narrower than its title's natural width (a long
// language beside the dial pad), the view gives its title every line it
// wraps to, and the sentence starts below it.
TEST(RecoveryErrorViewTest, ANarrowViewGivesItsTitleEveryLine) {
    ThemedWindow shell(Brightness::dark, QSize(250, 400));
    auto* column = new QVBoxLayout(&shell.window);
    auto* view = new RecoveryErrorView(
        timeout(), [] {}, QStringLiteral("Nie udało się wczytać identyfikatorów dzwoniącego"));
    column->addWidget(view);
    // The stretch takes the spare height, so the view gets what it asks for and a title given too
    // few lines cannot hide behind extra room.
    column->addStretch(1);
    shell.window.show();
    settle();
    QLabel* title = nullptr;
    QLabel* sentence = nullptr;
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Nie udało")))
            title = label;
        else if (label->text() == view->message())
            sentence = label;
    }
    ASSERT_NE(title, nullptr);
    ASSERT_NE(sentence, nullptr);
    // A precondition: more than two line spacings means at least three lines. With a shorter title
    // the height checks below would prove little.
    ASSERT_GT(title->heightForWidth(title->width()), QFontMetrics(title->font()).lineSpacing() * 2)
        << "the title wraps to three lines here";
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
    EXPECT_GE(sentence->height(), sentence->heightForWidth(sentence->width()));
    EXPECT_GE(sentence->y(), title->geometry().bottom());
    EXPECT_LE(view->retryButton()->geometry().bottom(), view->height());
}

class RecoveryLookTest : public ::testing::TestWithParam<Brightness> {};

TEST_P(RecoveryLookTest, TitleAndSentenceInTheirRoles) {
    ThemedWindow shell(GetParam(), QSize(390, 300));
    auto* view = new RecoveryErrorView(
        timeout(), [] {}, QStringLiteral("Calls"), std::nullopt, QMargins(16, 16, 16, 16), &shell.window);
    view->setGeometry(shell.window.rect());
    shell.window.show();
    const QImage image = shell.shot();
    const AppColors& c = shell.colors();
    const auto labels = view->findChildren<QLabel*>();
    // The labels are read by index below, title first and sentence second, so their number is
    // settled before that.
    ASSERT_EQ(labels.size(), 2);
    // This pixel lies inside the view's 16 pixel padding, where no text is drawn, so it gives the
    // background colour.
    const QColor ground = image.pixelColor(2, 2);
    auto ink = [&](const QColor& role) { return over(role, ground); };
    EXPECT_LE(inkNear(image, labels[0]->geometry(), ink(c.textPrimary)), 40) << "the title";
    EXPECT_LE(inkNear(image, labels[1]->geometry(), ink(c.textSecondary)), 40)
        << "the sentence under a title";
    // Both text colours could lie within 40 of the ink found, so the sentence must also be nearer
    // to the secondary colour than to the primary one.
    EXPECT_LT(inkNear(image, labels[1]->geometry(), ink(c.textSecondary)),
              inkNear(image, labels[1]->geometry(), ink(c.textPrimary)));
    EXPECT_LE(inkNear(image, view->retryButton()->geometry(), ink(c.tint)), 40);
    EXPECT_LT(labels[0]->geometry().bottom(), labels[1]->geometry().top());
}

INSTANTIATE_TEST_SUITE_P(Themes, RecoveryLookTest, ::testing::Values(Brightness::light, Brightness::dark),
                         [](const auto& info) { return info.param == Brightness::light ? "light" : "dark"; });

TEST(RecoverableContentTest, KeepsTheChildUnderTheErrorOnlyWhenAsked) {
    ThemedWindow shell;
    shell.window.show();
    for (const bool keep : {false, true}) {
        auto* child = new QLabel(QStringLiteral("rows"));
        RecoverableContent content(
            child, [] {}, std::nullopt, keep, &shell.window);
        content.setGeometry(shell.window.rect());
        content.show();
        content.setError(timeout());
        settle();
        ASSERT_NE(content.errorView(), nullptr);
        EXPECT_TRUE(content.errorView()->isVisible());
        EXPECT_EQ(child->isVisible(), keep) << keep;
        if (keep) {
            EXPECT_LE(content.errorView()->geometry().bottom(), child->geometry().top());
        }
        // Checked without settling: clearing the error must drop the view and bring the child back
        // before setError returns.
        content.setError(nullptr);
        EXPECT_EQ(content.errorView(), nullptr);
        EXPECT_TRUE(child->isVisible());
    }
}

TEST(RecoverableContentTest, RetryMayReplaceTheViewItRunsInAndKeepsTheKeyboard) {
    ThemedWindow shell;
    shell.window.show();
    shell.window.activateWindow();
    // QApplication::focusWidget() reports a widget only while one of the application's windows is
    // active, so the keyboard checks depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shell.window));
    // The owner answers Retry at once: the error is cleared (a load started)
    // or comes back (it failed again) inside the Retry handler.
    struct Owner {
        // Filled in after the container is built, since the container's constructor already needs
        // the handler that uses it. Owner is declared first and so outlives the handler's
        // reference to it.
        RecoverableContent* content = nullptr;
        std::exception_ptr next;
        int retries = 0;
    } owner;
    RecoverableContent content(
        new QLabel(QStringLiteral("rows")),
        [&owner] {
            owner.content->setError(owner.next);
            ++owner.retries; // the handler goes on after its view was replaced
        },
        std::nullopt, true, &shell.window);
    owner.content = &content;
    content.setGeometry(shell.window.rect());
    content.show();
    content.setError(timeout());
    settle();
    // Failing again: the keyboard stays on Retry, now the new view's.
    owner.next = timeout();
    QPushButton* first = content.errorView()->retryButton();
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_EQ(owner.retries, 1);
    ASSERT_NE(content.errorView(), nullptr);
    QPushButton* second = content.errorView()->retryButton();
    // Only the addresses are compared; first is not used again, as its view has been replaced.
    EXPECT_NE(second, first);
    // No settle() comes before this, so the focus must already have moved by the time the key
    // press returns.
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_TRUE(second->isVisible());
    // Clearing it from inside the handler.
    owner.next = nullptr;
    second->click();
    EXPECT_EQ(owner.retries, 2);
    EXPECT_EQ(content.errorView(), nullptr);
    settle();
}

} // namespace
