#pragma once

// Ties the calling engine to the window: the engine is built with the first
// signed-in frame (not on the first call event), its hooks that need the window are set, the
// call layer over the routed pages shows a fresh call view while a call is
// in progress, and the caller-id and call-start refusal dialogs open when
// the engine reports one.

#include "core/calling/voip_call_flow.h"
#include "core/calling/voip_state.h"
#include "core/models/call_budget.h"
#include "core/providers/provider_container.h"
#include "features/billing/call_layer.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velquin {

class AppLocalizations;
class AppRouter;
class CallStartRefusalHost;
class VoIPService;

// The window hooks of the engine: the second call's banner over the call
// layer (or the window of context), start refusals to the refusal provider,
// the next frame, the trace. The rest of base is kept.
CallFlowHooks withWindowCallFlowHooks(CallFlowHooks base, ProviderContainer& container,
                                      std::weak_ptr<VoIPService> engine, QPointer<QWidget> context);

// Whether a new call budget changes the plan and credit figures: a
// reservation that starts, changes, stops or ends does; a budget of the same
// reservation that only shrinks does not.
bool budgetChangeRefreshesPlans(const std::optional<CallBudget>& before,
                                const std::optional<CallBudget>& after);

// The notice of a call that could not be answered or placed: that it failed,
// and the device as its reason where the catalogue names one.
QString callFailureNotice(const AppLocalizations& l10n, std::exception_ptr error);
// Whether a failed start is the call's own audio device (said over the window).
bool isAudioDeviceFailure(std::exception_ptr error);

class CallWindow : public QObject {
    Q_OBJECT
public:
    // area: the routed pages, which the call layer covers; its parent holds
    // the layer. The title bar beside the area stays usable during a call.
    CallWindow(ProviderContainer& container, AppRouter& router, QWidget* area, QObject* parent = nullptr);
    ~CallWindow() override;

    CallOverlay* layer() const { return layer_; }
    bool callerIdDialogOpen() const { return callerIdDialogOpen_; }
    // Whether the program is in front; a failure for want of a caller ID
    // raised while it is not is dropped rather than shown later.
    void setInFront(std::function<bool()> inFront) { inFront_ = std::move(inFront); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEngine(const std::shared_ptr<VoIPService>& engine);
    void placeLayer();
    void openCallerIdDialog();

    ProviderContainer& container_;
    AppRouter& router_;
    QPointer<QWidget> area_;
    QPointer<CallOverlay> layer_;
    CallStartRefusalHost* refusals_ = nullptr;
    std::weak_ptr<VoIPService> hooked_;
    bool callerIdDialogOpen_ = false;
    bool noCallerId_ = false;
    std::function<bool()> inFront_;
    // Follows the engine from the first signed-in location on.
    void watchEngine();
    bool engineWatched_ = false;
    ProviderSubscription watch_;
    ProviderSubscription topUpWatch_;
    // Refreshes the plan figures when a call's reservation changes.
    ProviderSubscription budgetWatch_;
    std::optional<CallBudget> lastBudget_;
    std::optional<VoIPCallStatus> lastStatus_;
};

} // namespace velquin
