#pragma once

#include "core/router/post_auth_gate.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velquin {

// Signed-out users stay on the public routes; signed-in users go to the
// pending post-sign-in destination first. path carries no query.
std::optional<QString> computeRouteRedirect(const QString& path, std::optional<PostAuthDestination> pending,
                                            std::optional<bool> signedIn);

// Equal to a public route, or below one ("/login/x"; not "/loginx").
bool isPublicRoute(const QString& path);

// When the app returns to the front: due at most once per 15 minutes.
class ConsentRecheck {
public:
    static constexpr qint64 kIntervalMs = 900'000;
    ConsentRecheck();
    // True when a re-check is due; then the last check becomes now.
    bool onResumed();
    qint64 lastCheckMs() const { return lastCheckMs_; }

private:
    qint64 lastCheckMs_;
};

} // namespace velquin
