#pragma once

// A signed-in session against the stand-in service with its profile and
// integration routes, the browser recorded: where the developer,
// integration, calendar and reminder pages are driven.

#include "core/server_kit/server_kit_parts.h"
#include "features/settings/integration_screens.h"
#include "features/settings/security_test_support.h"
#include "tools/testing/integrations_stand_in.h"

namespace velquin::testing {

inline const AppLocalizations& english() {
    static const AppLocalizations t = lookupAppLocalizations(AppLocale{});
    return t;
}

class IntegrationsTest : public SecurityScreenTest {
protected:
    SettingsStandIn settings;
    IntegrationsStandIn integrations{settings};
    std::vector<QUrl> opened;

    std::vector<ProviderOverride> extraOverrides() override {
        return {kitBrowserOpenerProvider.overrideWithValue(BrowserOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        }))};
    }
    void SetUp() override {
        SecurityScreenTest::SetUp();
        settings.install(service);
        integrations.install(service);
        registerIntegrationScreens();
    }
};

} // namespace velquin::testing
