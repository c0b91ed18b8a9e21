// The stand-in service as a program, to try the client by hand.
//   velquin-fake-service [--port N] [--routes routes.json]
// routes.json: [{"method": "GET", "path": "/api/v1/me/profile", "status": 200, "body": {...}}, ...]
// tools/fake_service/receptionist_routes.json scripts the receptionist pages (list, editor,
// activation with a 200 and a 402 quote, templates and cloning, recording opt-outs).
// tools/fake_service/actions_routes.json scripts the actions page (feed, categories,
// jobs, ticks, bulk moves and deletes).
// tools/fake_service/contacts_routes.json scripts the contact book (a download, an add, an
// edit, an edit refused as a version conflict and a delete).
// tools/fake_service/tool_server_routes.json scripts the tool-server catalogue, a connect with
// setup fields and one with a browser sign-in, and the assistant's tool choice.
// --security serves the account-security routes with state (second factor,
// passkeys, devices, password and e-mail change, deletion status); routes
// from the file replace them.
// --integrations serves the profile with its changes, the integration sign-in
// (the code ABCDEFGHJKLMNPQR completes it), settings and calendars, API keys,
// OAuth grants, reminders and tool servers, with state.
// --print-jobs-routes writes the job answers of the tests as a routes file
// (tools/fake_service/jobs_routes.json is its output).
#include "tools/fake_service/fake_service.h"
#include "tools/testing/integrations_stand_in.h"
#include "tools/testing/job_fixtures.h"
#include "tools/testing/security_stand_in.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {
volatile std::sig_atomic_t g_stop = 0;
}

int main(int argc, char** argv) {
    std::string routesFile;
    bool security = false;
    bool integrations = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--routes" && i + 1 < argc) {
            routesFile = argv[++i];
        } else if (arg == "--security") {
            security = true;
        } else if (arg == "--integrations") {
            integrations = true;
        } else if (arg == "--print-jobs-routes") {
            std::cout << velquin::testing::job_fixtures::routes().dump(2) << std::endl;
            return 0;
        } else if (arg == "--help") {
            std::cout << "usage: velquin-fake-service [--routes routes.json] [--security] [--integrations] "
                         "[--print-jobs-routes]\n";
            return 0;
        }
    }
    // Declared first: the server's handlers use it until the server stops.
    velquin::testing::SecurityStandIn standIn;
    velquin::testing::SettingsStandIn settings;
    velquin::testing::IntegrationsStandIn integrationsStandIn(settings);
    velquin::fake::FakeService service;
    if (security) {
        standIn.install(service);
    }
    // After the security routes: its handler of the unmatched paths wins.
    if (integrations) {
        settings.install(service);
        integrationsStandIn.install(service);
    }
    if (!routesFile.empty()) {
        std::ifstream in(routesFile);
        const auto routes = nlohmann::json::parse(in, nullptr, false);
        if (!routes.is_array()) {
            std::cerr << "routes file is not a JSON array\n";
            return 2;
        }
        for (const auto& r : routes) {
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
