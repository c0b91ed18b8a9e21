/*
 * Reads the account's subscriptions answer into typed records, writes subscriptions back to JSON,
 * and decides what the account is entitled to. SubscriptionsData::fromJson keeps one
 * ProfileSubscription per group, and each of those reads its nested records through their maybe
 * functions. The entitlement questions start from the group list and come down to isEntitledAt,
 * which looks at the status first and at the expiry just for cancelled plans. The time is passed
 * in or taken from Clock.
 */
#include "core/models/subscriptions.h"

#include "core/models/profile_json.h"
#include "core/utils/clock.h"

#include <QRegularExpression>

#include <algorithm>

namespace velquin {

using namespace billing_field;

// ---- nested records ---------------------------------------------------------

PlanTarget PlanTarget::fromJson(const Json& map) {
    // The values are matched to the members by position. Two neighbours of the same type could be
    // swapped without a compile error, so keep this order in step with the declaration.
    return PlanTarget{enumAt<BillingProvider>(map, "provider"), text(map, "plan_id"),
                      enumAt<BillingCadence>(map, "cadence"), text(map, "product_id")};
}
// Enclosing records read an optional nested object through maybe, which can yield none, whereas
// fromJson always builds a record.
std::optional<PlanTarget> PlanTarget::maybe(const Json& value) {
    return maybeRecord<PlanTarget>(value);
}
// Writes under the same keys that fromJson reads, so a key renamed in one has to be renamed in the
// other. The order of the calls is the order of the keys in the output.
OrderedJson PlanTarget::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "provider", provider);
    BillingJson::put(out, "plan_id", planId);
    putEnum(out, "cadence", cadence);
    BillingJson::put(out, "product_id", productId);
    return out;
}

ManageRoute ManageRoute::fromJson(const Json& map) {
    return ManageRoute{enumAt<BillingProvider>(map, "provider"), enumAt<ManageMethod>(map, "method"),
                       text(map, "subscription_group_id"), text(map, "url")};
}
std::optional<ManageRoute> ManageRoute::maybe(const Json& value) {
    return maybeRecord<ManageRoute>(value);
}
OrderedJson ManageRoute::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "provider", provider);
    putEnum(out, "method", method);
    BillingJson::put(out, "subscription_group_id", subscriptionGroupId);
    BillingJson::put(out, "url", url);
    return out;
}
// The platform has no influence here: each caller gets an unchanged copy of the route.
ManageRoute ManageRoute::forPlatform(PlanChangePlatform) const {
    return *this;
}

PendingChange PendingChange::fromJson(const Json& map) {
    // Target and undo are records of their own and may each be absent while the change itself is
    // present.
    return PendingChange{enumAt<ScheduledChangeKind>(map, "kind"),
                         text(map, "source"),
                         text(map, "state"),
                         PlanTarget::maybe(at(map, "target")),
                         date(map, "effective_at"),
                         ChangeRoute::maybe(at(map, "undo"))};
}
std::optional<PendingChange> PendingChange::maybe(const Json& value) {
    return maybeRecord<PendingChange>(value);
}
OrderedJson PendingChange::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "kind", kind);
    BillingJson::put(out, "source", source);
    BillingJson::put(out, "state", state);
    putRecord(out, "target", target);
    BillingJson::putDate(out, "effective_at", effectiveAt);
    putRecord(out, "undo", undo);
    return out;
}

