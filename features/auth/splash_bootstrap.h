#pragma once

// Where the start goes from the splash: an interrupted verification is
// resumed, a stored session goes to the post-sign-in destination (its
// profile read bounded by 2.5 s for a returning user, else 8 s, on the
// process clock), everyone else to sign-in.

#include "core/auth/auth_service.h"
#include "core/router/post_auth_resolver.h"
#include "core/storage/preferences.h"
#include "core/utils/json.h"

#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velquin {

class AuthTokens;

struct SplashDestination {
    QString location;
    QVariant extra;
};

struct SplashBootstrapSteps {
    std::shared_ptr<AuthTokens> tokens;
    std::shared_ptr<PreferencesStore> preferences;
    std::function<std::optional<PendingVerification>()> pendingVerification;
    // The signed-in profile (unbounded; bounded here).
    std::function<QCoro::Task<BasicProfile>()> readProfile;
    // Whether the splash is still shown.
    std::function<bool()> mounted;
};

inline constexpr qint64 kReturningUserProfileTimeoutMs = 2500;
inline constexpr qint64 kFirstRunProfileTimeoutMs = 8000;

// 2.5 s once the user has completed the first run on this install, else 8 s.
qint64 splashProfileTimeoutMs(const std::optional<QString>& userId, const PreferencesStore* preferences);

// Publishes the session flag, then answers where to go; none when the splash
// went away before it could go anywhere.
QCoro::Task<std::optional<SplashDestination>> splashBootstrap(SplashBootstrapSteps steps);

} // namespace velquin
