#pragma once

// One still picture from the camera. The real one runs on GStreamer inside
// the media module; tests give their own or name a test source.

#include <QImage>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace velquin {

class CameraStill {
public:
    virtual ~CameraStill() = default;

    // The picture, or a null image when there is no camera or it gave none.
    virtual QCoro::Task<QImage> take() = 0;
};

using CameraStillFactory = std::function<std::unique_ptr<CameraStill>()>;
// Tests replace the camera; the default loads the media module.
void setCameraStillFactory(CameraStillFactory factory);
std::unique_ptr<CameraStill> makeCameraStill();

// One picture from the default camera; a null image when there is none or
// the media module cannot be loaded.
QCoro::Task<QImage> takeCameraStill();

} // namespace velquin