OverlappingPlan OverlappingPlan::fromJson(const Json& map) {
    OverlappingPlan p;
    p.provider = enumAt<BillingProvider>(map, "provider");
    p.chainId = text(map, "chain_id");
    p.planId = text(map, "plan_id");
    p.cadence = enumAt<BillingCadence>(map, "cadence");
    p.status = text(map, "status");
    p.autoRenewing = boolean(map, "auto_renewing");
    p.renewsAt = date(map, "renews_at");
    p.endsAt = date(map, "ends_at");
    p.monthlyCredits = integer(map, "monthly_credits");
    p.creditsRemaining = integer(map, "credits_remaining");
    p.action = enumAt<OverlapAction>(map, "action");
    p.manage = ManageRoute::maybe(at(map, "manage"));
    return p;
}
std::optional<OverlappingPlan> OverlappingPlan::maybe(const Json& value) {
    return maybeRecord<OverlappingPlan>(value);
}
std::vector<OverlappingPlan> OverlappingPlan::parseList(const Json& value) {
    const std::vector<Json> maps = BillingJson::mapList(value);
    std::vector<OverlappingPlan> out;
    // An overlap takes at least two plans, so a list with a single one reads as empty.
    // highestCoveringPlan applies the same minimum.
    if (maps.size() < 2) {
        return out;
    }
    for (const Json& map : maps) {
        out.push_back(fromJson(map));
    }
    return out;
}
OrderedJson OverlappingPlan::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "provider", provider);
    BillingJson::put(out, "chain_id", chainId);
    BillingJson::put(out, "plan_id", planId);
    putEnum(out, "cadence", cadence);
    BillingJson::put(out, "status", status);
    BillingJson::put(out, "auto_renewing", autoRenewing);
    BillingJson::putDate(out, "renews_at", renewsAt);
    BillingJson::putDate(out, "ends_at", endsAt);
    BillingJson::put(out, "monthly_credits", monthlyCredits);
    BillingJson::put(out, "credits_remaining", creditsRemaining);
    putEnum(out, "action", action);
    putRecord(out, "manage", manage);
    return out;
}

ChangeInProgress ChangeInProgress::fromJson(const Json& map) {
    return ChangeInProgress{text(map, "attempt_id"), enumAt<ChangeAttemptState>(map, "state"),
                            text(map, "hosted_invoice_url")};
}
std::optional<ChangeInProgress> ChangeInProgress::maybe(const Json& value) {
    return maybeRecord<ChangeInProgress>(value);
}
OrderedJson ChangeInProgress::toJson() const {
    OrderedJson out = OrderedJson::object();
    BillingJson::put(out, "attempt_id", attemptId);
    putEnum(out, "state", state);
    BillingJson::put(out, "hosted_invoice_url", hostedInvoiceUrl);
    return out;
}

PaymentIssue PaymentIssue::fromJson(const Json& map) {
    return PaymentIssue{enumAt<PaymentIssueKind>(map, "kind"), text(map, "action_url")};
}
std::optional<PaymentIssue> PaymentIssue::maybe(const Json& value) {
    return maybeRecord<PaymentIssue>(value);
}
OrderedJson PaymentIssue::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "kind", kind);
    BillingJson::put(out, "action_url", actionUrl);
    return out;
}

CreditPace CreditPace::fromJson(const Json& map) {
    // A missing "paced" counts as not paced, while the other two values stay optional so that
    // their absence remains visible.
    return CreditPace{boolean(map, "paced").value_or(false), integer(map, "drawable_now"),
                      date(map, "unlocks_fully_at")};
}
std::optional<CreditPace> CreditPace::maybe(const Json& value) {
    return maybeRecord<CreditPace>(value);
}
OrderedJson CreditPace::toJson() const {
    OrderedJson out = OrderedJson::object();
    // Assigned directly because it is a plain bool: a record read without "paced" is written back
    // with false.
    out["paced"] = paced;
    BillingJson::put(out, "drawable_now", drawableNow);
    BillingJson::putDate(out, "unlocks_fully_at", unlocksFullyAt);
    return out;
}

CycleSummary CycleSummary::fromJson(const Json& map) {
    // Five integers follow each other here, so a change of order would mix up limit, used, top-up,
    // carry and settle unnoticed by the compiler.
    return CycleSummary{date(map, "window_end"), integer(map, "limit"), integer(map, "used"),
                        integer(map, "top_up"),  integer(map, "carry"), integer(map, "settle")};
}
std::optional<CycleSummary> CycleSummary::maybe(const Json& value) {
    return maybeRecord<CycleSummary>(value);
}
OrderedJson CycleSummary::toJson() const {
    OrderedJson out = OrderedJson::object();
    BillingJson::putDate(out, "window_end", windowEnd);
    BillingJson::put(out, "limit", limit);
    BillingJson::put(out, "used", used);
    BillingJson::put(out, "top_up", topUp);
    BillingJson::put(out, "carry", carry);
    BillingJson::put(out, "settle", settle);
    return out;
}

