#pragma once

// The account profile side of the stand-in service, with state: the profile
// that "/me/profile" answers and that its POST changes key by key, and the
// account deletion with the service's refusals.

#include "tools/fake_service/fake_service.h"

#include <ctime>
#include <mutex>
#include <string>

namespace velquin::testing {

class SettingsStandIn {
public:
    // A profile write as the service applies it: keys replace keys, except
    // "full_name", which is the profile's "name", and "consents", whose entries (a version text each, or null
    // to withdraw) join the consents already given, in the read shape.
    static void mergeProfile(nlohmann::json& profile, const nlohmann::json& changes) {
        if (!changes.is_object()) {
            return;
        }
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            // The name is written as "full_name" and read back as "name".
            if (it.key() == "full_name" && it.value().is_string()) {
                profile["name"] = it.value();
                continue;
            }
            if (it.key() != "consents" || !it.value().is_object()) {
                profile[it.key()] = it.value();
                continue;
            }
            nlohmann::json& consents = profile["consents"];
            if (!consents.is_object()) {
                consents = nlohmann::json::object();
            }
            for (auto c = it.value().begin(); c != it.value().end(); ++c) {
                if (c.value().is_null()) {
                    consents.erase(c.key());
                } else if (c.value().is_string()) {
                    consents[c.key()] = {{"version", c.value()}, {"accepted_at", acceptedNow()}};
                } else {
                    consents[c.key()] = c.value();
                }
            }
        }
    }

    static std::string acceptedNow() {
        char at[32];
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        std::strftime(at, sizeof at, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return at;
    }

    std::mutex mutex;
    nlohmann::json profile = {{"id", "u1"}, {"user_id", "u1"}, {"email", "me@example.com"}};
    // Answers to the next profile reads and writes are held while set.
    bool holdProfileReads = false;
    bool holdProfileWrites = false;
    int profileWriteStatus = 200;
    // Empty: the deletion is scheduled. Else refused with 409 and this code.
    std::string deletionRefusal;
    // Sent with a "credits_remaining" refusal when set.
    std::optional<long long> creditsBalance;
    bool acknowledgedCreditLoss = false;

    void install(fake::FakeService& service) {
        using fake::RecordedRequest;
        using fake::ScriptedResponse;
        using nlohmann::json;
        service.onHandler("GET", "/api/v1/me/profile", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            ScriptedResponse answer = ScriptedResponse::json(200, profile);
            answer.stall = holdProfileReads;
            return answer;
        });
        service.onHandler("POST", "/api/v1/me/profile", [this](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            if (profileWriteStatus != 200) {
                ScriptedResponse refused =
                    ScriptedResponse::json(profileWriteStatus, {{"code", "invalid"}, {"error", "Not saved"}});
                refused.stall = holdProfileWrites;
                return refused;
            }
            mergeProfile(profile, r.json());
            ScriptedResponse answer = ScriptedResponse::json(200, {{"ok", true}});
            answer.stall = holdProfileWrites;
            return answer;
        });
        service.onHandler("DELETE", "/api/v1/auth/account", [this](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            const json body = r.json();
            const bool acknowledged = body.is_object() && body.value("acknowledge_credit_loss", false);
            const bool refuse =
                !deletionRefusal.empty() && !(deletionRefusal == "credits_remaining" && acknowledged);
            if (refuse) {
                json refusal = {{"code", deletionRefusal}, {"error", "Deletion refused"}};
                if (creditsBalance) {
                    refusal["credits_balance"] = *creditsBalance;
                }
                return ScriptedResponse::json(409, refusal);
            }
            acknowledgedCreditLoss = acknowledged;
            return ScriptedResponse::json(200,
                                          {{"status", "pending"}, {"scheduled_for", "2027-01-03T00:00:00Z"}});
        });
    }
};

} // namespace velquin::testing
