#pragma once

// The host's own channel "velquin/recorder_access". Each question runs on a
// worker thread (probing audio devices can block) and is answered on the UI
// thread; a question that takes longer than the bound is answered
// "unavailable".

#include "host/microphone_access.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace velquin::host {

inline constexpr const char* kRecorderAccessChannel = "velquin/recorder_access";

class RecorderAccessChannel : public QObject {
    Q_OBJECT
public:
    enum class Status { Success, NotImplemented };
    using Reply = std::function<void(Status status, QVariant value)>;
    using BackendFactory = std::function<std::unique_ptr<MicrophoneBackend>()>;

    explicit RecorderAccessChannel(BackendFactory factory, int boundMs = 4000, QObject* parent = nullptr);

    // Answers exactly once on this object's thread. Arguments are ignored.
    void call(const QString& method, const QVariant& arguments, Reply reply);

private:
    BackendFactory factory_;
    int boundMs_;
};

} // namespace velquin::host
