/*
 * Decides what can be done with a job and does it through the API client, telling the page about
 * it through hooks. The free functions derive menu entries, the bottom button and retry keys from
 * a job's status and targets, and write exports to disk. The actions are coroutines on a snapshot
 * of the job: check, ask where a question is due, raise a progress flag, send, reload, lower the
 * flag. The object can be destroyed during an await, so members are touched after one only once a
 * QPointer to it has been tested. Failures are caught into an exception_ptr and reported after the
 * try block.
 */
#include "features/jobs/job_actions.h"

#include "core/api/api_client.h"
#include "core/api/http_types.h"
#include "core/api/job_results_export.h"
#include "core/jobs/job_requests.h"
#include "core/utils/clock.h"
#include "features/jobs/calling_window_confirm.h"
#include "features/jobs/job_recipient_sheet.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <stdexcept>

namespace velquin::jobs {

namespace {

// One completed or failed target is enough, so an export can be offered while other calls still
// run. Targets that are cancelled or skipped do not count, and an empty list gives false.
bool hasFinishedTarget(const JobResponse& job) {
    return std::any_of(job.targets.begin(), job.targets.end(),
                       [](const JobTarget& t) { return t.isCompleted() || t.isFailed(); });
}

// A draft is neither active nor terminal: it gets no cancel entry, and its deletion is asked about
// in the ordinary wording.
bool isActive(const JobResponse& job) {
    return job.isQueued() || job.isInProgress() || job.isPaused() || job.isScheduled();
}

// Plain functions for what the coroutines below would otherwise write as a
// conditional of temporaries, which GCC 12 may destroy twice in a coroutine.
QCoro::Task<void> actionRequest(ApiClient& api, const QString& id, bool remove, std::optional<int> retry,
                                const QString& status) {
    // The order matters: remove wins over retry, and status is looked at when neither applies.
    // handleAction sees to it that status is filled in that last case.
    if (remove)
        return api.deleteJob(id);
    if (retry)
        return api.retryJobTarget(id, *retry);
    return api.updateJobStatus(id, status);
}

// Words a delete that was refused because of call history. The choice is terminal or not, so a
// draft gets the same text as a running job.
QString historyRetainedMessage(const AppLocalizations& t, const JobResponse& job) {
    if (job.isTerminal())
        return t.jobsDeleteNotAllowed();
    return t.jobsDeleteNotAllowedActive();
}

// Both cases share the title, the button label and the destructive mark; an active job changes the
// message alone.
JobConfirmRequest deleteConfirmRequest(const AppLocalizations& t, bool active) {
    JobConfirmRequest r{.title = t.jobsJobdetailscreenDeleteJob(),
                        .message = t.jobsDetailDeleteConfirmBody(),
                        .confirmLabel = t.jobsDetailDeleteCampaign(),
                        .destructive = true};
    if (active)
        r.message = t.jobsDetailDeleteActiveConfirmBody();
    return r;
}

JobExportFile exportFile(const AppLocalizations& t, const JobResponse& job, const QString& path,
                         const QString& name) {
    // An absent mission, an absent objective and an objective of nothing but spaces all end in the
    // default subject: "  Book visits " becomes "Book visits", while "   " falls through to the
    // default.
    QString subject;
    if (job.mission && job.mission->objective)
        subject = job.mission->objective->trimmed();
    if (subject.isEmpty())
        subject = t.jobsExportShareSubject();
    return JobExportFile{
        .path = path, .suggestedName = name, .subject = subject, .mimeType = QStringLiteral("text/csv")};
}

// Builds the body as finished text, so the bytes made here are what the client is given. With
// ignore set, the same request carries one more field: {"scheduled_at":N} becomes
// {"scheduled_at":N,"ignore_calling_window":true}.
QByteArray rescheduleText(const RescheduleTargetRequest& request, bool ignore) {
    if (ignore)
        return QByteArray::fromStdString(request.withIgnoreCallingWindow().toJson().dump());
    return QByteArray::fromStdString(request.toJson().dump());
}

QByteArray updateText(const UpdateJobRequest& request, bool ignore) {
    if (ignore)
        return QByteArray::fromStdString(request.withIgnoreCallingWindow().toJson().dump());
    return QByteArray::fromStdString(request.toJson().dump());
}

// A function-local static exists from its first use, so a saver can be set at any point of
// start-up. It stays empty, which means the save dialog, until setJobExportSaver fills it.
JobExportSaver& exportSaver() {
    static JobExportSaver saver;
    return saver;
}

// Copies in pieces so a large export is never held twice.
void copyWhole(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error("The export could not be read back");
    // QSaveFile collects the data in a temporary file and replaces the target at commit. A throw
    // before that leaves an earlier file of this name as it was.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error("The chosen file could not be written");
    while (!in.atEnd()) {
        // At most 1,048,576 bytes at a time: a file of 2.5 times that size takes three rounds. An
        // empty source skips the loop and is saved as an empty file.
        const QByteArray chunk = in.read(1 << 20);
        // An empty read before the end of the file means the read failed. Without this test the
        // loop would go round forever, as atEnd would not become true.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            throw std::runtime_error("The chosen file could not be written");
    }
    if (!out.commit())
        throw std::runtime_error("The chosen file could not be written");
}

// The platform's save dialog (the desktop portal's where Qt uses one), opened
// without a nested event loop.
QCoro::Task<bool> saveWithDialog(QWidget* context, JobExportFile file) {
    // Not deleted on close: the close posts its deletion before the queued
    // resumption of the await below, which would then never run.
    QPointer<QFileDialog> dialog = new QFileDialog(context ? context->window() : nullptr);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setMimeTypeFilters({file.mimeType});
    dialog->setWindowTitle(file.subject);
    // Documents is the first choice for the starting folder, the home folder the fallback when the
    // platform names none.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    dialog->setDirectory(dir);
    dialog->selectFile(file.suggestedName);
    // Returns at once with the dialog showing; the answer arrives through the finished signal
    // awaited next.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog is a child of the context's window and can go with it. The QPointer is then null,
    // which counts as not saved.
    if (!dialog)
        co_return false;
    // The choice is read before the dialog is handed over for deletion, which this function has to
    // do itself on both outcomes.
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return false;
    const QString target = chosen.constFirst();
    // A failed copy throws through the task, so that false keeps its one meaning of nothing
    // chosen.
    copyWhole(file.path, target);
    co_return true;
}

} // namespace

// The order of the pushes is the order shown. A running job with one completed and one pending
// target gets all five entries; a draft gets edit and remove. The last push has no condition, so
// the menu is never empty.
std::vector<JobMenuEntry> jobMenuEntries(const JobResponse& job) {
    std::vector<JobMenuEntry> out;
    if (!job.isTerminal())
        out.push_back(JobMenuEntry::edit);
    if (job.isInProgress())
        out.push_back(JobMenuEntry::pause);
    if (hasFinishedTarget(job))
        out.push_back(JobMenuEntry::exportResults);
    if (isActive(job) && !job.isTerminal())
        out.push_back(JobMenuEntry::cancel);
    out.push_back(JobMenuEntry::remove);
    return out;
}

// Editing hides the button whatever the status. Retry needs both a failed or partly completed job
// and a failed target: a failed job whose targets were cancelled gets no button, as
// retryFailedTargets would find nothing to send.
JobPrimaryAction jobPrimaryAction(const JobResponse& job, bool editing) {
    if (editing)
        return JobPrimaryAction::none;
    if (job.isPaused())
        return JobPrimaryAction::resume;
    if ((job.isFailed() || job.isPartiallyCompleted()) && !failedTargetNumbers(job).empty())
        return JobPrimaryAction::retryFailed;
    return JobPrimaryAction::none;
}

std::vector<int> failedTargetNumbers(const JobResponse& job) {
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(job.targets.size()); ++i) {
        // The index itself is kept, not a count of failures, because it ends up in the retry
        // request's path: failed, completed, failed gives 0 and 2, and the second retry goes to
        // targets/2.
        if (job.targets[static_cast<size_t>(i)].isFailed())
            out.push_back(i);
    }
    return out;
}

