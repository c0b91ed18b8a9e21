// Calls to the stand-in account: the client's media call service on
// GStreamer places a keypad call, a call task's and a receptionist's test
// call and an AI call; the account's far end answers each, its candidates
// come over the account's event stream, and the call connects and carries
// audio both ways. Runs in a network namespace of its own (see
// cmake/areas/stand_in.cmake).
#include "core/api/api_client.h"
#include "core/api/api_path.h"
#include "core/auth/auth_tokens.h"
#include "core/calling/gst_call_harness_test_support.h"
#include "core/calling/media_engine.h"
#include "tools/fake_service/stand_in_account.h"
#include "tools/fake_service/stand_in_far_end.h"
#include "tools/testing/test_support.h"

#include <httplib.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velquin {
namespace {

using namespace velquin::testing;

// The far ends the account makes, as the test can still see them.
struct Watched final : fake::CallFarEnd {
    explicit Watched(std::unique_ptr<fake::CallFarEnd> inner, std::atomic<int>* made)
        : inner_(std::move(inner)) {
        ++*made;
    }
    std::string answer(const std::string& offer) override { return inner_->answer(offer); }
    void addCandidate(unsigned mline, const std::string& line) override { inner_->addCandidate(mline, line); }
    std::vector<Candidate> candidates() override { return inner_->candidates(); }
    std::string offer() override { return inner_->offer(); }
    void acceptAnswer(const std::string& answer) override { inner_->acceptAnswer(answer); }
    std::unique_ptr<fake::CallFarEnd> inner_;
};

class StandInCallTest : public ::testing::Test, protected TwoPeerCall {
protected:
    explicit StandInCallTest(GstMediaEngineOptions client = clientAudio()) : TwoPeerCall(std::move(client)) {}

    std::atomic<int> farEnds{0};
    std::unique_ptr<fake::StandInAccount> account;
    std::thread reader;
    std::atomic<bool> stop{false};

    void SetUp() override {
        // Signed in to the account.
        secure->values.insert(auth_keys::token, QStringLiteral("acc-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
        fake::StandInAccount::Options options;
        options.contacts = 10;
        options.tickMs = 0;
        options.farEnd = [this, make = fake::gstCallFarEnds()] {
            return std::make_unique<Watched>(make(), &farEnds);
        };
        account = std::make_unique<fake::StandInAccount>(service, options);
        // The account's events reach the client's dispatcher as its stream would hand them.
        reader = std::thread([this, port = service.port()] {
            httplib::Client c("127.0.0.1", port);
            c.set_read_timeout(1, 0);
            std::string pending;
            while (!stop) {
                c.Get("/api/v1/me/events/stream", {{"Authorization", "Bearer acc-1"}},
                      [this, &pending](const char* data, size_t n) {
                          pending.append(data, n);
                          for (size_t end; (end = pending.find("\n\n")) != std::string::npos;) {
                              deliver(pending.substr(0, end));
                              pending.erase(0, end + 2);
                          }
                          return !stop.load();
                      });
            }
        });
        ASSERT_TRUE(account->control().events().waitForConnections(1));
    }
    void TearDown() override {
        run(media->hangup());
        stop = true;
        reader.join();
        account.reset();
    }
    // The row of an ended call once it heads the account's recents; null
    // when it never does.
    Json recordedCall(const std::string& callId) {
        Json row;
        waitUntil([&] {
            const Json recents = account->state("recents");
            if (recents.empty() || recents[0].value("call_session_id", "") != "cs-" + callId)
                return false;
            row = recents[0];
            return true;
        });
        return row;
    }
    void deliver(const std::string& frame) {
        QString type, id, data;
        for (const QString& line : QString::fromStdString(frame).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("event: ")))
                type = line.mid(7);
            else if (line.startsWith(QLatin1String("id: ")))
                id = line.mid(4);
            else if (line.startsWith(QLatin1String("data: ")))
                data = line.mid(6);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, type, id, data = data.toUtf8()] { dispatcher.dispatchEvent(type, id, data); },
            Qt::QueuedConnection);
    }
    bool clientHears() {
        return waitUntil([&] { return levels.speakerLevel > kSpeaking; }, kCaseMs);
    }
};

