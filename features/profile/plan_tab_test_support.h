/*
 * Serves the plan tab's billing requests with fixed JSON, so a test knows the numbers the tab
 * works from. The free functions build response bodies, and serveBilling() scripts five GET
 * routes, of which only the subscriptions body can be chosen by the caller. The offer bodies are
 * not among those routes and need one of their own. The credit-pack POST belongs to
 * CheckoutSessions, whose reply depends on the keys it has seen and on markPaid().
 */
#pragma once

// The billing answers of the stand-in service for the plan tab: an account,
// the plans, packs and rates, and a checkout service that keeps one session
// per idempotency key and can mark a session paid, as the real one does.

#include "tools/fake_service/fake_service.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <string>

namespace velquin::testing {

// Limits grow with sort, which is also sent as sort_order: sort 2 gives 2000 monthly credits and 3
// devices, while sort 0 gives no credits but still 1 device. The discount is a flat 20 for a
// priced plan and is not worked out from the two prices: Starter's 86 against 12 x 9 = 108 is
// slightly more than 20 % off.
inline nlohmann::json billingBundle(const std::string& id, const std::string& name, double monthly,
                                    double yearly, int sort, int didLines = 0) {
    return {{"bundle_id", id},
            {"display_name", name},
            {"ai_minutes_limit", 60 * 60 * sort},
            {"recording_minutes_limit", 30 * 60 * sort},
            {"monthly_credits_limit", 1000 * sort},
            {"phone_limit", sort + 1},
            {"did_line_limit", didLines},
            {"device_limit", sort + 1},
            {"monthly_price", monthly},
            {"yearly_price", yearly},
            {"yearly_discount_percent", monthly > 0 ? 20 : 0},
            {"sort_order", sort}};
}

inline nlohmann::json billingBundles() {
    // nlohmann reads a braced list as an object only if every element is a pair that starts with a
    // string. The elements here are objects, so the inner list becomes an array.
    return {{"bundles",
             {billingBundle("free", "Free", 0, 0, 0), billingBundle("starter", "Starter", 9, 86, 1),
              billingBundle("plus", "Plus", 19, 182, 2, 1), billingBundle("pro", "Pro", 39, 374, 3, 3)}}};
}

inline nlohmann::json billingPacks() {
    return {{"packs",
             {{{"pack_id", "pack_500"}, {"price", 5}, {"credit_amount", 500}, {"sort_order", 1}},
              {{"pack_id", "pack_1100"}, {"price", 10}, {"credit_amount", 1100}, {"sort_order", 2}},
              {{"pack_id", "pack_2200"}, {"price", 20}, {"credit_amount", 2200}, {"sort_order", 3}}}}};
}

inline nlohmann::json billingRates() {
    // The reminder costs 3 credits per event and 0 per minute. The other two leave out
    // credits_per_event, and only ai_speaking carries is_indicative, so these keys can be absent.
    return {{"rates",
             {{{"service_type", "ai_speaking"}, {"credits_per_minute", 12}, {"is_indicative", true}},
              {{"service_type", "recording"}, {"credits_per_minute", 2}},
              {{"service_type", "meeting_reminder"}, {"credits_per_minute", 0}, {"credits_per_event", 3}}}}};
}

// One plan's price under an offer, as the offer answers name it.
inline nlohmann::json introOffer(const char* plan, long long list, long long offer) {
    return {{"target_plan_id", plan},
            {"target_cadence", "monthly"},
            {"list_amount_minor", list},
            {"offer_amount_minor", offer},
            {"currency", "usd"}};
}

// The web billing offer to an account billed by the App Store: Pro monthly,
// 12 % off, not reserved yet.
inline nlohmann::json eligibleSwitchOffer() {
    // In minor units: Pro's monthly 39 from billingBundles() is 3900, and 12 % of that is 468,
    // which leaves 3432.
    nlohmann::json offer = introOffer("pro", 3900, 3432);
    offer.update({{"eligible", true},
                  {"source_provider", "apple"},
                  {"state", "turn_off_renewal"},
                  {"paid_through", "2027-03-01T10:00:00Z"},
                  {"reserved", false}});
    return offer;
}

// A free account, or one on a Stripe-billed paid plan.
inline nlohmann::json billingSubscriptions(const std::string& plan = "free",
                                           const std::string& period = "monthly", int used = 250,
                                           int topUp = 0) {
    // The limit is 1000 whichever plan is passed, so the default 250 used leaves 750. Any plan
    // other than "free" is reported as billed by Stripe.
    nlohmann::json bundle = {{"group", "bundle"},
                             {"plan_id", plan},
                             {"plan_name", plan},
                             {"status", "active"},
                             {"billing_period", period},
                             {"monthly_credits_limit", 1000},
                             {"monthly_credits_used", used},
                             {"platform", plan == "free" ? "" : "stripe"},
                             {"renewal_date", "2026-02-01"}};
    return {{"subscriptions", {bundle}}, {"model", "bundle"}, {"topup_credits_balance", topUp}};
}

inline void serveBilling(fake::FakeService& service,
                         const nlohmann::json& subscriptions = billingSubscriptions()) {
    using fake::ScriptedResponse;
    service.on("GET", "/api/v1/me/subscriptions", ScriptedResponse::json(200, subscriptions));
    service.on("GET", "/api/v1/me/bundles", ScriptedResponse::json(200, billingBundles()));
    // array() is spelled out because bare braces would not give an empty JSON array.
    service.on("GET", "/api/v1/me/plans", ScriptedResponse::json(200, {{"plans", nlohmann::json::array()}}));
    service.on("GET", "/api/v1/me/credit-packs", ScriptedResponse::json(200, billingPacks()));
    service.on("GET", "/api/v1/me/credit-rates", ScriptedResponse::json(200, billingRates()));
}

// POST /me/purchases/stripe/credit-pack: one session per "idempotency_key";
// a repeated key gets its session back, a paid one the 409 the service sends.
class CheckoutSessions {
public:
    // The handler keeps this and is not removed on destruction, so the object must outlive the
    // requests to the service. The mutex member rules out copying and moving, which keeps that
    // pointer valid.
    explicit CheckoutSessions(fake::FakeService& service) {
        service.onHandler("POST", "/api/v1/me/purchases/stripe/credit-pack",
                          [this](const fake::RecordedRequest& r) { return answer(r); });
    }
    // operator[] adds an entry for a key not posted yet: sessions() then counts it, its url is
    // empty, and the first POST with that key already gets the 409.
    void markPaid(const std::string& key) {
        std::lock_guard lock(mutex_);
        sessions_[key].paid = true;
    }
    int sessions() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(sessions_.size());
    }
    std::string urlOf(const std::string& key) const {
        std::lock_guard lock(mutex_);
        const auto it = sessions_.find(key);
        return it == sessions_.end() ? std::string() : it->second.url;
    }

private:
    fake::ScriptedResponse answer(const fake::RecordedRequest& r) {
        std::lock_guard lock(mutex_);
        const nlohmann::json body = r.json();
        const std::string key = body.value("idempotency_key", "");
        if (key.empty()) {
            return fake::ScriptedResponse::json(422, {{"code", "idempotency_key_required"}});
        }
        auto [it, made] = sessions_.try_emplace(key);
        if (made) {
            // The size already includes the new entry, and entries are never erased, so the
            // numbers do not repeat: keys a, b, a get cs_1, cs_2, cs_1 and leave two sessions.
            it->second.url = "https://checkout.stripe.com/c/pay/cs_" + std::to_string(sessions_.size());
        }
        if (it->second.paid) {
            return fake::ScriptedResponse::json(409,
                                                {{"code", "checkout_already_paid"}, {"request_id", key}});
        }
        return fake::ScriptedResponse::json(200, {{"checkout_url", it->second.url}});
    }

    struct Session {
        std::string url;
        bool paid = false;
    };
    // Guards sessions_ in every method, so the handler may run on another thread than the test. It
    // is not recursive, so answer() reads the map directly instead of calling sessions().
    mutable std::mutex mutex_;
    std::map<std::string, Session> sessions_;
};

} // namespace velquin::testing
