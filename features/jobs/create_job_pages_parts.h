#pragma once

// Helpers the create-job pages share, and the makers of the pages.

#include "core/theme/app_icon.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "features/jobs/create_job_draft.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace velquin {
class AppLocalizations;
struct AppTextStyle;
} // namespace velquin

namespace velquin::jobs {

class CreateJobController;
class CreateJobPage;
class CreateJobScreen;

namespace create_job_pages_parts {

// A row may be the one whose tap led here: it goes once its handler returns.
void discard(QWidget* w);

QString sep();

// Mission field keys: the job-wide keys, then the recipient fields.
QStringList missionKeys(const CreateJobDraft& d);

AppListTile* sectionRow(const QString& title, std::optional<QString> subtitle, char16_t icon,
                        std::function<void()> onTap);

ElidedLabel* textLine(QWidget* context, const QString& text, const AppTextStyle& style, AppColorRole role);

QString timePart(const CreateJobDraft& d, const QWidget* context, const AppLocalizations& t);

AppDropdownField* recipientChooser(CreateJobController* c, const AppLocalizations& t);

void fillChooser(AppDropdownField* chooser, const CreateJobDraft& d);

CreateJobPage* newDraftPage(CreateJobScreen* screen);
CreateJobPage* newTemplatesPage(CreateJobScreen* screen);
CreateJobPage* newPeoplePage(CreateJobScreen* screen);
CreateJobPage* newDetailsPage(CreateJobScreen* screen);
CreateJobPage* newPlanPage(CreateJobScreen* screen);
CreateJobPage* newReviewPage(CreateJobScreen* screen);

} // namespace create_job_pages_parts

} // namespace velquin::jobs
