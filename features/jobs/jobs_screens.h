#pragma once

namespace velquin::jobs {

// "/jobs" and "/job/:id".
void registerJobsScreens();

} // namespace velquin::jobs
