#include "main/screen_check_known_faults.h"

namespace velquin::testing {

namespace {

// Kit faults the check still finds on many screens, not mended yet.
constexpr const char* kControlRing = "kit: dropdowns, sliders, switches, tappable rows, kit buttons and the "
                                     "field's eye and clear buttons show no "
                                     "focus ring all round";
constexpr const char* kListStop = "kit: painted lists take a Tab stop with no name and no ring";
constexpr const char* kFocusNowhere =
    "kit: a sheet opened by a press, and some pages, open with the keyboard nowhere";
constexpr const char* kRailKeyboard =
    "kit: a destination opens with the keyboard in the rail, where F5 is no "
    "key of the page";
constexpr const char* kNoticeKeys =
    "kit: a notice that rises while the page loads takes the keyboard, and Escape closes the notice";
// Faults of one screen that this check found and that are not mended yet.
constexpr const char* kOpen = "OPEN (one screen, not mended yet)";
// What a screen's own description asks for.
constexpr const char* kContactEdit =
    "the contact form: the first-name field takes the focus when adding, not when editing";

} // namespace

const std::vector<KnownScreenFault>& knownScreenFaults() {
    static const std::vector<KnownScreenFault> rows = {
        {"*", "focus-ring", "velquin::AppSlider", kControlRing},
        {"*", "focus-ring", "velquin::PaintedSwitch", kControlRing},
        {"*", "focus-ring", "velquin::InteractiveSurface", kControlRing},
        {"*", "focus-ring", "velquin::AuthActionButton", kControlRing},
        {"*", "focus-ring", "#appFieldEye", kControlRing},
        {"*", "focus-ring", "#appFieldClear", kControlRing},
        {"*", "focus-ring", "QListView", kListStop},
        {"*", "a11y-name", "QListView", kListStop},
        {"*", "focus-on-open", "", kFocusNowhere},
        {"/dashboard", "f5", "#nav.build", kRailKeyboard},
        {"*", "escape", "#appNotificationClose", kNoticeKeys},
        {"/contacts/edit", "first-field", "", kContactEdit},
        // The open ones.
        {"/contacts/edit", "focus-ring", "#addContact.scroll", kOpen},
        {"/contacts/edit", "a11y-name", "#addContact.scroll", kOpen},
        {"/calendar", "focus-ring", "#calendar.month", kOpen},
        {"/calendar", "a11y-name", "#calendar.month", kOpen},
        {"/phone", "focus-ring", "#keypad", kOpen},
        {"/sms/:phone", "focus-ring", "#keypad", kOpen},
        {"/settings/about/licenses", "direction", "#licenses.legalese", kOpen},
        {"/job/:id", "direction", "", kOpen},
        {"/actions/edit-categories", "direction", "#categories.row.", kOpen},
        {"/job-templates/new", "tab-reach", "#jobTemplate.save", kOpen},
        {"/job-templates/edit/:id", "tab-reach", "#jobTemplate.save", kOpen},
        {"/inbound-agents/:id", "cut", "", kOpen},
        {"/job/:id", "tab-reach", "#jobs.detail.recipients.extras", kOpen},
        // Found once the check played the whole sample account.
        {"/actions", "a11y-row", "#actions.list", kOpen},
        {"/chat", "focus-ring", "#aiChat.text", kOpen},
        {"/conversation/:id", "focus-ring", "#recording-slider", kOpen},
        {"/conversation/:id", "direction", "#summary-text", kOpen},
        {"/conversation/:id", "focus-ring", "#transcript-body", kOpen},
        {"/dashboard", "focus-ring", "#transcript-body", kOpen},
        {"/dashboard", "overlap", "#transcript-body", kOpen},
        {"/phone", "ink", "#phone.recents.list", kOpen},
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
