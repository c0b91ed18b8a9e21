/*
 * Converts the data of a subscription plan change between JSON and typed records: the options on
 * offer, the preview with its quote, the confirmation and the related number choices. Most readers
 * tolerate gaps by leaving an optional empty or using a default, while a preview without a quote
 * id is refused. Parent records read and write their nested records through the shared helpers, so
 * a preview hands its money, credits and steps to their own converters. The last two functions
 * derive values for display: which rented numbers can be kept, and what the current plan is.
 */
#include "core/models/plan_change.h"

#include "core/utils/format_exception.h"

#include <set>

namespace velquin {

using namespace billing_field;

namespace {

// Marks projected counts among the credits: "estimated_carry" is held in the estimates under the
// name "carry".
const char kEstimatedPrefix[] = "estimated_";
// Begins with the same prefix but holds a date, so ChangeCredits handles it apart from the counts.
const char kEstimatedGrantAt[] = "estimated_next_grant_at";

OrderedJson texts(const QStringList& list) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    OrderedJson array = OrderedJson::array();
    for (const QString& text : list) {
        array.push_back(sstr(text));
    }
    return array;
}

// Builds one record for each map that mapList yields, in the same order. If a record's fromJson
// throws, the whole list is lost, which is why affected numbers, where bad entries are to be
// skipped, do not go through here.
template <typename R> std::vector<R> records(const Json& value) {
    std::vector<R> out;
    for (const Json& map : BillingJson::mapList(value)) {
        out.push_back(R::fromJson(map));
    }
    return out;
}

template <typename R> OrderedJson writeAll(const std::vector<R>& list) {
    OrderedJson array = OrderedJson::array();
    for (const R& r : list) {
        array.push_back(r.toJson());
    }
    return array;
}

} // namespace

// ---- change options -----------------------------------------------------------

ChangeCurrent ChangeCurrent::fromJson(const Json& map) {
    // The values are positional, so their order has to follow the members of ChangeCurrent;
    // several share a type, and a swap of those would still compile.
    return ChangeCurrent{enumAt<BillingProvider>(map, "provider"),
                         text(map, "plan_id"),
                         enumAt<BillingCadence>(map, "cadence"),
                         text(map, "status"),
                         date(map, "period_end"),
                         boolean(map, "auto_renewing"),
                         boolean(map, "manageable_here")};
}

OrderedJson ChangeCurrent::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "provider", provider);
    BillingJson::put(out, "plan_id", planId);
    putEnum(out, "cadence", cadence);
    BillingJson::put(out, "status", status);
    BillingJson::putDate(out, "period_end", periodEnd);
    BillingJson::put(out, "auto_renewing", autoRenewing);
    BillingJson::put(out, "manageable_here", manageableHere);
    return out;
}

ChangeAlternative ChangeAlternative::fromJson(const Json& map) {
    return ChangeAlternative{enumAt<ChangeTiming>(map, "timing"), date(map, "effective_at")};
}

OrderedJson ChangeAlternative::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "timing", timing);
    BillingJson::putDate(out, "effective_at", effectiveAt);
    return out;
}

NumberSelectionRequirement NumberSelectionRequirement::fromJson(const Json& map) {
    // A missing count reads as 0 and can no longer be told from a zero that was sent.
    return NumberSelectionRequirement{integer(map, "keep").value_or(0), integer(map, "owned").value_or(0)};
}

OrderedJson NumberSelectionRequirement::toJson() const {
    OrderedJson out = OrderedJson::object();
    out["keep"] = keep;
    out["owned"] = owned;
    return out;
}

ChangeOption ChangeOption::fromJson(const Json& map) {
    ChangeOption o;
    // An option without a usable target stays in the list with a default PlanTarget, and toJson
    // then writes that default.
    o.target = PlanTarget::maybe(at(map, "target")).value_or(PlanTarget());
    o.action = enumAt<ChangeAction>(map, "action");
    o.timing = enumAt<ChangeTiming>(map, "timing");
    o.shape = enumAt<ChangeShape>(map, "shape");
    o.route = text(map, "route");
    o.purchasableHere = boolean(map, "purchasable_here");
    o.effectiveAt = date(map, "effective_at");
    o.requiresNumberSelection = maybeRecord<NumberSelectionRequirement>(at(map, "requires_number_selection"));
    o.available = boolean(map, "available");
    o.reason = text(map, "reason");
    o.alternative = maybeRecord<ChangeAlternative>(at(map, "alternative"));
    return o;
}

