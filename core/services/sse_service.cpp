/*
 * Runs the event stream as a chain of attempts. connect() gathers user, token and device id,
 * connectNative() sends the request, and the reply's signals pass through onHead(), onBytes() and
 * onFinished() into the splitter and parser, which feed takeEventId() and the dispatcher. A failed
 * or ended stream goes through cleanup(), which zeroes generation_ so that late callbacks find
 * themselves outdated, and then scheduleReconnect(). state_ decides whether a retry is allowed,
 * and cleanup() leaves it alone, so callers set it themselves.
 */
#include "core/services/sse_service.h"

#include "core/api/http_types.h"
#include "core/auth/auth_tokens.h"
#include "core/auth/session_presence.h"
#include "core/logging/dev_log.h"
#include "core/providers/app_providers.h"
#include "core/services/device_id_manager.h"
#include "core/utils/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <algorithm>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("SSE");

LogError errorType(const QString& type) {
    return LogError{type, QString()};
}

} // namespace

QString sseConnectionStateText(SSEConnectionState state) {
    switch (state) {
    case SSEConnectionState::disconnected:
        return QStringLiteral("SSEConnectionState.disconnected");
    case SSEConnectionState::connecting:
        return QStringLiteral("SSEConnectionState.connecting");
    case SSEConnectionState::connected:
        return QStringLiteral("SSEConnectionState.connected");
    case SSEConnectionState::reconnecting:
        return QStringLiteral("SSEConnectionState.reconnecting");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new state is not handled.
    return {};
}

SSEService::SSEService(ProviderContainer& container, std::shared_ptr<NotificationDelivery> arbiter,
                       QObject* parent)
    : QObject(parent), container_(container), dispatcher_(std::move(arbiter)),
      reconnectTimer_(new ClockTimer(this)), watchdogTimer_(new ClockTimer(this)),
      healthTimer_(new ClockTimer(this)), headTimer_(new ClockTimer(this)),
      parser_([this](const QString& id) { takeEventId(id); },
              [this](SSEEvent event) { dispatcher_.dispatchEvent(event.type, event.id, event.data); }) {
    reconnectTimer_->setSingleShot(true);
    headTimer_->setSingleShot(true);
    watchdogTimer_->setInterval(watchdogPeriodMs);
    healthTimer_->setInterval(healthPeriodMs);
    QObject::connect(reconnectTimer_, &ClockTimer::timeout, this, [this]() {
        // The health ticker may have started an attempt while this timer was pending, so a timeout
        // in another state does nothing.
        if (state_ == SSEConnectionState::reconnecting) {
            // The returned task can be dropped: a QCoro task starts at once and runs on without
            // its handle.
            connect();
        }
    });
    QObject::connect(watchdogTimer_, &ClockTimer::timeout, this, &SSEService::watchdogTick);
    QObject::connect(healthTimer_, &ClockTimer::timeout, this, &SSEService::healthTick);
    dispatcher_.setActivityHook([this]() { lastEventMs_ = Clock::instance().elapsedMs(); });
}

SSEService::~SSEService() {
    // abort() emits finished at once, so the generation is cleared and the signals are cut off
    // before it can call into a half-destroyed object.
    generation_ = 0;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

QCoro::Task<void> SSEService::connect() {
    // Returns before touching state or timers, so without a session no health ticker is started
    // from here.
    if (SessionPresence::instance().present() == false) {
        co_return;
    }
    if (state_ == SSEConnectionState::connecting || state_ == SSEConnectionState::connected) {
        devLog(QStringLiteral("SSE already connected or connecting"), kTag);
        co_return;
    }
    setState(SSEConnectionState::connecting);
    // cleanup() leaves this ticker running and disconnect() stops it. An attempt that ends below
    // for lack of a token is therefore tried again at a later tick.
    if (!healthTimer_->isActive()) {
        healthTimer_->start();
    }
    // Counted apart from generation_, which cleanup() sets to 0, so a number is not used again and
    // an old attempt cannot pass for a new one.
    const quint64 generation = ++nextGeneration_;
    generation_ = generation;
    QPointer<SSEService> guard(this);
    std::shared_ptr<AuthTokens> tokens = container_.read(authTokensProvider);

    std::optional<QString> userId;
    std::exception_ptr userIdFailure;
    try {
        userId = co_await tokens->getUserId();
    } catch (...) {
        userIdFailure = std::current_exception();
    }
    // The service may be gone or on another attempt after each co_await. The guard is tested first
    // because isCurrent() reads a member. A stored failure is looked at only afterwards, so an
    // outdated attempt cannot schedule a reconnect.
    if (!guard || !isCurrent(generation)) {
        co_return;
    }
    if (userIdFailure) {
        handleError(LogError::of(userIdFailure));
        co_return;
    }
    dispatcher_.setStreamOwner(userId);

    std::exception_ptr failure;
    try {
        const auto firstToken = co_await tokens->getAccessToken();
        if (!guard || !isCurrent(generation)) {
            co_return;
        }
        if (!firstToken || firstToken->isEmpty()) {
            // Without a token no back-off is started; the next health tick tries again.
            setState(SSEConnectionState::disconnected);
            co_return;
        }
        std::shared_ptr<DeviceIdManager> devices = container_.read(deviceIdManagerProvider);
        const QString deviceId = co_await devices->getOrCreateDeviceId();
        if (!guard || !isCurrent(generation)) {
            co_return;
        }
        // Joined as the HTTP client joins its paths, whatever slashes the setting ends with.
        http::Request target;
        target.path = QStringLiteral("/me/events/stream");
        QUrl url = target.resolvedUrl(QUrl(container_.read(apiUrlSettingProvider)));
        QUrlQuery query;
        // QUrlQuery takes percent sequences as already encoded, so values are encoded beforehand.
        // An id "a+b" goes out as "a%2Bb"; a bare plus is read as a space by many servers.
        query.addQueryItem(QStringLiteral("device_id"),
                           QString::fromLatin1(QUrl::toPercentEncoding(deviceId)));
        query.addQueryItem(QStringLiteral("context"), QStringLiteral("app"));
        query.addQueryItem(QStringLiteral("checks_banners"), QStringLiteral("1"));
        // Missing until a first id has been taken. Afterwards it tells the server where the last
        // stream got to, across reconnects and disconnect(), until resetSession() clears it.
        if (lastEventId_) {
            query.addQueryItem(QStringLiteral("last_event_id"),
                               QString::fromLatin1(QUrl::toPercentEncoding(*lastEventId_)));
        }
        url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
        devLog(QStringLiteral("Connecting to SSE"), kTag);
        // Read a second time because waiting for the device id may have taken a while and the
        // token may have changed since.
        const auto token = co_await tokens->getAccessToken();
        if (!guard || !isCurrent(generation)) {
            co_return;
        }
        if (!token || token->isEmpty()) {
            setState(SSEConnectionState::disconnected);
            co_return;
        }
        connectNative(generation, url, *token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Covers what the token and device id calls throw. The guard matters here too, as the
    // exception may arrive after the service is gone.
    if (failure && guard && isCurrent(generation)) {
        devError(QStringLiteral("SSE connection error"), kTag, LogError::of(failure));
        handleError(LogError::of(failure));
    }
}

void SSEService::connectNative(quint64 generation, const QUrl& url, const QString& token) {
    // A plain client of its own: none of the API client's headers or hooks.
    network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", (QStringLiteral("Bearer ") + token).toUtf8());
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Cache-Control", "no-cache");
    // A redirect is not followed, so the bearer token is not sent on to another address. The 3xx
    // status reaches onHead() and fails like other codes that are not 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    headHandled_ = false;
    streaming_ = false;
    reply_ = network_->get(request);
    QNetworkReply* reply = reply_;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, this,
                     [this, generation]() { onHead(generation); });
    QObject::connect(reply, &QNetworkReply::readyRead, this, [this, generation]() { onBytes(generation); });
    QObject::connect(reply, &QNetworkReply::finished, this, [this, generation]() { onFinished(generation); });
    // The timer outlives the attempts, so the previous attempt's handler is removed first;
    // otherwise one more would pile up with each connect.
    headTimer_->disconnect(this);
    QObject::connect(headTimer_, &ClockTimer::timeout, this, [this, generation]() {
        if (isCurrent(generation) && !headHandled_) {
            connectionFailed(generation, errorType(QStringLiteral("TimeoutException")));
        }
    });
    // Limits the wait for the response head alone. onHead() stops it, and from then on the
    // watchdog guards against silence.
    headTimer_->start(responseHeadLimitMs);
}

void SSEService::onHead(quint64 generation) {
    if (!isCurrent(generation) || headHandled_ || !reply_) {
        return;
    }
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No HTTP status yet. headHandled_ stays false, so a later signal can try again and
    // onFinished() can tell that no response came.
    if (!status.isValid()) {
        return;
    }
    headHandled_ = true;
    headTimer_->stop();
    const int code = status.toInt();
    if (code == 401) {
        refreshUnauthorizedStream(generation);
        return;
    }
    if (code != 200) {
        connectionFailed(generation, LogError{QStringLiteral("HttpException"),
                                              QStringLiteral("SSE connection failed: %1").arg(code)});
        return;
    }
    setState(SSEConnectionState::connected);
    // failedAtId_ has two levels: empty means no recorded failure, while a set value holding
    // nothing means a stream that failed before any id. If a stream broke after id 8 and this one
    // also starts at 8, the attempt count stays and the waits keep growing until takeEventId()
    // sees another id.
    if (!failedAtId_ || *failedAtId_ != lastEventId_) {
        reconnectAttempts_ = 0;
        failedAtId_.reset();
    }
    immediateRetryToken_.reset();
    startWatchdog();
    devLog(QStringLiteral("SSE connected successfully"), kTag);
    // Must be set before the call below, since onBytes() throws bytes away while it is false.
    streaming_ = true;
    // Bytes that came with the head.
    onBytes(generation);
}

void SSEService::onBytes(quint64 generation) {
    if (!isCurrent(generation) || !reply_) {
        return;
    }
    // Bytes can be signalled before the head was handled. onHead() reads them itself on a 200, so
    // there is nothing left to do here.
    if (!headHandled_) {
        onHead(generation);
        return;
    }
    // The body of a 401, which arrives while the token refresh is still running. It is read and
    // discarded so that it does not pile up.
    if (!streaming_) {
        reply_->readAll();
        return;
    }
    const QByteArray chunk = reply_->readAll();
    if (!chunk.isEmpty()) {
        processChunk(generation, chunk);
    }
}

void SSEService::processChunk(quint64 generation, QByteArrayView chunk) {
    splitter_.feed(chunk, [this, generation](QByteArrayView line, bool cut) {
        // Handling a line can run a callback that disconnects, and cleanup() then resets the
        // splitter and parser in the middle of this feed. Checking before and after each line
        // stops the rest of the chunk from reaching the next attempt's parser.
        if (!isCurrent(generation)) {
            return false;
        }
        parser_.processLine(line, cut);
        return isCurrent(generation);
    });
}

void SSEService::onFinished(quint64 generation) {
    if (!isCurrent(generation) || !reply_) {
        return;
    }
    if (!headHandled_) {
        onHead(generation);
        if (!isCurrent(generation) || headHandled_) {
            return;
        }
        // No response at all: the connection failed.
        connectionFailed(generation, errorType(QStringLiteral("ClientException")));
        return;
    }
    // The 401 refresh is still under way and decides what happens next.
    if (!streaming_) {
        return;
    }
    // Takes in what is still buffered before the end is judged. An event among those bytes may
    // itself end the attempt, hence the check after it.
    onBytes(generation);
    if (!isCurrent(generation)) {
        return;
    }
    // A broken stream goes to handleError(), which records where it failed. A clean end goes to
    // handleDisconnect(), which does not, so the next 200 resets the back-off.
    if (reply_->error() != QNetworkReply::NoError) {
        handleError(errorType(QStringLiteral("ClientException")));
        return;
    }
    splitter_.finish([this, generation](QByteArrayView line, bool cut) {
        if (isCurrent(generation)) {
            parser_.processLine(line, cut);
        }
        return isCurrent(generation);
    });
    if (isCurrent(generation)) {
        handleDisconnect();
    }
}

void SSEService::connectionFailed(quint64 generation, const LogError& error) {
    if (!isCurrent(generation)) {
        return;
    }
    devError(QStringLiteral("SSE connection error"), kTag, error);
    handleError(error);
}

QCoro::Task<void> SSEService::refreshUnauthorizedStream(quint64 generation) {
    QPointer<SSEService> guard(this);
    bool refreshed = false;
    // A copy of the callback, so replacing it during the wait does not destroy the one that is
    // running.
    if (auto refresh = dispatcher_.callbacks().onAuthRefresh) {
        try {
            refreshed = co_await refresh();
        } catch (...) {
            refreshed = false;
        }
    }
    if (!guard || !isCurrent(generation)) {
        co_return;
    }
    std::optional<QString> token;
    if (refreshed) {
        std::shared_ptr<AuthTokens> tokens = container_.read(authTokensProvider);
        token = co_await tokens->getAccessToken();
        if (!guard || !isCurrent(generation)) {
            co_return;
        }
    }
    cleanup();
    // Say token A is refused and the refresh gives B: B gets one immediate retry. If B is refused
    // and the refresh gives B again, this branch waits; a new token C would get its own immediate
    // retry.
    if (refreshed && token && token == immediateRetryToken_) {
        // A refresh answered from its cache leaves the refused token in place:
        // reconnecting at once again would loop, so wait like any failure.
        devLog(QStringLiteral("SSE still unauthorized after refresh, backing off"), kTag);
        setState(SSEConnectionState::reconnecting);
        scheduleReconnect();
        co_return;
    }
    // state_ is still connecting here, and connect() would return at once. When the refresh
    // failed, the service stays disconnected until a health tick or a caller connects again.
    setState(SSEConnectionState::disconnected);
    if (refreshed) {
        immediateRetryToken_ = token;
        connect();
    }
}

void SSEService::takeEventId(const QString& id) {
    lastEventId_ = id;
    // With a failure recorded at id 8, id 9 clears it, while receiving 8 again keeps the back-off
    // growing.
    if (failedAtId_ && *failedAtId_ != lastEventId_) {
        // Past the place where the stream broke: it works again.
        failedAtId_.reset();
        reconnectAttempts_ = 0;
    }
}

void SSEService::handleError(const LogError& error) {
    devError(QStringLiteral("SSE error"), kTag, error);
    // Read before scheduleReconnect() overwrites the state. Failures before a 200 are not recorded
    // here, as no stream was open.
    if (state_ == SSEConnectionState::connected) {
        failedAtId_ = lastEventId_;
    }
    cleanup();
    scheduleReconnect();
}

void SSEService::handleDisconnect() {
    devLog(QStringLiteral("SSE stream ended"), kTag);
    cleanup();
    if (state_ != SSEConnectionState::disconnected) {
        scheduleReconnect();
    }
}

void SSEService::scheduleReconnect() {
    if (state_ == SSEConnectionState::disconnected) {
        return;
    }
    setState(SSEConnectionState::reconnecting);
    // Waits of 1, 2, 4, 8 and 16 seconds, then 30. Testing for 5 first also keeps the shift small
    // however long the count grows.
    const int seconds =
        reconnectAttempts_ >= 5 ? maxBackoffSeconds : std::min(maxBackoffSeconds, 1 << reconnectAttempts_);
    ++reconnectAttempts_;
    devLog(
        QStringLiteral("SSE scheduling reconnect in %1s (attempt %2)").arg(seconds).arg(reconnectAttempts_),
        kTag);
    reconnectTimer_->stop();
    reconnectTimer_->start(qint64(seconds) * 1000);
}

void SSEService::startWatchdog() {
    watchdogTimer_->stop();
    // Counts the connect as activity, so a stream that sends nothing at all also goes stale.
    lastEventMs_ = Clock::instance().elapsedMs();
    watchdogTimer_->start();
}

void SSEService::watchdogTick() {
    if (state_ != SSEConnectionState::connected || !lastEventMs_) {
        return;
    }
    const qint64 silentMs = Clock::instance().elapsedMs() - *lastEventMs_;
    // With a check every 15 s and a limit of 45 s, a silent stream is restarted between 45 and 60
    // s after its last activity.
    if (silentMs <= staleAfterMs) {
        return;
    }
    devLog(QStringLiteral("SSE watchdog: stale stream (no events for %1s), forcing reconnect")
               .arg(silentMs / 1000),
           kTag);
    // The stream had been open, so the retry starts from the shortest wait, 1 second.
    reconnectAttempts_ = 0;
    cleanup();
    scheduleReconnect();
}

// Also fires during a back-off, where it can connect before the reconnect timer does. While an
// attempt is under way connect() returns without starting a second one.
void SSEService::healthTick() {
    if (state_ == SSEConnectionState::connected) {
        return;
    }
    devLog(QStringLiteral("SSE health ticker: state=") + sseConnectionStateText(state_) +
               QStringLiteral(", attempting connect"),
           kTag);
    connect();
}

void SSEService::cleanup() {
    // Cleared first, so that what still arrives from this attempt is ignored. state_, lastEventId_
    // and the attempt count are kept, because the next attempt needs them.
    generation_ = 0;
    dispatcher_.clearIceBuffers();
    dispatcher_.setStreamOwner(std::nullopt);
    watchdogTimer_->stop();
    lastEventMs_.reset();
    headTimer_->stop();
    if (reply_) {
        QNetworkReply* reply = reply_;
        reply_.clear();
        reply->disconnect(this);
        // Deleting the reply aborts it; aborting here could run inside the
        // reply's own signal and make it report a second error.
        reply->deleteLater();
    }
    if (network_) {
        network_->deleteLater();
        network_.clear();
    }
    headHandled_ = false;
    streaming_ = false;
    // Drops a half-read line and event, which would otherwise be joined to the first bytes of the
    // next stream.
    splitter_.reset();
    parser_.reset();
}

void SSEService::disconnect() {
    devLog(QStringLiteral("SSE disconnecting"), kTag);
    // Set before the cleanup, so scheduleReconnect() refuses to start a retry from here on.
    // lastEventId_ is kept, so a later connect() resumes.
    setState(SSEConnectionState::disconnected);
    reconnectTimer_->stop();
    healthTimer_->stop();
    cleanup();
    reconnectAttempts_ = 0;
    failedAtId_.reset();
}

void SSEService::resetSession() {
    lastEventId_.reset();
    immediateRetryToken_.reset();
    disconnect();
}

const Provider<std::shared_ptr<SSEService>>
    sseServiceProvider(QStringLiteral("sseServiceProvider"), [](Ref& ref) {
        // Built without a parent: the shared pointer owns the service, and a QObject parent would
        // delete it a second time.
        return std::make_shared<SSEService>(ref.container(), ref.read(notificationDeliveryProvider));
    });

} // namespace velquin