ContinuingPlan ContinuingPlan::fromJson(const Json& map) {
    return ContinuingPlan{enumAt<BillingProvider>(map, "provider"),
                          text(map, "plan_id"),
                          enumAt<BillingCadence>(map, "cadence"),
                          date(map, "ends_at"),
                          boolean(map, "auto_renewing"),
                          integer(map, "credits_remaining")};
}
std::optional<ContinuingPlan> ContinuingPlan::maybe(const Json& value) {
    return maybeRecord<ContinuingPlan>(value);
}
OrderedJson ContinuingPlan::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "provider", provider);
    BillingJson::put(out, "plan_id", planId);
    putEnum(out, "cadence", cadence);
    BillingJson::putDate(out, "ends_at", endsAt);
    BillingJson::put(out, "auto_renewing", autoRenewing);
    BillingJson::put(out, "credits_remaining", creditsRemaining);
    return out;
}

// ---- one subscription ---------------------------------------------------------

ProfileSubscription ProfileSubscription::fromJson(const Json& map) {
    using namespace profile_json;
    // Two families of helpers are at work. stringField, intField and boolField give plain values,
    // with a default where one is named, whereas boolean and date give optionals, so a missing
    // value can be told from false or from a real date.
    ProfileSubscription s;
    s.planId = stringField(map, "plan_id");
    s.planName = stringField(map, "plan_name");
    s.renewalDate = stringField(map, "renewal_date");
    // A subscription that states no status is taken as "active", which isEntitledAt accepts
    // without looking at a date.
    s.status = stringField(map, "status", nullptr, QStringLiteral("active"));
    s.aiMinutesLimit = intField(map, "ai_minutes_limit");
    s.aiMinutesUsed = intField(map, "ai_minutes_used");
    s.recordingMinutesLimit = intField(map, "recording_minutes_limit");
    s.recordingMinutesUsed = intField(map, "recording_minutes_used");
    s.monthlyCreditsLimit = intField(map, "monthly_credits_limit");
    s.monthlyCreditsUsed = intField(map, "monthly_credits_used");
    s.topupCreditsBalance = intField(map, "topup_credits_balance");
    s.didLineLimit = intField(map, "did_line_limit");
    s.aiChatEnabled = boolField(map, "ai_chat_enabled");
    s.billingPeriod = stringField(map, "billing_period", nullptr, QStringLiteral("monthly"));
    s.pendingPlanId = optionalStringField(map, "pending_plan_id");
    // The date is normalised while reading, so toJson writes the normalised text and not the one
    // received.
    if (const auto effective = optionalStringField(map, "pending_effective_date")) {
        s.pendingEffectiveDate = normalizeBillingDateString(*effective);
    }
    s.platform = stringField(map, "platform");
    s.expiresAt = optionalStringField(map, "expires_at");
    // The default is true, so an answer that does not mention the key leaves the subscription
    // manageable.
    s.manageable = boolField(map, "manageable", nullptr, true);
    s.managementMessage = stringField(map, "management_message");
    s.autoRenewing = boolean(map, "auto_renewing");
    s.currentPeriodStart = date(map, "current_period_start");
    s.renewsAt = date(map, "renews_at");
    s.endsAt = date(map, "ends_at");
    s.graceUntil = date(map, "grace_until");
    s.pendingChange = PendingChange::maybe(at(map, "pending_change"));
    s.changeInProgress = ChangeInProgress::maybe(at(map, "change_in_progress"));
    s.continuing = ContinuingPlan::maybe(at(map, "continuing"));
    // Goes through parseList rather than maybe, so an overlap of fewer than two plans ends up as
    // an empty list.
    s.overlappingPlans = OverlappingPlan::parseList(at(map, "overlapping_plans"));
    s.cycle = CycleSummary::maybe(at(map, "cycle"));
    s.creditPace = CreditPace::maybe(at(map, "credit_pace"));
    s.paymentIssue = PaymentIssue::maybe(at(map, "payment_issue"));
    s.manage = ManageRoute::maybe(at(map, "manage"));
    s.manageableHere = boolean(map, "manageable_here");
    return s;
}

