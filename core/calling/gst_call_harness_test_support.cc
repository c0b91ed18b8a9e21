/*
 * Runs whole calls between the application's WebRTCCallService on a real GstMediaEngine and a
 * GstFarEnd, with a scripted HTTP service between them. The client's offer and candidates travel
 * as posted requests; the far end's answer comes back in the response and its candidates as
 * webrtc_ice events through the dispatcher. The mutex covers far_ and answeredCandidates_, which
 * both the request handlers and the test side reach. The constructor sets up the container and the
 * media service; VoIPService exists once startCallingEngine() has run.
 */
#include "core/calling/gst_call_harness_test_support.h"

#include "core/api/api_client.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/calling/caller_id_prefs.h"
#include "core/calling/calling_providers.h"
#include "core/providers/app_providers.h"
#include "core/services/device_id_manager.h"
#include "core/storage/record_storage.h"
#include "tools/testing/test_support.h"

#include <QCoreApplication>
#include <QDateTime>

#include <filesystem>
#include <stdexcept>

namespace velquin::testing {

namespace {

using fake::RecordedRequest;
using fake::ScriptedResponse;
using namespace std::chrono_literals;

// The deadline is an hour away whatever maxSeconds is, so with a maxSeconds of 5 the duration runs
// out long before the deadline.
Json budgetAnswer(const std::string& callId, qint64 maxSeconds) {
    return Json{
        {"call_id", callId},
        {"reservation_id", "r1"},
        {"reserved_credits", 10},
        {"max_duration_seconds", maxSeconds},
        {"deadline", QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate).toStdString()}};
}

// The mid is null, so the client has to place the candidate by its line index.
Json candidateEvent(const std::string& callId, const GstFarEnd::Candidate& c) {
    return Json{
        {"call_id", callId}, {"candidate", c.line}, {"sdp_mline_index", c.mline}, {"sdp_mid", nullptr}};
}

} // namespace

// Generated audio, so no sound hardware is needed. The microphone is a 440 Hz tone, while the two
// named inputs are silence and a 660 Hz tone, so a switch of input can be recognised by what is
// heard. The live sources and the synchronised fakesink keep the pace of real time.
GstMediaEngineOptions TwoPeerCall::clientAudio() {
    return GstMediaEngineOptions{
        .microphone = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.5"),
        .outputMonitor = QStringLiteral("audiotestsrc is-live=true wave=silence"),
        .playback = QStringLiteral("fakesink sync=true async=true"),
        .inputSources = {{QStringLiteral("quiet-mic"),
                          QStringLiteral("audiotestsrc is-live=true wave=silence")},
                         {QStringLiteral("tone-mic"),
                          QStringLiteral("audiotestsrc is-live=true wave=sine freq=660 volume=0.5")}},
        // A call that hears nothing for this long fails (30 s in the product).
        .silentConnectionLimit = std::chrono::seconds(3),
        // A step of a test call may take this long (30 s in the product).
        .connectionSetupLimit = std::chrono::milliseconds(kCaseMs)};
}

TwoPeerCall::TwoPeerCall(GstMediaEngineOptions clientOptions, GstFarEnd::Options far)
    : client(std::make_shared<GstMediaEngine>(std::move(clientOptions))),
      far_(std::make_shared<GstFarEnd>(far)) {
    setUp(service.apiBase());
}

// Leaves far_ null: the client's requests go to remote.apiBase, and no far end is built in this
// process.
TwoPeerCall::TwoPeerCall(GstMediaEngineOptions clientOptions, Remote remote)
    : client(std::make_shared<GstMediaEngine>(std::move(clientOptions))) {
    setUp(remote.apiBase);
}

