#pragma once

namespace velquin::jobs {

// "/jobs", "/job/create", "/job/:id", the template list and editor, and
// "/settings/blocked-numbers".
void registerJobsScreens();

} // namespace velquin::jobs
