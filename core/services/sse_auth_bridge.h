#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace velquin {

// Hands credentials to a native event client. This client streams events
// itself, so each call only builds its message and answers true.
class SSEAuthBridge {
public:
    static QCoro::Task<bool> setAuthToken(QString token);
    static QCoro::Task<bool> setRefreshToken(QString refreshToken);
    static QCoro::Task<bool> setDeviceId(QString deviceId);
    static QCoro::Task<bool> clearAuthToken();
};

} // namespace velquin
