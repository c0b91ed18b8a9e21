#pragma once

// What a user can do to a whole call task from its detail page: pause,
// resume, cancel, delete, retry one or all failed recipients, export the
// results. Which of them are offered is a free function of the job; running
// one goes through JobActions, whose effects on the page (dialogs,
// notifications, reloads, leaving) are handed in.

#include "core/jobs/job_requests.h"
#include "core/jobs/job_response.h"
#include "core/utils/task_scope.h"
#include "features/jobs/calling_window_confirm.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velquin {
class ApiClient;
}

namespace velquin::jobs {

// The page header's overflow menu, in this order.
enum class JobMenuEntry { edit, pause, exportResults, cancel, remove };
std::vector<JobMenuEntry> jobMenuEntries(const JobResponse& job);

// The bottom button; none in edit mode.
enum class JobPrimaryAction { none, resume, retryFailed };
JobPrimaryAction jobPrimaryAction(const JobResponse& job, bool editing);

// Positions (in the unfiltered targets) of the failed recipients, in list order.
std::vector<int> failedTargetNumbers(const JobResponse& job);
// "retry:<n>" with a decimal n: n, else none.
std::optional<int> retryActionTarget(const QString& key);
QString retryActionKey(int targetNumber);
// The service refused a delete because the job has call history.
bool isHistoryRetained(std::exception_ptr error);

struct JobConfirmRequest {
    QString title;
    QString message;
    QString confirmLabel;
    std::optional<QString> cancelLabel;
    bool destructive = false;
};

struct JobExportFile {
    // The written file, in a directory only this user can read.
    QString path;
    // The name the save dialog offers.
    QString suggestedName;
    QString subject;
    QString mimeType;
};

// Hands the written export to the user (the save dialog on this platform).
// True when it was saved; a cancelled dialog is false and no error. A
// failure to copy throws.
using JobExportSaver = std::function<QCoro::Task<bool>(QWidget* context, JobExportFile file)>;
void setJobExportSaver(JobExportSaver saver);
QCoro::Task<bool> saveJobExport(QWidget* context, JobExportFile file);
// Writes bytes to path whole or not at all (an earlier file there is
// replaced only by a complete one). Throws std::runtime_error on failure.
void writeJobExport(const QString& path, const QByteArray& bytes);
// The same on a worker thread, so a large export never stalls the window.
QCoro::Task<void> writeJobExportOffThread(QString path, QByteArray bytes);

class JobActions : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::shared_ptr<ApiClient> api;
        std::function<std::optional<JobResponse>()> job;
        std::function<QCoro::Task<bool>(JobConfirmRequest)> confirm;
        // After an accepted change; awaited.
        std::function<QCoro::Task<void>()> reloadAfterChange;
        // The jobs list and the actions feeds, not awaited.
        std::function<void()> reloadShared;
        std::function<void(const QString& jobId)> removeFromList;
        std::function<void()> goBack;
        std::function<void(const QString& message, bool isError)> notify;
        std::function<void(std::exception_ptr, std::optional<QString> prefix)> showError;
        std::function<QCoro::Task<bool>(JobExportFile)> saveExport;
        // The date and time picker: initial, earliest, latest; none when dismissed.
        std::function<QCoro::Task<std::optional<QDateTime>>(QDateTime, QDateTime, QDateTime)> pickTime;
        // The calling-window question; none: the kit's dialog on the page.
        std::function<QCoro::Task<bool>(QString localTime)> confirmCallingWindow;
        // Where the calling-window question is asked.
        QPointer<QWidget> context;
    };

    explicit JobActions(Hooks hooks, QObject* parent = nullptr);

    bool actionInProgress() const { return actionInProgress_; }
    bool retryingFailed() const { return retryingFailed_; }
    bool exporting() const { return exporting_; }
    // A reschedule (or an edit's save) runs.
    bool saving() const { return saving_; }
    void setSaving(bool saving) { setFlag(&JobActions::saving_, saving); }

    QCoro::Task<void> handleAction(QString key);
    QCoro::Task<void> confirmCancel();
    QCoro::Task<void> confirmDelete();
    QCoro::Task<void> retryFailedTargets();
    QCoro::Task<void> exportResults();
    QCoro::Task<void> rescheduleTarget(int targetNumber, JobTarget target);
    // Sends the edit through the calling-window question; true once the
    // service took it and the job was reloaded.
    QCoro::Task<bool> saveEdit(UpdateJobRequest request);

    // Starts one of the above in the actions' own scope.
    void start(std::function<QCoro::Task<void>(JobActions*)> work);

Q_SIGNALS:
    // A flag changed: the page redraws its menu and button.
    void changed();

private:
    void setFlag(bool JobActions::*flag, bool value);
    CallingWindowConfirm callingWindowConfirm() const;
    std::optional<JobResponse> currentJob() const;
    // Sends through the calling-window question, then reloads; true when taken.
    QCoro::Task<bool> sendChange(CallingWindowAction send);

    Hooks hooks_;
    bool actionInProgress_ = false;
    bool retryingFailed_ = false;
    bool exporting_ = false;
    bool saving_ = false;
    TaskScope tasks_{QStringLiteral("JobActions")};
};

} // namespace velquin::jobs
