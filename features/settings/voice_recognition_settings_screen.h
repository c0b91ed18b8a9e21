#pragma once

#include "core/models/basic_profile.h"
#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"

namespace velquin {

class SettingsPage;
class VoiceClipSession;

// "/settings/voice-recognition": the switch, the stored voice sample, and a
// new sample of at most 15 seconds. Switching on and saving need the
// biometric consent; switching off deletes the stored sample first.
class VoiceRecognitionSettingsScreen : public ScreenBase {
    Q_OBJECT
public:
    static inline const QString kRecordingFile = QStringLiteral("voice_recognition_sample.wav");

    explicit VoiceRecognitionSettingsScreen(QWidget* parent = nullptr);
    ~VoiceRecognitionSettingsScreen() override;

    bool busy() const { return busy_; }
    VoiceClipSession* session() const { return session_; }
    template <typename W> W* control(const QString& name) const {
        return pageRoot() ? pageRoot()->findChild<W*>(name) : nullptr;
    }

    QCoro::Task<void> changeSwitch(bool value);
    void startRecording();
    void stopRecording();
    void saveRecording();
    void deleteSample();
    void playStoredSample();

    QWidget* pageRoot() const;

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    void render();
    void setBusy(bool busy);
    QWidget* sections(const BasicProfile& profile);
    QCoro::Task<void> loadStoredSample();
    QCoro::Task<void> runStartRecording();
    QCoro::Task<void> runStopRecording();
    QCoro::Task<void> runSave();
    QCoro::Task<void> runDelete();
    QCoro::Task<void> runPlayStored();

    SettingsPage* page_ = nullptr;
    VoiceClipSession* session_;
    AsyncValue<BasicProfile> profile_;
    bool busy_ = false;
    bool loadingSample_ = false;
    // Which audio the player holds: the stored sample or the new clip.
    bool storedLoaded_ = false;
};

void registerVoiceRecognitionSettingsScreen();

} // namespace velquin