OrderedJson ChangeOption::toJson() const {
    OrderedJson out = OrderedJson::object();
    out["target"] = target.toJson();
    putEnum(out, "action", action);
    putEnum(out, "timing", timing);
    putEnum(out, "shape", shape);
    BillingJson::put(out, "route", route);
    BillingJson::put(out, "purchasable_here", purchasableHere);
    BillingJson::putDate(out, "effective_at", effectiveAt);
    putRecord(out, "requires_number_selection", requiresNumberSelection);
    BillingJson::put(out, "available", available);
    BillingJson::put(out, "reason", reason);
    putRecord(out, "alternative", alternative);
    return out;
}

ChangeAction ChangeOption::effectiveAction() const {
    // A missing "available" counts as true, so only an explicit false blocks the option. An option
    // with no known action is unavailable too: available unset with no action gives unavailable,
    // and available false overrides whatever action is set.
    if (available.value_or(true) && action && *action != ChangeAction::unavailable) {
        return *action;
    }
    return ChangeAction::unavailable;
}

ChangeOptions ChangeOptions::fromJson(const Json& map, PlanChangePlatform platform) {
    ChangeOptions o;
    // A missing group becomes the empty string, and toJson writes the member either way.
    o.group = text(map, "group").value_or(QString());
    o.optionsVersion = integer(map, "options_version");
    o.current = maybeRecord<ChangeCurrent>(at(map, "current"));
    o.options = records<ChangeOption>(at(map, "options"));
    return forPlatform(std::move(o), platform);
}

ChangeOptions ChangeOptions::forPlatform(ChangeOptions options, PlanChangePlatform) {
    return options;
}

OrderedJson ChangeOptions::toJson() const {
    OrderedJson out = OrderedJson::object();
    out["group"] = sstr(group);
    BillingJson::put(out, "options_version", optionsVersion);
    putRecord(out, "current", current);
    out["options"] = writeAll(options);
    return out;
}

// ---- preview ----------------------------------------------------------------------

OrderedJson ChangePreviewRequest::toJson() const {
    OrderedJson out = OrderedJson::object();
    out["target"] = target.toJson();
    out["mode"] = sstr(wireName(mode));
    BillingJson::put(out, "phone_count", phoneCount);
    // Unset and empty differ here: without a list the member is left out, while an empty list is
    // sent as [], an explicit choice to keep no numbers. ChangeConfirmRequest follows the same
    // rule.
    if (keepNumbers) {
        out["keep_numbers"] = texts(*keepNumbers);
    }
    return out;
}

MoneyLine MoneyLine::fromJson(const Json& map) {
    return MoneyLine{text(map, "kind"), integer(map, "amount_minor")};
}

OrderedJson MoneyLine::toJson() const {
    OrderedJson out = OrderedJson::object();
    BillingJson::put(out, "kind", kind);
    BillingJson::put(out, "amount_minor", amountMinor);
    return out;
}

ChangeMoney ChangeMoney::fromJson(const Json& map) {
    ChangeMoney m;
    m.provider = enumAt<BillingProvider>(map, "provider");
    // Without a flag the amounts count as not exact, so a gap in the answer never makes an
    // estimate look like a final price.
    m.exact = boolean(map, "exact").value_or(false);
    m.amountDueMinor = integer(map, "amount_due_minor");
    m.currency = text(map, "currency");
    m.prorationDate = date(map, "proration_date");
    m.lines = records<MoneyLine>(at(map, "lines"));
    m.chargeMinorEstimate = integer(map, "charge_minor_estimate");
    m.refundMinorEstimate = integer(map, "refund_minor_estimate");
    m.noteKey = text(map, "note_key");
    return m;
}

OrderedJson ChangeMoney::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "provider", provider);
    out["exact"] = exact;
    BillingJson::put(out, "amount_due_minor", amountDueMinor);
    BillingJson::put(out, "currency", currency);
    BillingJson::putDate(out, "proration_date", prorationDate);
    // Empty lines are left out, unlike the steps and warnings of a ChangePreview, which are
    // written even when empty. Reading a missing member gives an empty list again.
    if (!lines.empty()) {
        out["lines"] = writeAll(lines);
    }
    BillingJson::put(out, "charge_minor_estimate", chargeMinorEstimate);
    BillingJson::put(out, "refund_minor_estimate", refundMinorEstimate);
    BillingJson::put(out, "note_key", noteKey);
    return out;
}

