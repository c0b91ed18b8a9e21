/*
 * Takes one still picture through a replaceable factory: a camera from setCameraStillFactory wins
 * over the media module's, and a missing module or camera ends in a null image.
 */
#include "core/media/camera_still.h"

#include "core/calling/media_module.h"
#include "core/logging/dev_log.h"

namespace velquin {

namespace {

CameraStillFactory& factory() {
    static CameraStillFactory f;
    return f;
}

} // namespace

void setCameraStillFactory(CameraStillFactory f) {
    factory() = std::move(f);
}

std::unique_ptr<CameraStill> makeCameraStill() {
    if (factory()) {
        return factory()();
    }
    return makeModuleCameraStill();
}

QCoro::Task<QImage> takeCameraStill() {
    std::unique_ptr<CameraStill> camera;
    try {
        camera = makeCameraStill();
    } catch (const MediaModuleUnavailable&) {
        devWarn(QStringLiteral("No camera: the media module is unavailable"), QStringLiteral("Camera"));
        co_return QImage();
    }
    if (!camera) {
        co_return QImage();
    }
    // The camera stays in the coroutine frame, so it outlives the picture being taken.
    auto taking = camera->take();
    co_return co_await std::move(taking);
}

} // namespace velquin
