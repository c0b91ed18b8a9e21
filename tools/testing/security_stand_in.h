/*
 * Plays the account-security endpoints over plain fields that a test can preset and inspect.
 * install() registers the handlers, and these share one state under one mutex: what setup issues,
 * verify-setup activates, and what change-email parks, confirm-email-change applies. Removing the
 * second factor and regenerating backup codes both pass through checkProof() first. Device, event
 * and deletion answers are built from the JSON the test put in the fields. The handlers keep a
 * pointer to this object, so it must outlive their use by the service.
 */
#pragma once

// The account-security side of the stand-in service, with state: a second
// factor enrolled by a real TOTP check, backup codes, the password and the
// e-mail address, signed-in devices, recent security events, the deletion
// status, and passkeys through the relying-party fake. Tests and the
// stand-in program (--security) install it on a FakeService.

#include "tools/fake_service/fake_service.h"
#include "tools/testing/relying_party.h"
#include "tools/testing/totp.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace velquin::testing {

class SecurityStandIn {
public:
    // Taken by each handler here that touches the fields, so a test that reads or changes them
    // while requests may run should take it too. It is not recursive: the helpers called from
    // handlers rely on the caller's lock and must not lock again.
    std::mutex mutex;
    std::string account = "me@example.com";
    std::string password = "Current-pass1";
    // Changes together with secret: verify-setup sets both, and removing the factor clears both
    // along with the backup codes.
    bool mfaEnabled = false;
    std::string secret;        // the enrolled key (base32)
    std::string pendingSecret; // issued by setup, active after verify-setup
    std::vector<std::string> backupCodes;
    std::string pendingEmail;
    // The one code confirm-email-change accepts; it stays the same from one change to the next.
    std::string emailCode = "246810";
    // Objects read by "device_id" and "active"; a successful mute change writes "device_muted"
    // into them.
    nlohmann::json devices = nlohmann::json::array();
    // Mute changes of a device: held while set, refused with this status
    // when it is not 200.
    bool holdMutes = false;
    int muteStatus = 200;
    nlohmann::json events = nlohmann::json::array();
    nlohmann::json deletion = {{"status", "none"}};
    RelyingParty relyingParty;
    // Seconds since 1970 for the TOTP check; the real clock unless set.
    std::function<std::int64_t()> now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };

    std::string provisioningUri(const std::string& key) const {
        return "otpauth://totp/Velquin:" + account + "?secret=" + key + "&issuer=Velquin";
    }

    void install(fake::FakeService& service) {
        using fake::RecordedRequest;
        using fake::ScriptedResponse;
        using nlohmann::json;
        // Handlers capture this by copy, since they run after install() has returned and a
        // reference to the local would dangle.
        const auto refused = [](int status, const char* code, const char* error) {
            return ScriptedResponse::json(status, {{"code", code}, {"error", error}});
        };
        service.onHandler("GET", "/api/v1/auth/mfa/status", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            return ScriptedResponse::json(
                200, {{"totp_enabled", mfaEnabled}, {"backup_codes_remaining", backupCodes.size()}});
        });
        service.onHandler("POST", "/api/v1/auth/mfa/totp/setup", [this, refused](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            if (mfaEnabled) {
                return refused(409, "mfa_already_enabled", "Two-factor authentication is already enabled");
            }
            // Setting up again before verifying replaces the pending key, so codes made from the
            // former one no longer count. The factor itself stays off until verify-setup.
            pendingSecret = totp::newSecret();
            return ScriptedResponse::json(
                200, {{"secret", pendingSecret}, {"provisioning_uri", provisioningUri(pendingSecret)}});
        });
        service.onHandler("POST", "/api/v1/auth/mfa/totp/verify-setup",
                          [this, refused](const RecordedRequest& r) {
                              std::lock_guard lock(mutex);
                              const json body = r.json();
                              const std::string code = body.value("totp_code", std::string());
                              // The empty check comes first, so a verify without a setup is
                              // refused before any code is tested. A wrong code leaves the pending
                              // key in place, and the user can try again with the same one.
                              if (pendingSecret.empty() || !totp::accepts(pendingSecret, code, now())) {
                                  return refused(400, "mfa_invalid_code", "Invalid verification code");
                              }
                              secret = pendingSecret;
                              pendingSecret.clear();
                              mfaEnabled = true;
                              // The codes are sent here and on regeneration only; the status
                              // answer gives just how many remain.
                              return ScriptedResponse::json(200, {{"backup_codes", issueCodes()}});
                          });
        service.onHandler("DELETE", "/api/v1/auth/mfa/totp", [this, refused](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            // A refusal returns before anything changes, so the factor, its key and the codes stay
            // as they were.
            if (const char* why = checkProof(r.json())) {
                return refused(400, why, "Invalid password or code");
            }
            mfaEnabled = false;
            secret.clear();
            backupCodes.clear();
            return ScriptedResponse::json(200, json::object());
        });
        service.onHandler("POST", "/api/v1/auth/mfa/backup-codes/regenerate",
                          [this, refused](const RecordedRequest& r) {
                              std::lock_guard lock(mutex);
                              if (const char* why = checkProof(r.json())) {
                                  return refused(400, why, "Invalid password or code");
                              }
                              // The whole list is replaced, so the count is 10 afterwards even
                              // when the proof itself used up a backup code.
                              return ScriptedResponse::json(200, {{"backup_codes", issueCodes()}});
                          });
        service.onHandler("POST", "/api/v1/auth/change-password", [this, refused](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            const json body = r.json();
            if (body.value("current_password", std::string()) != password) {
                return refused(400, "invalid_credentials", "Current password is incorrect");
            }
            password = body.value("new_password", std::string());
            return ScriptedResponse::json(200, {{"message", "Password changed"}});
        });
        service.onHandler("GET", "/api/v1/auth/identities", [](const RecordedRequest&) {
            return ScriptedResponse::json(200,
                                          {{"email_change_available", true}, {"identities", json::array()}});
        });
        service.onHandler("POST", "/api/v1/auth/change-email", [this, refused](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            const json body = r.json();
            if (body.value("password", std::string()) != password) {
                return refused(400, "invalid_credentials", "Password is incorrect");
            }
            // Only parked: account keeps the old address until the code is confirmed, and a second
            // request replaces the parked one.
            pendingEmail = body.value("new_email", std::string());
            return ScriptedResponse::json(200, {{"message", "Code sent"}});
        });
        service.onHandler(
            "POST", "/api/v1/auth/confirm-email-change", [this, refused](const RecordedRequest& r) {
                std::lock_guard lock(mutex);
                // With no change under way even the right code is refused, so confirming twice
                // fails the second time. A wrong code keeps the parked address for another try.
                if (pendingEmail.empty() || r.json().value("code", std::string()) != emailCode) {
                    return refused(400, "invalid_code", "Invalid or expired code");
                }
                account = pendingEmail;
                pendingEmail.clear();
                return ScriptedResponse::json(200, {{"reauthenticate", true}});
            });
        service.onHandler("GET", "/api/v1/me/devices", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            int active = 0;
            // A device without an "active" field counts as inactive: flags true, false and missing
            // give 1.
            for (const json& d : devices) {
                active += d.value("active", false) ? 1 : 0;
            }
            return ScriptedResponse::json(
                200, {{"devices", devices}, {"device_limit", 3}, {"active_count", active}});
        });
        service.onHandler("PATCH", "/api/v1/me/devices/:id/notifications", [this](const RecordedRequest& r) {
            const std::string prefix = "/api/v1/me/devices/";
            const std::string mute = "/notifications";
            std::lock_guard lock(mutex);
            // The id is what lies between the prefix and the suffix. For
            // "/api/v1/me/devices/d1/notifications" that is 35 - 19 - 14 = 2 characters from
            // position 19, "d1".
            const std::string id = r.path.substr(prefix.size(), r.path.size() - prefix.size() - mute.size());
            ScriptedResponse answer = ScriptedResponse::json(muteStatus, {{"ok", muteStatus == 200}});
            // Only the answer is held: with status 200 the loop below still changes the device at
            // once, so devices can show the new value before the client hears of it.
            answer.stall = holdMutes;
            // With another status the devices stay untouched, as a client that rolls back its
            // switch expects.
            if (muteStatus == 200) {
                for (json& d : devices) {
                    if (d.value("device_id", "") == id) {
                        d["device_muted"] = r.json().value("muted", false);
                    }
                }
            }
            return answer;
        });
        service.onHandler("DELETE", "/api/v1/me/devices/:id", [this](const RecordedRequest& r) {
            const std::string prefix = "/api/v1/me/devices/";
            std::lock_guard lock(mutex);
            const std::string id = r.path.substr(prefix.size());
            // The size before the removal tells a hit from a miss: deleting the same id twice
            // gives 204, then 404.
            const auto before = devices.size();
            devices.erase(std::remove_if(devices.begin(), devices.end(),
                                         [&](const json& d) { return d.value("device_id", "") == id; }),
                          devices.end());
            return devices.size() == before ? ScriptedResponse::json(404, {{"code", "device_not_found"}})
                                            : ScriptedResponse::text(204, "");
        });
        service.onHandler("GET", "/api/v1/me/notifications/recent", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            return ScriptedResponse::json(200, {{"items", events}});
        });
        service.onHandler("GET", "/api/v1/auth/account/deletion-status", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            return ScriptedResponse::json(200, deletion);
        });
        service.onHandler("POST", "/api/v1/auth/account/cancel-deletion", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            // Replaces the whole object, so other fields a test had put there go too. Cancelling
            // with nothing scheduled gives the same answer.
            deletion = {{"status", "none"}};
            return ScriptedResponse::json(200, {{"message", "Deletion cancelled"}});
        });
        relyingParty.install(service);
        relyingParty.installList(service);
    }

