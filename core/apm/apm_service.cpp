/*
 * Collects crash, message and transaction events, decides whether each may leave the device, and
 * sends those that may as envelopes. Call configure first, then initializeAndRun, which restores
 * the user, builds the transport and arms the crash handler around the app. Live events start from
 * baseEvent, pass a rule that binds, sanitizes or drops them, and go out detached. A crash takes a
 * longer path: a report is prepared ahead on every identity or breadcrumb change, and a crash file
 * found later is completed, put through the same event rule and sent. Identity, tags and
 * breadcrumbs are shared by all of these.
 */
#include "core/apm/apm_service.h"

#include "core/apm/apm_transport.h"
#include "core/apm/crash_handler.h"
#include "core/config/env.h"
#include "core/logging/dev_log.h"
#include "core/logging/telemetry_redaction.h"
#include "core/utils/clock.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

#include <cxxabi.h>
#include <typeinfo>

namespace velquin {

namespace {

// Turns a C++ ABI type name into a readable one, so "St13runtime_error" becomes
// "std::runtime_error". A name that can't be decoded is returned as it came.
QString demangled(const QString& mangled) {
    int status = 0;
    const QByteArray name = mangled.toLatin1();
    char* out = abi::__cxa_demangle(name.constData(), nullptr, nullptr, &status);
    const QString result = status == 0 && out ? QString::fromLatin1(out) : mangled;
    // The demangler allocates its result with malloc, so it is released with free; a null result
    // is fine there.
    std::free(out);
    return result;
}

// Id128 gives 32 hex digits with no braces or dashes.
QString newEventId() {
    return QUuid::createUuid().toString(QUuid::Id128);
}

// Texts that may carry what a caller put in them are redacted in every event,
// whoever is signed in, so no credential or address reaches a collector.
Json scrubSecrets(Json event) {
    for (const char* key : {"message", "breadcrumbs", "extra", "exception", "spans", "request"}) {
        if (event.contains(key)) {
            event[key] = redactTelemetryJson(event[key]);
        }
    }
    // The transaction name is a plain string, so it takes the text redaction; the keys above may
    // hold whole JSON trees.
    if (event.contains("transaction") && event["transaction"].is_string()) {
        event["transaction"] = sstr(redactTelemetryText(qstr(event["transaction"].get<std::string>())));
    }
    if (event.contains("contexts") && event["contexts"].is_object() && event["contexts"].contains("extra")) {
        event["contexts"]["extra"] = redactTelemetryJson(event["contexts"]["extra"]);
    }
    return event;
}

} // namespace

// The argument counts characters, not bytes. Each carries 4 bits, so the 32 asked for a trace id
// make 128 bits and the 16 for a span id make 64.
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

// Drawn once, so everything reported outside a span shares one trace id until the process ends.
APMService::APMService() : propagationTraceId_(randomHex(32)) {}

APMService& APMService::instance() {
    // Never deleted, so a late callback that calls instance() during shutdown still finds a live
    // object.
    static APMService* service = new APMService();
    return *service;
}

// Must run before initializeAndRun, which reads the API base, DSN and handler switch only on its
// first pass. The crash directory is looked up again on each use.
void APMService::configure(ApmOptions options) {
    options_ = std::move(options);
}

QString APMService::crashDirectory() const {
    if (!options_.crashDirectory.isEmpty()) {
        return options_.crashDirectory;
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("crashes"));
}

// Sets up reporting, then runs the app inside it. A repeated call skips the setup and just awaits
// its runner, without the guard that reports exceptions.
QCoro::Task<void> APMService::initializeAndRun(std::function<QCoro::Task<void>()> appRunner,
                                               QString appVersion, QString deviceId) {
    if (initialized_) {
        if (appRunner) {
            co_await appRunner();
        }
        co_return;
    }
    deviceId_ = deviceId;
    release_ = QStringLiteral("velquin@") + appVersion;
    ensureSession();

    const TelemetryAuth credential = co_await loadTelemetryAuth();
    const std::optional<QString> stored = co_await loadTelemetryStoredUserId();
    const QString id = stored ? stored->trimmed() : QString();
    // Both a usable credential and a non-blank id are needed to start as signed in. A stored "  "
    // trims to nothing and counts as signed out.
    if (credential.available() && !id.isEmpty()) {
        TelemetryAuthBoundary::setAuthenticatedUser(id);
        userId_ = id;
        user_ = Json{{"id", sstr(id)}};
    } else {
        TelemetryAuthBoundary::clear();
        userId_.reset();
        user_ = nullptr;
    }

    const QString apiBase = options_.apiBase.isEmpty() ? Env::apiUrl() : options_.apiBase;
    const QString dsn = options_.dsn.isEmpty() ? Env::sentryDsn() : options_.dsn;
    if (!transport_) {
        // The ids are passed as functions, not values, because rotateSession can change the
        // session id after the transport is built.
        auto backend = std::make_shared<OpenSearchSentryTransport>(
            apiBase, [] { return APMService::instance().deviceId(); },
            [] { return APMService::instance().sessionId(); });
        if (auto dual = DualWriteTransport::create(backend, dsn)) {
            transport_ = dual;
        } else {
            transport_ = backend;
        }
    }

    // Reports of an earlier run first, then this run's handler on a file of its own.
    const QString dir = crashDirectory();
    // Started but not awaited, so the app isn't held up by uploads. A QCoro task runs at once up
    // to its first suspension, so the directory is listed before this run chooses its own file
    // name.
    auto pending = sendPendingCrashReportsOnce();
    // If the directory can't be made, the app still runs; the installed flag stays false and
    // prepareCrashReport does nothing.
    if (options_.installCrashHandler && QDir().mkpath(dir)) {
        ownCrashFile_ = QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".crash");
        crash_handler::install(QDir(dir).filePath(ownCrashFile_));
        crashHandlerInstalled_ = true;
    }
    // Has to be set before applyIdentityTags, which returns early without it. The handler is
    // already installed by now, so that call also prepares the first crash report.
    initialized_ = true;
    applyIdentityTags();

