// The stand-in account as the client meets it: every route the client's
// sources name is answered, state carries from one request to the next, the
// matching events go out on the stream, and the control fails, delays and
// holds answers.
#include "tools/fake_service/stand_in_account.h"
#include "tools/fake_service/stand_in_client_routes.h"
#include "tools/fake_service/stand_in_control_server.h"

#include "core/utils/iso_date_time.h"
#include "tools/testing/json_member.h"

#include <httplib.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

using velquin::testing::jsonMember;

namespace velquin::fake {
namespace {

using Json = nlohmann::json;

class StandInAccountTest : public ::testing::Test {
protected:
    // The order of these members matters: the account is built on the service, and the client
    // needs the service's port. Destruction runs the other way round, so the account goes while
    // its service still exists.
    FakeService service;
    StandInAccount account{service, [] {
                               StandInAccount::Options o;
                               o.contacts = 50;
                               o.tickMs = 0;
                               return o;
                           }()};
    httplib::Client http{"127.0.0.1", service.port()};

    void SetUp() override { http.set_read_timeout(10, 0); }

    // Takes the path as the client's sources write it: "/me/jobs" is requested as
    // "/api/v1/me/jobs". A method other than the four compared here is sent as POST, and a GET
    // drops the body. The result holds no response when the connection fails, so test it before
    // use where that can happen.
    httplib::Result send(const std::string& method, const std::string& path,
                         const Json& body = Json::object()) {
        // The tests use this token without signing in first; a request that carries no token at
        // all is answered with 401.
        const httplib::Headers auth = {{"Authorization", "Bearer acc-test"}};
        const std::string full = ServiceControl::servicePath(path);
        if (method == "GET") {
            return http.Get(full, auth);
        }
        if (method == "DELETE") {
            return http.Delete(full, auth, body.dump(), "application/json");
        }
        if (method == "PUT") {
            return http.Put(full, auth, body.dump(), "application/json");
        }
        if (method == "PATCH") {
            return http.Patch(full, auth, body.dump(), "application/json");
        }
        return http.Post(full, auth, body.dump(), "application/json");
    }
    // Does not look at the status, so a refusal's body comes back like any other. A body that is
    // not JSON gives a discarded value instead of an exception, and a missing response gives null
    // along with a recorded failure.
    Json get(const std::string& path) {
        auto r = send("GET", path);
        EXPECT_TRUE(r) << path;
        return r ? Json::parse(r->body, nullptr, false) : Json();
    }
    // The events the stream sends from now on, read on a connection of its own.
    struct Listener {
        std::thread thread;
        std::mutex mutex;
        std::string received;
        std::atomic<bool> stop{false};
        // The flag has to be set before the join, or the reading loop would never end. The reader
        // notices it at the next data, or when its read times out after a second of silence, so
        // destruction can take about that long.
        ~Listener() {
            stop = true;
            if (thread.joinable()) {
                thread.join();
            }
        }
        // Looks every 20 ms, 250 times with the default limit. It searches everything received
        // since listening began, so a text that arrived before this call counts as well.
        bool saw(const std::string& text, int ms = 5000) {
            for (int waited = 0; waited < ms; waited += 20) {
                {
                    std::lock_guard lock(mutex);
                    if (received.find(text) != std::string::npos) {
                        return true;
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return false;
        }
    };
    std::unique_ptr<Listener> listen() {
        auto l = std::make_unique<Listener>();
        // The thread keeps the plain pointer because the unique_ptr itself is moved out to the
        // caller; the Listener stays at the same heap address. The port is copied so that the
        // thread does not reach into the fixture.
        Listener* raw = l.get();
        const int port = service.port();
        l->thread = std::thread([raw, port] {
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(1, 0);
            // A read that times out ends the Get, and the loop then connects again. What was
            // received before is kept, since the text is only ever appended to.
            while (!raw->stop) {
                c.Get("/api/v1/me/events/stream", {{"Authorization", "Bearer acc-test"}},
                      [raw](const char* data, size_t n) {
                          std::lock_guard lock(raw->mutex);
                          raw->received.append(data, n);
                          return !raw->stop.load();
                      });
            }
        });
        // Returning before the stream is connected would let a test push an event that nobody is
        // listening for yet.
        EXPECT_TRUE(account.control().events().waitForConnections(1));
        return l;
    }
};

TEST_F(StandInAccountTest, EveryRouteOfTheClientIsServed) {
    const auto routes = clientRoutes();
    // Without this lower bound an empty list of routes would pass, because the loop below would
    // have nothing to check.
    ASSERT_GT(routes.size(), 150u) << "the client's sources were not found under " << clientSourceDir();
    std::vector<std::string> unserved;
    for (const auto& [method, pattern] : routes) {
        // A prefix that the code completes ("/me/calls/{}/ai/" + action) or a base.
        // The event stream never ends; the event tests read it.
        if (pattern.back() == '/' || pattern == "/me/events/stream") {
            continue;
        }
        std::string path = pattern;
        // Fills each placeholder with an id that stands for no particular item: "/me/jobs/{}"
        // becomes "/me/jobs/x1". The text put in holds no "{}", so the search runs out and the
        // loop ends.
        for (size_t at; (at = path.find("{}")) != std::string::npos;) {
            path.replace(at, 2, "x1");
        }
        const auto r = send(method, path);
        ASSERT_TRUE(r) << method << " " << path;
        const Json body = Json::parse(r->body, nullptr, false);
        // A body that is not a JSON object leaves the code empty, so such an answer is judged by
        // its status alone. A 404 for the unknown id "x1" passes unless its code is
        // "no_such_route". The fixture sets no far end for calls, which is why a 5xx with
        // "media_unavailable" is accepted.
        const std::string code = body.is_object() ? body.value("code", "") : "";
        // A route that exists may still refuse an id it does not know, or a
        // call it cannot carry; it must not be missing or broken.
        if (code == "no_such_route" || r->status == 405 ||
            (r->status >= 500 && code != "media_unavailable")) {
            unserved.push_back(method + " " + path + " -> " + std::to_string(r->status) + " " +
                               r->body.substr(0, 80));
        }
    }
    EXPECT_EQ(unserved, std::vector<std::string>{});
}

TEST_F(StandInAccountTest, SignInWithTheSampleCredentialsOnly) {
    auto good =
        http.Post("/api/v1/auth/signin",
                  Json{{"email", StandInAccount::kEmail}, {"password", StandInAccount::kPassword}}.dump(),
                  "application/json");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200);
    const Json tokens = Json::parse(good->body);
    EXPECT_EQ(tokens.value("user_id", ""), "u1");
    // rfind with position 0 can match only at the start, so this tests for the prefix "acc-".
    EXPECT_EQ(tokens.value("access_token", "").rfind("acc-", 0), 0u);

    auto bad =
        http.Post("/api/v1/auth/signin", Json{{"email", StandInAccount::kEmail}, {"password", "nope"}}.dump(),
                  "application/json");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 401);
    EXPECT_EQ(Json::parse(bad->body).value("code", ""), "invalid_credentials");

