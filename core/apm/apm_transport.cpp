/*
 * Turns crash-reporting envelopes into error documents and span lists, posts them to the backend,
 * and can also forward the raw envelope to a second collector. Items are parsed into documents,
 * each is matched against the login it was captured under, and its "type" then picks the errors or
 * the traces route; both end in one shared post step. The login is checked again after a wait,
 * because it can change while a coroutine is suspended. A refused or failed delivery comes back as
 * an empty optional, so an event id in the result means that a destination confirmed it.
 */
#include "core/apm/apm_transport.h"

#include "core/api/http_client.h"
#include "core/logging/dev_log.h"
#include "core/logging/telemetry_redaction.h"
#include "core/utils/clock.h"

#include <QUuid>

#include <cmath>

namespace velquin {

namespace {

const char* kTransportTag = "SentryTransport";

// Gives null when the list is missing, empty or not an array. Callers hand that null on to
// wire::valueAt, which yields null for the members looked up in it, so an event without an
// exception needs no separate path.
Json firstException(const Json& event) {
    const Json values = wire::valueAt(event, {"exception", "values"});
    if (values.is_array() && !values.empty()) {
        return values[0];
    }
    return nullptr;
}

// Replaces null only; an empty string, 0 or false is kept. The fallback is built even when it
// isn't used, as with the fresh UUID in errorDocument.
Json valueOr(const Json& v, Json fallback) {
    return v.is_null() ? fallback : v;
}

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Cuts the result to whole nanoseconds: 1.5 becomes 1500000000. The product is a double, so for
// present-day epoch times, around 1.7e18 ns, neighbouring values lie 256 ns apart. An unreadable
// value stays empty, which lets callers drop the span.
std::optional<qint64> toNanos(const Json& v) {
    const auto seconds = OpenSearchSentryTransport::parseTimestamp(v);
    if (!seconds) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::trunc(*seconds * 1000000000.0));
}

} // namespace

OpenSearchSentryTransport::OpenSearchSentryTransport(QString backendBase, std::function<QString()> deviceId,
                                                     std::function<QString()> sessionId)
    : backendBase_(std::move(backendBase)), deviceId_(std::move(deviceId)), sessionId_(std::move(sessionId)) {
}

// Judges by the first exception alone. The mechanism names are compared case-sensitively in just
// the spellings listed; any other mechanism, or none, gives "crash", while an event with no
// exception gives "error".
QString OpenSearchSentryTransport::determineEventType(const Json& event) {
    const Json entry = firstException(event);
    if (entry.is_null()) {
        return QStringLiteral("error");
    }
    const QString mechanism = wire::text(wire::find(entry, {"mechanism", "type"})).value_or(QString());
    if (mechanism == QLatin1String("ANR") || mechanism == QLatin1String("anr")) {
        return QStringLiteral("anr");
    }
    if (mechanism == QLatin1String("AppHang") || mechanism == QLatin1String("app_hang")) {
        return QStringLiteral("hang");
    }
    return QStringLiteral("crash");
}

QString OpenSearchSentryTransport::mapOpToKind(const QString& op) {
    // This test has to come before the prefix test below, since "http.server" also starts with
    // "http" and would be reported as CLIENT.
    if (op == QLatin1String("http.server")) {
        return QStringLiteral("SERVER");
    }
    // The dot in "db." keeps out longer words: "db.query" is CLIENT, while an op such as "dbx"
    // falls through to INTERNAL.
    if (op.startsWith(QLatin1String("http")) || op == QLatin1String("db") ||
        op.startsWith(QLatin1String("db."))) {
        return QStringLiteral("CLIENT");
    }
    return QStringLiteral("INTERNAL");
}

// Gives seconds since the epoch. A number is taken as seconds already; a string is tried as an ISO
// date with milliseconds, then without, then as a plain number. An ISO time 2250 ms after the
// epoch gives 2.25, "1.8" gives 1.8, and "never" gives nothing.
std::optional<double> OpenSearchSentryTransport::parseTimestamp(const Json& value) {
    if (value.is_number()) {
        return value.get<double>();
    }
    if (value.is_string()) {
        const QString text = qstr(value.get<std::string>());
        QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!parsed.isValid()) {
            parsed = QDateTime::fromString(text, Qt::ISODate);
        }
        if (parsed.isValid()) {
            return static_cast<double>(parsed.toMSecsSinceEpoch()) / 1000.0;
        }
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok) {
            return number;
        }
    }
    return std::nullopt;
}

