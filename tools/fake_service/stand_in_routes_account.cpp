// Sign-in, the profile, devices, security, integrations and the voice: the
// per-area stand-ins serve most of it, seeded from the sample.
#include "tools/fake_service/stand_in_account_impl.h"

#include <algorithm>

namespace velquin::fake {

namespace {

// The refresh token reuses what follows the first four characters: "acc-7" gives "ref-7". An
// access token shorter than four characters would make substr() throw. The "ref-" prefix is what
// the refresh route looks for.
Json tokens(const std::string& access) {
    return {{"access_token", access},
            {"refresh_token", "ref-" + access.substr(4)},
            {"user_id", "u1"},
            {"expires_in", 3600},
            {"scope", "full"}};
}

// The CRC-32 that ZIP uses, worked out bit by bit without a table. It starts from all ones and is
// inverted at the end, so empty input gives 0 and "123456789" gives 0xCBF43926.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    // Unsigned, because a signed byte of 0x80 or more would be sign-extended and disturb the upper
    // bits of the sum.
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) {
            // The subtraction makes a mask: all ones when the low bit is set, so the polynomial is
            // mixed in, and zero when it is not.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// ZIP fields are little-endian whatever the machine: 0x0800 is written as the bytes 00 08.
void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// The low half goes first, so the signature 0x04034b50 comes out as 50 4B 03 04, the "PK" that
// opens a ZIP file.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A ZIP archive of stored (uncompressed) files, as any unzip tool reads it.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string out;
    // The central directory is built alongside the file data and appended after it, since its
    // entries need the offsets that the loop finds out.
    std::string directory;
    for (const auto& [name, bytes] : files) {
        // Taken before the header is written, as the directory must point at the header. A first
        // file with a 12-byte name and 100 bytes of content puts the second at 30 + 12 + 100 =
        // 142. These fields have 32 bits, so the archive has to stay below 4 GiB.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(bytes);
        const auto size = static_cast<std::uint32_t>(bytes.size());
        const auto nameSize = static_cast<unsigned>(name.size());
        // The local header: version 2.0, UTF-8 names, stored, dated 1980-01-01.
        put32(out, 0x04034b50);
        for (unsigned v : {20u, 0x0800u, 0u, 0u, 0x21u}) {
            put16(out, v);
        }
        // Compressed and uncompressed size are equal because the files are stored.
        for (std::uint32_t v : {crc, size, size}) {
            put32(out, v);
        }
        put16(out, nameSize);
        // No extra field follows the name.
        put16(out, 0);
        out += name;
        out += bytes;
        put32(directory, 0x02014b50);
        // The directory entry repeats the local header's values but has two version fields, the
        // one that made the entry and the one needed to read it.
        for (unsigned v : {20u, 20u, 0x0800u, 0u, 0u, 0x21u}) {
            put16(directory, v);
        }
        for (std::uint32_t v : {crc, size, size}) {
            put32(directory, v);
        }
        // After the name's length come the extra field, the comment, the disk number and the
        // internal attributes, which are all zero here.
        for (unsigned v : {nameSize, 0u, 0u, 0u, 0u}) {
            put16(directory, v);
        }
        // The external attributes, followed by the offset of the local header.
        put32(directory, 0);
        put32(directory, offset);
        directory += name;
    }
    // The directory's start, which has to be read before the directory is appended.
    const auto at = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    const auto count = static_cast<unsigned>(files.size());
    // Two disk numbers, then the entry count twice: for this disk and for the whole archive.
    for (unsigned v : {0u, 0u, count, count}) {
        put16(out, v);
    }
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, at);
    // The length of the archive comment. With none, the end record is the last 22 bytes of the
    // file.
    put16(out, 0);
    return out;
}

std::string exportArchive(const Json& db, const Json& profile) {
    std::vector<std::pair<std::string, std::string>> files = {{"profile.json", profile.dump(2)}};
    for (const char* part : {"contacts", "recents", "conversations", "items", "jobs", "receptionists"}) {
        files.emplace_back(std::string(part) + ".json", db.value(part, Json::array()).dump(2));
    }
    return zipOf(files);
}

} // namespace