    // Sent through the client directly because send() adds a token to every request.
    auto noToken = http.Get("/api/v1/me/jobs");
    ASSERT_TRUE(noToken);
    EXPECT_EQ(noToken->status, 401) << "the account's data needs a session";
}

TEST_F(StandInAccountTest, StateCarriesAcrossRequests) {
    // A feature consent joins the legal ones in the read shape.
    ASSERT_EQ(send("POST", "/me/profile", {{"consents", {{"biometric", "2026-05-16"}}}})->status, 200);
    const Json consents = get("/me/profile")["consents"];
    // The five legal consents were not in the posted body, so finding them here shows that the
    // post was merged into the stored consents and did not replace them.
    for (const char* id :
         {"terms_of_service", "privacy_policy", "eula", "ai_processing", "age_18_plus", "biometric"}) {
        EXPECT_TRUE(consents.contains(id)) << id;
    }
    // The consent is posted as a bare version string but read back as an object, with the version
    // and the time of acceptance as members.
    EXPECT_EQ(jsonMember(consents, "biometric").value("version", ""), "2026-05-16");
    EXPECT_TRUE(jsonMember(consents, "biometric").value("accepted_at", Json()).is_string());

    // A voice sample marks the recognition as the account's own.
    EXPECT_FALSE(get("/me/profile").value("custom_voice_recognition", true));
    // Only the opening text of a WAV file, without any sound, is enough for the upload to be
    // accepted. It is posted directly because send() can only carry JSON.
    httplib::MultipartFormDataItems form = {{"file", "RIFF....WAVEfmt ", "sample.wav", "audio/wav"}};
    auto upload = http.Post("/api/v1/me/voice-recognition/upload", {{"Authorization", "Bearer acc-1"}}, form);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 200);
    // The default is the opposite of the expected value, here and in the check before the upload,
    // so a missing member fails the test instead of passing unnoticed.
    EXPECT_TRUE(get("/me/profile").value("custom_voice_recognition", false));

