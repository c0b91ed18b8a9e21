/*
 * Picks echo cancellation, noise suppression and gain control settings for calls, hands them to
 * the media engine, and later reports what the engine says it is really running. A policy chosen
 * by platform feeds three consumers: the engine's initialisation options, the capture constraints
 * and the log fields. Once a call has been up for a short while, the reporter asks for its target,
 * reads the engine state, flattens that JSON into flat log keys with a list of problems, and logs
 * it as info or warning. Policy and device info are computed once per process, and the reporter is
 * a shared instance that remembers recent call ids.
 */
#include "core/calling/call_audio_processing.h"

#include "core/utils/clock.h"

#include <QSysInfo>

#include <exception>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("CallAudio");
constexpr qint64 kReportDelayMs = 2000;
constexpr int kMaxReported = 32;

// Maps that should be maps, texts that should be texts, flags that should be flags.
Json mapAt(const Json& object, const char* key) {
    // A missing key and a value of another type both give an empty object, so lookups can be
    // chained without checks and "absent" is tested with empty().
    const Json* value = wire::find(object, key);
    return value && value->is_object() ? *value : Json::object();
}

QString textOr(const Json& object, const char* key, const QString& fallback) {
    const auto t = wire::nonEmpty(wire::textAt(object, key));
    return t.value_or(fallback);
}

QVariant flagAt(const Json& object, const char* key) {
    // An absent flag becomes an invalid QVariant, which stays distinct from false; fromState
    // relies on this to decide when to look in a second place.
    const auto b = wire::booleanAt(object, key);
    return b ? QVariant(*b) : QVariant();
}

} // namespace

QString callAudioPlatformName(CallAudioPlatform platform) {
    switch (platform) {
    case CallAudioPlatform::ios:
        return QStringLiteral("ios");
    case CallAudioPlatform::android:
        return QStringLiteral("android");
    case CallAudioPlatform::windows:
        return QStringLiteral("windows");
    case CallAudioPlatform::web:
        return QStringLiteral("web");
    case CallAudioPlatform::linuxDesktop:
        return QStringLiteral("linux");
    case CallAudioPlatform::macosDesktop:
        return QStringLiteral("macos");
    }
    return {};
}

QString callAudioProcessorName(CallAudioProcessor processor) {
    switch (processor) {
    case CallAudioProcessor::platformPreferred:
        return QStringLiteral("platformPreferred");
    case CallAudioProcessor::software:
        return QStringLiteral("software");
    case CallAudioProcessor::browser:
        return QStringLiteral("browser");
    }
    return {};
}

// These names are more than log text: they are also written into the initialisation options and
// the capture constraints, so changing one changes what the engine is asked for.
QString callAudioModeName(CallAudioMode mode) {
    switch (mode) {
    case CallAudioMode::automatic:
        return QStringLiteral("automatic");
    case CallAudioMode::platform:
        return QStringLiteral("platform");
    case CallAudioMode::software:
        return QStringLiteral("software");
    }
    return {};
}

// These keys describe what the policy asks for. They share one payload with the readback's keys,
// some of which look alike: "aec_mode_requested" comes from here, "aec_requested_mode" from the
// engine's state.
LogPayload CallAudioProcessingPolicy::toLogFields() const {
    return {{QStringLiteral("ap_processor"), callAudioProcessorName(processor)},
            {QStringLiteral("ap_reason"), apReason},
            {QStringLiteral("aec_mode_requested"), callAudioModeName(aecMode)},
            {QStringLiteral("ns_mode_requested"), callAudioModeName(nsMode)},
            {QStringLiteral("agc_mode_requested"), callAudioModeName(agcMode)},
            {QStringLiteral("hpf_requested"), hpfRequested}};
}

std::optional<Json> CallAudioProcessingPolicy::initializeDefaults() const {
    // With no defaults the engine is still initialised, but ensureWebRTCInitialized passes it an
    // empty options object.
    if (platform == CallAudioPlatform::ios || platform == CallAudioPlatform::web) {
        return std::nullopt;
    }
    return Json{{"echoCancellation", sstr(callAudioModeName(aecMode))},
                {"noiseSuppression", sstr(callAudioModeName(nsMode))},
                {"autoGainControl", sstr(callAudioModeName(agcMode))}};
}

