#pragma once

// The two dialogs of a rented number's release: the status of a release
// that has started (read only, it never starts one), and the schedule of a
// release the service proposes, confirmed with one idempotency key per
// proposal.

#include "core/models/number_release.h"
#include "core/utils/task_scope.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QPushButton;
class QVBoxLayout;

namespace velquin {

class ElidedLabel;
class LinearProgressBar;

// Checks that an answer continues the release already seen: once one was
// seen, the answer must be a release with the same id. Throws
// FormatException "Original release status changed" otherwise.
std::optional<NumberRelease> continuedRelease(const std::optional<NumberRelease>& seen,
                                              const std::optional<NumberRelease>& answer);

// The idempotency key of a schedule confirmation: the same proposal (release
// time text and preview version) keeps its key, another one gets a new key.
class ScheduleConfirmKey {
public:
    QString keyFor(const NumberReleaseSchedule& preview);

private:
    QString key_;
    QString releaseAtText_;
    QString previewVersion_;
};

// The refusal code of a failure: the "code" text of an HTTP error's object body.
std::optional<QString> releaseRefusalCode(std::exception_ptr error);

using NumberReleaseLoader =
    std::function<QCoro::Task<std::optional<NumberRelease>>(NumberReleaseTarget target)>;
using NumberSchedulePreviewLoader =
    std::function<QCoro::Task<NumberReleaseSchedule>(NumberReleaseTarget target)>;
using NumberScheduler = std::function<QCoro::Task<NumberReleaseSchedule>(
    NumberReleaseTarget target, NumberReleaseSchedule preview, QString key)>;

class NumberReleaseDialog : public QWidget {
    Q_OBJECT
public:
    NumberReleaseDialog(NumberReleaseTarget target, NumberReleaseLoader loader, QWidget* parent = nullptr);
    void check();
    bool busy() const { return busy_; }
    const std::optional<NumberRelease>& lastRelease() const { return last_; }
    ElidedLabel* statusLabel() const { return status_; }
    QPushButton* checkButton() const { return check_; }
    QPushButton* closeButton() const { return close_; }

private:
    QCoro::Task<void> run();
    void render();

    NumberReleaseTarget target_;
    NumberReleaseLoader loader_;
    bool busy_ = false;
    bool error_ = false;
    std::optional<NumberRelease> last_;
    ElidedLabel* status_ = nullptr;
    ElidedLabel* note_ = nullptr;
    LinearProgressBar* progress_ = nullptr;
    QPushButton* check_ = nullptr;
    QPushButton* close_ = nullptr;
    TaskScope tasks_{QStringLiteral("Number release")};
};

class NumberReleaseScheduleDialog : public QWidget {
    Q_OBJECT
public:
    NumberReleaseScheduleDialog(NumberReleaseTarget target, NumberSchedulePreviewLoader preview,
                                NumberScheduler scheduler, QWidget* parent = nullptr);
    // A new preview, or with confirm the schedule of the shown preview.
    void update(bool confirm = false);
    bool busy() const { return busy_; }
    const std::optional<NumberReleaseSchedule>& schedule() const { return schedule_; }
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* messageLabel() const { return message_; }
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* checkButton() const { return check_; }
    QPushButton* dismissButton() const { return dismiss_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> run(bool confirm);
    void render();

    NumberReleaseTarget target_;
    NumberSchedulePreviewLoader preview_;
    NumberScheduler scheduler_;
    bool busy_ = false;
    std::optional<NumberReleaseSchedule> schedule_;
    std::optional<QString> refusal_;
    ScheduleConfirmKey key_;
    ElidedLabel* title_ = nullptr;
    QWidget* details_ = nullptr;
    QVBoxLayout* detailsBox_ = nullptr;
    ElidedLabel* message_ = nullptr;
    LinearProgressBar* progress_ = nullptr;
    QPushButton* dismiss_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* check_ = nullptr;
    TaskScope tasks_{QStringLiteral("Release schedule")};
};

// The lines that describe a schedule: the release date, the slot's reuse
// date when later, and the usage note.
QWidget* numberReleaseScheduleDetails(const NumberReleaseSchedule& schedule, QWidget* context);

// The dialogs over the given context; each completes with its result (the
// release completed, the release was scheduled).
QCoro::Task<bool> showNumberReleaseDialog(QWidget* context, NumberReleaseTarget target);
QCoro::Task<bool> showNumberReleaseScheduleDialog(QWidget* context, NumberReleaseTarget target);

} // namespace velquin
