#pragma once

#include "core/utils/clock.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velquin {

class VoiceClipSession;

struct VoiceClipRecorderParams {
    QString fileName;
    QString logTag;
    QString capturedText;
    QString saveLabel;
    QString limitNotice;
    QString startFailure;
    std::function<QCoro::Task<void>(QString path)> save;
    // Recording starts only when it answers true.
    std::function<QCoro::Task<bool>()> beforeRecord;
    bool enabled = true;
    std::function<void(bool recording, bool saving)> onState;
};

// Record, review and save one clip of at most 15 seconds for an onboarding
// page; uploading, consent and leaving belong to the page.
class VoiceClipRecorder : public QWidget {
    Q_OBJECT
public:
    explicit VoiceClipRecorder(VoiceClipRecorderParams params, QWidget* parent = nullptr);
    ~VoiceClipRecorder() override;

    void setEnabledInput(bool enabled);
    bool saving() const { return saving_; }
    VoiceClipSession* session() const { return session_; }

    void pressRecord();
    void rerecord();
    void saveClip();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void report();
    void tick();
    QCoro::Task<void> runStart();
    QCoro::Task<void> runSave();

    VoiceClipRecorderParams params_;
    VoiceClipSession* session_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    bool saving_ = false;
    // Texts come from the window's catalogue: nothing is built before it is shown.
    bool shown_ = false;
    bool wasRecording_ = false;
    qint64 startedMs_ = 0;
    std::optional<Clock::TimerId> tick_;
};

} // namespace velquin
