// The calling engine's audio devices, mute, loopback and speaking flags.

#include "core/calling/audio_devices.h"

#include "core/calling/call_audio_processing.h"
#include "core/calling/voip_service.h"
#include "core/calling/webrtc_call_service.h"
#include "core/i18n/locale_provider.h"
#include "core/logging/dev_log.h"
#include "l10n/app_localizations.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("VoIPService");
const QString kLevelsTag = QStringLiteral("AudioLevels");

QString flag(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// The pointer leads into list and holds only as long as that vector lives unchanged.
const AudioOutputDevice* outputById(const std::vector<AudioOutputDevice>& list, const QString& id) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.id == id; });
    return it == list.end() ? nullptr : &*it;
}

// The choice by rule: with the speaker on the first speaker, else the last
// device; otherwise the first receiver, else the first device.
QString outputByRule(const std::vector<AudioOutputDevice>& list, bool speakerOn) {
    const auto wanted = speakerOn ? AudioOutputType::speaker : AudioOutputType::receiver;
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& d) { return d.type == wanted; });
    if (it != list.end()) {
        return it->id;
    }
    // The list must not be empty, as front and back need an element. Each caller tests that first.
    return speakerOn ? list.back().id : list.front().id;
}

// Raised when an output has to be chosen from an empty list. refreshAudioOutputDevices catches it
// with the other standard exceptions and logs it.
class NoOutputDevices : public std::runtime_error {
public:
    NoOutputDevices() : std::runtime_error("no audio output to choose") {}
};

} // namespace

// Guesses the kind of device from words in its label, ignoring case. The first matching group
// wins, so the order of the tests decides mixed labels: "Bluetooth Speaker" is a speaker, and
// "Wireless Headphones" is bluetooth rather than wired.
AudioOutputType audioOutputTypeForLabel(const QString& label) {
    const QString l = label.toLower();
    const auto any = [&](std::initializer_list<const char*> words) {
        return std::any_of(words.begin(), words.end(),
                           [&](const char* w) { return l.contains(QLatin1String(w)); });
    };
    if (any({"speaker"})) {
        return AudioOutputType::speaker;
    }
    if (any({"airpod", "bluetooth", "wireless", "beats", "bose", "sony", "jabra"})) {
        return AudioOutputType::bluetooth;
    }
    if (any({"headphone", "earphone", "wired"})) {
        return AudioOutputType::wired;
    }
    if (any({"receiver", "earpiece"})) {
        return AudioOutputType::receiver;
    }
    return AudioOutputType::unknown;
}

bool isMonitorSource(const GstDeviceRecord& record) {
    // The class is split at the slashes and whole parts are compared, so "Audio/Source" matches in
    // either order and with further parts, but a longer word that merely contains "Source" does
    // not.
    const QStringList parts = record.deviceClass.split(QLatin1Char('/'));
    if (!parts.contains(QLatin1String("Audio")) || !parts.contains(QLatin1String("Source"))) {
        return false;
    }
    // A monitor source records what a sink plays, not a microphone.
    return record.properties.value(QStringLiteral("device.class")).toString() == QLatin1String("monitor") ||
           record.elementDevice.endsWith(QLatin1String(".monitor"));
}

// Gives nothing for a record the device lists can't use: one without an element device, which
// serves as the id, a monitor source, or a class that is not audio. "Audio/Sink" becomes an
// audiooutput and "Video/Source" is dropped.
std::optional<MediaDeviceInfo> mediaDeviceFromGst(const GstDeviceRecord& record) {
    if (record.elementDevice.isEmpty()) {
        return std::nullopt;
    }
    const QStringList parts = record.deviceClass.split(QLatin1Char('/'));
    const bool audio = parts.contains(QLatin1String("Audio"));
    if (audio && parts.contains(QLatin1String("Source"))) {
        if (isMonitorSource(record)) {
            return std::nullopt;
        }
        return MediaDeviceInfo{record.elementDevice, record.displayName, QStringLiteral("audioinput")};
    }
    if (audio && parts.contains(QLatin1String("Sink"))) {
        return MediaDeviceInfo{record.elementDevice, record.displayName, QStringLiteral("audiooutput")};
    }
    return std::nullopt;
}

