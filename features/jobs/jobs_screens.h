#pragma once

namespace velquin::jobs {

// "/jobs", "/job/create", "/job/:id" and the template list and editor.
void registerJobsScreens();

} // namespace velquin::jobs
