#pragma once

// The integrations side of the stand-in service, with state: the browser
// sign-in of Google, Microsoft and Notion (auth, completion, settings,
// disconnect) written into the profile of a SettingsStandIn, the calendar
// lists with their switches, API keys with the guarded scope edit, OAuth
// grants, reminders, the tool servers with their catalogue, the tools they
// offer and the assistant's choice of them, and the sign-in page every
// browser sign-in opens, at the service's own address.

#include "tools/fake_service/fake_service.h"
#include "tools/fake_service/stand_in_sign_in_page.h"
#include "tools/testing/json_member.h"
#include "tools/testing/settings_stand_in.h"

#include <QByteArray>
#include <openssl/rand.h>

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace velquin::testing {

// The public fields serve both as the test's controls and as the service's stored data. Handlers
// read them at request time, so a change made between two requests shows in the next answer.
class IntegrationsStandIn {
public:
    // Only the reference is kept here; no route exists until install runs.
    explicit IntegrationsStandIn(SettingsStandIn& settings) : settings_(settings) {}

    // Guards the fields below while requests are served. Handlers that also touch the profile take
    // settings_.mutex together with it. The now, newServerId and beforeKeyList hooks are called
    // with this mutex held, and it is not recursive, so a hook must not lock it again.
    std::mutex mutex;
    // Answers of GET "/me/<provider>/auth" by provider ("google", "outlook", "notion").
    std::map<std::string, nlohmann::json> authAnswers;
    // The code the completion accepts; the provider follows from the state.
    std::string acceptedCode = "ABCDEFGHJKLMNPQR";
    // The provider a browser sign-in's state belongs to, or "mcp:<server id>"
    // for a tool server's own sign-in.
    std::map<std::string, std::string> stateOwners;
    // The service's own address, where its sign-in page is (set by install).
    std::string origin;
    // The tool server catalogue ("categories", "providers") and the ids of
    // the servers connected from it.
    nlohmann::json catalog = {{"categories", nlohmann::json::array()},
                              {"providers", nlohmann::json::array()}};
    // Replaceable so that a test can have predictable ids. The default gives "srv-" and 16
    // hexadecimal digits, two for each of the 8 bytes.
    std::function<std::string()> newServerId = [] { return "srv-" + randomHex(8); };
    // What a disconnect took away, by provider: the account's label and its
    // calendars, back once the same provider is connected again.
    std::map<std::string, nlohmann::json> disconnected;
    // Codes given out by the stand-in's own sign-in page, by state: the
    // completion takes them as well as acceptedCode.
    std::map<std::string, std::string> issuedCodes;
    // The tool servers' keys by server id, never answered back.
    std::map<std::string, std::string> serverTokens;
    // Seconds since 1970 for the times it writes; the real clock unless set.
    std::function<std::int64_t()> now = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    // Held or refused settings writes and calendar changes.
    bool holdSettings = false;
    // A status other than 200 is answered with an error and leaves the profile as it was.
    int settingsStatus = 200;
    // Works like settingsStatus for the calendar switches: anything but 200 is answered as an
    // error and changes no calendar.
    int calendarPatchStatus = 200;
    // Marks the answer as stalled after the change has been made, so the stored calendar is
    // already switched while the answer is held.
    bool holdCalendarPatches = false;
    // Entries are found by "id" and carry their switch in "sync_enabled". A disconnect moves the
    // list into disconnected and leaves an empty array here.
    nlohmann::json googleCalendars = nlohmann::json::array();
    nlohmann::json outlookCalendars = nlohmann::json::array();
    // Deleting a key sets "revoked_at" on its entry and keeps it in the list. The entries made
    // here hold only the first characters of the secret.
    nlohmann::json keys = nlohmann::json::array();
    // Grants are matched by "client_id" when one is deleted.
    nlohmann::json grants = nlohmann::json::array();
    // Reminders are deleted by "reminder_id" and filtered by "event_id".
    nlohmann::json reminders = nlohmann::json::array();
    // Stored with capitalised member names such as "ServerId" and "LastDiscoveredTools". The tool
    // routes translate these to lower-case names, while the server routes answer the stored
    // objects as they are.
    nlohmann::json mcpServers = nlohmann::json::array();
    // The assistant's saved tool choice ("mcp_server_selections").
    nlohmann::json assistantTools = nlohmann::json::array();
    // Refusals of the next key writes, in order: {status, code}.
    std::vector<std::pair<int, std::string>> keyPatchRefusals;
    // 200 means that creation is allowed, and the successful answer itself is a 201. Any other
    // value is sent back with keyCreateCode, and no key is made.
    int keyCreateStatus = 200;
    std::string keyCreateCode;
    // Counts the keys created and numbers their secrets; a refused creation does not advance it.
    int issued = 0;
    // Runs before a key list is answered (another device changing a key).
    std::function<void(nlohmann::json&)> beforeKeyList;

    // Adding 1000 keeps the number at four digits for n from 0 to 8999, so those secrets have
    // equal length. The first key created has n = 1 and gets 1001.
    static std::string secretFor(int n) { return "vq_live_SECRET" + std::to_string(1000 + n) + "xyz"; }

    // Two tool servers: Calendar signed in, Deals waiting for its browser
    // sign-in; and the assistant's choice of them (all of Calendar's tools).
    static nlohmann::json sampleServers() {
        // Both servers use OAuth, but only Calendar has a non-empty access token. toolCatalogue
        // therefore reports it as "connected" and Deals as "reconnect".
        return nlohmann::json::parse(R"([
          {"ServerId": "srv-cal", "Name": "Calendar", "AuthMode": "oauth_bearer", "CatalogId": "calendar",
           "OAuth": {"access_token": "granted"},
           "LastDiscoveredTools": [
             {"Name": "list_events", "Description": "Lists events; use find_slot to offer times."},
             {"Name": "find_slot", "Description": "Finds a free slot"}]},
          {"ServerId": "srv-deals", "Name": "Deals", "AuthMode": "oauth_bearer", "CatalogId": "deals",
           "LastDiscoveredTools": [{"Name": "lookup_deal", "Description": "Looks up a deal"}]}
        ])");
    }
    static nlohmann::json sampleAssistantTools() {
        // The "*" is stored and answered as it stands; it is not expanded into tool names here.
        return nlohmann::json::parse(R"([{"server_id": "srv-cal", "enabled_tool_names": ["*"]}])");
    }

    // The sign-in page's address for one issued state.
    std::string signInAddress(const std::string& state) const {
        // Needs origin, so it gives a full address only after install. The states from newState
        // use the URL-safe alphabet and can go into the query without escaping.
        return origin + fake::kSignInPagePath + "?state=" + state;
    }
    // A tool server's browser sign-in, with a state of its own. Under the lock.
    nlohmann::json beginServerSignIn(const std::string& serverId) {
        // The "mcp:" prefix tells the completion that a tool server, not a provider, is signing
        // in. Starting again adds another state and leaves earlier ones usable, since a state is
        // removed only when it is completed or denied.
        const std::string state = newState();
        stateOwners[state] = "mcp:" + serverId;
        return {{"authorize_url", signInAddress(state)}, {"state", state}};
    }

    // Call this before the service takes requests: origin is written without the lock, and the
    // sign-in addresses are built from it. The lambdas capture this, and the provider loops
    // capture the name by value because the loop variable is gone by the time a request arrives.
    void install(fake::FakeService& service) {
        using fake::RecordedRequest;
        using fake::ScriptedResponse;
        using nlohmann::json;
        origin = service.origin();
        for (const std::string provider : {"google", "outlook", "notion"}) {
            service.onHandler("GET", "/api/v1/me/" + provider + "/auth",
                              [this, provider](const RecordedRequest&) {
                                  std::lock_guard lock(mutex);
                                  json answer;
                                  // A preset answer takes the place of a generated one and is
                                  // repeated for each request, including its state.
                                  if (authAnswers.count(provider)) {
                                      answer = authAnswers[provider];
                                  } else {
                                      // Each sign-in has a state of its own.
                                      const std::string state = newState();
                                      answer = {{"auth_url", signInAddress(state)}, {"state", state}};
                                  }
                                  // This covers preset answers too, so a state chosen by a test
                                  // can be completed later. An answer without a string state
                                  // records no owner, and its sign-in cannot be finished.
                                  if (answer.contains("state") && answer["state"].is_string()) {
                                      stateOwners[answer["state"].get<std::string>()] = provider;
                                  }
                                  return ScriptedResponse::json(200, answer);
                              });
            service.onHandler("POST", "/api/v1/me/" + provider + "/disconnect",
                              [this, provider](const RecordedRequest&) {
                                  // disconnect edits both this object and the profile. Taking the
                                  // two mutexes in one scoped_lock avoids a deadlock with a
                                  // handler that takes the same pair.
                                  std::scoped_lock lock(mutex, settings_.mutex);
                                  disconnect(provider);
                                  return ScriptedResponse::json(200, {{"ok", true}});
                              });
            service.onHandler(
                "PUT", "/api/v1/me/" + provider + "/settings", [this, provider](const RecordedRequest& r) {
                    std::scoped_lock lock(mutex, settings_.mutex);
                    ScriptedResponse answer = ScriptedResponse::json(settingsStatus, {{"ok", true}});
                    if (settingsStatus != 200) {
                        answer = ScriptedResponse::json(settingsStatus, {{"error", "Not saved"}});
                    } else {
                        const json body = r.json();
                        // The object test sits in the loop condition, so a body of another type
                        // writes nothing and is still answered with 200.
                        for (auto it = body.begin(); body.is_object() && it != body.end(); ++it) {
                            // Some keys get a prefix on the way into the profile:
                            // "mail_read_enabled" sent for outlook is stored as
                            // "outlook_mail_read_enabled".
                            settings_.profile[profileKey(provider, it.key())] = it.value();
                        }
                    }
                    // Set after the profile has been written, so a held answer belongs to a change
                    // that has already taken effect.
                    answer.stall = holdSettings;
                    return answer;
                });
        }
        service.onHandler("POST", "/api/v1/me/integrations/oauth/complete", [this](const RecordedRequest& r) {
            const json body = r.json();
            // Both locks are needed because connect may write the profile, while the codes and
            // states belong to this object.
            std::scoped_lock lock(mutex, settings_.mutex);
            const std::string state = body.value("state", std::string());
            const std::string code = body.value("code", std::string());
            const auto issued = issuedCodes.find(state);
            // acceptedCode works for any state that has an owner, whereas a code from the sign-in
            // page works only for the state it was issued to.
            const bool known =
                code == acceptedCode || (issued != issuedCodes.end() && issued->second == code);
            // A right code is not enough: the state must still have an owner. An unknown, denied
            // or already completed state gets the same 400.
            if (!known || !stateOwners.count(state)) {
                return ScriptedResponse::json(400, {{"error", "That code didn’t work"}});
            }
            // The owner is copied before its entry is erased. Erasing makes the state good for one
            // completion, so sending the same request again is refused.
            const std::string owner = stateOwners[state];
            stateOwners.erase(state);
            issuedCodes.erase(state);
            if (owner.rfind("mcp:", 0) == 0) {
                // A tool server signed in: it holds a grant and its tools show.
                for (json& server : mcpServers) {
                    // substr(4) drops the "mcp:" prefix, turning "mcp:srv-cal" into "srv-cal". If
                    // that server has been removed in the meantime, no entry matches and the
                    // answer is still 200.
                    if (server.value("ServerId", std::string()) != owner.substr(4)) {
                        continue;
                    }
                    // Starts from the stored object so that scopes and client settings survive the
                    // sign-in. The expiry, one hour ahead, is what toolCatalogue later accepts as
                    // proof of a grant.
                    json oauth = server.value("OAuth", json::object());
                    oauth["access_token_expires_at"] = isoTime(now() + 3600);
                    server["OAuth"] = oauth;
                    // Tools that are already listed stay; the single placeholder tool is added
                    // only when the list is empty.
                    if (server.value("LastDiscoveredTools", json::array()).empty()) {
                        server["LastDiscoveredTools"] =
                            json::array({{{"Name", "lookup"}, {"Description", "Looks things up"}}});
                    }
                }
                return ScriptedResponse::json(200, {{"ok", true}});
            }
            connect(owner);
            return ScriptedResponse::json(200, {{"ok", true}});
        });
        // Only these two providers have calendar lists; notion is left out here and in
        // calendarsOf.
        for (const std::string provider : {"google", "outlook"}) {
            service.onHandler(
                "GET", "/api/v1/me/" + provider + "/calendars", [this, provider](const RecordedRequest&) {
                    std::lock_guard lock(mutex);
                    return ScriptedResponse::json(
                        200, {{"calendars", provider == "google" ? googleCalendars : outlookCalendars}});
                });
        }
        // These routes share byId, which tells them apart again by method and path prefix.
        for (const char* path : {"/api/v1/me/google/calendars/:id", "/api/v1/me/outlook/calendars/:id",
                                 "/api/v1/auth/api-keys/:id"}) {
            service.onHandler("PATCH", path, [this](const RecordedRequest& r) { return byId(r); });
        }
        for (const char* path :
             {"/api/v1/auth/api-keys/:id", "/api/v1/auth/oauth-grants/:id", "/api/v1/me/reminders/:id"}) {
            service.onHandler("DELETE", path, [this](const RecordedRequest& r) { return byId(r); });
        }
        service.onHandler("GET", "/api/v1/auth/api-keys", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            // Runs before the list is copied into the answer, and its edits stay in keys. A scope
            // edit that still expects the old scopes then meets the 409 in byId.
            if (beforeKeyList) {
                beforeKeyList(keys);
            }
            return ScriptedResponse::json(200, {{"keys", keys}});
        });
        service.onHandler("POST", "/api/v1/auth/api-keys", [this](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            // Tested before anything is generated, so a refusal neither adds a key nor uses up a
            // number.
            if (keyCreateStatus != 200) {
                return ScriptedResponse::json(keyCreateStatus,
                                              {{"code", keyCreateCode}, {"error", "Refused"}});
            }
            const json body = r.json();
            ++issued;
            // Ids and secrets never come round again, not even after a reset.
            const std::string id = "key-" + randomHex(8);
            const std::string secret = secretFor(issued);
            // The prefix is the first 8 characters of the secret, which are the same for each key
            // made here.
            json key = {{"id", id},
                        {"prefix", secret.substr(0, 8)},
                        {"name", body.value("name", std::string())},
                        {"scopes", body.value("scopes", json::array())},
                        {"conditional_scope_edit", true},
                        {"created_at", isoTime(now())}};
            // The lifetime is in days: 30 days add 30 * 86400 = 2592000 seconds. When the member
            // is missing or not an integer, the key gets no "expires_at".
            if (body.contains("expires_in_days") && jsonMember(body, "expires_in_days").is_number_integer()) {
                key["expires_at"] =
                    isoTime(now() + jsonMember(body, "expires_in_days").get<std::int64_t>() * 86400);
            }
            // The key is stored before the secret is added to the answer's copy. The creation
            // answer is thus the one place that gives the whole secret; later lists show the
            // prefix.
            keys.push_back(key);
            json answer = key;
            answer["key"] = secret;
            return ScriptedResponse::json(201, answer);
        });
        service.onHandler("GET", "/api/v1/auth/oauth-grants", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            return ScriptedResponse::json(200, {{"grants", grants}});
        });
        service.onHandler("GET", "/api/v1/me/reminders", [this](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            // "?event_id=" narrows the list to one event's reminders.
            const std::optional<std::string> event = r.queryValue("event_id");
            json out = json::array();
            for (const json& m : reminders) {
                // Without the query value each reminder passes. With it the ids must be equal, and
                // a reminder that has no "event_id" counts as having an empty one.
                if (!event || m.value("event_id", std::string()) == *event) {
                    out.push_back(m);
                }
            }
            return ScriptedResponse::json(200, {{"reminders", out}});
        });
        installToolServers(service);
        installSignInPage(service);
        service.onHandler("GET", "/api/v1/me/mcp-servers", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            return ScriptedResponse::json(200, {{"servers", mcpServers}});
        });
        service.onHandler("GET", "/api/v1/me/mcp-tools", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            return ScriptedResponse::json(200, toolCatalogue());
        });
        service.onHandler("GET", "/api/v1/me/assistant/mcp-tools", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            return ScriptedResponse::json(200, {{"mcp_server_selections", assistantTools}});
        });
        service.onHandler("PUT", "/api/v1/me/assistant/mcp-tools", [this](const RecordedRequest& r) {
            const json body = r.json();
            // The order matters: the member is looked up only once the body is known to be an
            // object that contains it. A refused body leaves the saved choice untouched.
            if (!body.is_object() || !body.contains("mcp_server_selections") ||
                !jsonMember(body, "mcp_server_selections").is_array()) {
                return ScriptedResponse::json(400, {{"error", "mcp_server_selections must be a list"}});
            }
            std::lock_guard lock(mutex);
            // The new list replaces the old one as a whole; nothing is merged, and the server ids
            // are not checked against mcpServers.
            assistantTools = jsonMember(body, "mcp_server_selections");
            return ScriptedResponse::json(200, {{"mcp_server_selections", assistantTools}});
        });
    }

