/*
 * Follows a refused call start from the raw error to the dialog the user sees: pure rules decide
 * whether a notice blocks a start or shows a banner, a reporter turns a failed request into a
 * refusal, and a host presents that refusal. The host tests put a refusal into
 * callStartRefusalProvider, tell the host whether the application is active, pump events and then
 * look at the modal and the provider. Time comes from a manual clock, so a refusal is aged by
 * advancing it, not by waiting.
 */
#include "features/billing/call_start_refusal.h"

#include "core/api/http_types.h"
#include "core/calling/webrtc_call_service.h"
#include "core/i18n/locale_provider.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "core/widgets/modal_test_fixture.h"
#include "features/billing/recording_unavailable_banner.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "tools/testing/test_support.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velquin {
namespace {

// Wraps status and body in an HttpFailure behind an exception_ptr, the form reportError takes, so
// no request has to be sent.
std::exception_ptr refusedWith(int status, Json body) {
    http::Response response;
    response.statusCode = status;
    response.body = std::move(body);
    return std::make_exception_ptr(http::HttpFailure(
        http::Request{}, response, http::FailureKind::BadResponse, QStringLiteral("refused")));
}

TEST(RecordingUnavailableRulesTest, WhichNoticesBlockAStartAndShowABanner) {
    const AppLocalizations en = lookupAppLocalizations(AppLocale{});
    const QStringList calls{QStringLiteral("c1"), QStringLiteral("c2")};
    struct Row {
        const char* reason;
        const char* callId;
        bool blocks;
        bool banner;
        QString message;
    };
    // The banner also needs the call id to be in calls: subscription_required blocks for both "c2"
    // and "other", but only "c2" gets a banner. An empty reason gives the same results as
    // billing_unavailable.
    const Row rows[] = {
        {"insufficient_credits", "c1", false, false, en.prepaidRecordingOffBannerUnavailable()},
        {"subscription_required", "c2", true, true, en.prepaidRecordingOffBannerSubscription()},
        {"subscription_required", "other", true, false, en.prepaidRecordingOffBannerSubscription()},
        {"billing_unavailable", "c1", true, true, en.prepaidRecordingOffBannerUnavailable()},
        {"", "c1", true, true, en.prepaidRecordingOffBannerUnavailable()},
    };
    for (const Row& row : rows) {
        const RecordingUnavailableNotice notice{QString::fromLatin1(row.callId),
                                                QString::fromLatin1(row.reason)};
        EXPECT_EQ(blocksManualStart(notice), row.blocks) << row.reason;
        EXPECT_EQ(showsBannerFor(notice, calls), row.banner) << row.reason << " " << row.callId;
        EXPECT_EQ(bannerMessage(notice, en), row.message) << row.reason;
    }
}

TEST(CallStartRefusalTest, OnlyABillingRefusalIsReported) {
    std::vector<PrepaidRefusalKind> reported;
    const CallStartRefusalReporter reporter([&](const PrepaidRefusal& r) { reported.push_back(r.kind); });
    // Status 402 is not enough: with card_declined it is turned away, as are an error that is no
    // HttpFailure and a null pointer. The size check below proves that the callback ran for the
    // first call alone.
    EXPECT_TRUE(reporter.reportError(refusedWith(402, Json{{"code", "insufficient_credits"}})));
    EXPECT_FALSE(reporter.reportError(refusedWith(402, Json{{"code", "card_declined"}})));
    EXPECT_FALSE(reporter.reportError(std::make_exception_ptr(std::runtime_error("lost"))));
    EXPECT_FALSE(reporter.reportError(nullptr));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported.front(), PrepaidRefusalKind::insufficientCredits);
}

