#pragma once

#include "core/auth/auth_tokens.h"
#include "core/providers/app_providers.h"
#include "core/providers/provider_container.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "core/utils/clock.h"
#include "tools/fake_service/fake_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace velquin::testing {

// A container whose API URL points at the service, over in-memory stores;
// extra overrides come after the standard three.
inline std::unique_ptr<ProviderContainer> serviceContainer(const fake::FakeService& service,
                                                           std::shared_ptr<InMemoryPreferences> prefs,
                                                           std::shared_ptr<InMemorySecureStorage> secure,
                                                           std::vector<ProviderOverride> extra = {}) {
    std::vector<ProviderOverride> overrides{
        apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
        preferencesProvider.overrideWithValue(std::move(prefs)),
        secureStorageProvider.overrideWithValue(std::move(secure)),
    };
    for (auto& o : extra) {
        overrides.push_back(std::move(o));
    }
    return std::make_unique<ProviderContainer>(std::move(overrides));
}

// Consents to the current documents, as a signed-in profile carries them.
inline nlohmann::json currentConsents() {
    nlohmann::json consents = nlohmann::json::object();
    for (const char* id : {"terms_of_service", "privacy_policy", "eula", "ai_processing"}) {
        consents[id] = {{"version", "2026-05-16"}};
    }
    consents["age_18_plus"] = {{"version", "18"}};
    return consents;
}

// What most service tests stand on: the stand-in service, in-memory stores, a
// manual clock, and a container whose API URL points at the service.
class ServiceTest : public ::testing::Test {
protected:
    fake::FakeService service;
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    std::unique_ptr<ProviderContainer> container;

    // Extra overrides come after the standard three.
    void createContainer(std::vector<ProviderOverride> extra = {}) {
        container = serviceContainer(service, prefs, secure, std::move(extra));
    }

    // The session a sign-in of "u1" leaves in secure storage.
    void storeSession() {
        secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
    }

    // An account "u1" that signs in with any password, has accepted the
    // current documents and passed the first run, with nothing else yet.
    void scriptSignedInAccount() {
        using fake::ScriptedResponse;
        service.on("GET", "/api/v1/me/profile",
                   ScriptedResponse::json(200, {{"id", "u1"},
                                                {"user_id", "u1"},
                                                {"consents", currentConsents()},
                                                {"first_run_outcomes_version", 1}}));
        service.on("POST", "/api/v1/auth/signin",
                   ScriptedResponse::json(200, {{"access_token", "acc-1"},
                                                {"refresh_token", "ref-1"},
                                                {"user_id", "u1"},
                                                {"expires_in", 900},
                                                {"scope", "full"}}));
        service.on("GET", "/api/v1/me/ai-numbers",
                   ScriptedResponse::json(200, {{"numbers", nlohmann::json::array()}}));
        service.on("GET", "/api/v1/me/contacts",
                   ScriptedResponse::json(200, {{"contacts", nlohmann::json::array()}, {"version", 1}}));
    }
};

} // namespace velquin::testing
