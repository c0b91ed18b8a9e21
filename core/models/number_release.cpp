/*
 * Maps the release, retention and restore states to and from their wire names, and checks the
 * server's answers about giving up a rented number. A NumberReleaseTarget is built first and
 * validates the phone and purchase id; the fromJson methods then accept an answer only if it names
 * that same purchase. Bad answers throw FormatException, except through forProfile, which turns it
 * into nullopt. The functions at the end build a restore key and a profile location from a
 * purchase id.
 */
#include "core/models/number_release.h"

#include "core/api/api_path.h"
#include "core/utils/format_exception.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

#include <QUrl>
#include <QUuid>

#include <array>

namespace velquin {

namespace {

// Looks a wire name up in one of the tables below. The match is exact and case-sensitive, and an
// unknown name gives nullopt, so the caller decides whether that is an error.
template <typename E, size_t N>
std::optional<E> fromWire(const std::array<std::pair<E, const char*>, N>& table, const QString& name) {
    for (const auto& [value, wire] : table) {
        if (name == QLatin1String(wire)) {
            return value;
        }
    }
    return std::nullopt;
}

// The reverse lookup. A value without a row gives an empty string, and toString would then end
// right after its dot, so each new enumerator needs a row and a larger array size.
template <typename E, size_t N>
QString nameOf(const std::array<std::pair<E, const char*>, N>& table, E value) {
    for (const auto& [v, wire] : table) {
        if (v == value) {
            return QString::fromLatin1(wire);
        }
    }
    return {};
}

const std::array<std::pair<NumberReleasePhase, const char*>, 4> kPhases = {
    {{NumberReleasePhase::draining, "draining"},
     {NumberReleasePhase::dispatched, "dispatched"},
     {NumberReleasePhase::confirmed, "confirmed"},
     {NumberReleasePhase::completed, "completed"}}};
// "releasing" is also a name in kRestore; separate tables keep the same text mapped to the right
// enum.
const std::array<std::pair<RentalRetentionState, const char*>, 5> kRetention = {
    {{RentalRetentionState::scheduled, "scheduled"},
     {RentalRetentionState::reserved, "reserved"},
     {RentalRetentionState::restoring, "restoring"},
     {RentalRetentionState::awaitingActivation, "awaiting_activation"},
     {RentalRetentionState::releasing, "releasing"}}};
const std::array<std::pair<NumberRestoreStatus, const char*>, 4> kRestore = {
    {{NumberRestoreStatus::restored, "restored"},
     {NumberRestoreStatus::slotRequired, "slot_required"},
     {NumberRestoreStatus::awaitingActivation, "awaiting_activation"},
     {NumberRestoreStatus::releasing, "releasing"}}};

// The member name in the text form: the wire name without its underscores' split.
QString memberName(const QString& wire) {
    // Joins the parts in camel case: "awaiting_activation" splits into "awaiting" and "activation"
    // and becomes "awaitingActivation", while a name without underscores, such as "draining",
    // stays as it is.
    const QStringList parts = wire.split(QLatin1Char('_'));
    QString out = parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        out += parts[i].left(1).toUpper() + parts[i].mid(1);
    }
    return out;
}

} // namespace

QString wireName(NumberReleasePhase phase) {
    return nameOf(kPhases, phase);
}
QString wireName(RentalRetentionState state) {
    return nameOf(kRetention, state);
}
QString wireName(NumberRestoreStatus status) {
    return nameOf(kRestore, status);
}
QString toString(NumberReleasePhase phase) {
    return QStringLiteral("NumberReleasePhase.") + memberName(wireName(phase));
}
QString toString(RentalRetentionState state) {
    return QStringLiteral("RentalRetentionState.") + memberName(wireName(state));
}
QString toString(NumberRestoreStatus status) {
    return QStringLiteral("NumberRestoreStatus.") + memberName(wireName(status));
}
std::optional<NumberReleasePhase> numberReleasePhaseFromWire(const QString& name) {
    return fromWire(kPhases, name);
}
std::optional<RentalRetentionState> rentalRetentionStateFromWire(const QString& name) {
    return fromWire(kRetention, name);
}
std::optional<NumberRestoreStatus> numberRestoreStatusFromWire(const QString& name) {
    return fromWire(kRestore, name);
}

NumberReleaseTarget::NumberReleaseTarget(QString phone, QString purchaseId)
    : phone_(std::move(phone)), purchaseId_(std::move(purchaseId)) {
    // A plus sign and 7 to 15 digits, one digit fewer at the low end than NumberOrderRequest
    // allows. Both members are checked after the move, since the parameters no longer hold the
    // text.
    if (!wire::fullMatch(u"\\+[1-9][0-9]{6,14}", phone_) ||
        !wire::fullMatch(u"[A-Za-z0-9_-]{1,128}", purchaseId_)) {
        throw FormatException(QStringLiteral("Original number purchase unavailable"));
    }
}