private:
    // Drops the old codes and issues ten new ones of eight characters. The caller holds the mutex;
    // the returned list is a copy.
    std::vector<std::string> issueCodes() {
        // Exactly 32 characters, matching the remainder taken below; I, O, 0 and 1 are left out. A
        // change of length must go with a change of that 32.
        static const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        backupCodes.clear();
        for (int i = 0; i < 10; ++i) {
            unsigned char raw[8];
            RAND_bytes(raw, sizeof raw);
            std::string code;
            for (unsigned char c : raw) {
                // 256 is a multiple of 32, so each character stands for eight byte values and none
                // is favoured. Byte 200 gives 200 % 32 = 8, which is 'J'.
                code += alphabet[c % 32];
            }
            backupCodes.push_back(code);
        }
        return backupCodes;
    }

    // Null when the proof holds; else the refusal's code. A backup code is used up.
    const char* checkProof(const nlohmann::json& proof) {
        // The password comes before either kind of code, so a wrong password never uses up a
        // backup code.
        if (!proof.is_object() || proof.value("password", std::string()) != password) {
            return "invalid_credentials";
        }
        // The presence of the field decides, not its value: a proof with both codes is judged by
        // the backup code alone, and a wrong one does not fall back to the TOTP code.
        if (proof.contains("backup_code")) {
            const std::string code = proof.value("backup_code", std::string());
            const auto it = std::find(backupCodes.begin(), backupCodes.end(), code);
            if (it == backupCodes.end()) {
                return "mfa_invalid_code";
            }
            backupCodes.erase(it);
            return nullptr;
        }
        // Checked at the time now() gives, so a test that sets now can use codes for a fixed
        // moment.
        return totp::accepts(secret, proof.value("totp_code", std::string()), now()) ? nullptr
                                                                                     : "mfa_invalid_code";
    }
};

} // namespace velquin::testing
