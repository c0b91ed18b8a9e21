/*
 * Checks which errors become notifications and in what words, by reading the labels of the toasts
 * that the overlay holds. The fixture supplies a window with an installed catalogue, a child
 * widget that acts as the reporting screen, and a manual clock that lets toasts run out between
 * tests. The first tests call the reporting functions directly. The last two go through
 * ApiErrorListen and check when a repeated error counts as a new one.
 */
#include "core/errors/error_utils.h"

#include "core/api/http_types.h"
#include "core/errors/api_error_listen.h"
#include "core/utils/clock.h"
#include "core/widgets/app_notification_overlay.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <stdexcept>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Builds a failure as if the service had answered with this status and JSON body. Each call makes
// a separate exception object, which matters where tests compare exception_ptr values.
std::exception_ptr httpError(int status, Json body, bool fromOtherOrigin = false) {
    http::Response response;
    response.statusCode = status;
    response.body = std::move(body);
    response.fromOtherOrigin = fromOtherOrigin;
    return std::make_exception_ptr(http::HttpFailure(
        http::Request{}, response, http::FailureKind::BadResponse, QStringLiteral("failed")));
}

// A wide window with the English catalogue; reads back what the overlay showed.
class ErrorDisplay : public ::testing::Test {
protected:
    // The override takes clock_, so clock_ has to be declared before it: members are constructed
    // in declaration order and destroyed in reverse.
    ErrorDisplay() : override_(clock_) {
        window_.resize(1000, 700);
        installLocalizationScope(&window_, AppLocalizationsEn());
        screen_ = new QWidget(&window_);
    }
    // Lets the toasts reach the end of their life, then delivers the deferred deletions by hand,
    // since no event loop runs here. A toast still listed would be counted by the next test's
    // shown(). This runs in the destructor body, while the window and the clock override still
    // exist.
    ~ErrorDisplay() override {
        clock_.advance(AppNotificationOverlay::kLifeMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Message texts in the order in which the overlay lists its toasts; the expectations below
    // depend on that order.
    QStringList shown() const {
        QStringList out;
        for (QWidget* toast : AppNotificationOverlay::toasts()) {
            out << toast->findChild<QLabel*>(QStringLiteral("appNotificationMessage"))->text();
        }
        return out;
    }

    ManualClock clock_;
    ScopedClockOverride override_;
    QWidget window_;
    // Owned by window_ through Qt's parent link, so it is not deleted here.
    QWidget* screen_;
    const AppLocalizationsEn en_;
};

TEST_F(ErrorDisplay, Http401IsNeverShown) {
    const auto unauthorized = httpError(401, {{"error", "Unauthorized"}});
    showApiErrorNotification(screen_, unauthorized);
    // Neither a fallback nor a prefix overrides the silence, because the 401 check precedes both.
    showApiErrorNotification(screen_, unauthorized, {.fallbackMessage = QStringLiteral("Couldn’t load")});
    showApiErrorNotification(screen_, unauthorized, {.prefix = en_.settingsDeleteAccountFailed()});
    EXPECT_TRUE(shown().isEmpty());
}

// Only the service's own 401 is the session's to mend; another origin's is the
// call's failure like any other.
TEST_F(ErrorDisplay, AnotherOriginsHttp401IsShownAsTheCallsFailure) {
    // Each row pairs an error with the expected answer of isSessionUnauthorized. The rows differ
    // from the first in one respect at a time: origin, status, type of exception, or no error at
    // all.
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool sessions;
    };
    const Case cases[] = {
        {"the service's 401", httpError(401, {{"error", "Unauthorized"}}), true},
        {"another origin's 401", httpError(401, {{"error", "Unauthorized"}}, true), false},
        {"an answer refused as another origin's",
         std::make_exception_ptr(http::HttpFailure::otherOrigin(http::Request{}, 401)), false},
        {"the service's 403", httpError(403, {{"error", "Forbidden"}}), false},
        {"no HTTP failure", std::make_exception_ptr(std::runtime_error("x")), false},
        {"nothing", nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSessionUnauthorized(c.error), c.sessions) << c.name;
    }
    // Goes through the notification as well, to show that a 401 which is not the session's passes
    // the early return and reaches the overlay.
    showApiErrorNotification(screen_, httpError(401, {{"error", "Unauthorized"}}, true),
                             {.prefix = en_.settingsDeleteAccountFailed()});
    EXPECT_EQ(shown().size(), 1) << "another origin's 401 says something";
}

TEST_F(ErrorDisplay, BillingRefusalsShowThePrefixAloneOrTheGenericSentence) {
    // The body's own "Not enough" must not appear in any of the results: a recognised billing
    // refusal never reaches getErrorMessage.
    const auto refusal = httpError(402, {{"code", "insufficient_credits"}, {"error", "Not enough"}});
    showApiErrorNotification(screen_, refusal, {.prefix = en_.settingsDeleteAccountFailed()});
    showApiErrorNotification(screen_, refusal);
    // A 409 here, unlike the 402 above: the body's code and reason decide, not the status.
    showApiErrorNotification(screen_,
                             httpError(409, {{"code", "funds_reserved"}, {"reason", "credits_held"}}));
    EXPECT_EQ(shown(), QStringList({QStringLiteral("Couldn’t delete your account"), en_.coreErrorUnexpected(),
                                    en_.coreErrorUnexpected()}));
}

TEST_F(ErrorDisplay, PrefixJoinsTheSentenceAndReplacesTheGenericOne) {
    const QString prefix = QStringLiteral("Couldn’t save");
    // This error carries no service sentence, so the generic one would follow the prefix; "Try
    // again." takes its place. "boom" is not shown.
    showApiErrorNotification(screen_, std::make_exception_ptr(std::runtime_error("boom")),
                             {.prefix = prefix});
    showApiErrorNotification(screen_, httpError(400, {{"error", "Name is taken"}}), {.prefix = prefix});
    showApiErrorNotification(screen_, httpError(400, {{"error", "Name is taken"}}));
    EXPECT_EQ(shown(),
              QStringList({QStringLiteral("Couldn’t save. Try again."),
                           QStringLiteral("Couldn’t save. Name is taken"), QStringLiteral("Name is taken")}));
}

TEST_F(ErrorDisplay, FallbackWinsAndNothingIsShownWithoutErrorOrScreen) {
    // The error is a billing refusal and a prefix is given too, yet only the fallback appears,
    // since it is the first branch tried.
    showApiErrorNotification(
        screen_, httpError(402, {{"code", "insufficient_credits"}}),
        {.fallbackMessage = QStringLiteral("Couldn’t buy credits"), .prefix = QStringLiteral("x")});
    // A null error is still reported when there is a fallback. The next two calls show nothing:
    // one has neither error nor fallback, the other has no screen.
    showApiErrorNotification(screen_, nullptr, {.fallbackMessage = QStringLiteral("Couldn’t load")});
    showApiErrorNotification(screen_, nullptr);
    showApiErrorNotification(nullptr, httpError(500, {{"error", "x"}}));
    EXPECT_EQ(shown(),
              QStringList({QStringLiteral("Couldn’t buy credits"), QStringLiteral("Couldn’t load")}));
    for (QWidget* toast : AppNotificationOverlay::toasts()) {
        EXPECT_EQ(toast->property("notificationStyle").toString(), QStringLiteral("error"));
    }
}

TEST_F(ErrorDisplay, UsesTheCatalogueOfTheScreensScope) {
    // Replaces the English scope that the fixture put on the window. The screen is a child of that
    // window and has no scope of its own, so its message must come from the new catalogue.
    installLocalizationScope(&window_, AppLocalizationsEnXa());
    showLinkFailureNotification(screen_);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0], AppLocalizationsEnXa().uiErrorOpenLink());
}

