/*
 * Follows the client version from its computation at start to the wire: first the stored value is
 * compared with one built from the same inputs, then a forgot-password request to a fake service
 * must carry it as a header.
 */
#include "main/client_version_start.h"

#include "core/api/client_version.h"
#include "core/auth/auth_service.h"
#include "core/config/env.h"
#include "core/providers/app_providers.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/test_support.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

TEST(ClientVersionStartTest, ARequestAfterStartCarriesThePackagesVersion) {
    // The value is static and outlives a test, so it is cleared here, lest an earlier one hide a
    // start that sets nothing, and cleared again at the end.
    ClientVersion::set(std::nullopt);
    computeClientVersionAtStart();
    const std::optional<QString> expected = clientVersionHeaderValue(Env::appVersion(), Env::buildNumber());
    ASSERT_TRUE(expected.has_value()) << "the package version is a dotted triple";
    EXPECT_EQ(ClientVersion::value(), expected);

    fake::FakeService service;
    service.on("POST", "/api/v1/auth/forgot-password", fake::ScriptedResponse::json(200, Json::object()));
    ProviderContainer container{
        {apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
         preferencesProvider.overrideWithValue(std::make_shared<InMemoryPreferences>()),
         secureStorageProvider.overrideWithValue(std::make_shared<InMemorySecureStorage>())}};
    testing::run(container.read(authServiceProvider)->forgotPassword(QStringLiteral("me@example.com")));
    const auto sent = service.requests("POST", "/api/v1/auth/forgot-password");
    // Fatal on purpose: sent[0] may be read only if a request was recorded.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("X-Velquin-Client-Version"), expected->toStdString());
    ClientVersion::set(std::nullopt);
}

} // namespace
} // namespace velquin