// Rebuilds the microphone list and settles the selection: the current one if it is still present,
// else the first, else none. Standard exceptions are logged and not passed on, so
// onAudioDevicesChanged goes on to the outputs even when this fails.
QCoro::Task<void> VoIPService::refreshAudioInputDevices() {
    // The service can be destroyed while the coroutine is suspended. This token is taken
    // beforehand and tested after the wait, before any member is touched again.
    std::weak_ptr<bool> alive = alive_;
    try {
        auto backend = deps_.audioDevices;
        if (!backend) {
            throw std::logic_error("no audio device backend");
        }
        // The lists come from the device monitor, which needs no call stack:
        // the first capture or peer connection starts that, so a start that
        // places no call never loads the media module.
        auto listTask = backend->enumerateDevices();
        const auto devices = co_await listTask;
        if (alive.expired()) {
            co_return;
        }
        const QString fallback = currentAppLocalizations().voipServiceMicrophoneFallback();
        std::vector<AudioInputDevice> inputs;
        for (const auto& d : devices) {
            // The "default" and "communications" entries are left out, so the list holds concrete
            // devices only.
            if (d.kind != QLatin1String("audioinput") || d.deviceId == QLatin1String("default") ||
                d.deviceId == QLatin1String("communications")) {
                continue;
            }
            inputs.push_back({d.deviceId, d.label.isEmpty() ? fallback : d.label});
        }
        // Read after the wait, so a microphone picked while the devices were being listed counts.
        // With inputs A and B, a selected B stays, while a selected C that is gone gives way to A.
        const auto& present = state().selectedAudioInputId;
        std::optional<QString> selected;
        if (present &&
            std::any_of(inputs.begin(), inputs.end(), [&](const auto& d) { return d.id == *present; })) {
            selected = present;
        } else if (!inputs.empty()) {
            selected = inputs.front().id;
        }
        VoIPState next = state().copyWith({.audioInputDevices = inputs, .loopbackSupported = true});
        next = selected ? next.copyWith({.selectedAudioInputId = *selected})
                        : next.copyWithout(VoIPNullableField::selectedAudioInputId);
        setState(std::move(next));
        // The media service follows the settled selection, also when that is now empty, and is
        // called only when its preference differs.
        if (deps_.media && deps_.media->preferredInputDeviceId() != selected) {
            deps_.media->setPreferredInputDeviceId(selected);
        }
        QString label = QStringLiteral("none");
        for (const auto& d : inputs) {
            if (selected && d.id == *selected) {
                label = d.label;
            }
        }
        devLog(QStringLiteral("refreshAudioInputDevices: platform=%1 loopbackSupported=true count=%2 "
                              "selected=%3")
                   .arg(callAudioPlatformName(CallAudioProcessing::policy().platform))
                   .arg(inputs.size())
                   .arg(label),
               kTag);
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("Error refreshing audio inputs: ") + LogError::of(e).type, kTag);
    }
}

