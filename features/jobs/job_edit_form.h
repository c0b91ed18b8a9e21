#pragma once

// The edit form of a call task that has not finished: mission texts, tone
// and persona always; the mission's lists and limits, the start time and the
// recipients' names only while the calls have not started.

#include "features/jobs/job_edit_state.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace velquin {
class AppCapsuleTabs;
class AppTextField;
class AppChip;
} // namespace velquin

namespace velquin::jobs {

// The editors of the mission's questions, outcomes, data fields and limits
// come from elsewhere; each reports a change by editing the buffers it is
// handed and calling changed.
using JobEditSectionFactory = std::function<QList<QWidget*>(const QWidget* context, JobEditBuffers* buffers,
                                                            std::function<void()> changed)>;
void setJobEditSectionFactory(JobEditSectionFactory factory);

class JobEditForm : public QWidget {
    Q_OBJECT
public:
    // The name fields are built a batch at a time (growNames) so a task of
    // thousands of recipients opens at once.
    static constexpr int kNameBatch = 50;

    JobEditForm(const QWidget* context, const JobResponse& job, JobEditBuffers buffers,
                QWidget* parent = nullptr);

    const JobEditBuffers& buffers() const { return buffers_; }
    // Adds the next batch of name fields; false when all are shown.
    bool growNames();
    int nameFieldCount() const { return static_cast<int>(names_.size()); }
    AppTextField* objectiveField() const { return objective_; }
    AppTextField* nameField(int i) const { return names_[size_t(i)]; }
    AppCapsuleTabs* scheduleChoice() const { return schedule_; }
    // The start time the picker chose (none: dismissed).
    void setStartAt(std::optional<QDateTime> startAt);

Q_SIGNALS:
    void changed();
    // The later segment or the start-time button: the page opens its picker.
    void pickStartRequested();

private:
    void refreshSchedule();
    void emitChanged();
    void selectTone(const QString& tone);

    JobResponse job_;
    JobEditBuffers buffers_;
    AppTextField* objective_ = nullptr;
    std::vector<std::pair<QString, AppChip*>> tones_;
    AppCapsuleTabs* schedule_ = nullptr;
    QWidget* startButton_ = nullptr;
    QWidget* namesHost_ = nullptr;
    std::vector<AppTextField*> names_;
    bool building_ = true;
};

} // namespace velquin::jobs
