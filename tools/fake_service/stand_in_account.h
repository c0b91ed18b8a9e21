#pragma once

// One whole sample account on a stand-in service: every route the client
// calls, answered with state as the service keeps it, and the events the
// service pushes on "/me/events/stream" when that state changes. Tests
// install it in process; `velquin-fake-service` (its default mode) serves it
// as a program.
//
//   fake::FakeService service;
//   fake::StandInAccount account(service);
//   // sign in with StandInAccount::kEmail / kPassword
//   account.control().fail("GET", "/me/jobs", 503);   // see stand_in_control.h
//   account.reset();                                   // the sample again
//
// Dates of the sample lie around the time the account was made (or reset),
// so that lists read as recent and readiness is always current.

#include "tools/fake_service/fake_service.h"
#include "tools/fake_service/stand_in_control.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace velquin::fake {

// The service's media side of one call: it answers the client's offer and
// hands out its own ICE candidates. Its calls may block for a bounded time.
class CallFarEnd {
public:
    struct Candidate {
        unsigned mline = 0;
        std::string line;
    };
    virtual ~CallFarEnd() = default;
    // The answer SDP to the client's offer; throws std::runtime_error.
    virtual std::string answer(const std::string& offer) = 0;
    virtual void addCandidate(unsigned mline, const std::string& line) = 0;
    // Its candidates once gathered (waits a bounded time).
    virtual std::vector<Candidate> candidates() = 0;
    // A call to the client: its own offer SDP, then the client's answer.
    // A far end that only answers throws std::runtime_error.
    virtual std::string offer() { throw std::runtime_error("this far end only answers calls"); }
    virtual void acceptAnswer(const std::string& answer) {
        (void)answer;
        throw std::runtime_error("this far end only answers calls");
    }
    // It goes away at once without a word, as a process that ended or a
    // network that went; the call's client hears nothing from it again.
    virtual void vanish() {}
};
using CallFarEndFactory = std::function<std::unique_ptr<CallFarEnd>()>;

class StandInAccount {
public:
    static constexpr const char* kEmail = "ada@example.com";
    static constexpr const char* kPassword = "Velquin-sample-1";
    static constexpr const char* kUserId = "u-ada";

    struct Options {
        // Contacts in the address book (a few thousand, as a busy account has).
        int contacts = 2500;
        // Answers the calls ("/me/webrtc/calls"); without one a call is refused
        // as the service refuses one it cannot carry.
        CallFarEndFactory farEnd;
        // How often running call tasks move on (milliseconds); 0: only when told.
        int tickMs = 3000;
        // The sample sign-in's password (a test may sign in with its own).
        std::string password = kPassword;
        // The account's "now" when it is made (seconds since the epoch), for
        // a client whose clock is set; 0: the real time. Its clock runs on
        // from there, and the sample is dated around it.
        std::time_t startsAt = 0;
    };

    explicit StandInAccount(FakeService& service);
    StandInAccount(FakeService& service, Options options);
    ~StandInAccount();
    StandInAccount(const StandInAccount&) = delete;
    StandInAccount& operator=(const StandInAccount&) = delete;

    ServiceControl& control();
    // The sample again: every change, rule and held answer gone.
    void reset();
    // Moves every running call task one step on, with its events.
    void tick();
    // Moves the account's clock on by `seconds` (more than 0): scheduled
    // releases and plan changes whose time came take effect, paid periods
    // renew and call tasks due start, with the events the service pushes.
    // Documents sent for review are reviewed two days after they were sent,
    // once the clock passes that time. Answers the account's new time.
    std::string advanceClock(long long seconds);
    // How the reviews still to come end: "approved" (as at first) or
    // "declined"; throws std::invalid_argument for anything else.
    void reviewDocumentsAs(const std::string& outcome);
    // A call from `from` to the client: the far end's offer, pushed as the
    // service pushes an incoming call ("webrtc_offer"); answers the call's id.
    // Throws std::runtime_error without a far end that places calls.
    std::string ring(const std::string& from = "+14155550177",
                     const std::string& name = "Charles Wheatstone");
    // The far end of that call (or of a call the client placed) goes away
    // without a word; false for a call it does not know.
    bool dropFarEnd(const std::string& callId);

    // A payload of the service's shape for an event of the stream, about the
    // sample's own items (an unknown type gets an empty one): what the
    // control pushes when it is given a type alone.
    static nlohmann::json sampleEvent(const std::string& type);
    // The tool server catalogue of the sample ("categories", "providers").
    static nlohmann::json sampleToolCatalog();
    // The event types the stream carries.
    static std::vector<std::string> eventTypes();

    // The state behind the routes, for tests: a copy of one part of it
    // ("profile", "jobs", "contacts", ...), and a change under the account's
    // lock.
    nlohmann::json state(const std::string& part) const;
    void change(const std::function<void(nlohmann::json& state)>& edit);
    // Every text the sample's answers carry (names, titles, messages, ...).
    std::set<std::string> sampleTexts() const;
    // Requests that found no route ("GET /api/v1/..."), since the account
    // was made or reset.
    std::vector<std::string> unanswered() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace velquin::fake