// Rebuilds the output list and settles which one is selected. Exceptions leave this method, so it
// is run through refreshAudioOutputDevices, which catches them. Those thrown while choosing come
// before setState, and the former list and selection then stay in place.
QCoro::Task<void> VoIPService::refreshAudioOutputDevicesWebRTC() {
    std::weak_ptr<bool> alive = alive_;
    auto backend = deps_.audioDevices;
    if (!backend) {
        throw std::logic_error("no audio device backend");
    }
    // From the device monitor, as the inputs.
    auto listTask = backend->enumerateDevices();
    const auto devices = co_await listTask;
    if (alive.expired()) {
        co_return;
    }
    std::vector<MediaDeviceInfo> outputs;
    std::copy_if(devices.begin(), devices.end(), std::back_inserter(outputs),
                 [](const auto& d) { return d.kind == QLatin1String("audiooutput"); });
    devLog(QStringLiteral("WebRTC enumerated audio outputs"), kTag,
           {.payload = {{"count", int(outputs.size())}}});
    const QString fallback = currentAppLocalizations().phoneActivecallviewAudioOutput();
    std::vector<AudioOutputDevice> list;
    QStringList described;
    for (const auto& d : outputs) {
        devLog(QStringLiteral("Audio output"), kTag, {.payload = {{"id", d.deviceId}, {"label", d.label}}});
        const QString label = d.label.isEmpty() ? fallback : d.label;
        list.push_back({d.deviceId, label, audioOutputTypeForLabel(label)});
        described << label + QStringLiteral("(") + audioOutputTypeText(list.back().type) +
                         QStringLiteral(")");
    }
    devLog(QStringLiteral("Available devices"), kTag,
           {.payload = {{"devices", described.join(QStringLiteral(", "))}}});

    // With the speaker on, the rule picks afresh on each refresh, whatever was selected. With it
    // off, an existing selection is kept, and the rule is used only when there is none.
    const bool speakerOn = state().isSpeakerOn;
    std::optional<QString> selected = state().selectedAudioOutputId;
    if (speakerOn) {
        if (list.empty()) {
            throw NoOutputDevices();
        }
        selected = outputByRule(list, true);
    } else if (!selected && !list.empty()) {
        // The device the user picked still plays the calls after the last one
        // ended: it stays the one named.
        const std::optional<QString> playing = deps_.media ? deps_.media->outputDeviceId() : std::nullopt;
        // The playing device is named only if it is still in the new list; it may have been
        // unplugged since the last call.
        selected = playing && outputById(list, *playing) ? *playing : outputByRule(list, false);
    }
    // Handles a selected device that has disappeared. If headphones were selected and the list is
    // now a receiver and a speaker, the receiver takes over while the speaker is off. An empty
    // list throws here, whereas an empty list with no selection and the speaker off goes through
    // and is published as such.
    if (selected && !outputById(list, *selected)) {
        if (list.empty()) {
            throw NoOutputDevices();
        }
        selected = outputByRule(list, speakerOn);
    }
    VoIPState next = state().copyWith({.audioOutputDevices = list});
    next = selected ? next.copyWith({.selectedAudioOutputId = *selected})
                    : next.copyWithout(VoIPNullableField::selectedAudioOutputId);
    setState(std::move(next));
    const auto* chosen = selected ? outputById(list, *selected) : nullptr;
    devLog(QStringLiteral("Found %1 audio outputs. Selected: %2")
               .arg(list.size())
               .arg(chosen ? chosen->label : QStringLiteral("none")),
           kTag);
}

// A backend that does not override this never runs the callback and hands back a null handle, so
// lists are then refreshed only by direct calls.
std::shared_ptr<void> AudioDeviceBackend::watchChanges(std::function<void()>) {
    return nullptr;
}

// Starts a refresh of inputs and then outputs unless one is already running. Three notices during
// a refresh set the same flag and lead to a single further pass.
void VoIPService::onAudioDevicesChanged() {
    // A burst of changes makes one refresh, and one more after it when the
    // devices changed while it read them.
    if (devicesRefreshing_) {
        devicesChangedAgain_ = true;
        return;
    }
    devicesRefreshing_ = true;
    devLog(QStringLiteral("Audio devices changed"), kTag);
    std::weak_ptr<bool> alive = alive_;
    tasks().start([this, alive](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto inputs = refreshAudioInputDevices();
        co_await inputs;
        if (!guard || alive.expired()) {
            co_return;
        }
        auto outputs = refreshAudioOutputDevices();
        co_await outputs;
        if (!guard || alive.expired()) {
            co_return;
        }
        // Must be cleared before the repeat call below. Otherwise that call would take the early
        // return, set devicesChangedAgain_ and start nothing.
        devicesRefreshing_ = false;
        // The flag is reset as it is read, so the repeated pass starts with a clean one and
        // repeats only for changes that arrive during it.
        if (std::exchange(devicesChangedAgain_, false)) {
            onAudioDevicesChanged();
        }
    });
}

// The form of the output refresh that callers can await without handling standard exceptions: a
// failure is logged and ends here.
QCoro::Task<void> VoIPService::refreshAudioOutputDevices() {
    devLog(QStringLiteral("Refreshing audio output devices (updateSelection: true)..."), kTag);
    try {
        auto task = refreshAudioOutputDevicesWebRTC();
        co_await task;
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("Error refreshing audio devices: ") + LogError::of(e).type, kTag);
    }
}

