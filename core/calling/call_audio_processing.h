#pragma once

#include "core/calling/media_engine.h"
#include "core/logging/dev_log.h"
#include "core/utils/cancel_token.h"
#include "core/utils/json.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace velquin {

// The two further values are run like windows.
enum class CallAudioPlatform { ios, android, windows, web, linuxDesktop, macosDesktop };
enum class CallAudioProcessor { platformPreferred, software, browser };
// The stack's processing modes.
enum class CallAudioMode { automatic, platform, software };

QString callAudioPlatformName(CallAudioPlatform platform);
QString callAudioProcessorName(CallAudioProcessor processor);
QString callAudioModeName(CallAudioMode mode);

struct CallAudioProcessingPolicy {
    CallAudioPlatform platform = CallAudioPlatform::windows;
    CallAudioProcessor processor = CallAudioProcessor::software;
    CallAudioMode aecMode = CallAudioMode::software;
    CallAudioMode nsMode = CallAudioMode::software;
    CallAudioMode agcMode = CallAudioMode::software;
    bool hpfRequested = true;
    QString apReason;

    LogPayload toLogFields() const;
    // The stack's initialisation defaults, or none.
    std::optional<Json> initializeDefaults() const;
};

struct CallAudioDevice {
    QString manufacturer;
    QString model;
};

struct AudioEffectDenylistEntry {
    std::optional<QString> manufacturer;
    // A trailing "*" makes it a prefix.
    QString model;
    bool matches(const CallAudioDevice& device) const;
};

CallAudioProcessingPolicy
selectCallAudioProcessing(CallAudioPlatform platform,
                          const std::vector<AudioEffectDenylistEntry>& androidDenylist = {},
                          const std::optional<CallAudioDevice>& androidDevice = {});

// The capture's audio constraints: processing on, the extras laid over, and
// the stack's mandatory processing modes except on the web.
Json buildCallAudioConstraints(const CallAudioProcessingPolicy& policy, const Json& extra = Json::object());

struct CallAudioDeviceInfo {
    std::optional<QString> deviceModel;
    std::optional<QString> deviceManufacturer;
    std::optional<QString> deviceOsVersion;
    static CallAudioDeviceInfo load();
    LogPayload toLogFields() const;
};

struct AudioProcessingReadback {
    QVariantMap fields;
    QStringList problems;
    static AudioProcessingReadback fromState(const Json& state, CallAudioPlatform platform);
    bool needsSoftwareFallback() const;
};

// The process's policy and the one-time initialisation of the stack.
class CallAudioProcessing {
public:
    static const CallAudioProcessingPolicy& policy();
    static const CallAudioDeviceInfo& deviceInfo();
    // Initialises the engine once; a failure is logged and retried next time.
    static QCoro::Task<void> ensureWebRTCInitialized(std::shared_ptr<MediaEngine> engine);
};

struct CallAudioReportTarget {
    QString callId;
    bool isPhoneCall = false;
};

// One audio-processing report per call, 2 s after it connects.
class CallAudioProcessingReporter {
public:
    using TargetSource = std::function<std::optional<CallAudioReportTarget>()>;
    using StateReader = std::function<QCoro::Task<Json>()>;
    using Sink = std::function<void(bool warning, const LogPayload& fields)>;

    static CallAudioProcessingReporter& instance();

    // A cancelled token ends the wait without a report.
    QCoro::Task<void> reportCallStart(TargetSource source, StateReader readState,
                                      CancelTokenPtr cancel = nullptr);
    void setSinkForTests(Sink sink) { sink_ = std::move(sink); }
    bool wasReported(const QString& callId) const { return reported_.contains(callId); }

private:
    QCoro::Task<void> report(CallAudioReportTarget target, StateReader readState);

    std::deque<QString> reportedOrder_;
    QSet<QString> reported_;
    QSet<QString> running_;
    Sink sink_;
};

} // namespace velquin
