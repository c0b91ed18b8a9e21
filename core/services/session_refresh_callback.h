#pragma once

#include "core/providers/provider_container.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace velquin {

// The refresh that the event stream and the notification arbitration call on
// a 401: asks the authentication service for a new session and answers
// whether one came back. Start-up sets it on both.
std::function<QCoro::Task<bool>()> sessionRefreshCallback(ProviderContainer& container);

} // namespace velquin