// Shows the new microphone in the state at once, then has the media service swap to it. If the
// swap fails, the former choice is restored and the exception is rethrown, so a caller has to
// handle it. An empty deviceId means the system default and is passed on as no value.
QCoro::Task<void> VoIPService::selectAudioInput(QString deviceId) {
    std::weak_ptr<bool> alive = alive_;
    const std::optional<QString> wanted = deviceId.isEmpty() ? std::nullopt : std::optional(deviceId);
    const std::optional<QString> previous = state().selectedAudioInputId;
    setState(wanted ? state().copyWith({.selectedAudioInputId = *wanted})
                    : state().copyWithout(VoIPNullableField::selectedAudioInputId));
    // Loopback and mute are handed to the swap, so that changing the microphone keeps both as they
    // are: a muted user stays muted on the new device.
    const bool loopback = state().isLoopbackActive;
    const bool muted = state().isMuted;
    std::exception_ptr failure;
    try {
        if (!deps_.media) {
            throw std::logic_error("no media call service");
        }
        auto swap = deps_.media->swapInputDevice(wanted, loopback, muted);
        co_await swap;
        if (alive.expired()) {
            co_return;
        }
        devLog(QStringLiteral("Selected audio input: %1 (loopback=%2)")
                   .arg(wanted.value_or(QStringLiteral("System default")), flag(state().isLoopbackActive)),
               kTag);
        co_return;
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("selectAudioInput failed, rolling back: ") + LogError::of(e).type, kTag);
        failure = std::current_exception();
    }
    // The rollback is skipped when the service is gone, but the failure still reaches the caller.
    if (!alive.expired()) {
        VoIPState back = previous ? state().copyWith({.selectedAudioInputId = *previous})
                                  : state().copyWithout(VoIPNullableField::selectedAudioInputId);
        // Loopback is taken from the media service rather than from the value before the swap, as
        // the failed swap may have stopped it.
        const bool native = deps_.media && deps_.media->nativeLoopbackActive();
        setState(back.copyWith({.isLoopbackActive = native}));
    }
    std::rethrow_exception(failure);
}

// Switches the output optimistically: state first, then the media output, then the speakerphone
// route. Unlike selectAudioInput, it does not rethrow. An unknown id is logged and changes
// nothing, and a failed route change is logged and undone.
QCoro::Task<void> VoIPService::selectAudioOutput(QString deviceId) {
    std::weak_ptr<bool> alive = alive_;
    const auto* entry = outputById(state().audioOutputDevices, deviceId);
    if (!entry) {
        const std::runtime_error error(("Device not found: " + deviceId).toStdString());
        devWarn(QStringLiteral("Error selecting audio output: ") + LogError::of(error).type, kTag);
        co_return;
    }
    // Copied because entry points into the state's device list, and the setState below may replace
    // that list.
    const AudioOutputDevice device = *entry;
    devLog(QStringLiteral("Selecting audio output: %1 (%2, type: %3)")
               .arg(device.label, device.id, audioOutputTypeText(device.type)),
           kTag);
    const bool speaker = device.type == AudioOutputType::speaker;
    // Both old values have to be read before setState, since the rollback at the end needs them.
    const std::optional<QString> previous = state().selectedAudioOutputId;
    const bool previousSpeaker = state().isSpeakerOn;
    setState(state().copyWith({.isSpeakerOn = speaker, .selectedAudioOutputId = device.id}));
    devLog(QStringLiteral("Optimistic UI update: %1, isSpeaker: %2").arg(device.label, flag(speaker)), kTag);
    // The chosen device also plays the call: a choice that changed nothing
    // audible would be a false success.
    if (deps_.media) {
        deps_.media->setOutputDevice(device.id);
    }
    try {
        if (deps_.engine) {
            auto init = CallAudioProcessing::ensureWebRTCInitialized(deps_.engine);
            co_await init;
        }
        if (!deps_.audioDevices) {
            throw std::logic_error("no audio device backend");
        }
        // The route knows only speaker or not, so wired, bluetooth, receiver and unknown devices
        // all pass false.
        auto route = deps_.audioDevices->setSpeakerphoneOn(speaker);
        co_await route;
        devLog(QStringLiteral("setSpeakerphoneOn(%1) completed successfully").arg(flag(speaker)), kTag);
        co_return;
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("Native audio route change failed, rolling back: ") +
                    QString::fromUtf8(e.what()),
                kTag);
    }
    if (alive.expired()) {
        co_return;
    }
    // Built from the current state rather than a copy saved at the start, so fields that changed
    // during the waits survive the rollback.
    VoIPState back = previous ? state().copyWith({.selectedAudioOutputId = *previous})
                              : state().copyWithout(VoIPNullableField::selectedAudioOutputId);
    setState(back.copyWith({.isSpeakerOn = previousSpeaker}));
    if (deps_.media) {
        // Undoes the earlier setOutputDevice, or the call would keep playing on the device the
        // state no longer names. Without a former choice the value is empty.
        deps_.media->setOutputDevice(previous);
    }
}

