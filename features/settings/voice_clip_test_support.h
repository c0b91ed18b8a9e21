#pragma once

// A recorder that writes a short WAV where it is told, as the real one does
// on stop, and remembers the paths; it can refuse to start like a missing
// input, and end like a muted one: no clip, VoiceClipSilent.

#include "core/media/voice_recorder.h"

#include <QByteArray>
#include <QFile>

#include <vector>

namespace velquin::testing {

class ClipFileRecorder : public VoiceRecorder {
public:
    std::vector<QString>* paths = nullptr;
    bool failStart = false;
    bool silent = false;

    QCoro::Task<void> start(QString path) override {
        if (failStart) {
            throw VoiceRecorderUnavailable("no input");
        }
        if (paths) {
            paths->push_back(path);
        }
        path_ = path;
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override {
        if (!path_) {
            co_return std::nullopt;
        }
        if (silent) {
            path_.reset();
            throw VoiceClipSilent("no sound");
        }
        QFile file(*path_);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16));
        }
        co_return std::exchange(path_, std::nullopt);
    }
    bool recording() const override { return path_.has_value(); }

private:
    std::optional<QString> path_;
};

} // namespace velquin::testing
