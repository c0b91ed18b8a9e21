#include "main/screen_check_known_faults.h"

namespace velquin::testing {

namespace {

// What a screen's own description asks for.
constexpr const char* kContactEdit =
    "the contact form: the first-name field takes the focus when adding, not when editing";

} // namespace

const std::vector<KnownScreenFault>& knownScreenFaults() {
    static const std::vector<KnownScreenFault> rows = {
        {"/contacts/edit", "first-field", "", kContactEdit},
    };
    return rows;
}

bool knownScreenFault(const QString& route, const Finding& finding) {
    for (const KnownScreenFault& row : knownScreenFaults()) {
        if ((QLatin1String(row.route) == QLatin1String("*") || route == QLatin1String(row.route)) &&
            finding.rule == QLatin1String(row.rule) &&
            (finding.element.contains(QString::fromUtf8(row.element)) ||
             finding.detail.contains(QString::fromUtf8(row.element))))
            return true;
    }
    return false;
}

} // namespace velquin::testing
