#pragma once

#include "core/calling/alert_player.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace velquin {

// The alert player on libmpv; mpv's events reach it on the thread that made
// it. Built into the media module (see media_module.h), never into the app.
class AlertAudioPlayer : public QObject, public AlertPlayer {
public:
    // audioOutput is mpv's "ao" (tests use "null"); empty is mpv's choice.
    explicit AlertAudioPlayer(const QString& audioOutput = {}, QObject* parent = nullptr);
    ~AlertAudioPlayer() override;

    QCoro::Task<void> load(QString url) override;
    void setLooping(bool loop) override;
    void play() override;
    void stop() override;
    bool isPlaying() const override;
    double position() const override;
    int endedPlays() const override;

    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

} // namespace velquin