OrderedJson ProfileSubscription::toJson() const {
    // The plain members are assigned directly and thus always appear, even when empty or zero.
    // Optional values and nested records go through the put helpers instead.
    OrderedJson out = OrderedJson::object();
    out["plan_id"] = sstr(planId);
    out["plan_name"] = sstr(planName);
    out["renewal_date"] = sstr(renewalDate);
    out["status"] = sstr(status);
    out["ai_minutes_limit"] = aiMinutesLimit;
    out["ai_minutes_used"] = aiMinutesUsed;
    out["recording_minutes_limit"] = recordingMinutesLimit;
    out["recording_minutes_used"] = recordingMinutesUsed;
    out["monthly_credits_limit"] = monthlyCreditsLimit;
    out["monthly_credits_used"] = monthlyCreditsUsed;
    out["topup_credits_balance"] = topupCreditsBalance;
    out["did_line_limit"] = didLineLimit;
    out["ai_chat_enabled"] = aiChatEnabled;
    out["billing_period"] = sstr(billingPeriod);
    out["platform"] = sstr(platform);
    out["manageable"] = manageable;
    out["management_message"] = sstr(managementMessage);
    BillingJson::put(out, "pending_plan_id", pendingPlanId);
    BillingJson::put(out, "pending_effective_date", pendingEffectiveDate);
    BillingJson::put(out, "expires_at", expiresAt);
    BillingJson::put(out, "auto_renewing", autoRenewing);
    BillingJson::putDate(out, "current_period_start", currentPeriodStart);
    BillingJson::putDate(out, "renews_at", renewsAt);
    BillingJson::putDate(out, "ends_at", endsAt);
    BillingJson::putDate(out, "grace_until", graceUntil);
    putRecord(out, "pending_change", pendingChange);
    putRecord(out, "change_in_progress", changeInProgress);
    putRecord(out, "continuing", continuing);
    // The key is written just when there are plans to list, so an empty overlap leaves no empty
    // array behind.
    if (!overlappingPlans.empty()) {
        OrderedJson list = OrderedJson::array();
        for (const OverlappingPlan& plan : overlappingPlans) {
            list.push_back(plan.toJson());
        }
        out["overlapping_plans"] = std::move(list);
    }
    putRecord(out, "cycle", cycle);
    putRecord(out, "credit_pace", creditPace);
    putRecord(out, "payment_issue", paymentIssue);
    putRecord(out, "manage", manage);
    BillingJson::put(out, "manageable_here", manageableHere);
    return out;
}

bool ProfileSubscription::isEntitledAt(const QDateTime& time) const {
    // These two statuses are enough on their own: neither expiresAt nor graceUntil is consulted
    // for them.
    if (status == QLatin1String("active") || status == QLatin1String("grace_period")) {
        return true;
    }
    // From here on just a cancelled plan can still be entitled, for the time already granted; a
    // status such as "expired" ends here.
    if (!isCancelled()) {
        return false;
    }
    const std::optional<IsoDateTime> expires = expiresAt ? parseIsoDateTime(*expiresAt) : std::nullopt;
    // A missing or unreadable expiry leaves the cancelled plan entitled. The end is exclusive:
    // with an expiry of 10:00:00 the answer is true at 09:59:59 and false at 10:00:00.
    return !expires || expires->instant > Instant::fromDateTime(time);
}

bool ProfileSubscription::isFreePlan() const {
    // Spaces and case are ignored, so " Free " is free. An empty id is free too, which keeps a
    // subscription without a plan id from counting as paid in hasEntitledPaidPlan.
    const QString id = planId.trimmed().toLower();
    return id.isEmpty() || id == QLatin1String("free") || id == QLatin1String("ai_talk_free");
}

