#pragma once

#include "core/api/http_types.h"

#include <QMetaType>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velquin {

// The login a piece of telemetry was captured under.
struct TelemetryAuthSnapshot {
    QString captureUserId; // never empty
    qint64 authEpoch = 0;

    bool operator==(const TelemetryAuthSnapshot&) const = default;
};

// The process-wide telemetry user. The epoch advances at every change of
// user, so two logins of the same user split by a sign-out never match.
class TelemetryAuthBoundary {
public:
    static void setAuthenticatedUser(const QString& userId);
    static void clear();
    static std::optional<TelemetryAuthSnapshot> authenticatedSnapshot();
    static bool stillMatches(const TelemetryAuthSnapshot& snapshot);
    static qint64 epoch();
    static std::optional<QString> currentUser();
};

enum class TelemetryAuthMode { bearer, unavailable };

struct TelemetryAuth {
    TelemetryAuthMode mode = TelemetryAuthMode::unavailable;
    QString accessToken;

    bool available() const { return mode == TelemetryAuthMode::bearer; }
    // "Content-Type" and "Authorization" for a bearer credential; none otherwise.
    std::optional<http::Headers> headers() const;
};

TelemetryAuth selectTelemetryAuth(const std::optional<QString>& token);

// Where telemetry reads the stored session from. Set at start-up by whoever
// owns the credentials, so telemetry never depends on the auth service.
struct TelemetryAuthSources {
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    std::function<QCoro::Task<std::optional<QString>>()> userId;
};
void setTelemetryAuthSources(TelemetryAuthSources sources);

QCoro::Task<TelemetryAuth> loadTelemetryAuth();
QCoro::Task<std::optional<QString>> loadTelemetryStoredUserId();

// The credential's headers plus the two capture headers of the snapshot.
http::Headers boundTelemetryHeaders(const TelemetryAuth& credential, const TelemetryAuthSnapshot& snapshot);

bool shouldCaptureCustomLog(const std::optional<QString>& userId);

} // namespace velquin

Q_DECLARE_METATYPE(velquin::TelemetryAuthSnapshot)
