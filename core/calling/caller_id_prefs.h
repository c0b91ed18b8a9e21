#pragma once

#include "core/storage/preferences.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace velquin {

namespace caller_id_keys {
inline const QString preferredCallerId = QStringLiteral("preferred_caller_id");
inline const QString prepaidRefusedCallerIds = QStringLiteral("prepaid_refused_caller_ids");
} // namespace caller_id_keys

// Removes the caller-id choices that belong to the signed-in account.
QCoro::Task<void> clearAccountCallerIdPrefs(std::shared_ptr<PreferencesStore> preferences);

} // namespace velquin