bool AudioEffectDenylistEntry::matches(const CallAudioDevice& device) const {
    // An entry without a manufacturer applies to every maker. Case is ignored on both sides, but
    // only the device's texts are trimmed, so entries must be written without surrounding spaces.
    if (manufacturer && manufacturer->toLower() != device.manufacturer.trimmed().toLower()) {
        return false;
    }
    const QString pattern = model.toLower();
    const QString deviceModel = device.model.trimmed().toLower();
    // "Abc-9*" becomes the prefix "abc-9" and matches a device model " ABC-91x ". A bare "*"
    // leaves an empty prefix, which fits any non-empty model. Without the star the whole model has
    // to be equal.
    if (pattern.endsWith(QLatin1Char('*'))) {
        return deviceModel.startsWith(pattern.chopped(1));
    }
    return deviceModel == pattern;
}

// The braced returns fill the policy in field order: platform, processor, echo, noise and gain
// modes, high-pass flag, reason. The three modes share one type, so reordering those fields in the
// struct would still compile and silently swap settings.
CallAudioProcessingPolicy
selectCallAudioProcessing(CallAudioPlatform platform,
                          const std::vector<AudioEffectDenylistEntry>& androidDenylist,
                          const std::optional<CallAudioDevice>& androidDevice) {
    using M = CallAudioMode;
    using P = CallAudioProcessor;
    switch (platform) {
    case CallAudioPlatform::ios:
        return {platform, P::platformPreferred,      M::automatic, M::automatic, M::platform,
                true,     QStringLiteral("ios_vpio")};
    case CallAudioPlatform::android: {
        // Without a known device nothing is denied, whatever the list holds; the check for a
        // device also guards the dereference inside the lambda. The other platforms ignore both
        // arguments.
        const bool denied =
            androidDevice && std::any_of(androidDenylist.begin(), androidDenylist.end(),
                                         [&](const auto& e) { return e.matches(*androidDevice); });
        if (denied) {
            // A match moves only echo cancellation and noise suppression to software; gain control
            // stays automatic, as it is for devices not on the list.
            return {platform,
                    P::software,
                    M::software,
                    M::software,
                    M::automatic,
                    true,
                    QStringLiteral("android_denylisted_builtin_effects")};
        }
        return {platform,
                P::platformPreferred,
                M::automatic,
                M::automatic,
                M::automatic,
                true,
                QStringLiteral("android_builtin_preferred")};
    }
    case CallAudioPlatform::web:
        return {platform,
                P::browser,
                M::automatic,
                M::automatic,
                M::automatic,
                true,
                QStringLiteral("web_browser")};
    case CallAudioPlatform::windows:
    case CallAudioPlatform::linuxDesktop:
    case CallAudioPlatform::macosDesktop:
        break;
    }
    // The desktop platforms share this all-software policy and differ only in the reason, which is
    // built from the platform name, as in "windows_webrtc_software" or "linux_webrtc_software".
    return {platform,
            P::software,
            M::software,
            M::software,
            M::software,
            true,
            callAudioPlatformName(platform) + QStringLiteral("_webrtc_software")};
}

Json buildCallAudioConstraints(const CallAudioProcessingPolicy& policy, const Json& extra) {
    Json constraints{{"echoCancellation", true}, {"noiseSuppression", true}, {"autoGainControl", true}};
    // Extras overwrite defaults of the same name, so {"echoCancellation": false} turns that
    // top-level flag off. Anything other than an object is ignored.
    if (extra.is_object()) {
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            constraints[it.key()] = it.value();
        }
    }
    if (policy.platform != CallAudioPlatform::web) {
        // Set after the extras, so off the web a "mandatory" entry among them is replaced as a
        // whole rather than merged. The goog switches are the text "true", not booleans, and they
        // do not follow the extras: echo cancellation turned off above still reads "true" here.
        constraints["mandatory"] = Json{{"googEchoCancellation", "true"},
                                        {"googNoiseSuppression", "true"},
                                        {"googAutoGainControl", "true"},
                                        {"googHighpassFilter", "true"},
                                        {"echoCancellationMode", sstr(callAudioModeName(policy.aecMode))},
                                        {"noiseSuppressionMode", sstr(callAudioModeName(policy.nsMode))},
                                        {"autoGainControlMode", sstr(callAudioModeName(policy.agcMode))}};
    }
    return constraints;
}

CallAudioDeviceInfo CallAudioDeviceInfo::load() {
    CallAudioDeviceInfo info;
    // Qt's prettyProductName describes the operating system, so that is what the "device_model"
    // log field carries. The manufacturer is left unset and is logged as "unknown".
    info.deviceModel = QSysInfo::prettyProductName();
    info.deviceOsVersion =
        QStringLiteral("%1 %2 (build %3)")
            .arg(QSysInfo::productType(), QSysInfo::productVersion(), QSysInfo::kernelVersion());
    return info;
}

