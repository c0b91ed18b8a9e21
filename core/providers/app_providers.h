#pragma once

#include "core/providers/provider_container.h"
#include "core/storage/preferences.h"
#include "core/storage/secure_storage.h"

#include <memory>

namespace velquin {

// The application's one container; set by start-up (and by tests).
ProviderContainer* appContainer();
void setAppContainer(ProviderContainer* container);

// The API URL setting (origin followed by "/api/v1"); tests point it at the stand-in service.
extern const Provider<QString> apiUrlSettingProvider;
extern const Provider<std::shared_ptr<PreferencesStore>> preferencesProvider;
extern const Provider<std::shared_ptr<SecureStorage>> secureStorageProvider;

} // namespace velquin
