/*
 * Exercises the call service's handling of audio devices against a scripted device backend and a
 * fake media engine, after two table tests of the plain functions that classify labels and
 * GStreamer records. A fixture test fills the fake's device list, runs a refresh or a selection on
 * the service, then compares the service's state with what the backend, the media side and the log
 * recorded. The media side is built once per test while the service on top of it may be rebuilt
 * many times, so a fresh service has no lists or choice yet still meets whatever the media side
 * kept.
 */
#include "core/calling/audio_devices.h"

#include "core/api/api_client_endpoint_test_support.h"
#include "core/calling/fake_media_engine_test_support.h"
#include "core/calling/voip_service.h"
#include "core/calling/webrtc_call_service.h"
#include "core/logging/dev_log.h"
#include "core/services/device_id_manager.h"

#include <algorithm>

namespace velquin {
namespace {

using namespace endpoint_testing;
using velquin::testing::waitUntil;

const std::string kCalls = "/api/v1/me/webrtc/calls";

// Devices as a test hands them over, and a speakerphone switch that can fail.
class FakeAudioDevices final : public AudioDeviceBackend {
public:
    // The count goes up before the failure check, so a failed look is counted too. Being a
    // coroutine, it hands the exception to whoever awaits the task instead of throwing from the
    // call itself.
    QCoro::Task<std::vector<MediaDeviceInfo>> enumerateDevices() override {
        ++enumerations;
        if (failEnumerate) {
            throw std::runtime_error("enumeration failed");
        }
        // A copy: a member named in co_return is moved out.
        co_return std::vector<MediaDeviceInfo>(devices);
    }
    // The request is noted before it may be refused, so a test can tell a refused route (one
    // entry) from a route that was not asked for (no entry).
    QCoro::Task<void> setSpeakerphoneOn(bool on) override {
        speakerphone.push_back(on);
        if (failSpeakerphone) {
            throw std::runtime_error("route refused");
        }
        // Makes the function a coroutine; without it the throw above would leave the call directly
        // and no task would carry it.
        co_return;
    }
    // The caller gets the sole owning pointer and the list keeps a weak one, so dropping the
    // handle is all it takes to unsubscribe. Expired entries stay in the list and are skipped.
    std::shared_ptr<void> watchChanges(std::function<void()> changed) override {
        auto handle = std::make_shared<int>(++watches);
        watchers.push_back({handle, std::move(changed)});
        return handle;
    }
    // What a device monitor does when a device comes or goes.
    void change() {
        // Callbacks run at once on the calling thread while the list is being walked, so a
        // callback must not subscribe again: growing the vector would invalidate the loop.
        for (const auto& [handle, changed] : watchers) {
            if (!handle.expired()) {
                changed();
            }
        }
    }
    bool watched() const {
        return std::any_of(watchers.begin(), watchers.end(),
                           [](const auto& w) { return !w.first.expired(); });
    }
    std::vector<std::pair<std::weak_ptr<int>, std::function<void()>>> watchers;
    int watches = 0;
    std::vector<MediaDeviceInfo> devices;
    bool failEnumerate = false;
    bool failSpeakerphone = false;
    int enumerations = 0;
    // Requested values in call order, refused ones included; a test that checks it row by row
    // clears it first.
    std::vector<bool> speakerphone;
};

MediaDeviceInfo input(const char* id, const char* label) {
    return {QString::fromUtf8(id), QString::fromUtf8(label), QStringLiteral("audioinput")};
}
MediaDeviceInfo output(const char* id, const char* label) {
    return {QString::fromUtf8(id), QString::fromUtf8(label), QStringLiteral("audiooutput")};
}

// Works on the state's device lists, whose entries have an id member; MediaDeviceInfo names the
// same thing deviceId and does not fit here.
std::vector<QString> idsOf(const auto& list) {
    std::vector<QString> ids;
    for (const auto& d : list) {
        ids.push_back(d.id);
    }
    return ids;
}

// Lets a table row write "no choice" as nullptr: "hp" becomes an optional holding hp, nullptr
// becomes an empty optional.
std::optional<QString> idOrNone(const char* id) {
    return id ? std::optional(QString::fromUtf8(id)) : std::nullopt;
}

class AudioDevicesTest : public EndpointTest {
protected:
    // The base fixture goes first because the HTTP client, the scripted server and the clock used
    // below belong to it. The log writer is installed last, so lines written while the first
    // service is built are not collected.
    void SetUp() override {
        EndpointTest::SetUp();
        // Time then moves by the tests' own steps, which the speaking-flag test relies on when it
        // counts attack times.
        clock.setAutoAdvance(false);
        service.on("GET", "/api/v1/me/webrtc/ice-servers",
                   ScriptedResponse::json(200, {{"ice_servers", Json::array()}}));
        // Requests that no test scripts get an empty object with status 200, so side traffic of a
        // call does not turn into a failure.
        service.onUnmatched(
            [](const fake::RecordedRequest&) { return ScriptedResponse::json(200, Json::object()); });
        media = std::make_unique<WebRTCCallService>(
            WebRTCCallService::Dependencies{.http = &api().httpClient(),
                                            .callbacks = &callbacks,
                                            .engine = engine,
                                            .breadcrumbs = CallBreadcrumbs(QString())});
        makeVoip();
        setLocalDevLogWriter([this](const LocalLogEntry& e) { logLines << e.line; });
    }
    // The log writer captures this fixture and is removed first. The service holds a raw pointer
    // to the media side, so it is disposed and released before the media side goes. It is
    // dereferenced without a check, so a test that resets it has to build another before it ends.
    void TearDown() override {
        setLocalDevLogWriter({});
        voip->dispose();
        voip.reset();
        media.reset();
        // The condition never holds, so this waits its full time and lets work still queued on the
        // event loop run before the base fixture is taken down.
        waitUntil([] { return false; }, 50);
        EndpointTest::TearDown();
    }
    // Disposes the old service before the new one is constructed, so the two do not listen side by
    // side. The media side, engine, preferences and device backend are handed over unchanged; just
    // the service's own state starts afresh.
    void makeVoip() {
        if (voip) {
            voip->dispose();
        }
        voip = std::make_shared<VoIPService>(VoIPService::Dependencies{
            .api = container->read(apiClientProvider),
            .media = media.get(),
            .preferences = prefs,
            .deviceIds = std::make_shared<DeviceIdManager>(secure),
            .audioDevices = devices,
            .engine = engine,
        });
    }
    // Returns void because ASSERT_TRUE needs it; a failed assertion leaves this helper but not the
    // calling test. The call is started on the media side directly, without the service, and
    // afterwards the engine's last peer can be inspected.
    void startCall() {
        Json answer{{"call_id", "call-1"},
                    {"reservation_id", "r1"},
                    {"reserved_credits", 10},
                    {"max_duration_seconds", 600},
                    {"deadline", "2026-01-15T13:00:00Z"},
                    {"sdp", "v=0\r\n"},
                    {"sdp_type", "answer"}};
        service.on("POST", kCalls, ScriptedResponse::json(200, answer));
        run(media->startCall("+15550100", QStringLiteral("+15550199"), std::nullopt, std::nullopt));
        ASSERT_TRUE(media->currentCall());
    }
    // Looks for a substring in all lines since SetUp. Nothing clears them between table rows, so a
    // match may stem from any earlier row.
    bool logged(const QString& text) const {
        return std::any_of(logLines.begin(), logLines.end(),
                           [&](const QString& l) { return l.contains(text); });
    }

