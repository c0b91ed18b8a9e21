#pragma once

// The credit-pack checkout journal: one attempt per API environment, user and
// pack, written before the checkout session is asked for, so that every retry
// (after a failure, a closed window or a crash) sends the same idempotency key
// and the service hands back the session it already made. An attempt goes
// only once its page reached the browser or the service says it expired
// unpaid (or was paid).

#include "core/storage/record_storage.h"
#include "features/profile/credit_pack_checkout_record.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

class StripeCreditPackCheckoutStore {
public:
    static constexpr const char* kStorageName = "velquin_stripe_pack_checkout_v1";
    static constexpr int kMaxRecordBytes = credit_pack_journal::kMaxRecordBytes;

    // Throws RecordStorageException for an API base URL that is not plain
    // http(s) with a host and nothing after the path.
    StripeCreditPackCheckoutStore(std::shared_ptr<TransactionalRecordStorage> storage, QString apiBaseUrl);

    const QString& apiBaseUrl() const { return apiBaseUrl_; }

    // The stored attempt when its two addresses are these, else a new one
    // written now. PendingStripeCreditPackCheckoutExists for other addresses.
    QCoro::Task<PendingStripeCreditPackCheckout> prepare(QString userId, QString packId, QString successUrl,
                                                         QString cancelUrl);
    QCoro::Task<std::optional<PendingStripeCreditPackCheckout>> read(QString userId, QString packId);
    // Validates the attempt, then answers what open answers.
    QCoro::Task<bool> openCheckout(PendingStripeCreditPackCheckout attempt,
                                   std::function<QCoro::Task<bool>()> open);
    // Removes the record when it is this attempt; nothing for an empty slot.
    QCoro::Task<void> finish(PendingStripeCreditPackCheckout attempt);

private:
    std::shared_ptr<TransactionalRecordStorage> storage_;
    QString apiBaseUrl_;
};

} // namespace velquin
