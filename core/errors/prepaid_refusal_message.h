#pragma once

#include "core/models/prepaid_refusal.h"

namespace velquin {

// The sentence shown when a call did not start because of the refusal; the
// credit moments are worded as billing screens word them, in the tag's locale.
QString prepaidRefusalCallMessage(const PrepaidRefusal& refusal, const AppLocalizations& l10n,
                                  const QString& tag);

} // namespace velquin
