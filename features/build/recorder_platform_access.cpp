/*
 * Asks two host channels what the recorder may use, and turns their text answers into enum values
 * through two name tables. The microphone answer is corrected by the last real test, kept in a
 * shared optional that the class, its running coroutines and the foreground handler all reach. An
 * answer that is not a text, or names no value, ends in std::invalid_argument instead of a
 * default. The two future providers at the end call these reads and invalidate themselves when the
 * application becomes active.
 */
#include "features/build/recorder_platform_access.h"

#include "core/calling/media_module.h"
#include "core/services/method_channel.h"

#include <QGuiApplication>

#include <array>
#include <stdexcept>

namespace velquin {

namespace {

// recorder_test_support.h spells this channel name a second time, so the two must change together.
constexpr const char* kRecorderAccess = "velquin/recorder_access";

// Read in both directions: named() parses wire texts with it and nameOf() prints from it. The row
// count is part of the type, so a new enumerator needs both its row and a larger count.
constexpr std::array<std::pair<RecorderMicrophone, const char*>, 5> kMicrophoneNames{{
    {RecorderMicrophone::allowed, "allowed"},
    {RecorderMicrophone::undetermined, "undetermined"},
    {RecorderMicrophone::denied, "denied"},
    {RecorderMicrophone::restricted, "restricted"},
    {RecorderMicrophone::unavailable, "unavailable"},
}};
constexpr std::array<std::pair<RecorderComputerAudio, const char*>, 4> kComputerAudioNames{{
    {RecorderComputerAudio::available, "available"},
    {RecorderComputerAudio::permissionNeeded, "permissionNeeded"},
    {RecorderComputerAudio::unavailable, "unavailable"},
    {RecorderComputerAudio::picker, "picker"},
}};

// The comparison is exact and case-sensitive: "allowed" finds a value, "Allowed" finds none.
template <typename E, size_t N>
std::optional<E> named(const std::array<std::pair<E, const char*>, N>& names, const QString& name) {
    for (const auto& [value, text] : names)
        if (name == QLatin1String(text))
            return value;
    return std::nullopt;
}

template <typename E, size_t N>
QString nameOf(const std::array<std::pair<E, const char*>, N>& names, E value) {
    for (const auto& [v, text] : names)
        if (v == value)
            return QString::fromLatin1(text);
    // A value without a row gives an empty text, so toString() would then return the prefix alone.
    return {};
}

// A channel's answer must be a text; null or any other kind fails.
QString answerText(const QVariant& answer, const char* method) {
    // The stored type is checked because QVariant converts freely: the number 3 would otherwise
    // pass as the text "3" and fail later with a less exact message.
    if (answer.typeId() != QMetaType::QString)
        throw std::invalid_argument(std::string(method) + ": the answer is not a text (" +
                                    (answer.isValid() ? answer.typeName() : "null") + ")");
    return answer.toString();
}

// Turns a missing value into an exception that carries the method's name, so a caller can tell
// which question was answered badly.
template <typename E> E require(std::optional<E> value, const char* method) {
    if (!value)
        throw std::invalid_argument(std::string(method) + ": the answer names no value");
    return *value;
}

// Re-reads a provider each time the application becomes active again.
void onResume(Ref& ref, std::function<void()> resumed) {
    // Without a QGuiApplication there is no state to follow; the provider still reads once but is
    // not re-read on return.
    if (!qGuiApp)
        return;
    // ref.lifetime() is the connection's context object, so Qt drops the connection when that
    // object is destroyed.
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, ref.lifetime(),
                     [resumed = std::move(resumed)](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             resumed();
                     });
}

} // namespace

QString toString(RecorderMicrophone value) {
    return QStringLiteral("RecorderMicrophone.") + nameOf(kMicrophoneNames, value);
}

QString toString(RecorderComputerAudio value) {
    return QStringLiteral("RecorderComputerAudio.") + nameOf(kComputerAudioNames, value);
}

std::optional<RecorderMicrophone> recorderMicrophoneNamed(const QString& name) {
    return named(kMicrophoneNames, name);
}

std::optional<RecorderComputerAudio> recorderComputerAudioNamed(const QString& name) {
    return named(kComputerAudioNames, name);
}

RecorderMicrophone correctedMicrophone(const QString& authorization,
                                       std::optional<RecorderMicrophone> probe) {
    // "unknown" has no row in the name table, so it must be handled before require(), which would
    // throw for it.
    if (authorization == QLatin1String("unknown"))
        return probe.value_or(RecorderMicrophone::undetermined);
    const RecorderMicrophone value =
        require(recorderMicrophoneNamed(authorization), "microphoneAuthorization");
    // With a probe of unavailable, "allowed" becomes unavailable; with a probe of allowed,
    // "denied" stays denied.
    switch (value) {
    case RecorderMicrophone::undetermined:
        return probe.value_or(RecorderMicrophone::undetermined);
    case RecorderMicrophone::allowed:
        // A test that failed to open the microphone outweighs the permission.
        return probe.value_or(RecorderMicrophone::allowed);
    default:
        // Denied, restricted and unavailable always win.
        return value;
    }
}