private:
    static fake::ScriptedResponse refused(int status, const std::string& code, const std::string& error) {
        return fake::ScriptedResponse::json(status, {{"code", code}, {"error", error}});
    }
    // Under the lock.
    nlohmann::json* server(const std::string& id) {
        // Returns a pointer into mcpServers, so it is valid only until that array changes and only
        // while the lock is held. Null means that no entry has this id.
        for (nlohmann::json& s : mcpServers) {
            // Reading the member as JSON lets a missing or non-string id simply compare unequal,
            // where converting it to a string would throw.
            if (s.is_object() && s.value("ServerId", nlohmann::json()) == id) {
                return &s;
            }
        }
        return nullptr;
    }
    static std::string pathTail(const std::string& path, const std::string& prefix) {
        // rfind with position 0 is a starts-with test. A path with another prefix gives an empty
        // string, which callers then treat as an id.
        return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : std::string();
    }

    // A tool server route: a body of the wrong shape is the service's 400.
    static fake::Handler guarded(fake::Handler handler) {
        // The handler is moved into the returned lambda, which owns it from then on. Only JSON
        // exceptions become a 400 carrying the library's message; other exceptions pass through. A
        // lock_guard inside the handler is released as the exception leaves it.
        return [handler = std::move(handler)](const fake::RecordedRequest& r) {
            try {
                return handler(r);
            } catch (const nlohmann::json::exception& e) {
                return refused(400, "invalid_request", e.what());
            }
        };
    }
    // The id of a route's path "/api/v1/me/<area>/<id>[/...]".
    static std::string pathId(const std::string& path, const std::string& prefix) {
        const std::string tail = pathTail(path, prefix);
        // Cuts at the next slash, so "srv-cal/oauth/start" gives "srv-cal". Without a slash, find
        // returns npos and the whole tail is kept.
        return tail.substr(0, tail.find('/'));
    }
    // A server added or changed from the add sheet: "Name", "URL",
    // "AuthMode", "Enabled", "BearerToken" and "OAuth" as the sheet sends them.
    // Under the lock.
    void applyServer(nlohmann::json& server, const nlohmann::json& body) {
        using nlohmann::json;
        // Only members present in the body are copied, so a partial edit keeps the rest. This has
        // to come before mode is read below, since the new "AuthMode" decides what happens to the
        // grant and the token.
        for (const char* key : {"Name", "URL", "AuthMode", "Enabled"}) {
            if (body.contains(key)) {
                server[key] = jsonMember(body, key);
            }
        }
        const std::string id = server.value("ServerId", "");
        const std::string mode = server.value("AuthMode", "none");
        // The token goes into serverTokens and not into the server object, because that object is
        // sent back to the client as it is.
        if (body.contains("BearerToken") && jsonMember(body, "BearerToken").is_string()) {
            serverTokens[id] = jsonMember(body, "BearerToken").get<std::string>();
        }
        if (mode == "oauth_bearer" && body.contains("OAuth") && jsonMember(body, "OAuth").is_object()) {
            const json& sent = jsonMember(body, "OAuth");
            // Merges four named settings into the stored object. An access token or expiry already
            // there survives the edit, and other members sent under "OAuth" are ignored.
            json kept = server.value("OAuth", json::object());
            for (const char* key : {"authorization_url", "token_url", "client_id", "scopes"}) {
                if (sent.contains(key)) {
                    kept[key] = jsonMember(sent, key);
                }
            }
            server["OAuth"] = kept;
        } else if (mode != "oauth_bearer") {
            // Leaving OAuth drops the grant with its settings, so a later switch back needs a new
            // sign-in. An OAuth server whose body has no "OAuth" object keeps what it had.
            server.erase("OAuth");
        }
        // Runs after the token was stored above, so a token sent together with mode "none" is
        // dropped again, as is an old one left from a key mode.
        if (mode != "static_bearer" && mode != "custom_header") {
            serverTokens.erase(id);
        }
        server["UpdatedAt"] = isoTime(now());
    }

    // The catalogue and connecting from it; a server added, changed,
    // removed, its tools, its scopes and its own browser sign-in.
    void installToolServers(fake::FakeService& service) {
        using fake::RecordedRequest;
        using fake::ScriptedResponse;
        using nlohmann::json;
        service.onHandler("GET", "/api/v1/me/mcp-catalog", [this](const RecordedRequest&) {
            std::lock_guard lock(mutex);
            return ScriptedResponse::json(200, catalog);
        });
        service.onHandler(
            "POST", "/api/v1/me/mcp-catalog/:id/connect", guarded([this](const RecordedRequest& r) {
                const std::string catalogId = pathId(r.path, "/api/v1/me/mcp-catalog/");
                const json body = r.json();
                std::lock_guard lock(mutex);
                // A named copy, because entry points into it and must stay valid until the handler
                // is done.
                const json providers = catalog.value("providers", json::array());
                const json* entry = nullptr;
                for (const json& p : providers) {
                    // The loop does not stop at a match, so with duplicate ids the last entry is
                    // used.
                    if (p.is_object() && p.value("id", json()) == catalogId) {
                        entry = &p;
                    }
                }
                // An entry without "available" counts as available. Unknown and unavailable
                // entries get the same 404.
                if (!entry || !entry->value("available", true)) {
                    return refused(404, "catalog_entry_not_found", "This integration can't be connected");
                }
                // The shape and the key are checked before an id is drawn or a server stored, so a
                // refused request leaves nothing behind.
                if (!body.is_object() ||
                    (body.contains("bearer_token") && !jsonMember(body, "bearer_token").is_string()) ||
                    (body.contains("scopes") && !jsonMember(body, "scopes").is_array())) {
                    return refused(400, "invalid_request", "Not a connect request");
                }
                const std::string mode = entry->value("auth_mode", "none");
                const bool oauth = mode == "oauth_bearer";
                const std::string token = body.value("bearer_token", "");
                // Both key modes need a non-empty token; a missing one reads as empty and is
                // refused the same way.
                if ((mode == "static_bearer" || mode == "custom_header") && token.empty()) {
                    return refused(400, "bearer_token_required", "An API key is required");
                }
                const std::string id = newServerId();
                const std::string at = isoTime(now());
                json added = {
                    {"ServerId", id},
                    {"Name", entry->value("name", catalogId)},
                    {"URL", "https://mcp.example.com/" + catalogId},
                    {"CatalogId", catalogId},
                    {"AuthMode", mode},
                    {"Enabled", true},
                    {"CreatedAt", at},
                    {"UpdatedAt", at},
                    // Tools show once the server can be reached: at once with a
                    // key, after the sign-in for OAuth.
                    {"LastDiscoveredTools",
                     oauth ? json::array()
                           : json::array({{{"Name", "lookup"}, {"Description", "Looks things up"}}})}};
                // An OAuth server gets this object even without scopes in the request, holding an
                // empty list. It has no token or expiry, so the catalogue asks for a reconnect
                // until the sign-in completes.
                if (body.contains("scopes") || oauth) {
                    added["OAuth"] = {{"scopes", body.value("scopes", json::array())}};
                }
                if (body.contains("inputs") && jsonMember(body, "inputs").is_object()) {
                    added["Inputs"] = jsonMember(body, "inputs");
                }
                if (!token.empty()) {
                    // Kept by the service only; a server is never answered with its token.
                    serverTokens[id] = token;
                }
                mcpServers.push_back(added);
                if (!oauth) {
                    return ScriptedResponse::json(200, {{"server_id", id}, {"requires_oauth", false}});
                }
                // The server is already stored at this point, so the page can look up its name by
                // id. The client gets the address and state together with the new id.
                json answer = beginServerSignIn(id);
                answer["server_id"] = id;
                answer["requires_oauth"] = true;
                return ScriptedResponse::json(200, answer);
            }));
        service.onHandler("GET", "/api/v1/me/mcp-servers/:id", [this](const RecordedRequest& r) {
            std::lock_guard lock(mutex);
            const json* s = server(pathTail(r.path, "/api/v1/me/mcp-servers/"));
            return s ? ScriptedResponse::json(200, *s)
                     : refused(404, "server_not_found", "Tool server not found");
        });
        service.onHandler("POST", "/api/v1/me/mcp-servers/:id/oauth/start", [this](const RecordedRequest& r) {
            const std::string id = pathId(r.path, "/api/v1/me/mcp-servers/");
            std::lock_guard lock(mutex);
            const json* s = server(id);
            if (!s) {
                return refused(404, "server_not_found", "Tool server not found");
            }
            // A missing "AuthMode" reads as null, which differs from the string and is refused as
            // well.
            if (s->value("AuthMode", json()) != "oauth_bearer") {
                return refused(400, "oauth_not_used", "This server does not sign in with OAuth");
            }
            return ScriptedResponse::json(200, beginServerSignIn(id));
        });
        service.onHandler("POST", "/api/v1/me/mcp-servers", guarded([this](const RecordedRequest& r) {
                              const json body = r.json();
                              // A missing URL reads as an empty string, so both cases get this
                              // 400.
                              if (!body.is_object() || body.value("URL", "").empty()) {
                                  return refused(400, "invalid_request", "A tool server needs a URL");
                              }
                              std::lock_guard lock(mutex);
                              json added = {{"ServerId", newServerId()},
                                            {"CreatedAt", isoTime(now())},
                                            {"LastDiscoveredTools", json::array()}};
                              // Works on the local object first: if a member has the wrong type
                              // and throws, guarded answers 400 and no server is added.
                              applyServer(added, body);
                              // Without OAuth the placeholder tool shows at once; an OAuth server
                              // keeps its empty list until the completion route fills it.
                              if (added.value("AuthMode", "none") != "oauth_bearer") {
                                  added["LastDiscoveredTools"] =
                                      json::array({{{"Name", "lookup"}, {"Description", "Looks things up"}}});
                              }
                              mcpServers.push_back(added);
                              return ScriptedResponse::json(201, added);
                          }));
        service.onHandler("PUT", "/api/v1/me/mcp-servers/:id", guarded([this](const RecordedRequest& r) {
                              const json body = r.json();
                              std::lock_guard lock(mutex);
                              json* s = server(pathId(r.path, "/api/v1/me/mcp-servers/"));
                              if (!s) {
                                  return refused(404, "server_not_found", "Tool server not found");
                              }
                              // A body that is not an object is treated as empty: none of the
                              // named fields change, but "UpdatedAt" is still renewed.
                              applyServer(*s, body.is_object() ? body : json::object());
                              return ScriptedResponse::json(200, *s);
                          }));
        service.onHandler("DELETE", "/api/v1/me/mcp-servers/:id", [this](const RecordedRequest& r) {
            const std::string id = pathId(r.path, "/api/v1/me/mcp-servers/");
            std::lock_guard lock(mutex);
            json kept = json::array();
            for (const json& s : mcpServers) {
                // Entries that are not objects are kept, and an unknown id removes nothing yet
                // still gets 200. A sign-in state of the removed server may remain, but
                // signInSubject no longer finds its server and the page turns it away.
                if (!s.is_object() || s.value("ServerId", json()) != id) {
                    kept.push_back(s);
                }
            }
            mcpServers = kept;
            serverTokens.erase(id);
            return ScriptedResponse::json(200, json::object());
        });
        service.onHandler("GET", "/api/v1/me/mcp-servers/:id/tools",
                          guarded([this](const RecordedRequest& r) {
                              std::lock_guard lock(mutex);
                              const json* s = server(pathId(r.path, "/api/v1/me/mcp-servers/"));
                              if (!s) {
                                  return refused(404, "server_not_found", "Tool server not found");
                              }
                              json tools = json::array();
                              for (const json& t : s->value("LastDiscoveredTools", json::array())) {
                                  // Translates the stored "Name" and "Description" to the
                                  // lower-case members of this route; missing ones become empty
                                  // strings.
                                  tools.push_back({{"name", t.value("Name", "")},
                                                   {"description", t.value("Description", "")}});
                              }
                              return ScriptedResponse::json(200, {{"tools", tools}});
                          }));
        service.onHandler("PUT", "/api/v1/me/mcp-servers/:id/scopes",
                          guarded([this](const RecordedRequest& r) {
                              const json body = r.json();
                              if (!body.is_object() || !body.value("scopes", json()).is_array()) {
                                  return refused(400, "invalid_request", "scopes must be a list");
                              }
                              std::lock_guard lock(mutex);
                              json* s = server(pathId(r.path, "/api/v1/me/mcp-servers/"));
                              if (!s) {
                                  return refused(404, "server_not_found", "Tool server not found");
                              }
                              // Only the scopes are replaced. A token or expiry in the same object
                              // stays, so the server still counts as signed in.
                              json oauth = s->value("OAuth", json::object());
                              oauth["scopes"] = jsonMember(body, "scopes");
                              (*s)["OAuth"] = oauth;
                              (*s)["UpdatedAt"] = isoTime(now());
                              return ScriptedResponse::json(200, {{"scopes", jsonMember(body, "scopes")}});
                          }));
    }

    // The name of what a state signs in (a tool server, or a calendar and
    // notes provider), while its page has not been answered. Under the lock.
    std::optional<std::string> signInSubject(const std::string& state) {
        static const std::map<std::string, std::string> brands = {
            {"google", "Google"}, {"outlook", "Microsoft"}, {"notion", "Notion"}};
        const auto owner = stateOwners.find(state);
        // A state that already has a code is refused here although it still has an owner: its page
        // was answered with "allow" and now waits only for the completion.
        if (state.empty() || owner == stateOwners.end() || issuedCodes.count(state)) {
            return std::nullopt;
        }
        const std::string& who = owner->second;
        if (who.rfind("mcp:", 0) != 0) {
            const auto brand = brands.find(who);
            return brand == brands.end() ? std::nullopt : std::optional<std::string>(brand->second);
        }
        // The server may have been removed since its sign-in began; its state then has no subject.
        const nlohmann::json* s = server(who.substr(4));
        if (!s) {
            return std::nullopt;
        }
        const auto text = [s](const char* key) {
            return s->contains(key) && jsonMember(*s, key).is_string()
                       ? jsonMember(*s, key).get<std::string>()
                       : std::string();
        };
        // Falls back to the URL when the name is missing, empty or not a string.
        return text("Name").empty() ? text("URL") : text("Name");
    }
    // The profile's e-mail, which the page names as the one signing in.
    std::string signInAccount() {
        // Takes only the settings lock and gives it up on return. The caller runs this before
        // locking mutex, so the two are not nested.
        std::lock_guard lock(settings_.mutex);
        const nlohmann::json& profile = settings_.profile;
        return profile.is_object() && profile.contains("email") && jsonMember(profile, "email").is_string()
                   ? jsonMember(profile, "email").get<std::string>()
                   : std::string();
    }
    void installSignInPage(fake::FakeService& service) {
        using fake::RecordedRequest;
        service.onHandler("GET", fake::kSignInPagePath, [this](const RecordedRequest& r) {
            const std::string state = r.queryValue("state").value_or("");
            // Read before the lock below for the reason above: the account comes from the profile,
            // which the other mutex guards.
            const std::string account = signInAccount();
            std::lock_guard lock(mutex);
            const std::optional<std::string> subject = signInSubject(state);
            return subject ? fake::signInPrompt(*subject, account, state) : fake::signInNotValid();
        });
        service.onHandler("POST", fake::kSignInPagePath, [this](const RecordedRequest& r) {
            const std::string state = fake::signInFormField(r.body, "state");
            const std::string decision = fake::signInFormField(r.body, "decision");
            std::lock_guard lock(mutex);
            const std::optional<std::string> subject = signInSubject(state);
            // Any other decision is answered as not valid and leaves the state open, so the page
            // can still be answered properly.
            if (!subject || (decision != "allow" && decision != "deny")) {
                return fake::signInNotValid();
            }
            if (decision == "deny") {
                // Spent: the server keeps needing its sign-in, the provider stays disconnected.
                stateOwners.erase(state);
                return fake::signInRefused(*subject);
            }
            const std::string code = fake::signInCode();
            // The state keeps its owner because the completion needs it. The recorded code is what
            // stops the page from being answered twice.
            issuedCodes[state] = code;
            return fake::signInAllowed(*subject, code, state);
        });
    }

    // The tools of the connected servers, one account each; a browser
    // sign-in without a token asks for a reconnect. The limits are the
    // service's defaults.
    nlohmann::json toolCatalogue() const {
        using nlohmann::json;
        json accounts = json::array();
        for (const json& server : mcpServers) {
            // Reads a member as text and gives an empty string when it is missing or of another
            // type, so an incomplete server still gets an account entry.
            const auto field = [&server](const char* key) {
                return server.contains(key) && jsonMember(server, key).is_string()
                           ? jsonMember(server, key).get<std::string>()
                           : std::string();
            };
            json tools = json::array();
            if (server.contains("LastDiscoveredTools") &&
                jsonMember(server, "LastDiscoveredTools").is_array()) {
                for (const json& tool : jsonMember(server, "LastDiscoveredTools")) {
                    // Tools without a string name are skipped, while a missing description becomes
                    // empty.
                    if (tool.is_object() && tool.contains("Name") && jsonMember(tool, "Name").is_string()) {
                        tools.push_back({{"name", jsonMember(tool, "Name")},
                                         {"description", tool.value("Description", std::string())}});
                    }
                }
            }
            // Either sign counts: a non-empty access token, as in sampleServers, or an expiry
            // time, which is what the completion route writes.
            const bool signedIn =
                server.contains("OAuth") && jsonMember(server, "OAuth").is_object() &&
                (!jsonMember(server, "OAuth").value("access_token", std::string()).empty() ||
                 jsonMember(server, "OAuth").value("access_token_expires_at", json()).is_string());
            // Servers with another mode are reported as "connected" whether or not a key is stored
            // for them.
            const bool needsSignIn = field("AuthMode") == "oauth_bearer" && !signedIn;
            accounts.push_back({{"server_id", field("ServerId")},
                                {"name", field("Name")},
                                {"catalog_id", field("CatalogId")},
                                {"status", needsSignIn ? "reconnect" : "connected"},
                                {"tools", tools}});
        }
        return {{"accounts", accounts},
                {"limits",
                 {{"accounts", 32},
                  {"instruction_chars", 300},
                  {"instructions_total_chars", 4000},
                  {"tools_per_call", 256}}}};
    }

    static std::string randomHex(int bytes) {
        std::string raw(static_cast<size_t>(bytes), '\0');
        RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes);
        static const char* hex = "0123456789abcdef";
        std::string out;
        // The unsigned type matters: a byte of 128 or more in a signed char would give a negative
        // index. The high half comes first, so 0xAF becomes "af".
        for (unsigned char c : raw) {
            out += hex[c >> 4];
            out += hex[c & 15];
        }
        return out;
    }

    static std::string isoTime(std::int64_t at) {
        const std::time_t t = static_cast<std::time_t>(at);
        std::tm utc{};
        // Fills the caller's own struct, so concurrent calls share no buffer. The result is in
        // UTC: 86400 gives "1970-01-02T00:00:00Z".
        gmtime_r(&t, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return text;
    }

    // 32 random bytes in unpadded base64url: 43 characters.
    static std::string newState() {
        unsigned char raw[32] = {};
        RAND_bytes(raw, sizeof raw);
        // The size is passed explicitly because the random bytes may include zeros, which would
        // end a C string early.
        return QByteArray(reinterpret_cast<const char*>(raw), sizeof raw)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
            .toStdString();
    }
    static std::string connectedKey(const std::string& provider) { return provider + "_connected"; }
    // The profile's label of the provider's connected account.
    static std::string labelKey(const std::string& provider) {
        // Notion shows a workspace name; the others follow the pattern, so outlook gives
        // "outlook_email".
        return provider == "notion" ? "notion_workspace_name" : provider + "_email";
    }
    nlohmann::json* calendarsOf(const std::string& provider) {
        // Null for a provider without calendars, which connect and disconnect test before using
        // the result.
        return provider == "google" ? &googleCalendars : provider == "outlook" ? &outlookCalendars : nullptr;
    }

    // Under both locks. The account and its calendars go with the
    // connection; a new sign-in of the provider brings them back, valid.
    void disconnect(const std::string& provider) {
        using nlohmann::json;
        json& profile = settings_.profile;
        // Saved only while connected, so a second disconnect does not overwrite the remembered
        // account with an empty one.
        if (profile.value(connectedKey(provider), false)) {
            json kept = json::object();
            if (profile.contains(labelKey(provider))) {
                kept["label"] = profile[labelKey(provider)];
            }
            if (json* calendars = calendarsOf(provider)) {
                kept["calendars"] = *calendars;
                *calendars = json::array();
            }
            disconnected[provider] = kept;
        }
        // The flag is set to false rather than removed, while the label and the invalid mark are
        // erased.
        profile[connectedKey(provider)] = false;
        profile.erase(labelKey(provider));
        profile.erase(provider + "_auth_invalid");
    }
    void connect(const std::string& provider) {
        using nlohmann::json;
        json& profile = settings_.profile;
        // Needs both locks, like disconnect. On a first connection nothing is remembered, so only
        // these two flags change and no label or calendar appears.
        profile[connectedKey(provider)] = true;
        profile[provider + "_auth_invalid"] = false;
        const auto kept = disconnected.find(provider);
        if (kept == disconnected.end()) {
            return;
        }
        if (kept->second.contains("label")) {
            profile[labelKey(provider)] = kept->second["label"];
        }
        if (json* calendars = calendarsOf(provider); calendars && kept->second.contains("calendars")) {
            *calendars = kept->second["calendars"];
        }
        // Erased last, since the label and calendars above are copied out of this entry.
        disconnected.erase(kept);
    }
    // Where a setting sent under one key shows in the profile.
    static std::string profileKey(const std::string& provider, const std::string& sent) {
        // Only these outlook and notion settings are renamed; other keys go into the profile under
        // the name they were sent with.
        if (provider == "outlook" && (sent == "mail_read_enabled" || sent == "mail_send_enabled")) {
            return "outlook_" + sent;
        }
        if (provider == "notion" && (sent == "save_conversations_enabled" || sent == "read_enabled")) {
            return "notion_" + sent;
        }
        return sent;
    }

    // The routes with an id in the path.
    fake::ScriptedResponse byId(const fake::RecordedRequest& r) {
        using fake::ScriptedResponse;
        using nlohmann::json;
        std::lock_guard lock(mutex);
        const auto tail = [&](const std::string& prefix) -> std::optional<std::string> {
            // The size test rejects a path that ends right after the prefix, so an empty id
            // matches no branch and falls to the final 404.
            if (r.path.rfind(prefix, 0) == 0 && r.path.size() > prefix.size()) {
                return r.path.substr(prefix.size());
            }
            return std::nullopt;
        };
        if (r.method == "PATCH") {
            for (const std::string provider : {"google", "outlook"}) {
                if (auto id = tail("/api/v1/me/" + provider + "/calendars/")) {
                    ScriptedResponse answer =
                        calendarPatchStatus == 200
                            ? ScriptedResponse::json(200, {{"ok", true}})
                            : ScriptedResponse::json(calendarPatchStatus,
                                                     {{"error", "Calendar not changed"}});
                    if (calendarPatchStatus == 200) {
                        json& list = provider == "google" ? googleCalendars : outlookCalendars;
                        for (json& c : list) {
                            if (c.value("id", std::string()) == *id) {
                                // A missing "sync_enabled" switches the calendar off. An unknown
                                // id changes nothing and still gets the 200 prepared above.
                                c["sync_enabled"] = r.json().value("sync_enabled", false);
                            }
                        }
                    }
                    answer.stall = holdCalendarPatches;
                    return answer;
                }
            }
            if (auto id = tail("/api/v1/auth/api-keys/")) {
                if (!keyPatchRefusals.empty()) {
                    // Copied before the entry is erased. Each refusal serves one key edit and is
                    // used up before the key is looked up, so even an unknown id consumes it.
                    const auto [status, code] = keyPatchRefusals.front();
                    keyPatchRefusals.erase(keyPatchRefusals.begin());
                    return ScriptedResponse::json(status, {{"code", code}, {"error", "Refused"}});
                }
                const json edit = r.json().value("scope_edit", json::object());
                for (json& k : keys) {
                    if (k.value("id", std::string()) == *id) {
                        // The edit applies only if the scopes the client last saw are still
                        // stored. With ["a", "b"] stored, an expected ["a"] gives 409, as does a
                        // different order. A missing "expected" is null and equals no list.
                        if (k.value("scopes", json::array()) != edit.value("expected", json())) {
                            return ScriptedResponse::json(
                                409, {{"code", "api_key_changed"}, {"error", "Changed"}});
                        }
                        k["scopes"] = edit.value("scopes", json::array());
                        return ScriptedResponse::json(200, k);
                    }
                }
                return ScriptedResponse::json(404, {{"error", "No such key"}});
            }
        }
        if (r.method == "DELETE") {
            if (auto id = tail("/api/v1/auth/api-keys/")) {
                for (json& k : keys) {
                    if (k.value("id", std::string()) == *id) {
                        // The key stays listed with the time of its revocation; deleting it again
                        // renews that time, and an unknown id is answered with 200 too.
                        k["revoked_at"] = isoTime(now());
                    }
                }
                return ScriptedResponse::json(200, {{"ok", true}});
            }
            if (auto id = tail("/api/v1/auth/oauth-grants/")) {
                json kept = json::array();
                for (const json& g : grants) {
                    // Removes each grant of this client, so several grants under one "client_id"
                    // go together.
                    if (g.value("client_id", std::string()) != *id) {
                        kept.push_back(g);
                    }
                }
                grants = kept;
                return ScriptedResponse::json(200, {{"ok", true}});
            }
            if (auto id = tail("/api/v1/me/reminders/")) {
                json kept = json::array();
                for (const json& m : reminders) {
                    if (m.value("reminder_id", std::string()) != *id) {
                        kept.push_back(m);
                    }
                }
                reminders = kept;
                return ScriptedResponse::json(200, {{"ok", true}});
            }
        }
        return ScriptedResponse::json(404, {{"error", "Not found"}});
    }

    SettingsStandIn& settings_;
};

} // namespace velquin::testing