ChangeCredits ChangeCredits::fromJson(const Json& map) {
    ChangeCredits c;
    c.availableNow = integer(map, "available_now");
    c.availableAfter = integer(map, "available_after");
    c.topUp = integer(map, "top_up");
    c.carry = integer(map, "carry");
    c.deducted = integer(map, "deducted");
    c.expiresNow = integer(map, "expires_now");
    c.spill = integer(map, "spill");
    c.nextGrant = integer(map, "next_grant");
    c.nextGrantAt = date(map, "next_grant_at");
    // The estimates are found by walking the keys, which only makes sense for an object; for any
    // other value they stay empty.
    if (map.is_object()) {
        const std::string prefix = kEstimatedPrefix;
        for (const auto& [key, value] : map.items()) {
            // rfind with position 0 can match only at the start of the key, so this is a prefix
            // test. The grant date is skipped here and read after the loop.
            if (key.rfind(prefix, 0) != 0 || key == kEstimatedGrantAt) {
                continue;
            }
            // A prefixed member that is not an integer is dropped, so it will not reappear in
            // toJson. With "estimated_carry": 40 the stored pair is ("carry", 40).
            if (const auto count = BillingJson::integer(value)) {
                c.estimates.emplace_back(qstr(key.substr(prefix.size())), *count);
            }
        }
    }
    c.estimatedNextGrantAt = date(map, kEstimatedGrantAt);
    c.asOf = date(map, "as_of");
    return c;
}

OrderedJson ChangeCredits::toJson() const {
    OrderedJson out = OrderedJson::object();
    BillingJson::put(out, "available_now", availableNow);
    BillingJson::put(out, "available_after", availableAfter);
    BillingJson::put(out, "top_up", topUp);
    BillingJson::put(out, "carry", carry);
    BillingJson::put(out, "deducted", deducted);
    BillingJson::put(out, "expires_now", expiresNow);
    BillingJson::put(out, "spill", spill);
    BillingJson::put(out, "next_grant", nextGrant);
    BillingJson::putDate(out, "next_grant_at", nextGrantAt);
    for (const auto& [name, count] : estimates) {
        // Puts back the prefix that fromJson cut off, so ("carry", 40) is written as
        // "estimated_carry": 40.
        out[kEstimatedPrefix + sstr(name)] = count;
    }
    BillingJson::putDate(out, kEstimatedGrantAt, estimatedNextGrantAt);
    BillingJson::putDate(out, "as_of", asOf);
    return out;
}

bool ChangeCredits::isEstimate() const {
    // Any one sign is enough: a single estimated count, an estimated grant date, or just an
    // "as_of" date, even if the plain counts are filled in as well.
    return !estimates.empty() || estimatedNextGrantAt || asOf;
}

std::optional<qint64> ChangeCredits::estimate(const QString& name) const {
    // Names are stored without the prefix, so ask for "carry" and not "estimated_carry". An
    // estimate of 0 is returned as 0, while nullopt means there is none.
    for (const auto& [key, count] : estimates) {
        if (key == name) {
            return count;
        }
    }
    return std::nullopt;
}

ChangeEntitlement ChangeEntitlement::fromJson(const Json& map) {
    return ChangeEntitlement{text(map, "effective"), integer(map, "phone_limit"),
                             integer(map, "did_line_limit")};
}

OrderedJson ChangeEntitlement::toJson() const {
    OrderedJson out = OrderedJson::object();
    BillingJson::put(out, "effective", effective);
    BillingJson::put(out, "phone_limit", phoneLimit);
    BillingJson::put(out, "did_line_limit", didLineLimit);
    return out;
}

ChangeStep ChangeStep::fromJson(const Json& map) {
    return ChangeStep{enumAt<ChangeTiming>(map, "timing"),
                      PlanTarget::maybe(at(map, "target")).value_or(PlanTarget()), date(map, "effective_at")};
}

OrderedJson ChangeStep::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "timing", timing);
    out["target"] = target.toJson();
    BillingJson::putDate(out, "effective_at", effectiveAt);
    return out;
}

