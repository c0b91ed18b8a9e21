#pragma once

// The full-window view of a call: who is on the line, how long it has run,
// the live transcript, the controls and the keypad, and hang-up, accept and
// decline. It keeps no call state: it follows the engine's and calls one
// engine operation per control. A connected call of the AI or the meeting
// recorder is handed to the AI conversation view.

#include "core/calling/voip_state.h"
#include "core/calling/webrtc_call_service.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/screen_base.h"
#include "features/phone/active_call_rules.h"
#include "features/phone/ai_conversation_view.h"
#include "features/phone/in_call_controls.h"
#include "features/phone/in_call_device_picker.h"
#include "features/phone/in_call_recording_consent_sheet.h"
#include "features/phone/in_call_recording_guards.h"
#include "features/phone/in_call_side_panel.h"
#include "features/phone/in_velquin_state.h"

#include <QPointer>

#include <memory>
#include <optional>

class QScrollArea;
class QStackedLayout;
class QPushButton;
class QVBoxLayout;

namespace velquin {

class AiConversationView;
class CallAvatar;
class CallClock;
class CollapsedChatRail;
class ControlGrid;
class ElidedLabel;
class InCallAIButton;
class InCallComputerAudioStatus;
class InCallDevicePicker;
class InCallKeypad;
class LiveTranscriptView;
class PhoneNumberText;
class RecordingUnavailableBanner;
class VoIPService;

class ActiveCallView : public ScreenBase {
    Q_OBJECT
public:
    explicit ActiveCallView(QWidget* parent = nullptr);
    ~ActiveCallView() override;

    // The one pending consent answer: a second asker gets the same one.
    QCoro::Task<bool> requestRecordingConsent();
    // The controls' one look: 64 across with the label shown.
    static InCallControlParams controlButton(char16_t icon, const QString& label, bool isActive,
                                             std::function<void()> onTap,
                                             std::optional<QString> semanticLabel = std::nullopt,
                                             ThemedColor activeColor = {});

    // What the view shows now (tests and previews).
    const VoIPState& callState() const { return state_; }
    QString statusText() const;
    QString nameText() const;
    bool showsNumber() const;
    QString avatarInitials() const;
    bool keypadShown() const { return keypadShown_; }
    QString typedDigits() const { return typedDigits_; }
    InCallControlButton* recordButton() const { return record_; }
    InCallControlButton* muteButton() const { return mute_; }
    InCallControlButton* keypadButton() const { return keypadToggle_; }
    InCallControlButton* audioButton() const { return audio_; }
    InCallControlButton* endButton() const { return end_; }
    InCallControlButton* acceptButton() const { return accept_; }
    InCallControlButton* declineButton() const { return decline_; }
    QPushButton* sendTonesButton() const { return sendTones_; }
    InCallAIButton* aiButton() const { return aiButton_; }
    InCallKeypad* keypad() const { return keypad_; }
    InCallDevicePicker* picker() const { return picker_; }
    InCallNoticeCard* noticeCard() const { return noticeCard_; }
    InCallRecordingConsentSheet* consentSheet() const { return consent_.sheet(); }
    LiveTranscriptView* transcript() const { return transcript_; }
    AiConversationView* aiConversationView() const { return aiView_; }
    CollapsedChatRail* chatRail() const { return rail_; }
    QWidget* sidePanel() const { return sidePanel_; }
    const std::optional<InCallNotice>& notice() const { return notice_; }
    void showNotice(std::optional<InCallNotice> notice);
    // The control the keyboard starts on in what the view shows now: Accept
    // while a call rings in, the first in-call control of a connected call,
    // End call while one connects, the AI view's first control.
    QWidget* keyboardStart() const;

protected:
    void build() override;
    void retranslate() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::shared_ptr<VoIPService> engine() const;
    void onState(const VoIPState& state);
    void followAddAi(const std::optional<QString>& callId);
    void runClocks();
    void refresh();
    void refreshIdentity();
    void refreshControls();
    void refreshPinned();
    void refreshPicker();
    void refreshSide();
    void placeOverlays();
    void setKeypadShown(bool shown);
    void setPickerOpen(bool open);
    void startRecordingGuarded();
    void setLoopbackGuarded(bool enable);
    void showGuardOutcome(InCallGuardOutcome outcome, GuardedAction action);
    void onDtmfKey(QChar key);
    bool isPhoneCall() const;
    bool isConnected() const { return state_.status == VoIPCallStatus::connected; }
    QStringList callIds() const;
    bool manualRecordingBlocked() const;
    QString clockText() const;

    VoIPState state_;
    std::optional<RecordingUnavailableNotice> unavailable_;
    std::optional<QString> followedCallId_;
    ProviderSubscription addAiWatch_;
    std::optional<InVelquinFailure> lastAddAiFailure_;
    InCallConsentPrompt consent_{this};
    std::optional<InCallNotice> notice_;
    bool pickerOpen_ = false;
    bool keypadShown_ = false;
    QString typedDigits_;
    CallClock* callClock_ = nullptr;
    CallClock* recordingClock_ = nullptr;
    bool paneDecided_ = false;
    bool paneCollapsed_ = true;

    QStackedLayout* pages_ = nullptr;
    QWidget* phonePage_ = nullptr;
    QWidget* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    CallAvatar* avatar_ = nullptr;
    ElidedLabel* name_ = nullptr;
    PhoneNumberText* number_ = nullptr;
    ElidedLabel* status_ = nullptr;
    InCallComputerAudioStatus* computerAudio_ = nullptr;
    RecordingUnavailableBanner* identityBanner_ = nullptr;
    QWidget* lower_ = nullptr;
    QWidget* transcriptGroup_ = nullptr;
    QWidget* transcriptBlock_ = nullptr;
    QScrollArea* bannerScroll_ = nullptr;
    RecordingUnavailableBanner* transcriptBanner_ = nullptr;
    LiveTranscriptView* transcript_ = nullptr;
    ControlGrid* grid_ = nullptr;
    InCallControlButton* record_ = nullptr;
    InCallControlButton* mute_ = nullptr;
    InCallControlButton* keypadToggle_ = nullptr;
    InCallControlButton* audio_ = nullptr;
    InCallAIButton* aiButton_ = nullptr;
    InCallKeypad* keypad_ = nullptr;
    QWidget* pinned_ = nullptr;
    QPushButton* sendTones_ = nullptr;
    InCallControlButton* decline_ = nullptr;
    InCallControlButton* accept_ = nullptr;
    InCallControlButton* end_ = nullptr;
    QPointer<InCallDevicePicker> picker_;
    QPointer<InCallNoticeCard> noticeCard_;
    QPointer<AiConversationView> aiView_;
    QWidget* side_ = nullptr;
    QWidget* divider_ = nullptr;
    QPointer<CollapsedChatRail> rail_;
    QPointer<QWidget> sidePanel_;
    // What the view shows: a change shows other controls, and the keyboard
    // held in the view goes on to the first of them.
    enum class Phase { none, connecting, ringingIn, connected, aiConversation };
    Phase phase_ = Phase::none;
    RebuildFocus focus_{this};
    // While the keyboard is parked on the view for a rebuild.
    bool parking_ = false;
};

} // namespace velquin
