#pragma once

// THE TABLE OF KNOWN FAULTS of the screen check: faults of the kit and the
// shared parts that are being mended on their own branches. Each row names
// the route ("*": every route), the rule, a piece of the element's text and
// the kind of fault. A row goes when its mend lands; nothing else is
// excepted here.

#include "tools/testing/screen_rules.h"

#include <QString>

namespace velquin::testing {

struct KnownScreenFault {
    const char* route;   // a route pattern, or "*"
    const char* rule;    // as the finding names it
    const char* element; // a piece of the element's description, or ""
    const char* kind;    // whose mend it waits for
};

const std::vector<KnownScreenFault>& knownScreenFaults();
bool knownScreenFault(const QString& route, const Finding& finding);

} // namespace velquin::testing
