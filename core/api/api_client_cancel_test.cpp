#include "core/api/api_client_endpoint_test_support.h"
#include "core/utils/task_scope.h"

#include <memory>
#include <vector>

namespace velquin::endpoint_testing {
namespace {

using velquin::testing::waitUntil;

// How a scoped request ended, as its coroutine saw it on resuming.
struct Ending {
    bool answered = false;
    std::optional<http::FailureKind> failure;
    bool guard = true;
};

using ScopedCall = std::function<QCoro::Task<void>(ApiClient&, CancelTokenPtr)>;

class ApiClientCancelTest : public EndpointTest {
protected:
    static ScriptedResponse held() {
        ScriptedResponse answer = ScriptedResponse::json(200, {{"late", true}});
        answer.hold = true;
        return answer;
    }

    // Starts call under scope; the ending lands in a record that outlives any owner.
    static void startIn(TaskScope& scope, ApiClient& api, ScopedCall call, std::shared_ptr<Ending> ending) {
        scope.start([&api, call = std::move(call), ending](TaskScope::Guard guard) -> QCoro::Task<void> {
            try {
                auto task = call(api, guard.token());
                co_await task;
                ending->answered = true;
            } catch (const http::HttpFailure& f) {
                ending->failure = f.kind();
            }
            ending->guard = static_cast<bool>(guard);
        });
    }
};

TEST_F(ApiClientCancelTest, AGoneOwnerAbortsItsRequestAtTheServiceAndIsNotResumedIntoItself) {
    struct Screen {
        Json profile;
        TaskScope tasks; // last member: destroyed first
    };
    service.on("GET", apiPathOf("/me/profile"), held());
    auto ending = std::make_shared<Ending>();
    auto screen = std::make_unique<Screen>();
    Screen* raw = screen.get();
    screen->tasks.start([&api = api(), raw, ending](TaskScope::Guard guard) -> QCoro::Task<void> {
        try {
            auto task = api.getProfile(guard.token());
            Json answer = co_await task;
            ending->answered = true;
            if (!guard) {
                co_return;
            }
            raw->profile = std::move(answer);
        } catch (const http::HttpFailure& f) {
            ending->failure = f.kind();
        }
        ending->guard = static_cast<bool>(guard);
    });
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", apiPathOf("/me/profile")) == 1; }));

    screen.reset();
    ASSERT_TRUE(waitUntil([&] { return ending->failure.has_value(); }));
    EXPECT_EQ(*ending->failure, http::FailureKind::Cancel);
    EXPECT_FALSE(ending->guard) << "resumed with its guard already false";
    EXPECT_TRUE(waitUntil([&] { return service.hangUps() == 1; })) << "the service saw the connection close";

    service.releaseStalled();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ending->answered);
}

TEST_F(ApiClientCancelTest, EveryKindOfEndpointCarriesTheTokenToItsRequest) {
    const QString avatar = writeTempFile(QStringLiteral("me.png"), QByteArray("png"));
    struct Row {
        std::string name;
        std::string method;
        std::string path;
        ScopedCall call;
    };
    const std::vector<Row> rows{
        {"getProfile", "GET", "/me/profile",
         [](ApiClient& a, CancelTokenPtr t) -> QCoro::Task<void> { co_await a.getProfile(t); }},
        {"listJobSummaries", "GET", "/me/jobs",
         [](ApiClient& a, CancelTokenPtr t) -> QCoro::Task<void> { co_await a.listJobSummaries({}, t); }},
        {"getConversations", "GET", "/me/conversations",
         [](ApiClient& a, CancelTokenPtr t) -> QCoro::Task<void> {
             co_await a.getConversations({}, {}, {}, t);
         }},
        {"getCalendars", "GET", "/me/calendars",
         [](ApiClient& a, CancelTokenPtr t) -> QCoro::Task<void> { co_await a.getCalendars(t); }},
        {"getRegisteredNumbers", "GET", "/me/numbers",
         [](ApiClient& a, CancelTokenPtr t) -> QCoro::Task<void> { co_await a.getRegisteredNumbers(t); }},
        {"listMCPServers", "GET", "/me/mcp-servers",
         [](ApiClient& a, CancelTokenPtr t) -> QCoro::Task<void> { co_await a.listMCPServers(t); }},
        {"listInboundAgents", "GET", "/me/inbound-agents",
         [](ApiClient& a, CancelTokenPtr t) -> QCoro::Task<void> { co_await a.listInboundAgents(t); }},
        {"uploadAvatar (multipart)", "POST", "/me/profile/avatar",
         [avatar](ApiClient& a, CancelTokenPtr t) -> QCoro::Task<void> {
             co_await a.uploadAvatar(avatar, t);
         }},
        {"getChatTurns (chat protocol)", "GET", "/me/chats/ch1",
         [](ApiClient& a, CancelTokenPtr t) -> QCoro::Task<void> { co_await a.getChatTurns("ch1", {}, t); }},
        {"getSubscriptions (plan-change protocol)", "GET", "/me/subscriptions",
         [](ApiClient& a, CancelTokenPtr t) -> QCoro::Task<void> { co_await a.getSubscriptions(t); }},
        {"getChangeOptions (plan-change protocol)", "GET", "/me/subscription/main/change-options",
         [](ApiClient& a, CancelTokenPtr t) -> QCoro::Task<void> { co_await a.getChangeOptions("main", t); }},
    };
    int hangUps = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        service.clearRequests();
        service.on(row.method, apiPathOf(row.path), held());
        auto ending = std::make_shared<Ending>();
        TaskScope scope;
        startIn(scope, api(), row.call, ending);
        ASSERT_TRUE(waitUntil([&] { return service.count(row.method, apiPathOf(row.path)) == 1; }));
        scope.dispose();
        ASSERT_TRUE(waitUntil([&] { return ending->failure.has_value() || ending->answered; }));
        EXPECT_EQ(ending->failure, std::optional(http::FailureKind::Cancel));
        EXPECT_TRUE(waitUntil([&] { return service.hangUps() == hangUps + 1; }));
        hangUps = service.hangUps();
    }
}

TEST_F(ApiClientCancelTest, ATokenCancelledBeforehandSendsNothing) {
    service.on("GET", apiPathOf("/me/profile"), ScriptedResponse::json(200, {{"name", "x"}}));
    auto token = CancelToken::create();
    token->cancel();
    try {
        run(api().getProfile(token));
        ADD_FAILURE() << "no failure";
    } catch (const http::HttpFailure& f) {
        EXPECT_EQ(f.kind(), http::FailureKind::Cancel);
    }
    EXPECT_EQ(service.count("GET", apiPathOf("/me/profile")), 0);
}

} // namespace
} // namespace velquin::endpoint_testing
