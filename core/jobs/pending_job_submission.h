#pragma once

#include "core/storage/record_storage.h"
#include "core/utils/json.h"

#include <QString>

#include <optional>
#include <string>

namespace velquin::jobs {

// The named values of PendingJobSubmission::create.
struct PendingJobSubmissionOptions {
    int attempts = 0;
    // The current time of the process clock when not given.
    std::optional<qint64> createdAtMillis;
    // A new random UUID v4 when not given.
    std::optional<QString> journalId;
};

// The journal record of one job-creation request whose outcome is not yet
// known. Immutable; every change is a new record made through create, which
// checks every value and throws RecordStorageException on the first bad one.
class PendingJobSubmission {
public:
    using Options = PendingJobSubmissionOptions;

    // Checks, in this order: the user rule, the request id (lower-case UUID
    // v7), the body's "request_id" equal to it, the canonical body at most
    // maxBodyBytes, the creation time above 0, attempts 0..maxAttempts, the
    // journal id (lower-case UUID v4).
    static PendingJobSubmission create(const Json& body, const QString& requestId, const QString& userId,
                                       const Options& options = {});

    // The stored text: "version", "user_id", "request_id", "created_at_ms",
    // "attempts", "journal_id", "body" (canonical), "body_hash", in this order.
    QString encode() const;
    // Reads a stored text of expectedUserId back; RecordStorageException for a
    // text too long, of another version or user, of a wrong shape, with values
    // that create refuses, or whose body does not match its hash.
    static PendingJobSubmission decode(const QString& stored, const QString& expectedUserId);

    const QString& userId() const { return userId_; }
    const QString& requestId() const { return requestId_; }
    qint64 createdAtMillis() const { return createdAtMillis_; }
    int attempts() const { return attempts_; }
    const QString& journalId() const { return journalId_; }
    // The canonical body text (UTF-8), the bytes that are sent.
    const std::string& canonicalBody() const { return canonicalBody_; }
    // The canonical body read back: a fresh value on every call.
    Json body() const;
    // SHA-256 of the canonical body, 64 lower-case hexadecimal digits.
    const QString& bodyHash() const { return bodyHash_; }

    // User, request id and canonical body equal; journal id and attempts aside.
    bool sameRequest(const PendingJobSubmission& other) const;
    // The same record sent once more: attempts one higher, checked again.
    PendingJobSubmission nextAttempt() const;

    // 1 to 256 characters, none of them a control character, space, DEL or comma.
    static bool validUser(const QString& userId);

    static constexpr qsizetype maxBodyBytes = 131072;
    static constexpr qsizetype maxStoredBytes = 135168;
    static constexpr int maxAttempts = 32;

private:
    PendingJobSubmission() = default;

    QString userId_;
    QString requestId_;
    qint64 createdAtMillis_ = 0;
    int attempts_ = 0;
    QString journalId_;
    std::string canonicalBody_;
    QString bodyHash_;
};

// The record key of an account: the hash of a user id that passes the user
// rule; RecordStorageException otherwise.
QString jobSubmissionAccountKey(const QString& userId);

} // namespace velquin::jobs
