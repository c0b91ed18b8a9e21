#include "features/jobs/jobs_screens.h"

#include "core/router/route_table.h"
#include "features/jobs/create_job_screen.h"
#include "features/jobs/edit_job_template_screen.h"
#include "features/jobs/job_detail_screen.h"
#include "features/jobs/job_templates_screen.h"
#include "features/jobs/jobs_home_screen.h"

namespace velquin::jobs {

void registerJobsScreens() {
    bindRouteBuilder(QStringLiteral("/jobs"), [](const RouteState&) { return new JobsHomeScreen; });
    registerCreateJobScreen();
    registerJobTemplatesScreen();
    registerEditJobTemplateScreen();
    // A missing id loads nothing and shows the error view with Retry.
    bindRouteBuilder(QStringLiteral("/job/:id"), [](const RouteState& route) {
        return new JobDetailScreen(route.pathParameter(QStringLiteral("id")));
    });
}

} // namespace velquin::jobs
