/*
 * Answers true to each credential call without storing or sending anything, so a true here says
 * nothing about whether the token or device id was usable.
 */
#include "core/services/sse_auth_bridge.h"

#include "core/utils/json.h"

namespace velquin {

QCoro::Task<bool> SSEAuthBridge::setAuthToken(QString token) {
    const Json message{{"token", sstr(token)}};
    Q_UNUSED(message);
    co_return true;
}

QCoro::Task<bool> SSEAuthBridge::setRefreshToken(QString refreshToken) {
    Q_UNUSED(refreshToken);
    co_return true;
}

QCoro::Task<bool> SSEAuthBridge::setDeviceId(QString deviceId) {
    const Json message{{"device_id", sstr(deviceId)}};
    Q_UNUSED(message);
    co_return true;
}

QCoro::Task<bool> SSEAuthBridge::clearAuthToken() {
    co_return true;
}

} // namespace velquin
