/*
 * Turns post-sign-in destinations into routes and keeps the pending one in a single process-wide
 * gate, whose signal fires only when the stored value changes.
 */
#include "core/router/post_auth_gate.h"

namespace velquin {

QString postAuthDestinationRoute(PostAuthDestination destination) {
    switch (destination) {
    case PostAuthDestination::login:
        return QStringLiteral("/login");
    case PostAuthDestination::deviceManagement:
        return QStringLiteral("/device-management");
    case PostAuthDestination::legalConsent:
        return QStringLiteral("/legal/consent");
    case PostAuthDestination::firstRun:
        return QStringLiteral("/onboarding/outcomes");
    case PostAuthDestination::home:
        return QStringLiteral("/build");
    }
    return QStringLiteral("/build");
}

PostAuthGate& PostAuthGate::instance() {
    static PostAuthGate gate;
    return gate;
}

void PostAuthGate::set(PostAuthDestination destination) {
    std::optional<PostAuthDestination> next;
    if (destination != PostAuthDestination::home) {
        next = destination;
    }
    // Setting the same destination twice, or home while nothing is pending, stops here, so
    // listeners are not woken.
    if (next == pending_) {
        return;
    }
    // Stored before the signal, so a directly connected slot already reads the new value from
    // pending().
    pending_ = next;
    Q_EMIT changed();
}

void PostAuthGate::clear() {
    if (!pending_) {
        return;
    }
    pending_.reset();
    Q_EMIT changed();
}

} // namespace velquin
