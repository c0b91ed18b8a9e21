// Apart from the reader, so that reading the numbers needs no catalogue.
#include "core/models/registered_numbers.h"

#include "l10n/app_localizations.h"

namespace velquin {

QString ProfileRegisteredNumber::displayLabel(const AppLocalizations& l10n) const {
    return label.isEmpty() ? l10n.profileRegisteredNumberDefaultLabel() : label;
}

} // namespace velquin
