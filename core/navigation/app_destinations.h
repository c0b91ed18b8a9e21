#pragma once

// The places the go-to search finds: a fixed table of the application's
// screens and workflows with their localised names, where each lives, and
// the route that opens it.

#include "core/models/velquin_capability.h"

#include <QString>

#include <vector>

namespace velquin {

class AppLocalizations;

struct AppDestination {
    QString label;    // the name shown and searched
    QString location; // where it lives ("Settings › Security")
    QString path;     // the route, with its query when it has one
    bool operator==(const AppDestination& other) const = default;
};

// The capability's display name ("AI receptionist", "Outgoing AI calls", "SMS").
QString firstRunCapabilityName(const AppLocalizations& catalogue, VelquinCapability capability);

// The 39 destinations in their fixed order, built anew on each call.
std::vector<AppDestination> appDestinations(const AppLocalizations& catalogue);

// The destinations whose label contains the query (trimmed, any case), in
// table order; a blank query matches all.
std::vector<AppDestination> matchDestinations(const std::vector<AppDestination>& destinations,
                                              const QString& query);

// How a chosen path is opened: the scaffold's destinations and their tabs
// replace the location; every other screen is pushed so Back returns.
enum class DestinationOpening { go, push };
DestinationOpening destinationOpeningFor(const QString& path);

} // namespace velquin
