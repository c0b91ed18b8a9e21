#pragma once

#include "core/shared/actions_filter.h"
#include "features/dashboard/actions_rows.h"

#include <QString>

#include <exception>

namespace velquin {

class AppLocalizations;

// What the parts of the actions page share.
namespace actions_screen_parts {

// A failure that is the service refusing the session.
bool isUnauthorized(std::exception_ptr error);
char16_t modeIcon(ActionsViewMode mode);
QString modeLabel(const AppLocalizations& t, ActionsViewMode mode);
// How many of a filter's criteria are set.
int filterCriteria(const ActionsFilter& f);

} // namespace actions_screen_parts

} // namespace velquin
