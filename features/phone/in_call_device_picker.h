#pragma once

// The audio device picker of the in-call screens: outputs, microphones, or
// both, with the computer-audio row when it is offered, as a card no taller
// than its host allows.

#include "core/calling/voip_state.h"
#include "features/phone/in_call_controls.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace velquin {

class AppListTile;
class ElidedLabel;
class ModalFocusTrap;
class VoIPService;

struct InCallDevicePickerParams {
    // None: the picker lists no outputs (a microphone picker).
    std::optional<std::vector<AudioOutputDevice>> outputs;
    std::optional<QString> selectedOutputId;
    std::function<void(const QString&)> onOutputSelected;
    // None: the picker lists no microphones.
    std::optional<std::vector<AudioInputDevice>> inputs;
    std::optional<QString> selectedInputId;
    std::function<void(const QString&)> onInputSelected;
    bool computerAudioSupported = false;
    bool computerAudioActive = false;
    std::function<void(bool)> onComputerAudioChanged;
    std::function<void()> onClose;
    int maxHeight = 440;
};

// The call's devices for a picker: the outputs (no earpiece on an AI or
// recording call), the microphones with the computer-audio offer, or both.
void fillCallDevices(InCallDevicePickerParams& p, const VoIPState& state, bool withOutputs, bool withInputs);
// A chosen device is selected on the engine of the moment, then close runs.
void selectDevicesOn(InCallDevicePickerParams& p, std::function<std::shared_ptr<VoIPService>()> engine,
                     std::function<void()> close);
// Asks the engine for fresh device lists, the outputs first.
void refreshCallDevices(const std::shared_ptr<VoIPService>& voip, bool outputs, bool inputs);

class InCallDevicePicker : public InCallCard {
    Q_OBJECT
public:
    explicit InCallDevicePicker(InCallDevicePickerParams params, QWidget* parent = nullptr);
    void setParams(InCallDevicePickerParams params);
    const InCallDevicePickerParams& params() const { return params_; }

    QString title() const;
    // The rows in order (device rows and the computer-audio row).
    QList<AppListTile*> rows() const;
    AppListTile* computerAudioRow() const { return computerAudio_; }
    // The texts shown for empty lists, in order.
    QStringList emptyTexts() const;
    InCallCloseButton* closeButton() const { return close_; }

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();

    InCallDevicePickerParams params_;
    ElidedLabel* title_;
    InCallCloseButton* close_;
    QScrollArea* scroll_;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    AppListTile* computerAudio_ = nullptr;
    // While shown it stands over the call's controls as a sheet does: Tab
    // goes round its own controls, Escape closes it, and the keyboard goes
    // back to the control that opened it.
    QPointer<ModalFocusTrap> trap_;
};

} // namespace velquin
