/*
 * Keeps a process-wide pointer to one provider container and defines three providers for settings
 * and storage. Each builds its value when a container first reads it, and a container given an
 * override for one runs that instead.
 */
#include "core/providers/app_providers.h"

#include "core/config/env.h"

namespace velquin {

namespace {
// Not owned here, so it must not be used after that container ends.
ProviderContainer* g_container = nullptr;
}

ProviderContainer* appContainer() {
    return g_container;
}
void setAppContainer(ProviderContainer* container) {
    g_container = container;
}

const Provider<QString> apiUrlSettingProvider(QStringLiteral("apiUrlSettingProvider"),
                                              [](Ref&) { return Env::apiUrl(); });

const Provider<std::shared_ptr<PreferencesStore>>
    preferencesProvider(QStringLiteral("preferencesProvider"), [](Ref&) -> std::shared_ptr<PreferencesStore> {
        return std::make_shared<SettingsPreferences>();
    });

const Provider<std::shared_ptr<SecureStorage>> secureStorageProvider(
    QStringLiteral("secureStorageProvider"),
    [](Ref&) -> std::shared_ptr<SecureStorage> { return std::make_shared<KeychainSecureStorage>(); });

} // namespace velquin
