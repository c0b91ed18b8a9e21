/*
 * Keeps the state of the data export in step with the account service and passes the download link
 * to the browser opener. loadStatus() is the shared step: the screen, the poll timer, request()
 * and a download without a link lead to it, and it ends in follow(), which starts or stops the
 * timer to match the new state. The screen learns of changes through setState() and of results
 * through the returned outcomes. The notifier may be disposed during a wait, so mounted() is
 * checked before the state is touched again.
 */
#include "features/data_export/data_export_state.h"

#include "core/auth/auth_service.h"
#include "core/logging/dev_log.h"
#include "core/utils/clock.h"
#include "core/utils/format_exception.h"

#include <QUrl>

namespace velquin {

const Provider<BrowserOpener> dataExportBrowserOpenerProvider(QStringLiteral("dataExportBrowserOpener"),
                                                              [](Ref&) { return systemBrowserOpener(); });

QString readExportStatus(const Json& answer) {
    static const QStringList known{export_status::none, export_status::processing, export_status::ready,
                                   export_status::failed, export_status::expired};
    const std::optional<QString> status = wire::textAt(answer, "status");
    // The match is exact, so "READY" is refused as well. The exception ends up in the catch of
    // loadStatus() and becomes an error with a retry, not a status that the screen has no case
    // for.
    if (!status || !known.contains(*status)) {
        throw FormatException(QStringLiteral("Unknown export status"));
    }
    return *status;
}

QUrl exportDownloadUrl(const QString& link, const QString& apiBase) {
    // Strict mode makes malformed text invalid instead of repairing it.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || link.trimmed().isEmpty()) {
        return QUrl();
    }
    return url.isRelative() ? QUrl(apiBase).resolved(url) : url;
}

DataExportNotifier::DataExportNotifier(std::shared_ptr<AuthService> auth, BrowserOpener opener,
                                       QString apiBase)
    : StateNotifier(DataExportState{}), auth_(std::move(auth)), opener_(std::move(opener)),
      apiBase_(std::move(apiBase)) {}

bool DataExportNotifier::isPolling() const {
    return poll_ && poll_->isActive();
}

void DataExportNotifier::setBusy(bool busy) {
    // Starts from the current state, so that a status read running alongside keeps what it has
    // set.
    DataExportState next = state();
    next.busy = busy;
    setState(next);
}

void DataExportNotifier::follow() {
    const bool wanted = state().status == export_status::processing && !state().error;
    // A running timer is left alone, so another "processing" answer does not shift the 12 s
    // rhythm.
    if (wanted && !isPolling() && scope()) {
        poll_ = new ClockTimer(scope());
        poll_->setInterval(kPollIntervalMs);
        QObject::connect(poll_, &ClockTimer::timeout, scope(),
                         [this] { tasks().start([this](TaskScope::Guard) { return loadStatus(); }); });
        poll_->start();
    } else if (!wanted && poll_) {
        poll_->stop();
        poll_->deleteLater();
        // Deletion is only deferred, so the pointer is cleared by hand to keep later calls off the
        // old timer.
        poll_ = nullptr;
    }
    DataExportState next = state();
    next.polling = isPolling();
    setState(next);
}

QCoro::Task<void> DataExportNotifier::loadStatus() {
    // Keeps the notifier alive until the coroutine ends, even if its owner lets go during the
    // wait.
    auto self = shared_from_this();
    if (!mounted()) {
        co_return;
    }
    DataExportState next = state();
    // Only a read without a known status shows the skeleton; a poll leaves the last status on the
    // page.
    if (next.status.isEmpty()) {
        next.loading = true;
    }
    next.error = nullptr;
    setState(next);
    try {
        auto reading = auth_->getDataExportStatus();
        const Json answer = co_await std::move(reading);
        if (!mounted()) {
            co_return;
        }
        // Taken afresh after the wait, since busy may have changed meanwhile and the older copy
        // would undo that.
        next = state();
        next.status = readExportStatus(answer);
        next.error = nullptr;
        next.loading = false;
        setState(next);
    } catch (...) {
        if (!mounted()) {
            co_return;
        }
        next = state();
        next.loading = false;
        next.error = std::current_exception();
        setState(next);
    }
    // Runs after a failure too. An error counts as a reason not to poll, so one failed read stops
    // the timer until a later read succeeds.
    follow();
}

QCoro::Task<DataExportOutcome> DataExportNotifier::request() {
    auto self = shared_from_this();
    DataExportOutcome outcome;
    setBusy(true);
    try {
        auto requesting = auth_->requestDataExport();
        co_await std::move(requesting);
    } catch (...) {
        devError(QStringLiteral("Failed to request data export"), QStringLiteral("DataExport"),
                 LogError::of(std::current_exception()));
        outcome = {DataExportOutcome::Kind::failed, std::current_exception()};
    }
    // Reached after a failed request as well, so the status is refreshed either way. Busy ends
    // before that read does.
    if (mounted()) {
        setBusy(false);
        tasks().start([this](TaskScope::Guard) { return loadStatus(); });
    }
    co_return outcome;
}

QCoro::Task<DataExportOutcome> DataExportNotifier::download() {
    auto self = shared_from_this();
    DataExportOutcome outcome;
    setBusy(true);
    try {
        auto fetching = auth_->getDataExportDownloadUrl();
        const std::optional<QString> link = co_await std::move(fetching);
        if (!mounted()) {
            // The link is dropped unopened when the notifier was disposed during the wait.
            co_return outcome;
        }
        if (!link || link->isEmpty()) {
            outcome.kind = DataExportOutcome::Kind::noLink;
            // The status may have moved on (an expired link, for one).
            auto reading = loadStatus();
            // Awaited, so the button stays busy until the refreshed status is in. A failure of
            // this read goes into the state and leaves the outcome at noLink.
            co_await std::move(reading);
        } else {
            // Opened in the browser, never followed here: the client holds no
            // session for wherever the link leads.
            const QUrl url = exportDownloadUrl(*link, apiBase_);
            if (!openInBrowser(url, opener_)) {
                // Only the scheme is logged; the rest of the link stays out of the log.
                devWarn(QStringLiteral("Export link not opened"), QStringLiteral("DataExport"), std::nullopt,
                        {{QStringLiteral("scheme"), url.scheme()}});
                outcome.kind = DataExportOutcome::Kind::notOpened;
            }
        }
    } catch (...) {
        outcome = {DataExportOutcome::Kind::failed, std::current_exception()};
    }
    if (mounted()) {
        setBusy(false);
    }
    co_return outcome;
}

} // namespace velquin
