#pragma once

// Inside the stand-in account: the state document, the route helper that
// every area's routes go through, and the areas' installers.

#include "tools/fake_service/stand_in_account.h"
#include "tools/testing/integrations_stand_in.h"
#include "tools/testing/json_member.h"
#include "tools/testing/security_stand_in.h"
#include "tools/testing/settings_stand_in.h"
#include "tools/testing/sms_stand_in.h"
#include "tools/testing/voice_stand_in.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>

namespace velquin::fake {

using Json = nlohmann::json;
using testing::jsonMember;

// How long a deleted account can still be restored.
inline constexpr std::time_t kDeletionGraceSeconds = 7 * 86400;

// The category the feeds give the call tasks.
inline constexpr const char* kJobCategory = "Call tasks";

// Times of the sample, as the service writes them.
std::string isoTime(std::time_t at);
// An HTTP Date header's value (RFC 9110 IMF-fixdate).
std::string httpDate(std::time_t at);
std::string isoDate(std::time_t at);
// A fresh lower-case UUID version 7 stamped with `at`: the service's ids of
// purchases, releases, quotes and change attempts.
std::string uuidV7(std::time_t at);

// A call task's "aggregate_results" as its recipients stand: their counts by
// state, outcomes, collected data, call times and costs.
Json jobAggregate(const Json& job);

// The sample account's data at `now`: one object whose members are the parts
// that StandInAccount::state names. `origin` is the stand-in's own address
// (its recordings and greetings are served there).
Json sampleAccount(std::time_t now, const std::string& origin, int contacts);
// One short recording, a real WAV of speech-like tones.
std::string sampleRecordingWav(int seconds);

struct StandInAccount::Impl {
    using Route = std::function<ScriptedResponse(const RecordedRequest&, Json& db)>;

    Impl(FakeService& service, Options options);
    ~Impl();

    FakeService& service;
    Options options;
    ServiceControl control;
    std::string origin;
    std::time_t madeAt = 0;
    // The account's clock less the real one; the control moves it on while
    // other threads read the clock.
    std::atomic<std::time_t> clockOffset{0};

    // Guards db and every per-area stand-in's state that the routes touch
    // together; a route runs under it.
    mutable std::recursive_mutex mutex;
    Json db;
    int serial = 0;
    mutable std::mutex unansweredMutex;
    std::vector<std::string> unanswered;

    // The per-area stand-ins the tests use alone; here they share the profile.
    std::unique_ptr<testing::SettingsStandIn> settings;
    std::unique_ptr<testing::SecurityStandIn> security;
    std::unique_ptr<testing::IntegrationsStandIn> integrations;
    std::unique_ptr<testing::SmsStandIn> sms;
    std::unique_ptr<testing::VoiceStandIn> voice;
    // The data exports' archives, by export id; uploaded pictures by file name.
    std::map<std::string, std::string> exports;
    std::map<std::string, std::string> avatars;
    // The far ends of the calls under way, by call id.
    std::map<std::string, std::shared_ptr<CallFarEnd>> calls;

    std::thread ticker;
    // The calls' signalling after their answers.
    std::vector<std::thread> callThreads;
    std::mutex tickMutex;
    std::condition_variable tickCv;
    bool stopping = false;

    // A route of the API ("/me/jobs/:id") whose answer is computed under the
    // lock, after the access token is checked.
    void route(const std::string& method, const std::string& path, Route fn, bool signedIn = true);
    // The same without the token check (sign-in, password reset, ...).
    void publicRoute(const std::string& method, const std::string& path, Route fn) {
        route(method, path, std::move(fn), false);
    }
    void push(const std::string& type, const Json& data) { control.push(type, data); }
    // Takes what a use cost from the wallet, as the service settles it: the
    // wallet's credits and revision move and the use joins the history.
    void charge(Json& db, long long credits, const std::string& conversationType,
                const std::string& description);
    // An id no earlier run or reset of the account gave out, and none of the
    // sample's: "<prefix>-" and 16 random hex digits.
    static std::string randomToken(const std::string& prefix);
    std::string nextId(const std::string& prefix) { return randomToken(prefix); }
    // A sign-in's tokens, with the account's scheduled deletion when there is one.
    Json sessionTokens();
    std::time_t clockNow() const { return std::time(nullptr) + clockOffset; }
    std::string now() const { return isoTime(clockNow()); }

    void load();
    void install();
    void tick();
    // Moves the account's clock on and applies what the time passing does,
    // with the events the service pushes for it; answers the new time.
    std::string advanceClock(std::time_t seconds);
    // What the time passing does, at the account's now, under the lock: the
    // scheduled releases that lapse into retained numbers (true when one
    // did), and the plans' scheduled changes that take effect (each pushed)
    // and paid periods that renew; the groups changed join `changed`.
    bool lapseDueReleases(Json& db);
    // Documents in review whose review time passed are approved (or
    // declined, as the account was told); true when one was.
    bool reviewDueDocuments(Json& db);
    void applyDuePlanChanges(Json& db, std::set<std::string>& changed);

    // The areas.
    void installAuth();
    void installProfile();
    void installJobs();
    void installBuild();
    void installActivity();
    void installPhone();
    void installNumbersAndPlans();
    void installNumbers();
    void installSettings();
    void installCalls();
    std::string ring(const std::string& from, const std::string& name);
    // A connected call that the profile records automatically ("inbound" or
    // "outbound") is recorded from the start, and the stream says so.
    void recordIfAutomatic(const std::string& callId, const std::string& direction);
    // Replies to the texts sent since the last tick.
    void deliverReplies();
};

// A segment of a request path after its API base: in "/api/v1/me/jobs/j1", 1 is "me" and 3 is "j1".
std::string segment(const RecordedRequest& r, size_t index);
ScriptedResponse ok(const Json& body = Json::object());
ScriptedResponse refusal(int status, const std::string& code, const std::string& error);
// The element of an array whose member `key` is `id`, or null.
Json* findBy(Json& list, const std::string& key, const std::string& id);
bool eraseBy(Json& list, const std::string& key, const std::string& id);
// A change as the service applies it: every member of `changes` into `into`,
// but those named fixed (ids, and what other routes own).
void merge(Json& into, const Json& changes, std::initializer_list<const char*> fixed = {});
// A page of a list by an offset cursor: {"<itemsKey>": [...], "<cursorKey>": "n" or absent}.
Json page(const Json& list, const RecordedRequest& r, const std::string& itemsKey,
          const std::string& cursorKey, int defaultLimit);

} // namespace velquin::fake
