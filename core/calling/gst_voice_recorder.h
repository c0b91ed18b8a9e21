#pragma once

#include "core/media/voice_recorder.h"

#include <memory>

namespace velquin {

// source: the bin before the conversion ("pulsesrc" is the default input;
// tests name a tone). No webrtcdsp: gain, echo and noise processing stay off.
class GstVoiceRecorder final : public VoiceRecorder {
public:
    explicit GstVoiceRecorder(QString source = QStringLiteral("pulsesrc"));
    ~GstVoiceRecorder() override;

    QCoro::Task<void> start(QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    bool recording() const override;

    struct Pipeline;

private:
    QString source_;
    std::shared_ptr<Pipeline> pipeline_;
};

} // namespace velquin