LogPayload CallAudioDeviceInfo::toLogFields() const {
    const auto orUnknown = [](const std::optional<QString>& v) {
        return v.value_or(QStringLiteral("unknown"));
    };
    return {{QStringLiteral("device_model"), orUnknown(deviceModel)},
            {QStringLiteral("device_manufacturer"), orUnknown(deviceManufacturer)},
            {QStringLiteral("device_os_version"), orUnknown(deviceOsVersion)}};
}

// Works in two stages: each component's state is flattened under its short name, then the
// effective values are judged. An empty state counts as supported and initialised, so it ends with
// the problems "aec_unknown,ns_unknown" and "ap_ok" false.
AudioProcessingReadback AudioProcessingReadback::fromState(const Json& state, CallAudioPlatform platform) {
    AudioProcessingReadback out;
    // Only an explicit false counts against the state; a missing flag is read as true. Unsupported
    // readback also forces initialized to false, whatever the state claims.
    const bool supported = wire::booleanAt(state, "readbackSupported") != std::optional<bool>(false);
    const bool initialized = supported && wire::booleanAt(state, "initialized") != std::optional<bool>(false);
    out.fields[QStringLiteral("ap_readback")] = initialized;
    const Json platformPart = mapAt(state, "platformAudioProcessing");

    struct Component {
        const char* shortName;
        const char* key;
    };
    const Component components[] = {{"aec", "echoCancellation"},
                                    {"ns", "noiseSuppression"},
                                    {"agc", "autoGainControl"},
                                    {"hpf", "highPassFilter"}};
    QHash<QString, QString> effective;
    for (const auto& c : components) {
        const QString name = QString::fromLatin1(c.shortName);
        const Json component = mapAt(state, c.key);
        const Json request = mapAt(component, "requested");
        QString value = textOr(component, "effective", QStringLiteral("unknown"));
        // When the engine cannot report, the request stands in for the result. A request with mode
        // "platform" gives "platform_requested", and one with enabled false gives
        // "disabled_requested". The suffix keeps such values apart from real readings, and the
        // checks further down are skipped for them.
        if (!supported && value == QLatin1String("unknown") && !request.empty()) {
            value = wire::booleanAt(request, "enabled") == std::optional<bool>(false)
                        ? QStringLiteral("disabled_requested")
                        : textOr(request, "mode", QStringLiteral("software")) + QStringLiteral("_requested");
        }
        effective[name] = value;
        out.fields[name] = value;
        if (!request.empty()) {
            out.fields[name + QStringLiteral("_requested_enabled")] = flagAt(request, "enabled");
            const auto mode = wire::nonEmpty(wire::textAt(request, "mode"));
            out.fields[name + QStringLiteral("_requested_mode")] = mode ? QVariant(*mode) : QVariant();
        }
        out.fields[name + QStringLiteral("_software_active")] = flagAt(component, "softwareActive");
        out.fields[name + QStringLiteral("_platform_available")] = flagAt(component, "platformAvailable");
        const QVariant platformActive = flagAt(mapAt(platformPart, c.key), "active");
        // The platform section has priority over the component's own flag. A false there is still
        // valid and wins; only an absent flag falls through.
        out.fields[name + QStringLiteral("_platform_active")] =
            platformActive.isValid() ? platformActive : flagAt(component, "platformActive");
    }
    if (!platformPart.empty()) {
        const auto topology = wire::nonEmpty(wire::textAt(platformPart, "topology"));
        out.fields[QStringLiteral("ap_topology")] = topology ? QVariant(*topology) : QVariant();
        // The enabled flag gates all four keys: without it none of them is written, even if the
        // others are present in the state.
        if (platform == CallAudioPlatform::ios && wire::has(platformPart, "voiceProcessingEnabledActive")) {
            out.fields[QStringLiteral("vpio_active")] = flagAt(platformPart, "voiceProcessingEnabledActive");
            out.fields[QStringLiteral("vpio_bypassed")] =
                flagAt(platformPart, "voiceProcessingBypassedActive");
            out.fields[QStringLiteral("vpio_agc_active")] =
                flagAt(platformPart, "voiceProcessingAGCEnabledActive");
            out.fields[QStringLiteral("vpio_allowed")] =
                flagAt(platformPart, "platformVoiceProcessingAllowed");
        }
    }
    const Json effects = mapAt(state, "androidAudioEffects");
    if (!effects.empty()) {
        const std::pair<const char*, const char*> keys[] = {
            {"android_aec_available", "acousticEchoCancelerAvailable"},
            {"android_ns_available", "noiseSuppressorAvailable"},
            {"android_builtin_aec_trusted", "builtInAcousticEchoCancelerSupported"},
            {"android_builtin_ns_trusted", "builtInNoiseSuppressorSupported"},
            {"android_hw_aec_used", "useHardwareAcousticEchoCanceler"},
            {"android_hw_ns_used", "useHardwareNoiseSuppressor"}};
        for (const auto& [field, key] : keys) {
            out.fields[QString::fromLatin1(field)] = flagAt(effects, key);
        }
    }
    if (initialized) {
        for (const char* name : {"aec", "ns"}) {
            const QString v = effective[QString::fromLatin1(name)];
            // Running in both places at once is "stacked", running in neither is "off". A single
            // "software" or "platform" is fine, and any other text, including the "unknown"
            // fallback, is reported as unknown.
            if (v == QLatin1String("softwareAndPlatform")) {
                out.problems << QString::fromLatin1(name) + QStringLiteral("_stacked");
            } else if (v == QLatin1String("disabled")) {
                out.problems << QString::fromLatin1(name) + QStringLiteral("_off");
            } else if (v != QLatin1String("software") && v != QLatin1String("platform")) {
                out.problems << QString::fromLatin1(name) + QStringLiteral("_unknown");
            }
        }
        // Gain control is checked for stacking only; being disabled or unknown is not a problem
        // for it.
        if (effective[QStringLiteral("agc")] == QLatin1String("softwareAndPlatform")) {
            out.problems << QStringLiteral("agc_stacked");
        }
        if (platform == CallAudioPlatform::ios &&
            (effective[QStringLiteral("aec")] == QLatin1String("software") ||
             effective[QStringLiteral("ns")] == QLatin1String("software"))) {
            out.problems << QStringLiteral("ios_vpio_not_used");
        }
        // The iOS remark alone does not spoil the result: with echo cancellation on "software" and
        // noise suppression on "platform", the problem is listed but "ap_ok" stays true. An empty
        // list gives true as well.
        out.fields[QStringLiteral("ap_ok")] =
            std::all_of(out.problems.begin(), out.problems.end(),
                        [](const auto& p) { return p == QLatin1String("ios_vpio_not_used"); });
    } else {
        // "ap_ok" is not written on this path, and report() treats its absence as no warning.
        out.problems << (supported ? QStringLiteral("not_initialized") : QStringLiteral("no_readback"));
    }
    out.fields[QStringLiteral("ap_problems")] =
        out.problems.isEmpty() ? QStringLiteral("none") : out.problems.join(QLatin1Char(','));
    return out;
}