    // Holds the app's exception because co_await is not allowed inside a catch block. The pending
    // uploads finish first, then the caller gets the same exception.
    std::exception_ptr failure;
    if (appRunner) {
        try {
            co_await appRunner();
        } catch (...) {
            failure = std::current_exception();
            captureException(failure, QStringLiteral("run_guard"));
        }
    }
    co_await std::move(pending);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Keeps an existing session, so repeated calls return the same id; only rotateSession replaces it.
QString APMService::ensureSession() {
    if (sessionId_.isEmpty()) {
        sessionId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    return sessionId_;
}

void APMService::rotateSession() {
    sessionId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Before initialization this does nothing; initializeAndRun applies the tags itself once it is
    // ready.
    applyIdentityTags();
}

void APMService::applyIdentityTags() {
    if (!initialized_) {
        return;
    }
    if (!sessionId_.isEmpty()) {
        tags_["session_id"] = sstr(sessionId_);
    }
    if (!deviceId_.isEmpty()) {
        tags_["device_id"] = sstr(deviceId_);
    }
    if (userId_ && !userId_->isEmpty()) {
        tags_["user_id"] = sstr(*userId_);
    } else {
        // Tags outlive a sign-out, so the old user id must be erased or later events would still
        // carry it.
        tags_.erase("user_id");
    }
    prepareCrashReport();
}

void APMService::setUserContext(const QString& userId, const QString& email) {
    // The boundary and userId_ must change together: the event rule treats the user as signed in
    // only when both are set.
    TelemetryAuthBoundary::setAuthenticatedUser(userId);
    userId_ = userId;
    user_ = Json{{"id", sstr(userId)}};
    if (!email.isEmpty()) {
        user_["email"] = sstr(email);
    }
    // A change of user starts a new session, so two accounts don't share one session id. It also
    // refreshes the tags and the prepared crash report.
    rotateSession();
    // Reports found while nobody was signed in could not be sent; now they can.
    if (initialized_) {
        // The service is passed as a parameter, not captured. Parameters are copied into the
        // coroutine's frame, while captures would vanish with the temporary lambda at the first
        // suspension.
        [](APMService* self) -> QCoro::Task<void> { co_await self->sendPendingCrashReportsOnce(); }(this);
    }
}

void APMService::clearUserContext() {
    TelemetryAuthBoundary::clear();
    userId_.reset();
    user_ = nullptr;
    rotateSession();
}

// Returns the cleaned breadcrumb, or nothing if it must be dropped. An http breadcrumb is dropped
// when its URL contains "/apm/" or "/logs" anywhere.
std::optional<Json> APMService::applyBreadcrumbRule(const Json& breadcrumb) {
    const Json category = breadcrumb.value("category", Json(nullptr));
    const Json data = breadcrumb.value("data", Json::object());
    if (category == "http" && data.is_object() && data.contains("url") && data["url"].is_string()) {
        const std::string url = data["url"].get<std::string>();
        if (url.find("/apm/") != std::string::npos || url.find("/logs") != std::string::npos) {
            return std::nullopt;
        }
    }
    Json kept = Json::object();
    if (data.is_object()) {
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (!it.value().is_null()) {
                kept[it.key()] = it.value();
            }
        }
    }
    if (category == "navigation") {
        // Makes sure both route keys exist and hold text. With data {"from": null, "to": 5}, the
        // null was removed above and 5 is not a string, so the result is "app_root" and
        // "unnamed_route".
        const auto redacted = [&kept](const char* key, const char* fallback) {
            const Json v = kept.value(key, Json(nullptr));
            std::optional<QString> r;
            if (v.is_string()) {
                r = redactTelemetryUrl(qstr(v.get<std::string>()));
            }
            kept[key] = r ? sstr(*r) : std::string(fallback);
        };
        redacted("from", "app_root");
        redacted("to", "unnamed_route");
    }
    Json out = breadcrumb;
    out["data"] = kept;
    return out;
}

void APMService::addBreadcrumb(const QString& message, const Json& data) {
    Json crumb = {{"type", "navigation"},
                  {"category", "navigation"},
                  {"message", sstr(message)},
                  {"data", data.is_object() ? data : Json::object()},
                  {"level", "info"},
                  {"timestamp", sstr(Clock::instance().now().toUTC().toString(Qt::ISODateWithMs))}};
    auto kept = applyBreadcrumbRule(crumb);
    if (!kept) {
        return;
    }
    breadcrumbs_.push_back(std::move(*kept));
    // The oldest entries go first, so the trail holds the latest kMaxBreadcrumbs steps.
    while (breadcrumbs_.size() > static_cast<size_t>(kMaxBreadcrumbs)) {
        breadcrumbs_.pop_front();
    }
    // The prepared report has its own copy of the trail, so it must be rebuilt or a crash would
    // miss this step.
    prepareCrashReport();
}

Json APMService::breadcrumbs() const {
    Json out = Json::array();
    for (const auto& c : breadcrumbs_) {
        out.push_back(c);
    }
    return out;
}

std::shared_ptr<ApmTransaction> APMService::startTransaction(const QString& name, const QString& op,
                                                             std::optional<bool> forcedSampling,
                                                             std::optional<qint64> autoFinishMs) {
    // An explicit choice wins, even false; otherwise only a signed-in user's transactions are
    // sampled.
    const bool sampled = forcedSampling ? *forcedSampling : userId_.has_value();
    auto txn = ApmTransaction::create(*this, name, op, sampled);
    if (autoFinishMs) {
        // The timer holds a weak reference, so it neither keeps the transaction alive nor touches
        // one already gone.
        std::weak_ptr<ApmTransaction> weak = txn;
        Clock::instance().schedule(*autoFinishMs, [weak]() {
            if (auto t = weak.lock()) {
                t->finish();
            }
        });
    }
    return txn;
}

// Attaches to the running span if there is one, otherwise opens a transaction of its own. That one
// is forced to be sampled, so it is recorded even while signed out, though captureTransaction
// still applies its rule.
LinkedTransaction APMService::startLinkedTransaction(const QString& name) {
    if (activeSpan_ && !activeSpan_->isFinished()) {
        auto child = activeSpan_->startChild(QStringLiteral("call"), name);
        // Prefers the root's trace id and falls back to the span's own when no root is available.
        const QString traceId = activeSpan_->root() ? activeSpan_->root()->traceId() : activeSpan_->traceId();
        return LinkedTransaction{traceId, child};
    }
    auto txn = startTransaction(name, QStringLiteral("call"), true);
    return LinkedTransaction{txn->traceId(), txn};
}

TraceContext APMService::currentTraceContext() {
    if (activeSpan_ && !activeSpan_->isFinished()) {
        return TraceContext{activeSpan_->traceId(), activeSpan_->spanId()};
    }
    // Each call gets a new span id, so two calls outside a span agree on the trace id only.
    return TraceContext{propagationTraceId_, randomHex(16)};
}

// Builds a comma-separated list and leaves out empty ids. Percent-encoding keeps a value from
// breaking the list: "a,b" is written as "a%2Cb".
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

Json APMService::baseEvent() const {
    // Makes the same choice as currentTraceContext, so an event raised inside an unfinished span
    // points at that span.
    const TraceContext trace = activeSpan_ && !activeSpan_->isFinished()
                                   ? TraceContext{activeSpan_->traceId(), activeSpan_->spanId()}
                                   : TraceContext{propagationTraceId_, randomHex(16)};
    Json event = Json::object();
    event["event_id"] = sstr(newEventId());
    event["timestamp"] = apmNowSeconds();
    event["platform"] = "native";
    event["level"] = "error";
    event["release"] = sstr(release_);
    event["environment"] = "prod";
    event["sdk"] = {{"name", "velquin.apm"}, {"version", sstr(Env::appVersion())}};
    event["contexts"] = {
        {"trace", {{"trace_id", sstr(trace.traceId)}, {"span_id", sstr(trace.spanId)}}},
        {"os", {{"name", sstr(QSysInfo::productType())}, {"version", sstr(QSysInfo::productVersion())}}},
        {"device", {{"arch", sstr(QSysInfo::currentCpuArchitecture())}}},
        {"app", {{"app_version", sstr(release_.mid(8))}}},
    };
    event["tags"] = tags_;
    if (!user_.is_null()) {
        event["user"] = user_;
    }
    event["breadcrumbs"] = {{"values", breadcrumbs()}};
    return event;
}

// Decides what may be sent; an empty result means the event must be dropped. A signed-in event is
// bound to the session snapshot, and otherwise only an anonymous crash gets through, sanitized.
// Scrubbing comes last, so it covers what those steps produced.
std::optional<Json> APMService::applyEventRule(const Json& event) const {
    const auto snapshot = TelemetryAuthBoundary::authenticatedSnapshot();
    if (userId_ && snapshot) {
        return scrubSecrets(bindSentryEventToAuthenticatedSession(event, *snapshot));
    }
    if (isAnonymousCrashEvent(event)) {
        return scrubSecrets(sanitizeAnonymousSentryEvent(event));
    }
    return std::nullopt;
}

// Unlike events, transactions have no anonymous form: without a signed-in user they are dropped.
std::optional<Json> APMService::applyTransactionRule(const Json& transaction) const {
    const auto snapshot = TelemetryAuthBoundary::authenticatedSnapshot();
    if (!userId_ || !snapshot) {
        return std::nullopt;
    }
    return scrubSecrets(bindSentryEventToAuthenticatedSession(transaction, *snapshot));
}

void APMService::captureException(const QString& type, const QString& value, const QString& mechanism,
                                  bool handled) {
    Json event = baseEvent();
    event["exception"] = {{"values",
                           {{{"type", sstr(type)},
                             {"value", sstr(value)},
                             {"mechanism", {{"type", sstr(mechanism)}, {"handled", handled}}}}}}};
    if (auto kept = applyEventRule(event)) {
        sendEnvelopeDetached(ApmEnvelope::forDocument(*kept, QStringLiteral("event")));
    }
}

void APMService::captureException(std::exception_ptr error, const QString& mechanism) {
    QString type = QStringLiteral("unknown");
    QString value;
    try {
        if (error) {
            // Rethrowing is the only portable way to look inside an exception_ptr. The catch by
            // reference then lets typeid name the actual derived type.
            std::rethrow_exception(error);
        }
    } catch (const std::exception& e) {
        type = demangled(QString::fromLatin1(typeid(e).name()));
        // Anything not derived from std::exception keeps the defaults: throw 42 is reported as
        // type "unknown" with an empty value, and so is a null pointer.
        value = QString::fromUtf8(e.what());
    } catch (...) {
    }
    captureException(type, value, mechanism, false);
}

void APMService::captureMessage(const QString& message) {
    Json event = baseEvent();
    // Replaces the "error" level that baseEvent sets.
    event["level"] = "info";
    event["message"] = {{"formatted", sstr(message)}};
    if (auto kept = applyEventRule(event)) {
        sendEnvelopeDetached(ApmEnvelope::forDocument(*kept, QStringLiteral("event")));
    }
}

void APMService::captureTransaction(std::shared_ptr<ApmTransaction> transaction) {
    if (!transaction || !transaction->sampled()) {
        return;
    }
    Json event = transaction->toEventJson();
    const Json base = baseEvent();
    // Only shared identity fields are taken over. The base timestamp and breadcrumbs stay out, as
    // they describe this moment and not the transaction.
    for (const char* key : {"event_id", "platform", "release", "environment", "sdk", "tags", "user"}) {
        if (base.contains(key)) {
            event[key] = base[key];
        }
    }
    // The trace context is left out on purpose of the copy: baseEvent fills it from the active
    // span, which may belong to another transaction.
    for (const char* key : {"os", "device", "app"}) {
        event["contexts"][key] = base["contexts"][key];
    }
    if (auto kept = applyTransactionRule(event)) {
        sendEnvelopeDetached(ApmEnvelope::forDocument(*kept, QStringLiteral("transaction")));
    }
}

void APMService::sendEnvelopeDetached(ApmEnvelope envelope) {
    if (!transport_) {
        return;
    }
    ++sendsInFlight_;
    // The coroutine receives its own shared pointer and envelope, so both last until the send ends
    // even if transport_ is replaced meanwhile. The counter is lowered only after that.
    [](APMService* self, std::shared_ptr<ApmTransport> transport, ApmEnvelope env) -> QCoro::Task<void> {
        co_await transport->send(std::move(env));
        --self->sendsInFlight_;
    }(this, transport_, std::move(envelope));
}

void APMService::prepareCrashReport() {
    if (!crashHandlerInstalled_) {
        return;
    }
    // Built while the process is healthy, because a signal handler can't safely allocate memory or
    // build JSON.
    Json event = baseEvent();
    event["level"] = "fatal";
    // The report waits on disk until a later start: it keeps only what is
    // sent. No report carries the e-mail, and the device id is the sender's
    // to add when it sends.
    if (event.contains("user") && event["user"].is_object()) {
        Json user = Json::object();
        if (event["user"].contains("id")) {
            user["id"] = event["user"]["id"];
        }
        event["user"] = std::move(user);
    }
    if (event.contains("tags") && event["tags"].is_object()) {
        event["tags"].erase("device_id");
    }
    // Scrubbed before it is handed over, since the text may reach the disk. The event rule is not
    // applied here; the start that finds the file applies it.
    crash_handler::prepare(QByteArray::fromStdString(scrubSecrets(std::move(event)).dump()));
}

// Allows one pass at a time, so no two passes send the same file. Calls made during a pass only
// set a flag: three of them lead to one more pass, not three.
QCoro::Task<void> APMService::sendPendingCrashReportsOnce() {
    if (crashSendRunning_) {
        crashSendAgain_ = true;
        co_return;
    }
    crashSendRunning_ = true;
    do {
        // Cleared before the pass, so a request that arrives while it is suspended is still seen
        // by the loop test.
        crashSendAgain_ = false;
        co_await sendPendingCrashReports();
    } while (crashSendAgain_);
    crashSendRunning_ = false;
}

// Goes through the files in name order. One that can't be parsed or that the rule rejects is
// deleted; one that can't be opened, has no transport or gets no confirmation stays for another
// pass.
QCoro::Task<void> APMService::sendPendingCrashReports() {
    const QDir dir(crashDirectory());
    const QStringList files = dir.entryList({QStringLiteral("*.crash")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        if (name == ownCrashFile_) {
            continue; // this run's own, written only if it dies
        }
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        crash_handler::Report report;
        if (!crash_handler::parse(bytes, report)) {
            file.remove();
            continue;
        }
        Json event = Json::parse(report.eventJson.toStdString(), nullptr, false);
        if (!event.is_object()) {
            file.remove();
            continue;
        }
        // A nonzero signal number marks a death by signal. Zero means the program was terminated,
        // and then the recorded exception type is used, or "std::terminate" if none was recorded.
        const bool bySignal = report.signal != 0;
        const QString type = bySignal ? crash_handler::signalName(report.signal)
                                      : (report.terminateType.isEmpty() ? QStringLiteral("std::terminate")
                                                                        : demangled(report.terminateType));
        event["level"] = "fatal";
        if (!event.contains("event_id")) {
            // The id is what a transport confirms a delivery by.
            event["event_id"] = sstr(newEventId());
        }
        event["exception"] = {
            {"values",
             {{{"type", sstr(type)},
               {"value",
                bySignal ? sstr(QStringLiteral("Fatal signal ") + type) : std::string("Uncaught exception")},
               {"mechanism", {{"type", bySignal ? "signalhandler" : "terminate"}, {"handled", false}}}}}}};
        // The file keeps no device id; this device's goes back on as it is sent.
        if (!deviceId_.isEmpty()) {
            if (!event.contains("tags") || !event["tags"].is_object()) {
                event["tags"] = Json::object();
            }
            event["tags"]["device_id"] = sstr(deviceId_);
        }
        // The event rule of this start decides, as for any event prepared now.
        const std::optional<Json> routed = applyEventRule(event);
        if (!routed) {
            file.remove();
            continue;
        }
        if (!transport_) {
            continue;
        }
        ++sendsInFlight_;
        // A copy of its own keeps the transport alive across the suspension below, even if
        // transport_ is reset in the meantime.
        auto transport = transport_;
        ApmEnvelope envelope = ApmEnvelope::forDocument(*routed, QStringLiteral("event"));
        const std::optional<QString> delivered = co_await transport->send(std::move(envelope));
        --sendsInFlight_;
        // Kept until a send is confirmed, so a report found offline goes at a later start.
        if (delivered) {
            file.remove();
        }
    }
}

// Returns the members to their state before configure, with a fresh trace id. sendsInFlight_ is
// left alone because sends still running will lower it themselves.
void APMService::resetForTesting() {
    options_ = ApmOptions{};
    transport_.reset();
    propagationTraceId_ = randomHex(32);
    sessionId_.clear();
    deviceId_.clear();
    release_.clear();
    userId_.reset();
    user_ = nullptr;
    tags_ = Json::object();
    breadcrumbs_.clear();
    activeSpan_.reset();
    initialized_ = false;
    crashHandlerInstalled_ = false;
    ownCrashFile_.clear();
    crashSendRunning_ = false;
    crashSendAgain_ = false;
}

} // namespace velquin
