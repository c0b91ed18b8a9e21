#pragma once

// THE TABLE OF KNOWN FAULTS of the screen check: faults of the kit and the
// shared parts that are being mended on their own branches. Each row names
// the route ("*": every route), the rule, the element as the finding names
// it without its quoted text (which differs by language; see elementKey) and
// the kind of fault. A row goes when its mend lands; nothing else is
// excepted here.

#include "tools/testing/screen_rules.h"

#include <QString>

namespace velquin::testing {

struct KnownScreenFault {
    const char* route;   // a route pattern, or "*"
    const char* rule;    // as the finding names it
    const char* element; // the finding's elementKey; an empty one matches nothing
    const char* kind;    // whose mend it waits for
};

const std::vector<KnownScreenFault>& knownScreenFaults();
// A finding's element without the text it shows: "velquin::AppListTile
// #settings.voicemail 'Voicemail'" is "velquin::AppListTile #settings.voicemail".
QString elementKey(const QString& element);
bool knownScreenFault(const QString& route, const Finding& finding);
// The same against rows of its own (the rules' tests).
bool knownScreenFault(const std::vector<KnownScreenFault>& rows, const QString& route,
                      const Finding& finding);

} // namespace velquin::testing
