// The create-job wizard's plan page.

#include "features/jobs/create_job_pages.h"
#include "features/jobs/create_job_pages_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/jobs/job_results.h"
#include "core/widgets/app_card.h"
#include "core/widgets/list_row_accessibility.h"
#include "features/connected_tools/connected_tools_picker_screen.h"
#include "features/connected_tools/integration_tools_tile.h"
#include "features/jobs/create_job_controller.h"
#include "features/jobs/create_job_estimate.h"
#include "features/jobs/create_job_mission_pages.h"
#include "features/jobs/create_job_screen.h"
#include "features/jobs/dynamic_info_editor.h"
#include "features/jobs/job_form_pieces.h"
#include "features/jobs/job_goal_brief.h"
#include "features/jobs/job_labels.h"
#include "features/jobs/job_templates_state.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QPointer>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

using create_job_pages_parts::sectionRow;

// Offers a row per plan part that opens its editing section, and below them a tile for the tools
// the call may use. The row counts are read from the draft while the constructor runs, whereas
// refresh() touches only the tile.
class PlanPage : public CreateJobPage {
public:
    explicit PlanPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        CreateJobController* c = screen->controller();
        const CreateJobDraft& d = c->draft();
        const AppLocalizations t = localizationsOrEnglish(screen);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        // Three rows show how many entries the draft holds: with two questions and no outcomes the
        // subtitles are the formatted 2 and 0, so an empty section still shows a number. The
        // limits row passes std::nullopt because it has no count. The handlers capture the
        // controller pointer, so it must outlive the rows.
        l->addWidget(AppCard::group(
            {sectionRow(t.jobsTemplateQuestionsTitle(), formatCount(screen, qint64(d.questions.size())),
                        icon_glyphs::helpCircleOutline, [c] { c->open(TaskSection::questions); }),
             sectionRow(t.jobsTemplateDataFieldsTitle(), formatCount(screen, qint64(d.dataFields.size())),
                        icon_glyphs::formatListBulleted, [c] { c->open(TaskSection::data); }),
             sectionRow(t.jobsTemplateOutcomesTitle(), formatCount(screen, qint64(d.outcomes.size())),
                        icon_glyphs::checkCircleOutline, [c] { c->open(TaskSection::outcomes); }),
             sectionRow(t.jobsTabConstraints(), std::nullopt, icon_glyphs::shield,
                        [c] { c->open(TaskSection::limits); })},
            56));
        l->addSpacing(16);
        // The tile starts with the draft's current selection, so the constructor needs no call to
        // refresh().
        tools_ = new IntegrationToolsTile({.choice = d.toolSelections, .onTap = [this] { openToolPicker(); }},
                                          this);
        tools_->setObjectName(QStringLiteral("call-task-integration-tools"));
        tools_->setContainer(screen->container());
        l->addWidget(new AppCard(tools_, {.padding = QMargins()}));
    }

    void refresh() override { tools_->setChoice(screen_->controller()->draft().toolSelections); }

private:
    // Nothing in the draft changes when the picker opens; the selection comes back through onSave.
    void openToolPicker() {
        // The picker is pushed as its own route and may save after the wizard is gone. QPointer
        // turns null once the screen is destroyed, and the save is then dropped.
        QPointer<CreateJobScreen> screen(screen_);
        ConnectedToolsPickerParams params;
        params.initialChoice = screen_->controller()->draft().toolSelections;
        params.audience = ConnectedToolsAudience::callTask;
        params.backRoute = QStringLiteral("/job/create");
        params.onSave = [screen](std::vector<MCPServerSelection> choice) -> QCoro::Task<void> {
            // The saved choice replaces the whole selection, so saving an empty one clears it.
            if (screen)
                screen->controller()->update([&](CreateJobDraft& d) { d.toolSelections = choice; });
            // This makes the lambda a coroutine, which its Task return type needs.
            co_return;
        };
        pushConnectedToolsPicker(std::move(params));
    }

    IntegrationToolsTile* tools_;
};

} // namespace

CreateJobPage* create_job_pages_parts::newPlanPage(CreateJobScreen* screen) {
    return new PlanPage(screen);
}

} // namespace velquin::jobs
