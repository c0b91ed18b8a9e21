#pragma once

// The module's side of the host services: serves the host's channels through
// the ChannelRegistry and keeps the services for the window manager, the
// deep links and the font reload of the module.

#include "main/app_entry.h"

#include <QString>
#include <QStringList>

namespace velquin {

class HostBridge {
public:
    static HostBridge& instance();

    // Remembers the services (null forgets them) and registers a handler in
    // the ChannelRegistry for every channel the host serves.
    void attach(const VelquinHostServices* services);

    const VelquinHostServices* services() const { return services_; }
    // Who serves a native service here; ABSENT for a name the host did not register.
    VelquinPluginSource pluginSource(const QString& name) const;

private:
    const VelquinHostServices* services_ = nullptr;
    QStringList channels_;
};

} // namespace velquin
