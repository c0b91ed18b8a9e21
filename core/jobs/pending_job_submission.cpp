/*
 * Builds, stores and reads back the record of a submitted job request. Each record comes out of
 * create, which puts the body into canonical form, refuses bad values and hashes the canonical
 * bytes. decode and nextAttempt go through create too, so one set of rules holds for new, stored
 * and repeated records. A refused value surfaces as RecordStorageException, whichever step finds
 * it.
 */
#include "core/jobs/pending_job_submission.h"

#include "core/storage/journal_keys.h"
#include "core/utils/canonical_json.h"
#include "core/utils/clock.h"
#include "core/utils/uuid.h"

#include <QCryptographicHash>

namespace velquin::jobs {

namespace {

bool isLowerUuidV4(const QString& text) {
    return wire::fullMatch(u"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", text);
}

// Turns a body that has no canonical form, such as one holding a string that is not UTF-8, into
// the exception used for the other refused values, so callers handle one type.
std::string canonicalOrRefuse(const Json& body) {
    try {
        return canonicalJson(body);
    } catch (const JsonTypeError&) {
        throw RecordStorageException();
    }
}

// A JSON string of the canonical writer's escapes.
std::string quoted(const QString& text) {
    return canonicalJson(Json(sstr(text)));
}

} // namespace

// The length counts UTF-16 units, so a character outside the Basic Multilingual Plane uses up two
// of the 256.
bool PendingJobSubmission::validUser(const QString& userId) {
    if (userId.isEmpty() || userId.size() > 256) {
        return false;
    }
    for (const QChar c : userId) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u == 0x7f || u == u',') {
            return false;
        }
    }
    return true;
}

PendingJobSubmission PendingJobSubmission::create(const Json& body, const QString& requestId,
                                                  const QString& userId, const Options& options) {
    if (!validUser(userId) || !isLowerUuidV7(requestId)) {
        throw RecordStorageException();
    }
    // textAt yields an optional, so a body without the id compares unequal and is refused like one
    // that names another request.
    if (!body.is_object() || wire::textAt(body, "request_id") != requestId) {
        throw RecordStorageException();
    }
    std::string canonical = canonicalOrRefuse(body);
    // The limit applies to the canonical bytes, not to the caller's own formatting: 131072 bytes
    // pass, 131073 do not.
    if (canonical.size() > static_cast<size_t>(maxBodyBytes)) {
        throw RecordStorageException();
    }
    const qint64 createdAt = options.createdAtMillis.value_or(Clock::instance().now().toMSecsSinceEpoch());
    if (createdAt <= 0 || options.attempts < 0 || options.attempts > maxAttempts) {
        throw RecordStorageException();
    }
    const QString journalId = options.journalId.value_or(uuidV4());
    if (!isLowerUuidV4(journalId)) {
        throw RecordStorageException();
    }
    PendingJobSubmission record;
    record.userId_ = userId;
    record.requestId_ = requestId;
    record.createdAtMillis_ = createdAt;
    record.attempts_ = options.attempts;
    record.journalId_ = journalId;
    // Must come before canonical is moved into the record, or the hash would cover a moved-from
    // string.
    record.bodyHash_ = QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(canonical.data(), qsizetype(canonical.size())),
                                 QCryptographicHash::Sha256)
            .toHex());
    record.canonicalBody_ = std::move(canonical);
    return record;
}

// The body goes in as JSON text without quotes, so it reads back as an object and not as a string.
QString PendingJobSubmission::encode() const {
    // Written by hand so that the body keeps its canonical member order and the
    // whole record has the same escapes that decode re-reads.
    std::string out = "{\"version\":1,\"user_id\":" + quoted(userId_) +
                      ",\"request_id\":" + quoted(requestId_) +
                      ",\"created_at_ms\":" + std::to_string(createdAtMillis_) +
                      ",\"attempts\":" + std::to_string(attempts_) + ",\"journal_id\":" + quoted(journalId_) +
                      ",\"body\":" + canonicalBody_ + ",\"body_hash\":" + quoted(bodyHash_) + "}";
    return QString::fromStdString(out);
}

// Feeds the parsed values to create, which rebuilds the canonical body and its hash. Layout
// differences in the stored text vanish there, while a changed body value shows up in the hash
// comparison at the end.
PendingJobSubmission PendingJobSubmission::decode(const QString& stored, const QString& expectedUserId) {
    const QByteArray utf8 = stored.toUtf8();
    // Checked before parsing. The limit is 4096 bytes above maxBodyBytes, which is the room for
    // the other members.
    if (utf8.size() > maxStoredBytes) {
        throw RecordStorageException();
    }
    const Json record = wire::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (record.is_discarded() || !record.is_object() || wire::integerAt(record, "version", 1, 1) != 1 ||
        wire::textAt(record, "user_id") != expectedUserId) {
        throw RecordStorageException();
    }
    const auto requestId = wire::textAt(record, "request_id");
    const auto journalId = wire::textAt(record, "journal_id");
    const Json* body = wire::find(record, "body");
    const auto createdAt = wire::integerAt(record, "created_at_ms", wire::kMinInteger, wire::kMaxInteger);
    // Out of range reads as a refused count in create, not as a wrapped one.
    const auto attempts = wire::integerAt(record, "attempts", -1, maxAttempts + 1);
    const auto bodyHash = wire::textAt(record, "body_hash");
    if (!requestId || !journalId || !body || !body->is_object() || !createdAt || !attempts || !bodyHash) {
        throw RecordStorageException();
    }
    // The bounds on attempts matter for the cast: a bare cast to int would turn 4294967297 into 1,
    // a valid count.
    PendingJobSubmission decoded =
        create(*body, *requestId, expectedUserId,
               Options{.attempts = int(*attempts), .createdAtMillis = *createdAt, .journalId = *journalId});
    if (decoded.bodyHash_ != *bodyHash) {
        throw RecordStorageException();
    }
    return decoded;
}

Json PendingJobSubmission::body() const {
    return Json::parse(canonicalBody_);
}

// Comparing canonical text makes the member order of the original bodies irrelevant. The creation
// time is ignored as well.
bool PendingJobSubmission::sameRequest(const PendingJobSubmission& other) const {
    return userId_ == other.userId_ && requestId_ == other.requestId_ &&
           canonicalBody_ == other.canonicalBody_;
}

// Passing the old time and journal id keeps create from choosing new ones. At 32 attempts the next
// count is 33, so create throws and this record stays as it was.
PendingJobSubmission PendingJobSubmission::nextAttempt() const {
    return create(
        body(), requestId_, userId_,
        Options{.attempts = attempts_ + 1, .createdAtMillis = createdAtMillis_, .journalId = journalId_});
}

// The check comes first because the hash of a bad id would look like any other key.
QString jobSubmissionAccountKey(const QString& userId) {
    if (!PendingJobSubmission::validUser(userId)) {
        throw RecordStorageException();
    }
    return sha256Hex(userId);
}

} // namespace velquin::jobs