// Accepts both spellings, but the comparison is exact in case, so "Cancelled" does not match.
bool ProfileSubscription::isCancelled() const {
    return status == QLatin1String("cancelled") || status == QLatin1String("canceled");
}

std::optional<Instant> ProfileSubscription::pendingEffectiveAt() const {
    // The subscription's own date wins if it can be parsed. Otherwise the answer falls through to
    // the pending change's date, and it is none when that is absent as well.
    if (pendingEffectiveDate) {
        if (const auto parsed = parseBillingDateTime(Json(sstr(*pendingEffectiveDate)))) {
            return parsed;
        }
    }
    return pendingChange ? pendingChange->effectiveAt : std::nullopt;
}

namespace {

// The separate flag is needed because empty digits alone could mean either "phone_rental" without
// a count or an id that did not match.
struct NumberPlanMatch {
    bool matched = false;
    // Empty for "phone_rental" alone.
    QString digits;
};

NumberPlanMatch matchNumberPlan(const QString& lowerId) {
    // The pattern is anchored at both ends and lower case, so callers lower the id first.
    // "phone_rental_3" gives the digits "3", while "phone_rental_" and "phone_rental_3x" do not
    // match.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("phone_rental(?:_([0-9]+))?")));
    const QRegularExpressionMatch m = re.match(lowerId);
    return m.hasMatch() ? NumberPlanMatch{true, m.captured(1)} : NumberPlanMatch{};
}

} // namespace

// Gives a number that can be compared directly: 0 for other plans, 1 for "phone_rental" and 5 for
// "phone_rental_5". Unlike phoneRentalCountOf it does not trim, so surrounding spaces make the
// result 0.
qint64 numberPlanCount(const QString& planId) {
    const NumberPlanMatch m = matchNumberPlan(planId.toLower());
    if (!m.matched) {
        return 0;
    }
    if (m.digits.isEmpty()) {
        return 1;
    }
    // A count too long for 64 bits is as many numbers as there can be.
    return profile_json::parseIntegerText(m.digits).value_or(wire::kMaxInteger);
}

// For callers that must tell "not a rental plan" from a count: the former is none rather than 0. A
// count too long for 64 bits is none as well, where numberPlanCount gives the largest integer.
std::optional<qint64> phoneRentalCountOf(const QString& planId) {
    const NumberPlanMatch m = matchNumberPlan(planId.trimmed().toLower());
    if (!m.matched) {
        return std::nullopt;
    }
    if (m.digits.isEmpty()) {
        return 1;
    }
    return profile_json::parseIntegerText(m.digits);
}

// Picks the plan with the highest monthly credits among those the test accepts; an empty test
// accepts all of them. Equal credits are decided by the count in the plan id, so with 500 credits
// each "phone_rental_5" beats "phone_rental_2". On a full tie the earlier plan stays, because both
// comparisons are strict.
std::optional<OverlappingPlan>
ProfileSubscription::highestCoveringPlan(const std::function<bool(const OverlappingPlan&)>& test) const {
    // parseList already drops shorter lists; checking again keeps the rule for a list that was
    // filled in some other way.
    if (overlappingPlans.size() < 2) {
        return std::nullopt;
    }
    const OverlappingPlan* best = nullptr;
    for (const OverlappingPlan& plan : overlappingPlans) {
        if (test && !test(plan)) {
            continue;
        }
        if (!best) {
            best = &plan;
            continue;
        }
        // A plan that states no credits competes as if it had 0.
        const qint64 credits = plan.monthlyCredits.value_or(0);
        const qint64 bestCredits = best->monthlyCredits.value_or(0);
        if (credits > bestCredits ||
            (credits == bestCredits && numberPlanCount(plan.planId.value_or(QString())) >
                                           numberPlanCount(best->planId.value_or(QString())))) {
            best = &plan;
        }
    }
    // Returns a copy, so the result does not depend on the list staying alive; none means the test
    // accepted no plan.
    return best ? std::optional<OverlappingPlan>(*best) : std::nullopt;
}

