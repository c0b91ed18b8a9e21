/*
 * Describes what a price quote is asked for and checks the service's answer against it. A
 * CallQuoteTarget is validated when it is built, and its requested service then decides which
 * answers fit. CallQuote::fromJson works through groups of checks, from single fields to sums to
 * job identity, and returns a quote only if all of them hold; otherwise it throws FormatException.
 * Later groups rely on earlier ones, so their order matters.
 */
#include "core/models/call_quote.h"

#include "core/utils/format_exception.h"
#include "core/utils/json.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace velquin {

namespace {

constexpr qint64 kMax = wire::kMaxSafeInteger;
constexpr qint64 kYearSeconds = 31536000;
constexpr qsizetype kMaxDraftChars = 131072;

// A plus sign and 7 to 15 digits, the first not zero: "+15550100" passes, "+1" does not.
bool isPhone(const QString& text) {
    return wire::fullMatch(u"\\+[1-9][0-9]{6,14}", text);
}
bool isJobId(const QString& text) {
    return wire::fullMatch(u"[a-zA-Z0-9_-]{1,128}", text);
}

// 1..256 characters, none of them a control character.
bool isPlainText(const std::optional<QString>& text) {
    if (!text || text->isEmpty() || text->size() > 256) {
        return false;
    }
    for (const QChar c : *text) {
        if (c.unicode() <= 0x1f || c.unicode() == 0x7f) {
            return false;
        }
    }
    return true;
}

} // namespace

// The checks read the members because the parameters have already been moved from.
CallQuoteTarget::CallQuoteTarget(QString destination, QString callerId)
    : destination_(std::move(destination)), callerId_(std::move(callerId)) {
    if (!isPhone(destination_) || !isPhone(callerId_)) {
        throw FormatException(QStringLiteral("Invalid call quote target"));
    }
}

// The fixed lines skip the phone number check of the public constructor and leave the caller id
// empty.
CallQuoteTarget CallQuoteTarget::aiLine() {
    CallQuoteTarget t;
    t.destination_ = QStringLiteral("ai");
    return t;
}

CallQuoteTarget CallQuoteTarget::recordingLine() {
    CallQuoteTarget t;
    t.destination_ = QStringLiteral("recording");
    return t;
}

// The generation is part of the hash, so asking again for the same job under a new generation
// makes a different key.
CallQuoteTarget CallQuoteTarget::jobCall(qint64 refreshGeneration, QString jobId, QString targetId) {
    if (refreshGeneration < 0 || !isJobId(jobId) || !isJobId(targetId)) {
        throw FormatException(QStringLiteral("Invalid job quote target"));
    }
    CallQuoteTarget t;
    t.destination_ = QStringLiteral("job_call");
    t.jobId_ = std::move(jobId);
    t.targetId_ = std::move(targetId);
    t.refreshGeneration_ = refreshGeneration;
    return t;
}

// The serialized request itself identifies the draft. Its length is measured after conversion to
// QString, in UTF-16 units and not in bytes.
CallQuoteTarget CallQuoteTarget::jobDraft(const Json& jobRequest) {
    const QString text = QString::fromStdString(jobRequest.dump());
    if (text.size() > kMaxDraftChars) {
        throw FormatException(QStringLiteral("Invalid draft quote target"));
    }
    CallQuoteTarget t;
    t.destination_ = QStringLiteral("job_call");
    t.draftJob_ = text;
    t.targetIndex_ = 0;
    return t;
}

QString CallQuoteTarget::requestedService() const {
    // Job targets must be recognized by their fields first: their destination "job_call" has no
    // branch below and would end up as a plain call.
    if (jobId_ || draftJob_) {
        return QStringLiteral("job_call");
    }
    if (destination_ == QLatin1String("ai")) {
        return QStringLiteral("ai_live");
    }
    if (destination_ == QLatin1String("recording")) {
        return QStringLiteral("recording");
    }
    return QStringLiteral("webrtc_call");
}

bool CallQuoteTarget::acceptsService(const QString& service) const {
    const QString requested = requestedService();
    // A plain call is requested under one name but answered under one of two others, depending on
    // how it is carried; "webrtc_call" itself is not a valid answer.
    if (requested == QLatin1String("webrtc_call")) {
        return service == QLatin1String("pstn_outbound") || service == QLatin1String("in_app_call");
    }
    return service == requested;
}

