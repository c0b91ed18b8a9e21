#pragma once

namespace velquin::jobs {

<<<<<<< HEAD
// "/jobs", "/job/create", "/job/:id" and the template list and editor.
=======
// "/jobs", "/job/create", "/job/:id" and "/settings/blocked-numbers".
>>>>>>> jobactions
void registerJobsScreens();

} // namespace velquin::jobs