bool AudioProcessingReadback::needsSoftwareFallback() const {
    // Unknown values, gain control problems and the iOS remark do not ask for a fallback. Neither
    // does a state that was uninitialised or unreadable, because these four entries are added only
    // after initialisation.
    for (const char* p : {"aec_off", "ns_off", "aec_stacked", "ns_stacked"}) {
        if (problems.contains(QString::fromLatin1(p))) {
            return true;
        }
    }
    return false;
}

const CallAudioProcessingPolicy& CallAudioProcessing::policy() {
    // The platform is fixed to windows here, so everything that goes through this accessor sees
    // the all-software policy for the life of the process.
    static const CallAudioProcessingPolicy policy = selectCallAudioProcessing(CallAudioPlatform::windows);
    return policy;
}

const CallAudioDeviceInfo& CallAudioProcessing::deviceInfo() {
    static const CallAudioDeviceInfo info = [] {
        // Catching here lets the static finish with blank info, logged as "unknown", and no later
        // call tries again. An exception that escaped would leave the static unset and cost
        // report() its whole log entry, since it asks for this outside its own try block.
        try {
            return CallAudioDeviceInfo::load();
        } catch (const std::exception& e) {
            devLog(QStringLiteral("Call audio device info unavailable: ") + QString::fromUtf8(e.what()), kTag,
                   {.sendRemote = false});
            return CallAudioDeviceInfo{};
        }
    }();
    return info;
}

