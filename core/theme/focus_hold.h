#pragma once

// A failed request leaves the focus where it was. A form disables its
// fields and buttons while it sends; Qt then hands the focus to the next
// control of the window (a page's "Privacy" below a sheet) or drops it. The
// hold keeps it: the focus waits on the nearest enabled ancestor of the
// control that had it, and goes back to that control when it is enabled
// again (the request failed, the form is still there), unless the user
// moved it meanwhile. Installed once by the application's style.

namespace velquin {

void followFocusHolds();

} // namespace velquin