QString NumberReleaseTarget::path() const {
    return apiPath(u"/me/numbers/{}/releases", phone_);
}
QString NumberReleaseTarget::schedulePath() const {
    return apiPath(u"/me/numbers/{}/release-schedule", phone_);
}

NumberRelease NumberRelease::fromJson(const Json& map, const NumberReleaseTarget& target) {
    const auto releaseId = wire::textAt(map, "release_id");
    const auto status = wire::textAt(map, "status");
    // The phase is looked up only when a status was read; a missing and an unknown status both
    // leave it empty and fail below.
    const auto phase = status ? numberReleasePhaseFromWire(*status) : std::nullopt;
    if (wire::textAt(map, "purchase_id") != target.purchaseId() || !releaseId || !isLowerUuidV7(*releaseId) ||
        !phase) {
        throw FormatException(QStringLiteral("Unverified number release response"));
    }
    return NumberRelease{target.purchaseId(), *releaseId, *phase};
}

NumberReleaseSchedule NumberReleaseSchedule::fromJson(const Json& map, const NumberReleaseTarget& target) {
    const auto fail = [] { return FormatException(QStringLiteral("Unverified number release schedule")); };
    // The answer must name both the purchase and the phone of the target, so a schedule for
    // another number is not taken for this one.
    if (wire::textAt(map, "purchase_id") != target.purchaseId() ||
        wire::textAt(map, "phone_e164") != target.phone()) {
        throw fail();
    }
    const auto status = wire::textAt(map, "status");
    // A missing status is unequal to both texts and throws here, which is what makes the later
    // dereference of status valid.
    if (status != QStringLiteral("available") && status != QStringLiteral("scheduled")) {
        throw fail();
    }
    const auto canKeep = wire::booleanAt(map, "can_keep");
    const auto version = wire::textAt(map, "preview_version");
    // The text is read apart from the parsed date because the result carries both: releaseAt for
    // calculation and releaseAtText to send back.
    const auto releaseAtText = wire::textAt(map, "release_at");
    const auto releaseAt = releaseAtText ? wire::utcDateTime(*releaseAtText) : std::nullopt;
    const auto slotReusableAt = wire::utcDateTimeAt(map, "slot_reusable_at");
    if (!canKeep || !version || version->isEmpty() || !releaseAt || !slotReusableAt) {
        throw fail();
    }
    std::optional<QString> generation;
    const Json* gen = wire::find(map, "generation");
    // A scheduled release needs a non-empty generation. An available one is only a preview, so it
    // must have no generation, or a null one, and can_keep must be false.
    if (*status == QLatin1String("scheduled")) {
        generation = wire::text(gen);
        if (!generation || generation->isEmpty()) {
            throw fail();
        }
    } else if ((gen && !gen->is_null()) || *canKeep) {
        throw fail();
    }
    return NumberReleaseSchedule{target.purchaseId(), target.phone(),  *releaseAtText, *version,
                                 *releaseAt,          *slotReusableAt, generation,     *canKeep};
}

std::optional<NumberReleaseSchedule> NumberReleaseSchedule::forProfile(const Json& map, const Json& phone,
                                                                       const Json& purchaseId) {
    if (!map.is_object() || !phone.is_string() || !purchaseId.is_string()) {
        return std::nullopt;
    }
    // The target constructor is inside the try as well, so a malformed phone or purchase id in a
    // profile entry gives nullopt and not an exception.
    try {
        const NumberReleaseTarget target(qstr(phone.get<std::string>()), qstr(purchaseId.get<std::string>()));
        return fromJson(map, target);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

QString numberRestoreKey(const QString& purchaseId, const QString& generation) {
    static const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    // The same purchase and generation give the same key, so a repeated restore can be recognised,
    // while a new generation gives a new key. A valid purchase id holds no colon, so the separator
    // cannot blur where the id ends.
    return uuidV5(urlNamespace,
                  QStringLiteral("velquin:did-restore:") + purchaseId + QLatin1Char(':') + generation);
}

bool validNumberPurchaseId(const std::optional<QString>& value) {
    return value && wire::fullMatch(u"[a-zA-Z0-9_-]{1,128}", *value);
}

bool validNumberPurchaseId(const Json& value) {
    // The type test comes first because get would throw for a value that is not a string. The
    // explicit optional selects the other overload, which holds the pattern.
    return value.is_string() && validNumberPurchaseId(std::optional<QString>(qstr(value.get<std::string>())));
}

QString numberPurchaseLocation(const QString& purchaseId) {
    // An id that passes validNumberPurchaseId comes through the encoding unchanged; a character
    // such as "&" in other text is escaped and cannot start a new query parameter.
    return QStringLiteral("/profile?tab=2&purchase_id=") +
           QString::fromLatin1(QUrl::toPercentEncoding(purchaseId));
}

} // namespace velquin
