#pragma once

namespace velquin::jobs {

// "/jobs", "/job/create" and "/job/:id".
void registerJobsScreens();

} // namespace velquin::jobs
