// Sign-in, the profile, devices, security, integrations and the voice: the
// per-area stand-ins serve most of it, seeded from the sample.
#include "tools/fake_service/stand_in_account_impl.h"

namespace velquin::fake {

namespace {

Json tokens(const std::string& access) {
    return {{"access_token", access},
            {"refresh_token", "ref-" + access.substr(4)},
            {"user_id", "u1"},
            {"expires_in", 3600},
            {"scope", "full"}};
}

} // namespace

void StandInAccount::Impl::installAuth() {
    publicRoute("POST", "/auth/signin", [this](const RecordedRequest& r, Json&) {
        const Json body = r.json();
        const std::string email = body.value("email", "");
        std::string password;
        {
            std::lock_guard lock(security->mutex);
            password = security->password;
        }
        if (email != security->account || body.value("password", "") != password) {
            return refusal(401, "invalid_credentials", "Invalid email or password");
        }
        return ok(tokens(nextId("acc")));
    });
    publicRoute("POST", "/auth/refresh", [this](const RecordedRequest& r, Json&) {
        const std::string refresh = r.json().value("refresh_token", "");
        if (refresh.rfind("ref-", 0) != 0) {
            return refusal(401, "invalid_refresh_token", "Session expired");
        }
        return ok(tokens(nextId("acc")));
    });
    route("POST", "/auth/logout", [](const RecordedRequest&, Json&) { return ok(); });
    publicRoute("POST", "/auth/signup", [](const RecordedRequest&, Json&) {
        return ok({{"message", "Verification code sent"}});
    });
    for (const char* path : {"/auth/verify-email", "/auth/verify-device-challenge", "/auth/mfa/verify",
                             "/auth/mfa/verify-backup", "/auth/apple/callback/desktop", "/auth/oauth"}) {
        publicRoute("POST", path, [this](const RecordedRequest& r, Json&) {
            const Json body = r.json();
            if (body.value("code", "x").empty()) {
                return refusal(400, "invalid_code", "Invalid or expired code");
            }
            return ok(tokens(nextId("acc")));
        });
    }
    for (const char* path :
         {"/auth/forgot-password", "/auth/resend-verification", "/auth/resend-device-challenge"}) {
        publicRoute("POST", path, [](const RecordedRequest&, Json&) {
            return ok({{"message", "Code sent"}});
        });
    }
    publicRoute("POST", "/auth/reset-password", [this](const RecordedRequest& r, Json&) {
        std::lock_guard lock(security->mutex);
        security->password = r.json().value("new_password", security->password);
        return ok({{"message", "Password reset"}});
    });
    route("POST", "/auth/oauth/link",
          [this](const RecordedRequest&, Json&) { return ok(tokens(nextId("acc"))); });
    route("DELETE", "/auth/account", [this](const RecordedRequest&, Json&) {
        std::lock_guard lock(security->mutex);
        security->deletion = {{"status", "pending"},
                              {"requested_at", now()},
                              {"scheduled_for", isoTime(clockNow() + 30 * 86400)}};
        return ok({{"status", "pending"}, {"scheduled_for", security->deletion["scheduled_for"]}});
    });
    route("POST", "/auth/account/data-export", [this](const RecordedRequest&, Json& db) {
        db["data_export"] = {
            {"status", "ready"}, {"requested_at", now()}, {"expires_at", isoTime(clockNow() + 7 * 86400)}};
        return ok(db["data_export"]);
    });
    route("GET", "/auth/account/data-export/status", [](const RecordedRequest&, Json& db) {
        return ok(db.value("data_export", Json{{"status", "none"}}));
    });
    route("GET", "/auth/account/data-export/download", [](const RecordedRequest&, Json& db) {
        ScriptedResponse zip = ScriptedResponse::file(db["profile"].dump(2), "application/zip");
        return zip;
    });
}

void StandInAccount::Impl::installProfile() {
    {
        std::lock_guard lock(settings->mutex);
        settings->profile = db["profile"];
    }
    settings->install(service);
    // The profile's other writes go into the same record.
    route("POST", "/me/profile/avatar", [this](const RecordedRequest&, Json&) {
        std::lock_guard lock(settings->mutex);
        settings->profile["avatar_url"] = origin + "/files/avatar.png";
        return ok({{"avatar_url", settings->profile["avatar_url"]}});
    });
    route("DELETE", "/me/profile/avatar", [this](const RecordedRequest&, Json&) {
        std::lock_guard lock(settings->mutex);
        settings->profile.erase("avatar_url");
        return ok();
    });
    route("GET", "/me/workflows/readiness", [this](const RecordedRequest&, Json& db) {
        // Answered at the current time: a reading is only good for a while.
        Json numbers = Json::array();
        for (const Json& n : db["numbers"]["registered_numbers"]) {
            const bool verified = n.value("outbound_status", "") == "verified";
            numbers.push_back({{"phone", n["number"]},
                               {"label", n.value("label", "")},
                               {"purchased", n.value("is_purchased_did", false)},
                               {"caller_ready", verified},
                               {"did_ready", n.value("is_purchased_did", false)}});
        }
        const Json& wallet = db["subscriptions"]["billing_wallet"];
        // Dated as a real service dates its answers: the client ages the
        // reading on the service's clock, not its own.
        const std::time_t at = clockNow();
        ScriptedResponse answer =
            ok({{"user_id", "u1"},
                {"checked_at", isoTime(at)},
                {"available_credits", wallet["available_credits"]},
                {"reserved_credits", wallet["reserved_credits"]},
                {"did_capacity", db["numbers"]["did_limit"]},
                {"numbers", numbers},
                {"service_eligibility",
                 {{"receptionist", {{"eligible", true}}},
                  {"call_tasks", {{"eligible", true}}},
                  {"sms", {{"eligible", true}}}}},
                {"service_availability", {{"receptionist", true}, {"call_tasks", true}, {"sms", true}}}});
        answer.headers.emplace_back("Date", httpDate(at));
        return answer;
    });
}

void StandInAccount::Impl::installSettings() {
    {
        std::lock_guard lock(security->mutex);
        security->account = kEmail;
        security->password = options.password;
        security->devices = db["devices"];
        security->events = db["security_events"];
        security->deletion = {{"status", "none"}};
        // Sign-ins with a passkey carry this account's tokens.
        security->relyingParty.authorized = [](const RecordedRequest& r) {
            return r.header("authorization").value_or("").rfind("Bearer acc-", 0) == 0;
        };
    }
    security->install(service);
    {
        std::lock_guard lock(integrations->mutex);
        integrations->mcpServers = db["tool_servers"];
        integrations->assistantTools = testing::IntegrationsStandIn::sampleAssistantTools();
        integrations->keys = db["api_keys"];
        integrations->grants = db["oauth_grants"];
        integrations->reminders = db["reminders"];
        integrations->googleCalendars = db["google_calendars"];
    }
    integrations->install(service);
    voice->install(service);
    route("PUT", "/me/device", [](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        const std::string id = body.value("device_id", "");
        (void)db;
        return ok({{"device_id", id}, {"registered", true}});
    });
    route("PUT", "/me/device/tokens", [](const RecordedRequest&, Json&) { return ok({{"ok", true}}); });
    route("GET", "/me/device/meeting-audio", [](const RecordedRequest&, Json& db) {
        return ok({{"include_computer_audio", db.value("meeting_audio", true)}});
    });
    route("PATCH", "/me/device/meeting-audio", [](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        if (body.contains("include_computer_audio")) {
            db["meeting_audio"] = body["include_computer_audio"];
        } else if (!db.contains("meeting_audio")) {
            db["meeting_audio"] = body.value("include_computer_audio_if_unset", true);
        }
        return ok({{"include_computer_audio", db["meeting_audio"]}});
    });
    route("POST", "/me/devices/check-space", [this](const RecordedRequest&, Json&) {
        std::lock_guard lock(security->mutex);
        int active = 0;
        for (const Json& d : security->devices) {
            active += d.value("active", false) ? 1 : 0;
        }
        return ok({{"has_space", active < 3}, {"device_limit", 3}, {"active_count", active}});
    });
    route("GET", "/me/notification-delivery", [](const RecordedRequest&, Json&) {
        return ok({{"allowed", true}});
    });
    route("GET", "/me/daily-code", [](const RecordedRequest&, Json& db) { return ok(db["daily_code"]); });
    route("POST", "/me/daily-code", [](const RecordedRequest&, Json& db) {
        db["daily_code"] = {{"has_secret", true}, {"daily_code", "902114"}};
        return ok(db["daily_code"]);
    });
    route("POST", "/me/custom-password", [](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        db["daily_code"]["custom_password"] = true;
        db["daily_code"]["custom_password_expires_in_days"] = body.value("expiration_days", 30);
        return ok({{"ok", true}});
    });
    route("DELETE", "/me/custom-password", [](const RecordedRequest&, Json& db) {
        db["daily_code"].erase("custom_password");
        return ok({{"ok", true}});
    });
}

} // namespace velquin::fake
