#pragma once

// The next step of a workflow as a card (in the workspace) or as the
// content of a sheet: what is missing, the one action that fixes it, and
// the setup checklist. It keeps no state of its own: the owner passes the
// stage and snapshot in, and an unchanged step rebuilds nothing.

#include "core/widgets/screen_base.h"
#include "features/build/workflow_readiness.h"
#include "features/build/workflow_step_content.h"

#include <QPointer>

#include <functional>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace velquin {

class WorkflowExpandableSection;

struct WorkflowNextStepParams {
    VelquinCapability capability = VelquinCapability::calling;
    WorkflowStage stage = WorkflowStage::checking;
    // None when the read failed.
    std::optional<WorkflowReadiness> readiness;
    bool failed = false;
    // Inside a sheet that already carries the title.
    bool inSheet = false;
    // A start is in progress: the action is disabled.
    bool busy = false;
    // The ready action; nothing happens without one.
    std::function<void()> onReady;
    // Replaces opening the route through openWorkflowStep.
    std::function<void(const QString& route)> onStep;
};

class WorkflowNextStep : public ScreenBase {
    Q_OBJECT
public:
    explicit WorkflowNextStep(WorkflowNextStepParams params, QWidget* parent = nullptr);

    void setParams(WorkflowNextStepParams params);
    const WorkflowNextStepParams& params() const { return params_; }
    const WorkflowStepContent& content() const { return content_; }

    // Runs what the action button does.
    void activate();

    QPushButton* actionButton() const { return button_; }
    WorkflowExpandableSection* checklistSection() const { return checklist_; }
    WorkflowExpandableSection* countriesSection() const { return countries_; }
    // Times the content was laid out anew (a test sees an unchanged step cost nothing).
    int builds() const { return builds_; }

protected:
    void build() override;
    void retranslate() override;

private:
    void render(bool force);
    QWidget* makeBody();

    WorkflowNextStepParams params_;
    WorkflowStepContent content_;
    bool rendered_ = false;
    // What the last layout was made for besides the content.
    bool shownInSheet_ = false;
    int builds_ = 0;
    QVBoxLayout* root_ = nullptr;
    QPointer<QWidget> body_;
    QPushButton* button_ = nullptr;
    WorkflowExpandableSection* checklist_ = nullptr;
    WorkflowExpandableSection* countries_ = nullptr;
};

} // namespace velquin
