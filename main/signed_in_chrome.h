#pragma once

namespace velquin {

// Joins the signed-in frame to the kit's glass: the compact window's island
// (with the screens' tools), the frosted backdrop of glass containers, the
// island's own measure of its footprint, the profile reading of the frame's
// consent re-check, and the way back to a workflow above the profile routes.
void installSignedInChrome();

} // namespace velquin
