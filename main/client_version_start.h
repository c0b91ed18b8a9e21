#pragma once

namespace velquin {

// Computes the client-version header once for this start of the module, from
// the package's version and build number; every later request carries it.
void computeClientVersionAtStart();

} // namespace velquin
