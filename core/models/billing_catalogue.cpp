/*
 * Fills the catalogue structs from JSON objects one key at a time, so an unusable value costs only
 * its own field and not the whole record. Plans, packs and rates go through the two-spelling field
 * helpers, while the provider flags use single lower-case keys and the strict boolean reader. The
 * time limits stay in seconds as read and become minutes only when an accessor asks for them.
 */
#include "core/models/billing_catalogue.h"

#include "core/models/billing_json.h"
#include "core/models/profile_json.h"

#include <cmath>

namespace velquin {

using namespace profile_json;

namespace {

// The division is done in double so the fraction survives until std::round: 29 gives 0.48 and then
// 0, 30 gives 0.5 and then 1. Integer division would have cut both to 0.
qint64 roundedMinutes(qint64 seconds) {
    // Any 64-bit count divided by 60 stays inside the range when cast back.
    return static_cast<qint64>(std::round(static_cast<double>(seconds) / 60.0));
}

} // namespace

Bundle Bundle::fromJson(const Json& map) {
    Bundle b;
    b.id = stringField(map, "BundleId", "bundle_id");
    b.displayName = stringField(map, "DisplayName", "display_name");
    b.aiMinutesLimit = intField(map, "AIMinutesLimit", "ai_minutes_limit");
    b.recordingMinutesLimit = intField(map, "RecordingMinutesLimit", "recording_minutes_limit");
    b.monthlyCreditsLimit = intField(map, "MonthlyCreditsLimit", "monthly_credits_limit");
    b.yearlyMonthlyCreditsLimit = intField(map, "YearlyMonthlyCreditsLimit", "yearly_monthly_credits_limit");
    b.phoneLimit = intField(map, "PhoneLimit", "phone_limit");
    b.didLineLimit = intField(map, "DIDLineLimit", "did_line_limit");
    // The extra argument is the fallback: a plan that gives no device limit allows one device, the
    // same as the member's default.
    b.deviceLimit = intField(map, "DeviceLimit", "device_limit", 1);
    b.aiChatEnabled = boolField(map, "AIChatEnabled", "ai_chat_enabled");
    b.monthlyPrice = doubleField(map, "MonthlyPrice", "monthly_price");
    b.yearlyPrice = doubleField(map, "YearlyPrice", "yearly_price");
    b.yearlyDiscountPercent = intField(map, "YearlyDiscountPercent", "yearly_discount_percent");
    b.sortOrder = intField(map, "SortOrder", "sort_order");
    return b;
}

qint64 Bundle::aiMinutes() const {
    return roundedMinutes(aiMinutesLimit);
}

qint64 Bundle::recordingMinutes() const {
    return roundedMinutes(recordingMinutesLimit);
}

CreditPack CreditPack::fromJson(const Json& map) {
    CreditPack p;
    p.id = stringField(map, "PackId", "pack_id");
    p.price = doubleField(map, "Price", "price");
    p.creditAmount = intField(map, "CreditAmount", "credit_amount");
    p.sortOrder = intField(map, "SortOrder", "sort_order");
    return p;
}

CreditRate CreditRate::fromJson(const Json& map) {
    CreditRate r;
    r.serviceType = stringField(map, "ServiceType", "service_type");
    r.creditsPerMinute = intField(map, "CreditsPerMinute", "credits_per_minute");
    r.creditsPerEvent = intField(map, "CreditsPerEvent", "credits_per_event");
    r.description = stringField(map, "Description", "description");
    r.isIndicative = boolField(map, "IsIndicative", "is_indicative");
    return r;
}

qint64 CreditRate::cost() const {
    // The per-minute price wins when both are set: 3 per minute with 5 per event costs 3, and 0
    // with 5 costs 5. An event price below 1 is not used, so 0 with -2 costs 0.
    return creditsPerMinute == 0 && creditsPerEvent >= 1 ? creditsPerEvent : creditsPerMinute;
}

PlanChangeCapabilities PlanChangeCapabilities::fromJson(const Json& map) {
    PlanChangeCapabilities c;
    // An absent or unreadable flag becomes false, so a provider is enabled only by an explicit
    // true. The text "True" counts, the number 1 does not.
    c.stripe = BillingJson::boolean(wire::valueAt(map, "stripe")).value_or(false);
    c.apple = BillingJson::boolean(wire::valueAt(map, "apple")).value_or(false);
    c.google = BillingJson::boolean(wire::valueAt(map, "google")).value_or(false);
    return c;
}

PlanChangeCapabilities PlanChangeCapabilities::read(const Json& value) {
    const auto map = BillingJson::map(value);
    return map ? fromJson(*map) : PlanChangeCapabilities{};
}

OrderedJson PlanChangeCapabilities::toJson() const {
    OrderedJson out = OrderedJson::object();
    out["stripe"] = stripe;
    out["apple"] = apple;
    out["google"] = google;
    return out;
}

bool isStripeOnlyBundle(const QString& planId) {
    const QString id = planId.toLower();
    return id == QLatin1String("pro_max") || id == QLatin1String("ultra");
}

} // namespace velquin
