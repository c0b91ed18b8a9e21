// Real calls between the client's media call service and a far end of its
// own stack: how long an AI call and a phone call take to connect, how long
// a negotiated and a refused call take to release, how soon an answered
// call is heard (the first one of a process among them), the one-way delay
// of tone bursts each way, from the moment a source captures a burst to the
// moment a synchronised sink plays it, and the gaps in what the client plays
// when packets are lost on their way to it. Each reports its median and worst.
// Last, what a hundred calls leave behind: the descriptors and threads.
// Needs a network namespace with a veth pair: scripts/calling-bench.sh.

#include "core/calling/gst_call_harness_test_support.h"
#include "core/logging/dev_log.h"
#include "tools/testing/test_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace velquin {
namespace {

using namespace std::chrono_literals;
using testing::audioTap;
using testing::GstFarEnd;
using testing::onsetDelaysMs;
using testing::run;
using testing::TwoPeerCall;
using testing::waitUntil;

constexpr int kCalls = 10;
constexpr int kBursts = 50;
constexpr int kConnectMs = 10000;
// 100 ms of 1 kHz every half second.
const QString kBurstsSource = QStringLiteral(
    "audiotestsrc is-live=true samplesperbuffer=480 wave=ticks freq=1000 tick-interval=500000000 "
    "sine-periods-per-tick=100 volume=0.5");
const QString kSilence = QStringLiteral("audiotestsrc is-live=true samplesperbuffer=480 wave=silence");

double msSince(testing::SteadyTime start, testing::SteadyTime end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void report(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty()) {
        state.SkipWithError("no samples");
        return;
    }
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    state.counters["median_ms"] = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    state.counters["worst_ms"] = ms.back();
    state.counters["samples"] = double(n);
}

QCoro::Task<QString> startAiCall(TwoPeerCall& call) {
    return call.media->startCall(QStringLiteral("ai"), std::nullopt, std::nullopt, std::nullopt);
}

std::optional<testing::SteadyTime> connectedAt(const TwoPeerCall& call) {
    for (size_t i = 0; i < call.states.size(); ++i) {
        if (call.states[i] == WebRTCCallState::connected) {
            return call.stateTimes[i];
        }
    }
    return std::nullopt;
}

// Ten calls on one client after a first one that is left out (the first
// call of a process also makes its DTLS key). Each call gives its figure in
// milliseconds, or none when it went wrong.
void measureCalls(benchmark::State& state, const std::function<void(TwoPeerCall&)>& prepare,
                  const std::function<std::optional<double>(TwoPeerCall&, int)>& oneCall) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    for (auto _ : state) {
        TwoPeerCall call;
        call.answerOutboundCalls(600);
        run(startAiCall(call));
        call.connectedWithin(kConnectMs);
        run(call.media->hangup());
        prepare(call);
        std::vector<double> ms;
        for (int i = 0; i < kCalls; ++i) {
            call.newFarEnd();
            call.states.clear();
            call.stateTimes.clear();
            const std::optional<double> figure = oneCall(call, i);
            if (!figure) {
                state.SkipWithError("a call went wrong");
                break;
            }
            ms.push_back(*figure);
        }
        report(state, ms);
    }
    setLocalDevLogWriter({});
}

void BM_CallSetUpAi(benchmark::State& state) {
    measureCalls(
        state, [](TwoPeerCall&) {},
        [](TwoPeerCall& call, int) -> std::optional<double> {
            const auto start = std::chrono::steady_clock::now();
            run(startAiCall(call));
            if (!call.connectedWithin(kConnectMs)) {
                return std::nullopt;
            }
            const double ms = msSince(start, *connectedAt(call));
            run(call.media->hangup());
            return ms;
        });
}
BENCHMARK(BM_CallSetUpAi)->Iterations(1)->Unit(benchmark::kMillisecond);

// The service reports the far party's answer as soon as its far end connects.
void BM_CallSetUpPhone(benchmark::State& state) {
    measureCalls(
        state, [](TwoPeerCall& call) { call.startCallingEngine(); },
        [](TwoPeerCall& call, int i) -> std::optional<double> {
            const auto start = std::chrono::steady_clock::now();
            run(call.voip->makeCall(QStringLiteral("+15550100123")));
            if (!waitUntil([&] { return call.farEnd()->connected(); }, kConnectMs)) {
                return std::nullopt;
            }
            const Json answered{{"call_id", "call-" + std::to_string(i + 2)}};
            call.dispatcher.dispatchEvent(QStringLiteral("call_connected"), std::nullopt,
                                          QByteArray::fromStdString(answered.dump()));
            if (call.voip->state().status != VoIPCallStatus::connected) {
                return std::nullopt;
            }
            const double ms = msSince(start, std::chrono::steady_clock::now());
            run(call.voip->hangup());
            return ms;
        });
}
BENCHMARK(BM_CallSetUpPhone)->Iterations(1)->Unit(benchmark::kMillisecond);

