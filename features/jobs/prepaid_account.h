#pragma once

// How the signed-in account stands for prepaid pricing, read from the
// subscriptions: a billing wallet, or still loading for the first time.

#include "core/auth/session_presence.h"
#include "core/models/subscriptions.h"
#include "core/providers/provider_container.h"

namespace velquin::jobs {

struct PrepaidAccount {
    bool hasWallet = false;
    // Signed in, no value yet, loading without an error.
    bool pending = false;
    qint64 walletRevision = 0;
};

inline PrepaidAccount prepaidAccountOf(const AsyncValue<SubscriptionsData>& subscriptions) {
    const bool signedIn = SessionPresence::instance().present() == true;
    PrepaidAccount a;
    a.hasWallet = signedIn && subscriptions.value && subscriptions.value->billingWallet.has_value();
    a.pending = signedIn && !subscriptions.value && subscriptions.isLoading() && !subscriptions.error;
    a.walletRevision = a.hasWallet ? subscriptions.value->billingWallet->revision : 0;
    return a;
}

} // namespace velquin::jobs
