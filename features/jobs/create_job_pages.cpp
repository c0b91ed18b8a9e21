/*
 * Holds the small helpers that the wizard's pages share, the base class behaviour and the factory
 * that turns a section into its page. The screen passes a TaskSection to createJobPageFor(), which
 * picks a builder and names the result. Pages start out hidden and keep a pointer to the screen,
 * through which they reach the controller and its draft.
 */
#include "features/jobs/create_job_pages.h"
#include "features/jobs/create_job_pages_parts.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/jobs/job_results.h"
#include "core/jobs/template_variables.h"
#include "core/router/focus_rules.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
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
#include "features/jobs/variable_text_field.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

namespace velquin::jobs {

namespace create_job_pages_parts {

// Hides the widget at once but deletes it from the event loop, so a row can be discarded while its
// own click handler is still running. Null is accepted, as layout items without a widget return
// it.
void discard(QWidget* w) {
    if (w) {
        w->hide();
        w->deleteLater();
    }
}

QString sep() {
    return QStringLiteral(" · ");
}

// Draft keys come first in their own order, followed by target fields not yet listed. Keys name,
// city with fields city, date give name, city, date.
QStringList missionKeys(const CreateJobDraft& d) {
    QStringList keys = d.variableKeys;
    for (const TargetField& f : targetFields(d)) {
        if (!keys.contains(f.key))
            keys << f.key;
    }
    return keys;
}

// The row is created without a parent; the caller places it in a card or layout.
AppListTile* sectionRow(const QString& title, std::optional<QString> subtitle, char16_t icon,
                        std::function<void()> onTap) {
    auto* row = new AppListTile({.icon = icon,
                                 .title = title,
                                 .subtitle = std::move(subtitle),
                                 .showChevron = true,
                                 .onTap = std::move(onTap)});
    return row;
}

ElidedLabel* textLine(QWidget* context, const QString& text, const AppTextStyle& style, AppColorRole role) {
    auto* label = new ElidedLabel(text, style, role);
    label->setMaxLines(0);
    Q_UNUSED(context);
    return label;
}

// A draft without a scheduled time means the call goes out now, and the label says so.
QString timePart(const CreateJobDraft& d, const QWidget* context, const AppLocalizations& t) {
    return d.scheduledAt ? formatDateTime(context, *d.scheduledAt) : t.jobsJobdetailscreenCallNow();
}

} // namespace create_job_pages_parts

// Parented at once, so everything built inside reads the screen's catalogue and theme.
CreateJobPage::CreateJobPage(CreateJobScreen* screen, QWidget* parent)
    : QWidget(parent ? parent : screen), screen_(screen) {
    // An explicit hide() keeps the page from appearing along with its parent; it has to be shown
    // explicitly.
    hide();
}

void CreateJobPage::focusFirst() {
    focusPageStart(this);
}

CreateJobPage* createJobPageFor(TaskSection section, CreateJobScreen* screen) {
    CreateJobPage* page = nullptr;
    switch (section) {
    case TaskSection::draft:
        page = create_job_pages_parts::newDraftPage(screen);
        break;
    case TaskSection::templates:
        page = create_job_pages_parts::newTemplatesPage(screen);
        break;
    case TaskSection::people:
        page = create_job_pages_parts::newPeoplePage(screen);
        break;
    case TaskSection::details:
        page = create_job_pages_parts::newDetailsPage(screen);
        break;
    case TaskSection::plan:
        page = create_job_pages_parts::newPlanPage(screen);
        break;
    case TaskSection::review:
        page = create_job_pages_parts::newReviewPage(screen);
        break;
    // Sections without a case of their own go to the mission pages, so a new section lands there
    // until it gets a case here. The result is dereferenced below and must not be null.
    default:
        page = createMissionPage(section, screen);
        break;
    }
    // The name carries the enum's numeric value, so value 3 gives jobs.create.page.3. Reordering
    // TaskSection changes these names.
    page->setObjectName(QStringLiteral("jobs.create.page.%1").arg(int(section)));
    return page;
}

} // namespace velquin::jobs
