#pragma once

// The call view of the AI, the meeting recorder and test calls: the voice
// orb reacting to who speaks, the name and the clock or recording pill, the
// live transcript, a row of round controls with device pickers, notices, the
// consent sheet, and for meeting recordings in large windows the ask-AI side
// panel that collapses to a rail.

#include "core/calling/media_engine.h"
#include "core/calling/voip_state.h"
#include "core/models/call_experience.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"
#include "features/phone/in_call_controls.h"
#include "features/phone/in_call_device_picker.h"
#include "features/phone/in_call_recording_consent_sheet.h"
#include "features/phone/in_call_recording_guards.h"
#include "features/phone/in_call_side_panel.h"

#include <QPointer>

#include <optional>

class QHBoxLayout;

namespace velquin {

class CallClock;
class ElidedLabel;
class InCallComputerAudioStatus;
class LiveTranscriptView;
class VoIPService;
class VoiceOrb;

class AiConversationView : public ScreenBase {
    Q_OBJECT
public:
    enum class Picker { audio, microphone };

    explicit AiConversationView(QWidget* parent = nullptr);
    ~AiConversationView() override;

    QCoro::Task<bool> requestRecordingConsent();
    void showNotice(std::optional<InCallNotice> notice);

    VoIPCallExperience experience() const { return experience_; }
    VoiceOrb* orb() const { return orb_; }
    QString nameText() const;
    // The clock, or the recording pill's text; empty while the pill hides.
    QString timeText() const;
    const QList<InCallControlButton*>& controls() const { return buttons_; }
    std::optional<Picker> openPicker() const { return picker_; }
    InCallDevicePicker* pickerCard() const { return pickerCard_; }
    InCallNoticeCard* noticeCard() const { return noticeCard_; }
    InCallRecordingConsentSheet* consentSheet() const { return consent_.sheet(); }
    LiveTranscriptView* transcript() const { return transcript_; }
    CollapsedChatRail* chatRail() const { return rail_; }
    QWidget* sidePanel() const { return sidePanel_; }
    bool chatCollapsed() const { return chatCollapsed_; }
    // The control the keyboard starts on: the first of the row.
    QWidget* keyboardStart() const;

protected:
    void build() override;
    void retranslate() override { refresh(); }
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::shared_ptr<VoIPService> engine() const;
    void onState(const VoIPState& state);
    void refresh();
    void refreshControls();
    void refreshPicker();
    void refreshSide();
    void place();
    void togglePicker(Picker picker);
    void closePicker();
    void setLoopbackGuarded(bool enable);

    VoIPState state_;
    std::optional<AudioLevels> levels_;
    VoIPCallExperience experience_ = VoIPCallExperience::aiAssistant;
    InCallConsentPrompt consent_{this};
    std::optional<InCallNotice> notice_;
    std::optional<Picker> picker_;
    CallClock* callClock_ = nullptr;
    CallClock* recordingClock_ = nullptr;
    bool chatDecided_ = false;
    bool chatCollapsed_ = true;

    QHBoxLayout* row_ = nullptr;
    QWidget* main_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* scrollContent_ = nullptr;
    VoiceOrb* orb_ = nullptr;
    ElidedLabel* name_ = nullptr;
    ElidedLabel* clock_ = nullptr;
    QWidget* pill_ = nullptr;
    ElidedLabel* pillText_ = nullptr;
    InCallComputerAudioStatus* computerAudio_ = nullptr;
    LiveTranscriptView* transcript_ = nullptr;
    QWidget* controlsBox_ = nullptr;
    QList<InCallControlButton*> buttons_;
    InCallControlButton* audioButton_ = nullptr;
    InCallControlButton* inputButton_ = nullptr;
    QPointer<InCallDevicePicker> pickerCard_;
    QPointer<InCallNoticeCard> noticeCard_;
    QWidget* divider_ = nullptr;
    QWidget* side_ = nullptr;
    QPointer<CollapsedChatRail> rail_;
    QPointer<QWidget> sidePanel_;
    // Keeps the keyboard on the row as it gains or loses a control.
    RebuildFocus focus_{this};
    bool parking_ = false;
};

} // namespace velquin