// The host opens the dialog from the window, above the root's localisation
// scope: its words are the program's language all the same.
TEST(CallStartRefusalTest, TheDialogOpenedFromAboveTheScopeSpeaksTheProgramsLanguage) {
    // The current catalogue is shared through static calls, so the earlier one is kept here and
    // put back at the end for the tests that follow.
    const AppLocalizations before = AppLocalizations::current();
    const AppLocalizations ar = lookupAppLocalizations(AppLocale{QStringLiteral("ar")});
    AppLocalizations::setCurrent(ar);
    QWidget window; // as the host window: the root and its scope are below it
    PrepaidRefusal refusal{PrepaidRefusalKind::insufficientCredits};
    std::unique_ptr<QWidget> body(buildPrepaidRefusalDialog(&window, refusal));
    QStringList words;
    for (QWidget* w : body->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            words << button->text();
        }
    }
    EXPECT_EQ(body->accessibleName(), ar.prepaidCallRefusedTitle());
    EXPECT_TRUE(words.contains(ar.commonClose())) << words.join(QStringLiteral(" | ")).toStdString();
    AppLocalizations::setCurrent(before);
}

class CallStartRefusalHostTest : public testing::ModalFixture {
protected:
    void settle() {
        // Handling one round of events may queue more work, so several passes are made before a
        // test looks at the result.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }
    // Navigation is recorded in visited instead of being carried out, which lets a test check when
    // it happens.
    std::unique_ptr<CallStartRefusalHost> makeHost() {
        return std::make_unique<CallStartRefusalHost>(
            container, [this]() -> QWidget* { return page(); }, [this](const QString& to) { visited << to; });
    }
    PrepaidRefusal refusalNow() const {
        PrepaidRefusal refusal{PrepaidRefusalKind::insufficientCredits};
        // Stamped from the manual clock, so the refusal has age 0 until a test advances it.
        refusal.at = clock.now();
        return refusal;
    }

    ManualClock clock;
    // Must stay below clock, from which it is built: members are destroyed in reverse order, so
    // the override ends before the clock does.
    ScopedClockOverride useClock{clock};
    ProviderContainer container;
    QStringList visited;
};

TEST_P(CallStartRefusalHostTest, APendingRefusalShowsOneDialogWhoseActionNavigatesAfterItCloses) {
    auto host = makeHost();
    // Set before the refusal is stored, so the refusal arrives in the background and has to stay
    // pending until the state becomes active.
    host->setApplicationState(Qt::ApplicationInactive);
    callStartRefusalProvider.set(container, refusalNow());
    settle();
    EXPECT_EQ(view->currentModal(), nullptr) << "not while the app is in the background";

    host->setApplicationState(Qt::ApplicationActive);
    settle();
    EXPECT_TRUE(host->isShowing());
    ASSERT_NE(inModal("prepaidRefusalDialog"), nullptr);
    EXPECT_EQ(container.read(callStartRefusalProvider), std::nullopt) << "taken, so it shows once";
    auto* action = inModal<QPushButton>("prepaidRefusalAction");
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(visited.isEmpty());
    action->click();
    // Closing may take some time, so the host is polled for up to 2000 ms; visited is read only
    // after that.
    ASSERT_TRUE(testing::waitUntil([&] { return !host->isShowing(); }, 2000));
    ASSERT_EQ(visited.size(), 1);
    EXPECT_FALSE(visited.front().isEmpty());
}

TEST_P(CallStartRefusalHostTest, ARefusalOlderThanTenMinutesIsDroppedUnseen) {
    callStartRefusalProvider.set(container, refusalNow());
    // One step past the limit, and before the host exists, so the host starts with a refusal that
    // is already too old. The provider must end up empty too, or the refusal would still be
    // pending.
    clock.advance(CallStartRefusalHost::kMaxAgeMs + 1);
    auto host = makeHost();
    host->setApplicationState(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(view->currentModal(), nullptr);
    EXPECT_EQ(container.read(callStartRefusalProvider), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Light, CallStartRefusalHostTest, ::testing::Values(Brightness::light));

} // namespace
} // namespace velquin
