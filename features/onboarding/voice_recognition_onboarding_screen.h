#pragma once

#include "core/widgets/screen_base.h"

class QPushButton;

namespace velquin {

class AuthActionButton;
class VoiceClipRecorder;

// "/onboarding/voice-recognition": a first voice sample for voice
// recognition, or a skip. Closing stores nothing, so the step may come again.
class VoiceRecognitionOnboardingScreen : public ScreenBase {
    Q_OBJECT
public:
    static inline const QString kFallback = QStringLiteral("/actions");

    explicit VoiceRecognitionOnboardingScreen(QWidget* parent = nullptr);

    VoiceClipRecorder* recorder() const { return recorder_; }
    QPushButton* closeButton() const { return close_; }
    AuthActionButton* skipButton() const { return skip_; }
    bool skipping() const { return skipping_; }

    void skip();

protected:
    void build() override;
    void retranslate() override;

private:
    void refresh();
    QCoro::Task<void> save(QString path);
    QCoro::Task<void> runSkip();
    void leave();

    VoiceClipRecorder* recorder_ = nullptr;
    QPushButton* close_ = nullptr;
    AuthActionButton* skip_ = nullptr;
    bool saving_ = false;
    bool skipping_ = false;
};

void registerVoiceOnboardingScreens();

} // namespace velquin