    // Readiness is read at the time it is asked, and dated as a service
    // dates its answers: the client ages it by the Date header.
    const auto readiness = send("GET", "/me/workflows/readiness");
    ASSERT_TRUE(readiness);
    const std::string checked = Json::parse(readiness->body).value("checked_at", "");
    char today[16];
    const std::time_t now = std::time(nullptr);
    // The service writes its times in UTC, hence gmtime. The date takes ten characters and a
    // terminator, which fit the buffer of 16.
    std::strftime(today, sizeof today, "%Y-%m-%d", std::gmtime(&now));
    EXPECT_EQ(checked.substr(0, 10), today);
    const std::optional<QDateTime> dated =
        parseHttpDate(QString::fromStdString(readiness->get_header_value("Date")));
    ASSERT_TRUE(dated) << readiness->get_header_value("Date");
    // Compared as text to the second, so the header and "checked_at" must carry the same instant,
    // and "checked_at" must be written in UTC without fractions of a second.
    EXPECT_EQ(dated->toUTC().toString(Qt::ISODate).toStdString(), checked);

    // A contact added is in the book, with the book's version moved on.
    const int version = get("/me/contacts")["version"];
    ASSERT_EQ(send("POST", "/me/contacts", {{"first_name", "Grace"}, {"last_name", "Hopper"}})->status, 201);
    // The limit is far above the 50 sample contacts plus the new one, so the whole book comes on
    // one page and its last entry is the contact just added.
    const Json book = get("/me/contacts?limit=1000");
    EXPECT_EQ(jsonMember(book, "version"), version + 1);
    EXPECT_EQ(jsonMember(book, "contacts").back().value("display_name", ""), "Grace Hopper");

