// The create-job wizard's template page.

#include "features/jobs/create_job_pages.h"
#include "features/jobs/create_job_pages_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/jobs/job_results.h"
#include "core/jobs/template_variables.h"
#include "core/router/app_router.h"
#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/linear_progress_bar.h"
#include "core/widgets/list_row_accessibility.h"
#include "features/auth/auth_action_button.h"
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
#include "features/jobs/variable_text_field.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

using create_job_pages_parts::discard;
using create_job_pages_parts::sectionRow;

// Lets the user start from a stored template or a blank job. The two fixed rows are built once,
// while the template rows follow the state of jobTemplatesProvider, which refresh() reads anew on
// each call.
class TemplatesPage : public CreateJobPage {
public:
    explicit TemplatesPage(CreateJobScreen* screen) : CreateJobPage(screen) {
        const AppLocalizations t = localizationsOrEnglish(screen);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        auto* manage = sectionRow(t.jobsManageTemplatesShort(), std::nullopt, icon_glyphs::cog,
                                  [] { AppRouter::instance().push(QStringLiteral("/job-templates")); });
        // Passing std::nullopt selects no template, which is how the blank job is expressed.
        auto* blank = new AppListTile({.icon = icon_glyphs::noteOutline,
                                       .title = t.jobsTemplateBlank(),
                                       .onTap = [screen] { screen->selectTemplate(std::nullopt); }});
        blank->setObjectName(QStringLiteral("jobs.templates.blank"));
        l->addWidget(AppCard::group({manage, blank}, 56));
        progress_ = new LinearProgressBar;
        l->addWidget(progress_);
        retry_ = new AuthActionButton(AuthActionButton::Kind::text, QStringLiteral("jobs.templates.retry"));
        retry_->setLabel(t.commonRetry());
        // Using the page as context ends the connection when the page is destroyed. Without a
        // container or a notifier the click does nothing.
        connect(retry_, &QPushButton::clicked, this, [screen] {
            if (ProviderContainer* pc = screen->container()) {
                // The notifier is captured by copy because the task can still be running after
                // this handler has returned.
                if (auto n = jobTemplatesProvider.notifier(*pc))
                    screen->tasks().start([n](TaskScope::Guard) { return n->refresh(); });
            }
        });
        l->addWidget(retry_, 0, Qt::AlignLeading);
        rowsHost_ = new QVBoxLayout;
        rowsHost_->setContentsMargins(0, 0, 0, 0);
        l->addLayout(rowsHost_);
        refresh();
    }

    void refresh() override {
        ProviderContainer* pc = screen_->container();
        // Stays default-constructed when there is no container or notifier, so the code below
        // needs no separate case for that.
        JobTemplatesState s;
        if (pc) {
            if (auto n = jobTemplatesProvider.notifier(*pc))
                s = n->state();
        }
        // Both indicators are updated before the early return below, since loading or an error can
        // change while the list of templates stays the same.
        progress_->setVisible(s.isLoading);
        retry_->setVisible(s.error != nullptr);
        // An unchanged list keeps its row widgets instead of recreating them. On the first call an
        // empty list equals the empty shown_, so nothing is built.
        if (s.templates == shown_)
            return;
        shown_ = s.templates;
        // Each layout item is deleted here after takeAt() gives it up; the old card itself is
        // deleted later through discard().
        while (QLayoutItem* item = rowsHost_->takeAt(0)) {
            discard(item->widget());
            delete item;
        }
        // Leaves the area blank rather than adding a card without rows. shown_ is already updated,
        // so the next call with an empty list returns earlier.
        if (s.templates.empty())
            return;
        const AppLocalizations t = localizationsOrEnglish(screen_);
        const std::optional<JobTemplate>& chosen = screen_->controller()->draft().jobTemplate;
        QList<QWidget*> rows;
        for (const JobTemplate& tpl : s.templates) {
            // A missing name and an empty one both fall back to the untitled label. The tap
            // handler copies the template, because the loop variable refers into the local state,
            // which is gone once refresh() returns.
            auto* row = new AppListTile(
                {.icon = iconForTemplate(tpl.icon),
                 .title = tpl.name && !tpl.name->isEmpty() ? *tpl.name : t.jobsTemplateUntitled(),
                 .subtitle = tpl.description,
                 .onTap = [screen = screen_, tpl] { screen->selectTemplate(tpl); },
                 .selected = chosen && chosen->templateId == tpl.templateId});
            // The template ID keeps the object name tied to the template rather than to its
            // position in the list.
            row->setObjectName(QStringLiteral("jobs.templates.") + tpl.templateId);
            rows << row;
        }
        rowsHost_->addWidget(AppCard::group(rows, 56));
    }

private:
    LinearProgressBar* progress_;
    AuthActionButton* retry_;
    QVBoxLayout* rowsHost_;
    // The list behind the rows now on display, compared in refresh() to decide whether to rebuild.
    std::vector<JobTemplate> shown_;
};

} // namespace

CreateJobPage* create_job_pages_parts::newTemplatesPage(CreateJobScreen* screen) {
    return new TemplatesPage(screen);
}

} // namespace velquin::jobs
