#pragma once

// A themed window with a router view (ModalFixture) over the stand-in
// service, with a signed-in session in memory and the app's container
// pointing at the service: where sheets that call the service are tested.

#include "core/auth/auth_tokens.h"
#include "core/providers/app_providers.h"
#include "core/providers/provider_container.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"
#include "core/utils/clock.h"
#include "core/widgets/modal_test_fixture.h"
#include "tools/fake_service/fake_service.h"
#include "tools/testing/service_test.h"

#include <memory>
#include <vector>

namespace velquin::testing {

class SignedInModalFixture : public ModalFixture {
protected:
    void SetUp() override {
        ModalFixture::SetUp();
        secure->values.insert(auth_keys::token, QStringLiteral("tok-1"));
        secure->values.insert(auth_keys::refreshToken, QStringLiteral("refresh-1"));
        secure->values.insert(auth_keys::userId, QStringLiteral("u1"));
        prefs->setValue(auth_keys::tokenVersion, 1);
    }
    void TearDown() override {
        ModalFixture::TearDown();
        setAppContainer(nullptr);
    }
    // The app's container; extra overrides come after the standard three.
    void createContainer(std::vector<ProviderOverride> extra = {}) {
        container = serviceContainer(service, prefs, secure, std::move(extra));
        setAppContainer(container.get());
    }

    fake::FakeService service;
    std::shared_ptr<InMemoryPreferences> prefs = std::make_shared<InMemoryPreferences>();
    std::shared_ptr<InMemorySecureStorage> secure = std::make_shared<InMemorySecureStorage>();
    ManualClock clock;
    ScopedClockOverride useClock{clock};
    std::unique_ptr<ProviderContainer> container;
};

} // namespace velquin::testing
