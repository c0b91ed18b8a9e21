/*
 * Checks an appcast feed for a newer release and tells listeners how each check went. initialize
 * validates the feed URL and starts a repeating timer; both the timer and checkForUpdates end in
 * check, which downloads the feed, parses it, verifies every entry's signature and picks the
 * highest version above the current one. Nothing is downloaded or installed here beyond the feed
 * itself. The methods are coroutines on a QObject that may be deleted while they wait, so they
 * test a QPointer before touching members again.
 */
#include "core/desktop/desktop_update_service.h"

#include "core/api/http_client.h"
#include "core/config/env.h"
#include "core/logging/dev_log.h"

#include <QHostAddress>

#include <algorithm>

namespace velquin {

namespace {

const QString kTag = QStringLiteral("DesktopUpdater");

LogPayload versionPayload(const AppcastItem& item) {
    return {{QStringLiteral("version"), item.version},
            {QStringLiteral("displayVersion"), item.displayVersion}};
}

// A feed URL may carry a user name and password, and RemoveUserInfo keeps them out of the log.
LogPayload platformPayload(const QUrl& feed) {
    return {{QStringLiteral("platform"), QStringLiteral("linux")},
            {QStringLiteral("feedUrl"), feed.toString(QUrl::RemoveUserInfo)}};
}

} // namespace

// Logged as a warning, with the message both as a payload field and as the error itself.
void DesktopUpdaterLogger::onUpdaterError(const QString& message) {
    devLog(QStringLiteral("Desktop updater error"), kTag,
           {{{QStringLiteral("message"), message}},
            LogError{QStringLiteral("UpdaterError"), message},
            {},
            LogLevel::warn});
}
void DesktopUpdaterLogger::onCheckingForUpdate() {
    devDebug(QStringLiteral("Checking for desktop update"), kTag);
}
void DesktopUpdaterLogger::onUpdateAvailable(const AppcastItem& item) {
    devInfo(QStringLiteral("Desktop update available"), kTag, versionPayload(item));
}
void DesktopUpdaterLogger::onUpdateNotAvailable() {
    devDebug(QStringLiteral("No desktop update available"), kTag);
}
void DesktopUpdaterLogger::onUpdateDownloaded(const AppcastItem& item) {
    devInfo(QStringLiteral("Desktop update downloaded"), kTag, versionPayload(item));
}
void DesktopUpdaterLogger::onBeforeQuitForUpdate() {
    devInfo(QStringLiteral("Quitting for desktop update"), kTag);
}

// Bad input is not reported here. A key that is not strict base64 becomes an empty one, which
// initialize warns about, and a malformed URL becomes an invalid QUrl, which acceptableFeed
// refuses.
DesktopUpdateService::Config DesktopUpdateService::buildConfig() {
    const auto key = QByteArray::fromBase64Encoding(Env::updatePublicKey().toLatin1(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    return {QUrl(Env::updateFeedUrl(), QUrl::StrictMode), key ? key.decoded : QByteArray(), Env::appVersion(),
            kCheckIntervalSeconds};
}

DesktopUpdateService& DesktopUpdateService::instance() {
    static auto* service = new DesktopUpdateService(buildConfig());
    return *service;
}

// The client gets an empty base URL because check passes the complete feed address with each
// request. It is a child of this service and is deleted with it.
DesktopUpdateService::DesktopUpdateService(Config config, QObject* parent)
    : QObject(parent), config_(std::move(config)), client_(new http::HttpClient(QUrl(), this)) {
    connect(&timer_, &QTimer::timeout, this, [this] { scheduledCheck(); });
}

DesktopUpdateService::~DesktopUpdateService() = default;

// Null and duplicates are ignored, so a listener is told once per event however often it is added.
// The pointers are not owned: a listener must be removed before it is destroyed.
void DesktopUpdateService::addListener(DesktopUpdateListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void DesktopUpdateService::removeListener(DesktopUpdateListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// If A, B and C are listening and A removes B while being told, the copy still holds B but the
// lookup in listeners_ fails, so only C follows. A listener added during the round is first told
// at the next event.
template <typename F> void DesktopUpdateService::tell(F f) {
    // A copy: a listener may remove itself while being told. One removed by
    // an earlier listener (gone with its window) is not told.
    const std::vector<DesktopUpdateListener*> listeners = listeners_;
    for (DesktopUpdateListener* l : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) {
            f(*l);
        }
    }
}

// Can be called repeatedly: after a success it returns at once, and after a refused feed it tries
// again in full except for adding the logger. checkForUpdates relies on this.
QCoro::Task<void> DesktopUpdateService::initialize() {
    if (initialized_) {
        co_return;
    }
    if (!loggerAdded_) {
        addListener(&logger_);
        loggerAdded_ = true;
    }
    const QUrl& feed = config_.feed;
    if (!acceptableFeed(feed)) {
        devLog(QStringLiteral("Desktop updater initialization failed"), kTag,
               {platformPayload(feed),
                LogError{QStringLiteral("ConfigError"), QStringLiteral("no update feed")},
                {},
                LogLevel::warn});
        co_return;
    }
    if (config_.publicKey.size() != 32) {
        // Nothing offered can be believed; the checks still run and report none.
        devWarn(QStringLiteral("Desktop updater has no verification key"), kTag);
    }
    // The interval is in seconds and QTimer takes milliseconds, so 3600 becomes 3,600,000. The
    // timer first fires after one full interval, so starting the service does not itself check the
    // feed.
    timer_.start(config_.intervalSeconds * 1000);
    initialized_ = true;
    devInfo(QStringLiteral("Desktop updater initialized"), kTag, platformPayload(feed));
}

bool DesktopUpdateService::acceptableFeed(const QUrl& feed) {
    if (!feed.isValid() || feed.host().isEmpty()) {
        return false;
    }
    if (feed.scheme() == QLatin1String("https")) {
        return true;
    }
    // Plain http never leaves this machine or it could be changed on the way.
    const QHostAddress host(feed.host());
    return feed.scheme() == QLatin1String("http") &&
           (host.isLoopback() || feed.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0);
}

QCoro::Task<UpdateCheckResult> DesktopUpdateService::checkForUpdates() {
    QPointer<DesktopUpdateService> self(this);
    co_await initialize();
    // The order matters: initialized_ may only be read once self is known to be alive. A refused
    // feed leaves it false, and the caller gets failed without any listener being told.
    if (!self || !initialized_) {
        co_return UpdateCheckResult{UpdateCheckResult::Kind::failed, {}};
    }
    co_return co_await check();
}

QCoro::Task<void> DesktopUpdateService::scheduledCheck() {
    // One scheduled check at a time; an interactive one runs regardless.
    if (checking_) {
        co_return;
    }
    // Set before the first suspension, so a timer tick that arrives during a slow download sees it
    // and returns. It is cleared only if the service still exists after the wait.
    checking_ = true;
    QPointer<DesktopUpdateService> self(this);
    co_await check();
    if (self) {
        checking_ = false;
    }
}

QCoro::Task<UpdateCheckResult> DesktopUpdateService::check() {
    using Kind = UpdateCheckResult::Kind;
    QPointer<DesktopUpdateService> self(this);
    tell([](DesktopUpdateListener& l) { l.onCheckingForUpdate(); });
    http::Request request;
    // The client has no base URL, so the path field carries the whole address.
    request.path = config_.feed.toString(QUrl::FullyEncoded);
    request.responseType = http::ResponseType::Bytes;
    request.connectTimeoutMs = 15'000;
    request.receiveTimeoutMs = 30'000;
    // The connect and receive limits each cover one phase, so a feed that trickles in could
    // satisfy both for a long time. The total limit bounds the whole request, and the byte limit
    // bounds the memory it takes.
    request.totalTimeoutMs = kFeedDownloadMs;
    request.maxResponseBytes = kMaxFeedBytes;
    request.maxRedirects = 3;
    QByteArray body;
    QString failure;
    try {
        http::HttpClient* client = client_;
        const http::Response response = co_await client->fetch(request);
        body = response.bytes;
    } catch (const http::HttpFailure& f) {
        // Only recorded here. Telling listeners uses members, so it has to wait until self has
        // been checked below.
        failure = QStringLiteral("appcast request failed: ") + http::failureKindName(f.kind());
    }
    if (!self) {
        co_return UpdateCheckResult{Kind::failed, {}};
    }
    if (!failure.isEmpty()) {
        tell([&](DesktopUpdateListener& l) { l.onUpdaterError(failure); });
        co_return UpdateCheckResult{Kind::failed, {}};
    }
    QString error;
    const std::optional<AppcastDocument> doc = readAppcast(body, &error);
    if (!doc) {
        tell([&](DesktopUpdateListener& l) { l.onUpdaterError(error); });
        co_return UpdateCheckResult{Kind::failed, {}};
    }
    // Versions are compared number by number, not as text, so 1.10.0 is newer than 1.9.0.
    const QVersionNumber current = QVersionNumber::fromString(config_.currentVersion);
    std::optional<AppcastItem> best;
    for (const AppcastItem& item : doc->items) {
        // The signature is checked before the version is looked at, so an entry that does not
        // verify can neither be offered nor hide a lower one that does.
        if (!verifyAppcastItem(item, config_.publicKey)) {
            devWarn(QStringLiteral("Desktop update entry refused: signature does not verify"), kTag,
                    std::nullopt, {{QStringLiteral("version"), item.version}});
            continue;
        }
        // Both comparisons are strict. With 1.2.0 running and entries 1.2.0, 1.4.0 and 1.3.0, the
        // first is not newer, the second becomes best and the third does not replace it. Between
        // equal versions the earlier entry in the feed stays.
        if (item.versionNumber() > current && (!best || item.versionNumber() > best->versionNumber())) {
            best = item;
        }
    }
    // These entries were dropped by the parser and never reached the loop. They are only logged:
    // the check still succeeds with whatever remained.
    if (doc->refused > 0) {
        devWarn(QStringLiteral("Desktop update entries refused as malformed"), kTag, std::nullopt,
                {{QStringLiteral("count"), doc->refused}});
    }
    if (best) {
        tell([&](DesktopUpdateListener& l) { l.onUpdateAvailable(*best); });
        co_return UpdateCheckResult{Kind::available, best->displayVersion};
    }
    // Also the outcome when every entry was refused, so a feed without one verifiable entry
    // reports upToDate with the running version, not failed.
    tell([](DesktopUpdateListener& l) { l.onUpdateNotAvailable(); });
    co_return UpdateCheckResult{Kind::upToDate, config_.currentVersion};
}

} // namespace velquin