TEST_F(ErrorDisplay, ListenForApiErrorsShowsEachNewErrorOnce) {
    // Gets one sink for each run of the source's callback, so back() belongs to the latest run.
    // Declared before the container because the callback holds a reference to it.
    std::vector<StreamProvider<int>::Sink> sinks;
    const StreamProvider<int> source(
        QStringLiteral("source"), [&sinks](Ref&, StreamProvider<int>::Sink sink) { sinks.push_back(sink); });
    ProviderContainer container;
    ApiErrorListen listen(container);
    auto subscription = listen.listenForApiErrors(source, screen_);
    const auto first = httpError(500, {{"error", "First"}});
    sinks.back().fail(first);
    container.invalidate(source); // reloads: loading keeps the error it followed
    // The same exception object as before the reload, so it must not be shown a second time.
    sinks.back().fail(first);
    // A value between two failures; the failure after it is a different object and is shown.
    sinks.back().next(1);
    sinks.back().fail(httpError(500, {{"error", "Second"}}));
    EXPECT_EQ(shown(), QStringList({QStringLiteral("First"), QStringLiteral("Second")}));
}

TEST_F(ErrorDisplay, ListenForStateErrorsComparesWithThePreviousState) {
    struct State {
        int generation = 0;
        std::exception_ptr error;
        // Two exception_ptr values are equal when they refer to the same exception object, not
        // when their contents match. The generation makes states differ even where the error is
        // the same.
        bool operator==(const State& o) const { return generation == o.generation && error == o.error; }
    };
    const StateProvider<State> state(QStringLiteral("state"), [](Ref&) { return State{}; });
    ProviderContainer container;
    ApiErrorListen listen(container);
    auto subscription = listen.listenForStateErrors(state, screen_, [](const State& s) { return s.error; });
    const auto failed = httpError(500, {{"error", "Couldn’t load messages"}});
    state.set(container, State{1, failed});
    state.set(container, State{2, failed}); // same error, other fields changed
    // Clears the error, so the same object counts as new in state 4. That is why one message is
    // expected twice: for states 1 and 4, but not for 2.
    state.set(container, State{3, nullptr});
    state.set(container, State{4, failed});
    EXPECT_EQ(shown(), QStringList({QStringLiteral("Couldn’t load messages"),
                                    QStringLiteral("Couldn’t load messages")}));
}

} // namespace
} // namespace velquin