TEST_F(StandInCallTest, KeypadTestReceptionistAndAiCallsConnectAndCarryAudio) {
    const struct {
        const char* name;
        QString destination;
        std::optional<QString> callerId;
        std::optional<Json> jobTest;
        std::optional<QString> receptionist;
    } calls[] = {
        {"a call from the keypad", QStringLiteral("+14155550188"), QStringLiteral("+14155550100"),
         std::nullopt, std::nullopt},
        {"a call task's test call", QStringLiteral("+14155550101"), QStringLiteral("+14155550100"),
         Json{{"job_id", "job-draft"}, {"target_index", 0}}, std::nullopt},
        {"a receptionist's test call", QStringLiteral("inbound_agent_test"), std::nullopt, std::nullopt,
         QStringLiteral("rcp-front")},
        {"an AI call", QStringLiteral("ai"), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.name);
        const QString callId =
            run(media->startCall(call.destination, call.callerId, call.receptionist, call.jobTest));
        EXPECT_FALSE(callId.isEmpty());
        ASSERT_TRUE(connectedWithin(kCaseMs)) << "connected over the account's far end";
        EXPECT_TRUE(clientHears()) << "the far end's voice reaches the speaker";
        EXPECT_GT(levels.micLevel, kSpeaking) << "the microphone goes out";
        run(media->hangup());
        EXPECT_EQ(service.count("POST", kWebRTCCalls + "/" + callId.toStdString() + "/hangup"), 1);
        // The ended call heads the recents.
        EXPECT_FALSE(recordedCall(callId.toStdString()).is_null());
    }
    EXPECT_EQ(farEnds, 4) << "a far end of its own for each call";
}

// The account rings the client: the far end's offer comes with the pushed
// event and from the offer route, the client answers, the far end's
// candidates follow, and the call carries audio both ways.
TEST_F(StandInCallTest, AnIncomingCallIsAnsweredAndCarriesAudio) {
    const std::string callId = account->ring("+14155550177", "Charles Wheatstone");
    const Json incoming = account->state("incoming_calls").value(callId, Json::object());
    const QString offer = QString::fromStdString(incoming.value("sdp", ""));
    ASSERT_FALSE(offer.isEmpty());
    run(media->answerIncomingCall(QString::fromStdString(callId), Json::array(), offer));
    EXPECT_EQ(service.count("GET", kWebRTCCalls + "/" + callId + "/offer"), 1) << "the budget was read";
    EXPECT_EQ(service.count("POST", kWebRTCCalls + "/" + callId + "/answer"), 1);
    ASSERT_TRUE(connectedWithin(kCaseMs)) << "connected over the account's far end";
    EXPECT_TRUE(clientHears()) << "the caller's voice reaches the speaker";
    EXPECT_GT(levels.micLevel, kSpeaking) << "the microphone goes out";
    run(media->hangup());
    EXPECT_TRUE(waitUntil([&] {
        const Json recents = account->state("recents");
        return !recents.empty() && recents[0].value("direction", "") == "inbound" &&
               recents[0].value("from_phone", "") == "+14155550177";
    })) << "the answered call heads the recents as an incoming one";
    EXPECT_EQ(farEnds, 1);
}

// The sample profile records outgoing calls automatically: once the callee
// picks up the service records, and pausing it is then possible.
TEST_F(StandInCallTest, AnOutgoingCallIsRecordedFromTheStartWhereTheProfileSaysSo) {
    const QString callId = run(media->startCall(QStringLiteral("+14155550188"),
                                                QStringLiteral("+14155550100"), std::nullopt, std::nullopt));
    ASSERT_TRUE(connectedWithin(kCaseMs));
    EXPECT_TRUE(waitUntil([&] {
        return account->state("recordings").value(callId.toStdString(), "") == "recording";
    })) << "recorded once the callee picked up";
    httplib::Client c("127.0.0.1", service.port());
    const auto paused = c.Post("/api/v1/call/record-pause", {{"Authorization", "Bearer acc-1"}},
                               Json{{"callSid", callId.toStdString()}}.dump(), "application/json");
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->status, 200) << paused->body;
}

