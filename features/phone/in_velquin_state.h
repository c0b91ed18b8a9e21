#pragma once

// Bringing the service's AI into a live phone call and taking it out again.
// The client asks for the add or the drop; only the event stream tells what
// happened (the call's phase, the AI joined, the AI left), so each call keeps
// a small state of what is known, what is pending and what to report.

#include "core/models/call_budget.h"
#include "core/models/service_availability.h"
#include "core/providers/provider_container.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace velquin {

class ApiClient;
class AppLocalizations;
class ClockTimer;

enum class InVelquinFailure { addFailed, didNotJoin, insufficientCredits, unavailable, uncertain };

struct InVelquinState {
    // "owner", "owner+ai", "ai", "handoff", or whatever the service sends.
    QString phase = QStringLiteral("ai");
    bool phaseKnown = false;
    // An add was accepted; the join event is awaited.
    bool connecting = false;
    std::optional<InVelquinFailure> failure;
    // Whether the AI is in the call cannot be told.
    bool uncertain = false;
    // Billing was unavailable for an add: no more adds for this call.
    bool addUnavailable = false;
    QString aiCallId;
    bool busy = false;
    std::optional<QString> error;

    struct Changes {
        std::optional<QString> phase;
        std::optional<bool> phaseKnown;
        std::optional<bool> connecting;
        std::optional<std::optional<InVelquinFailure>> failure;
        std::optional<bool> uncertain;
        std::optional<bool> addUnavailable;
        std::optional<QString> aiCallId;
        std::optional<bool> busy;
        std::optional<std::optional<QString>> error;
        // Drops the error and sets the failure to exactly the one given
        // (none when none is given).
        bool clearError = false;
    };
    InVelquinState copyWith(const Changes& changes) const;

    bool operator==(const InVelquinState&) const = default;
};

// The failure a refused or unanswered add request stands for: no answer, a
// conflict or a server failure (unless billing is down) may have added the AI.
InVelquinFailure addAIFailureFor(std::exception_ptr error);
// Whether the add control may be offered at all.
bool callAssistantOffered(const ServiceAvailability& availability, bool connected, bool funded);
// A prepaid phone call with a budget reservation of its own (no shared limit).
bool isFundedPstnCall(bool isAIOrRecordingCall, const std::optional<CallBudget>& budget,
                      const QString& callId);
QString addAIFailureMessage(const AppLocalizations& l10n, InVelquinFailure failure);

class InVelquinNotifier : public StateNotifier<InVelquinState> {
public:
    static constexpr qint64 kJoinTimeoutMs = 30000;

    InVelquinNotifier(std::shared_ptr<ApiClient> api, QString callId);
    ~InVelquinNotifier() override;

    const QString& callId() const { return callId_; }
    // Request failures land in the state; neither throws.
    QCoro::Task<void> addAI();
    QCoro::Task<void> dropAI();
    void onPhaseChanged(const QString& phase);
    void onAIAdded(const QString& aiCallId);
    void onAIDropped();
    bool joinTimerRunning() const;
    void dispose() override;

private:
    QCoro::Task<void> post(QString action);
    void startJoinTimer();
    void stopConnecting();
    void onJoinTimeout();

    std::shared_ptr<ApiClient> api_;
    QString callId_;
    quint64 generation_ = 0;
    ClockTimer* joinTimer_ = nullptr;
};

// One notifier per call id, kept until the container goes.
extern const ProviderFamily<QString, StateNotifierProvider<InVelquinNotifier>> inVelquinProvider;

} // namespace velquin
