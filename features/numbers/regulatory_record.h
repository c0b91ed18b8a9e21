#pragma once

// The stored form of a journaled document submission: its key and its text.

#include "core/models/regulatory_submission.h"

#include <QString>

namespace velquin {

// Equal in everything but the attempt count.
bool sameRegulatoryRequest(const RegulatoryRequest& a, const RegulatoryRequest& b);

// SHA-256 of the compact JSON ["<base>","<user>","<country>"].
QString regulatoryRecordKey(const QString& apiBaseUrl, const QString& userId, const QString& country);
// The eight-member record, compact, in its fixed order.
QString encodeRegulatoryRecord(const RegulatoryRequest& request);
// Throws RecordStorageException for anything but exactly such a record of
// this base URL, user and country, at most 2,048 characters.
RegulatoryRequest decodeRegulatoryRecord(const QString& text, const QString& apiBaseUrl,
                                         const QString& userId, const QString& country);

} // namespace velquin
