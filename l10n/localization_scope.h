#pragma once

#include "l10n/app_localizations.h"

class QWidget;

namespace velquin {

// Makes the widget a localisation scope: AppLocalizations::of on it or on any
// widget below it answers this catalogue, until a nearer scope says otherwise.
void installLocalizationScope(QWidget* scope, const AppLocalizations& catalogue);

} // namespace velquin
