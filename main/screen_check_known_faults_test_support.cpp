#include "main/screen_check_known_faults.h"

namespace velquin::testing {

namespace {

// The form is centred and grows while its password is focused.
constexpr const char* kResetMoves =
    "the reset form moves as the password requirements show and hide, under the focused submit";
// Faults of one screen that this check found and that are not mended yet.
constexpr const char* kOpen = "OPEN (one screen, not mended yet)";
// What a screen's own description asks for.
constexpr const char* kContactEdit =
    "the contact form: the first-name field takes the focus when adding, not when editing";

} // namespace

const std::vector<KnownScreenFault>& knownScreenFaults() {
    static const std::vector<KnownScreenFault> rows = {
        {"/contacts/edit", "first-field", "", kContactEdit},
        {"/reset-password", "focus-ring", "#auth.reset.submit", kResetMoves},
        // The open ones.
        {"/job-templates/new", "tab-reach", "#jobTemplate.save", kOpen},
        {"/job-templates/edit/:id", "tab-reach", "#jobTemplate.save", kOpen},
        {"/inbound-agents/:id", "cut", "", kOpen},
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
