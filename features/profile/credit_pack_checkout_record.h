#pragma once

// One journaled credit-pack checkout attempt and its stored text: the record
// key, the eight members in their fixed order, and the strict reader.

#include "core/storage/record_storage.h"

#include <QString>

namespace velquin {

struct PendingStripeCreditPackCheckout {
    QString apiBaseUrl;
    QString userId;
    QString packId;
    // Lower-case UUID version 7; the idempotency key of every send.
    QString requestId;
    QString successUrl;
    QString cancelUrl;
    qint64 createdAtMs = 0;

    bool same(const PendingStripeCreditPackCheckout& other) const { return *this == other; }
    bool operator==(const PendingStripeCreditPackCheckout&) const = default;
};

// The slot holds a different attempt; the transaction wrote nothing.
class PendingStripeCreditPackCheckoutExists : public RecordTransactionAbort {
public:
    const char* what() const noexcept override { return "PendingStripeCreditPackCheckoutExists"; }
};

namespace credit_pack_journal {
inline constexpr int kMaxRecordBytes = 4608;
// The record's account key: SHA-256 of ["base","user","pack"] (only quotes and
// backslashes escaped). Throws RecordStorageException for an invalid name.
QString recordKey(const QString& apiBaseUrl, const QString& userId, const QString& packId);
// The stored text, eight members in their fixed order.
QString encode(const PendingStripeCreditPackCheckout& attempt);
// The stored text back, checked against the slot it was read from; throws
// RecordStorageException for anything else.
PendingStripeCreditPackCheckout decode(const QString& text, const QString& apiBaseUrl, const QString& userId,
                                       const QString& packId);
// Throws RecordStorageException unless the attempt is one this store may hold.
void validate(const PendingStripeCreditPackCheckout& attempt, const QString& apiBaseUrl);
} // namespace credit_pack_journal

} // namespace velquin