// The engine is held by value so it stays alive while the coroutine is suspended. A std::exception
// ends here as a warning, so callers that need to know the outcome must ask the engine.
QCoro::Task<void> CallAudioProcessing::ensureWebRTCInitialized(std::shared_ptr<MediaEngine> engine) {
    // The engine keeps the one initialisation; a failed one is tried again.
    if (!engine || engine->isInitialized()) {
        co_return;
    }
    const auto& p = policy();
    const auto defaults = p.initializeDefaults();
    try {
        Json options =
            defaults ? Json{{"logSeverity", "none"}, {"audioProcessing", *defaults}} : Json::object();
        auto task = engine->initialize(std::move(options));
        co_await task;
        devInfo(QStringLiteral("WebRTC initialized with call audio processing"), kTag, p.toLogFields());
    } catch (const std::exception& e) {
        devWarn(QStringLiteral("WebRTC initialize with call audio processing failed: ") +
                    QString::fromUtf8(e.what()),
                kTag);
    }
}

CallAudioProcessingReporter& CallAudioProcessingReporter::instance() {
    static CallAudioProcessingReporter reporter;
    return reporter;
}

QCoro::Task<void> CallAudioProcessingReporter::reportCallStart(TargetSource source, StateReader readState,
                                                               CancelTokenPtr cancel) {
    auto wait = delay(kReportDelayMs, std::move(cancel));
    if (!co_await wait) {
        co_return;
    }
    // The target is asked for after the wait, so the report concerns the call present at that
    // moment; if there is none by then, nothing is reported.
    const auto target = source ? source() : std::nullopt;
    // reported_ covers finished reports and running_ those still awaiting the engine. No
    // suspension lies between this check and the insert below, so overlapping requests for one
    // call on the same thread cannot both pass. The sets have no lock, so calls must stay on one
    // thread.
    if (!target || reported_.contains(target->callId) || running_.contains(target->callId)) {
        co_return;
    }
    const QString callId = target->callId;
    running_.insert(callId);
    try {
        auto task = report(*target, std::move(readState));
        co_await task;
    } catch (const std::exception& e) {
        devLog(QStringLiteral("Call audio processing report failed: ") + QString::fromUtf8(e.what()), kTag,
               {.sendRemote = false});
    }
    // Reached after a caught failure too, so a report that failed is not tried again for that
    // call.
    reported_.insert(callId);
    reportedOrder_.push_back(callId);
    // The set answers lookups and the deque keeps the order of age, so both must change together.
    // The 33rd call id pushes out the first, which could then be reported again.
    while (reportedOrder_.size() > kMaxReported) {
        reported_.remove(reportedOrder_.front());
        reportedOrder_.pop_front();
    }
    running_.remove(callId);
}

QCoro::Task<void> CallAudioProcessingReporter::report(CallAudioReportTarget target, StateReader readState) {
    LogPayload fields{
        {QStringLiteral("call_id"), target.callId},
        {QStringLiteral("call_kind"), target.isPhoneCall ? QStringLiteral("pstn") : QStringLiteral("in_app")},
        {QStringLiteral("platform"), callAudioPlatformName(CallAudioProcessing::policy().platform)}};
    fields << CallAudioProcessing::deviceInfo().toLogFields() << CallAudioProcessing::policy().toLogFields();
    bool warning = false;
    try {
        // An empty reader throws std::bad_function_call, which lands in the catch below like any
        // other read failure. The report is then still sent, as a warning with the policy and
        // device fields intact.
        auto read = readState();
        const Json state = co_await read;
        const auto readback =
            AudioProcessingReadback::fromState(state, CallAudioProcessing::policy().platform);
        for (auto it = readback.fields.begin(); it != readback.fields.end(); ++it) {
            fields.append({it.key(), it.value()});
        }
        // The default of true means only an explicit "ap_ok" of false raises a warning; an
        // uninitialised or unsupported state is logged as info, with its problem listed.
        warning = readback.fields.value(QStringLiteral("ap_ok"), true) == QVariant(false);
    } catch (const std::exception& e) {
        fields.append({QStringLiteral("ap_readback"), false});
        fields.append({QStringLiteral("ap_problems"), QStringLiteral("readback_failed")});
        fields.append({QStringLiteral("ap_error"), QString::fromUtf8(e.what())});
        warning = true;
    }
    // A sink replaces the log output altogether; it receives the same fields along with the
    // warning flag.
    if (sink_) {
        sink_(warning, fields);
    } else if (warning) {
        devWarn(QStringLiteral("Call audio processing"), kTag, std::nullopt, fields);
    } else {
        devInfo(QStringLiteral("Call audio processing"), kTag, fields);
    }
}

} // namespace velquin
