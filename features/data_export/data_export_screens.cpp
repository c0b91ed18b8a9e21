/*
 * Binds the export page's route to a builder that makes a new screen on every call.
 */
#include "features/data_export/data_export_screens.h"

#include "core/router/route_table.h"
#include "features/data_export/data_export_screen.h"

namespace velquin {

void registerDataExportScreens() {
    bindRouteBuilder(QStringLiteral("/legal/data-export"),
                     [](const RouteState&) { return new DataExportScreen; });
}

} // namespace velquin
