#include "main/screen_check_known_faults.h"

namespace velquin::testing {

namespace {

// Kit faults the check still finds on many screens, not mended yet.
constexpr const char* kClosedListRows =
    "kit: the rows of a closed dropdown list or menu report themselves shown";
constexpr const char* kOpenList = "kit: the open list of a dropdown shows no focus ring, has no name and "
                                  "does not give the focus back to its field";
constexpr const char* kControlRing = "kit: dropdowns show no focus ring all round";
// A control whose focus is set straight (not by a Tab inside its scroll)
// while it lies half under the page's bottom bar stays there, ring cut.
constexpr const char* kUnderBar = "kit: a control half under the page's bottom bar is not scrolled into view "
                                  "when the keyboard is set on it, so its ring is cut";
// The form is centred and grows while its password is focused.
constexpr const char* kResetMoves =
    "the reset form moves as the password requirements show and hide, under the focused submit";
constexpr const char* kFieldName = "kit: a search field worded before its window has no name";
// What a screen's own description asks for.
constexpr const char* kContactEdit =
    "the contact form: the first-name field takes the focus when adding, not when editing";

} // namespace

const std::vector<KnownScreenFault>& knownScreenFaults() {
    static const std::vector<KnownScreenFault> rows = {
        {"*", "a11y-hidden", "row '", kClosedListRows},
        {"*", "focus-ring", "QComboBoxListView", kOpenList},
        {"*", "a11y-name", "QComboBoxListView", kOpenList},
        {"*", "focus-after-close", "#appDropdownEditor", kOpenList},
        {"*", "focus-ring", "#appDropdownEditor", kControlRing},
        {"/mcp-marketplace", "a11y-name", "#appTextFieldEditor", kFieldName},
        {"/contacts/edit", "first-field", "", kContactEdit},
        {"/settings/developer/new-key", "focus-ring", "#scopeRow.", kUnderBar},
        {"/job-templates/new", "focus-ring", "#jobs.list.add", kUnderBar},
        {"/job-templates/edit/:id", "focus-ring", "#jobs.list.add", kUnderBar},
        {"/job-templates/new", "focus-ring", "#jobs.constraints.slider", kUnderBar},
        {"/job-templates/edit/:id", "focus-ring", "#jobs.constraints.slider", kUnderBar},
        {"/reset-password", "focus-ring", "#auth.reset.submit", kResetMoves},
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
