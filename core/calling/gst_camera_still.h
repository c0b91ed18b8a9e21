#pragma once

#include "core/media/camera_still.h"

#include <QString>

namespace velquin {

// source: the element that gives the pictures ("v4l2src" is the default
// camera; tests name a test pattern). The first frames are let through so
// that the camera's exposure settles; the last one is kept.
class GstCameraStill final : public CameraStill {
public:
    explicit GstCameraStill(QString source = QStringLiteral("v4l2src"), int frames = 10);

    QCoro::Task<QImage> take() override;

private:
    QString source_;
    int frames_;
};

// The blocking part of take(), for a worker thread.
QImage grabGstStill(const QString& source, int frames);

} // namespace velquin
