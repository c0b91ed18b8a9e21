#pragma once

// The journal of document submissions: at most one unresolved submission per
// service, account and country, written before anything is sent, so that a
// stop at any point leaves a request the service can be asked about instead
// of a second filing. Only its input's digest is kept, never the values.

#include "core/storage/record_storage.h"
#include "features/numbers/regulatory_record.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace velquin {

// Another unresolved submission is in the journal; it travels with the refusal.
class PendingRegulatorySubmission : public RecordTransactionAbort {
public:
    explicit PendingRegulatorySubmission(RegulatoryRequest stored) : stored_(std::move(stored)) {}
    const char* what() const noexcept override { return "PendingRegulatorySubmission"; }
    const RegulatoryRequest& stored() const { return stored_; }

private:
    RegulatoryRequest stored_;
};

class RegulatorySubmissionStore {
public:
    static constexpr const char* kStorageName = "velquin_regulatory_submissions_v1";

    RegulatorySubmissionStore(std::shared_ptr<TransactionalRecordStorage> storage, QString apiBaseUrl);

    const QString& apiBaseUrl() const { return apiBaseUrl_; }

    QCoro::Task<std::optional<RegulatoryRequest>> read(QString userId, QString country);
    // A new request with 0 attempts; PendingRegulatorySubmission when one is stored.
    QCoro::Task<RegulatoryRequest> prepare(QString userId, QString country, Json values);
    // The stored request with one more attempt, written before the send.
    QCoro::Task<RegulatoryRequest> start(RegulatoryRequest request);
    // Removes the request once the service gave it a final result.
    QCoro::Task<void> resolve(RegulatoryRequest request, RegulatoryResult result);

private:
    std::shared_ptr<TransactionalRecordStorage> storage_;
    QString apiBaseUrl_;
};

// The store of "velquin_regulatory_submissions_v1" under the given API base URL.
std::shared_ptr<RegulatorySubmissionStore> createRegulatorySubmissionStore(const QString& apiBaseUrl);

// Drives one country's submission through the journal; one operation at a
// time ("Regulatory submission already running" otherwise). The values
// live in this object only: after a restart the form cannot be resent.
class RegulatorySubmission {
public:
    using Send = std::function<QCoro::Task<RegulatoryResult>(RegulatoryRequest, Json)>;
    using Act = std::function<QCoro::Task<RegulatoryResult>(RegulatoryRequest)>;
    using Status = std::function<QCoro::Task<std::optional<RegulatoryResult>>(RegulatoryRequest)>;
    using UserId = std::function<QCoro::Task<std::optional<QString>>()>;

    RegulatorySubmission(std::shared_ptr<RegulatorySubmissionStore> store, QString country, UserId userId);

    QCoro::Task<void> load();
    QCoro::Task<RegulatoryResult> submit(Json values, Send send);
    QCoro::Task<RegulatoryResult> retry(Send send);
    // Resume (counted as an attempt) or, with skipStart, cancel (not counted).
    QCoro::Task<RegulatoryResult> act(Act send, bool skipStart);
    QCoro::Task<std::optional<RegulatoryResult>> check(Status status);
    QCoro::Task<void> acknowledge();

    const QString& country() const { return country_; }
    const std::optional<RegulatoryRequest>& request() const { return state_->request; }
    const std::optional<RegulatoryResult>& result() const { return state_->result; }
    std::exception_ptr lastError() const { return state_->error; }
    bool running() const { return state_->running; }
    bool hasValues() const { return state_->values.has_value(); }
    bool canRetryOriginal() const;

private:
    struct State {
        std::optional<RegulatoryRequest> request;
        std::optional<RegulatoryResult> result;
        std::optional<Json> values;
        std::exception_ptr error;
        bool running = false;
    };
    void begin();
    static void fail(State& state);
    static void accept(State& state, const RegulatoryResult& result);
    static QCoro::Task<RegulatoryResult>
    sendOriginal(std::shared_ptr<State> state, std::shared_ptr<RegulatorySubmissionStore> store, Send send);

    std::shared_ptr<RegulatorySubmissionStore> store_;
    QString country_;
    UserId userId_;
    // Coroutines hold the state, so a submission dropped mid-way is safe.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace velquin
