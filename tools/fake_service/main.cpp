// The stand-in service as a program, to try the client by hand.
//   velquin-fake-service [--port N] [--control-port N] [--contacts N]
//       serves the sample account (tools/fake_service/stand_in_account.h): sign in
//       with the e-mail and password it prints. Its control listens on the control
//       port (tools/fake_service/stand_in_control_server.h), on loopback only.
//   velquin-fake-service --routes routes.json [--account]
//       serves only the routes of the file, or the account with the file's routes
//       in place of its own.
// routes.json: [{"method": "GET", "path": "/api/v1/me/profile", "status": 200, "body": {...}}, ...]
// A route with "text" in place of "body" answers that text as it stands, typed by its
// "content_type" ("text/plain" when absent).
// The page scripts tools/fake_service/*_routes.json are such files (receptionist
// pages, actions, the plan tab, contacts, tool servers); the account draws on them.
// One area alone, with state, as the area's tests use it (they go together):
// --security (second factor, passkeys, devices, password and e-mail change,
// deletion status), --integrations (the profile, browser sign-ins with the code
// ABCDEFGHJKLMNPQR or on the stand-in's own sign-in page, calendars, API keys,
// grants, reminders, tool servers and their catalogue),
// --sms (conversations, a priced quote, sends and their results), --voice (a
// sign-in of user u1, the AI models, the voice sample and voicemail greetings),
// --jobs (the job answers of the tests, the list filtered by "status");
// --print-jobs-routes writes those job answers as a routes file
// (tools/fake_service/jobs_routes.json is its output).
#include "tools/fake_service/fake_service.h"
#include "tools/fake_service/stand_in_account.h"
#include "tools/fake_service/stand_in_control_server.h"
#include "tools/fake_service/stand_in_far_end.h"
#include "tools/testing/integrations_stand_in.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/json_member.h"
#include "tools/testing/security_stand_in.h"
#include "tools/testing/sms_stand_in.h"
#include "tools/testing/voice_stand_in.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

using velquin::testing::jsonMember;

volatile std::sig_atomic_t g_stop = 0;

bool serveRoutesFile(velquin::fake::FakeService& service, const std::string& file) {
    std::ifstream in(file);
    const auto routes = nlohmann::json::parse(in, nullptr, false);
    if (!routes.is_array()) {
        std::cerr << "routes file is not a JSON array\n";
        return false;
    }
    for (const auto& r : routes) {
        if (r.contains("text")) {
            auto text = velquin::fake::ScriptedResponse::text(r.value("status", 200),
                                                              jsonMember(r, "text").get<std::string>());
            text.contentType = r.value("content_type", text.contentType);
            service.on(r.value("method", "GET"), r.value("path", "/"), std::move(text));
            continue;
        }
        service.on(
            r.value("method", "GET"), r.value("path", "/"),
            velquin::fake::ScriptedResponse::json(r.value("status", 200), r.value("body", nlohmann::json())));
    }
    return true;
}

// The single areas of the tests, as they were before the account.
void serveAreas(velquin::fake::FakeService& service, bool security, bool integrations, bool sms, bool voice,
                bool jobs) {
    // Kept for the program's life: the server's handlers use them until it stops.
    static velquin::testing::SecurityStandIn standIn;
    static velquin::testing::SettingsStandIn settings;
    static velquin::testing::IntegrationsStandIn integrationsStandIn(settings);
    static velquin::testing::SmsStandIn smsStandIn;
    static velquin::testing::VoiceStandIn voiceStandIn(settings);
    if (security) {
        standIn.install(service);
    }
    if (integrations) {
        integrationsStandIn.mcpServers = velquin::testing::IntegrationsStandIn::sampleServers();
        integrationsStandIn.assistantTools = velquin::testing::IntegrationsStandIn::sampleAssistantTools();
        integrationsStandIn.catalog = velquin::fake::StandInAccount::sampleToolCatalog();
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
}

} // namespace

int main(int argc, char** argv) {
    std::string routesFile;
    int port = 0;
    int controlPort = 0;
    int contacts = 2500;
    bool account = false;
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
        } else if (arg == "--control-port" && i + 1 < argc) {
            controlPort = std::atoi(argv[++i]);
        } else if (arg == "--contacts" && i + 1 < argc) {
            contacts = std::max(0, std::atoi(argv[++i]));
        } else if (arg == "--account") {
            account = true;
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
            std::cout
                << "usage: velquin-fake-service [--port N] [--control-port N] [--contacts N]\n"
                   "       velquin-fake-service --routes routes.json [--account]\n"
                   "       velquin-fake-service [--security] [--integrations] [--sms] [--voice] [--jobs]\n"
                   "       velquin-fake-service --print-jobs-routes\n"
                   "The account's control (on the control port, loopback only) pushes events\n"
                   "(POST /control/events), rings the client (/control/calls), scripts answers\n"
                   "(/control/answers), moves call tasks on (/control/tick) and the account's\n"
                   "clock (POST /control/clock {\"advance_seconds\": N}, up to a year: due\n"
                   "releases lapse, due plan changes apply, periods renew), and resets the\n"
                   "sample (/control/reset).\n";
            return 0;
        } else {
            std::cerr << "unknown argument " << arg << " (see --help)\n";
            return 2;
        }
    }
    const bool areas = security || integrations || sms || voice || jobs;
    account = account || (!areas && routesFile.empty());

    std::unique_ptr<velquin::fake::FakeService> service;
    try {
        service = std::make_unique<velquin::fake::FakeService>(port);
    } catch (const std::exception&) {
        std::cerr << "cannot listen on port " << port << "\n";
        return 2;
    }
    std::unique_ptr<velquin::fake::StandInAccount> sample;
    std::unique_ptr<velquin::fake::ControlServer> control;
    if (account) {
        velquin::fake::StandInAccount::Options options;
        options.contacts = contacts;
        options.farEnd = velquin::fake::gstCallFarEnds();
        sample = std::make_unique<velquin::fake::StandInAccount>(*service, options);
        try {
            control = std::make_unique<velquin::fake::ControlServer>(*sample, *service, controlPort);
        } catch (const std::exception&) {
            std::cerr << "cannot listen on control port " << controlPort << "\n";
            return 2;
        }
    }
    serveAreas(*service, security, integrations, sms, voice, jobs);
    if (!routesFile.empty() && !serveRoutesFile(*service, routesFile)) {
        return 2;
    }
    // The first line is the API base: scripts and benchmarks read it.
    std::cout << service->apiBase() << std::endl;
    if (sample) {
        std::cout << "sign in as " << velquin::fake::StandInAccount::kEmail << " with the password "
                  << velquin::fake::StandInAccount::kPassword << "\n"
                  << "control: " << control->origin() << "/control" << std::endl;
    }
    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    control.reset();
    sample.reset();
    return 0;
}
