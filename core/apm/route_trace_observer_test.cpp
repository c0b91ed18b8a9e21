/*
 * Drives the observer with a fake router and a manual clock through one story: attach on a route,
 * change it, repeat it, let the time limit pass, change again and detach. The observer and
 * APMService are process-wide instances, so the test resets both before and after.
 */
#include "core/apm/route_trace_observer.h"

#include "core/apm/apm_service.h"
#include "core/apm/apm_transport.h"
#include "core/utils/clock.h"
#include "tools/testing/json_member.h"

#include <gtest/gtest.h>

using velquin::testing::jsonMember;

namespace velquin {
namespace {

// Counts the envelopes it is handed and answers with their event id, so the test can tell that
// none was sent.
class NullTransport : public ApmTransport {
public:
    QCoro::Task<std::optional<QString>> send(ApmEnvelope envelope) override {
        ++sent;
        co_return envelope.eventId();
    }
    int sent = 0;
};

// A router stand-in: a current pattern and its listeners.
struct FakeRouter {
    QString path;
    std::function<void()> listener;
    // The returned functions capture this, so the router must outlive the subscription; the test
    // detaches before its router goes out of scope.
    RouteSource source() {
        return RouteSource{[this] { return path; },
                           [this](std::function<void()> l) -> std::function<void()> {
                               listener = std::move(l);
                               // Emptying the listener makes a later go() change the path without
                               // notifying, and lets the test see that detach() unsubscribed.
                               return [this] { listener = {}; };
                           }};
    }
    void go(const QString& pattern) {
        path = pattern;
        if (listener) {
            listener();
        }
    }
};

TEST(RouteTraceObserverTest, OneTransactionAndBreadcrumbPerRouteChange) {
    ManualClock clock;
    ScopedClockOverride guard(clock);
    APMService::instance().resetForTesting();
    auto transport = std::make_shared<NullTransport>();
    APMService::instance().setTransportForTesting(transport);

    FakeRouter router;
    router.path = QStringLiteral("/home");
    auto& observer = RouteTraceObserver::instance();
    // Clears the last path too; the "app_root" origin expected below depends on it.
    observer.resetForTesting();
    observer.attach(router.source());
    ASSERT_TRUE(observer.currentTransaction());
    // This shared pointer keeps the transaction readable after the observer has moved on to the
    // next one.
    auto home = observer.currentTransaction();
    EXPECT_EQ(home->name(), QStringLiteral("/home"));
    EXPECT_TRUE(home->sampled());

    router.go(QStringLiteral("/jobs/:id"));
    auto jobs = observer.currentTransaction();
    EXPECT_TRUE(home->isFinished());
    router.go(QStringLiteral("/jobs/:id")); // another job, same pattern
    EXPECT_EQ(observer.currentTransaction(), jobs);

    const Json crumbs = APMService::instance().breadcrumbs();
    // Three paths were reported, /home and twice /jobs/:id, but the repeat leaves no breadcrumb.
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(jsonMember(crumbs[0], "data"), (Json{{"from", "app_root"}, {"to", "/home"}}));
    EXPECT_EQ(jsonMember(crumbs[1], "message"), "Navigate to /jobs/:id");
    EXPECT_EQ(jsonMember(crumbs[1], "data"), (Json{{"from", "/home"}, {"to", "/jobs/:id"}}));

    // Moves the manual clock by exactly the limit given to startTransaction(), so the transaction
    // finishes without a navigation or a real wait.
    clock.advance(APMService::kNavigationFinishMs);
    EXPECT_TRUE(jobs->isFinished());

    router.go(QStringLiteral("/settings"));
    auto settings = observer.currentTransaction();
    observer.detach();
    EXPECT_TRUE(settings->isFinished());
    EXPECT_EQ(settings->status(), QStringLiteral("cancelled"));
    EXPECT_FALSE(router.listener);
    EXPECT_EQ(transport->sent, 0) << "signed out: navigation transactions are dropped";
    observer.resetForTesting();
    APMService::instance().resetForTesting();
}

} // namespace
} // namespace velquin
