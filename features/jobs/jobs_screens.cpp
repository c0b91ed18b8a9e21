#include "features/jobs/jobs_screens.h"

#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "features/jobs/blocked_numbers_screen.h"
#include "features/jobs/create_job_screen.h"
#include "features/jobs/edit_job_template_screen.h"
#include "features/jobs/job_detail_screen.h"
#include "features/jobs/job_edit_sections.h"
#include "features/jobs/job_templates_screen.h"
#include "features/jobs/jobs_home_screen.h"

namespace velquin::jobs {

void registerJobsScreens() {
    bindRouteBuilder(QStringLiteral("/settings/blocked-numbers"),
                     [](const RouteState&) { return new BlockedNumbersScreen; });
    bindRouteBuilder(QStringLiteral("/jobs"), [](const RouteState&) { return new JobsHomeScreen; });
    registerCreateJobScreen();
    registerJobTemplatesScreen();
    registerEditJobTemplateScreen();
    installJobEditSections();
    // A missing id loads nothing and shows the error view with Retry.
    bindRouteBuilder(QStringLiteral("/job/:id"), [](const RouteState& route) {
        quint64 entry = 0;
        // The page being built is the router's newest entry for this location.
        for (const RouteEntry& e : AppRouter::instance().stack()) {
            if (e.state.location == route.location)
                entry = e.id;
        }
        return new JobDetailScreen(route.pathParameter(QStringLiteral("id")), entry);
    });
}

} // namespace velquin::jobs
