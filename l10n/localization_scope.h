#pragma once

#include "l10n/app_localizations.h"

#include <functional>

class QWidget;

namespace velquin {

// Makes the widget a localisation scope: AppLocalizations::of on it or on any
// widget below it answers this catalogue, until a nearer scope says otherwise.
void installLocalizationScope(QWidget* scope, const AppLocalizations& catalogue);

// The catalogue of the nearest scope above the widget, or English while the
// widget is under none yet (a block built before it was placed).
AppLocalizations localizationsOrEnglish(const QWidget* place);

// Keeps a block's texts in the language of the scope above it: retranslate
// runs now and again whenever that catalogue differs from the one it last
// ran for, checked at every locale or language change, reparenting and
// show. A block made before it was placed takes its scope's language once
// it is shown there, even when no locale change reaches it (the scope's
// locale is also the process default then).
void followLocalizationScope(QWidget* block, std::function<void()> retranslate);

// A kit text of a control (a button's "Cancel", a link's "Retry"): the
// catalogue entry in the language of the scope above it, kept so.
template <typename Control>
void followCatalogueText(Control* control, QString (AppLocalizations::*entry)() const) {
    followLocalizationScope(control,
                            [control, entry] { control->setText((AppLocalizations::of(control).*entry)()); });
}

} // namespace velquin
