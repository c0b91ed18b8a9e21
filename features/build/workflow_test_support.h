#pragma once

// A signed-in account against the stand-in service, shown in a themed
// window with a router view on "/settings": where the next step, the setup
// flow and the return banner are driven. The readiness answer is scripted
// per test and stamped "now" on the test clock.

#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/router/post_auth_gate.h"
#include "core/shared/shared_providers.h"
#include "features/build/workflow_readiness_provider.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"
#include "tools/testing/themed_window.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace velquin::testing {

class WorkflowScreenTest : public ServiceTest {
protected:
    void SetUp() override {
        secure->values.insert(auth_keys::token, QStringLiteral("tok"));
        prefs->setValue(auth_keys::userId, QStringLiteral("user-1"));
        service.on("GET", "/api/v1/me/profile", fake::ScriptedResponse::json(200, {{"user_id", "user-1"}}));
        service.on("GET", "/api/v1/me/subscriptions", fake::ScriptedResponse::json(200, {{"plan", "free"}}));
        service.onHandler("GET", "/api/v1/me/workflows/readiness", [this](const fake::RecordedRequest&) {
            std::lock_guard lock(answerMutex_);
            if (readinessStatus != 200) {
                return fake::ScriptedResponse::json(readinessStatus, {{"error", "readiness-secret-detail"}});
            }
            Json body = readiness;
            body["checked_at"] =
                QDateTime::fromMSecsSinceEpoch(nowMs.load(), Qt::UTC).toString(Qt::ISODate).toStdString();
            return fake::ScriptedResponse::json(200, body);
        });
        nowMs = clock.now().toMSecsSinceEpoch();
        clock.setAutoAdvance(true, 1000);
        createContainer(overrides());
        setAppContainer(container.get());
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
        view = showRouterWindow(window, router, QSize(width, 800));
        router.go(QStringLiteral("/settings"));
        QApplication::processEvents();
    }

    void TearDown() override {
        clock.advance(60000); // every notice has lived its time
        closeRouterWindow(router, view);
        setAppContainer(nullptr);
        // A late read must not reach this fixture's members once they are gone.
        service.on("GET", "/api/v1/me/workflows/readiness",
                   fake::ScriptedResponse::json(503, Json::object()));
    }

    virtual std::vector<ProviderOverride> overrides() { return {}; }

    friend void serveBuildBasics(fake::FakeService& service, const QDateTime& now);

    // What the answer holds besides "checked_at"; every service ready.
    static Json readyAnswer() {
        Json eligibility = Json::object();
        Json availability = Json::object();
        for (const char* service : {"receptionist", "ai_live", "recording", "job_call", "pstn_outbound",
                                    "sms", "ai_text", "number_provision"}) {
            eligibility[service] = {{"eligible", true}};
            availability[service] = true;
        }
        return Json{{"user_id", "user-1"},
                    {"available_credits", 10},
                    {"reserved_credits", 0},
                    {"did_capacity", 1},
                    {"numbers", Json::array({{{"phone", "+15550100"},
                                              {"label", "Main"},
                                              {"purchased", true},
                                              {"caller_ready", true},
                                              {"did_ready", true}}})},
                    {"service_eligibility", eligibility},
                    {"service_availability", availability}};
    }
    void serveReadiness(Json answer, int status = 200) {
        std::lock_guard lock(answerMutex_);
        readiness = std::move(answer);
        readinessStatus = status;
    }
    int readinessReads() const { return service.count("GET", "/api/v1/me/workflows/readiness"); }
    // Follows readiness, as a workspace would, until its read has settled
    // with the profile's account known.
    [[nodiscard]] ProviderSubscription followReadiness();
    // Waits until more than reads answers were asked for and the last one
    // has landed (no answer is left in flight when the test ends).
    bool readAgainSince(int reads) {
        return waitUntil([&] { return readinessReads() > reads; }) && waitUntil([&] {
                   return !container->read(workflowReadinessProvider).isLoading() &&
                          !container->read(subscriptionsProvider).isLoading();
               });
    }

    QWidget* page() const { return view->currentPage(); }
    QWidget* modal() const { return view->currentModal(); }

    static QStringList notices() { return shownNoticeMessages(); }
    // Only the 4 s message at the bottom of the window.
    static QStringList bottomNotices() {
        QWidget* bar = AppNotificationOverlay::currentBar();
        auto* label = bar ? bar->findChild<QLabel*>(QStringLiteral("appNotificationMessage")) : nullptr;
        return label ? QStringList{label->text()} : QStringList{};
    }

    // Runs a task on; done() says whether it ended and value() what it gave.
    template <typename T> struct Started {
        std::shared_ptr<std::optional<T>> result = std::make_shared<std::optional<T>>();
        bool done() const { return result->has_value(); }
        T value() const { return **result; }
    };
    template <typename T> static Started<T> startTask(QCoro::Task<T>&& task) {
        Started<T> started;
        [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<void> {
            out->emplace(co_await std::move(t));
        }(std::move(task), started.result);
        return started;
    }
    static Started<bool> startVoid(QCoro::Task<void>&& task) {
        Started<bool> started;
        [](QCoro::Task<void> t, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<void> {
            co_await std::move(t);
            out->emplace(true);
        }(std::move(task), started.result);
        return started;
    }

    int width = 1280;
    std::atomic<qint64> nowMs{0};
    AppRouter& router = AppRouter::instance();
    QWidget window;
    RouterView* view = nullptr;

private:
    std::mutex answerMutex_;
    Json readiness = readyAnswer();
    int readinessStatus = 200;
};

// What a signed-in page of the Build destination reads besides its own data:
// every service ready (checked at now), no receptionists, the free plan and no numbers.
inline void serveBuildBasics(fake::FakeService& service, const QDateTime& now) {
    Json readiness = WorkflowScreenTest::readyAnswer();
    readiness["user_id"] = "u1";
    readiness["checked_at"] = now.toUTC().toString(Qt::ISODate).toStdString();
    service.on("GET", "/api/v1/me/workflows/readiness", fake::ScriptedResponse::json(200, readiness));
    service.on("GET", "/api/v1/me/inbound-agents",
               fake::ScriptedResponse::json(200, {{"agents", Json::array()}}));
    service.on("GET", "/api/v1/me/subscriptions", fake::ScriptedResponse::json(200, {{"plan", "free"}}));
    service.on("GET", "/api/v1/me/numbers", fake::ScriptedResponse::json(200, {{"numbers", Json::array()}}));
}

inline ProviderSubscription WorkflowScreenTest::followReadiness() {
    ProviderSubscription held =
        container->listen(workflowReadinessProvider, nullptr, [](const AsyncValue<WorkflowReadiness>&) {});
    EXPECT_TRUE(waitUntil([&] { return container->read(profileProvider).hasData(); }));
    EXPECT_TRUE(waitUntil([&] { return container->read(workflowReadinessProvider).hasData(); }));
    QApplication::processEvents();
    return held;
}

} // namespace velquin::testing
