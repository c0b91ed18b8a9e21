#include "core/apm/http_timing_interceptor.h"

#include "core/apm/telemetry_api_path.h"
#include "core/logging/dev_log.h"
#include "core/logging/telemetry_redaction.h"
#include "core/utils/clock.h"

namespace velquin {

namespace {

const char* kStartTime = "_apm_start_time";
const char* kSnapshot = "_apm_auth_snapshot";
const char* kTraceId = "_apm_trace_id";

struct Metric {
    TelemetryAuthSnapshot snapshot;
    qint64 durationMs = 0;
    std::optional<QString> failureMessage;
    std::optional<QString> errorType;
    QString method;
    QString path;
    int status = 0;
    std::optional<QString> traceId;
};

void console(const QString& line) {
    writeLocalDevLog(
        LocalLogEntry{line, QStringLiteral("HTTPTimingInterceptor"), 0, std::nullopt, QString()});
}

QCoro::Task<void> sendMetric(QString apiBase, QString deviceId, Metric metric,
                             std::shared_ptr<int> inFlight) {
    ++*inFlight;
    struct Done {
        std::shared_ptr<int> count;
        ~Done() { --*count; }
    } done{inFlight};
    if (!TelemetryAuthBoundary::stillMatches(metric.snapshot)) {
        co_return;
    }
    const TelemetryAuth credential = co_await loadTelemetryAuth();
    if (!credential.available() || !TelemetryAuthBoundary::stillMatches(metric.snapshot)) {
        co_return;
    }
    // Member order fixed by the metrics document.
    OrderedJson dimensions = {
        {"method", sstr(metric.method)},
        {"path", sstr(telemetryApiPath(metric.path))},
        {"status_code", std::to_string(metric.status)},
        {"platform", "windows"},
        {"error", metric.failureMessage.has_value() && !metric.failureMessage->isEmpty()}};
    if (metric.errorType) {
        dimensions["error_type"] = sstr(*metric.errorType);
    }
    OrderedJson body = OrderedJson::object();
    body["metric_name"] = "http.client.request.duration";
    body["metric_type"] = "histogram";
    body["value"] = static_cast<double>(metric.durationMs);
    body["service"] = "velquin-client";
    body["device_id"] = deviceId.isEmpty() ? OrderedJson(nullptr) : OrderedJson(sstr(deviceId));
    body["dimensions"] = dimensions;
    if (metric.traceId) {
        body["trace_id"] = sstr(*metric.traceId);
    }
    body["timestamp"] = sstr(Clock::instance().now().toUTC().toString(Qt::ISODateWithMs));

    http::HttpClient client{QUrl(apiBase)};
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = QStringLiteral("/apm/metrics");
    request.rawBody = QByteArray::fromStdString(body.dump());
    request.rawContentType = QStringLiteral("application/json");
    request.headers = boundTelemetryHeaders(credential, metric.snapshot);
    request.connectTimeoutMs = 5000;
    request.receiveTimeoutMs = 5000;
    try {
        co_await client.fetch(std::move(request));
    } catch (const http::HttpFailure& failure) {
        console(QStringLiteral("HTTPTimingInterceptor: Failed to send metric: ") + failure.message());
    } catch (const std::exception& e) {
        console(QStringLiteral("HTTPTimingInterceptor: Failed to send metric: ") +
                QString::fromUtf8(e.what()));
    }
}

} // namespace

HTTPTimingInterceptor::HTTPTimingInterceptor(QString apiBaseUrl, std::function<QString()> deviceIdGetter)
    : apiBaseUrl_(std::move(apiBaseUrl)), deviceIdGetter_(std::move(deviceIdGetter)) {}

QString HTTPTimingInterceptor::errorTypeOf(const http::HttpFailure& failure) {
    switch (failure.kind()) {
    case http::FailureKind::Timeout:
        switch (failure.timeoutPhase()) {
        case http::TimeoutPhase::send:
            return QStringLiteral("sendTimeout");
        case http::TimeoutPhase::receive:
        case http::TimeoutPhase::total: // the answer did not finish in time
            return QStringLiteral("receiveTimeout");
        case http::TimeoutPhase::connect:
        case http::TimeoutPhase::none:
            break;
        }
        return QStringLiteral("connectionTimeout");
    case http::FailureKind::Cancel:
        return QStringLiteral("cancel");
    case http::FailureKind::Connection:
        return QStringLiteral("connectionError");
    case http::FailureKind::BadResponse:
        return QStringLiteral("badResponse");
    case http::FailureKind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QCoro::Task<http::RequestStep> HTTPTimingInterceptor::onRequest(http::Request request, http::HttpClient&) {
    request.extras.insert(QString::fromLatin1(kStartTime), Clock::instance().now().toMSecsSinceEpoch());
    if (const auto snapshot = TelemetryAuthBoundary::authenticatedSnapshot()) {
        request.extras.insert(QString::fromLatin1(kSnapshot), QVariant::fromValue(*snapshot));
    }
    const QStringList parts = request.headers.valueOr(QStringLiteral("traceparent")).split(QLatin1Char('-'));
    if (parts.size() >= 2) {
        request.extras.insert(QString::fromLatin1(kTraceId), parts[1]);
    }
    co_return http::RequestStep::next(std::move(request));
}

QCoro::Task<http::ResponseStep> HTTPTimingInterceptor::onResponse(http::Response response,
                                                                  http::HttpClient&) {
    recordTiming(response.request, std::nullopt, response.statusCode, std::nullopt);
    co_return http::ResponseStep::next(std::move(response));
}

QCoro::Task<http::FailureStep> HTTPTimingInterceptor::onFailure(http::HttpFailure failure,
                                                                http::HttpClient&) {
    std::optional<int> status;
    if (failure.response()) {
        status = failure.response()->statusCode;
    } else if (failure.kind() != http::FailureKind::BadResponse &&
               failure.kind() != http::FailureKind::Cancel) {
        status = 0;
    }
    recordTiming(failure.request(), failure.message(), status, errorTypeOf(failure));
    co_return http::FailureStep::next(std::move(failure));
}

void HTTPTimingInterceptor::recordTiming(const http::Request& request, std::optional<QString> failureMessage,
                                         std::optional<int> status, std::optional<QString> errorType) {
    const QVariant start = request.extras.value(QString::fromLatin1(kStartTime));
    if (!start.isValid()) {
        return;
    }
    const qint64 durationMs = Clock::instance().now().toMSecsSinceEpoch() - start.toLongLong();
    QString path = request.path;
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))) {
        path = QUrl(path).path();
    }
    const QVariant snapshotValue = request.extras.value(QString::fromLatin1(kSnapshot));
    if (path.contains(QLatin1String("/apm/")) || !status ||
        !snapshotValue.canConvert<TelemetryAuthSnapshot>()) {
        return;
    }
    const auto snapshot = snapshotValue.value<TelemetryAuthSnapshot>();
    if (!TelemetryAuthBoundary::stillMatches(snapshot)) {
        return;
    }
    Metric metric;
    metric.snapshot = snapshot;
    metric.durationMs = durationMs;
    metric.failureMessage = std::move(failureMessage);
    metric.errorType = std::move(errorType);
    metric.method = request.method.toUpper();
    metric.path = path;
    metric.status = *status;
    const QVariant trace = request.extras.value(QString::fromLatin1(kTraceId));
    if (trace.isValid()) {
        metric.traceId = trace.toString();
    }
    sendMetric(apiBaseUrl_, deviceIdGetter_ ? deviceIdGetter_() : QString(), std::move(metric), inFlight_);
}

} // namespace velquin
