/*
 * Keeps one checkout attempt per API base URL, user and pack as a text record, and does each read,
 * write and removal inside a storage transaction. A purchase calls prepare to get the attempt with
 * its request id, openCheckout around the step that shows the page, and finish to clear the slot.
 * What an attempt contains and how it is checked, encoded and keyed comes from
 * credit_pack_journal. The methods share just the storage and the base URL, so the stored record
 * is the whole state between calls.
 */
#include "features/profile/stripe_credit_pack_checkout_store.h"

#include "core/models/number_order.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

namespace velquin {

StripeCreditPackCheckoutStore::StripeCreditPackCheckoutStore(
    std::shared_ptr<TransactionalRecordStorage> storage, QString apiBaseUrl)
    : storage_(std::move(storage)), apiBaseUrl_(std::move(apiBaseUrl)) {
    // A null storage and an unusable base URL raise the same exception, so the methods below can
    // use both members without testing them again.
    if (!storage_ || !isValidApiBaseUrl(apiBaseUrl_)) {
        throw RecordStorageException();
    }
}

QCoro::Task<PendingStripeCreditPackCheckout> StripeCreditPackCheckoutStore::prepare(QString userId,
                                                                                    QString packId,
                                                                                    QString successUrl,
                                                                                    QString cancelUrl) {
    using namespace credit_pack_journal;
    const QString key = recordKey(apiBaseUrl_, userId, packId);
    // Built before the slot is looked at; when an attempt is already stored, this request id and
    // time are thrown away. Validating here makes bad names or addresses fail before any
    // transaction starts.
    PendingStripeCreditPackCheckout fresh{apiBaseUrl_,
                                          userId,
                                          packId,
                                          uuidV7(),
                                          successUrl,
                                          cancelUrl,
                                          Clock::instance().now().toMSecsSinceEpoch()};
    validate(fresh, apiBaseUrl_);
    // The coroutine holds the storage, not this.
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    const QString base = apiBaseUrl_;
    auto action = [fresh, base](const std::optional<QString>& current, const RecordWrite& write) {
        if (!current) {
            write(encode(fresh));
            return fresh;
        }
        // decode is given the expected base, user and pack, so a record naming others raises an
        // exception instead of being reused.
        PendingStripeCreditPackCheckout stored = decode(*current, base, fresh.userId, fresh.packId);
        if (stored.successUrl != fresh.successUrl || stored.cancelUrl != fresh.cancelUrl) {
            throw PendingStripeCreditPackCheckoutExists();
        }
        return stored;
    };
    // C++ does not allow co_await inside a catch handler, so the handler sets a flag and the
    // second read happens after it.
    bool storageFailed = false;
    try {
        auto task = storage->transaction<PendingStripeCreditPackCheckout>(key, action);
        co_return co_await task;
    } catch (const RecordStorageException&) {
        storageFailed = true;
    }
    // The write may have landed before the failure was reported: the record
    // that is there now decides.
    if (storageFailed) {
        // A record that cannot be decoded also leads here, and this read then throws for it again.
        // An empty slot or other addresses fall through to the throw at the end.
        auto again = read(userId, packId);
        const std::optional<PendingStripeCreditPackCheckout> stored = co_await again;
        if (stored && stored->successUrl == successUrl && stored->cancelUrl == cancelUrl) {
            co_return *stored;
        }
    }
    throw RecordStorageException();
}

QCoro::Task<std::optional<PendingStripeCreditPackCheckout>>
StripeCreditPackCheckoutStore::read(QString userId, QString packId) {
    using namespace credit_pack_journal;
    const QString key = recordKey(apiBaseUrl_, userId, packId);
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    const QString base = apiBaseUrl_;
    auto action = [base, userId,
                   packId](const std::optional<QString>& current,
                           const RecordWrite&) -> std::optional<PendingStripeCreditPackCheckout> {
        if (!current) {
            return std::nullopt;
        }
        return decode(*current, base, userId, packId);
    };
    auto task = storage->transaction<std::optional<PendingStripeCreditPackCheckout>>(key, action);
    co_return co_await task;
}

QCoro::Task<bool> StripeCreditPackCheckoutStore::openCheckout(PendingStripeCreditPackCheckout attempt,
                                                              std::function<QCoro::Task<bool>()> open) {
    credit_pack_journal::validate(attempt, apiBaseUrl_);
    if (!open) {
        co_return false;
    }
    auto opening = open();
    co_return co_await opening;
}

QCoro::Task<void> StripeCreditPackCheckoutStore::finish(PendingStripeCreditPackCheckout attempt) {
    using namespace credit_pack_journal;
    validate(attempt, apiBaseUrl_);
    const QString key = recordKey(apiBaseUrl_, attempt.userId, attempt.packId);
    std::shared_ptr<TransactionalRecordStorage> storage = storage_;
    const QString base = apiBaseUrl_;
    auto action = [attempt, base](const std::optional<QString>& current, const RecordWrite& write) {
        if (!current) {
            return true;
        }
        // The whole attempt is compared, so a late finish for an old request id cannot remove the
        // newer attempt in the same slot.
        if (!decode(*current, base, attempt.userId, attempt.packId).same(attempt)) {
            throw PendingStripeCreditPackCheckoutExists();
        }
        write(std::nullopt);
        return true;
    };
    auto task = storage->transaction<bool>(key, action);
    co_await task;
}

} // namespace velquin
