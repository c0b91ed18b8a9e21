// The stand-in service as a program, to try the client by hand.
//   velquin-fake-service [--port N] [--routes routes.json]
// routes.json: [{"method": "GET", "path": "/api/v1/me/profile", "status": 200, "body": {...}}, ...]
// A route with "text" in place of "body" answers that text as it stands, typed by its
// "content_type" ("text/plain" when absent).
// tools/fake_service/receptionist_routes.json scripts the receptionist pages (list, editor,
// activation with a 200 and a 402 quote, templates and cloning, recording opt-outs).
// tools/fake_service/actions_routes.json scripts the actions page (feed, categories,
// jobs, ticks, bulk moves and deletes).
// tools/fake_service/plans_routes.json scripts the plan tab (a free account, the plans with a
// first-offer price, number plans, packs and rates, and one checkout answer for all of them).
// tools/fake_service/contacts_routes.json scripts the contact book (a download, an add, an
// edit, an edit refused as a version conflict and a delete).
// tools/fake_service/tool_server_routes.json scripts the tool-server catalogue, a connect with
// setup fields and one with a browser sign-in, and the assistant's tool choice.
// --security serves the account-security routes with state (second factor,
// passkeys, devices, password and e-mail change, deletion status); routes
// from the file replace them.
// --integrations serves the profile with its changes, the integration sign-in
// (the code ABCDEFGHJKLMNPQR completes it), settings and calendars, API keys,
// OAuth grants, reminders and tool servers, with state: two tool servers
// (Calendar signed in, Deals waiting for its sign-in) whose tools the
// assistant's tool picker offers, and the assistant's choice (all of Calendar's).
// --sms serves the text-message routes with state (two conversations, a
// priced quote, sends accepted and their results delivered); it answers the
// paths no other route matches, so it does not go with --security or --integrations.
// --voice serves a sign-in of user u1, the profile with its changes, the AI
// model catalogue, the voice sample and the voicemail greetings with state
// (a generate charges once per key; "/me/voicemail/requests/<id>" answers
// its state; the greetings are short WAVs under ".mp3" names).
// --jobs serves the job answers of the tests, the list filtered by its "status" query;
// --print-jobs-routes writes the job answers of the tests as a routes file
// (tools/fake_service/jobs_routes.json is its output).
#include "tools/fake_service/fake_service.h"
#include "tools/testing/integrations_stand_in.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/security_stand_in.h"
#include "tools/testing/sms_stand_in.h"
#include "tools/testing/voice_stand_in.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {
volatile std::sig_atomic_t g_stop = 0;
}

int main(int argc, char** argv) {
    std::string routesFile;
    int port = 0;
    bool security = false;
    bool integrations = false;
    bool sms = false;
    bool voice = false;
    bool jobs = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--routes" && i + 1 < argc) {
            routesFile = argv[++i];
        } else if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--security") {
            security = true;
        } else if (arg == "--integrations") {
            integrations = true;
        } else if (arg == "--sms") {
            sms = true;
        } else if (arg == "--voice") {
            voice = true;
        } else if (arg == "--jobs") {
            jobs = true;
        } else if (arg == "--print-jobs-routes") {
            std::cout << velquin::testing::job_fixtures::routes().dump(2) << std::endl;
            return 0;
        } else if (arg == "--help") {
            std::cout << "usage: velquin-fake-service [--port N] [--routes routes.json] [--security] "
                         "[--integrations] "
                         "[--sms] [--voice] "
                         "[--jobs] [--print-jobs-routes]\n";
            return 0;
        }
    }
    // Declared first: the server's handlers use it until the server stops.
    velquin::testing::SecurityStandIn standIn;
    velquin::testing::SettingsStandIn settings;
    velquin::testing::IntegrationsStandIn integrationsStandIn(settings);
    velquin::testing::SmsStandIn smsStandIn;
    velquin::testing::VoiceStandIn voiceStandIn(settings);
    velquin::fake::FakeService service(port);
    if (service.port() <= 0) {
        std::cerr << "cannot listen on port " << port << "\n";
        return 2;
    }
    if (security) {
        standIn.install(service);
    }
    // After the security routes: its handler of the unmatched paths wins.
    if (integrations) {
        integrationsStandIn.mcpServers = nlohmann::json::parse(R"([
          {"ServerId": "srv-cal", "Name": "Calendar", "AuthMode": "oauth_bearer", "CatalogId": "calendar",
           "OAuth": {"access_token": "granted"},
           "LastDiscoveredTools": [
             {"Name": "list_events", "Description": "Lists events; use find_slot to offer times."},
             {"Name": "find_slot", "Description": "Finds a free slot"}]},
          {"ServerId": "srv-deals", "Name": "Deals", "AuthMode": "oauth_bearer", "CatalogId": "deals",
           "LastDiscoveredTools": [{"Name": "lookup_deal", "Description": "Looks up a deal"}]}
        ])");
        integrationsStandIn.assistantTools =
            nlohmann::json::parse(R"([{"server_id": "srv-cal", "enabled_tool_names": ["*"]}])");
        settings.install(service);
        integrationsStandIn.install(service);
    }
    if (voice) {
        if (!integrations) {
            settings.install(service);
        }
        voiceStandIn.install(service);
        service.on("POST", "/api/v1/auth/signin",
                   velquin::fake::ScriptedResponse::json(200, {{"access_token", "acc-1"},
                                                               {"refresh_token", "ref-1"},
                                                               {"user_id", "u1"},
                                                               {"expires_in", 900},
                                                               {"scope", "full"}}));
        service.on("GET", "/api/v1/me/subscriptions",
                   velquin::fake::ScriptedResponse::json(200, {{"plan", "free"}}));
    }
    if (sms) {
        using S = velquin::testing::SmsStandIn;
        smsStandIn.setConversations(nlohmann::json::array({{{"phone", "+15550100123"},
                                                            {"last_message", "See you at 5"},
                                                            {"last_message_at", "2026-03-02T09:00:00Z"},
                                                            {"unread_count", 1}},
                                                           {{"phone", "+15550100456"},
                                                            {"last_message", "Thanks!"},
                                                            {"last_message_at", "2026-03-01T18:00:00Z"}}}));
        smsStandIn.setThread(
            "+15550100123",
            {S::message("m1", "+15550100123", "outbound", "Are we still on?", "2026-03-02T08:55:00Z"),
             S::message("m2", "+15550100123", "inbound", "See you at 5", "2026-03-02T09:00:00Z")});
        smsStandIn.setThread(
            "+15550100456", {S::message("m3", "+15550100456", "inbound", "Thanks!", "2026-03-01T18:00:00Z")});
        smsStandIn.install(service);
    }
    if (jobs) {
        velquin::testing::job_fixtures::serveJobs(service);
    }
    if (!routesFile.empty()) {
        std::ifstream in(routesFile);
        const auto routes = nlohmann::json::parse(in, nullptr, false);
        if (!routes.is_array()) {
            std::cerr << "routes file is not a JSON array\n";
            return 2;
        }
        for (const auto& r : routes) {
            if (r.contains("text")) {
                auto text = velquin::fake::ScriptedResponse::text(r.value("status", 200),
                                                                  r["text"].get<std::string>());
                text.contentType = r.value("content_type", text.contentType);
                service.on(r.value("method", "GET"), r.value("path", "/"), std::move(text));
                continue;
            }
            service.on(r.value("method", "GET"), r.value("path", "/"),
                       velquin::fake::ScriptedResponse::json(r.value("status", 200),
                                                             r.value("body", nlohmann::json())));
        }
    }
    std::cout << service.apiBase() << std::endl;
    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 0;
}
