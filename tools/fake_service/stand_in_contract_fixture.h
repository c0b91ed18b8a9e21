/*
 * Signs a client in to a fake service before each test and hands the test that client's auth, API
 * and actions objects. The service, the sample account and the provider container are members
 * built in that order; SetUp then resets process-wide session and router state and signs in, so a
 * test body starts with a valid session. An SDP answer sent by the client reaches the test through
 * one shared string that the far end writes. A listener thread gathers the raw text of the event
 * stream under a mutex, and tests poll that text.
 */
#pragma once

// The sample account signed in through the client's services, with a far end
// that answers calls with fixed descriptions and a reader of the event
// stream: the ground of the contract tests.

#include "tools/fake_service/stand_in_account.h"

#include "core/api/api_client.h"
#include "core/auth/auth_service.h"
#include "core/auth/session_presence.h"
#include "core/providers/app_providers.h"
#include "core/router/app_router.h"
#include "core/services/actions_service.h"
#include "tools/testing/service_test.h"
#include "tools/testing/test_support.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace velquin::testing {

using fake::StandInAccount;

// The service's media side without media: fixed descriptions, one
// candidate, and the answer it was given.
struct ScriptedFarEnd final : fake::CallFarEnd {
    explicit ScriptedFarEnd(std::shared_ptr<std::string> answered) : answered_(std::move(answered)) {}
    std::string answer(const std::string&) override {
        return "v=0\r\no=- 2 2 IN IP4 192.0.2.1\r\ns=answer\r\n";
    }
    void addCandidate(unsigned, const std::string&) override {}
    std::vector<Candidate> candidates() override {
        return {{0, "candidate:1 1 UDP 2122252543 192.0.2.1 40000 typ host"}};
    }
    std::string offer() override { return "v=0\r\no=- 1 1 IN IP4 192.0.2.1\r\ns=offer\r\n"; }
    void acceptAnswer(const std::string& sdp) override { *answered_ = sdp; }
    // Shared with the fixture, so the text stays readable after the far end itself is destroyed.
    std::shared_ptr<std::string> answered_;
};

class StandInContractTest : public ::testing::Test {
protected:
    fake::FakeService service;
    // Has to stand before the account, whose initializer copies this pointer.
    std::shared_ptr<std::string> answered = std::make_shared<std::string>();
    StandInAccount account{service, [this] {
                               StandInAccount::Options o;
                               o.contacts = 40;
                               o.tickMs = 0;
                               // Copies the shared pointer and not the fixture's this, so every
                               // far end made writes to the same string.
                               o.farEnd = [answered = answered] {
                                   return std::make_unique<ScriptedFarEnd>(answered);
                               };
                               return o;
                           }()};
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    // Declared last and so destroyed first, while the service it was built on still exists.
    std::unique_ptr<ProviderContainer> container = testing::serviceContainer(service, prefs, secure);

    void SetUp() override {
        SessionPresence::instance().resetForTests();
        AppRouter::instance().setCurrent(QStringLiteral("/login"), QStringLiteral("/login"));
        signIn();
    }

    AuthService& auth() { return *container->read(authServiceProvider); }
    std::shared_ptr<ApiClient> api() { return container->read(apiClientProvider); }
    std::shared_ptr<ActionsService> actions() { return container->read(actionsServiceProvider); }
    AuthTokenResponse signIn() {
        return run(auth().signIn(QString::fromLatin1(StandInAccount::kEmail),
                                 QString::fromLatin1(StandInAccount::kPassword)));
    }

    // The events the stream sends from now on, read on a connection of its own.
    struct Listener {
        std::thread thread;
        std::mutex mutex;
        std::string received;
        std::atomic<bool> stop{false};
        // Raises the flag before joining: the read callback then ends the transfer at the next
        // data, and the one-second read timeout covers a silent stream. Without the join,
        // destroying a running thread would end the process.
        ~Listener() {
            stop = true;
            if (thread.joinable()) {
                thread.join();
            }
        }
        // Searches everything received so far, so an event from an earlier step also counts as
        // seen.
        bool saw(const std::string& text) {
            return testing::waitUntil([&] {
                std::lock_guard lock(mutex);
                return received.find(text) != std::string::npos;
            });
        }
    };
    std::unique_ptr<Listener> listen() {
        auto l = std::make_unique<Listener>();
        Listener* raw = l.get();
        const int connectionsBefore = account.control().events().connections();
        // The raw pointer stays valid because the Listener joins this thread before its members
        // go.
        l->thread = std::thread([raw, port = service.port()] {
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(1, 0);
            while (!raw->stop) {
                c.Get("/api/v1/me/events/stream", {{"Authorization", "Bearer acc-test"}},
                      [raw](const char* data, size_t n) {
                          std::lock_guard lock(raw->mutex);
                          raw->received.append(data, n);
                          return !raw->stop.load();
                      });
            }
        });
        // Waits for one connection more than before, so that events pushed after listen() returns
        // find a reader.
        EXPECT_TRUE(account.control().events().waitForConnections(connectionsBefore + 1));
        return l;
    }
};

} // namespace velquin::testing
