#pragma once

#include "core/storage/preferences.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace velquin {

// Per-account settings of features above the auth layer, removed when the
// session ends. A feature registers its cleanup when the library loads; the
// auth layer runs them in registration order without naming the features.
using SignOutCleanup = std::function<QCoro::Task<void>(std::shared_ptr<PreferencesStore> preferences)>;

void registerSignOutCleanup(SignOutCleanup cleanup);
const std::vector<SignOutCleanup>& signOutCleanups();

} // namespace velquin
