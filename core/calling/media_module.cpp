/*
 * Connects the app to the media module and holds back the loading until something is used. The
 * player, recorder and camera makers go straight to the module's factory table and so load it at
 * once. The engine maker returns a wrapper that creates the real engine on first need, either
 * through one of its forwarding methods or through a call on the loopback channel. Both routes
 * meet in real(), so one wrapper makes at most one real engine. If the module cannot be had, the
 * error reaches whoever made that use, and the wrapper stays usable.
 */
#include "core/calling/media_module.h"

#include "core/services/method_channel.h"
#include "core/utils/app_module.h"

#include <memory>

namespace velquin {

namespace {

// Constructed on the first call and shared by loading, the loaded check and the test override, so
// all three speak of the same module.
AppModuleSlot& slot() {
    static AppModuleSlot slot(AppModule{QStringLiteral("Media"), QStringLiteral("libvelquin_media.so"),
                                        VELQUIN_MEDIA_MODULE_SYMBOL, VELQUIN_MEDIA_MODULE_VERSION});
    return slot;
}

} // namespace

const MediaModuleFactories& mediaModule() {
    QString why;
    if (const void* table = slot().table(why)) {
        // The cast checks nothing, so a change to the layout of MediaModuleFactories needs a new
        // VELQUIN_MEDIA_MODULE_VERSION on both sides.
        return *static_cast<const MediaModuleFactories*>(table);
    }
    throw MediaModuleUnavailable(why.toStdString());
}

bool isMediaModuleLoaded() {
    return slot().isLoaded();
}

void setMediaModuleFileForTesting(const QString& file) {
    slot().setFileForTesting(file);
}

namespace {

class ModuleMediaEngine final : public MediaEngine, public std::enable_shared_from_this<ModuleMediaEngine> {
public:
    QCoro::Task<void> initialize(Json audioProcessingDefaults) override {
        // The local pointer keeps the real engine alive while the coroutine is suspended, even if
        // the wrapper is released meanwhile. The other forwarding methods do the same.
        std::shared_ptr<MediaEngine> engine = real();
        co_await engine->initialize(std::move(audioProcessingDefaults));
    }
    // Asking must not load anything, so this reads real_ directly and answers false while it is
    // null.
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
    // Needs its own override: the inherited version does nothing and would leave the real engine
    // cold.
    QCoro::Task<void> prewarm() override {
        std::shared_ptr<MediaEngine> engine = real();
        co_await engine->prewarm();
    }

    // Until the real engine exists, its channel's first call makes it; the
    // real engine then serves the channel itself.
    void serveLoopbackChannelLazily() {
        // The registry keeps the handler, so a strong pointer here would keep the wrapper alive
        // for as long as the handler stays registered.
        std::weak_ptr<ModuleMediaEngine> weak = weak_from_this();
        ChannelRegistry::instance().setHandler(
            kLoopbackAudioChannel, [weak](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
                // Captures live in the lambda, not in the coroutine. Making the real engine
                // replaces this handler, so everything after that point uses only self and the
                // parameters.
                auto self = weak.lock();
                if (!self) {
                    throw PlatformException(QStringLiteral("gone"),
                                            QStringLiteral("The media engine has ended"));
                }
                // Channel callers expect a PlatformException, so a module failure is translated
                // and its text kept.
                try {
                    (void)self->real();
                } catch (const MediaModuleUnavailable& e) {
                    throw PlatformException(QStringLiteral("unavailable"), QString::fromStdString(e.what()));
                }
                // Looked up again because creating the real engine registered its own handler
                // under the same name; the call that caused the creation is passed on to it.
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
            // A throw leaves real_ null, so the next use tries again.
            real_ = mediaModule().createEngine();
        }
        return real_;
    }

    std::shared_ptr<MediaEngine> real_;
};

} // namespace

std::shared_ptr<MediaEngine> makeModuleMediaEngine() {
    auto engine = std::make_shared<ModuleMediaEngine>();
    // Has to follow make_shared: weak_from_this() is empty until a shared_ptr owns the object.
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