// Mutes the microphone first and updates the state after, so an exception from the media service
// leaves isMuted as it was. Without a media service only the flag flips, and a later input swap
// passes it on.
QCoro::Task<void> VoIPService::toggleMute() {
    const bool muted = !state().isMuted;
    try {
        if (deps_.media) {
            deps_.media->setMicrophoneMuted(muted);
        }
        setState(state().copyWith({.isMuted = muted}));
        devLog(QStringLiteral("Mute toggled to: ") + flag(muted), kTag);
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("Error toggling mute: ") + LogError::of(e).type, kTag);
    }
    // Nothing is awaited here; this statement is what makes the function a coroutine that can
    // return a Task.
    co_return;
}

// Does nothing when loopback is unsupported or already as asked. refreshAudioInputDevices marks it
// supported once it has read the devices.
QCoro::Task<void> VoIPService::setLoopbackEnabled(bool enabled) {
    if (!state().loopbackSupported || enabled == state().isLoopbackActive) {
        co_return;
    }
    std::weak_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        if (!deps_.media) {
            throw std::logic_error("no media call service");
        }
        // The selected microphone is kept and only the loopback argument changes, so switching
        // loopback goes the same way as changing the device.
        auto swap = deps_.media->swapInputDevice(state().selectedAudioInputId, enabled, state().isMuted);
        co_await swap;
        if (alive.expired()) {
            co_return;
        }
        // The state takes what the media service reports, not what was asked for: enabling can
        // finish without an exception and still show loopback as off.
        const bool native = deps_.media->nativeLoopbackActive();
        setState(state().copyWith({.isLoopbackActive = native}));
        const auto mic = state().selectedAudioInput();
        devLog(QStringLiteral("Loopback %1 (mic=%2)")
                   .arg(native ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                        mic ? mic->label : QStringLiteral("System default")),
               kTag);
        co_return;
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("setLoopbackEnabled failed, reconciling: ") + LogError::of(e).type, kTag);
        failure = std::current_exception();
    }
    if (!alive.expired()) {
        // After a failure the flag again follows the media service, and is false when there is
        // none. The exception is then passed to the caller.
        setState(state().copyWith({.isLoopbackActive = deps_.media && deps_.media->nativeLoopbackActive()}));
    }
    std::rethrow_exception(failure);
}

void VoIPService::setupAudioLevelsListener() {
    if (!deps_.media) {
        return;
    }
    // A second call replaces the old subscription; keeping both would run onAudioLevels twice for
    // each level. The listener captures this, so the subscription must not outlive the service.
    if (audioLevelsSubscription_) {
        deps_.media->audioLevelsStream().cancel(audioLevelsSubscription_);
    }
    audioLevelsSubscription_ =
        deps_.media->audioLevelsStream().listen([this](const AudioLevels& levels) { onAudioLevels(levels); });
}

void VoIPService::onAudioLevels(const AudioLevels& levels) {
    const qint64 now = Clock::instance().elapsedMs();
    // Both classifiers are updated before either result is tested. Joined in one || expression, a
    // change in the user's speech would skip the assistant's update and lose that sample.
    const bool userChanged = userSpeech_.update(now, levels.micLevel);
    const bool assistantChanged = assistantSpeech_.update(now, levels.speakerLevel);
    // Levels that change neither flag stop here, so the state is set and a line logged only when
    // someone starts or stops speaking.
    if (!userChanged && !assistantChanged) {
        return;
    }
    LogPayload payload;
    if (userChanged) {
        payload.append({QStringLiteral("userSpeaking"), userSpeech_.isActive()});
    }
    if (assistantChanged) {
        payload.append({QStringLiteral("assistantSpeaking"), assistantSpeech_.isActive()});
    }
    payload.append({QStringLiteral("micLevel"), QString::number(levels.micLevel, 'f', 4)});
    payload.append({QStringLiteral("speakerLevel"), QString::number(levels.speakerLevel, 'f', 4)});
    devLog(QStringLiteral("classifier transition"), kLevelsTag, {.payload = payload});
    // Both flags are written even when one changed; the other simply gets its current value again.
    setState(state().copyWith(
        {.isAssistantSpeaking = assistantSpeech_.isActive(), .isUserSpeaking = userSpeech_.isActive()}));
}

} // namespace velquin
