#include "core/calling/media_module.h"

#include "core/logging/dev_log.h"
#include "core/services/method_channel.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include <dlfcn.h>

#include <memory>
#include <vector>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("MediaModule");
const QString kModuleFile = QStringLiteral("libvelquin_media.so");

struct ModuleState {
    const MediaModuleFactories* factories = nullptr;
    QString fileOverride;
    // Never unloaded: the objects a module makes live as long as the process.
    std::vector<std::unique_ptr<QLibrary>> libraries;
};

ModuleState& moduleState() {
    static ModuleState state;
    return state;
}

// The file this code was loaded from: the app library (or a program that
// holds the app's code itself).
QString ownFile() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&mediaModule), &info) == 0 || !info.dli_fname) {
        return {};
    }
    return QString::fromLocal8Bit(info.dli_fname);
}

QStringList candidates() {
    if (!moduleState().fileOverride.isEmpty()) {
        return {moduleState().fileOverride};
    }
    QStringList files;
    const QString own = ownFile();
    if (!own.isEmpty()) {
        const QDir dir = QFileInfo(own).absoluteDir();
        files << dir.filePath(kModuleFile)
              << QDir::cleanPath(dir.filePath(QStringLiteral("../lib/") + kModuleFile));
    }
    files << kModuleFile;
    return files;
}

// The module leaves the app's symbols for the dynamic linker to find. The
// host loads the app library locally, so it is made global first; holding
// a program's own code, the program's symbols already are.
void shareOwnSymbols() {
    const QByteArray own = ownFile().toLocal8Bit();
    if (!own.isEmpty()) {
        dlopen(own.constData(), RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
    }
}

} // namespace

const MediaModuleFactories& mediaModule() {
    ModuleState& state = moduleState();
    if (state.factories) {
        return *state.factories;
    }
    shareOwnSymbols();
    QStringList errors;
    for (const QString& file : candidates()) {
        if (file.contains(QLatin1Char('/')) && !QFileInfo::exists(file)) {
            continue;
        }
        auto library = std::make_unique<QLibrary>(file);
        library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library->load()) {
            errors << library->errorString();
            continue;
        }
        const auto entry =
            reinterpret_cast<VelquinMediaModuleFn>(library->resolve(VELQUIN_MEDIA_MODULE_SYMBOL));
        const MediaModuleFactories* factories = entry ? entry() : nullptr;
        if (factories && factories->version == VELQUIN_MEDIA_MODULE_VERSION) {
            state.factories = factories;
            state.libraries.push_back(std::move(library));
            devLog(QStringLiteral("Media module loaded"), kTag,
                   {.payload = {{QStringLiteral("file"), file}}});
            return *factories;
        }
        errors << (entry ? QStringLiteral("%1: version %2").arg(file).arg(factories ? factories->version : 0)
                         : library->errorString());
        library->unload();
    }
    const QString text =
        errors.isEmpty() ? QStringLiteral("no media module found") : errors.join(QStringLiteral("; "));
    devError(QStringLiteral("Media module unavailable"), kTag,
             LogError{QStringLiteral("MediaModuleUnavailable"), text});
    throw MediaModuleUnavailable(text.toStdString());
}

bool isMediaModuleLoaded() {
    return moduleState().factories != nullptr;
}

void setMediaModuleFileForTesting(const QString& file) {
    // A loaded module stays mapped; the next use looks it up again.
    moduleState().fileOverride = file;
    moduleState().factories = nullptr;
}

namespace {

class ModuleMediaEngine final : public MediaEngine, public std::enable_shared_from_this<ModuleMediaEngine> {
public:
    QCoro::Task<void> initialize(Json audioProcessingDefaults) override {
        std::shared_ptr<MediaEngine> engine = real();
        co_await engine->initialize(std::move(audioProcessingDefaults));
    }
    bool isInitialized() const override { return real_ && real_->isInitialized(); }
    QCoro::Task<void> selectAudioInput(QString deviceId) override {
        std::shared_ptr<MediaEngine> engine = real();
        co_await engine->selectAudioInput(std::move(deviceId));
    }
    QCoro::Task<std::shared_ptr<MediaStream>> getUserMedia(CaptureRequest request) override {
        std::shared_ptr<MediaEngine> engine = real();
        co_return co_await engine->getUserMedia(std::move(request));
    }
    QCoro::Task<std::shared_ptr<PeerConnection>>
    createPeerConnection(PeerConfiguration configuration) override {
        std::shared_ptr<MediaEngine> engine = real();
        co_return co_await engine->createPeerConnection(std::move(configuration));
    }
    QCoro::Task<Json> audioProcessingState() override {
        std::shared_ptr<MediaEngine> engine = real();
        co_return co_await engine->audioProcessingState();
    }

    // Until the real engine exists, its channel's first call makes it; the
    // real engine then serves the channel itself.
    void serveLoopbackChannelLazily() {
        std::weak_ptr<ModuleMediaEngine> weak = weak_from_this();
        ChannelRegistry::instance().setHandler(
            kLoopbackAudioChannel, [weak](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
                auto self = weak.lock();
                if (!self) {
                    throw PlatformException(QStringLiteral("gone"),
                                            QStringLiteral("The media engine has ended"));
                }
                try {
                    (void)self->real();
                } catch (const MediaModuleUnavailable& e) {
                    throw PlatformException(QStringLiteral("unavailable"), QString::fromStdString(e.what()));
                }
                MethodHandler served = ChannelRegistry::instance().handler(kLoopbackAudioChannel);
                if (!served) {
                    throw MissingPluginException(kLoopbackAudioChannel, method);
                }
                co_return co_await served(std::move(method), std::move(arguments));
            });
    }

private:
    std::shared_ptr<MediaEngine> real() {
        if (!real_) {
            real_ = mediaModule().createEngine();
        }
        return real_;
    }

    std::shared_ptr<MediaEngine> real_;
};

} // namespace

std::shared_ptr<MediaEngine> makeModuleMediaEngine() {
    auto engine = std::make_shared<ModuleMediaEngine>();
    engine->serveLoopbackChannelLazily();
    return engine;
}

std::unique_ptr<AlertPlayer> makeModuleAlertPlayer(const QString& audioOutput) {
    return mediaModule().createAlertPlayer(audioOutput);
}

std::unique_ptr<RecordingPlayer> makeModuleRecordingPlayer(const QString& audioOutput) {
    return mediaModule().createRecordingPlayer(audioOutput);
}

std::unique_ptr<VoiceRecorder> makeModuleVoiceRecorder() {
    return mediaModule().createVoiceRecorder();
}

std::unique_ptr<CameraStill> makeModuleCameraStill() {
    return mediaModule().createCameraStill();
}

} // namespace velquin