    // The media side keeps a pointer to this, so it is declared ahead of it and outlives it.
    SSECallbacks callbacks;
    std::shared_ptr<velquin::testing::FakeMediaEngine> engine =
        std::make_shared<velquin::testing::FakeMediaEngine>();
    std::shared_ptr<FakeAudioDevices> devices = std::make_shared<FakeAudioDevices>();
    std::unique_ptr<WebRTCCallService> media;
    std::shared_ptr<VoIPService> voip;
    QStringList logLines;
};

TEST(AudioOutputTypeTest, FirstMatchingRowOfTheLabelWins) {
    const struct {
        const char* label;
        AudioOutputType type;
    } rows[] = {
        {"Built-in Speaker", AudioOutputType::speaker},
        {"Bluetooth Speaker", AudioOutputType::speaker}, // "speaker" is tested first
        {"AirPods Pro", AudioOutputType::bluetooth},
        {"Jabra Evolve", AudioOutputType::bluetooth},
        {"Wireless Headphones", AudioOutputType::bluetooth},
        {"USB Headphones", AudioOutputType::wired},
        {"Wired earphone", AudioOutputType::wired},
        {"Phone Earpiece", AudioOutputType::receiver},
        {"HDMI Output", AudioOutputType::unknown},
        {"", AudioOutputType::unknown},
    };
    // The order of the rules shows where labels share words: "Wireless Headphones" and "USB
    // Headphones" both say headphones, yet the first is bluetooth and the second wired. An empty
    // label matches no rule and is unknown.
    for (const auto& row : rows) {
        EXPECT_EQ(audioOutputTypeForLabel(QString::fromUtf8(row.label)), row.type) << row.label;
    }
}

TEST(GstDeviceRecordTest, MonitorSourcesAndUnnamedDevicesAreNoCallDevices) {
    const struct {
        const char* name;
        GstDeviceRecord record;
        std::optional<MediaDeviceInfo> expected;
        bool monitor; // what computer audio is captured from
    } rows[] = {
        {"microphone",
         {"Audio/Source", "USB Mic", {}, "alsa_input.usb"},
         MediaDeviceInfo{"alsa_input.usb", "USB Mic", "audioinput"},
         false},
        {"speakers",
         {"Audio/Sink", "Speakers", {}, "alsa_output.pci"},
         MediaDeviceInfo{"alsa_output.pci", "Speakers", "audiooutput"},
         false},
        {"monitor by class",
         {"Audio/Source", "Monitor of Speakers", {{"device.class", "monitor"}}, "alsa_output.pci.mon"},
         std::nullopt,
         true},
        {"monitor by name", {"Audio/Source", "Monitor", {}, "alsa_output.pci.monitor"}, std::nullopt, true},
        {"a sink is never a monitor source",
         {"Audio/Sink", "Odd", {{"device.class", "monitor"}}, "odd.monitor"},
         MediaDeviceInfo{"odd.monitor", "Odd", "audiooutput"},
         false},
        {"no element device", {"Audio/Source", "Mystery", {}, ""}, std::nullopt, false},
        {"video", {"Video/Source", "Camera", {}, "/dev/video0"}, std::nullopt, false},
    };
    // Both functions are checked on each record because an empty result alone is ambiguous: a
    // monitor source and a source without an element device both give none, and just the first is
    // a monitor. Equality covers id, label and kind.
    for (const auto& row : rows) {
        EXPECT_EQ(mediaDeviceFromGst(row.record), row.expected) << row.name;
        EXPECT_EQ(isMonitorSource(row.record), row.monitor) << row.name;
    }
}

TEST_F(AudioDevicesTest, InputListSkipsSystemAliasesLabelsUnnamedOnesAndKeepsAPresentChoice) {
    // Of six devices three remain: the ids default and communications are dropped as aliases,
    // out-1 as an output. The unlabelled mic-2 stays and is listed as "Microphone".
    devices->devices = {input("default", "Default"), input("communications", "Comms"),
                        input("mic-1", "USB Mic"),   output("out-1", "Speakers"),
                        input("mic-2", ""),          input("mic-3", "Headset Mic")};
    run(voip->refreshAudioInputDevices());
    const auto& s = voip->state();
    EXPECT_EQ(idsOf(s.audioInputDevices), (std::vector<QString>{"mic-1", "mic-2", "mic-3"}));
    EXPECT_EQ(s.audioInputDevices[1].label, QStringLiteral("Microphone"));
    EXPECT_EQ(s.selectedAudioInputId, QStringLiteral("mic-1")) << "no choice yet: the first";
    EXPECT_TRUE(s.loopbackSupported);
    EXPECT_EQ(media->preferredInputDeviceId(), QStringLiteral("mic-1"));
    EXPECT_FALSE(engine->initialized) << "a list needs no call stack: it stays unloaded until a call";
    EXPECT_TRUE(logged(QStringLiteral("refreshAudioInputDevices: platform=")));

    run(voip->selectAudioInput(QStringLiteral("mic-3")));
    devices->devices = {input("mic-3", "Headset Mic"), input("mic-4", "Other")};
    run(voip->refreshAudioInputDevices());
    EXPECT_EQ(voip->state().selectedAudioInputId, QStringLiteral("mic-3")) << "a choice still listed stays";

    devices->devices = {input("mic-4", "Other")};
    run(voip->refreshAudioInputDevices());
    EXPECT_EQ(voip->state().selectedAudioInputId, QStringLiteral("mic-4")) << "a vanished choice falls back";

    devices->devices = {};
    run(voip->refreshAudioInputDevices());
    EXPECT_TRUE(voip->state().audioInputDevices.empty());
    EXPECT_FALSE(voip->state().selectedAudioInputId);
    EXPECT_FALSE(media->preferredInputDeviceId()) << "none is the system default";

    // The list is filled again before the failure, so a list that was kept can be told from one
    // that was emptied. The refresh logs the error and does not pass it on.
    devices->devices = {input("mic-1", "USB Mic")};
    run(voip->refreshAudioInputDevices());
    devices->failEnumerate = true;
    run(voip->refreshAudioInputDevices());
    EXPECT_EQ(idsOf(voip->state().audioInputDevices), (std::vector<QString>{"mic-1"}))
        << "failure keeps the list";
    EXPECT_TRUE(logged(QStringLiteral("Error refreshing audio inputs: ")));
}

// Devices that come after the first list (a headset plugged in, a sound
// server started after sign-in) reach both lists without any refresh of the
// picker, and the lists follow a device that goes.
TEST_F(AudioDevicesTest, DevicesThatAppearLaterReachTheListsWhenTheMonitorTellsOfThem) {
    voip->initialize();
    // The first look finds nothing, so the devices seen further down arrive through change() and
    // not through the start.
    ASSERT_TRUE(waitUntil([&] { return devices->enumerations == 1; }));
    ASSERT_TRUE(devices->watched()) << "the engine listens from its start";
    EXPECT_TRUE(voip->state().audioInputDevices.empty());
    EXPECT_TRUE(voip->state().audioOutputDevices.empty());

    devices->devices = {input("mic-1", "USB Headset Mic"), output("out-1", "USB Headset")};
    devices->change();
    // The notice is given synchronously but the lists are refilled by a coroutine, so the test
    // waits until both have followed.
    ASSERT_TRUE(waitUntil([&] {
        return idsOf(voip->state().audioInputDevices) == std::vector<QString>{"mic-1"} &&
               idsOf(voip->state().audioOutputDevices) == std::vector<QString>{"out-1"};
    }));
    EXPECT_EQ(voip->state().selectedAudioInputId, QStringLiteral("mic-1"));

    devices->devices = {};
    devices->change();
    // Just the input list is awaited: an output refresh that finds no devices keeps its old list,
    // as OutputRefreshThatCannotChooseKeepsTheOldLists shows.
    ASSERT_TRUE(waitUntil([&] { return voip->state().audioInputDevices.empty(); }));

    voip->dispose();
    EXPECT_FALSE(devices->watched()) << "a disposed engine stops listening";
    // Released first so that makeVoip does not dispose it a second time; the new one is there for
    // TearDown, which needs a service.
    voip.reset();
    makeVoip();
}

// Each row sets up a choice, swaps the device list and refreshes. For example, in the mixed list
// the first entry is HDMI, but with no choice the earpiece wins as the first receiver; the plain
// list has no receiver, so its first entry, hdmi, is taken.
TEST_F(AudioDevicesTest, OutputSelectionByRule) {
    const std::vector<MediaDeviceInfo> mixed = {output("hdmi", "HDMI"), output("ear", "Earpiece"),
                                                output("spk", "Speaker"), output("hp", "Headphones")};
    const std::vector<MediaDeviceInfo> plain = {output("hdmi", "HDMI"), output("hp", "Headphones")};
    const struct {
        const char* name;
        std::vector<MediaDeviceInfo> list;
        bool speakerOn;
        const char* before;
        const char* expected;
    } rows[] = {
        {"no choice: the first receiver", mixed, false, nullptr, "ear"},
        {"no choice, no receiver: the first", plain, false, nullptr, "hdmi"},
        {"speaker on: the first speaker", mixed, true, "hp", "spk"},
        {"speaker on, no speaker: the last", plain, true, nullptr, "hp"},
        {"a listed choice stays", mixed, false, "hp", "hp"},
        {"a stale choice: receiver or first", plain, false, "gone", "hdmi"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        makeVoip();
        // Put the starting choice in place through the operations themselves.
        devices->devices = {output("gone", "Gone"), output("hp", "Headphones"), output("spk2", "Speaker 2")};
        run(voip->refreshAudioOutputDevices());
        // Choosing spk2 is what turns the speaker flag on. That id is in neither target list, so
        // the refresh has to choose anew: spk in the mixed list, and hp, the last entry, in the
        // plain one.
        if (row.speakerOn) {
            run(voip->selectAudioOutput(QStringLiteral("spk2")));
            ASSERT_TRUE(voip->state().isSpeakerOn);
        } else if (row.before) {
            run(voip->selectAudioOutput(QString::fromUtf8(row.before)));
        } else {
            // The refresh above has already chosen a device by rule, so a row without a choice
            // needs a new service.
            makeVoip();
        }
        devices->devices = row.list;
        run(voip->refreshAudioOutputDevices());
        EXPECT_EQ(voip->state().selectedAudioOutputId, idOrNone(row.expected));
        // The whole list is taken over, including devices the rule passes by.
        EXPECT_EQ(voip->state().audioOutputDevices.size(), row.list.size());
    }
}

// With no outputs there is nothing to choose, so the refresh gives up and leaves list and choice
// as they were. Inputs differ: an empty input list clears both, since no input choice means the
// system default.
TEST_F(AudioDevicesTest, OutputRefreshThatCannotChooseKeepsTheOldLists) {
    devices->devices = {output("spk", "Speaker"), output("hp", "Headphones")};
    run(voip->refreshAudioOutputDevices());
    run(voip->selectAudioOutput(QStringLiteral("spk")));
    devices->devices = {};
    run(voip->refreshAudioOutputDevices());
    EXPECT_EQ(idsOf(voip->state().audioOutputDevices), (std::vector<QString>{"spk", "hp"}));
    EXPECT_EQ(voip->state().selectedAudioOutputId, QStringLiteral("spk"));
    EXPECT_TRUE(logged(QStringLiteral("Error refreshing audio devices: ")));
    EXPECT_TRUE(voip->state().audioOutputDevices.at(1).label == QStringLiteral("Headphones"));
}

// In the refused row the backend notes true and then throws; the choice returns to ear and the
// speaker flag to off. The recorded calls stay at one entry, so the rollback sends no second route
// request.
TEST_F(AudioDevicesTest, OutputSelectionIsOptimisticAndRollsBackAFailedRoute) {
    const struct {
        const char* name;
        const char* pick;
        bool routeFails;
        const char* expectedId;
        bool expectedSpeaker;
        std::vector<bool> routeCalls;
    } rows[] = {
        {"speaker turns the speakerphone on", "spk", false, "spk", true, {true}},
        {"headphones turn it off", "hp", false, "hp", false, {false}},
        {"an unknown id changes nothing", "nope", false, "ear", false, {}},
        {"a refused route rolls back", "spk", true, "ear", false, {true}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        media->setOutputDevice(std::nullopt); // no earlier pick plays
        makeVoip();
        devices->speakerphone.clear();
        devices->failSpeakerphone = false;
        devices->devices = {output("ear", "Earpiece"), output("spk", "Speaker"), output("hp", "Headphones")};
        run(voip->refreshAudioOutputDevices());
        ASSERT_EQ(voip->state().selectedAudioOutputId, QStringLiteral("ear"));
        // Set after the starting choice is in place, so the failure can hit the selection alone.
        devices->failSpeakerphone = row.routeFails;
        run(voip->selectAudioOutput(QString::fromUtf8(row.pick))); // never throws
        EXPECT_EQ(voip->state().selectedAudioOutputId, idOrNone(row.expectedId));
        EXPECT_EQ(voip->state().isSpeakerOn, row.expectedSpeaker);
        EXPECT_EQ(devices->speakerphone, row.routeCalls);
    }
    EXPECT_TRUE(logged(QStringLiteral("Native audio route change failed, rolling back: ")));
    EXPECT_TRUE(logged(QStringLiteral("Error selecting audio output: ")));
}

TEST_F(AudioDevicesTest, ChosenOutputPlaysTheCall) {
    startCall();
    devices->devices = {output("ear", "Earpiece"), output("hp", "Headphones")};
    run(voip->refreshAudioOutputDevices());
    run(voip->selectAudioOutput(QStringLiteral("hp")));
    EXPECT_EQ(engine->lastPeer()->outputDevice, QStringLiteral("hp"));
    // From here each route is refused. The peer must end on hp, the last output that took effect,
    // and not on the newly picked ear.
    devices->failSpeakerphone = true;
    run(voip->selectAudioOutput(QStringLiteral("ear")));
    EXPECT_EQ(engine->lastPeer()->outputDevice, QStringLiteral("hp")) << "the rolled-back device plays again";
    run(media->hangup());
}

// The output the user picked plays the next call too, and that call names it
// as the list does, not by the rule's choice (nor by no choice at all).
TEST_F(AudioDevicesTest, ThePickedOutputIsTheOneNamedOnTheNextCall) {
    // The id "null" is an ordinary string. The earpiece is listed beside it because the rule would
    // pick that one, so finding "Null Output" later proves the user's pick was used.
    devices->devices = {output("ear", "Earpiece"), output("null", "Null Output")};
    startCall();
    run(voip->refreshAudioOutputDevices());
    run(voip->selectAudioOutput(QStringLiteral("null")));
    run(media->hangup());
    makeVoip(); // the idle state: no lists, no choice

    startCall();
    run(voip->refreshAudioOutputDevices());
    ASSERT_TRUE(voip->state().selectedAudioOutput());
    EXPECT_EQ(voip->state().selectedAudioOutput()->label, QStringLiteral("Null Output"));
    EXPECT_EQ(engine->lastPeer()->outputDevice, QStringLiteral("null")) << "and it plays";
    run(media->hangup());
}

TEST_F(AudioDevicesTest, InputSelectionRollsBackAMediaFailureAndPassesItOn) {
    const struct {
        const char* name;
        const char* before; // through a refresh; none leaves no choice
        const char* pick;
        bool captureFails;
        const char* expected;
    } rows[] = {
        {"a swap that works keeps the new choice", "mic-1", "mic-2", false, "mic-2"},
        {"empty is the system default", "mic-1", "", false, nullptr},
        {"a failed swap restores the choice", "mic-1", "mic-2", true, "mic-1"},
        {"a failed swap restores no choice", nullptr, "mic-2", true, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        makeVoip();
        // Capture works again before the call starts and is made to fail just ahead of the swap,
        // so a failure from one row cannot spoil the next row's call.
        engine->failCapture = false;
        devices->devices =
            row.before ? std::vector<MediaDeviceInfo>{input("mic-1", "USB Mic"), input("mic-2", "Desk Mic")}
                       : std::vector<MediaDeviceInfo>{};
        run(voip->refreshAudioInputDevices());
        startCall();
        engine->failCapture = row.captureFails;
        bool threw = false;
        // Unlike an output selection, which swallows a refused route, an input selection rethrows
        // after restoring the old choice; the test needs both the exception and the state.
        try {
            run(voip->selectAudioInput(QString::fromUtf8(row.pick)));
        } catch (const std::exception&) {
            threw = true;
        }
        EXPECT_EQ(threw, row.captureFails);
        // Picking the empty id must leave no choice at all, not a choice that holds an empty
        // string.
        EXPECT_EQ(voip->state().selectedAudioInputId, idOrNone(row.expected));
        EXPECT_FALSE(voip->state().isLoopbackActive) << "the media side's loopback state";
        // Ends the call so that the next row starts its own with the new settings.
        run(media->hangup());
    }
    EXPECT_TRUE(logged(QStringLiteral("selectAudioInput failed, rolling back: ")));
}

// Muting is flipped twice before the call, so the call begins unmuted and the third toggle is the
// one that disables the sender's track.
TEST_F(AudioDevicesTest, MuteFlipsWithoutACallAndSilencesTheCallsTrack) {
    run(voip->toggleMute());
    EXPECT_TRUE(voip->state().isMuted);
    run(voip->toggleMute());
    EXPECT_FALSE(voip->state().isMuted);

    startCall();
    run(voip->toggleMute());
    EXPECT_TRUE(voip->state().isMuted);
    EXPECT_FALSE(engine->lastPeer()->senderTrack->enabled());
    run(media->hangup());
}

TEST_F(AudioDevicesTest, LoopbackTakesWhatTheMediaSideAchieved) {
    run(voip->setLoopbackEnabled(true));
    EXPECT_FALSE(media->wantsLoopback()) << "not offered before the device list says so";

    devices->devices = {input("mic-1", "USB Mic")};
    run(voip->refreshAudioInputDevices());
    // The same request as before the refresh; what differs is that the refresh has marked loopback
    // as supported. The log line reports the state achieved, hence "disabled" although enabling
    // was asked for.
    run(voip->setLoopbackEnabled(true));
    EXPECT_TRUE(media->wantsLoopback()) << "the wish is recorded for the next capture";
    EXPECT_FALSE(voip->state().isLoopbackActive) << "no capture switched: the flag follows the media side";
    EXPECT_TRUE(logged(QStringLiteral("Loopback disabled (mic=USB Mic)")));
}

TEST_F(AudioDevicesTest, LevelsDriveTheSpeakingFlags) {
    voip->setupAudioLevelsListener();
    std::vector<std::pair<bool, bool>> flags;
    voip->addListener(
        [&](const VoIPState& s) { flags.emplace_back(s.isUserSpeaking, s.isAssistantSpeaking); });
    // Sends the levels and then moves the clock by 50 ms, so successive samples come at 0, 50 and
    // 100 ms. At 50 the assistant's 20 ms attack is over but the user's 60 ms is not; at 100 both
    // are.
    const auto sample = [&](double mic, double speaker) {
        media->audioLevelsStream().add(AudioLevels{mic, speaker});
        clock.advance(50);
    };
    sample(0.02, 0.02);
    sample(0.02, 0.02); // the assistant's 20 ms attack has passed
    EXPECT_FALSE(voip->state().isUserSpeaking);
    EXPECT_TRUE(voip->state().isAssistantSpeaking);
    sample(0.02, 0.02); // the user's 60 ms attack has passed
    EXPECT_TRUE(voip->state().isUserSpeaking);
    const size_t changes = flags.size();
    sample(0.02, 0.02);
    EXPECT_EQ(flags.size(), changes) << "no flip, no new state";
    EXPECT_TRUE(logged(QStringLiteral("classifier transition")));

    // Stops the listener while the local flags it writes to still exist. TearDown disposes the
    // service again, so dispose has to stand being called twice.
    voip->dispose();
    media->audioLevelsStream().add(AudioLevels{0, 0}); // nobody listens any more
}

} // namespace
} // namespace velquin