// Flattens an event into the error document. Members the event lacks are written as null or a
// default, except trace_id and span_id, which are left out. Members keep the order in which they
// are first assigned, so moving an assignment changes the text that is sent.
OrderedJson OpenSearchSentryTransport::errorDocument(const Json& event) const {
    const Json entry = firstException(event);
    // The member order of the document is fixed.
    OrderedJson doc = OrderedJson::object();
    doc["error_id"] =
        valueOr(wire::valueAt(event, {"event_id"}), sstr(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    doc["type"] = sstr(determineEventType(event));
    doc["timestamp"] = valueOr(wire::valueAt(event, {"timestamp"}),
                               sstr(Clock::instance().now().toUTC().toString(Qt::ISODateWithMs)));
    doc["platform"] = valueOr(wire::valueAt(event, {"platform"}), "unknown");
    doc["level"] = valueOr(wire::valueAt(event, {"level"}), "error");
    const QString device = deviceId_ ? deviceId_() : QString();
    doc["device_id"] = device.isEmpty() ? Json(nullptr) : Json(sstr(device));
    const QString session = sessionId_ ? sessionId_() : QString();
    doc["session_id"] = session.isEmpty() ? Json(nullptr) : Json(sstr(session));
    const Json traceId = wire::valueAt(event, {"contexts", "trace", "trace_id"});
    if (!traceId.is_null()) {
        doc["trace_id"] = traceId;
    }
    const Json spanId = wire::valueAt(event, {"contexts", "trace", "span_id"});
    if (!spanId.is_null()) {
        doc["span_id"] = spanId;
    }
    doc["exception_type"] = wire::valueAt(entry, {"type"});
    // The text is looked for in three places, the first hit winning: the exception's value,
    // message.formatted, then message itself. The last is taken only as a string, so a message
    // object without "formatted" leaves null instead of being copied whole.
    Json message = wire::valueAt(entry, {"value"});
    if (message.is_null()) {
        message = wire::valueAt(event, {"message", "formatted"});
    }
    if (message.is_null() && wire::valueAt(event, {"message"}).is_string()) {
        message = wire::valueAt(event, {"message"});
    }
    doc["message"] = message;
    const Json frames = wire::valueAt(entry, {"stacktrace", "frames"});
    if (frames.is_array()) {
        QStringList lines;
        // Frames are walked backwards because the event lists the outermost call first and the
        // text puts the innermost on top. A frame with just the function "inner" becomes "  at
        // inner (unknown:?)".
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
            const Json line = wire::valueAt(*it, {"lineno"});
            // One arg() call with all three texts fills the markers in a single pass, so a
            // function name that contains "%2" is left alone; chained calls would substitute into
            // it.
            lines << QStringLiteral("  at %1 (%2:%3)")
                         .arg(wire::text(wire::find(*it, {"function"})).value_or(QStringLiteral("unknown")),
                              wire::text(wire::find(*it, {"filename"})).value_or(QStringLiteral("unknown")),
                              line.is_number_integer() ? QString::number(line.get<qint64>())
                                                       : QStringLiteral("?"));
        }
        doc["stacktrace"] = sstr(lines.join(QLatin1Char('\n')));
    } else {
        doc["stacktrace"] = nullptr;
    }
    doc["mechanism"] = wire::valueAt(entry, {"mechanism", "type"});
    doc["device_model"] = wire::valueAt(event, {"contexts", "device", "model"});
    doc["os_name"] = wire::valueAt(event, {"contexts", "os", "name"});
    doc["os_version"] = wire::valueAt(event, {"contexts", "os", "version"});
    doc["app_version"] = wire::valueAt(event, {"contexts", "app", "app_version"});
    doc["user_id"] = wire::valueAt(event, {"user", "id"});
    doc["breadcrumbs"] = wire::valueAt(event, {"breadcrumbs"});
    doc["tags"] = wire::valueAt(event, {"tags"});
    Json extra = Json::object();
    // The later source overwrites the earlier: contexts.extra {a:1, b:1} followed by extra {b:2}
    // gives {a:1, b:2}. With neither present, an empty object is sent.
    for (const Json& source :
         {wire::valueAt(event, {"contexts", "extra"}), wire::valueAt(event, {"extra"})}) {
        if (source.is_object()) {
            for (auto it = source.begin(); it != source.end(); ++it) {
                extra[it.key()] = it.value();
            }
        }
    }
    doc["extra"] = extra;
    return doc;
}

// Lists the transaction's own span first, then its children, all under one trace id. A span
// without an id or readable times is dropped without failing the rest, so children can appear even
// when the root's times can't be read.
OrderedJson OpenSearchSentryTransport::extractSpansFromTransaction(const Json& txn) const {
    OrderedJson spans = OrderedJson::array();
    const Json traceId = wire::valueAt(txn, {"contexts", "trace", "trace_id"});
    const Json spanId = wire::valueAt(txn, {"contexts", "trace", "span_id"});
    // The root id is the fallback parent for children, so without it the whole transaction yields
    // no spans, and sendTransactionToBackend reports it as not sent.
    if (spanId.is_null()) {
        return spans;
    }
    const QString device = deviceId_ ? deviceId_() : QString();
    const Json deviceJson = device.isEmpty() ? Json(nullptr) : Json(sstr(device));
    const QString session = sessionId_ ? sessionId_() : QString();

    const auto start = toNanos(wire::valueAt(txn, {"start_timestamp"}));
    const auto end = toNanos(wire::valueAt(txn, {"timestamp"}));
    if (start && end) {
        const Json status = wire::valueAt(txn, {"contexts", "trace", "status"});
        OrderedJson attributes = {{"service.name", "velquin-mobile"},
                                  {"device.id", deviceJson},
                                  {"platform", valueOr(wire::valueAt(txn, {"platform"}), "unknown")},
                                  {"app.version", wire::valueAt(txn, {"contexts", "app", "app_version"})},
                                  {"os.name", wire::valueAt(txn, {"contexts", "os", "name"})},
                                  {"os.version", wire::valueAt(txn, {"contexts", "os", "version"})},
                                  {"device.model", wire::valueAt(txn, {"contexts", "device", "model"})},
                                  {"user.id", wire::valueAt(txn, {"user", "id"})},
                                  {"session.id", session.isEmpty() ? Json(nullptr) : Json(sstr(session))}};
        // Tags are copied last and so replace a built-in attribute of the same name: a tag
        // "service.name" wins over the value above, while "session_id" leaves "session.id" alone
        // because the keys differ.
        const Json tags = wire::valueAt(txn, {"tags"});
        if (tags.is_object()) {
            for (auto it = tags.begin(); it != tags.end(); ++it) {
                attributes[it.key()] = it.value();
            }
        }
        OrderedJson span = OrderedJson::object();
        span["trace_id"] = traceId;
        span["span_id"] = spanId;
        span["parent_span_id"] = nullptr;
        span["name"] = valueOr(wire::valueAt(txn, {"transaction"}), "unknown");
        span["kind"] = "INTERNAL";
        span["start_time_unix_nano"] = *start;
        span["end_time_unix_nano"] = *end;
        span["status"] = (status.is_null() || status == "ok") ? "OK" : "ERROR";
        span["attributes"] = attributes;
        spans.push_back(span);
    }
    const Json children = wire::valueAt(txn, {"spans"});
    if (children.is_array()) {
        for (const Json& child : children) {
            if (!child.is_object() || wire::valueAt(child, {"span_id"}).is_null()) {
                continue;
            }
            const auto childStart = toNanos(wire::valueAt(child, {"start_timestamp"}));
            const auto childEnd = toNanos(wire::valueAt(child, {"timestamp"}));
            if (!childStart || !childEnd) {
                continue;
            }
            const QString op = wire::text(wire::find(child, {"op"})).value_or(QStringLiteral("unknown"));
            OrderedJson attributes = {
                {"service.name", "velquin-mobile"}, {"device.id", deviceJson}, {"span.op", sstr(op)}};
            // Applies to "http.server" as well as client calls. A value missing from the child's
            // data leaves its attribute out rather than setting it to null.
            if (op.startsWith(QLatin1String("http"))) {
                using Key = std::pair<const char*, const char*>;
                for (const Key& key : {Key{"method", "http.method"}, Key{"url", "http.url"},
                                       Key{"status_code", "http.status_code"}}) {
                    const auto& [from, to] = key;
                    const Json v = wire::valueAt(child, {"data", from});
                    if (!v.is_null()) {
                        attributes[to] = v;
                    }
                }
            }
            OrderedJson span = OrderedJson::object();
            span["trace_id"] = traceId;
            span["span_id"] = wire::valueAt(child, {"span_id"});
            // A child that names no parent is attached to the transaction's own span id.
            span["parent_span_id"] = valueOr(wire::valueAt(child, {"parent_span_id"}), spanId);
            span["name"] = valueOr(wire::valueAt(child, {"description"}), sstr(op));
            span["kind"] = sstr(mapOpToKind(op));
            span["start_time_unix_nano"] = *childStart;
            span["end_time_unix_nano"] = *childEnd;
            // Stricter than for the root: a child with no status at all is an ERROR, since null
            // doesn't equal "ok".
            span["status"] = wire::valueAt(child, {"status"}) == "ok" ? "OK" : "ERROR";
            span["attributes"] = attributes;
            spans.push_back(span);
        }
    }
    return spans;
}

OrderedJson OpenSearchSentryTransport::traceDocument(const Json& transaction) const {
    return OrderedJson{{"spans", extractSpansFromTransaction(transaction)}};
}

// Gives nothing when the captured login has ended or the request failed; a 500 is such a failure,
// because fetch throws for it. The arguments are taken by value since a reference could dangle
// once the coroutine has been suspended.
QCoro::Task<std::optional<int>> OpenSearchSentryTransport::post(QString path, OrderedJson body,
                                                                TelemetryAuth credential,
                                                                TelemetryAuthSnapshot snapshot,
                                                                QString failureLog) {
    // No suspension point lies between this check and the call to fetch, so the login is tested as
    // late as possible.
    if (!TelemetryAuthBoundary::stillMatches(snapshot)) {
        co_return std::nullopt;
    }
    http::HttpClient client{QUrl(backendBase_)};
    // Only the service's own answer confirms a delivery.
    client.refuseOtherOriginAnswers();
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = path;
    // Sent as text: Json would sort the members.
    request.rawBody = QByteArray::fromStdString(body.dump());
    request.rawContentType = QStringLiteral("application/json");
    request.headers = boundTelemetryHeaders(credential, snapshot);
    request.connectTimeoutMs = 10000;
    request.receiveTimeoutMs = 10000;
    try {
        const http::Response response = co_await client.fetch(std::move(request));
        co_return response.statusCode;
    } catch (const http::HttpFailure& failure) {
        devError(failureLog, QString::fromLatin1(kTransportTag),
                 LogError{QStringLiteral("HttpFailure"), failure.message()});
    } catch (const std::exception& e) {
        devError(failureLog, QString::fromLatin1(kTransportTag), LogError::of(e));
    }
    co_return std::nullopt;
}

// Routes by "type": "transaction" goes to traces and anything else, a missing type included, to
// errors. The document must be a JSON object, because value() throws on other kinds; send lets
// only objects through.
QCoro::Task<bool> OpenSearchSentryTransport::sendEventToBackend(Json document, TelemetryAuth credential,
                                                                TelemetryAuthSnapshot snapshot) {
    if (!TelemetryAuthBoundary::stillMatches(snapshot)) {
        co_return false;
    }
    if (document.value("type", Json(nullptr)) == "transaction") {
        devDebug(QStringLiteral("Sending transaction to backend"), QString::fromLatin1(kTransportTag));
        co_return co_await sendTransactionToBackend(std::move(document), credential, snapshot);
    }
    const Json type = document.value("type", Json(nullptr));
    devDebug(QStringLiteral("Sending error/event to backend: ") +
                 (type.is_string() ? qstr(type.get<std::string>()) : QStringLiteral("null")),
             QString::fromLatin1(kTransportTag));
    const QString path = QStringLiteral("/apm/errors");
    const QString failureLog = QStringLiteral("Failed to send error");
    const std::optional<int> status =
        co_await post(path, errorDocument(document), credential, snapshot, failureLog);
    co_return status.has_value();
}

// An empty span list gives false before any request is made, which keeps the envelope from
// counting as delivered. The answer's status is merely logged, as post has already told success
// from failure.
QCoro::Task<bool> OpenSearchSentryTransport::sendTransactionToBackend(Json document, TelemetryAuth credential,
                                                                      TelemetryAuthSnapshot snapshot) {
    const QString name =
        wire::text(wire::find(document, {"transaction"})).value_or(QStringLiteral("unknown"));
    const OrderedJson spans = extractSpansFromTransaction(document);
    const QString tag = QString::fromLatin1(kTransportTag);
    devDebug(QStringLiteral("Extracted %1 spans from %2").arg(spans.size()).arg(quoted(name)), tag);
    if (spans.empty()) {
        devDebug(QStringLiteral("No spans to send for %1, skipping").arg(quoted(name)), tag);
        co_return false;
    }
    devDebug(QStringLiteral("Posting %1 spans to %2/apm/traces").arg(spans.size()).arg(backendBase_), tag);
    const QString path = QStringLiteral("/apm/traces");
    const QString failureLog = QStringLiteral("Failed to send transaction ") + quoted(name);
    OrderedJson body = OrderedJson::object();
    body["spans"] = spans;
    const std::optional<int> status = co_await post(path, std::move(body), credential, snapshot, failureLog);
    if (status) {
        devDebug(QStringLiteral("Traces response for %1: %2").arg(quoted(name)).arg(*status), tag);
    }
    co_return status.has_value();
}

// Works in two passes: the event and transaction items are parsed first, then the documents are
// posted one after another. A refused or failed document doesn't stop those after it, though it
// costs the envelope its event id. The transport must outlive the task, because the coroutine
// keeps only a this pointer and calls members after waiting.
QCoro::Task<std::optional<QString>> OpenSearchSentryTransport::send(ApmEnvelope envelope) {
    const QString tag = QString::fromLatin1(kTransportTag);
    try {
        std::vector<Json> documents;
        for (const auto& item : envelope.items) {
            devDebug(QStringLiteral("Processing item type: ") + item.type(), tag);
            if (item.type() != QLatin1String("event") && item.type() != QLatin1String("transaction")) {
                continue;
            }
            // With exceptions turned off, a parse failure gives a discarded value, which isn't an
            // object and is skipped by the next test.
            Json doc = Json::parse(item.payload.toStdString(), nullptr, false);
            if (!doc.is_object()) {
                continue;
            }
            const Json type = doc.value("type", Json(nullptr));
            devDebug(QStringLiteral("Event JSON type: ") +
                         (type.is_string() ? qstr(type.get<std::string>()) : QStringLiteral("null")),
                     tag);
            documents.push_back(std::move(doc));
        }
        // Delivered only when every document was posted; a skipped or failed
        // document never counts as sent.
        bool allSent = !documents.empty();
        for (auto& doc : documents) {
            // The snapshot is read back from the tags bound to the document at capture. A document
            // without them, such as an anonymous crash, is refused before any credential is
            // loaded.
            const auto snapshot = sentryEventCaptureSnapshot(doc);
            if (!snapshot || !TelemetryAuthBoundary::stillMatches(*snapshot)) {
                allSent = false;
                continue;
            }
            const TelemetryAuth credential = co_await loadTelemetryAuth();
            // Loading the credential may suspend, and a logout or new login in between could pair
            // this document with another login's token; hence the second look at both epoch and
            // snapshot.
            if (!credential.available() || TelemetryAuthBoundary::epoch() != snapshot->authEpoch ||
                !TelemetryAuthBoundary::stillMatches(*snapshot)) {
                allSent = false;
                continue;
            }
            // The document is moved away here and must not be read afterwards.
            if (!co_await sendEventToBackend(std::move(doc), credential, *snapshot)) {
                allSent = false;
            }
        }
        if (!allSent) {
            co_return std::nullopt;
        }
        co_return envelope.eventId();
    } catch (const std::exception& e) {
        devError(QStringLiteral("Failed to send"), tag, LogError::of(e));
    }
    co_return std::nullopt;
}

DualWriteTransport::DualWriteTransport(std::shared_ptr<ApmTransport> backend, QString base, QString key,
                                       QString project)
    : backend_(std::move(backend)), collectorBase_(std::move(base)), publicKey_(std::move(key)),
      projectId_(std::move(project)) {}

// Gives a null pointer when the DSN lacks a piece, so callers must test the result. The user part
// is the key and the last path segment the project: "/42/" gives "42", as empty segments are
// skipped. The backend must not be null, because send calls it without a check.
std::shared_ptr<DualWriteTransport> DualWriteTransport::create(std::shared_ptr<ApmTransport> backend,
                                                               const QString& dsn) {
    const QUrl url(dsn, QUrl::StrictMode);
    if (dsn.isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        return nullptr;
    }
    const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty()) {
        return nullptr;
    }
    const QString key = url.userName();
    const QString project = segments.last();
    if (key.isEmpty() || project.isEmpty()) {
        return nullptr;
    }
    // The base is rebuilt from scheme, host and port, which leaves the key out of it. QUrl gives
    // -1 when the DSN names no port, and none is added then.
    QString base = url.scheme() + QStringLiteral("://") + url.host();
    if (url.port() != -1) {
        base += QLatin1Char(':') + QString::number(url.port());
    }
    return std::shared_ptr<DualWriteTransport>(
        new DualWriteTransport(std::move(backend), base, key, project));
}