// The order matters. The container comes first because the media service takes its HTTP client
// from it, and the credentials are stored before that client is read. The media service comes
// last, with its listeners attached before any call can start.
void TwoPeerCall::setUp(const std::string& apiBase) {
    container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        apiUrlSettingProvider.overrideWithValue(QString::fromStdString(apiBase)),
        preferencesProvider.overrideWithValue(prefs),
        secureStorageProvider.overrideWithValue(secure),
        // A window built on the container calls through this harness's engine.
        // Neither is owned by the container: the harness ends them in order.
        webrtcCallServiceProvider.overrideWith([this](Ref&) {
            // The pointer has an empty owner, so it counts no reference and deletes nothing. It
            // takes the address of media when the provider is read; a read before media is made
            // would give null.
            return std::shared_ptr<WebRTCCallService>(std::shared_ptr<void>(), media.get());
        }),
        voipServiceProvider.overrideWith([this](Ref&) {
            // Turns a wrong order of calls into an error that names its cause, where a null engine
            // would fail later and less clearly.
            if (!voip) {
                throw std::logic_error("the calling engine is read before startCallingEngine()");
            }
            return std::shared_ptr<VoIPService>(std::shared_ptr<void>(), voip.get());
        }),
    });
    setAppContainer(container.get());
    // This state is shared by the whole process, so what an earlier test left behind is cleared
    // before the new user's tokens are stored.
    SessionPresence::instance().resetForTests();
    secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
    secure->values.insert(auth_keys::refreshToken, QStringLiteral("refresh-1"));
    secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
    prefs->setValue(auth_keys::tokenVersion, 1);

    // With no servers in this list and an empty fallback STUN address below, the two ends have to
    // connect through their own local addresses.
    service.on("GET", "/api/v1/me/webrtc/ice-servers",
               ScriptedResponse::json(200, {{"ice_servers", Json::array()}}));
    // The client's candidates of any call reach the far end, unless told otherwise.
    service.onUnmatched([this](const RecordedRequest& r) {
        // Any call id matches: "/call-1/ice" below the calls path is relayed, while
        // "/call-1/answer" is not.
        const bool ice = r.path.starts_with(kWebRTCCalls + "/") && r.path.ends_with("/ice");
        if (r.method == "POST" && ice && relayClientCandidates_) {
            const Json body = r.json();
            const Json& mline = body["sdp_mline_index"];
            // The local shared pointer keeps this far end alive during the call into it, even if
            // endFarEnd() takes it out of the harness meanwhile. A candidate that is not a string
            // is not relayed.
            if (auto far = farEnd(); far && body["candidate"].is_string()) {
                far->addCandidate(mline.is_number_unsigned() ? mline.get<unsigned>() : 0u,
                                  body["candidate"].get<std::string>());
            }
        }
        // Requests no test has scripted succeed with an empty object, so side requests do not
        // disturb the call.
        return ScriptedResponse::json(200, Json::object());
    });
    dispatcher.callbacks().onServerIceCandidate = [this](const Json& e) { appIce.push_back(e); };
    previewStore = std::make_shared<ReceptionistPreviewRecoveryStore>(
        std::shared_ptr<TransactionalRecordStorage>(
            createRecordStorage(ReceptionistPreviewRecoveryStore::storeName)),
        QString::fromStdString(apiBase));
    media = std::make_unique<WebRTCCallService>(WebRTCCallService::Dependencies{
        .http = &container->read(apiClientProvider)->httpClient(),
        .callbacks = &dispatcher.callbacks(),
        .budgetEvents = &dispatcher.callBudgetEvents(),
        .engine = client,
        .breadcrumbs = CallBreadcrumbs(dir.filePath("crumbs.log")),
        .signedInUserId = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("u1"); },
        .previewStore = previewStore,
        .fallbackStunUri = QString(), // no STUN inside the namespace
    });
    // The two vectors grow together: stateTimes[i] is the moment at which states[i] was reported.
    media->stateStream().listen([this](const WebRTCCallStateEvent& e) {
        states.push_back(e.state);
        stateTimes.push_back(std::chrono::steady_clock::now());
    });
    media->audioLevelsStream().listen([this](const AudioLevels& l) { levels = l; });
    // A budget that is present and not stopped is the cue that the client has taken in the
    // response to its offer and can match candidates to the call id.
    media->budgetStream().listen([this](const std::optional<CallBudget>& budget) {
        if (budget && !budget->isStopped()) {
            pushFarCandidatesAfterAnswer(budget->callId);
        }
    });
}

