#pragma once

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
        std::vector<ProviderOverride> overrides{
            apiUrlSettingProvider.overrideWithValue(QString::fromStdString(service.apiBase())),
            preferencesProvider.overrideWithValue(prefs),
            secureStorageProvider.overrideWithValue(secure),
        };
        for (auto& o : extra) {
            overrides.push_back(std::move(o));
        }
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }
};

} // namespace velquin::testing
