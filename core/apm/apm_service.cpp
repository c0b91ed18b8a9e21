#include "core/apm/apm_service.h"

#include <QRandomGenerator>
#include <QUrl>

namespace velquin {

QString randomHex(int digits) {
    static const char* hex = "0123456789abcdef";
    QString out;
    out.reserve(digits);
    auto* rng = QRandomGenerator::system();
    for (int i = 0; i < digits; ++i) {
        out += QLatin1Char(hex[rng->bounded(16)]);
    }
    return out;
}

APMService::APMService() : propagationTraceId_(randomHex(32)) {}

APMService& APMService::instance() {
    static APMService service;
    return service;
}

TraceContext APMService::currentTraceContext() { return TraceContext{propagationTraceId_, randomHex(16)}; }

QString APMService::currentBaggage() const {
    QStringList parts;
    if (!sessionId_.isEmpty()) {
        parts << QStringLiteral("session_id=") + QString::fromLatin1(QUrl::toPercentEncoding(sessionId_));
    }
    if (!deviceId_.isEmpty()) {
        parts << QStringLiteral("device_id=") + QString::fromLatin1(QUrl::toPercentEncoding(deviceId_));
    }
    return parts.join(QLatin1Char(','));
}

} // namespace velquin
