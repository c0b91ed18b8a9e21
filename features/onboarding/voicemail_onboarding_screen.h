#pragma once

#include "core/models/service_availability.h"
#include "core/widgets/screen_base.h"
#include "features/settings/greeting_generation_action.h"

#include <QPointer>

class QPushButton;
class QVBoxLayout;

namespace velquin {

namespace jobs {
class PrepaidNotice;
}

class GreetingGenerationAction;
class VoiceClipRecorder;

// "/onboarding/voicemail": a recorded or an AI greeting; either way out
// switches voicemail on and completes the step in one profile write.
// Closing changes nothing.
class VoicemailOnboardingScreen : public ScreenBase {
    Q_OBJECT
public:
    static inline const QString kFallback = QStringLiteral("/actions");

    explicit VoicemailOnboardingScreen(QWidget* parent = nullptr);

    VoiceClipRecorder* recorder() const { return recorder_; }
    GreetingGenerationAction* greetingAction() const { return action_; }
    QPushButton* closeButton() const { return close_; }
    // Where the unavailability notice stands: above the intro (false) or below it.
    bool availabilityLate() const { return availabilityLate_; }
    jobs::PrepaidNotice* notice() const { return notice_; }

protected:
    void build() override;
    void retranslate() override { refresh(); }

private:
    void refresh();
    QCoro::Task<void> saveRecording(QString path);
    QCoro::Task<void> finishGenerated();
    void finish();

    QVBoxLayout* column_ = nullptr;
    QPushButton* close_ = nullptr;
    VoiceClipRecorder* recorder_ = nullptr;
    QPointer<GreetingGenerationAction> action_;
    jobs::PrepaidNotice* notice_ = nullptr;
    ServiceAvailability availability_;
    bool availabilityLate_ = false;
    bool recording_ = false;
    bool saving_ = false;
    bool generating_ = false;
};

} // namespace velquin
