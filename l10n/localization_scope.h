#pragma once

#include "l10n/app_localizations.h"

class QWidget;

namespace velquin {

// Makes the widget a localisation scope: AppLocalizations::of on it or on any
// widget below it answers this catalogue, until a nearer scope says otherwise.
void installLocalizationScope(QWidget* scope, const AppLocalizations& catalogue);

// The catalogue of the nearest scope above the widget, or English while the
// widget is under none yet (a block built before it was placed).
AppLocalizations localizationsOrEnglish(const QWidget* place);

} // namespace velquin
