#pragma once

// Keeps the local copy of the server's contact book current: once at the
// start of the signed-in services (full or incremental, by version and
// time stamps), and whenever a contact event announces a newer version.

#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <qcoro/qcorotask.h>

namespace velquin {

// A number field truncated to an integer; fallback when absent or not a number.
qint64 truncatedNumberAt(const Json& data, const char* key, qint64 fallback = 0);

QCoro::Task<void> syncContactsWithServer(ProviderContainer* container);
QCoro::Task<void> refreshServerContacts(ProviderContainer* container, qint64 version);

} // namespace velquin
