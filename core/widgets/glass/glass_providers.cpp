/*
 * Chooses between native and drawn glass. Two future providers report availability, two derived
 * providers reduce those results to plain booleans, and the functions at the end read the booleans
 * for widgets.
 */
#include "core/widgets/glass/glass_providers.h"

#include "core/providers/app_providers.h"

namespace velquin {

const FutureProvider<bool> liquidGlassAvailableProvider(QStringLiteral("liquidGlassAvailableProvider"),
                                                        [](Ref&) -> QCoro::Task<bool> { co_return false; });

const FutureProvider<bool> macLiquidGlassAvailableProvider(QStringLiteral("macLiquidGlassAvailableProvider"),
                                                           [](Ref&) -> QCoro::Task<bool> {
                                                               co_return false;
                                                           });

const Provider<bool> useNativeGlassProvider(QStringLiteral("useNativeGlassProvider"), [](Ref& ref) {
    const AsyncValue<bool>& available = ref.watch(liquidGlassAvailableProvider);
    // Loading, failure and a missing value all collapse to false, so callers need not handle a
    // pending state.
    return available.hasData() && available.value.value_or(false);
});

const Provider<bool>
    useNativeGlassSurfaceProvider(QStringLiteral("useNativeGlassSurfaceProvider"), [](Ref& ref) {
        // Returning early means the second availability is watched only while the first selection
        // is false.
        if (ref.watch(useNativeGlassProvider)) {
            return true;
        }
        const AsyncValue<bool>& available = ref.watch(macLiquidGlassAvailableProvider);
        return available.hasData() && available.value.value_or(false);
    });

bool useNativeGlass(const QWidget*) {
    // Without a container the answer is false, so this can be called before one exists; the widget
    // argument is not used.
    ProviderContainer* c = appContainer();
    return c && c->read(useNativeGlassProvider);
}

bool useNativeGlassSurface(const QWidget*) {
    ProviderContainer* c = appContainer();
    return c && c->read(useNativeGlassSurfaceProvider);
}

} // namespace velquin