// From the hang-up to a media call service ready for the next call.
void BM_CallReleaseNegotiated(benchmark::State& state) {
    measureCalls(
        state, [](TwoPeerCall&) {},
        [](TwoPeerCall& call, int) -> std::optional<double> {
            run(startAiCall(call));
            if (!call.connectedWithin(kConnectMs)) {
                return std::nullopt;
            }
            const auto start = std::chrono::steady_clock::now();
            run(call.media->hangup());
            const double ms = msSince(start, std::chrono::steady_clock::now());
            return call.media->pendingCleanupSteps() == 0 ? std::optional(ms) : std::nullopt;
        });
}
BENCHMARK(BM_CallReleaseNegotiated)->Iterations(1)->Unit(benchmark::kMillisecond);

// From the refused start (the service answers 402) to its failure reaching the caller.
void BM_CallReleaseRefused(benchmark::State& state) {
    measureCalls(
        state, [](TwoPeerCall& call) { call.answerOutboundCalls(600, kCalls); },
        [](TwoPeerCall& call, int) -> std::optional<double> {
            try {
                run(startAiCall(call));
            } catch (...) {
            }
            const auto end = std::chrono::steady_clock::now();
            if (call.states.empty() || call.states.back() != WebRTCCallState::disconnected ||
                call.media->pendingCleanupSteps() != 0) {
                return std::nullopt;
            }
            return msSince(call.stateTimes.back(), end);
        });
}
BENCHMARK(BM_CallReleaseRefused)->Iterations(1)->Unit(benchmark::kMillisecond);

// Calls the far end places and the client answers through the calling
// engine: from the client's ICE connecting to the far end's first sound in
// the client's speaker (and, as answer_*, from answerCall). The far end's
// early candidates arrive while it rings and are held until the answer.
void BM_AnsweredCallFirstAudio(benchmark::State& state) {
    const QString speaker = QStringLiteral("velquin-bench-answer-speaker");
    std::optional<testing::SteadyTime> iceConnected;
    setLocalDevLogWriter([&](const LocalLogEntry& entry) {
        if (!iceConnected && (entry.line.contains(QLatin1String("WebRTC ICE state: connected")) ||
                              entry.line.contains(QLatin1String("WebRTC ICE state: completed")))) {
            iceConnected = std::chrono::steady_clock::now();
        }
    });
    for (auto _ : state) {
        GstMediaEngineOptions client = TwoPeerCall::clientAudio();
        client.playback = QStringLiteral("fakesink name=") + speaker +
                          QStringLiteral(" sync=true async=true signal-handoffs=true");
        TwoPeerCall call(client);
        call.startCallingEngine();
        const auto heard = audioTap(speaker.toStdString());
        std::vector<double> fromIce;
        std::vector<double> fromAnswer;
        // The first call of a process also makes its DTLS key: left out.
        for (int i = 0; i <= kCalls; ++i) {
            call.newFarEnd();
            const std::string id = "call-in-" + std::to_string(i);
            const QString offer = call.ringFromFarEnd(id);
            iceConnected.reset();
            const auto answered = std::chrono::steady_clock::now();
            // It rings with the far end's early candidates held, and is answered.
            const IncomingCallOffer ring{.callId = QString::fromStdString(id),
                                         .callerNumber = QStringLiteral("+15550100123"),
                                         .sdp = offer};
            call.voip->handleIncomingWebRTCOffer(ring);
            for (const Json& event : call.farCandidateEvents(id)) {
                call.voip->handleServerICECandidate(event);
            }
            run(call.voip->answerCall());
            std::optional<testing::SteadyTime> first;
            const bool sounded = waitUntil(
                [&] {
                    for (const testing::SteadyTime& t : heard->onsets()) {
                        if (t > answered) {
                            first = t;
                            break;
                        }
                    }
                    return first && iceConnected;
                },
                kConnectMs);
            run(call.voip->hangup());
            if (!sounded) {
                state.SkipWithError(first ? "no ICE connection was reported"
                                          : "an answered call stayed silent");
                break;
            }
            if (i > 0) {
                fromIce.push_back(msSince(*iceConnected, *first));
                fromAnswer.push_back(msSince(answered, *first));
            }
        }
        report(state, fromIce);
        if (!fromAnswer.empty()) {
            std::sort(fromAnswer.begin(), fromAnswer.end());
            state.counters["answer_median_ms"] = fromAnswer[fromAnswer.size() / 2];
            state.counters["answer_worst_ms"] = fromAnswer.back();
        }
    }
    setLocalDevLogWriter({});
}
BENCHMARK(BM_AnsweredCallFirstAudio)->Iterations(1)->Unit(benchmark::kMillisecond);

