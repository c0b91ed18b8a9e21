/*
 * Decides which AI action a call offers and keeps one button in step with it. resolveAiControlMode
 * reduces the call's state to a mode or none, and aiControlFace turns a mode into glyph, label and
 * tap. InCallAIButton::refresh runs both after a change in the call state, the AI state, the
 * budget or the availability, and isVisible gives the same yes or no without a widget.
 */
#include "features/phone/in_call_ai_button.h"

#include "core/calling/calling_providers.h"
#include "core/constants/icon_glyphs.h"
#include "core/shared/shared_providers.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace velquin {

// The order of the checks is the rule: a handoff wins over a connecting add, and pending wins over
// both owner phases. A phase not listed here gives no control.
std::optional<AiControlMode> resolveAiControlMode(const InVelquinState& s, bool funded,
                                                  const ServiceAvailability& availability, bool connected) {
    QString phase = s.phase;
    // Until a phase has been heard, a funded call counts as the owner's; an unfunded one keeps
    // whatever phase the state holds.
    if (!s.phaseKnown && funded) {
        phase = QStringLiteral("owner");
    }
    if (phase == QLatin1String("ai")) {
        return std::nullopt;
    }
    if (phase == QLatin1String("handoff")) {
        return AiControlMode::handoff;
    }
    // Tested before the owner phase, so an add in progress is not offered a second time, and
    // addUnavailable does not hide it.
    if (s.connecting || s.uncertain) {
        return AiControlMode::pending;
    }
    if (phase == QLatin1String("owner")) {
        if (s.addUnavailable || !callAssistantOffered(availability, connected, funded)) {
            return std::nullopt;
        }
        return AiControlMode::add;
    }
    if (phase == QLatin1String("owner+ai")) {
        return AiControlMode::remove;
    }
    return std::nullopt;
}

AiControlFace aiControlFace(const AppLocalizations& l10n, AiControlMode mode, const InVelquinState& s,
                            std::function<void()> addAI, std::function<void()> dropAI) {
    switch (mode) {
    case AiControlMode::handoff:
        return {icon_glyphs::voice, l10n.phoneActiveCallHandingOff(), true, {}};
    case AiControlMode::pending:
        // While busy the label tells of removing and the tap is empty, which disables the control;
        // otherwise a tap drops the AI, even while it is still connecting.
        return {icon_glyphs::voice,
                s.busy         ? l10n.prepaidDropAiRemoving()
                : s.connecting ? l10n.prepaidAddAiConnecting()
                               : l10n.prepaidDropAi(),
                true, s.busy ? std::function<void()>() : std::move(dropAI)};
    case AiControlMode::add:
        return {icon_glyphs::autoFix, s.busy ? l10n.prepaidAddAiAdding() : l10n.prepaidAddAi(), false,
                s.busy ? std::function<void()>() : std::move(addAI)};
    case AiControlMode::remove:
        break;
    }
    return {icon_glyphs::voice, s.busy ? l10n.prepaidDropAiRemoving() : l10n.prepaidDropAi(), true,
            s.busy ? std::function<void()>() : std::move(dropAI)};
}

namespace {

// Flattens two levels of optional: no value delivered and a delivered value of none both come out
// as nullopt.
std::optional<CallBudget> budgetOf(const AsyncValue<std::optional<CallBudget>>& value) {
    return value.value ? *value.value : std::nullopt;
}

} // namespace

// Must feed the resolver the same inputs as refresh, or the host and the button would disagree.
bool InCallAIButton::isVisible(ProviderContainer& container, const QString& callId, const VoIPState& state) {
    const InVelquinState& ai = container.read(inVelquinProvider(callId));
    const std::optional<CallBudget> budget = budgetOf(container.read(callBudgetProvider));
    const bool funded = isFundedPstnCall(state.isAIOrRecordingCall, budget, callId);
    return resolveAiControlMode(ai, funded, container.read(serviceAvailabilityProvider),
                                state.status == VoIPCallStatus::connected)
        .has_value();
}

InCallAIButton::InCallAIButton(QString callId, ControlBuilder builder, QWidget* parent)
    : ScreenBase(parent), callId_(std::move(callId)), builder_(std::move(builder)) {
    setObjectName(QStringLiteral("inCall.aiButton"));
}

void InCallAIButton::setCallState(const VoIPState& state) {
    call_ = state;
    refresh();
}

void InCallAIButton::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    button_ = new InCallControlButton({});
    button_->setObjectName(QStringLiteral("inCall.aiButton.control"));
    layout->addWidget(button_, 0, Qt::AlignHCenter | Qt::AlignTop);
    watch(inVelquinProvider(callId_), [this](const InVelquinState& s) {
        ai_ = s;
        refresh();
    });
    watch(callBudgetProvider, [this](const AsyncValue<std::optional<CallBudget>>& v) {
        budget_ = budgetOf(v);
        refresh();
    });
    watch(serviceAvailabilityProvider, [this](const ServiceAvailability& a) {
        availability_ = a;
        refresh();
    });
    refresh();
}

void InCallAIButton::refresh() {
    // setCallState may come before build; the state is kept in call_ and the refresh that ends
    // build picks it up.
    if (!button_) {
        return;
    }
    const bool funded = isFundedPstnCall(call_.isAIOrRecordingCall, budget_, callId_);
    const std::optional<AiControlMode> next =
        resolveAiControlMode(ai_, funded, availability_, call_.status == VoIPCallStatus::connected);
    if (next && builder_) {
        ProviderContainer* c = container();
        const QString id = callId_;
        // Captures the container and call id by value rather than this, so a tap does not reach
        // back into the widget.
        const auto run = [c, id](bool add) {
            if (!c) {
                return;
            }
            std::shared_ptr<InVelquinNotifier> n = inVelquinProvider(id).notifier(*c);
            n->tasks().start([n, add](TaskScope::Guard) { return add ? n->addAI() : n->dropAI(); });
        };
        button_->setParams(builder_(aiControlFace(
            l10n(), *next, ai_, [run] { run(true); }, [run] { run(false); })));
    }
    setVisible(next.has_value());
    // Emitted after the visibility and mode_ are set, so a slot reads the new mode. A change
    // within one mode, such as add turning busy, updates the label without a signal.
    if (next != mode_) {
        mode_ = next;
        emit modeChanged();
    }
}

} // namespace velquin