// An incoming call hung up before the service took an answer: the caller's
// call heads the recents, not a call of no one since 1970. One the client
// read to answer (its answer failed) is a failed call; one declined unread
// is missed.
TEST_F(StandInCallTest, AnIncomingCallHungUpUnansweredIsListedAsWhatBecameOfIt) {
    const struct {
        const char* name;
        bool answered;
        const char* status;
    } cases[] = {
        {"answered, the answer refused", true, "failed"},
        {"declined", false, "missed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string callId = account->ring("+14155550188", "Ada Byron");
        if (c.answered) {
            const Json incoming = account->state("incoming_calls").value(callId, Json::object());
            account->control().fail("POST", "/me/webrtc/calls/:id/answer", 500, 1);
            EXPECT_ANY_THROW(
                run(media->answerIncomingCall(QString::fromStdString(callId), Json::array(),
                                              QString::fromStdString(incoming.value("sdp", "")))));
            run(media->hangup());
        } else {
            // As a second call is declined: the hang-up alone.
            http::Request hangup;
            hangup.method = QStringLiteral("POST");
            hangup.path = apiPath(u"/me/webrtc/calls/{}/hangup", QString::fromStdString(callId));
            run(container->read(apiClientProvider)->httpClient().fetch(std::move(hangup)));
        }
        const Json row = recordedCall(callId);
        ASSERT_FALSE(row.is_null()) << "the hang-up is recorded";
        EXPECT_EQ(row.value("from_phone", ""), "+14155550188");
        EXPECT_EQ(row.value("direction", ""), "inbound");
        EXPECT_EQ(row.value("conversation_type", ""), "inbound_call");
        EXPECT_EQ(row.value("status", ""), c.status);
        EXPECT_EQ(row.value("duration_seconds", -1), 0);
    }
}

// No sound server: neither the microphone nor the speaker opens.
class StandInNoSoundServerTest : public StandInCallTest {
protected:
    StandInNoSoundServerTest() : StandInCallTest(withoutSoundServer()) {}
    static GstMediaEngineOptions withoutSoundServer() {
        GstMediaEngineOptions options = clientAudio();
        const QString server = QStringLiteral(" server=unix:/nonexistent/velquin-pulse");
        options.microphone = QStringLiteral("pulsesrc") + server;
        options.playback = QStringLiteral("pulsesink") + server;
        return options;
    }
};

// Accept pressed with no sound server: the user hears the answer failed, and
// the recents list the call the user took up as a failed one, not as missed.
TEST_F(StandInNoSoundServerTest, AnAcceptThatCannotOpenTheAudioIsListedAsAFailedCall) {
    startCallingEngine();
    const std::string callId = account->ring("+14155550177", "Charles Wheatstone");
    const Json incoming = account->state("incoming_calls").value(callId, Json::object());
    voip->handleIncomingWebRTCOffer({.callId = QString::fromStdString(callId),
                                     .callerNumber = QStringLiteral("+14155550177"),
                                     .sdp = QString::fromStdString(incoming.value("sdp", ""))});
    ASSERT_EQ(voip->state().status, VoIPCallStatus::ringing);
    run(voip->answerCall());
    EXPECT_EQ(voip->state().status, VoIPCallStatus::disconnected);
    ASSERT_EQ(answerFailures.size(), 1u) << "the user is told";
    EXPECT_THROW(std::rethrow_exception(answerFailures[0]), AudioDeviceUnavailable);
    EXPECT_EQ(service.count("POST", kWebRTCCalls + "/" + callId + "/answer"), 0) << "no answer to send";
    const Json row = recordedCall(callId);
    ASSERT_FALSE(row.is_null()) << "the service hears the call ended";
    EXPECT_EQ(row.value("from_phone", ""), "+14155550177");
    EXPECT_EQ(row.value("direction", ""), "inbound");
    EXPECT_EQ(row.value("status", ""), "failed");
}

TEST(StandInCallRefusal, WithoutAFarEndACallIsRefusedAsTheServiceRefusesIt) {
    fake::FakeService service;
    fake::StandInAccount account(service, [] {
        fake::StandInAccount::Options o;
        o.contacts = 0;
        o.tickMs = 0;
        return o;
    }());
    httplib::Client c("127.0.0.1", service.port());
    auto r = c.Post("/api/v1/me/webrtc/calls", {{"Authorization", "Bearer acc-1"}},
                    R"({"sdp":"v=0","sdp_type":"offer","destination":"ai"})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(Json::parse(r->body).value("code", ""), "media_unavailable");
}

} // namespace
} // namespace velquin
