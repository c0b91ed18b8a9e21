/*
 * Runs workflowReadinessProvider in a container against a scripted service and a test clock, and
 * checks when it reads, which answers it refuses and what makes it read again. A test changes the
 * skew, the account or the journal, invalidates the provider and waits for the read to settle
 * before it looks at the value. start() has to come first, since it creates the container and the
 * subscription that keeps the value alive. The count of readiness requests tells a real refresh
 * from a value that was merely kept.
 */
#include "features/build/workflow_readiness_provider.h"

#include "core/auth/auth_tokens.h"
#include "core/shared/shared_providers.h"
#include "core/storage/record_storage.h"
#include "core/utils/format_exception.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <atomic>

namespace velquin {
namespace {

using namespace std::chrono_literals;

// The account has credits, a free slot and provisioning but no number, so the stage of a
// configured receptionist turns on what the journal says.
Json readyAnswer(const QString& userId, const QString& checkedAt) {
    return Json{{"checked_at", sstr(checkedAt)},
                {"user_id", sstr(userId)},
                {"available_credits", 4},
                {"reserved_credits", 0},
                {"did_capacity", 1},
                {"numbers", Json::array()},
                {"service_eligibility", {{"receptionist", {{"eligible", true}}}}},
                {"service_availability", {{"receptionist", true}, {"number_provision", true}}}};
}

class WorkflowReadinessProviderTest : public testing::ServiceTest {
protected:
    void SetUp() override {
        secure->values.insert(auth_keys::token, QStringLiteral("tok"));
        prefs->setValue(auth_keys::userId, QStringLiteral("user-1"));
        service.on("GET", "/api/v1/me/subscriptions", fake::ScriptedResponse::json(200, {{"plan", "free"}}));
        setProfileUser("user-1");
        // The service computes its answer "now", as the test clock says.
        serviceSkewSeconds = 0;
        // The members are looked at when a request arrives, so a test changes the next answer
        // without scripting the path again.
        service.onHandler("GET", "/api/v1/me/workflows/readiness", [this](const fake::RecordedRequest&) {
            if (failReadiness) {
                return fake::ScriptedResponse::json(500, {{"error", "readiness-secret-detail"}});
            }
            // A skew of -121 gives an answer checked 121 s before the test clock's time.
            // Qt::ISODate drops the milliseconds, so checked_at is in whole seconds.
            const QDateTime at =
                QDateTime::fromMSecsSinceEpoch(clockMs.load(), Qt::UTC).addSecs(serviceSkewSeconds.load());
            return fake::ScriptedResponse::json(200, readyAnswer(answerUser, at.toString(Qt::ISODate)));
        });
        clockMs = clock.now().toMSecsSinceEpoch();
    }
    void setProfileUser(const char* userId) {
        service.on("GET", "/api/v1/me/profile", fake::ScriptedResponse::json(200, {{"user_id", userId}}));
    }
    void start(std::vector<ProviderOverride> extra = {}) {
        createContainer(std::move(extra));
        // What it watches settles first, so each later read is one request.
        ASSERT_TRUE(testing::waitUntil([&] { return container->read(profileProvider).hasData(); }));
        // followPlanChanges reacts to a return to loading, so it is enough here that loading has
        // ended, with data or without.
        ASSERT_TRUE(testing::waitUntil([&] { return !container->read(subscriptionsProvider).isLoading(); }));
        // The provider is auto-disposing: without this subscription the value and its refresh
        // timer would not outlive the read.
        hold = container->listen(workflowReadinessProvider, nullptr,
                                 [](const AsyncValue<WorkflowReadiness>&) {});
        settle();
    }
    // A timeout fails the test but returns from settle() alone; the caller's next lines still run.
    void settle() {
        ASSERT_TRUE(testing::waitUntil([&] { return !value().isLoading(); }));
    }
    const AsyncValue<WorkflowReadiness>& value() { return container->read(workflowReadinessProvider); }
    // Turns the stored exception back into its text. Anything but a FormatException gives what(),
    // which is how the journal test sees "journal broke".
    QString failure() {
        settle();
        if (!value().hasError()) {
            return QStringLiteral("(no failure)");
        }
        try {
            std::rethrow_exception(value().error);
        } catch (const FormatException& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
    int reads() const { return service.count("GET", "/api/v1/me/workflows/readiness"); }
    // clockMs is copied before the events run, so a request sent by them is answered with the new
    // time. A refresh goes through a zero timer and a coroutine, so callers wait for reads() to
    // rise instead of expecting it on return.
    void advance(qint64 ms) {
        clock.advance(ms);
        clockMs = clock.now().toMSecsSinceEpoch();
        QCoreApplication::processEvents();
    }

    std::atomic<qint64> clockMs{0};
    std::atomic<int> serviceSkewSeconds{0};
    std::atomic<bool> failReadiness{false};
    // Unlike the atomics above this is a plain string, so change it only while no read is under
    // way.
    QString answerUser = QStringLiteral("user-1");
    ProviderSubscription hold;
};

// The limit itself is accepted, because the comparison is strict: 120 s is 120,000,000
// microseconds and passes, 121 s does not. The absolute value makes answers from the future stale
// too.
TEST_F(WorkflowReadinessProviderTest, AnAnswerMoreThan120SecondsOffEitherWayIsStale) {
    struct Row {
        int skew;
        bool stale;
    } rows[] = {{-121, true}, {121, true}, {-120, false}, {120, false}, {0, false}};
    start();
    for (const Row& row : rows) {
        serviceSkewSeconds = row.skew;
        container->invalidate(workflowReadinessProvider);
        if (row.stale) {
            EXPECT_EQ(failure(), QStringLiteral("Stale workflow readiness")) << row.skew;
        } else {
            settle();
            EXPECT_TRUE(value().hasData()) << row.skew;
        }
    }
}

// A computer clock far off the service's: the answer's age is read on the
// service's clock (its Date header), so readiness is confirmed all the same.
TEST_F(WorkflowReadinessProviderTest, AgeIsReadOnTheServicesClockFromItsDateHeader) {
    // The service's time is the test clock minus computerAheadSeconds, and checked_at is
    // ageSeconds before that. In {600, 121} checked_at lies 721 s behind the computer but 121 s
    // behind the Date header, so it is stale; in {-600, 120} it lies 480 s ahead of the computer
    // and exactly at the limit, so it passes.
    struct Row {
        int computerAheadSeconds;
        int ageSeconds;
        bool stale;
    } rows[] = {{600, 0, false},    {-3600, 30, false}, {600, 121, true},
                {-600, 120, false}, {0, -121, true},    {86400, 0, false}};
    std::atomic<int> ahead{0};
    std::atomic<int> age{0};
    service.onHandler("GET", "/api/v1/me/workflows/readiness", [&](const fake::RecordedRequest&) {
        const QDateTime serviceNow =
            QDateTime::fromMSecsSinceEpoch(clockMs.load(), Qt::UTC).addSecs(-ahead.load());
        fake::ScriptedResponse r = fake::ScriptedResponse::json(
            200, readyAnswer(answerUser, serviceNow.addSecs(-age.load()).toString(Qt::ISODate)));
        // HTTP dates use English day and month names, hence the C locale. GMT is literal text in
        // the format, which holds because serviceNow is built in UTC.
        r.headers.push_back(
            {"Date", QLocale::c()
                         .toString(serviceNow, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                         .toStdString()});
        return r;
    });
    start();
    for (const Row& row : rows) {
        ahead = row.computerAheadSeconds;
        age = row.ageSeconds;
        container->invalidate(workflowReadinessProvider);
        if (row.stale) {
            EXPECT_EQ(failure(), QStringLiteral("Stale workflow readiness"))
                << row.computerAheadSeconds << " " << row.ageSeconds;
        } else {
            settle();
            EXPECT_TRUE(value().hasData()) << row.computerAheadSeconds << " " << row.ageSeconds;
        }
    }
}

TEST_F(WorkflowReadinessProviderTest, ReadsOnceAMinuteWhileFollowedAndNeverAfterwards) {
    start();
    ASSERT_TRUE(value().hasData());
    EXPECT_EQ(reads(), 1);
    advance(59'000);
    EXPECT_EQ(reads(), 1);
    // 59,000 and 1,000 ms add up to kWorkflowReadinessRefreshMs, so the timer fires here and not
    // before.
    advance(1'000);
    ASSERT_TRUE(testing::waitUntil([&] { return reads() == 2; }));
    // The next timer starts when this read succeeds, so it has to settle before the clock moves
    // another minute.
    settle();
    EXPECT_TRUE(value().hasData());
    advance(60'000);
    ASSERT_TRUE(testing::waitUntil([&] { return reads() == 3; }));
    settle();

    // The last follower leaves: the value goes, and its timer with it.
    hold.close();
    // No time passes; this lets the pending events run so that the value can be disposed of.
    advance(0);
    EXPECT_FALSE(container->exists(workflowReadinessProvider));
    advance(180'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads(), 3);
}

TEST_F(WorkflowReadinessProviderTest, AFailedReadStaysFailedUntilInvalidated) {
    failReadiness = true;
    start();
    EXPECT_TRUE(value().hasError());
    // Three refresh intervals pass. The timer is started at the end of a successful load, so a
    // failed one leaves nothing to fire.
    advance(180'000);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads(), 1) << "no self-refresh after a failure";
    failReadiness = false;
    container->invalidate(workflowReadinessProvider);
    settle();
    EXPECT_TRUE(value().hasData());
    EXPECT_EQ(reads(), 2);
}

TEST_F(WorkflowReadinessProviderTest, TheAccountIsCheckedBeforeAndAfterTheSnapshot) {
    setProfileUser("user-2");
    start();
    // The answer still names user-1. This comparison comes last in the load, after the age, the
    // journal and the parsing.
    EXPECT_EQ(failure(), QStringLiteral("Workflow account changed"));

    // A missing account is reported first, even on a stale answer.
    answerUser = QString();
    serviceSkewSeconds = 500;
    container->invalidate(workflowReadinessProvider);
    EXPECT_EQ(failure(), QStringLiteral("Unconfirmed account"));
}

// An empty profile id skips the comparison, just as a missing profile does.
TEST_F(WorkflowReadinessProviderTest, AProfileWithoutUserIdAcceptsTheAnswersAccount) {
    setProfileUser("");
    start();
    ASSERT_TRUE(value().hasData());
    EXPECT_EQ(value().value->userId, QStringLiteral("user-1"));
}

TEST_F(WorkflowReadinessProviderTest, TheNumberOrderJournalIsAdvisory) {
    QStringList askedFor;
    bool storageFails = true;
    start({numberOrderJournalReadProvider.overrideWithValue([&](QString userId) -> QCoro::Task<bool> {
        askedFor << userId;
        if (storageFails) {
            throw RecordStorageException();
        }
        // The co_return after this is not reached, but it makes the lambda a coroutine.
        throw std::runtime_error("journal broke");
        co_return false;
    })});
    ASSERT_TRUE(value().hasData());
    EXPECT_EQ(value().value->hasPendingOrder, std::nullopt);
    EXPECT_EQ(value().value->stage(VelquinCapability::aiReceptionist, true), WorkflowStage::checking);
    // The journal is asked once, for the user id of the answer and not of the profile.
    EXPECT_EQ(askedFor, QStringList{"user-1"});

    // False does not mean success: the reader now throws a runtime_error, which loadReadiness does
    // not catch.
    storageFails = false;
    container->invalidate(workflowReadinessProvider);
    EXPECT_EQ(failure(), QStringLiteral("journal broke")) << "any other failure ends the read";
}

TEST_F(WorkflowReadinessProviderTest, NoJournalledOrderUntilTheJournalLands) {
    start();
    ASSERT_TRUE(value().hasData());
    EXPECT_EQ(value().value->hasPendingOrder, false);
    EXPECT_EQ(value().value->stage(VelquinCapability::aiReceptionist, true), WorkflowStage::number);
}

TEST_F(WorkflowReadinessProviderTest, APlanChangeReadsOnceMoreAnotherAccountToo) {
    start();
    EXPECT_EQ(reads(), 1);
    // Going back to loading causes the second read.
    container->invalidate(subscriptionsProvider);
    ASSERT_TRUE(testing::waitUntil([&] { return !container->read(subscriptionsProvider).isLoading(); }));
    ASSERT_TRUE(testing::waitUntil([&] { return reads() == 2; }));
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(reads(), 2) << "the plan's data arriving reads nothing more";

    // The same account's profile read again changes nothing.
    container->invalidate(profileProvider);
    ASSERT_TRUE(testing::waitUntil([&] { return container->read(profileProvider).hasData(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(reads(), 2);
    EXPECT_TRUE(value().hasData());

    setProfileUser("user-2");
    container->invalidate(profileProvider);
    // The watched id goes from user-1 to user-2, which rebuilds the provider; the service still
    // answers for user-1, so the third read is refused.
    ASSERT_TRUE(testing::waitUntil([&] { return reads() == 3; }));
    EXPECT_EQ(failure(), QStringLiteral("Workflow account changed"));
}

} // namespace
} // namespace velquin
