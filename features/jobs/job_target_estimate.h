#pragma once

// The price of the next attempt for one recipient of a saved call task,
// asked only once the user presses "Estimate cost". A new quote revision
// (the saved job changed) hides it until asked again.

#include "core/models/subscriptions.h"
#include "core/providers/provider_container.h"

#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velquin {
class CallQuotePreview;
}

namespace velquin::jobs {

class JobTargetEstimate : public QWidget {
    Q_OBJECT
public:
    JobTargetEstimate(ProviderContainer* container, QString jobId, QString targetId, int quoteRevision,
                      bool enabled, QWidget* parent = nullptr);
    ~JobTargetEstimate() override;

    // Another revision (or target) hides a shown estimate.
    void setTarget(QString jobId, QString targetId, int quoteRevision);
    void setEnabledButton(bool enabled);
    bool showsQuote() const { return showQuote_; }
    void requestQuote();
    CallQuotePreview* preview() const;

private:
    void rebuild();

    QString jobId_;
    QString targetId_;
    int revision_ = 0;
    bool enabled_ = true;
    bool showQuote_ = false;
    AsyncValue<SubscriptionsData> subscriptions_;
    QVBoxLayout* column_;
    ProviderSubscription subscription_;
};

} // namespace velquin::jobs