    account.reset();
    EXPECT_FALSE(get("/me/profile")["consents"].contains("biometric")) << "a reset brings the sample back";
}

TEST_F(StandInAccountTest, TheSampleHoldsEveryKindTheScreensShow) {
    std::set<std::string> statuses;
    const Json jobs = get("/me/jobs");
    for (const Json& row : jsonMember(jobs, "jobs")) {
        statuses.insert(row.value("status", ""));
    }
    // The sets must be equal: a status missing from the sample fails, and so does one that is not
    // in this list. How many tasks share a status does not matter.
    EXPECT_EQ(statuses, (std::set<std::string>{"draft", "queued", "scheduled", "in_progress", "paused",
                                               "completed", "partially_completed", "failed", "cancelled"}));
    std::set<std::string> kinds;
    // The kinds are counted on a single page, so the limit has to be large enough for the sample's
    // conversations; a kind left on a later page would be missed.
    const Json conversations = get("/me/conversations?limit=100");
    for (const Json& c : jsonMember(conversations, "items")) {
        kinds.insert(c.value("conversation_type", ""));
    }
    EXPECT_EQ(kinds.size(), 10u) << "one conversation of every kind";
    const Json full = get("/me/inbound-agents/rcp-front");
    for (const char* section : {"business_profile", "persona", "business_hours", "routing", "knowledge_base",
                                "service_catalog", "employees", "calendar_bindings", "tool_selection",
                                "constraints", "escalation_rules", "outcome_wiring"}) {
        EXPECT_TRUE(full.contains(section)) << section;
    }
    // A recording is a real file that the stand-in serves.
    const std::string url = get("/me/conversations/conv-ai").value("RecordingURL", "");
    // The address is absolute. Checking first that it begins with the service's origin makes the
    // substr below leave exactly the path, which the client can request from the same service.
    // That request carries no token, so recordings must be served without one.
    ASSERT_EQ(url.rfind(service.origin(), 0), 0u) << url;
    auto wav = http.Get(url.substr(service.origin().size()));
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->status, 200);
    EXPECT_EQ(wav->body.substr(0, 4), "RIFF");
    EXPECT_GT(wav->body.size(), 16000u * 2);
}

TEST_F(StandInAccountTest, ChangesGoOutAsEvents) {
    // The stream is opened before the first change, because the listener holds only what is sent
    // from then on.
    const auto events = listen();
    // A created task is listed, then moves on tick by tick to its end.
    auto created = send("POST", "/me/jobs",
                        {{"request_id", "0190b2a0-0000-7000-8000-000000000001"},
                         {"mission", {{"objective", "Confirm the delivery"}}},
                         {"targets", Json::array({{{"phone", "+14155550101"}, {"name", "Ada Park"}}})}});
    ASSERT_TRUE(created);
    ASSERT_EQ(created->status, 201);
    const std::string jobId = Json::parse(created->body).value("job_id", "");
    EXPECT_TRUE(events->saw("event: job_status"));
    // The request id chosen by the sender leads back to the same task, so a sender that has only
    // this id can still find the job's id.
    EXPECT_EQ(get("/me/jobs/requests/0190b2a0-0000-7000-8000-000000000001").value("job_id", ""), jobId);
    bool listed = false;
    const Json jobs = get("/me/jobs");
    for (const Json& row : jsonMember(jobs, "jobs")) {
        listed = listed || row.value("job_id", "") == jobId;
    }
    EXPECT_TRUE(listed);
    // Nothing else moves the task in this fixture. Four steps have to be enough to take a new task
    // to "completed".
    for (int i = 0; i < 4; ++i) {
        account.tick();
    }
    EXPECT_EQ(get("/me/jobs/" + jobId).value("status", ""), "completed");
    EXPECT_TRUE(events->saw("event: call_ended"));

    // A text sent is answered by its peer on the next tick.
    ASSERT_EQ(send("POST", "/me/sms", {{"to", "+14155550123"}, {"from", "+14155550100"}, {"body", "Hello"}})
                  ->status,
              200);
    EXPECT_TRUE(events->saw("event: sms_sent"));
    account.tick();
    EXPECT_TRUE(events->saw("event: sms_received"));
    // The conversation just written to must stand first in the list, with the peer's reply as its
    // last message and not the "Hello" that was sent.
    EXPECT_EQ(get("/me/sms")["conversations"][0].value("last_message", ""), "Got it, thanks!");

    // Any event of the stream can be pushed by hand, or over the control
    // with the account's own sample of it.
    account.control().push("device_removed", {{"device_id", "phone-ada"}});
    EXPECT_TRUE(events->saw("event: device_removed"));
    EXPECT_TRUE(events->saw(R"("device_id":"phone-ada")"));
    ControlServer server(account, service);
    httplib::Client c("127.0.0.1", server.port());
    // Each post gives a type and no data, so the control has to fill in the account's sample
    // payload for it.
    for (const std::string& type : StandInAccount::eventTypes()) {
        ASSERT_TRUE(c.Post("/control/events", Json{{"type", type}}.dump(), "application/json")) << type;
        // The line break closes the name, so a longer event type that begins with the same letters
        // cannot match.
        EXPECT_TRUE(events->saw("event: " + type + "\n")) << type;
    }
    EXPECT_TRUE(events->saw(R"("text":"Running 5 minutes late")")) << "the sample text of sms_received";
}

// The AI asked into a live call joins it and the call's phase says so; taken
// out, the phase goes back to the owner alone.
TEST_F(StandInAccountTest, TheAiAskedIntoACallMovesTheCallsPhase) {
    const auto events = listen();
    // The test sets up no call beforehand; the id in the path is enough for both routes to answer
    // 200.
    ASSERT_EQ(send("POST", "/me/calls/call-7/ai/add", Json::object())->status, 200);
    EXPECT_TRUE(events->saw("event: ai_added_to_call"));
    // This matches the serialized text exactly: no spaces, and "call_id" before "phase" because
    // nlohmann's default object sorts its keys. A member added to this payload would break the
    // match.
    EXPECT_TRUE(events->saw(R"({"call_id":"call-7","phase":"owner+ai"})"));
    ASSERT_EQ(send("POST", "/me/calls/call-7/ai/drop", Json::object())->status, 200);
    EXPECT_TRUE(events->saw(R"({"call_id":"call-7","phase":"owner"})"));
    EXPECT_TRUE(events->saw("event: ai_dropped_from_call"));
}

TEST_F(StandInAccountTest, TheControlFailsDelaysAndHoldsAnswers) {
    ServiceControl& control = account.control();
    // The last argument is the number of requests the rule applies to: the first GET gets 503, and
    // the second reaches the account's own answer again.
    control.fail("GET", "/me/jobs", 503, 1);
    EXPECT_EQ(send("GET", "/me/jobs")->status, 503);
    EXPECT_EQ(send("GET", "/me/jobs")->status, 200) << "a counted rule ends";

    // This rule has no count, so it stays in force until clear() removes it; the account's real
    // plans then show again.
    control.answer("GET", "/me/plans", {.status = 200, .body = {{"plans", Json::array()}}});
    EXPECT_EQ(get("/me/plans"), (Json{{"plans", Json::array()}}));
    control.clear();
    EXPECT_FALSE(get("/me/plans")["plans"].empty());

    control.hold("GET", "/me/subscriptions");
    // The held request blocks its caller, so it runs on another thread and with a client of its
    // own, leaving the fixture's client free for the request made meanwhile.
    auto held = std::async(std::launch::async, [this] {
        httplib::Client c("127.0.0.1", service.port());
        return c.Get("/api/v1/me/subscriptions", {{"Authorization", "Bearer acc-1"}})->status;
    });
    // Waiting until the request is known to be held makes the next check meaningful: the 200 ms
    // then pass with the request at the service, not still on its way.
    ASSERT_TRUE(control.waitForHeld("GET", "/me/subscriptions", 1));
    EXPECT_EQ(held.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_EQ(send("GET", "/me/plans")->status, 200) << "other routes answer meanwhile";
    control.release("GET", "/me/subscriptions");
    EXPECT_EQ(held.get(), 200);

    // Over HTTP, as a script drives it.
    ControlServer server(account, service);
    httplib::Client c("127.0.0.1", server.port());
    // Sets the same kind of rule as fail() does, but through the control's own port. The DELETE
    // below takes it away again.
    auto set =
        c.Post("/control/answers", Json{{"method", "GET"}, {"path", "/me/devices"}, {"status", 500}}.dump(),
               "application/json");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    EXPECT_EQ(send("GET", "/me/devices")->status, 500);
    ASSERT_TRUE(c.Delete("/control/answers"));
    EXPECT_EQ(send("GET", "/me/devices")->status, 200);
}

// A new user's account: the routes answer as they do, with every list empty,
// at any depth; what a later rule lets through answers in full.
TEST_F(StandInAccountTest, TheControlEmptiesTheListsOfAnswers) {
    ServiceControl& control = account.control();
    const Json full = get("/me/contacts");
    ASSERT_FALSE(jsonMember(full, "contacts").empty());
    control.empty("GET", "/*");
    // The order counts: this later rule for one path wins over the wildcard before it. It sets no
    // answer of its own, so the profile comes through with its lists intact.
    control.answer("GET", "/me/profile", {});
    const Json none = get("/me/contacts");
    EXPECT_EQ(jsonMember(none, "contacts"), Json::array());
    EXPECT_EQ(jsonMember(none, "version"), jsonMember(full, "version")) << "the other members stay";
    const Json agent = get("/me/inbound-agents/rcp-front");
    EXPECT_EQ(agent.value("agent_id", ""), "rcp-front");
    // Shows that emptying reaches arrays inside nested objects, not just those at the top of the
    // answer.
    EXPECT_EQ(jsonMember(jsonMember(agent, "routing"), "whitelist_phones"), Json::array());
    EXPECT_FALSE(get("/me/profile")["preferred_capabilities"].empty());
    EXPECT_EQ(send("GET", "/me/jobs/nope")->status, 404) << "a refusal is left as it is";
    control.clear();
    // The book equals the copy taken at the start, so the rule changed only what was sent and not
    // the account's state.
    EXPECT_EQ(get("/me/contacts")["contacts"], jsonMember(full, "contacts"));

    control.empty("GET", "/me/jobs", 1);
    EXPECT_EQ(get("/me/jobs")["jobs"], Json::array());
    EXPECT_FALSE(get("/me/jobs")["jobs"].empty()) << "a counted rule ends";

    ControlServer server(account, service);
    httplib::Client c("127.0.0.1", server.port());
    ASSERT_TRUE(c.Post("/control/answers",
                       Json{{"method", "GET"}, {"path", "/me/sms"}, {"emptied", true}}.dump(),
                       "application/json"));
    EXPECT_EQ(get("/me/sms")["conversations"], Json::array());
}

// What the account answers is named in its sample texts (tests tell the
// account's data from the client's own words by them), and a request it has
// no route for is kept.
TEST_F(StandInAccountTest, TheSampleNamesItsTextsAndTheRequestsItCannotAnswer) {
    const std::set<std::string> texts = account.sampleTexts();
    std::vector<std::string> unnamed;
    for (const char* path :
         {"/me/profile", "/me/sms", "/me/ai-models", "/me/contacts", "/me/inbound-agents", "/me/actions"}) {
        // A list of values still to visit replaces recursion. Objects hand on their member values
        // but not their keys, so keys are not compared with the sample texts; numbers, booleans
        // and nulls are passed over.
        std::vector<Json> todo{get(path)};
        while (!todo.empty()) {
            // The value is moved out before pop_back destroys its slot. Its children can then be
            // appended safely, since they are copied from this local and not from the vector being
            // grown.
            const Json j = std::move(todo.back());
            todo.pop_back();
            if (j.is_string() && !texts.contains(j.get<std::string>())) {
                unnamed.push_back(std::string(path) + ": " + j.get<std::string>());
            } else if (j.is_structured()) {
                todo.insert(todo.end(), j.begin(), j.end());
            }
        }
    }
    EXPECT_EQ(unnamed, std::vector<std::string>{});

    // Also shows that the six paths read above had routes, since a request without one would be
    // listed here.
    EXPECT_EQ(account.unanswered(), std::vector<std::string>{});
    EXPECT_EQ(send("GET", "/me/nowhere")->status, 404);
    EXPECT_EQ(account.unanswered(), std::vector<std::string>{"GET /api/v1/me/nowhere"});
    account.reset();
    EXPECT_EQ(account.unanswered(), std::vector<std::string>{});
}

// An account that ends while a request is under way on one of its routes
// lets that request finish first, and the service answers nothing after.
// A call rings the client's own install, the one that signed in or
// registered last: the client shows no ring meant for another device.
TEST(StandInRingTest, ACallRingsTheInstallThatSignedInOrRegistered) {
    // The base class throws from offer() and acceptAnswer(), so a far end that can ring must
    // override both. The fixed SDP text is enough here because no media is exchanged.
    struct Offering final : CallFarEnd {
        std::string answer(const std::string&) override { return "v=0\r\n"; }
        void addCandidate(unsigned, const std::string&) override {}
        std::vector<Candidate> candidates() override { return {}; }
        std::string offer() override { return "v=0\r\n"; }
        void acceptAnswer(const std::string&) override {}
    };
    FakeService service;
    StandInAccount account(service, [] {
        StandInAccount::Options o;
        o.contacts = 0;
        o.tickMs = 0;
        o.farEnd = [] { return std::make_unique<Offering>(); };
        return o;
    }());
    httplib::Client http("127.0.0.1", service.port());
    http.set_read_timeout(5, 0);
    const httplib::Headers auth = {{"Authorization", "Bearer acc-test"}};
    // The stream as the client reads it.
    std::mutex mutex;
    std::string received;
    std::atomic<bool> stop{false};
    std::thread reader([&, port = service.port()] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(1, 0);
        while (!stop) {
            c.Get("/api/v1/me/events/stream", auth, [&](const char* data, size_t n) {
                std::lock_guard lock(mutex);
                received.append(data, n);
                return !stop.load();
            });
        }
    });
    // Declared after the thread and the data it uses, so it runs before they are destroyed on
    // every way out, a failed ASSERT included. A std::thread destroyed while still joinable would
    // end the program.
    const auto joined = qScopeGuard([&] {
        stop = true;
        reader.join();
    });
    ASSERT_TRUE(account.control().events().waitForConnections(1));
    // The device the offer of that call names.
    const auto rungDevice = [&](const std::string& callId) -> std::string {
        for (int waited = 0; waited < 5000; waited += 20) {
            {
                std::lock_guard lock(mutex);
                const size_t call = received.find(callId);
                // The line is parsed only once its closing line break has arrived, because the
                // stream may deliver an event in pieces. While the id is not there yet, end stays
                // npos and the loop waits on.
                const size_t end = call == std::string::npos ? call : received.find('\n', call);
                if (end != std::string::npos) {
                    // Steps back from the id to the start of its data line; 6 is the length of
                    // "data: ". From 'data: {...}' and its line break, just the JSON between them
                    // is parsed.
                    const size_t at = received.rfind("data: ", call) + 6;
                    const Json event = Json::parse(received.substr(at, end - at), nullptr, false);
                    return event.is_object() ? jsonMember(event, "data").value("device_id", "") : "";
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Differs from the empty string returned for an event without a device id, so a failed
        // comparison tells whether the offer never came or came without naming a device.
        return "(no offer)";
    };
    const auto signedIn = http.Post("/api/v1/auth/signin",
                                    Json{{"email", StandInAccount::kEmail},
                                         {"password", StandInAccount::kPassword},
                                         {"device_id", "install-a"},
                                         {"platform", "windows"}}
                                        .dump(),
                                    "application/json");
    ASSERT_TRUE(signedIn && signedIn->status == 200);
    EXPECT_EQ(rungDevice(account.ring()), "install-a");
    // Registers with the plain test token, not the one the sign-in returned; the later ring must
    // still go to "install-b", the install named last.
    const auto registered =
        http.Put("/api/v1/me/device", auth, Json{{"device_id", "install-b"}, {"platform", "windows"}}.dump(),
                 "application/json");
    ASSERT_TRUE(registered && registered->status == 200);
    EXPECT_EQ(rungDevice(account.ring()), "install-b");
}

TEST(StandInAccountEndTest, ARequestUnderWayFinishesBeforeTheAccountGoes) {
    FakeService service;
    // Held by pointer so that the test can destroy the account while the service lives on.
    auto account = std::make_unique<StandInAccount>(service, [] {
        StandInAccount::Options o;
        o.contacts = 5;
        o.tickMs = 0;
        return o;
    }());
    // The delay keeps the request open for 400 ms, long enough for the account to be destroyed in
    // the middle of it.
    account->control().delay("GET", "/me/devices", 400);
    auto pending = std::async(std::launch::async, [&service] {
        httplib::Client http("127.0.0.1", service.port());
        http.set_read_timeout(10, 0);
        const auto result =
            http.Get(ServiceControl::servicePath("/me/devices"), {{"Authorization", "Bearer acc-test"}});
        return result ? result->status : -1;
    });
    // Waits up to 5 seconds (500 times 10 ms) for the service to record the request. Otherwise the
    // account could be gone before the request arrived.
    for (int i = 0; i < 500 && service.requests().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(service.requests().empty());
    // This is the unique_ptr's reset, which destroys the account; it is not StandInAccount::reset,
    // which would bring the sample back.
    account.reset();
    EXPECT_EQ(pending.get(), 200);

    httplib::Client after("127.0.0.1", service.port());
    after.set_connection_timeout(1, 0);
    // Expects no response at all, not an error status: once the account has gone, the service no
    // longer answers. The timeout of one second limits the attempt to connect.
    EXPECT_FALSE(after.Get(ServiceControl::servicePath("/me/devices")));
}

} // namespace
} // namespace velquin::fake
