#pragma once

// Which rendering the glass components take. Native glass views exist only
// where the platform offers them; this desktop platform offers none, so
// every value here is false and the drawn forms are what the program shows.

#include "core/providers/provider_container.h"

class QWidget;

namespace velquin {

// Whether the platform offers native glass views (false here, at once).
extern const FutureProvider<bool> liquidGlassAvailableProvider;
// Whether the desktop platform offers native glass surfaces (false here).
extern const FutureProvider<bool> macLiquidGlassAvailableProvider;
// liquidGlassAvailableProvider's value; false while loading or failed.
extern const Provider<bool> useNativeGlassProvider;
// True with useNativeGlassProvider, else macLiquidGlassAvailableProvider's
// value (false while loading).
extern const Provider<bool> useNativeGlassSurfaceProvider;

// The two selections as seen from a widget: read from the program's
// container, false without one. Tab bars and buttons follow the first, the
// plain panel the second.
bool useNativeGlass(const QWidget* context);
bool useNativeGlassSurface(const QWidget* context);

} // namespace velquin
