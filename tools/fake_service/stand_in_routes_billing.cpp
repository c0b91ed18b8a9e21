// Plans, credits and payments, plan changes, price quotes and reservations.
#include "tools/fake_service/stand_in_account_impl.h"

#include <algorithm>

namespace velquin::fake {

namespace {

// Every quote of callQuote and jobQuote carries this same version, sixty-four times the letter a.
// The parentheses matter: braces would build a two-character string out of the list of arguments.
const std::string kPriceVersion(64, 'a');

// Breaks a quote down into its parts. The carrier part is listed even at zero credits, the live
// part only when positive: components(25, 0) gives one entry, components(0, 100) gives two.
Json components(long long carrier, long long live) {
    // Json::array keeps the outer level a list even with a single entry; with bare braces the
    // library would choose between list and object from the contents.
    Json out =
        Json::array({{{"component", "carrier:primary"}, {"credits", carrier}, {"price_version", "v1"}}});
    if (live > 0) {
        out.push_back({{"component", "ai_live:voice"}, {"credits", live}, {"price_version", "v1"}});
    }
    return out;
}

// A verified quote of the service for a call of this kind.
Json callQuote(const std::string& service, std::time_t now) {
    // A quote is good for ten minutes from the clock value passed in.
    const std::string expires = isoTime(now + 600);
    // A call inside the app costs nothing, so its credits are zero and its components an empty
    // list. It alone carries shared_max_duration_seconds, and it leaves out recording_budgeted.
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
    // Whatever is neither in_app_call nor ai_live gets the ordinary paid figures, so an unknown
    // service name is quoted at 30 credits and not refused.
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

// A quote with fixed figures, its 100 credits being the carrier's 40 plus the live part's 60. The
// draft flag changes only job_updated_at, which becomes the epoch for a job not yet saved, and the
// flag echoed in the answer.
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

// The pointer leads into db, so writing through it changes the stored subscription. It is null
// when the group has no plan, and it must not be kept across a change to the subscription list.
Json* subscriptionOf(Json& db, const std::string& group) {
    return findBy(db["subscriptions"]["subscriptions"], "group", group);
}

// The group's present plan in the same shape as a change target, so that both can go through the
// same price functions. Without a subscription the plan id is empty and the cadence monthly.
Json currentTarget(Json& db, const std::string& group) {
    const Json* sub = subscriptionOf(db, group);
    return {{"provider", "stripe"},
            {"plan_id", sub ? sub->value("plan_id", "") : ""},
            {"cadence", sub ? sub->value("billing_period", "monthly") : "monthly"}};
}

// The plan's catalogue entry: a bundle of the plan group, or a number plan.
const Json* catalogueEntry(Json& db, const std::string& group, const std::string& planId) {
    // Bundles have a list and a key name of their own; every other group name falls through to the
    // number plans.
    if (group == "bundle") {
        return findBy(db["bundles"]["bundles"], "bundle_id", planId);
    }
    return findBy(db["plans"]["plans"], "plan_id", planId);
}

// The price for one whole billing period in minor units: a monthly_price of 19 gives 1900, and a
// yearly target is read from yearly_price. A plan outside the catalogue, or a price it lacks,
// counts as 0.
long long priceOf(Json& db, const std::string& group, const Json& target) {
    const Json* entry = catalogueEntry(db, group, target.value("plan_id", ""));
    if (!entry) {
        return 0;
    }
    const bool yearly = target.value("cadence", "monthly") == "yearly";
    return 100 * (yearly ? entry->value("yearly_price", 0LL) : entry->value("monthly_price", 0LL));
}

// A month of the plan, whatever its cadence: what a change is compared by.
long long monthlyPriceOf(Json& db, const std::string& group, const Json& target) {
    // The division drops the remainder. A yearly price of 190 is 19000 minor units, or 1583 a
    // month, so it compares as cheaper than the same plan at 19 a month (1900).
    const bool yearly = target.value("cadence", "monthly") == "yearly";
    return yearly ? priceOf(db, group, target) / 12 : priceOf(db, group, target);
}

// The changes a group offers: every other plan of its catalogue, and the
// plans of the main group billed yearly too.
std::vector<Json> changeTargets(Json& db, const std::string& group) {
    std::vector<Json> out;
    const Json current = currentTarget(db, group);
    const bool bundle = group == "bundle";
    const Json& list = bundle ? db["bundles"]["bundles"] : db["plans"]["plans"];
    // The outer loop runs over the cadences, so all monthly offers come before the yearly ones.
    for (const char* cadence : {"monthly", "yearly"}) {
        // Only bundles are offered by the year; for the other groups the second round adds
        // nothing.
        if (!bundle && std::string(cadence) == "yearly") {
            continue;
        }
        for (const Json& entry : list) {
            const std::string id = entry.value(bundle ? "bundle_id" : "plan_id", "");
            // Both plan and cadence must match to count as the current plan. Someone on a monthly
            // bundle is therefore still offered that same bundle billed yearly.
            const bool same = id == current.value("plan_id", "") && cadence == current.value("cadence", "");
            // Entries without an id are passed over, and the free plan is never among the offers.
            if (!id.empty() && !same && id != "free") {
                out.push_back({{"provider", "stripe"}, {"plan_id", id}, {"cadence", cadence}});
            }
        }
    }
    return out;
}

// A dearer plan starts at once; a cheaper one at the end of the period paid for.
Json changeOption(Json& db, const std::string& group, const Json& target, std::time_t now) {
    // The comparison is strict, so a change to a plan of equal monthly price is scheduled and does
    // not start at once.
    const bool up = monthlyPriceOf(db, group, target) > monthlyPriceOf(db, group, currentTarget(db, group));
    const Json* sub = subscriptionOf(db, group);
    // The period ends at midnight UTC on the renewal date, or on today's date if the subscription
    // has none. The suffix completes the date to the form timeSeconds can read back when the
    // change falls due.
    const std::string periodEnd =
        sub ? sub->value("renewal_date", isoDate(now)) + "T00:00:00Z" : isoTime(now);
    // The preview copies action, timing and effective_at from here into its answer and its stored
    // quote, and the confirmation branches on the action. The values upgrade_now and schedule must
    // therefore keep their spelling across these handlers.
    return {{"target", target},
            {"action", up ? "upgrade_now" : "schedule"},
            {"timing", up ? "immediate" : "period_end"},
            {"shape", up ? "keep_anchor" : "reset"},
            {"route", "api"},
            {"purchasable_here", true},
            {"effective_at", up ? isoTime(now) : periodEnd},
            {"available", true}};
}

// Turns a subscription into the target plan, both for an upgrade that starts at once and for a
// scheduled change that falls due. The group is read from sub itself, so sub must already carry it
// for the catalogue lookup to search the right list.
void applyPlan(Json& db, Json& sub, const Json& target) {
    const std::string group = sub.value("group", "");
    const std::string planId = target.value("plan_id", "");
    sub["plan_id"] = planId;
    sub["billing_period"] = target.value("cadence", "monthly");
    // A plan missing from the catalogue still gets its id and cadence set; only the name and the
    // credit limit are then left as they were.
    if (const Json* entry = catalogueEntry(db, group, planId)) {
        sub["plan_name"] = entry->value("display_name", planId);
        if (entry->contains("monthly_credits_limit")) {
            sub["monthly_credits_limit"] = jsonMember(*entry, "monthly_credits_limit");
        }
    }
    // The pending change has to go with the switch, or applyDuePlanChanges would find it due again
    // on its next run and undo would still accept it.
    sub.erase("pending_change");
    sub.erase("pending_plan_id");
}

// A "YYYY-MM-DD" date moved on by whole months (the day kept where the month has it).
std::string addMonths(const std::string& date, int months) {
    // Works in three steps: move the first of the month, let timegm settle the year, then put the
    // day back. 2024-01-31 plus one month gives 2024-02-29, and 2023-01-31 gives 2023-02-28.
    std::tm tm{};
    // A date that cannot be read is handed back unchanged.
    if (std::sscanf(date.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3) {
        return date;
    }
    tm.tm_year -= 1900;
    // The month may run past 11 here. December plus one gives 12, which timegm turns into January
    // of the next year.
    tm.tm_mon = tm.tm_mon - 1 + months;
    const int day = tm.tm_mday;
    // The day is set aside before timegm runs; with 31 left in, a shorter month would spill over
    // and January 31 plus one month would land in March.
    tm.tm_mday = 1;
    std::time_t first = timegm(&tm);
    std::tm month{};
    gmtime_r(&first, &month);
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = month.tm_year + 1900;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // February is month 1 here and gains a day in leap years: 2000 and 2024 count as such, 1900
    // does not.
    const int last = kDays[month.tm_mon] + (month.tm_mon == 1 && leap ? 1 : 0);
    month.tm_mday = std::min(day, last);
    return isoDate(timegm(&month));
}

// Midnight UTC of a date, in seconds. Text that does not start with three numbers joined by dashes
// gives 0, which applyDuePlanChanges takes to mean that there is no date.
std::time_t dateSeconds(const std::string& date) {
    std::tm tm{};
    if (std::sscanf(date.c_str(), "%d-%d-%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday) != 3) {
        return 0;
    }
    // std::tm counts years from 1900 and months from 0.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return timegm(&tm);
}

// The counterpart of dateSeconds for a full time. All six fields are needed, so a bare date gives
// 0; what follows the seconds, such as the Z, is ignored and the time is taken as UTC.
std::time_t timeSeconds(const std::string& time) {
    std::tm tm{};
    if (std::sscanf(time.c_str(), "%d-%d-%dT%d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec) != 6) {
        return 0;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return timegm(&tm);
}

} // namespace

// Brings the stored subscriptions up to the present clock and adds each group it touched to
// changed. For one subscription the due plan change comes first and the renewal second, so that
// the new cadence decides how long the next period is.
void StandInAccount::Impl::applyDuePlanChanges(Json& db, std::set<std::string>& changed) {
    const std::time_t at = clockNow();
    Json& subs = db["subscriptions"]["subscriptions"];
    // Indexing a missing member yields null, so an account without a subscription list ends here.
    if (!subs.is_array()) {
        return;
    }
    for (Json& sub : subs) {
        const std::string group = sub.value("group", "");
        // This is a copy, which is needed because applyPlan erases the member from sub. With no
        // pending change it is an empty object, whose missing time reads as 0 and fails the test
        // below.
        const Json pending = sub.value("pending_change", Json::object());
        const std::time_t effective = timeSeconds(pending.value("effective_at", ""));
        // A change is due from the very second of its effective time. A time that cannot be read
        // leaves the change pending.
        if (pending.value("state", "") == "scheduled" && effective != 0 && effective <= at) {
            applyPlan(db, sub, pending.value("target", Json::object()));
            // applyPlan clears the other two pending members but not this one.
            sub.erase("pending_effective_date");
            // The attempts of all groups share one object, hence the check of the group. Those
            // still scheduled become applied, which is what a client polling the attempt by its id
            // then sees.
            for (auto& [id, attempt] : db["plan_change"]["attempts"].items()) {
                if (attempt.value("group", "") == group && attempt.value("state", "") == "scheduled") {
                    attempt["state"] = "applied";
                    push("subscription_updated", {{"group", group},
                                                  {"action", "change_applied"},
                                                  {"attempt_id", id},
                                                  {"status", "applied"}});
                }
            }
            // The set holds a group once, even if its plan change and its renewal both happen in
            // this run.
            changed.insert(group);
        }
        // A paid period that ended renews: the next one starts, its credits unused.
        const std::string renewal = sub.value("renewal_date", "");
        // Read after applyPlan on purpose. If a monthly plan turned yearly on its renewal date of
        // 2025-03-01, the next renewal is 2026-03-01 and not 2025-04-01.
        const int months = sub.value("billing_period", "monthly") == "yearly" ? 12 : 1;
        std::string next = renewal;
        // The clock may have passed several periods. With a monthly renewal on 2025-02-15 and the
        // clock at 2025-05-10, the loop steps through March 15 and April 15 and stops at May 15.
        // The test against 0 keeps an unreadable date, which addMonths returns unchanged, from
        // looping forever.
        while (dateSeconds(next) != 0 && dateSeconds(next) <= at) {
            next = addMonths(next, months);
        }
        // Credits are reset only if the date moved, so running this again within a period leaves
        // the usage alone.
        if (next != renewal) {
            sub["renewal_date"] = next;
            if (sub.contains("monthly_credits_used")) {
                sub["monthly_credits_used"] = 0;
            }
            changed.insert(group);
        }
    }
}

// Books the use of credits in three places, the wallet, the bundle plan's monthly count and the
// usage list, and then pushes an event so that clients can reload the figures.
void StandInAccount::Impl::charge(Json& db, long long credits, const std::string& conversationType,
                                  const std::string& description) {
    // A free use leaves no trace: no usage entry, no new wallet revision and no event.
    if (credits <= 0) {
        return;
    }
    Json& wallet = db["subscriptions"]["billing_wallet"];
    // The balance stops at zero while the plan's count and the usage entry keep the full amount. A
    // charge of 25 against 10 available leaves 0 in the wallet and records 25 as used.
    wallet["available_credits"] = std::max(0LL, wallet.value("available_credits", 0LL) - credits);
    // The revision rises with each charge, which lets a reader tell a newer wallet from an older
    // one. A wallet without one counts as revision 1 and moves to 2.
    wallet["revision"] = wallet.value("revision", 1LL) + 1;
    if (Json* plan = subscriptionOf(db, "bundle")) {
        (*plan)["monthly_credits_used"] = plan->value("monthly_credits_used", 0LL) + credits;
    }
    // Every conversation type except sms_outbound is filed as a call in the breakdown, while the
    // entry itself keeps the type it was given. A text counts as one item, a call as none.
    const std::string category = conversationType == "sms_outbound" ? "sms_outbound" : "call";
    const Json* plan = subscriptionOf(db, "bundle");
    const Json use = {{"id", uuidV7(clockNow())},
                      {"event_type", "usage"},
                      {"conversation_type", conversationType},
                      {"plan_id", plan ? plan->value("plan_id", "") : ""},
                      {"Description", description},
                      {"credits_charged", credits},
                      {"CreatedAt", now()},
                      {"breakdown",
                       {{"items", Json::array({{{"category", category},
                                                {"amount_count", category == "call" ? 0 : 1},
                                                {"credits_charged", credits},
                                                {"monthly_credits", credits}}})}}}};
    // Inserted at the front, so the newest use comes first in the list.
    db["usage"].insert(db["usage"].begin(), use);
    push("subscription_updated", {{"group", "bundle"}});
}

// Registers the billing handlers. Each gets the account's db by reference when a request arrives,
// so what one handler stores the next one sees; those capturing this also need the clock or push.
void StandInAccount::Impl::installNumbersAndPlans() {
    // Quotes: calls by GET with the service named, texts by POST.
    route("GET", "/me/billing/quote", [this](const RecordedRequest& r, Json&) {
        // A request that names no service is treated as webrtc_call, which is then resolved by its
        // destination below.
        std::string service = r.queryValue("service").value_or("webrtc_call");
        if (service == "webrtc_call") {
            const std::string destination = r.queryValue("destination").value_or("");
            // With position 0, rfind looks only at the start of the string. A destination
            // beginning with a plus sign is a phone number and costs credits; anything else,
            // including none, is a free in-app call.
            service = destination.rfind("+", 0) == 0 ? "pstn_outbound" : "in_app_call";
        }
        return ok(callQuote(service, clockNow()));
    });
    route("POST", "/me/billing/quote", [this](const RecordedRequest& r, Json&) {
        const Json body = r.json();
        // The message may come under text or body, and text wins if both are present.
        const std::string text = body.value("text", body.value("body", ""));
        // The length is counted in bytes, not characters, and an empty message still makes one
        // part. A text of 200 bytes gives 1 + 1 = 2 parts and so 4 credits.
        const int parts = 1 + static_cast<int>(text.size()) / 160;
        return ok({{"service", body.value("service", "sms")},
                   {"estimated_credits", 2 * parts},
                   {"minimum_required_credits", 2 * parts},
                   {"price_version", "sms-1"},
                   {"expires_at", isoTime(clockNow() + 600)}});
    });
    // Path segments are counted from 1 with "me" as the first, so the job id is segment 3 and the
    // target id segment 5. The later handlers count in the same way.
    route("GET", "/me/jobs/:id/targets/:id/quote", [this](const RecordedRequest& r, Json&) {
        return ok(jobQuote(segment(r, 3), segment(r, 5), false, clockNow()));
    });
    route("POST", "/me/jobs/quote",
          [this](const RecordedRequest&, Json&) { return ok(jobQuote("", "", true, clockNow())); });
    // Any id is answered as a finished reservation whose figures add up: of the 100 authorized
    // credits 30 were charged and 70 released. Only the wallet revision comes from the stored
    // data, so it follows the charges made.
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
        // A copy, so the availability list added below goes into the answer and is not stored with
        // the wallet.
        Json wallet = db["subscriptions"]["billing_wallet"];
        // Paid services stop when the credits run out; renting numbers is a plan of its own.
        const bool funded = wallet.value("available_credits", 0LL) > 0;
        Json services = Json::object();
        for (const char* service :
             {"job_call", "sms", "ai_text", "ai_live", "pstn_outbound", "call_assistant", "recording",
              "voicemail", "greeting", "receptionist", "receptionist_preview"}) {
            // An available service is a plain true, an unavailable one an object with its reason;
            // a reader has to accept both forms.
            services[service] =
                funded ? Json(true) : Json{{"available", false}, {"reason", "insufficient_credits"}};
        }
        services["number_provision"] = true;
        wallet["service_availability"] = services;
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
    // Nothing is recorded, so repeated impressions all get the same answer.
    route("POST", "/me/subscriptions/stripe-first-offer/impression", [](const RecordedRequest&, Json&) {
        return ok({{"claimed", true}});
    });
    route("GET", "/me/subscriptions/stripe-switch-offer", [](const RecordedRequest&, Json&) {
        return ok({{"eligible", false}});
    });
    // Makes a handler for one kind of checkout. The inner lambda captures kind by value because it
    // is called long after this function has returned. The amounts are the same for each kind, and
    // nothing in db changes.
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
    // Works on the first subscription in the list while the event names the bundle group, so the
    // bundle plan has to stand first in the stored data.
    route("POST", "/me/purchases/stripe/resume", [this](const RecordedRequest&, Json& db) {
        db["subscriptions"]["subscriptions"][0].erase("cancel_at_period_end");
        push("subscription_updated", {{"group", "bundle"}});
        return ok({{"status", "active"}});
    });
    // Relies on the bundle plan being first in the list, as the resume handler above does.
    route("POST", "/me/purchases/stripe/cancel-downgrade", [this](const RecordedRequest&, Json& db) {
        db["subscriptions"]["subscriptions"][0].erase("pending_change");
        db["subscriptions"]["subscriptions"][0].erase("pending_plan_id");
        push("subscription_updated", {{"group", "bundle"}, {"action", "change_cleared"}});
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
            // Each method's flag is rewritten, not just that of the chosen one, so that the former
            // default loses its mark.
            m["is_default"] = m.value("id", "") == id;
        }
        return ok();
    });
    route("GET", "/me/purchases/stripe/invoices", [](const RecordedRequest&, Json& db) {
        return ok({{"invoices", db["invoices"]}});
    });

    // A plan change: the options, a priced quote, its confirmation, the
    // attempt it starts and the undo of a scheduled change.
    route("GET", "/me/subscription/:id/change-options", [this](const RecordedRequest& r, Json& db) {
        const std::string group = segment(r, 3);
        const Json* current = subscriptionOf(db, group);
        if (!current) {
            return refusal(404, "subscription_not_found", "No plan in this group");
        }
        Json options = Json::array();
        for (const Json& target : changeTargets(db, group)) {
            // Each offer is worked out against the present plan and clock, so the same target may
            // be an upgrade for one account and a scheduled change for another.
            options.push_back(changeOption(db, group, target, clockNow()));
        }
        return ok({{"group", group},
                   {"options_version", db["plan_change"].value("options_version", 1)},
                   {"current",
                    {{"provider", current->value("platform", "stripe")},
                     {"plan_id", jsonMember(*current, "plan_id")},
                     {"cadence", current->value("billing_period", "monthly")},
                     {"status", jsonMember(*current, "status")},
                     {"period_end", jsonMember(*current, "renewal_date")},
                     {"auto_renewing", !current->contains("pending_change")},
                     {"manageable_here", true}}},
                   {"options", options}});
    });
    // Prices one change and stores the result under a fresh quote id. Nothing about the
    // subscription changes until that id is posted to the change route.
    route("POST", "/me/subscription/:id/change/preview", [this](const RecordedRequest& r, Json& db) {
        const std::string group = segment(r, 3);
        const Json body = r.json();
        const Json target = body.value("target", Json::object());
        Json option;
        // The requested target is looked up among the changes offered now, and the option is built
        // from the matching offer. Extra or altered fields in the request therefore never reach
        // the quote. A request without a cadence means monthly.
        for (const Json& t : changeTargets(db, group)) {
            if (t.value("plan_id", "") == target.value("plan_id", "") &&
                t.value("cadence", "monthly") == target.value("cadence", "monthly")) {
                option = changeOption(db, group, t, clockNow());
            }
        }
        // Still null means that no offer matched, for instance because the plan asked for is
        // already the current one.
        if (option.is_null()) {
            return refusal(409, "subscription_changed", "That change is not offered for this plan");
        }
        const std::string quoteId = uuidV7(clockNow());
        const std::time_t expires = clockNow() + 15 * 60;
        const bool now = option["action"] == "upgrade_now";
        // An upgrade costs the full difference between the two period prices: from 19 to 49 a
        // month, 4900 - 1900 = 3000 minor units. A scheduled change costs nothing now.
        const long long due =
            now ? priceOf(db, group, option["target"]) - priceOf(db, group, currentTarget(db, group)) : 0;
        const long long wallet = db["subscriptions"]["billing_wallet"].value("available_credits", 0LL);
        // The amount due is held at zero or above because the difference can be negative. A yearly
        // plan at 190 compares as 1583 a month, so a monthly one at 49 is an upgrade, yet 4900 -
        // 19000 is -14100.
        Json preview = {{"quote_id", quoteId},
                        {"expires_at", isoTime(expires)},
                        {"action", option["action"]},
                        {"shape", now ? "keep_anchor" : "reset"},
                        {"timing", option["timing"]},
                        {"effective_at", option["effective_at"]},
                        {"money",
                         {{"provider", "stripe"},
                          {"exact", true},
                          {"amount_due_minor", std::max(0LL, due)},
                          {"currency", "usd"}}},
                        {"credits", {{"available_now", wallet}, {"available_after", wallet}}},
                        {"steps", Json::array({{{"timing", option["timing"]},
                                                {"target", option["target"]},
                                                {"effective_at", option["effective_at"]}}})},
                        {"warnings", Json::array()}};
        // What the plan allows afterwards, as its catalogue entry says.
        if (const Json* entry = catalogueEntry(db, group, option["target"].value("plan_id", ""))) {
            // Only entries that carry a did_line_limit describe phone entitlements; for the others
            // the member is left out altogether.
            if (entry->contains("did_line_limit")) {
                preview["entitlement"] = {{"effective", option["target"]["plan_id"]},
                                          {"phone_limit", entry->value("phone_limit", 1)},
                                          {"did_line_limit", jsonMember(*entry, "did_line_limit")}};
            }
            // The plan's monthly credits are announced for the moment the change takes effect,
            // while available_after stays equal to the present balance.
            if (entry->contains("monthly_credits_limit")) {
                preview["credits"]["next_grant"] = jsonMember(*entry, "monthly_credits_limit");
                preview["credits"]["next_grant_at"] = option["effective_at"];
            }
        }
        // The confirmation sends only the quote id, so target, action and time must be kept here.
        // The expiry is stored in seconds, unlike the text in the answer, so that it can be
        // compared directly with the clock.
        db["plan_change"]["quotes"][quoteId] = {{"group", group},
                                                {"target", option["target"]},
                                                {"action", option["action"]},
                                                {"effective_at", option["effective_at"]},
                                                {"expires", static_cast<long long>(expires)}};
        return ok(preview);
    });
    // Carries out a quote made by the preview. An upgrade is applied at once; any other action is
    // written to the subscription as a pending change, which applyDuePlanChanges later completes.
    route("POST", "/me/subscription/:id/change", [this](const RecordedRequest& r, Json& db) {
        const std::string group = segment(r, 3);
        const std::string quoteId = r.json().value("quote_id", "");
        Json& quotes = db["plan_change"]["quotes"];
        // A quote belongs to the group it was made for. Posting it under another group is refused
        // and leaves it in place.
        if (!quotes.contains(quoteId) || quotes[quoteId].value("group", "") != group) {
            return refusal(409, "preview_changed", "This quote is not current");
        }
        // Copied because the stored quote is erased on the next line and a reference to it would
        // dangle.
        const Json quote = quotes[quoteId];
        // Erasing before the expiry check makes each quote good for one attempt only: sent again,
        // even an expired one is answered with preview_changed.
        quotes.erase(quoteId);
        // In the very second of its expiry a quote is still accepted.
        if (quote.value("expires", 0LL) < static_cast<long long>(clockNow())) {
            return refusal(409, "preview_expired", "This quote has expired");
        }
        Json* sub = subscriptionOf(db, group);
        const std::string attemptId = uuidV7(clockNow());
        if (jsonMember(quote, "action") == "upgrade_now") {
            applyPlan(db, *sub, jsonMember(quote, "target"));
            db["plan_change"]["attempts"][attemptId] = {{"group", group}, {"state", "applied"}};
            push("subscription_updated", {{"group", group},
                                          {"action", "change_applied"},
                                          {"attempt_id", attemptId},
                                          {"status", "applied"}});
            return ok({{"state", "applied"}, {"effective_at", now()}});
        }
        const std::string targetPlan = jsonMember(quote, "target").value("plan_id", "");
        // If the plan id stays the same, only the cadence can differ, since the preview does not
        // offer the current plan at its current cadence. A monthly bundle moving to yearly is thus
        // of kind "cadence". The resume handler looks for "cancel".
        const char* kind = targetPlan == "free"                      ? "cancel"
                           : targetPlan == sub->value("plan_id", "") ? "cadence"
                                                                     : "plan";
        (*sub)["pending_change"] = {{"kind", kind},
                                    {"source", "user"},
                                    {"state", "scheduled"},
                                    {"target", jsonMember(quote, "target")},
                                    {"effective_at", jsonMember(quote, "effective_at")},
                                    {"undo", {{"method", "api"}}}};
        // The attempt keeps only its group and state. The state later becomes applied when the
        // change falls due, or retired when it is undone.
        db["plan_change"]["attempts"][attemptId] = {{"group", group}, {"state", "scheduled"}};
        push("subscription_updated", {{"group", group},
                                      {"action", "change_scheduled"},
                                      {"attempt_id", attemptId},
                                      {"status", "scheduled"}});
        return ok({{"state", "scheduled"},
                   {"attempt_id", attemptId},
                   {"effective_at", jsonMember(quote, "effective_at")}});
    });
    route("POST", "/me/subscription/:id/change/undo", [this](const RecordedRequest& r, Json& db) {
        const std::string group = segment(r, 3);
        Json* sub = subscriptionOf(db, group);
        if (!sub || !sub->contains("pending_change")) {
            return refusal(409, "subscription_changed", "No change is scheduled");
        }
        // All three pending members go together, so that no part of the withdrawn change is left
        // on the subscription.
        sub->erase("pending_change");
        sub->erase("pending_plan_id");
        sub->erase("pending_effective_date");
        // Retired attempts stay on record, so their ids can still be looked up, but continuing one
        // is refused.
        for (auto& [id, attempt] : db["plan_change"]["attempts"].items()) {
            if (attempt.value("group", "") == group && attempt.value("state", "") == "scheduled") {
                attempt["state"] = "retired";
            }
        }
        push("subscription_updated", {{"group", group}, {"action", "change_cleared"}});
        return ok({{"state", "released"}});
    });
    route("GET", "/me/subscription/:id/change/:id", [](const RecordedRequest& r, Json& db) {
        const Json& attempts = db["plan_change"]["attempts"];
        const std::string id = segment(r, 5);
        // An id that exists under another group gets the same answer as one that does not exist.
        if (!attempts.contains(id) || jsonMember(attempts, id).value("group", "") != segment(r, 3)) {
            return refusal(404, "change_attempt_not_found", "No such change");
        }
        return ok({{"state", jsonMember(jsonMember(attempts, id), "state")}});
    });
    route("POST", "/me/subscription/:id/change/:id/continue", [](const RecordedRequest& r, Json& db) {
        Json& attempts = db["plan_change"]["attempts"];
        const std::string id = segment(r, 5);
        if (!attempts.contains(id) || attempts[id].value("group", "") != segment(r, 3)) {
            return refusal(404, "change_attempt_not_found", "No such change");
        }
        // Only a provider switch waits to be continued; the others are told where they stand.
        const std::string state = attempts[id].value("state", "");
        // The effective time is read from the subscription's pending change because the attempt
        // itself does not hold it.
        if (state == "scheduled") {
            const Json* sub = subscriptionOf(db, segment(r, 3));
            return ok({{"state", "scheduled"},
                       {"attempt_id", id},
                       {"effective_at",
                        sub ? sub->value("pending_change", Json::object()).value("effective_at", "") : ""}});
        }
        if (state == "applied") {
            return ok({{"state", "applied"}});
        }
        // Reached by any state other than scheduled or applied, such as retired after an undo.
        return refusal(409, "subscription_changed", "This change cannot be continued");
    });
    route("POST", "/me/subscription/:id/resume", [this](const RecordedRequest& r, Json& db) {
        const std::string group = segment(r, 3);
        Json* sub = subscriptionOf(db, group);
        // Any of three marks counts as cancelled: the flag, a pending change of kind "cancel" or
        // the status. A pending change of another kind does not; that one is withdrawn through
        // undo. The leading test of sub also covers a missing plan, so the code after the refusal
        // can use the pointer.
        const bool cancelling =
            sub && (sub->value("cancel_at_period_end", false) ||
                    sub->value("pending_change", Json::object()).value("kind", "") == "cancel" ||
                    sub->value("status", "") == "cancelled");
        if (!cancelling) {
            return refusal(409, "subscription_changed", "This plan is not cancelled");
        }
        // The marks tested above are all cleared, whichever of them was set, or the plan would
        // still count as cancelled on the next request.
        sub->erase("cancel_at_period_end");
        sub->erase("pending_change");
        (*sub)["status"] = "active";
        push("subscription_updated", {{"group", group}, {"action", "change_cleared"}});
        return ok({{"state", "resumed"}});
    });
    route("POST", "/me/subscription/:id/cancel", [this](const RecordedRequest& r, Json& db) {
        // Ends a plan billed beside this one (an overlap); the group's own plan stays.
        const std::string group = segment(r, 3);
        Json* sub = subscriptionOf(db, group);
        Json* overlaps = sub ? &(*sub)["overlapping_plans"] : nullptr;
        // The order of the tests matters: the pointer is null when the group has no plan, and the
        // size is of interest only for a list.
        if (!overlaps || !overlaps->is_array() || overlaps->empty()) {
            return refusal(409, "subscription_changed", "No other plan is billed beside this one");
        }
        // Without a chain_id the first stripe entry in the list is the one that ends.
        const std::string chain = r.queryValue("chain_id").value_or("");
        bool ended = false;
        for (auto it = overlaps->begin(); it != overlaps->end(); ++it) {
            if (it->value("provider", "") == "stripe" &&
                (chain.empty() || it->value("chain_id", "") == chain)) {
                overlaps->erase(it);
                ended = true;
                // The loop must stop here, since erasing invalidates the iterator; it also limits
                // one request to ending one plan.
                break;
            }
        }
        // A single entry is no longer an overlap. Of two entries one remains after the erase and
        // the member is dropped; of three, two remain and the list stays. The overlaps pointer is
        // dead after the erase and is not used again.
        if (overlaps->size() < 2) {
            sub->erase("overlapping_plans");
        }
        push("subscription_updated", {{"group", group}, {"action", "change_applied"}});
        return ok({{"success", ended}, {"ended", ended}});
    });
    route("POST", "/me/numbers/keep", [](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        const Json ids = body.value("assignment_ids", Json::array());
        Json kept = Json::array();
        for (const Json& id : ids) {
            // The type is tested first because get would throw on an id that is not a string. Such
            // an id is simply not kept, which the count below turns into a refusal.
            if (id.is_string() &&
                findBy(db["numbers"]["registered_numbers"], "purchase_id", id.get<std::string>())) {
                kept.push_back(id);
            }
        }
        // All or nothing: if three ids are sent and only two are rented, nothing is stored. An
        // empty list passes and keeps no number.
        if (kept.size() != ids.size()) {
            return refusal(409, "rental_status_changed", "A chosen number is no longer rented");
        }
        // Replaces any earlier choice instead of adding to it.
        db["plan_change"]["kept_numbers"] = kept;
        const Json* sub = subscriptionOf(db, body.value("group", "phone_rental"));
        Json answer = {{"keep", kept.size()}};
        // The answer names a date only while a change is pending, as that is when the choice would
        // take effect.
        if (sub && sub->contains("pending_change")) {
            answer["effective_at"] = jsonMember(jsonMember(*sub, "pending_change"), "effective_at");
        }
        return ok(answer);
    });

    installNumbers();
}

} // namespace velquin::fake
