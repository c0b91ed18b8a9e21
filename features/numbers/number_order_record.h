#pragma once

// The stored form of a journaled number order: its key and its text.

#include "core/models/number_order.h"
#include "core/utils/json.h"

#include <QString>

namespace velquin {

// A journal record's text as a JSON object of exactly that many members, each
// key once, at most 2,048 characters; RecordStorageException otherwise.
Json parseJournalRecord(const QString& text, int members);

// The record's key: SHA-256 of the compact JSON ["<base>","<user>"]. Throws
// RecordStorageException for a user id outside ^[A-Za-z0-9_-]{1,128}$.
QString numberOrderRecordKey(const QString& apiBaseUrl, const QString& userId);
// The seven-member record, compact, in its fixed order.
QString encodeNumberOrderRecord(const NumberOrderRequest& request);
// Throws RecordStorageException for anything but exactly such a record of
// this base URL and user, at most 2,048 characters.
NumberOrderRequest decodeNumberOrderRecord(const QString& text, const QString& apiBaseUrl,
                                           const QString& userId);

} // namespace velquin