// Doesn't look at the login: anonymous events go out here although the backend transport refuses
// them. The request is identified by the DSN's public key.
QCoro::Task<std::optional<QString>> DualWriteTransport::forwardToCollector(ApmEnvelope envelope) {
    http::HttpClient client{QUrl(collectorBase_)};
    // Only the collector's own answer confirms a delivery.
    client.refuseOtherOriginAnswers();
    http::Request request;
    request.method = QStringLiteral("POST");
    request.path = collectorBase_ + QStringLiteral("/api/") + projectId_ + QStringLiteral("/envelope/");
    request.rawBody = envelope.serialize();
    request.rawContentType = QStringLiteral("application/x-sentry-envelope");
    request.headers.set(QStringLiteral("X-Sentry-Auth"),
                        QStringLiteral("Sentry sentry_version=7, sentry_key=") + publicKey_);
    request.connectTimeoutMs = 10000;
    request.receiveTimeoutMs = 10000;
    request.responseType = http::ResponseType::PlainText;
    try {
        // The response is dropped, as only success counts; fetch throws on an answer such as 500,
        // so reaching the next line confirms the delivery.
        co_await client.fetch(std::move(request));
        devDebug(QStringLiteral("Forwarded envelope to Sentry"), QStringLiteral("DualWrite"));
        co_return envelope.eventId();
    } catch (const http::HttpFailure& failure) {
        devError(QStringLiteral("Failed to forward to Sentry"), QStringLiteral("DualWrite"),
                 LogError{QStringLiteral("HttpFailure"), failure.message()});
    } catch (const std::exception& e) {
        devError(QStringLiteral("Failed to forward to Sentry"), QStringLiteral("DualWrite"), LogError::of(e));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> DualWriteTransport::send(ApmEnvelope envelope) {
    // Both start at once (tasks run eagerly up to their first wait).
    auto backendTask = backend_->send(envelope);
    // Each call gets its own copy of the envelope. Both tasks are awaited even when the first
    // succeeds, and one confirmation is enough: an anonymous event refused by the backend still
    // returns its id through the collector.
    auto collectorTask = forwardToCollector(envelope);
    const std::optional<QString> backendId = co_await std::move(backendTask);
    const std::optional<QString> collectorId = co_await std::move(collectorTask);
    co_return backendId ? backendId : collectorId;
}

} // namespace velquin