// The session's answer; a deletion scheduled for the account rides along,
// so the sign-in leads to the page that can cancel it.
Json StandInAccount::Impl::sessionTokens() {
    // Takes the security mutex itself, so the sign-in handlers let go of theirs before they call
    // it.
    Json out = tokens(nextId("acc"));
    std::lock_guard lock(security->mutex);
    if (security->deletion.value("status", "") == "pending") {
        out["deletion_scheduled_for"] = security->deletion.value("scheduled_for", "");
    }
    return out;
}

void StandInAccount::Impl::installAuth() {
    publicRoute("POST", "/auth/signin", [this](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        const std::string email = body.value("email", "");
        std::string password;
        bool mfa = false;
        {
            // The values are copied out in a scope of their own, which ends the lock before
            // sessionTokens() takes it again.
            std::lock_guard lock(security->mutex);
            password = security->password;
            mfa = security->mfaEnabled;
        }
        // A wrong address and a wrong password get the same refusal, and a missing field is read
        // as empty.
        if (email != security->account || body.value("password", "") != password) {
            return refusal(401, "invalid_credentials", "Invalid email or password");
        }
        if (mfa) {
            // The second factor first: the code goes with this challenge.
            const std::string challenge = randomToken("mfa");
            // The challenge lives for 300 seconds on the account's clock, so moving that clock on
            // can expire it.
            db["mfa_challenges"][challenge] = static_cast<long long>(clockNow() + 300);
            // No tokens yet: the client sends the challenge back with a code to one of the two
            // verify routes below, which then answer with them.
            return ScriptedResponse::json(401, {{"code", "mfa_required"},
                                                {"error", "Two-factor code required"},
                                                {"challenge_token", challenge},
                                                {"mfa_type", "totp"},
                                                {"has_passkey", false}});
        }
        // A sign-in without a text device_id leaves the remembered device as it was.
        if (body.value("device_id", Json()).is_string()) {
            db["client_device"] = jsonMember(body, "device_id");
        }
        return ok(sessionTokens());
    });
    publicRoute("POST", "/auth/refresh", [this](const RecordedRequest& r, Json&) {
        const std::string refresh = r.json().value("refresh_token", "");
        // Issued tokens are not stored, so the prefix alone decides: "ref-7" gets a new pair, and
        // a missing token, read as empty, is refused.
        if (refresh.rfind("ref-", 0) != 0) {
            return refusal(401, "invalid_refresh_token", "Session expired");
        }
        return ok(tokens(nextId("acc")));
    });
    route("POST", "/auth/logout", [](const RecordedRequest&, Json&) { return ok(); });
    publicRoute("POST", "/auth/signup", [](const RecordedRequest&, Json&) {
        return ok({{"message", "Verification code sent"}});
    });
    // The second factor of a sign-in: a live challenge and a code of the
    // enrolled key (or one unused backup code, which is then spent).
    for (const std::string kind : {"totp", "backup"}) {
        const std::string path = kind == "totp" ? "/auth/mfa/verify" : "/auth/mfa/verify-backup";
        // The kind is captured by value, since the loop variable is gone by the time a request
        // arrives.
        publicRoute("POST", path, [this, kind](const RecordedRequest& r, Json& db) {
            const Json body = r.json();
            const std::string challenge = body.value("challenge_token", "");
            Json& challenges = db["mfa_challenges"];
            // The order matters: the entry is read only once it is known to exist. An empty, an
            // unknown and an expired challenge share one answer. The comparison is strict, so a
            // challenge still holds in its last second.
            if (challenge.empty() || !challenges.contains(challenge) ||
                challenges[challenge].get<long long>() < clockNow()) {
                return refusal(401, "mfa_challenge_expired", "Sign in again to get a new code");
            }
            bool accepted = false;
            {
                // The check and the removal of a backup code happen under one lock, so two
                // requests cannot both spend the same code.
                std::lock_guard lock(security->mutex);
                if (kind == "totp") {
                    accepted = security->mfaEnabled &&
                               testing::totp::accepts(security->secret, body.value("totp_code", ""),
                                                      security->now());
                } else {
                    auto& codes = security->backupCodes;
                    const auto it = std::find(codes.begin(), codes.end(), body.value("backup_code", ""));
                    accepted = it != codes.end();
                    if (accepted) {
                        codes.erase(it);
                    }
                }
            }
            // A wrong code leaves the challenge in place, so the client may try again until it
            // expires.
            if (!accepted) {
                return refusal(400, "mfa_invalid_code", "Invalid verification code");
            }
            // Erased on success, so one challenge yields one session.
            challenges.erase(challenge);
            return ok(sessionTokens());
        });
    }
    for (const char* path : {"/auth/verify-email", "/auth/verify-device-challenge",
                             "/auth/apple/callback/desktop", "/auth/oauth"}) {
        publicRoute("POST", path, [this](const RecordedRequest& r, Json&) {
            const Json body = r.json();
            // A body without a code counts as "x" and passes; only a code sent as an empty text is
            // refused. One handler can thus serve routes whose requests may carry no code.
            if (body.value("code", "x").empty()) {
                return refusal(400, "invalid_code", "Invalid or expired code");
            }
            return ok(sessionTokens());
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
        // Without a new password in the body, the current one stays.
        security->password = r.json().value("new_password", security->password);
        return ok({{"message", "Password reset"}});
    });
    route("POST", "/auth/oauth/link",
          [this](const RecordedRequest&, Json&) { return ok(tokens(nextId("acc"))); });
    route("DELETE", "/auth/account", [this](const RecordedRequest&, Json&) {
        // The lock covers both the write and the answer that reads the date back. The next sign-in
        // finds this record in sessionTokens() and reports the same date.
        std::lock_guard lock(security->mutex);
        // The account may be restored for seven days, as the delete dialog tells.
        security->deletion = {{"status", "pending"},
                              {"requested_at", now()},
                              {"scheduled_for", isoTime(clockNow() + kDeletionGraceSeconds)}};
        return ok({{"status", "pending"}, {"scheduled_for", security->deletion["scheduled_for"]}});
    });
    route("POST", "/auth/account/data-export", [this](const RecordedRequest&, Json& db) {
        const std::string id = randomToken("export");
        // The export is ready at once, with no pending stage. A second export replaces this
        // record, while the first archive stays in exports under its own id.
        db["data_export"] = {{"status", "ready"},
                             {"export_id", id},
                             {"requested_at", now()},
                             {"expires_at", isoTime(clockNow() + 7 * 86400)}};
        // The archive as the service packs it: the profile and the lists the
        // account holds, one JSON file each.
        Json profile;
        {
            // Held just long enough to copy the profile, so packing the archive does not block the
            // settings routes.
            std::lock_guard lock(settings->mutex);
            profile = settings->profile;
        }
        exports[id] = exportArchive(db, profile);
        return ok(db["data_export"]);
    });
    route("GET", "/auth/account/data-export/status", [](const RecordedRequest&, Json& db) {
        return ok(db.value("data_export", Json{{"status", "none"}}));
    });
    // The download redirects to the archive's own address, as the service
    // hands out a signed storage link.
    route("GET", "/auth/account/data-export/download", [this](const RecordedRequest&, Json& db) {
        const Json status = db.value("data_export", Json::object());
        // An account without an export has no status, reads as empty here and gets the 404.
        if (status.value("status", "") != "ready") {
            return refusal(404, "export_not_ready", "No export is ready to download");
        }
        const std::string url = origin + "/files/exports/" + status.value("export_id", "") + ".zip";
        ScriptedResponse answer = ScriptedResponse::json(302, {{"download_url", url}});
        // The address is in the body as well as in the header, for clients that read it without
        // following the redirect.
        answer.headers.emplace_back("Location", url);
        return answer;
    });
    service.onHandler("GET", "/files/exports/:id", [this](const RecordedRequest& r) {
        // Registered on the service directly, this handler takes the mutex itself before it reads
        // exports.
        std::lock_guard lock(mutex);
        std::string id = r.path.substr(r.path.rfind('/') + 1);
        // The archives are stored without the extension: "abc.zip" is looked up as "abc". A name
        // without a dot is kept whole.
        id = id.substr(0, id.find('.'));
        const auto it = exports.find(id);
        if (it == exports.end()) {
            return refusal(404, "export_not_found", "Not found");
        }
        return ScriptedResponse::file(it->second, "application/zip");
    });
}

void StandInAccount::Impl::installProfile() {
    {
        std::lock_guard lock(settings->mutex);
        settings->profile = db["profile"];
    }
    settings->install(service);
    // The profile's other writes go into the same record.
    // The uploaded picture is served at an address of its own, new with
    // every upload so that no cache shows the old one.
    route("POST", "/me/profile/avatar", [this](const RecordedRequest& r, Json&) {
        // A missing part and an empty one are both refused, so no empty picture is stored.
        const auto file = r.fileParts.find("file");
        if (file == r.fileParts.end() || file->second.empty()) {
            return refusal(400, "invalid_request", "The picture is sent as the form field \"file\"");
        }
        // The name ends in ".png" whatever was uploaded; the download route goes by the content
        // instead.
        const std::string name = randomToken("avatar") + ".png";
        avatars[name] = file->second;
        std::lock_guard lock(settings->mutex);
        settings->profile["avatar_url"] = origin + "/files/avatars/" + name;
        return ok({{"avatar_url", settings->profile["avatar_url"]}});
    });
    route("DELETE", "/me/profile/avatar", [this](const RecordedRequest&, Json&) {
        std::lock_guard lock(settings->mutex);
        // Only the address leaves the profile; the stored picture stays reachable under it.
        // Erasing a key that is absent does nothing.
        settings->profile.erase("avatar_url");
        return ok();
    });
    service.onHandler("GET", "/files/avatars/:id", [this](const RecordedRequest& r) {
        std::lock_guard lock(mutex);
        // The key includes the extension here, unlike the exports above.
        const auto it = avatars.find(r.path.substr(r.path.rfind('/') + 1));
        if (it == avatars.end()) {
            return refusal(404, "not_found", "Not found");
        }
        // Looks at the first four bytes, 0x89 and "PNG"; a picture that starts otherwise is served
        // as JPEG.
        const bool png = it->second.rfind("\x89PNG", 0) == 0;
        return ScriptedResponse::file(it->second, png ? "image/png" : "image/jpeg");
    });
    route("GET", "/me/workflows/readiness", [this](const RecordedRequest&, Json& db) {
        // Answered at the current time: a reading is only good for a while.
        Json numbers = Json::array();
        for (const Json& n : db["numbers"]["registered_numbers"]) {
            // Read under either spelling the numbers list has had.
            const std::string phone = n.value("phone_e164", n.value("number", ""));
            // The older key is the fallback, and a number with neither counts as not purchased.
            const bool purchased = n.value("is_purchased_did", n.value("purchased", false));
            const bool verified = n.value("outbound_status", "") == "verified";
            // Either sign is enough: a release date or the status itself.
            const bool releasing = n.contains("release_at") || n.value("status", "") == "releasing";
            // The two kinds of readiness are independent. A purchased, verified number with a
            // release date is caller_ready but not did_ready.
            Json entry = {{"phone", phone},
                          {"label", n.value("label", "")},
                          {"purchased", purchased},
                          {"caller_ready", verified},
                          {"did_ready", purchased && !releasing}};
            // The reason explains a purchased number that cannot be used; one that was not
            // purchased is simply not did_ready.
            if (purchased && releasing) {
                entry["reason"] = "number_releasing";
            }
            numbers.push_back(entry);
        }
        const Json& wallet = db["subscriptions"]["billing_wallet"];
        // Every workflow the service runs, each eligible and available: the
        // sample account has a plan, credits, a rented number and a caller id.
        Json eligibility = Json::object();
        Json availability = Json::object();
        for (const char* service : {"receptionist", "job_call", "ai_live", "recording", "pstn_outbound",
                                    "sms", "ai_text", "number_provision"}) {
            eligibility[service] = {{"eligible", true}, {"reason", ""}};
            availability[service] = true;
        }
        // The countries where numbers can be rented, as the number search offers them.
        Json countries = Json::array();
        for (const Json& c : db.value("number_countries", Json::array())) {
            // Entries of another shape are left out rather than failing the whole reading. The
            // object check has to precede value(), which throws on other types.
            if (c.is_object() && c.value("code", Json()).is_string()) {
                countries.push_back(jsonMember(c, "code"));
            }
        }
        // Dated as a real service dates its answers: the client ages the
        // reading on the service's clock, not its own.
        const std::time_t at = clockNow();
        ScriptedResponse answer = ok({{"user_id", "u1"},
                                      {"checked_at", isoTime(at)},
                                      {"available_credits", jsonMember(wallet, "available_credits")},
                                      {"reserved_credits", jsonMember(wallet, "reserved_credits")},
                                      {"did_capacity", db["numbers"].value("did_limit", 0)},
                                      {"numbers", numbers},
                                      {"service_eligibility", eligibility},
                                      {"service_availability", availability},
                                      {"number_countries", countries}});
        // The header and checked_at come from the same reading of the clock, so the two cannot
        // differ by a second.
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
            // Matches the access tokens that tokens() is given under the "acc" prefix. A request
            // without the header reads as empty and is not authorized.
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
        integrations->now = [this] { return static_cast<std::int64_t>(clockNow()); };
        integrations->catalog = db["tool_catalog"];
        integrations->newServerId = [] { return randomToken("srv"); };
    }
    integrations->install(service);
    voice->install(service);
    // This install joins the account's devices under its own id, and is
    // the current one from then on.
    route("PUT", "/me/device", [this](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        // A body that is not an object and one without the key both end up empty and are refused
        // below.
        const std::string id = body.is_object() ? body.value("device_id", "") : "";
        if (id.empty()) {
            return refusal(400, "invalid_request", "device_id is required");
        }
        db["client_device"] = id;
        std::lock_guard lock(security->mutex);
        // The pointer leads into security->devices, so the lock has to last until the final write
        // through it.
        Json* device = findBy(security->devices, "device_id", id);
        if (!device) {
            for (Json& d : security->devices) {
                d["is_current"] = false;
            }
            security->devices.push_back({{"device_id", id},
                                         {"device_name", "This computer"},
                                         {"device_muted", false},
                                         {"registered_at", now()}});
            // Taken after push_back(), which may move the elements and would leave an earlier
            // pointer dangling.
            device = &security->devices.back();
        }
        (*device)["platform"] = body.value("platform", "windows");
        (*device)["active"] = true;
        (*device)["is_current"] = true;
        (*device)["last_login"] = now();
        // Only keys that were sent are written, so a shorter request keeps the values stored
        // before.
        for (const char* key : {"app_locale", "os_locale", "push_env"}) {
            if (body.contains(key)) {
                (*device)[key] = jsonMember(body, key);
            }
        }
        return ok({{"device_id", id}, {"registered", true}});
    });
    route("PUT", "/me/device/tokens", [](const RecordedRequest&, Json&) { return ok({{"ok", true}}); });
    route("GET", "/me/device/meeting-audio", [](const RecordedRequest&, Json& db) {
        return ok({{"include_computer_audio", db.value("meeting_audio", true)}});
    });
    route("PATCH", "/me/device/meeting-audio", [](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        // An explicit choice wins over what is stored, while the "if_unset" key counts only as
        // long as nothing is. On a fresh account, if_unset false stores false; a later if_unset
        // true changes nothing; an explicit true then stores true. An empty body on a fresh
        // account stores true.
        if (body.contains("include_computer_audio")) {
            db["meeting_audio"] = jsonMember(body, "include_computer_audio");
        } else if (!db.contains("meeting_audio")) {
            db["meeting_audio"] = body.value("include_computer_audio_if_unset", true);
        }
        return ok({{"include_computer_audio", db["meeting_audio"]}});
    });
    route("POST", "/me/devices/check-space", [this](const RecordedRequest&, Json&) {
        std::lock_guard lock(security->mutex);
        int active = 0;
        for (const Json& d : security->devices) {
            // A device without the flag counts as inactive. With two active devices there is
            // space, and with three there is none.
            active += d.value("active", false) ? 1 : 0;
        }
        return ok({{"has_space", active < 3}, {"device_limit", 3}, {"active_count", active}});
    });
    // This device may show every notification; a text's preview is the
    // message the service holds under that id, and a ring gets a receipt.
    route("GET", "/me/notification-delivery", [](const RecordedRequest& r, Json& db) {
        Json out = {{"allowed", true}};
        if (r.queryValue("channel").value_or("") == "in_app_call") {
            out["presentation_receipt"] = randomToken("receipt");
        }
        const std::string message = r.queryValue("message_id").value_or("");
        if (r.queryValue("kind").value_or("") == "sms_received" && !message.empty()) {
            const Json preview = db["sms_previews"].value(message, Json());
            // A text message whose id the service does not hold is not to be shown. One sent
            // without an id skips this check and is allowed without a preview.
            if (!preview.is_object()) {
                return ok({{"allowed", false}});
            }
            out["sms_preview"] = preview;
        }
        return ok(out);
    });
    // The daily code's secret is the one the device made and sent; the
    // device computes the code from it. A custom password stands in for the
    // code until it expires.
    const auto dailyStatus = [this](Json& db) {
        Json& d = db["daily_code"];
        Json out = {{"has_secret", d.value("has_secret", false)}};
        // The secret takes precedence: a ready-made code is reported only while no secret has been
        // set.
        if (d.contains("secret")) {
            out["secret"] = d["secret"];
        } else if (d.contains("daily_code")) {
            out["daily_code"] = d["daily_code"];
        }
        const bool custom = d.value("has_custom_password", false);
        out["has_custom_password"] = custom;
        if (custom) {
            const int days = d.value("expiration_days", 0);
            out["expiration_days"] = days;
            const long long setAt = d.value("custom_password_set_at", 0LL);
            // Zero days means no expiry: such a password gets no expiry date and is reported as
            // not expired.
            if (days > 0) {
                // Widened before multiplying, so a large number of days does not overflow an int.
                // 30 days add 2592000 seconds.
                const long long expires = setAt + static_cast<long long>(days) * 86400;
                out["custom_password_expires_at"] = isoTime(static_cast<std::time_t>(expires));
                // At the very second of expiry the password already counts as expired.
                out["custom_password_expired"] = expires <= clockNow();
            } else {
                out["custom_password_expired"] = false;
            }
        }
        return out;
    };
    // The handlers hold copies of dailyStatus, a local that is gone once installSettings()
    // returns.
    route("GET", "/me/daily-code",
          [dailyStatus](const RecordedRequest&, Json& db) { return ok(dailyStatus(db)); });
    route("POST", "/me/daily-code", [dailyStatus](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        const std::string secret = body.is_object() ? body.value("secret", "") : "";
        // A secret of 15 characters is refused and one of 16 is taken; a missing one has length 0.
        if (secret.size() < 16) {
            return refusal(400, "invalid_secret", "The secret is missing or too short");
        }
        db["daily_code"]["has_secret"] = true;
        db["daily_code"]["secret"] = secret;
        // The sample's ready-made code no longer applies once the device computes codes from its
        // own secret.
        db["daily_code"].erase("daily_code");
        return ok(dailyStatus(db));
    });
    route("POST", "/me/custom-password", [this, dailyStatus](const RecordedRequest& r, Json& db) {
        const Json body = r.json();
        const std::string password = body.is_object() ? body.value("password", "") : "";
        // A missing expiry means 30 days. A body that is not an object gives null, which the
        // integer check below refuses.
        const Json days = body.is_object() ? body.value("expiration_days", Json(30)) : Json();
        // The type is checked before get<int>(), which would throw on a text. Zero is allowed and
        // means no expiry.
        if (password.size() < 4 || !days.is_number_integer() || days.get<int>() < 0) {
            return refusal(400, "invalid_request", "A password and its expiry in days are required");
        }
        db["daily_code"]["has_custom_password"] = true;
        db["daily_code"]["expiration_days"] = days;
        // Only the flag, the days and this time are kept, not the password's text. The time comes
        // from the account's clock, the one dailyStatus compares with.
        db["daily_code"]["custom_password_set_at"] = static_cast<long long>(clockNow());
        return ok(dailyStatus(db));
    });
    route("DELETE", "/me/custom-password", [dailyStatus](const RecordedRequest&, Json& db) {
        // Removes exactly what the POST route stored and leaves the secret alone, so the status
        // goes back to the daily code. Without a custom password the erasures do nothing.
        for (const char* key : {"has_custom_password", "expiration_days", "custom_password_set_at"}) {
            db["daily_code"].erase(key);
        }
        return ok(dailyStatus(db));
    });
}

} // namespace velquin::fake