// Bursts one way over a connected call, until kBursts of them were heard.
void measureOneWay(benchmark::State& state, bool fromFarEnd) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    const QString mic = QStringLiteral("velquin-bench-mic");
    const QString speaker = QStringLiteral("velquin-bench-speaker");
    for (auto _ : state) {
        GstMediaEngineOptions client = TwoPeerCall::clientAudio();
        client.microphone =
            (fromFarEnd ? kSilence : kBurstsSource) +
            QStringLiteral(" ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! identity name=") + mic +
            QStringLiteral(" signal-handoffs=true");
        client.playback = QStringLiteral("fakesink name=") + speaker +
                          QStringLiteral(" sync=true async=true signal-handoffs=true");
        GstFarEnd::Options far;
        far.source = (fromFarEnd ? kBurstsSource : kSilence).toStdString();
        TwoPeerCall call(client, far);
        call.answerOutboundCalls(600);
        run(startAiCall(call));
        if (!call.connectedWithin(kConnectMs)) {
            state.SkipWithError("the call did not connect");
            return;
        }
        const auto sent = fromFarEnd ? call.farEnd()->sentTap() : audioTap(mic.toStdString());
        const auto heard = fromFarEnd ? audioTap(speaker.toStdString()) : call.farEnd()->heardTap();
        // Bursts sent once the call is connected: a far end's stack may hold
        // what it captured while connecting and send it late. The first of
        // them, while the jitter buffer settles, count too.
        const testing::SteadyTime connected = *connectedAt(call);
        std::vector<double> delays;
        waitUntil(
            [&] {
                std::vector<testing::SteadyTime> live = sent->onsets();
                std::erase_if(live, [&](testing::SteadyTime t) { return t < connected; });
                delays = onsetDelaysMs(live, heard->onsets());
                return delays.size() >= size_t(kBursts);
            },
            (kBursts + 10) * 500);
        run(call.media->hangup());
        delays.resize(std::min(delays.size(), size_t(kBursts)));

        report(state, delays);
    }
    setLocalDevLogWriter({});
}

void BM_OneWayLatencyFarEndToClient(benchmark::State& state) {
    measureOneWay(state, true);
}
BENCHMARK(BM_OneWayLatencyFarEndToClient)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OneWayLatencyClientToFarEnd(benchmark::State& state) {
    measureOneWay(state, false);
}
BENCHMARK(BM_OneWayLatencyClientToFarEnd)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin

