#pragma once

namespace velquin {

// Binds the data export screen to "/legal/data-export".
void registerDataExportScreens();

} // namespace velquin
