#pragma once

#include "core/media/recording_player.h"

#include <QString>

#include <memory>

namespace velquin {

// The recording player on libmpv. Built into the media module, never into
// the app. Its mpv instance is made at the first load and ends off the
// owner's thread.
class MpvRecordingPlayer : public RecordingPlayer {
public:
    // audioOutput is mpv's "ao" (tests use "null"); empty is mpv's choice.
    explicit MpvRecordingPlayer(QString audioOutput = {});
    ~MpvRecordingPlayer() override;

    QCoro::Task<void> load(QString url, qint64 startMs = 0) override;
    QCoro::Task<void> loadLocalFile(QString path) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 ms) override;
    RecordingPlayerState state() const override;

    struct Impl;

private:
    QCoro::Task<void> loadTarget(QByteArray target, qint64 startMs);

    std::shared_ptr<Impl> d;
};

} // namespace velquin