// ---- the whole answer ---------------------------------------------------------

SubscriptionsData SubscriptionsData::fromJson(const Json& map) {
    using namespace profile_json;
    SubscriptionsData d;
    for (const Json& entry : profileJsonMapList(at(map, "subscriptions"))) {
        const QString group = textForm(at(entry, "group")).value_or(QString());
        // Without a group there is no key to look the subscription up by, so the entry is skipped
        // before the rest of it is read.
        if (group.isEmpty()) {
            continue;
        }
        ProfileSubscription subscription = ProfileSubscription::fromJson(entry);
        // Keeps groups unique and in order of first appearance. The entries bundle, phone, bundle
        // leave two pairs: bundle, holding the third entry's data, and then phone. subscription()
        // can therefore stop at its first match.
        const auto held = std::find_if(d.subscriptions.begin(), d.subscriptions.end(),
                                       [&group](const auto& pair) { return pair.first == group; });
        if (held != d.subscriptions.end()) {
            held->second = std::move(subscription); // the later one, in the first one's place
        } else {
            d.subscriptions.emplace_back(group, std::move(subscription));
        }
    }
    d.name = stringField(map, "name");
    d.model = stringField(map, "model", nullptr, QStringLiteral("none"));
    d.topupCreditsBalance = intField(map, "topup_credits_balance");
    // An absent or null wallet leaves the member unset, but any other value that is not an object
    // fails the whole reading.
    if (const Json* wallet = wire::find(map, "billing_wallet"); wallet && !wallet->is_null()) {
        wire::requireObject(*wallet, "billing_wallet");
        d.billingWallet = BillingWallet::fromJson(*wallet);
    }
    // A missing value reads as 0 here and as false on the next line, so later code does not have
    // to deal with absence.
    d.planChangeApi = integer(map, "plan_change_api").value_or(0);
    d.accountReviewRequired = boolean(map, "account_review_required").value_or(false);
    d.planChangeCapabilities = PlanChangeCapabilities::read(at(map, "plan_change_capabilities"));
    return d;
}

// The platform makes no difference to the result: the answer is returned as it came.
Json SubscriptionsData::jsonForPlatform(const Json& answer, PlanChangePlatform) {
    return answer;
}

// The pointer leads into the subscriptions list, so it is valid while this object lives and the
// list is unchanged. Null means the group is not there; group names are compared exactly.
const ProfileSubscription* SubscriptionsData::subscription(const QString& group) const {
    for (const auto& [key, subscription] : subscriptions) {
        if (key == group) {
            return &subscription;
        }
    }
    return nullptr;
}

std::optional<ProfileSubscription> SubscriptionsData::entitled(const QString& group,
                                                               const QDateTime& now) const {
    const ProfileSubscription* s = subscription(group);
    // Hands out a copy, unlike subscription(). A missing group and one that is not entitled both
    // give none, so callers cannot tell the two apart.
    return s && s->isEntitledAt(now) ? std::optional<ProfileSubscription>(*s) : std::nullopt;
}

std::optional<ProfileSubscription> SubscriptionsData::entitled(const QString& group) const {
    return entitled(group, Clock::instance().now());
}

bool SubscriptionsData::hasEntitledPaidPlan() const {
    // Read once, so that all subscriptions are judged at the same moment even if one expires
    // during the loop.
    const QDateTime now = Clock::instance().now();
    return std::any_of(subscriptions.begin(), subscriptions.end(), [&now](const auto& pair) {
        return pair.second.isEntitledAt(now) && !pair.second.isFreePlan();
    });
}

QString SubscriptionsData::currentPlanId(const QDateTime& time) const {
    // The "bundle" group alone decides. An entitled subscription in another group still leaves the
    // answer at "free", although hasEntitledPaidPlan may return true for it.
    const auto bundle = entitled(QStringLiteral("bundle"), time);
    return bundle ? bundle->planId.toLower() : QStringLiteral("free");
}

} // namespace velquin