std::optional<int> retryActionTarget(const QString& key) {
    static const QLatin1String prefix("retry:");
    if (!key.startsWith(prefix))
        return std::nullopt;
    const QStringView digits = QStringView(key).mid(prefix.size());
    if (digits.isEmpty())
        return std::nullopt;
    // Checked by hand because toInt would also take a sign or surrounding spaces, so "retry:-1"
    // and "retry: 1" would pass as numbers.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // With digits alone left, the conversion can still fail on size: 99999999999 does not fit an
    // int and gives none.
    const int n = digits.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// The inverse of retryActionTarget for numbers from zero up. A negative number would give a key
// that function refuses.
QString retryActionKey(int targetNumber) {
    return QStringLiteral("retry:") + QString::number(targetNumber);
}

bool isHistoryRetained(std::exception_ptr error) {
    if (!error)
        return false;
    // An exception_ptr cannot be inspected directly, so it is thrown again here to get at its
    // type. Whatever is not an HTTP failure is simply not this refusal.
    try {
        std::rethrow_exception(error);
    } catch (const http::HttpFailure& f) {
        const Json* body = f.jsonObjectBody();
        if (!body)
            return false;
        const auto code = body->find("code");
        // The type is tested before get, which throws on a code that is no string. Such a throw
        // would leave this function, since the catch-all below does not cover the handler beside
        // it.
        return code != body->end() && code->is_string() && code->get<std::string>() == "job_history_retained";
    } catch (...) {
        return false;
    }
}

// Applies to the whole process, and an empty saver brings the dialog back. A saver written as a
// coroutine lambda reads its captures from the closure stored here, so it must not be replaced
// while a save is running.
void setJobExportSaver(JobExportSaver saver) {
    exportSaver() = std::move(saver);
}

QCoro::Task<bool> saveJobExport(QWidget* context, JobExportFile file) {
    if (exportSaver())
        return exportSaver()(context, std::move(file));
    return saveWithDialog(context, std::move(file));
}

void writeJobExport(const QString& path, const QByteArray& bytes) {
    QSaveFile out(path);
    // The chain stops at the first step that fails. After a short write commit is not reached, and
    // the file at path stays untouched.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw std::runtime_error("The export could not be written");
}

QCoro::Task<void> writeJobExportOffThread(QString path, QByteArray bytes) {
    // QPromise cannot be copied, so it is shared. The worker's reference also keeps it alive
    // should this coroutine be destroyed before the write ends.
    auto promise = std::make_shared<QPromise<std::exception_ptr>>();
    QFuture<std::exception_ptr> future = promise->future();
    promise->start();
    // Only values cross; the bytes go with the worker, which frees them.
    QThreadPool::globalInstance()->start([promise, path, bytes = std::move(bytes)]() mutable {
        // The exception travels as the future's value: it must not escape the pool's thread, and a
        // null pointer stands for success.
        std::exception_ptr error;
        try {
            writeJobExport(path, bytes);
        } catch (...) {
            error = std::current_exception();
        }
        // Freed before the result is published, so the memory of a large export is already back
        // when the awaiting side goes on.
        bytes = QByteArray();
        promise->addResult(error);
        promise->finish();
    });
    // Resumes once the worker has called finish; its failure is thrown again here, so callers see
    // the same error as from writeJobExport.
    const std::exception_ptr error = co_await future;
    if (error)
        std::rethrow_exception(error);
}

JobActions::JobActions(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

// An absent hook and a page without a job look the same to callers. The job comes back by value,
// so an action keeps working on what it started with even if the page loads a newer one during an
// await.
std::optional<JobResponse> JobActions::currentJob() const {
    if (!hooks_.job)
        return std::nullopt;
    return hooks_.job();
}

// One setter for all four flags, chosen by member pointer. The value is stored before the signal,
// so a slot reads the new state, and setting a flag to what it already is emits nothing.
void JobActions::setFlag(bool JobActions::*flag, bool value) {
    if (this->*flag == value)
        return;
    this->*flag = value;
    Q_EMIT changed();
}

// For callers that do not await the action. The work is given the object as an argument, so it
// needs no capture of its own to reach it.
void JobActions::start(std::function<QCoro::Task<void>(JobActions*)> work) {
    tasks_.start([this, work = std::move(work)](TaskScope::Guard) { return work(this); });
}

// Takes delete, pause, resume, cancel or a retry key and sends it without a question;
// confirmCancel and confirmDelete come here after a yes. It does not compare the key with the
// job's status, which is left to the menu and the service.
QCoro::Task<void> JobActions::handleAction(QString key) {
    const std::optional<JobResponse> job = currentJob();
    if (!job || !hooks_.api)
        co_return;
    QPointer<JobActions> self(this);
    // A reference of its own: hooks_ goes with this object, while the request may still be under
    // way.
    const std::shared_ptr<ApiClient> api = hooks_.api;
    const QString id = job->jobId;
    const bool remove = key == QLatin1String("delete");
    std::optional<int> retry;
    if (key.startsWith(QLatin1String("retry:"))) {
        retry = retryActionTarget(key);
        if (!retry)
            co_return;
    }
    QString status;
    // Resume asks for "queued", not for a running state. A key that matches nothing leaves here,
    // before the flag is raised, so no early return has a flag to undo.
    if (key == QLatin1String("pause"))
        status = QStringLiteral("paused");
    else if (key == QLatin1String("resume"))
        status = QStringLiteral("queued");
    else if (key == QLatin1String("cancel"))
        status = QStringLiteral("cancelled");
    else if (!remove && !retry)
        co_return;

    setFlag(&JobActions::actionInProgress_, true);
    std::exception_ptr failure;
    try {
        // Each task is made before its await: GCC 12 mishandles a temporary
        // task inside a co_await that throws.
        auto sending = actionRequest(*api, id, remove, retry, status);
        co_await sending;
        // The request has been accepted by now even if the object is gone; what is skipped then is
        // the effect on the page.
        if (self) {
            // A deleted job is not reloaded. Its row goes first, then the shared lists refresh,
            // and leaving comes last because it may take the page and this object with it.
            if (remove) {
                if (hooks_.removeFromList)
                    hooks_.removeFromList(id);
                if (hooks_.reloadShared)
                    hooks_.reloadShared();
                if (hooks_.goBack)
                    hooks_.goBack();
            } else {
                if (hooks_.reloadShared)
                    hooks_.reloadShared();
                if (hooks_.reloadAfterChange) {
                    // Still inside the try, so a failed reload is shown like a refused request
                    // although the change was accepted.
                    auto reloading = hooks_.reloadAfterChange();
                    co_await reloading;
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const AppLocalizations t = localizationsOrEnglish(hooks_.context.data());
        // This refusal is an answer to explain, so it gets its own message instead of the general
        // error. The wording follows the snapshot taken before the request.
        if (remove && isHistoryRetained(failure)) {
            if (hooks_.notify)
                hooks_.notify(historyRetainedMessage(t, *job), true);
        } else if (hooks_.showError) {
            hooks_.showError(failure, std::nullopt);
        }
    }
    // Reached after success and failure alike; returns further up that skip it happen before the
    // flag is raised or once the object is gone.
    setFlag(&JobActions::actionInProgress_, false);
}

// Without a confirm hook nothing is sent, so this path cannot cancel unasked.
QCoro::Task<void> JobActions::confirmCancel() {
    if (!hooks_.confirm)
        co_return;
    QPointer<JobActions> self(this);
    const AppLocalizations t = localizationsOrEnglish(hooks_.context.data());
    // Arguments are made before the await: GCC mishandles temporaries inside co_await.
    JobConfirmRequest request{.title = t.jobsDetailCancelConfirmTitle(),
                              .message = t.jobsDetailCancelConfirmBody(),
                              .confirmLabel = t.jobsDetailCancelCampaign(),
                              .cancelLabel = t.jobsDetailKeepCampaign(),
                              .destructive = true};
    auto asking = hooks_.confirm(std::move(request));
    const bool yes = co_await asking;
    if (!yes || !self)
        co_return;
    // handleAction reads the job afresh, so nothing is sent if the page lost its job while the
    // question was open.
    auto cancelling = handleAction(QStringLiteral("cancel"));
    co_await cancelling;
}

QCoro::Task<void> JobActions::confirmDelete() {
    if (!hooks_.confirm)
        co_return;
    QPointer<JobActions> self(this);
    const std::optional<JobResponse> job = currentJob();
    const AppLocalizations t = localizationsOrEnglish(hooks_.context.data());
    // The job serves the wording alone here. A paused one is asked about as active; a draft, a
    // finished one or none at all gets the ordinary text.
    const bool active = job && isActive(*job);
    JobConfirmRequest request = deleteConfirmRequest(t, active);
    auto asking = hooks_.confirm(std::move(request));
    const bool yes = co_await asking;
    if (!yes || !self)
        co_return;
    auto deleting = handleAction(QStringLiteral("delete"));
    co_await deleting;
}

QCoro::Task<void> JobActions::retryFailedTargets() {
    const std::optional<JobResponse> job = currentJob();
    if (!job || retryingFailed_ || !hooks_.api)
        co_return;
    // Fixed before the question is asked, so the count in the title and the calls sent afterwards
    // agree even if the page reloads in between.
    const std::vector<int> failed = failedTargetNumbers(*job);
    if (failed.empty())
        co_return;
    QPointer<JobActions> self(this);
    const AppLocalizations t = localizationsOrEnglish(hooks_.context.data());
    const int count = static_cast<int>(failed.size());
    if (!hooks_.confirm)
        co_return;
    JobConfirmRequest request{.title = t.jobDetailScreenRetryFailedCalls(count),
                              .message = t.jobsJobdetailscreenThisWillRetryAllFailedTarget(),
                              .confirmLabel = t.jobsRetryCallsConfirm()};
    auto asking = hooks_.confirm(std::move(request));
    const bool yes = co_await asking;
    if (!yes || !self)
        co_return;
    setFlag(&JobActions::retryingFailed_, true);
    const std::shared_ptr<ApiClient> api = hooks_.api;
    std::exception_ptr failure;
    int accepted = 0;
    // One request at a time, in list order, ending at the first failure. With 0, 1 and 2 failed
    // and the retry of 1 refused, accepted is 1 and target 2 is not sent.
    for (const int number : failed) {
        try {
            auto retrying = api->retryJobTarget(job->jobId, number);
            co_await retrying;
            ++accepted;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure)
            break;
    }
    // Reloaded after a part-way failure too: the accepted retries change the
    // recipients' statuses, and a second press must not call them again.
    if (accepted > 0 || !failure) {
        if (hooks_.reloadShared)
            hooks_.reloadShared();
        if (hooks_.reloadAfterChange) {
            // A try of its own, so that a failed reload still gets to the report and the lowering
            // of the flag below.
            try {
                auto reloading = hooks_.reloadAfterChange();
                co_await reloading;
            } catch (...) {
                // The failed retry is the more useful news, so a reload error does not replace it.
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (!self)
            co_return;
    }
    // A partly accepted run shows the error and no success notice. Without a failure each retry
    // was accepted, so count is the true number in the notice.
    if (failure) {
        if (hooks_.showError)
            hooks_.showError(failure, std::nullopt);
    } else if (hooks_.notify) {
        hooks_.notify(t.jobsJobdetailscreenRetryingFailedCalls(count), false);
    }
    setFlag(&JobActions::retryingFailed_, false);
}

QCoro::Task<void> JobActions::exportResults() {
    const std::optional<JobResponse> job = currentJob();
    if (!job || exporting_ || !hooks_.api)
        co_return;
    QPointer<JobActions> self(this);
    // Raised before the first await, so a second press meets the check above and returns without
    // another download.
    setFlag(&JobActions::exporting_, true);
    const std::shared_ptr<ApiClient> api = hooks_.api;
    const AppLocalizations t = localizationsOrEnglish(hooks_.context.data());
    std::exception_ptr failure;
    try {
        // A private directory of a random name: nothing planted in the shared
        // temporary folder can redirect the write. It goes once the file is saved.
        const QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("No private folder for the export");
        // Cut down to its last part, so the file lands directly in the private directory. The same
        // name is then offered to the user.
        const QString name = QFileInfo(jobResultsExportPath(job->jobId)).fileName();
        const QString path = dir.filePath(name);
        {
            // The answer's bytes as they came, held only until they are on disk.
            auto reading = fetchJobResultsExport(api->httpClient(), job->jobId);
            QByteArray bytes = co_await reading;
            // Leaving here also destroys the temporary directory, so no copy of the results stays
            // behind.
            if (!self)
                co_return;
            auto writing = writeJobExportOffThread(path, std::move(bytes));
            co_await writing;
            if (!self)
                co_return;
        }
        JobExportFile file = exportFile(t, *job, path, name);
        if (hooks_.saveExport) {
            auto saving = hooks_.saveExport(std::move(file));
            // Awaited while the directory is still in scope, because the saver reads the file from
            // it. Its false, a dismissed dialog, is dropped and no error follows.
            co_await saving;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && hooks_.showError)
        hooks_.showError(failure, t.jobsExportFailed());
    setFlag(&JobActions::exporting_, false);
}

// The number addresses the recipient in the request; the target itself only helps to choose the
// time the picker opens with.
QCoro::Task<void> JobActions::rescheduleTarget(int targetNumber, JobTarget target) {
    const std::optional<JobResponse> job = currentJob();
    if (!job || !hooks_.api || !hooks_.pickTime)
        co_return;
    QPointer<JobActions> self(this);
    // Read once, so that the opening time, the earliest and the latest time are all measured from
    // the same moment.
    const QDateTime now = Clock::instance().now().toLocalTime();
    const QDateTime initial = rescheduleInitialTime(target, *job, now);
    // 365 days of 86,400 seconds, counted from now.
    constexpr qint64 kYearSecs = 31'536'000;
    auto picking = hooks_.pickTime(initial, now, now.addSecs(kYearSecs));
    const std::optional<QDateTime> chosen = co_await picking;
    if (!chosen || !self)
        co_return;
    const std::shared_ptr<ApiClient> api = hooks_.api;
    const QString id = job->jobId;
    const RescheduleTargetRequest request{.scheduledAt = *chosen};
    // A named action and task: GCC 12 destroys temporaries of a co_await expression twice.
    const CallingWindowAction action = [api, id, targetNumber, request](bool ignore) -> QCoro::Task<Json> {
        // Copies in this frame: the call below may outlive this closure.
        std::shared_ptr<ApiClient> held = api;
        QString jobId = id;
        // Built anew on each call, since the action can run twice: first with ignore false, then
        // with true once the user has agreed.
        QByteArray text = rescheduleText(request, ignore);
        auto sending = held->rescheduleJobTarget(std::move(jobId), targetNumber, std::move(text));
        co_return co_await sending;
    };
    auto sending = sendChange(action);
    co_await sending;
}

// Fits the page's hook to the shape the calling-window helper expects. The widget is dropped, and
// an absent local time reaches the hook as an empty string. The hook is copied into the closure,
// so the question does not depend on this object.
CallingWindowConfirm JobActions::callingWindowConfirm() const {
    if (!hooks_.confirmCallingWindow)
        return showCallingWindowConfirm;
    return [ask = hooks_.confirmCallingWindow](QPointer<QWidget>, CallingWindowPrompt prompt) {
        return ask(prompt.localTime.value_or(QString()));
    };
}

// The common path of rescheduleTarget and saveEdit; it owns the saving flag from the first send to
// the end of the reload.
QCoro::Task<bool> JobActions::sendChange(CallingWindowAction send) {
    QPointer<JobActions> self(this);
    setFlag(&JobActions::saving_, true);
    std::exception_ptr failure;
    bool done = false;
    try {
        auto running = runWithCallingWindowConfirm(hooks_.context, send, callingWindowConfirm());
        const std::optional<Json> answer = co_await running;
        // None: the user declined the calling-window question, or the page went.
        if (answer && self) {
            if (hooks_.reloadShared)
                hooks_.reloadShared();
            if (hooks_.reloadAfterChange) {
                auto reloading = hooks_.reloadAfterChange();
                co_await reloading;
            }
            // Set after the reload, so true means the job on the page is already the changed one.
            done = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // False here says nothing about the service, which may have taken the change before the object
    // went.
    if (!self)
        co_return false;
    setFlag(&JobActions::saving_, false);
    if (failure && hooks_.showError)
        hooks_.showError(failure, std::nullopt);
    // A declined question, a refused request and a failed reload all give false; the first of them
    // shows no error.
    co_return done && !failure;
}

QCoro::Task<bool> JobActions::saveEdit(UpdateJobRequest request) {
    const std::optional<JobResponse> job = currentJob();
    // Refuses to start while a reschedule or another save runs, as both use the same flag.
    if (!job || !hooks_.api || saving_)
        co_return false;
    const std::shared_ptr<ApiClient> api = hooks_.api;
    const QString id = job->jobId;
    // The request is captured by value, so the edit sent after a calling-window question is the
    // one the user saved.
    const CallingWindowAction action = [api, id, request](bool ignore) -> QCoro::Task<Json> {
        // Copies in this frame: the call below may outlive this closure.
        std::shared_ptr<ApiClient> held = api;
        QString jobId = id;
        QByteArray text = updateText(request, ignore);
        auto sending = held->updateJob(std::move(jobId), std::move(text));
        co_return co_await sending;
    };
    auto sending = sendChange(action);
    co_return co_await sending;
}

} // namespace velquin::jobs
