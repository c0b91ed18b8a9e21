#pragma once

#include "core/shared/actions_filter.h"
#include "features/dashboard/actions_rows.h"

#include <QString>

namespace velquin {

class AppLocalizations;

// What the parts of the actions page share.
namespace actions_screen_parts {

char16_t modeIcon(ActionsViewMode mode);
QString modeLabel(const AppLocalizations& t, ActionsViewMode mode);
// How many of a filter's criteria are set.
int filterCriteria(const ActionsFilter& f);

} // namespace actions_screen_parts

} // namespace velquin
