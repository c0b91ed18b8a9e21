#pragma once

namespace velquin::jobs {

// "/jobs", "/job/create", "/job/:id" and "/settings/blocked-numbers".
void registerJobsScreens();

} // namespace velquin::jobs
