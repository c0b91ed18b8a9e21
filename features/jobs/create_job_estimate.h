#pragma once

// The wizard's "Cost estimate": the price of the draft's first call, asked
// only once the user presses "Estimate cost", then following the draft as it
// changes (the quote preview debounces the fetches).

#include "core/models/call_quote.h"
#include "core/models/subscriptions.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velquin {
class CallQuotePreview;
}

namespace velquin::jobs {

enum class DraftEstimateBody { needsInput, reserved, unavailable, button, quote };

// First match wins: no recipient or a blank objective, the account still
// loading, no quote target (signed out, no wallet, a draft too large), not
// asked yet, asked.
DraftEstimateBody draftEstimateBody(bool hasInput, bool accountPending, bool hasTarget, bool requested);

// The draft's quote target; none when the request's text is too large.
std::optional<CallQuoteTarget> draftQuoteTarget(const Json& request);

struct DraftEstimateInput {
    bool hasInput = false;
    // The request the wizard would send, built only when it is needed.
    std::function<Json()> request;
    // The first recipient's number, as stored.
    QString firstRecipient;
    bool requested = false;
};

class DraftCostEstimate : public QWidget {
    Q_OBJECT
public:
    DraftCostEstimate(ProviderContainer* container, std::function<void()> onRequest,
                      QWidget* parent = nullptr);
    ~DraftCostEstimate() override;

    void setInput(DraftEstimateInput input);
    DraftEstimateBody body() const { return body_; }
    CallQuotePreview* preview() const { return preview_; }

private:
    void rebuild();

    std::function<void()> onRequest_;
    DraftEstimateInput input_;
    AsyncValue<SubscriptionsData> subscriptions_;
    ProviderSubscription subscription_;
    QVBoxLayout* body_layout_;
    DraftEstimateBody body_ = DraftEstimateBody::needsInput;
    std::optional<DraftEstimateBody> shown_;
    QString shownRecipient_;
    CallQuotePreview* preview_ = nullptr;
};

} // namespace velquin::jobs
