#pragma once

#include "core/auth/browser_opener.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"

#include <QPointer>
#include <QString>

#include <exception>
#include <memory>

namespace velquin {

class AuthService;
class ClockTimer;

// How the export's download link leaves the app: the system browser, through
// the one opener that refuses anything but https (http only to loopback).
extern const Provider<BrowserOpener> dataExportBrowserOpenerProvider;

namespace export_status {
inline const QString none = QStringLiteral("none");
inline const QString processing = QStringLiteral("processing");
inline const QString ready = QStringLiteral("ready");
inline const QString failed = QStringLiteral("failed");
inline const QString expired = QStringLiteral("expired");
} // namespace export_status

// The "status" of a status answer; FormatException "Unknown export status"
// for a missing value, one of another kind, or a text outside the five.
QString readExportStatus(const Json& answer);

// The address the download link stands for, resolved against the service
// when relative; empty when it is no address.
QUrl exportDownloadUrl(const QString& link, const QString& apiBase);

struct DataExportState {
    QString status; // empty until read
    std::exception_ptr error;
    bool loading = true;
    bool busy = false;
    bool polling = false;
    bool operator==(const DataExportState&) const = default;
};

// What a request or a download left for the screen to say.
struct DataExportOutcome {
    enum class Kind { done, failed, noLink, notOpened };
    Kind kind = Kind::done;
    std::exception_ptr error;
};

// The export of the account's data: its status (read again every 12 s while
// it is being prepared), the request for a new one, and the download link.
class DataExportNotifier : public StateNotifier<DataExportState> {
public:
    static constexpr qint64 kPollIntervalMs = 12000;

    DataExportNotifier(std::shared_ptr<AuthService> auth, BrowserOpener opener, QString apiBase);

    QCoro::Task<void> loadStatus();
    // Requests an export, then reads the status again (not awaited).
    QCoro::Task<DataExportOutcome> request();
    QCoro::Task<DataExportOutcome> download();
    bool isPolling() const;

private:
    void setBusy(bool busy);
    void follow();

    std::shared_ptr<AuthService> auth_;
    BrowserOpener opener_;
    QString apiBase_;
    QPointer<ClockTimer> poll_;
};

} // namespace velquin
