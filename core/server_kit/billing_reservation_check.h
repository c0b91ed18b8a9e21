#pragma once

// Reads, when the user asks, what became of the credits held for one earlier
// call. It only reads: nothing is restarted, released or charged again.

#include "core/models/billing_reservation.h"
#include "core/utils/cancel_token.h"
#include "core/utils/task_scope.h"
#include "core/widgets/content_rebuild.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include <QPushButton>

namespace velquin {

class ElidedLabel;

using BillingReservationLoader =
    std::function<QCoro::Task<BillingReservationStatus>(BillingReservationTarget, CancelTokenPtr)>;

// The reservation read of the shared API client.
QCoro::Task<BillingReservationStatus> loadSharedBillingReservation(BillingReservationTarget target,
                                                                   CancelTokenPtr cancelToken);

struct BillingReservationCheckParams {
    // A lower-case version 7 UUID, else nothing is drawn.
    QString reservationId;
    // The call the reservation was made for.
    QString sessionId;
    qint64 authorizedCredits = 0;
    BillingReservationLoader load = loadSharedBillingReservation;
};

class BillingReservationCheck : public QWidget {
    Q_OBJECT
public:
    explicit BillingReservationCheck(BillingReservationCheckParams params, QWidget* parent = nullptr);
    ~BillingReservationCheck() override;

    // A lower-case version 7 UUID.
    static bool drawableReservationId(const QString& id);

    // New parameters: any change starts over.
    void setParams(BillingReservationCheckParams params);
    // Asks the service once; does nothing while a check runs or while hidden.
    void check();

    const std::optional<BillingReservationStatus>& status() const { return status_; }
    bool checking() const { return checking_; }
    bool failed() const { return failed_; }
    bool isHiddenBySession() const { return hidden_; }
    // Null while nothing is drawn.
    QPushButton* checkButton() const { return button_; }
    // The lines drawn now, top to bottom.
    QStringList shownTexts() const;

private:
    void cancelRequest();
    void onSession(std::optional<bool> present);
    void rebuild();

    BillingReservationCheckParams params_;
    TaskScope tasks_{QStringLiteral("BillingReservationCheck")};
    // A press rebuilds the content under the keyboard: it stays on the element.
    RebuildFocus focus_{this};
    std::optional<BillingReservationStatus> status_;
    bool checking_ = false;
    bool failed_ = false;
    bool hidden_ = false;
    quint64 generation_ = 0;
    CancelTokenPtr cancel_;
    QWidget* content_ = nullptr;
    QPointer<QPushButton> button_;
};

} // namespace velquin
