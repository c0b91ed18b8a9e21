/*
 * Tracks which user telemetry belongs to and prepares the credentials and headers that go with it.
 * The boundary functions share one process-wide state of user and epoch; a snapshot taken from it
 * can later be compared with stillMatches. Separately, the loaders read the token and user id
 * through sources that must be installed beforehand, and boundTelemetryHeaders joins a credential
 * with a snapshot.
 */
#include "core/logging/telemetry_auth.h"

namespace velquin {

namespace {

struct BoundaryState {
    std::optional<QString> user;
    qint64 epoch = 0;
};

BoundaryState& boundary() {
    static BoundaryState state;
    return state;
}

TelemetryAuthSources& sources() {
    static TelemetryAuthSources s;
    return s;
}

} // namespace

void TelemetryAuthBoundary::setAuthenticatedUser(const QString& userId) {
    const QString id = userId.trimmed();
    if (id.isEmpty()) {
        clear();
        return;
    }
    auto& b = boundary();
    // An unset user never equals an id, so a first login passes on; repeating "user-a" stops here
    // and keeps existing snapshots valid.
    if (b.user == id) {
        return;
    }
    b.user = id;
    ++b.epoch;
}

void TelemetryAuthBoundary::clear() {
    auto& b = boundary();
    // Clearing twice counts as one change, so the epoch moves only on a real sign-out.
    if (!b.user) {
        return;
    }
    b.user.reset();
    ++b.epoch;
}

std::optional<TelemetryAuthSnapshot> TelemetryAuthBoundary::authenticatedSnapshot() {
    const auto& b = boundary();
    if (!b.user || b.user->isEmpty()) {
        return std::nullopt;
    }
    return TelemetryAuthSnapshot{*b.user, b.epoch};
}

bool TelemetryAuthBoundary::stillMatches(const TelemetryAuthSnapshot& snapshot) {
    const auto& b = boundary();
    // A user captured at epoch 1 who signs out and in again is at epoch 3: same id, no match.
    return snapshot.authEpoch == b.epoch && b.user && *b.user == snapshot.captureUserId;
}

qint64 TelemetryAuthBoundary::epoch() {
    return boundary().epoch;
}

std::optional<QString> TelemetryAuthBoundary::currentUser() {
    return boundary().user;
}

std::optional<http::Headers> TelemetryAuth::headers() const {
    if (mode != TelemetryAuthMode::bearer) {
        return std::nullopt;
    }
    http::Headers h;
    h.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    h.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + accessToken);
    return h;
}

TelemetryAuth selectTelemetryAuth(const std::optional<QString>& token) {
    const QString trimmed = token ? token->trimmed() : QString();
    if (trimmed.isEmpty()) {
        return TelemetryAuth{};
    }
    return TelemetryAuth{TelemetryAuthMode::bearer, trimmed};
}

void setTelemetryAuthSources(TelemetryAuthSources s) {
    sources() = std::move(s);
}

QCoro::Task<TelemetryAuth> loadTelemetryAuth() {
    // The copy keeps the callable alive in the coroutine frame while its task is suspended, even
    // if setTelemetryAuthSources replaces the sources meanwhile.
    auto reader = sources().accessToken;
    if (!reader) {
        co_return TelemetryAuth{};
    }
    std::optional<QString> token;
    // A reader that throws counts as having no token, so the caller gets an unavailable credential
    // instead of an exception.
    try {
        token = co_await reader();
    } catch (...) {
        co_return TelemetryAuth{};
    }
    co_return selectTelemetryAuth(token);
}

QCoro::Task<std::optional<QString>> loadTelemetryStoredUserId() {
    auto reader = sources().userId;
    if (!reader) {
        co_return std::nullopt;
    }
    try {
        co_return co_await reader();
    } catch (...) {
        co_return std::nullopt;
    }
}

http::Headers boundTelemetryHeaders(const TelemetryAuth& credential, const TelemetryAuthSnapshot& snapshot) {
    http::Headers h;
    if (auto base = credential.headers()) {
        h = *base;
    }
    // Set even without a bearer credential; the result then holds just these two headers.
    h.set(QStringLiteral("X-Telemetry-Capture-User"), snapshot.captureUserId);
    h.set(QStringLiteral("X-Telemetry-Capture-Epoch"), QString::number(snapshot.authEpoch));
    return h;
}

bool shouldCaptureCustomLog(const std::optional<QString>& userId) {
    return userId && !userId->isEmpty();
}

} // namespace velquin