// VoIPService goes first because it holds a raw pointer to the media service. The media service
// goes next, while the container whose HTTP client it uses still exists.
TwoPeerCall::~TwoPeerCall() {
    if (voip) {
        voip->dispose();
    }
    voip.reset();
    media.reset();
    // Requests still open (a hang-up notice, say) end, cancelled, before the client goes.
    waitUntil([] { return false; }, 100);
    // Cleared in the body because the container member is destroyed right after it, and the
    // application-wide pointer must not outlast it.
    setAppContainer(nullptr);
}

// The new far end is built before the lock is taken, so handlers that ask for farEnd() do not wait
// for its construction. A handler already using the old one keeps it alive through its own
// pointer.
void TwoPeerCall::newFarEnd(GstFarEnd::Options options) {
    auto far = std::make_shared<GstFarEnd>(std::move(options));
    std::lock_guard lock(mutex_);
    far_ = std::move(far);
}

// The pointer is swapped out under the lock, but vanish() runs after the lock is released, so it
// cannot hold up a handler. From then on farEnd() gives null until newFarEnd() is called.
void TwoPeerCall::endFarEnd() {
    std::shared_ptr<GstFarEnd> gone;
    {
        std::lock_guard lock(mutex_);
        gone = std::exchange(far_, nullptr);
    }
    if (gone) {
        gone->vanish();
    }
}

std::shared_ptr<GstFarEnd> TwoPeerCall::farEnd() const {
    std::lock_guard lock(mutex_);
    return far_;
}

void TwoPeerCall::answerOutboundCalls(qint64 maxSeconds, int refusals) {
    auto refused = std::make_shared<std::atomic<int>>(refusals);
    service.onHandler("POST", kWebRTCCalls, [this, maxSeconds, refused](const RecordedRequest& r) {
        // fetch_sub returns the value before the subtraction. With refusals at 2, the first two
        // calls see 2 and 1 and get a 402; the third sees 0 and is answered. A refused call uses
        // up no call serial.
        if (refused->fetch_sub(1) > 0) {
            return ScriptedResponse::json(402, Json{{"detail", "Insufficient credits"}});
        }
        const std::string callId = "call-" + std::to_string(++callSerial_);
        auto far = farEnd();
        Json body = budgetAnswer(callId, maxSeconds);
        // A failure in the far end becomes a 500 with its reason, so the client sees a refused
        // call and the exception does not escape the handler.
        try {
            body["sdp"] = far->answer(r.json().value("sdp", ""));
        } catch (const std::exception& e) {
            return ScriptedResponse::json(500, Json{{"detail", e.what()}});
        }
        body["sdp_type"] = "answer";
        // Gathering gets up to five seconds before the response goes out. The candidates have to
        // be stored by then, because the budget in that response is what makes the client side
        // look them up.
        far->waitForCandidates(5s);
        {
            std::lock_guard lock(mutex_);
            answeredCandidates_[callId] = far->candidates();
        }
        return ScriptedResponse::json(200, body);
    });
}

// The service sends its candidates right behind its answer: they reach the
// client while it is still applying the answer (its budget comes first).
void TwoPeerCall::pushFarCandidatesAfterAnswer(const QString& callId) {
    std::vector<GstFarEnd::Candidate> candidates;
    {
        std::lock_guard lock(mutex_);
        // The entry is removed when it is used, so a later budget for the same call finds nothing
        // and sends no candidate twice. Calls that answerOutboundCalls() did not answer have no
        // entry and end here too.
        const auto it = answeredCandidates_.find(callId.toStdString());
        if (it == answeredCandidates_.end()) {
            return;
        }
        candidates = std::move(it->second);
        answeredCandidates_.erase(it);
    }
    // Queued, so the events are dispatched after the budget listener has returned and not nested
    // inside the client's handling of the budget.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, id = callId.toStdString(), candidates] {
            for (const auto& c : candidates) {
                dispatcher.dispatchEvent(QStringLiteral("webrtc_ice"), std::nullopt,
                                         QByteArray::fromStdString(candidateEvent(id, c).dump()));
            }
        },
        Qt::QueuedConnection);
}