namespace velquin {
namespace {

// The first answered call of a process, from the click on Accept to the
// first sound: each sample a fresh process of this program that is the
// client alone (its plugins, its DTLS key and its first call pipeline made
// anew), answering a far end and a stand-in service that run here. It rings
// for the argument's milliseconds before the click: a second, as a person
// takes to answer, or 200 ms, before the engine's warm-up while it rings ends.
constexpr int kFreshProcesses = 7;
const char* const kFirstCallSpec = "VELQUIN_BENCH_FIRST_CALL_SPEC";

// The client's side, run only in a process started by the benchmark below
// (the file the variable names holds the service, the call, its offer and its candidates).
void BM_FirstAnsweredCallHere(benchmark::State& state) {
    QFile file(qEnvironmentVariable(kFirstCallSpec));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no call to answer");
        return;
    }
    const Json spec = Json::parse(file.readAll().toStdString());
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    const QString speaker = QStringLiteral("velquin-bench-first-speaker");
    for (auto _ : state) {
        GstMediaEngineOptions client = TwoPeerCall::clientAudio();
        client.playback = QStringLiteral("fakesink name=") + speaker +
                          QStringLiteral(" sync=true async=true signal-handoffs=true");
        TwoPeerCall call(client, TwoPeerCall::Remote{spec["api_base"].get<std::string>()});
        call.startCallingEngine();
        const auto heard = audioTap(speaker.toStdString());
        const QString id = QString::fromStdString(spec["call_id"].get<std::string>());
        call.voip->handleIncomingWebRTCOffer(
            {.callId = id,
             .callerNumber = QStringLiteral("+15550100123"),
             .sdp = QString::fromStdString(spec["offer"].get<std::string>())});
        for (const Json& event : spec["candidates"]) {
            call.voip->handleServerICECandidate(event);
        }
        waitUntil([] { return false; }, spec.value("ring_ms", 1000));
        const auto clicked = std::chrono::steady_clock::now();
        run(call.voip->answerCall());
        std::optional<testing::SteadyTime> first;
        const bool sounded = waitUntil(
            [&] {
                for (const testing::SteadyTime& t : heard->onsets()) {
                    if (t > clicked) {
                        first = t;
                        return true;
                    }
                }
                return false;
            },
            kConnectMs);
        run(call.voip->hangup());
        if (!sounded) {
            state.SkipWithError("the answered call stayed silent");
            break;
        }
        state.counters["click_to_sound_ms"] = msSince(clicked, *first);
    }
    setLocalDevLogWriter({});
}

[[maybe_unused]] const bool kFirstCallChild = [] {
    if (qEnvironmentVariableIsSet(kFirstCallSpec)) {
        benchmark::RegisterBenchmark("BM_FirstAnsweredCallHere", BM_FirstAnsweredCallHere)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

void BM_FirstAnsweredCallOfProcess(benchmark::State& state) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    for (auto _ : state) {
        fake::FakeService service;
        struct Far {
            std::mutex mutex;
            std::shared_ptr<GstFarEnd> end;
        };
        auto far = std::make_shared<Far>();
        const auto current = [far] {
            std::lock_guard lock(far->mutex);
            return far->end;
        };
        // The client's candidates reach the far end; its answer too (below).
        service.onUnmatched([current](const fake::RecordedRequest& r) {
            if (r.method == "POST" && r.path.ends_with("/ice")) {
                const Json body = r.json();
                if (auto end = current(); end && body["candidate"].is_string()) {
                    const Json& mline = body["sdp_mline_index"];
                    end->addCandidate(mline.is_number_unsigned() ? mline.get<unsigned>() : 0u,
                                      body["candidate"].get<std::string>());
                }
            }
            return fake::ScriptedResponse::json(200, Json::object());
        });
        QTemporaryDir dir;
        std::vector<double> ms;
        for (int i = 0; i < kFreshProcesses; ++i) {
            const std::string id = "call-first-" + std::to_string(i);
            auto end = std::make_shared<GstFarEnd>();
            const std::string offer = end->offer();
            end->waitForCandidates(5s);
            {
                std::lock_guard lock(far->mutex);
                far->end = end;
            }
            const std::string path = testing::kWebRTCCalls + "/" + id;
            service.on("GET", path + "/offer",
                       fake::ScriptedResponse::json(
                           200, Json{{"call_id", id}, {"sdp_type", "offer"}, {"sdp", offer}}));
            service.onHandler("POST", path + "/answer", [end](const fake::RecordedRequest& r) {
                end->acceptAnswer(r.json().value("sdp", ""));
                return fake::ScriptedResponse::json(200, Json::object());
            });
            Json candidates = Json::array();
            for (const auto& c : end->candidates()) {
                candidates.push_back(Json{{"call_id", id},
                                          {"candidate", c.line},
                                          {"sdp_mline_index", c.mline},
                                          {"sdp_mid", nullptr}});
            }
            const QString specPath = dir.filePath(QStringLiteral("call-%1.json").arg(i));
            QFile spec(specPath);
            spec.open(QIODevice::WriteOnly);
            spec.write(QByteArray::fromStdString(Json{
                {"api_base", service.apiBase()},
                {"call_id", id},
                {"offer", offer},
                {"candidates", candidates},
                {"ring_ms", state.range(0)}}.dump()));
            spec.close();

            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kFirstCallSpec), specPath);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--benchmark_filter=^BM_FirstAnsweredCallHere/"),
                         QStringLiteral("--benchmark_format=json")});
            const bool finished = child.waitForFinished(60000);
            if (!finished) {
                child.kill();
                child.waitForFinished(5000);
            }
            const QJsonArray runs = QJsonDocument::fromJson(child.readAllStandardOutput())
                                        .object()
                                        .value(QStringLiteral("benchmarks"))
                                        .toArray();
            const QJsonValue figure =
                runs.isEmpty() ? QJsonValue()
                               : runs.first().toObject().value(QStringLiteral("click_to_sound_ms"));
            {
                std::lock_guard lock(far->mutex);
                far->end.reset();
            }
            if (!finished || !figure.isDouble()) {
                state.SkipWithError("a fresh process did not hear its call");
                break;
            }
            ms.push_back(figure.toDouble());
        }
        report(state, ms);
    }
    setLocalDevLogWriter({});
}
BENCHMARK(BM_FirstAnsweredCallOfProcess)->Arg(1000)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

