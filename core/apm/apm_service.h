#pragma once

#include <QString>

namespace velquin {

struct TraceContext {
    QString traceId; // 32 lower-case hexadecimal digits
    QString spanId;  // 16 lower-case hexadecimal digits
};

// Crash and trace reporting. The API client takes the trace context and the
// baggage text of every request from here.
class APMService {
public:
    static APMService& instance();

    // The active span's ids, else the scope's trace id with a fresh span id.
    TraceContext currentTraceContext();
    // "session_id=..." and "device_id=..." joined by ","; empty before start-up.
    QString currentBaggage() const;

    QString sessionId() const { return sessionId_; }
    QString deviceId() const { return deviceId_; }
    void setDeviceId(const QString& id) { deviceId_ = id; }

private:
    APMService();

    QString propagationTraceId_;
    QString sessionId_;
    QString deviceId_;
};

// Random lower-case hexadecimal text of the given length from a secure source.
QString randomHex(int digits);

} // namespace velquin
