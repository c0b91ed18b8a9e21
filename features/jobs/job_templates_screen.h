#pragma once

// "/job-templates": the user's templates (open, duplicate, delete) and the
// service's built-in ones (copied into a user template, then edited).

#include "core/jobs/job_template.h"
#include "core/widgets/screen_base.h"
#include "features/jobs/job_templates_state.h"

class QScrollArea;
class QVBoxLayout;

namespace velquin {
class AppListTile;
}

namespace velquin::jobs {

class JobTemplatesScreen : public ScreenBase {
    Q_OBJECT
public:
    static constexpr const char* kBackFallback = "/jobs";
    enum class Body { skeleton, list, empty, error };

    explicit JobTemplatesScreen(QWidget* parent = nullptr);

    Body body() const { return body_; }
    bool loadedOnce() const { return loadedOnce_; }
    // The row of a template, by id; null when not shown.
    AppListTile* rowFor(const QString& templateId) const;
    QWidget* errorPanel() const { return errorPanel_; }

    void refresh();
    void copyAndEdit(const JobTemplate& jobTemplate);
    void duplicate(const JobTemplate& jobTemplate);
    void confirmDelete(const JobTemplate& jobTemplate);
    void openEdit(const JobTemplate& jobTemplate);

    using Operation =
        std::function<QCoro::Task<std::optional<JobTemplate>>(std::shared_ptr<JobTemplatesNotifier>)>;
    using Done = std::function<void(JobTemplatesScreen*, const std::optional<JobTemplate>&)>;

protected:
    void build() override;
    void retranslate() override { render(); }

private:
    // Rebuilds the column; the keyboard on a row's control (or another
    // control of the column) moves to the same control of the new content.
    void render();
    void fillColumn();
    QWidget* templateRow(const JobTemplate& jobTemplate, bool user);
    // One request of the list's notifier; a failure shows its prefixed notice.
    void runOperation(Operation operation, QString failurePrefix, Done done);

    JobTemplatesState state_;
    bool loadedOnce_ = false;
    Body body_ = Body::skeleton;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* errorPanel_ = nullptr;
    std::map<QString, AppListTile*> rows_;
};

// "/job-templates".
void registerJobTemplatesScreen();

} // namespace velquin::jobs