// What a day of calls leaves behind: a hundred calls on one client, placed
// and hung up, refused, and answered and hung up in turn, after a first
// round that is left out (it loads the media stack for good). Reports the
// process's open descriptors and threads before and after them, each once
// the last call's clean-up is done and its threads had a moment to end.
void BM_DescriptorsAndThreadsAfterCalls(benchmark::State& state) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    constexpr int kDayCalls = 100;
    for (auto _ : state) {
        TwoPeerCall call;
        const auto settled = [&] {
            return waitUntil(
                [&] {
                    return !call.media->currentCall() && !call.media->isStartingCall() &&
                           call.media->pendingCleanupSteps() == 0;
                },
                kConnectMs);
        };
        const auto oneCall = [&](int i) {
            call.newFarEnd();
            call.states.clear();
            switch (i % 3) {
            case 0:
                call.answerOutboundCalls(600);
                run(startAiCall(call));
                if (!call.connectedWithin(kConnectMs)) {
                    return false;
                }
                run(call.media->hangup());
                break;
            case 1:
                call.answerOutboundCalls(600, 1);
                try {
                    run(startAiCall(call));
                    return false;
                } catch (const std::exception&) {
                }
                break;
            default: {
                const QString offer = call.ringFromFarEnd("call-in");
                run(call.media->answerIncomingCall("call-in", Json::array(), offer));
                for (const Json& event : call.farCandidateEvents("call-in")) {
                    call.media->addServerICECandidate(event);
                }
                if (!call.connectedWithin(kConnectMs)) {
                    return false;
                }
                run(call.media->hangup());
            }
            }
            return settled();
        };
        const auto usage = [&] {
            call.newFarEnd();
            waitUntil([] { return false; }, 2000);
            return testing::processUsage();
        };
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            ok = oneCall(i);
        }
        const auto before = usage();
        for (int i = 0; i < kDayCalls && ok; ++i) {
            ok = oneCall(i);
        }
        if (!ok) {
            state.SkipWithError("a call went wrong");
            break;
        }
        const auto after = usage();
        state.counters["descriptors_before"] = before.descriptors;
        state.counters["descriptors_after"] = after.descriptors;
        state.counters["threads_before"] = before.threads;
        state.counters["threads_after"] = after.threads;
        state.counters["calls"] = kDayCalls;
    }
    setLocalDevLogWriter({});
}
BENCHMARK(BM_DescriptorsAndThreadsAfterCalls)->Iterations(1)->Unit(benchmark::kMillisecond);

// Gaps in what the client plays, per 6 s of the far end's steady tone, with
// the given loss (percent) on the way to the client: a hole in the played
// stream or a quiet stretch, with the time they took.
void BM_GapsAtLoss(benchmark::State& state) {
    setLocalDevLogWriter([](const LocalLogEntry&) {});
    const QString speaker = QStringLiteral("velquin-bench-loss-speaker-%1").arg(state.range(0));
    for (auto _ : state) {
        GstMediaEngineOptions client = TwoPeerCall::clientAudio();
        client.playback = QStringLiteral("fakesink name=") + speaker +
                          QStringLiteral(" sync=true async=true signal-handoffs=true");
        GstFarEnd::Options far;
        far.lossRate = double(state.range(0)) / 100;
        TwoPeerCall call(client, far);
        const auto played = audioTap(speaker.toStdString());
        call.answerOutboundCalls(600);
        run(startAiCall(call));
        if (!call.connectedWithin(kConnectMs) ||
            !waitUntil([&] { return played->buffers() > 0; }, kConnectMs)) {
            state.SkipWithError("the call did not connect");
            return;
        }
        waitUntil([] { return false; }, 1000); // the jitter buffer settles
        const auto from = std::chrono::steady_clock::now();
        const int lostBefore = call.farEnd()->dropped();
        waitUntil([] { return false; }, 6000);
        const auto to = std::chrono::steady_clock::now();
        int gaps = 0;
        double missing = 0;
        for (const auto& d : played->dropouts()) {
            if (d.at >= from && d.at < to) {
                ++gaps;
                missing += d.missingMs;
            }
        }
        state.counters["gaps"] = gaps;
        state.counters["missing_ms"] = missing;
        state.counters["lost_packets"] = call.farEnd()->dropped() - lostBefore;
        run(call.media->hangup());
    }
    setLocalDevLogWriter({});
}
BENCHMARK(BM_GapsAtLoss)->Arg(5)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velquin
