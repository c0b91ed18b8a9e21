#pragma once

// The journal of number orders: at most one unresolved order per account and
// service, written before it is sent, so that a stop at any point never
// loses an order and a resend asks about the same order instead of buying
// another number.

#include "core/storage/record_storage.h"
#include "features/numbers/number_order_record.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace velquin {

// Another unresolved order is in the journal; it travels with the refusal.
class PendingNumberOrderExists : public RecordTransactionAbort {
public:
    explicit PendingNumberOrderExists(NumberOrderRequest stored) : stored_(std::move(stored)) {}
    const char* what() const noexcept override { return "PendingNumberOrderExists"; }
    const NumberOrderRequest& stored() const { return stored_; }

private:
    NumberOrderRequest stored_;
};

class NumberOrderStore {
public:
    // Throws RecordStorageException for a base URL the journal does not take.
    NumberOrderStore(std::shared_ptr<TransactionalRecordStorage> storage, QString apiBaseUrl);

    const QString& apiBaseUrl() const { return apiBaseUrl_; }

    // A new order with 0 attempts; PendingNumberOrderExists when one is stored.
    QCoro::Task<NumberOrderRequest> prepare(QString userId, QString phone);
    // The stored order with one more attempt, written before the send.
    QCoro::Task<NumberOrderRequest> start(NumberOrderRequest request);
    // Removes the order after a refusal of its very first attempt.
    QCoro::Task<bool> rejectFirst(NumberOrderRequest request);
    // Removes the order once its final result was acknowledged.
    QCoro::Task<void> resolve(NumberOrderResult result);
    QCoro::Task<std::optional<NumberOrderRequest>> read(QString userId);

private:
    std::shared_ptr<TransactionalRecordStorage> storage_;
    QString apiBaseUrl_;
};

// The store of "velquin_number_orders_v1" under the given API base URL.
std::shared_ptr<NumberOrderStore> createNumberOrderStore(const QString& apiBaseUrl);

// Drives one order screen's order through the journal; one operation at a
// time ("Order operation already running" otherwise).
class NumberOrderSubmission {
public:
    using Send = std::function<QCoro::Task<NumberOrderResult>(NumberOrderRequest)>;
    using Status = std::function<QCoro::Task<std::optional<NumberOrderResult>>(NumberOrderRequest)>;
    using UserId = std::function<std::optional<QString>()>;

    NumberOrderSubmission(std::shared_ptr<NumberOrderStore> store, UserId userId);

    QCoro::Task<void> load();
    // With a phone a new order, else a resend of the one in hand.
    QCoro::Task<NumberOrderResult> submit(Send send, std::optional<QString> phone = std::nullopt);
    QCoro::Task<std::optional<NumberOrderResult>> check(Status status);
    QCoro::Task<void> acknowledge();

    const std::optional<NumberOrderRequest>& request() const { return state_->request; }
    const std::optional<NumberOrderResult>& result() const { return state_->result; }
    std::exception_ptr lastError() const { return state_->lastError; }
    bool busy() const { return state_->busy; }

private:
    struct State {
        std::optional<NumberOrderRequest> request;
        std::optional<NumberOrderResult> result;
        std::exception_ptr lastError;
        bool busy = false;
    };
    QString currentUser() const;
    void begin();
    static void accept(State& state, const NumberOrderResult& result);

    std::shared_ptr<NumberOrderStore> store_;
    UserId userId_;
    // Coroutines hold the state, so a submission dropped mid-way is safe.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace velquin