// The has_value flags keep an absent text apart from an empty one, and -1 stands for no index, as
// jobDraft uses 0.
size_t qHash(const CallQuoteTarget& t, size_t seed) {
    return qHashMulti(seed, t.destination(), t.callerId(), t.jobId().value_or(QString()),
                      t.jobId().has_value(), t.targetId().value_or(QString()), t.targetId().has_value(),
                      t.draftJob().value_or(QString()), t.draftJob().has_value(),
                      t.targetIndex().value_or(-1), t.refreshGeneration());
}

// The part before "_live:" may hold only lowercase letters and digits, so "abc1_live:x" matches
// and "a_b_live:x" does not.
bool CallQuoteComponent::isLiveComponent() const {
    return wire::fullMatch(u"[a-z0-9]+_live:.*", component);
}

CallQuote CallQuote::fromJson(const Json& body, const CallQuoteTarget& target, bool insufficient) {
    const auto invalid = [] { return FormatException(QStringLiteral("Invalid call quote")); };
    CallQuote q{target};
    q.insufficientCredits = insufficient;

    // Group 1: the numbers, texts and keys of the answer itself.
    const auto service = wire::textAt(body, "service");
    if (!service || !target.acceptsService(*service) ||
        !wire::integerAt(body, "estimated_credits", std::numeric_limits<qint64>::min(),
                         std::numeric_limits<qint64>::max())) {
        throw invalid();
    }
    q.service = *service;
    const bool inApp = q.service == QLatin1String("in_app_call");
    const auto estimated = wire::integerAt(body, "estimated_credits", 0, kMax);
    const auto minimum = wire::integerAt(body, "minimum_required_credits", 0, kMax);
    const auto maxDuration = wire::integerAt(body, "max_duration_seconds", 0, kMax);
    // Only in-app calls have a separate shared duration. For other services it equals the maximum,
    // so the checks on it below hold without a special case.
    const auto shared = inApp ? wire::integerAt(body, "shared_max_duration_seconds", 0, kMax) : maxDuration;
    const auto finalization = wire::integerAt(body, "finalization_credits", 0, kMax);
    if (!estimated || !minimum || !maxDuration || !shared || !finalization) {
        throw invalid();
    }
    if (*maxDuration > kYearSeconds || *shared > *maxDuration) {
        throw invalid();
    }
    const auto priceVersion = wire::textAt(body, "price_version");
    if (!priceVersion || !wire::fullMatch(u"[0-9a-f]{64}", *priceVersion)) {
        throw invalid();
    }
    // The expiry is only parsed here, not compared with the clock.
    const auto expiresAt = wire::utcDateTimeAt(body, "expires_at");
    if (!expiresAt) {
        throw invalid();
    }
    bool recordingBudgeted = false;
    if (wire::has(body, "recording_budgeted")) {
        const auto b = wire::booleanAt(body, "recording_budgeted");
        if (!b) {
            throw invalid();
        }
        recordingBudgeted = *b;
    }
    // A reason why recording is unavailable contradicts a budget that includes it.
    if (wire::has(body, "recording_unavailable")) {
        q.recordingUnavailable = wire::textAt(body, "recording_unavailable");
        if (!isPlainText(q.recordingUnavailable) || recordingBudgeted) {
            throw invalid();
        }
    }
    // The answer must agree with how the caller classified it: a shortfall has to carry its code,
    // and a normal quote may carry no code at all.
    if (insufficient ? wire::textAt(body, "code") != QStringLiteral("insufficient_credits")
                     : wire::has(body, "code")) {
        throw invalid();
    }
    const Json* components = wire::find(body, "components");
    if (!components || !components->is_array() || components->size() > 64) {
        throw invalid();
    }
    // These keys belong to a granted budget; a quote holds no credits yet.
    if (wire::has(body, "reservation_id") || wire::has(body, "deadline")) {
        throw invalid();
    }
    // A normal quote must buy at least one second and cover its own minimum. A shortfall may have
    // zeros here.
    if (!insufficient && (*maxDuration < 1 || *shared < 1 || *estimated < *minimum)) {
        throw invalid();
    }

    // Group 2: the priced parts, summed without overflow.
    qint64 total = *finalization;
    // The running total starts at the finalization credits, so these count in every comparison
    // below. Names must be unique, or one part could be charged twice.
    QSet<QString> names;
    for (const Json& entry : *components) {
        const auto name = wire::textAt(entry, "component");
        const auto credits = wire::integerAt(entry, "credits", 0, kMax);
        if (!entry.is_object() || !isPlainText(name) || !isPlainText(wire::textAt(entry, "price_version")) ||
            !credits || wire::has(entry, "branch") || names.contains(*name)) {
            throw FormatException(QStringLiteral("Invalid call quote component"));
        }
        // Compared before adding, so the sum never passes kMax: with 5 left, a part of 5 fits and
        // a part of 6 throws.
        if (*credits > kMax - total) {
            throw FormatException(QStringLiteral("Call quote component total overflow"));
        }
        names.insert(*name);
        total += *credits;
        q.components.push_back({*name, *credits});
    }

    // Group 3: a free quote is a free in-app participant; a paid quote is priced in full.
    if (*minimum == 0) {
        if (!inApp || *estimated != 0 || *finalization != 0 || recordingBudgeted || !q.components.empty()) {
            throw FormatException(QStringLiteral("Unqualified free call quote"));
        }
    } else {
        // A zero estimate is possible only for a shortfall, where the minimum takes its place as
        // the ceiling. With finalization 5 and parts of 60 and 25 the total is 90: an estimate of
        // 100 passes, 80 throws. A paid in-app quote must also include recording, since taking
        // part without it is free.
        const qint64 ceiling = *estimated == 0 ? *minimum : *estimated;
        if (q.components.empty() || *finalization > *minimum || (inApp && !recordingBudgeted) ||
            total > ceiling || (!insufficient && *estimated == 0)) {
            throw FormatException(QStringLiteral("Incomplete paid call quote"));
        }
    }

    // Group 4.
    if (inApp && insufficient && *shared != 0) {
        throw FormatException(QStringLiteral("Unfunded shared duration"));
    }

    // Group 5: a job estimate must name the job it prices.
    if (q.service == QLatin1String("job_call")) {
        const auto mismatch = [] {
            return FormatException(QStringLiteral("Incomplete or mismatched job estimate"));
        };
        const auto updatedAt = wire::utcDateTimeAt(body, "job_updated_at");
        if (!updatedAt) {
            throw mismatch();
        }
        const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        // A missing flag counts as not a draft.
        const bool draft = wire::booleanAt(body, "draft") == true;
        bool ok = true;
        // The epoch separates the two kinds: a saved job must repeat the target's ids and have
        // been updated after it, while a draft must carry its flag and a time no later than it.
        if (target.jobId()) {
            ok = !draft && wire::textAt(body, "job_id") == target.jobId() &&
                 wire::textAt(body, "target_id") == target.targetId() && *updatedAt > epoch;
        } else {
            ok = draft && wire::textAt(body, "job_id") == QString(QLatin1String("")) &&
                 wire::textAt(body, "target_id") == QString(QLatin1String("")) && *updatedAt <= epoch;
        }
        ok = ok && wire::booleanAt(body, "estimate_only") == true &&
             wire::booleanAt(body, "requires_execution_reservation") == true && *updatedAt <= *expiresAt;
        if (insufficient) {
            ok = ok && *estimated == 0 && *maxDuration == 0;
        }
        // Stricter than the ceiling above, since a job's parts must add up exactly: finalization
        // 5, carrier 60 and live 35 need an estimate of 100, and 101 is refused. For a shortfall
        // the minimum is compared, because the estimate is zero.
        ok = ok && total == (insufficient ? *minimum : *estimated);
        // The carrier name cannot match the live pattern, so a size of two means exactly one part
        // of each.
        ok = ok && q.components.size() == 2 &&
             std::any_of(q.components.begin(), q.components.end(),
                         [](const CallQuoteComponent& c) {
                             return c.component == QLatin1String("carrier:primary");
                         }) &&
             std::any_of(q.components.begin(), q.components.end(),
                         [](const CallQuoteComponent& c) { return c.isLiveComponent(); });
        if (!ok) {
            throw mismatch();
        }
    }

    q.estimatedCredits = *estimated;
    q.minimumRequiredCredits = *minimum;
    q.maxDurationSeconds = *maxDuration;
    q.sharedMaxDurationSeconds = *shared;
    q.finalizationCredits = *finalization;
    q.expiresAt = *expiresAt;
    return q;
}

} // namespace velquin
