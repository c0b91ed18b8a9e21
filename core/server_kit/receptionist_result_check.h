#pragma once

// Reads, when the user asks, the result the service saved for one
// receptionist test call, with what that call was charged. It only reads:
// no call starts and no paid step repeats.

#include "core/models/receptionist_call_result.h"
#include "core/utils/cancel_token.h"
#include "core/utils/task_scope.h"
#include "core/widgets/content_rebuild.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/server_kit/billing_reservation_check.h"

#include <QPushButton>

namespace velquin {

using ReceptionistResultLoader =
    std::function<QCoro::Task<ReceptionistCallResult>(ReceptionistResultTarget, CancelTokenPtr)>;

QCoro::Task<ReceptionistCallResult> loadSharedReceptionistResult(ReceptionistResultTarget target,
                                                                 CancelTokenPtr cancelToken);

struct ReceptionistResultCheckParams {
    ReceptionistResultTarget target;
    QString agentId;
    // Told every accepted (merged) result.
    std::function<void(const ReceptionistCallResult&)> onResult;
    ReceptionistResultLoader load = loadSharedReceptionistResult;
};

class ReceptionistResultCheck : public QWidget {
    Q_OBJECT
public:
    explicit ReceptionistResultCheck(ReceptionistResultCheckParams params, QWidget* parent = nullptr);
    ~ReceptionistResultCheck() override;

    // New parameters: a different preview or receptionist starts over.
    void setParams(ReceptionistResultCheckParams params);
    void check();

    const std::optional<ReceptionistCallResult>& heldResult() const { return result_; }
    bool checking() const { return checking_; }
    bool failed() const { return failed_; }
    bool resultShown() const { return shown_; }
    bool isHiddenBySession() const { return hidden_; }
    QPushButton* checkButton() const { return button_; }
    // The nested credit check, when the shown result has an authorization.
    BillingReservationCheck* reservationCheck() const { return reservation_; }
    // The texts of the result block drawn now, top to bottom.
    QStringList blockTexts() const;
    // The result block (or the box holding its place while a check runs).
    QWidget* resultBlock() const { return block_; }

private:
    void invalidate();
    void onSession(std::optional<bool> present);
    void rebuild();

    ReceptionistResultCheckParams params_;
    TaskScope tasks_{QStringLiteral("ReceptionistResultCheck")};
    // A press rebuilds the content under the keyboard: it stays on the element.
    RebuildFocus focus_{this};
    std::optional<ReceptionistCallResult> result_;
    bool checking_ = false;
    bool failed_ = false;
    bool shown_ = false;
    bool hidden_ = false;
    quint64 generation_ = 0;
    CancelTokenPtr cancel_;
    int reportedHeight_ = 0;
    int heldHeight_ = 0;
    QWidget* content_ = nullptr;
    QPointer<QWidget> block_;
    QPointer<QPushButton> button_;
    QPointer<BillingReservationCheck> reservation_;
};

} // namespace velquin
