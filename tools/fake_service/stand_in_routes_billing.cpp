// Plans, credits and payments; phone numbers with their orders, releases and
// documents; price quotes and reservations.
#include "tools/fake_service/stand_in_account_impl.h"

namespace velquin::fake {

namespace {

constexpr std::time_t kDay = 86400;

const std::string kPriceVersion(64, 'a');

Json components(long long carrier, long long live) {
    Json out =
        Json::array({{{"component", "carrier:primary"}, {"credits", carrier}, {"price_version", "v1"}}});
    if (live > 0) {
        out.push_back({{"component", "ai_live:voice"}, {"credits", live}, {"price_version", "v1"}});
    }
    return out;
}

// A verified quote of the service for a call of this kind.
Json callQuote(const std::string& service, std::time_t now) {
    const std::string expires = isoTime(now + 600);
    if (service == "in_app_call") {
        return {{"service", service},
                {"estimated_credits", 0},
                {"minimum_required_credits", 0},
                {"max_duration_seconds", 3600},
                {"shared_max_duration_seconds", 1800},
                {"finalization_credits", 0},
                {"price_version", kPriceVersion},
                {"expires_at", expires},
                {"components", Json::array()}};
    }
    const bool live = service == "ai_live";
    return {{"service", service},
            {"estimated_credits", live ? 120 : 30},
            {"minimum_required_credits", live ? 60 : 15},
            {"max_duration_seconds", 1800},
            {"finalization_credits", 5},
            {"price_version", kPriceVersion},
            {"expires_at", expires},
            {"recording_budgeted", false},
            {"components", live ? components(0, 100) : components(25, 0)}};
}

Json jobQuote(const std::string& jobId, const std::string& targetId, bool draft, std::time_t now) {
    return {{"service", "job_call"},
            {"estimated_credits", 100},
            {"minimum_required_credits", 50},
            {"max_duration_seconds", 900},
            {"finalization_credits", 0},
            {"price_version", kPriceVersion},
            {"expires_at", isoTime(now + 600)},
            {"components", components(40, 60)},
            {"job_id", jobId},
            {"target_id", targetId},
            {"job_updated_at", draft ? "1970-01-01T00:00:00Z" : isoTime(now - 60)},
            {"draft", draft},
            {"estimate_only", true},
            {"requires_execution_reservation", true}};
}

ScriptedResponse echoed(ScriptedResponse answer, const RecordedRequest& r, const char* protocolHeader) {
    if (auto protocol = r.header(protocolHeader)) {
        answer.headers.push_back({protocolHeader, *protocol});
    }
    if (auto key = r.header("idempotency-key")) {
        answer.headers.push_back({"Idempotency-Key", *key});
    }
    return answer;
}

} // namespace

void StandInAccount::Impl::installNumbersAndPlans() {
    // Quotes: calls by GET with the service named, texts by POST.
    route("GET", "/me/billing/quote", [this](const RecordedRequest& r, Json&) {
        std::string service = r.queryValue("service").value_or("webrtc_call");
        if (service == "webrtc_call") {
            const std::string destination = r.queryValue("destination").value_or("");
            service = destination.rfind("+", 0) == 0 ? "pstn_outbound" : "in_app_call";
        }
        return ok(callQuote(service, clockNow()));
    });
    route("POST", "/me/billing/quote", [this](const RecordedRequest& r, Json&) {
        const Json body = r.json();
        const std::string text = body.value("text", body.value("body", ""));
        const int parts = 1 + static_cast<int>(text.size()) / 160;
        return ok({{"service", body.value("service", "sms")},
                   {"estimated_credits", 2 * parts},
                   {"minimum_required_credits", 2 * parts},
                   {"price_version", "sms-1"},
                   {"expires_at", isoTime(clockNow() + 600)}});
    });
    route("GET", "/me/jobs/:id/targets/:id/quote", [this](const RecordedRequest& r, Json&) {
        return ok(jobQuote(segment(r, 3), segment(r, 5), false, clockNow()));
    });
    route("POST", "/me/jobs/quote",
          [this](const RecordedRequest&, Json&) { return ok(jobQuote("", "", true, clockNow())); });
    route("GET", "/me/billing/reservations/:id", [this](const RecordedRequest& r, Json& db) {
        return ok({{"reservation_id", segment(r, 4)},
                   {"session_id", r.queryValue("session_id").value_or("job_exec1")},
                   {"service", r.queryValue("service").value_or("job_call")},
                   {"state", "settled"},
                   {"wallet_revision", db["subscriptions"]["billing_wallet"]["revision"]},
                   {"authorized_credits", 100},
                   {"reserved_credits", 0},
                   {"credits_charged", 30},
                   {"released_credits", 70},
                   {"customer_charge_final", true},
                   {"termination_confirmed", true},
                   {"price_version", "p1"},
                   {"deadline", isoTime(clockNow() + 600)}});
    });
    route("GET", "/me/billing/wallet", [](const RecordedRequest&, Json& db) {
        Json wallet = db["subscriptions"]["billing_wallet"];
        wallet["service_availability"] = {{"sms", true}, {"receptionist", true}, {"ai_live", true}};
        return ok(wallet);
    });

    // Plans and credits.
    route("GET", "/me/subscriptions",
          [](const RecordedRequest&, Json& db) { return ok(db["subscriptions"]); });
    route("GET", "/me/bundles", [](const RecordedRequest&, Json& db) { return ok(db["bundles"]); });
    route("GET", "/me/plans", [](const RecordedRequest&, Json& db) { return ok(db["plans"]); });
    route("GET", "/me/credit-packs", [](const RecordedRequest&, Json& db) { return ok(db["credit_packs"]); });
    route("GET", "/me/credit-rates", [](const RecordedRequest&, Json& db) { return ok(db["credit_rates"]); });
    route("GET", "/me/subscriptions/stripe-first-offer",
          [](const RecordedRequest&, Json& db) { return ok(db["first_offer"]); });
    route("POST", "/me/subscriptions/stripe-first-offer/impression", [](const RecordedRequest&, Json&) {
        return ok({{"claimed", true}});
    });
    route("GET", "/me/subscriptions/stripe-switch-offer", [](const RecordedRequest&, Json&) {
        return ok({{"eligible", false}});
    });
    const auto checkout = [](const std::string& kind) {
        return [kind](const RecordedRequest&, Json&) {
            return ok({{"currency", "usd"},
                       {"amount_subtotal", 1900},
                       {"discount_minor", 0},
                       {"amount_total", 1900},
                       {"checkout_url", "https://checkout.stripe.com/c/pay/cs_test_" + kind},
                       {"url", "https://checkout.stripe.com/c/pay/cs_test_" + kind}});
        };
    };
    route("POST", "/me/purchases/stripe/checkout", checkout("plan"));
    route("POST", "/me/purchases/stripe/credit-pack", checkout("pack"));
    route("POST", "/me/purchases/stripe/payment-methods/setup-session", checkout("setup"));
    route("POST", "/me/purchases/stripe/resume", [this](const RecordedRequest&, Json& db) {
        db["subscriptions"]["subscriptions"][0].erase("cancel_at_period_end");
        push("subscription_updated", {{"group", "bundle"}});
        return ok({{"status", "active"}});
    });
    route("POST", "/me/purchases/stripe/cancel-downgrade", [this](const RecordedRequest&, Json& db) {
        db["subscriptions"]["subscriptions"][0].erase("pending_change");
        push("subscription_updated", {{"group", "bundle"}});
        return ok({{"status", "active"}});
    });
    route("GET", "/me/purchases/stripe/payment-methods", [](const RecordedRequest&, Json& db) {
        return ok({{"methods", db["payment_methods"]}});
    });
    route("DELETE", "/me/purchases/stripe/payment-methods/:id", [](const RecordedRequest& r, Json& db) {
        eraseBy(db["payment_methods"], "id", segment(r, 5));
        return ok();
    });
    route("PATCH", "/me/purchases/stripe/default-payment-method", [](const RecordedRequest& r, Json& db) {
        const std::string id = r.json().value("payment_method_id", "");
        for (Json& m : db["payment_methods"]) {
            m["is_default"] = m.value("id", "") == id;
        }
        return ok();
    });
    route("GET", "/me/purchases/stripe/invoices", [](const RecordedRequest&, Json& db) {
        return ok({{"invoices", db["invoices"]}});
    });

    // A plan change: the options, a preview, the change and its undo.
    route("GET", "/me/subscription/:id/change-options", [this](const RecordedRequest& r, Json& db) {
        const Json& current = db["subscriptions"]["subscriptions"][0];
        Json options = Json::array();
        for (const char* plan : {"starter", "pro"}) {
            const bool down = std::string(plan) == "starter";
            options.push_back({{"target", {{"plan_id", plan}, {"cadence", "monthly"}}},
                               {"action", down ? "downgrade" : "upgrade"},
                               {"timing", down ? "period_end" : "immediate"},
                               {"route", "in_app"},
                               {"purchasable_here", true},
                               {"effective_at", down ? current["renewal_date"] : Json(isoDate(clockNow()))},
                               {"available", true}});
        }
        return ok({{"group", segment(r, 3)},
                   {"options_version", 1},
                   {"current",
                    {{"provider", "stripe"},
                     {"plan_id", current["plan_id"]},
                     {"cadence", "monthly"},
                     {"status", "active"},
                     {"period_end", current["renewal_date"]},
                     {"auto_renewing", true},
                     {"manageable_here", true}}},
                   {"options", options}});
    });
    route("POST", "/me/subscription/:id/change/preview", [this](const RecordedRequest&, Json&) {
        return ok({{"preview_token", "pv-1"},
                   {"expires_at", isoTime(clockNow() + 900)},
                   {"due_now", {{"amount_minor", 0}, {"currency", "usd"}}},
                   {"next_charge", {{"amount_minor", 900}, {"currency", "usd"}}}});
    });
    const auto changed = [this](const std::string& state) {
        return [this, state](const RecordedRequest& r, Json& db) {
            push("subscription_updated", {{"group", segment(r, 3)}, {"state", state}});
            (void)db;
            return ok({{"state", state}, {"attempt_id", "att-1"}, {"group", segment(r, 3)}});
        };
    };
    route("POST", "/me/subscription/:id/change", changed("scheduled"));
    route("POST", "/me/subscription/:id/change/undo", changed("undone"));
    route("POST", "/me/subscription/:id/change/:id/continue", changed("completed"));
    route("POST", "/me/subscription/:id/resume", changed("resumed"));
    route("POST", "/me/subscription/:id/cancel", changed("cancelled"));
    route("GET", "/me/subscription/:id/change/:id", [](const RecordedRequest& r, Json&) {
        return ok({{"attempt_id", segment(r, 5)}, {"state", "completed"}});
    });
    route("POST", "/me/numbers/keep", [](const RecordedRequest& r, Json&) {
        return ok({{"kept", r.json().value("assignment_ids", Json::array())}, {"status", "kept"}});
    });

    // Numbers.
    route("GET", "/me/numbers", [](const RecordedRequest&, Json& db) { return ok(db["numbers"]); });
    route("POST", "/me/numbers/verify", [](const RecordedRequest&, Json&) {
        return ok({{"message", "Code sent"}});
    });
    route("POST", "/me/numbers/add", [](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        if (body.value("code", "") != "123456") {
            return refusal(400, "invalid_code", "That code is not right");
        }
        Json number = {{"number", body.value("phone", "")},
                       {"label", body.value("label", "")},
                       {"country", body.value("country", "US")},
                       {"outbound_status", "pending"}};
        db["numbers"]["registered_numbers"].push_back(number);
        return ok(number);
    });
    route("DELETE", "/me/numbers/:id", [](const RecordedRequest& r, Json& db) {
        eraseBy(db["numbers"]["registered_numbers"], "number", segment(r, 3));
        return ok();
    });
    route("PUT", "/me/numbers/:id/primary", [](const RecordedRequest& r, Json& db) {
        for (Json& n : db["numbers"]["registered_numbers"]) {
            n["is_primary"] = n.value("number", "") == segment(r, 3);
        }
        return ok();
    });
    route("POST", "/me/numbers/verify-outbound", [](const RecordedRequest&, Json&) {
        return ok({{"status", "calling"}, {"validation_code", "482913"}});
    });
    route("POST", "/me/numbers/verify-outbound-complete", [this](const RecordedRequest& r, Json& db) {
        if (Json* n = findBy(db["numbers"]["registered_numbers"], "number", r.json().value("phone", ""))) {
            (*n)["outbound_status"] = "verified";
        }
        push("preferred_number_changed", {{"phone_number", r.json().value("phone", "")}});
        return ok({{"status", "verified"}});
    });
    route("GET", "/me/numbers/countries", [](const RecordedRequest&, Json& db) {
        return ok({{"countries", db["number_countries"]}});
    });
    route("GET", "/me/numbers/available", [](const RecordedRequest& r, Json&) {
        const std::string country = r.queryValue("country").value_or("US");
        Json numbers = Json::array();
        for (int i = 0; i < 8; ++i) {
            const std::string phone = country == "US" ? "+1415555" + std::to_string(1300 + i * 11)
                                                      : "+4420718" + std::to_string(38700 + i * 7);
            numbers.push_back({{"phone_number", phone},
                               {"locality", country == "US" ? "San Francisco" : "London"},
                               {"country", country},
                               {"monthly_price", 5}});
        }
        return ok({{"numbers", numbers}});
    });
    route("GET", "/me/numbers/orders/:id", [](const RecordedRequest& r, Json& db) {
        const std::string requestId = segment(r, 4);
        if (!db["number_orders"].contains(requestId)) {
            return echoed(refusal(404, "number_order_not_found", "No such order"), r,
                          "X-Number-Order-Protocol");
        }
        return echoed(ok(db["number_orders"][requestId]), r, "X-Number-Order-Protocol");
    });
    route("POST", "/me/numbers/order", [this](const RecordedRequest& r, Json& db) {
        const std::string requestId = r.header("idempotency-key").value_or(nextId("order"));
        const std::string phone = r.json().value("phone_number", "");
        Json order = {{"request_id", requestId},
                      {"phone_number", phone},
                      {"purchase_id", "pur_" + std::to_string(++serial)},
                      {"status", "acquired"},
                      {"start_before", isoTime(clockNow() + 1800)},
                      {"replayed", false}};
        db["number_orders"][requestId] = order;
        db["numbers"]["registered_numbers"].push_back({{"number", phone},
                                                       {"label", "Rented"},
                                                       {"country", "US"},
                                                       {"purchased", true},
                                                       {"purchase_id", order["purchase_id"]},
                                                       {"outbound_status", "verified"}});
        push("subscription_updated", {{"group", "phone_rental"}});
        return echoed(ok(order), r, "X-Number-Order-Protocol");
    });
    const auto release = [this](const RecordedRequest& r, Json& db, const std::string& status) {
        const std::string phone = segment(r, 3);
        Json* n = findBy(db["numbers"]["registered_numbers"], "number", phone);
        Json out = {{"purchase_id", n ? n->value("purchase_id", "pur_clinic") : "pur_clinic"},
                    {"phone_e164", phone},
                    {"status", status},
                    {"can_keep", false},
                    {"preview_version", "pv1"},
                    {"release_at", isoTime(clockNow() + 20 * kDay)},
                    {"slot_reusable_at", isoTime(clockNow() + 50 * kDay)}};
        if (status == "scheduled") {
            out["generation"] = "gen-1";
        }
        return out;
    };
    route("GET", "/me/numbers/:id/releases", [release](const RecordedRequest& r, Json& db) {
        if (!db["released"].contains(segment(r, 3))) {
            return refusal(404, "NUMBER_RELEASE_NOT_FOUND", "No release is scheduled");
        }
        return ok(release(r, db, "scheduled"));
    });
    route("GET", "/me/numbers/:id/release-schedule",
          [release](const RecordedRequest& r, Json& db) { return ok(release(r, db, "available")); });
    route("POST", "/me/numbers/:id/release-schedule", [release](const RecordedRequest& r, Json& db) {
        db["released"][segment(r, 3)] = true;
        return ok(release(r, db, "scheduled"));
    });
    route("POST", "/me/numbers/:id/restore", [](const RecordedRequest& r, Json& db) {
        db["released"].erase(segment(r, 3));
        return ok({{"status", "restored"}, {"purchase_id", r.json().value("purchase_id", "")}});
    });

    // Documents a country asks for before a number is rented there.
    route("GET", "/me/numbers/requirements", [](const RecordedRequest& r, Json&) {
        if (r.queryValue("country").value_or("") != "DE") {
            return ok({{"requirements", Json::array()}});
        }
        return ok(
            {{"requirements",
              Json::array({{{"id", "req-address"}, {"name", "Address in Germany"}, {"type", "address"}},
                           {{"id", "req-id"}, {"name", "Passport or ID card"}, {"type", "document"}}})}});
    });
    route("GET", "/me/numbers/requirement-groups", [](const RecordedRequest& r, Json& db) {
        const std::string country = r.queryValue("country").value_or("");
        ScriptedResponse answer =
            ok(db["requirement_groups"].value(country, Json{{"status", country == "DE" ? "missing" : ""}}));
        return echoed(answer, r, "X-Regulatory-Submission-Protocol");
    });
    route("POST", "/me/numbers/requirement-groups", [this](const RecordedRequest& r, Json& db) {
        const std::string country = r.json().value("country", "DE");
        db["requirement_groups"][country] = {{"status", "pending_review"},
                                             {"group_id", nextId("grp")},
                                             {"request_id", r.header("idempotency-key").value_or("")},
                                             {"country", country}};
        return echoed(ok(db["requirement_groups"][country]), r, "X-Regulatory-Submission-Protocol");
    });
    for (const char* action : {"cancel", "resume"}) {
        route("POST", std::string("/me/numbers/requirement-groups/:id/") + action,
              [action](const RecordedRequest& r, Json&) {
                  return echoed(
                      ok({{"group_id", segment(r, 4)},
                          {"status", std::string(action) == "cancel" ? "cancelled" : "pending_review"}}),
                      r, "X-Regulatory-Submission-Protocol");
              });
    }
    route("POST", "/me/numbers/addresses", [this](const RecordedRequest&, Json&) {
        return ScriptedResponse::json(201, {{"address_id", nextId("addr")}});
    });
    route("POST", "/me/numbers/documents", [this](const RecordedRequest&, Json&) {
        return ScriptedResponse::json(201, {{"document_id", nextId("doc")}});
    });
}

} // namespace velquin::fake
