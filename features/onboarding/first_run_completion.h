#pragma once

// What the first-run pages do with the signed-in account: read whose it is,
// and mark its first run completed in the profile and locally.

#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace velquin {

// The signed-in user's id; none when it is missing or empty.
QCoro::Task<std::optional<QString>> firstRunUserId(ProviderContainer* container);

// POSTs changes to the profile, then marks the first run completed for the
// user (and its question answered with outcomesAnswered) and reads the
// profile again. A failed POST marks nothing.
QCoro::Task<void> completeFirstRun(ProviderContainer* container, QString userId, Json changes,
                                   bool outcomesAnswered);

struct FirstRunCompletion {
    // Nothing was sent: the page went (alive said no once the user was
    // read), or no one is signed in and the app went to the login.
    bool stopped = false;
    // The save's failure; none when it saved.
    std::exception_ptr failure;
};

// completeFirstRun for the signed-in user.
QCoro::Task<FirstRunCompletion> completeFirstRunForSignedIn(ProviderContainer* container, Json changes,
                                                            bool outcomesAnswered,
                                                            std::function<bool()> alive);

} // namespace velquin
