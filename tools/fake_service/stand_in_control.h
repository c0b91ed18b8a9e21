#pragma once

// The control of a stand-in service, for tests in process and (through
// ControlServer) for people and scripts on loopback. It sits in front of
// every route of the FakeService it is given:
//
//   fake::FakeService service;
//   fake::StandInAccount account(service);       // or any scripted routes
//   fake::ServiceControl& control = account.control();
//
//   control.fail("GET", "/me/jobs", 503);        // every answer a 503 until cleared
//   control.fail("POST", "/me/profile", 500, 1); // only the next one
//   control.delay("GET", "/me/conversations", 2000);
//   control.hold("GET", "/me/subscriptions");    // answers wait ...
//   control.waitForHeld("GET", "/me/subscriptions", 1);
//   control.release("GET", "/me/subscriptions"); // ... until released
//   control.answer("GET", "/me/plans", {.status = 200, .body = {{"plans", Json::array()}}});
//   control.empty("GET", "/*");                  // every list answered empty: a new user
//   control.push("sms_received", {{"from", "+15550100123"}, {"text", "Hi"}});
//   control.clear();                             // every rule gone, held answers released
//
// Paths are the service's ("/api/v1/me/jobs") or relative to its API base
// ("/me/jobs"); ":id" stands for one segment and a trailing "/*" for a whole
// subtree; the method "*" matches any. The latest rule that matches wins.
// Held answers wait on the service's worker threads; they are released by
// release(), clear() and the control's end.

#include "tools/fake_service/fake_service.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace velquin::fake {

struct ControlledAnswer {
    // The status to answer with; none: the route answers as it would
    // (after the delay or the hold).
    std::optional<int> status;
    // The body of that answer; null: a failure body of the service's shape.
    nlohmann::json body = nullptr;
    int delayMs = 0;
    // Wait until release() before answering.
    bool hold = false;
    // How many requests the rule takes; 0: every one until cleared.
    int times = 0;
    // The route's own answer (a success with a JSON body) with every list in
    // it emptied, as a new user's account answers.
    bool emptied = false;
};

// The body with every list in it, at any depth, emptied.
nlohmann::json emptied(const nlohmann::json& body);

class ServiceControl {
public:
    // Installs itself in front of the service's routes (and behind them, for
    // emptied answers) and serves the event stream at "/api/v1/me/events/stream".
    explicit ServiceControl(FakeService& service);
    ~ServiceControl();
    ServiceControl(const ServiceControl&) = delete;
    ServiceControl& operator=(const ServiceControl&) = delete;

    void answer(const std::string& method, const std::string& path, ControlledAnswer answer);
    void fail(const std::string& method, const std::string& path, int status = 500, int times = 0);
    void delay(const std::string& method, const std::string& path, int ms, int times = 0);
    void hold(const std::string& method, const std::string& path, int times = 0);
    void empty(const std::string& method, const std::string& path, int times = 0);
    // Lets every held answer of matching rules go and removes those rules.
    void release(const std::string& method, const std::string& path);
    // How many requests wait on a hold whose rule has this method and path.
    int held(const std::string& method, const std::string& path) const;
    bool waitForHeld(const std::string& method, const std::string& path, int count,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Removes every rule and releases every held answer.
    void clear();

    // Sends one event on the stream, as the service frames it; answers its id.
    std::string push(const std::string& type, const nlohmann::json& data);
    EventStream& events() { return *events_; }

    // "/me/jobs" -> "/api/v1/me/jobs".
    static std::string servicePath(const std::string& path);

    struct State;

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<EventStream> events_;
};

} // namespace velquin::fake