std::optional<AffectedRentalNumber> AffectedRentalNumber::parse(const Json& map) {
    const auto purchaseId = text(map, "purchase_id");
    const auto phone = text(map, "phone_e164");
    const auto ends = date(map, "coverage_ends_at");
    // A number is of use only with its purchase, its phone and the end of its coverage. The
    // restore date may be missing, so it is read separately and not tested.
    if (!purchaseId || !phone || !ends) {
        return std::nullopt;
    }
    return AffectedRentalNumber{*purchaseId, *phone, *ends, date(map, "restore_by")};
}

OrderedJson AffectedRentalNumber::toJson() const {
    OrderedJson out = OrderedJson::object();
    out["purchase_id"] = sstr(purchaseId);
    out["phone_e164"] = sstr(phoneE164);
    BillingJson::putDate(out, "coverage_ends_at", coverageEndsAt);
    BillingJson::putDate(out, "restore_by", restoreBy);
    return out;
}

ChangePreview ChangePreview::fromJson(const Json& map) {
    ChangePreview p;
    const auto quote = text(map, "quote_id");
    // The quote id is required because a confirmation identifies the previewed change by it; the
    // fields below may be missing.
    if (!quote) {
        throw FormatException(QStringLiteral("Missing plan change quote"));
    }
    p.quoteId = *quote;
    p.expiresAt = date(map, "expires_at");
    p.action = enumAt<ChangeAction>(map, "action");
    p.shape = enumAt<ChangeShape>(map, "shape");
    p.timing = enumAt<ChangeTiming>(map, "timing");
    p.effectiveAt = date(map, "effective_at");
    p.money = maybeRecord<ChangeMoney>(at(map, "money"));
    p.credits = maybeRecord<ChangeCredits>(at(map, "credits"));
    p.entitlement = maybeRecord<ChangeEntitlement>(at(map, "entitlement"));
    p.steps = records<ChangeStep>(at(map, "steps"));
    // Warnings stay as raw text, so ones this code does not know survive a round trip;
    // knownWarnings does the filtering.
    p.warnings = BillingJson::stringList(at(map, "warnings"));
    for (const Json& entry : BillingJson::mapList(at(map, "affected_numbers"))) {
        // An incomplete entry is skipped, so one bad number does not cost the user the whole
        // preview. The list can therefore be shorter than the one received.
        if (auto number = AffectedRentalNumber::parse(entry)) {
            p.affectedNumbers.push_back(std::move(*number));
        }
    }
    return p;
}

OrderedJson ChangePreview::toJson() const {
    OrderedJson out = OrderedJson::object();
    out["quote_id"] = sstr(quoteId);
    BillingJson::putDate(out, "expires_at", expiresAt);
    putEnum(out, "action", action);
    putEnum(out, "shape", shape);
    putEnum(out, "timing", timing);
    BillingJson::putDate(out, "effective_at", effectiveAt);
    putRecord(out, "money", money);
    putRecord(out, "credits", credits);
    putRecord(out, "entitlement", entitlement);
    out["steps"] = writeAll(steps);
    out["warnings"] = texts(warnings);
    if (!affectedNumbers.empty()) {
        out["affected_numbers"] = writeAll(affectedNumbers);
    }
    return out;
}

std::vector<PreviewWarning> ChangePreview::knownWarnings() const {
    std::vector<PreviewWarning> out;
    for (const QString& warning : warnings) {
        // Unknown warnings are left out, so the result may be shorter than warnings and positions
        // in the two lists need not match.
        if (const auto known = fromWire<PreviewWarning>(Json(sstr(warning)))) {
            out.push_back(*known);
        }
    }
    return out;
}

OrderedJson ChangeConfirmRequest::toJson() const {
    OrderedJson out = OrderedJson::object();
    out["quote_id"] = sstr(quoteId);
    if (keepNumbers) {
        out["keep_numbers"] = texts(*keepNumbers);
    }
    return out;
}

NumberKeepResult NumberKeepResult::fromJson(const Json& map) {
    // A missing "keep" reads as 0, the same as a zero that was sent.
    return NumberKeepResult{integer(map, "keep").value_or(0), date(map, "effective_at")};
}

OrderedJson NumberKeepResult::toJson() const {
    OrderedJson out = OrderedJson::object();
    out["keep"] = keep;
    BillingJson::putDate(out, "effective_at", effectiveAt);
    return out;
}

SubscriptionChangeEvent SubscriptionChangeEvent::fromJson(const Json& map) {
    return SubscriptionChangeEvent{enumAt<SubscriptionChangeAction>(map, "action")};
}

