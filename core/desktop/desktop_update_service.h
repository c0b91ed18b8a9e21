#pragma once

#include "core/desktop/appcast.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace velquin {

namespace http {
class HttpClient;
}

// The updater's events.
class DesktopUpdateListener {
public:
    virtual ~DesktopUpdateListener() = default;
    virtual void onUpdaterError(const QString& message) = 0;
    virtual void onCheckingForUpdate() = 0;
    virtual void onUpdateAvailable(const AppcastItem& item) = 0;
    virtual void onUpdateNotAvailable() = 0;
    virtual void onUpdateDownloaded(const AppcastItem& item) = 0;
    virtual void onBeforeQuitForUpdate() = 0;
};

// What an interactive check found, for the user: an update with its version,
// this version being the newest (with this version), or a failure.
struct UpdateCheckResult {
    enum class Kind { available, upToDate, failed };
    Kind kind = Kind::failed;
    QString version;
    bool operator==(const UpdateCheckResult&) const = default;
};

// Writes every event to the log under the tag "DesktopUpdater".
class DesktopUpdaterLogger final : public DesktopUpdateListener {
public:
    void onUpdaterError(const QString& message) override;
    void onCheckingForUpdate() override;
    void onUpdateAvailable(const AppcastItem& item) override;
    void onUpdateNotAvailable() override;
    void onUpdateDownloaded(const AppcastItem& item) override;
    void onBeforeQuitForUpdate() override;
};

// Checks the appcast feed (https only) on a schedule and on request and
// reports what it finds. It only checks: nothing is downloaded or started, so the download
// and quit events never come from here. An offered item counts only when
// its signature verifies against the build's public key; without a key no
// update is ever available.
class DesktopUpdateService : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckIntervalSeconds = 21'600;
    // The feed is read whole; an answer larger or slower than this is no feed.
    static constexpr qint64 kMaxFeedBytes = 1 << 20;
    static constexpr qint64 kFeedDownloadMs = 60'000;

    struct Config {
        QUrl feed;
        QByteArray publicKey; // raw Ed25519, 32 bytes
        QString currentVersion;
        int intervalSeconds = kCheckIntervalSeconds;
    };
    // The build's feed, key and version.
    static Config buildConfig();
    static DesktopUpdateService& instance();

    explicit DesktopUpdateService(Config config, QObject* parent = nullptr);
    ~DesktopUpdateService() override;

    // Never fails: a failure is logged and the next call tries again. A
    // second call after a successful one does nothing; the logger is added
    // once.
    QCoro::Task<void> initialize();
    // The interactive check: at once, whatever the schedule. Its result is
    // told to the listeners too.
    QCoro::Task<UpdateCheckResult> checkForUpdates();
    // An https feed, or http only to this machine (a local feed under test).
    static bool acceptableFeed(const QUrl& feed);
    // Whether this build can check at all: a build made without a feed never can.
    bool hasFeed() const { return acceptableFeed(config_.feed); }

    bool initialized() const { return initialized_; }
    int intervalSeconds() const { return timer_.interval() / 1000; }
    bool scheduled() const { return timer_.isActive(); }

    // Listeners are not owned; remove one before it goes.
    void addListener(DesktopUpdateListener* listener);
    void removeListener(DesktopUpdateListener* listener);

private:
    QCoro::Task<UpdateCheckResult> check();
    QCoro::Task<void> scheduledCheck();
    template <typename F> void tell(F f);

    Config config_;
    http::HttpClient* client_ = nullptr;
    QTimer timer_;
    DesktopUpdaterLogger logger_;
    std::vector<DesktopUpdateListener*> listeners_;
    bool initialized_ = false;
    bool loggerAdded_ = false;
    bool checking_ = false;
};

} // namespace velquin