// The calls hold the probe, never the object: a read may outlive its provider.
namespace {

using Probe = std::shared_ptr<std::optional<RecorderMicrophone>>;

// The probe is read after the answer arrives, so a test that finishes, or a clearProbe() that
// runs, while the question is open still counts.
QCoro::Task<RecorderMicrophone> askMicrophone(Probe probe) {
    const QVariant answer = co_await MethodChannel(QString::fromLatin1(kRecorderAccess))
                                .invokeMethod(QStringLiteral("microphoneAuthorization"));
    co_return correctedMicrophone(answerText(answer, "microphoneAuthorization"), *probe);
}

QCoro::Task<RecorderMicrophone> testAndKeep(Probe probe) {
    const QVariant answer = co_await MethodChannel(QString::fromLatin1(kRecorderAccess))
                                .invokeMethod(QStringLiteral("testMicrophone"));
    // Parsing comes before the store: a bad answer throws here and leaves the earlier probe as it
    // was.
    const RecorderMicrophone value =
        require(recorderMicrophoneNamed(answerText(answer, "testMicrophone")), "testMicrophone");
    *probe = value;
    co_return value;
}

QCoro::Task<RecorderComputerAudio> askComputerAudio() {
    const QVariant answer = co_await MethodChannel(kLoopbackAudioChannel)
                                .invokeMethod(QStringLiteral("computerAudioAvailability"));
    co_return require(recorderComputerAudioNamed(answerText(answer, "computerAudioAvailability")),
                      "computerAudioAvailability");
}

// Runs a real test each time instead of trusting an earlier probe, and so replaces the last probe
// as a side effect. The loopback channel is asked only after the microphone proved allowed; an
// exception from either question reaches the caller.
QCoro::Task<bool> startAllowed(Probe probe, bool withComputerAudio) {
    const RecorderMicrophone mic = co_await testAndKeep(probe);
    if (mic != RecorderMicrophone::allowed)
        co_return false;
    if (!withComputerAudio)
        co_return true;
    const RecorderComputerAudio audio = co_await askComputerAudio();
    // A platform picker is no promise that the sound can be captured.
    co_return audio == RecorderComputerAudio::available;
}

} // namespace

QCoro::Task<RecorderMicrophone> RecorderPlatformAccess::microphone() {
    return askMicrophone(lastProbe_);
}

QCoro::Task<RecorderMicrophone> RecorderPlatformAccess::testMicrophone() {
    return testAndKeep(lastProbe_);
}

QCoro::Task<RecorderComputerAudio> RecorderPlatformAccess::computerAudio() {
    return askComputerAudio();
}

QCoro::Task<bool> RecorderPlatformAccess::canStart(bool withComputerAudio) {
    return startAllowed(lastProbe_, withComputerAudio);
}

// The microphone provider reads through this same object, so a test made on it changes what that
// provider reports at its next read.
const Provider<std::shared_ptr<RecorderPlatformAccess>>
    recorderPlatformAccessProvider(QStringLiteral("recorderPlatformAccessProvider"),
                                   [](Ref&) { return std::make_shared<RecorderPlatformAccess>(); });

const AutoDisposing<FutureProvider<RecorderMicrophone>> recorderMicrophoneProvider(
    QStringLiteral("recorderMicrophoneProvider"), [](Ref& ref) -> QCoro::Task<RecorderMicrophone> {
        std::shared_ptr<RecorderPlatformAccess> access = ref.watch(recorderPlatformAccessProvider);
        ProviderContainer* container = &ref.container();
        // The handler holds the object weakly, so the connection alone does not keep it alive.
        std::weak_ptr<RecorderPlatformAccess> weak = access;
        // The probe must be cleared before the invalidation, or the new read could be corrected by
        // a test made before the user left, perhaps to change the permission.
        onResume(ref, [container, weak] {
            if (auto a = weak.lock())
                a->clearProbe();
            container->invalidate(recorderMicrophoneProvider);
        });
        return access->microphone();
    });

const AutoDisposing<FutureProvider<RecorderComputerAudio>> recorderComputerAudioProvider(
    QStringLiteral("recorderComputerAudioProvider"), [](Ref& ref) -> QCoro::Task<RecorderComputerAudio> {
        std::shared_ptr<RecorderPlatformAccess> access = ref.watch(recorderPlatformAccessProvider);
        ProviderContainer* container = &ref.container();
        // Computer audio has no probe to clear, so invalidating is enough.
        onResume(ref, [container] { container->invalidate(recorderComputerAudioProvider); });
        return access->computerAudio();
    });

} // namespace velquin
