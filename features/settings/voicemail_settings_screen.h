/*
 * Declares the voicemail page and the state its redraws are built from. The public actions only
 * start work, and the private run coroutines carry it out and report back through the fields and
 * render(). build() must have mounted the page before any control can be found.
 */
#pragma once

#include "core/models/basic_profile.h"
#include "core/models/service_availability.h"
#include "core/providers/provider_container.h"
#include "core/widgets/screen_base.h"
#include "features/settings/greeting_generation_action.h"

#include <QPointer>

#include <optional>

class QPushButton;
class QSlider;

namespace velquin {

class AppListTile;
class AuthActionButton;
class GreetingGenerationAction;
class SettingsPage;
class VoiceClipSession;

// "/settings/voicemail": the switch, the greeting callers hear, a new
// recorded greeting, and the default (AI) greeting through the journaled
// greeting action. Everything lives in the profile; the page re-reads it
// after every change.
class VoicemailSettingsScreen : public ScreenBase {
    Q_OBJECT
public:
    static inline const QString kRecordingFile = QStringLiteral("voicemail_recording.wav");

    explicit VoicemailSettingsScreen(QWidget* parent = nullptr);
    ~VoicemailSettingsScreen() override;

    bool busy() const { return busy_; }
    bool recording() const;
    const std::optional<QString>& recordedFile() const;
    // Empty until checkDefaultGreeting() has had an answer.
    const std::optional<QString>& defaultState() const { return defaultState_; }
    // Null until the first redraw that has a profile.
    GreetingGenerationAction* greetingAction() const { return action_; }
    // Controls by object name ("voicemail.switch", "voicemail.record", ...).
    template <typename W> W* control(const QString& name) const {
        // Searches the body as it is now. Don't keep the result across a redraw, which replaces
        // the controls.
        return pageRoot() ? pageRoot()->findChild<W*>(name) : nullptr;
    }

    void toggleVoicemail(bool value);
    void startRecording();
    void stopRecording();
    void playRecordedFile();
    void discardRecording();
    void saveRecording();
    void playCurrentGreeting();
    void checkDefaultGreeting();
    void recoverDefaultGreeting();

    QWidget* pageRoot() const;

protected:
    void build() override;
    // All texts are looked up while drawing, so a redraw is enough for a new language.
    void retranslate() override { render(); }

private:
    void render();
    void setBusy(bool busy);
    QWidget* sections(const BasicProfile& profile);
    QWidget* greetingPlayer(const QString& title, const QString& name, std::function<void()> play,
                            bool enabled);
    QWidget* defaultGreetingStatus();
    QCoro::Task<void> runToggle(bool value);
    QCoro::Task<void> runStartRecording();
    QCoro::Task<void> runStopRecording();
    QCoro::Task<void> runSave();
    QCoro::Task<void> runPlayCurrent();
    QCoro::Task<void> runCheckDefault();
    QCoro::Task<void> runRecoverDefault();

    SettingsPage* page_ = nullptr;
    AsyncValue<BasicProfile> profile_;
    ServiceAvailability availability_;
    // A guarded pointer, because the action sits inside a widget tree that can be destroyed around
    // it.
    QPointer<GreetingGenerationAction> action_;
    VoiceClipSession* session_;
    bool busy_ = false;
    // True only for busy time caused by the greeting action, always together with busy_.
    bool actionBusy_ = false;
    bool greetingLoading_ = false;
    // Covers the default greeting's lookup and recovery, which don't set busy_.
    bool defaultBusy_ = false;
    std::optional<QString> defaultState_;
};

void registerVoicemailSettingsScreen();

} // namespace velquin