// ---- numbers to keep and the tiles' current plan ----------------------------------

std::vector<NumberKeepCandidate> NumberKeepCandidate::fromNumbersJson(const Json& answer) {
    std::vector<NumberKeepCandidate> out;
    const auto map = BillingJson::map(answer);
    if (!map) {
        // An answer that is not a map gives no candidates and no error.
        return out;
    }
    // Ids already listed; the first entry with a given id wins and later ones are dropped.
    std::set<QString> taken;
    for (const Json& entry : BillingJson::mapList(at(*map, "registered_numbers"))) {
        // A missing flag is an empty optional and differs from true, so only numbers explicitly
        // marked as purchased go on.
        if (boolean(entry, "is_purchased_did") != true) {
            continue;
        }
        const auto status = text(entry, "status");
        // Numbers being given up, or already gone, cannot be kept. A missing status equals neither
        // text and lets the entry through.
        if (status == QLatin1String("releasing") || status == QLatin1String("released")) {
            continue;
        }
        // Any trace of a release rules the number out, whatever its status says.
        if (text(entry, "release_id") || text(entry, "release_status")) {
            continue;
        }
        if (const auto retention = BillingJson::map(at(entry, "rental_retention"));
            retention && text(*retention, "state") == QLatin1String("releasing")) {
            continue;
        }
        // The assignment id stands in only when there is no purchase id, and the number text
        // likewise for the phone below.
        const auto id =
            text(entry, "purchase_id") ? text(entry, "purchase_id") : text(entry, "assignment_id");
        const auto phone = text(entry, "phone_e164") ? text(entry, "phone_e164") : text(entry, "number");
        // The order of the tests matters: the id is recorded only once both id and phone are
        // known, so an entry without a phone does not block a later complete one with the same id.
        if (!id || !phone || !taken.insert(*id).second) {
            continue;
        }
        out.push_back({*id, *phone, text(entry, "label").value_or(QString())});
    }
    return out;
}

PlanTileCurrent PlanTileCurrent::of(const ChangeOptions* options, const ProfileSubscription* subscription) {
    // Points into the caller's options and is used only during this call. Each field below prefers
    // this record and falls back to the subscription on its own, so the result can mix both
    // sources.
    const ChangeCurrent* current = options && options->current ? &*options->current : nullptr;
    PlanTileCurrent out;
    QString planId = current && current->planId ? *current->planId : QString();
    // An empty plan id counts as missing and also falls back to the subscription.
    if (planId.isEmpty() && subscription) {
        planId = subscription->planId;
    }
    // Lower case gives one spelling to compare with: "Pro" becomes "pro". With no id from either
    // source the plan is "free".
    out.planId = planId.isEmpty() ? QStringLiteral("free") : planId.toLower();
    out.cadence = current ? current->cadence : std::nullopt;
    if (!out.cadence && subscription) {
        // The subscription holds the period as text, so it is looked up as a wire name; an unknown
        // one leaves the cadence empty.
        out.cadence = fromWire<BillingCadence>(Json(sstr(subscription->billingPeriod)));
    }
    out.provider = current ? current->provider : std::nullopt;
    if (!out.provider && subscription) {
        out.provider = fromWire<BillingProvider>(Json(sstr(subscription->platform)));
    }
    out.manageable = current ? current->manageableHere : std::nullopt;
    // This tests whether a value is present, not whether it is true, so an explicit false from the
    // options is kept. Otherwise the subscription's manageableHere comes first, and its general
    // manageable flag is the last resort.
    if (!out.manageable && subscription) {
        out.manageable = subscription->manageableHere ? subscription->manageableHere
                                                      : std::optional<bool>(subscription->manageable);
    }
    // A full target is preferred because it can say more than the plan id alone.
    if (subscription && subscription->pendingChange && subscription->pendingChange->target) {
        out.pendingTarget = subscription->pendingChange->target;
    } else if (subscription && subscription->hasPendingChange()) {
        PlanTarget target;
        // Relies on hasPendingChange being true only when pendingPlanId is set. Just the plan id
        // is known here, so the other members of the target keep their defaults; it is lowered
        // like planId above so that the two compare alike.
        target.planId = subscription->pendingPlanId->toLower();
        out.pendingTarget = target;
    }
    return out;
}

} // namespace velquin