std::vector<std::string> TwoPeerCall::postedOffers() const {
    std::vector<std::string> offers;
    for (const auto& r : service.requests("POST", kWebRTCCalls)) {
        // A request without an sdp gives an empty string, so the list still has one entry per
        // request.
        offers.push_back(r.json().value("sdp", ""));
    }
    return offers;
}

std::vector<std::string> TwoPeerCall::postedCandidates(const std::string& callId) const {
    std::vector<std::string> lines;
    for (const auto& r : service.requests("POST", kWebRTCCalls + "/" + callId + "/ice")) {
        lines.push_back(r.json().value("candidate", ""));
    }
    return lines;
}

// Prepares an incoming call without announcing it: the offer can be fetched and the answer posted,
// but the test has to send the ring itself. The far end's candidates are not sent either;
// farCandidateEvents() returns them for the test to dispatch.
QString TwoPeerCall::ringFromFarEnd(const std::string& callId) {
    auto far = farEnd();
    const std::string offer = far->offer();
    far->waitForCandidates(5s);
    service.on("GET", kWebRTCCalls + "/" + callId + "/offer",
               ScriptedResponse::json(200, Json{{"call_id", callId}, {"sdp_type", "offer"}, {"sdp", offer}}));
    // The handler holds the far end that made the offer, so the answer reaches that one even if
    // newFarEnd() has replaced it since.
    service.onHandler("POST", kWebRTCCalls + "/" + callId + "/answer", [far](const RecordedRequest& r) {
        far->acceptAnswer(r.json().value("sdp", ""));
        return ScriptedResponse::json(200, Json::object());
    });
    return QString::fromStdString(offer);
}

std::vector<Json> TwoPeerCall::farCandidateEvents(const std::string& callId) const {
    std::vector<Json> events;
    for (const auto& c : farEnd()->candidates()) {
        events.push_back(candidateEvent(callId, c));
    }
    return events;
}

// Searches the whole history, so a call that connected and has ended since still counts, as does
// an earlier call whose states are still in the list.
bool TwoPeerCall::connectedWithin(int ms) {
    return waitUntil(
        [&] { return std::find(states.begin(), states.end(), WebRTCCallState::connected) != states.end(); },
        ms);
}

void TwoPeerCall::startCallingEngine() {
    // The same number appears as verified in the registered numbers below, so the preferred caller
    // id is one the account owns.
    prefs->setValue(caller_id_keys::preferredCallerId, QStringLiteral("+15550100999"));
    voip = std::make_shared<VoIPService>(
        VoIPService::Dependencies{.api = container->read(apiClientProvider),
                                  .media = media.get(),
                                  .preferences = prefs,
                                  .deviceIds = std::make_shared<DeviceIdManager>(secure)});
    CallFlowHooks hooks;
    hooks.alerts = alerts;
    hooks.registeredNumbers = []() -> QCoro::Task<RegisteredNumbersData> {
        co_return RegisteredNumbersData::fromJson(
            Json{{"registered_numbers",
                  Json::array({Json{{"number", "+15550100999"}, {"outbound_status", "verified"}}})}});
    };
    hooks.startTrace = [](const QString&) { return LinkedTransaction{}; };
    // Failures are collected as exception pointers, so a test can check that there were none or
    // rethrow one to see its type and message.
    hooks.reportAnswerFailure = [this](std::exception_ptr e) { answerFailures.push_back(e); };
    hooks.reportStartRefusal = [this](std::exception_ptr e) { startFailures.push_back(e); };
    voip->setCallFlowHooks(std::move(hooks));
}

ProcessUsage processUsage() {
    // Errors end the count and do not throw: a directory that cannot be opened gives 0. For
    // /proc/self/fd the result includes the descriptor the iterator itself uses; /proc/self/task
    // has one entry per thread.
    const auto count = [](const char* dir) {
        int n = 0;
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator(dir, error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            ++n;
        }
        return n;
    };
    return {count("/proc/self/fd"), count("/proc/self/task")};
}

} // namespace velquin::testing
