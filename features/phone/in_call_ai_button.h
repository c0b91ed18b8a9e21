#pragma once

// The control of a live phone call that brings the AI in or takes it out,
// following that call's add-AI state, the service's availability and the
// call's budget. It draws its button through the host's control builder so
// that it matches the host's other controls.

#include "core/calling/voip_state.h"
#include "core/widgets/screen_base.h"
#include "features/phone/in_call_controls.h"
#include "features/phone/in_velquin_state.h"

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velquin {

enum class AiControlMode { handoff, pending, add, remove };

// None: no AI control applies to the call.
std::optional<AiControlMode> resolveAiControlMode(const InVelquinState& state, bool funded,
                                                  const ServiceAvailability& availability, bool connected);

// What the host's builder is asked for.
struct AiControlFace {
    char16_t glyph = 0;
    QString label;
    bool highlighted = false;
    // None: disabled.
    std::function<void()> onTap;
};
AiControlFace aiControlFace(const AppLocalizations& l10n, AiControlMode mode, const InVelquinState& state,
                            std::function<void()> addAI, std::function<void()> dropAI);

class InCallAIButton : public ScreenBase {
    Q_OBJECT
public:
    using ControlBuilder = std::function<InCallControlParams(const AiControlFace& face)>;

    InCallAIButton(QString callId, ControlBuilder builder, QWidget* parent = nullptr);
    void setCallState(const VoIPState& state);

    // Whether the control applies to the call now.
    static bool isVisible(ProviderContainer& container, const QString& callId, const VoIPState& state);
    std::optional<AiControlMode> mode() const { return mode_; }
    InCallControlButton* button() const { return button_; }

Q_SIGNALS:
    void modeChanged();

protected:
    void build() override;
    void retranslate() override { refresh(); }

private:
    void refresh();

    QString callId_;
    ControlBuilder builder_;
    VoIPState call_;
    std::optional<AiControlMode> mode_;
    InVelquinState ai_;
    std::optional<CallBudget> budget_;
    ServiceAvailability availability_;
    InCallControlButton* button_ = nullptr;
};

} // namespace velquin
