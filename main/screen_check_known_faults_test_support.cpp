#include "main/screen_check_known_faults.h"

namespace velquin::testing {

namespace {

// Whose mend each row waits for.
constexpr const char* kThemeBeforeWindow =
    "kit-theme: colours and texts taken before the widget joins its window";
constexpr const char* kPopups = "kit-controls: popups in the theme's surface, ink and highlight";
constexpr const char* kFocusRules = "kit-controls: focus on opening, after a sheet closes, in a destination";
constexpr const char* kFloatingButton = "kit-controls: the floating button stands apart from the page";
constexpr const char* kButtonRing = "kit-controls: kit buttons and field buttons show their focus ring";
constexpr const char* kDialogButtons = "kit-controls: the dialog's buttons in reading order";
constexpr const char* kOneCloseControl = "kit-controls: a pane shows one close control, inside its inset";
// Faults of one screen that this check found and that are not mended yet.
constexpr const char* kOpen = "OPEN (one screen, not mended yet)";
// What a screen's own description asks for.
constexpr const char* kContactEdit =
    "the contact form: the first-name field takes the focus when adding, not when editing";

} // namespace

const std::vector<KnownScreenFault>& knownScreenFaults() {
    static const std::vector<KnownScreenFault> rows = {
        // The recovery view of every failed load: white on the light page,
        // English words in every language.
        {"*", "ink", "in velquin::RecoveryErrorView", kThemeBeforeWindow},
        {"*", "untranslated", "in velquin::RecoveryErrorView", kThemeBeforeWindow},
        {"*", "direction", "in velquin::RecoveryErrorView", kThemeBeforeWindow},
        {"*", "untranslated", "#recovery.retry", kThemeBeforeWindow},
        {"*", "a11y-name", "#recovery.retry", kThemeBeforeWindow},
        // Kit texts worded before their window: the field's eye and clear
        // buttons, the sheet's close, the edit-profile sheet built unparented.
        {"*", "a11y-name", "#appFieldEye", kThemeBeforeWindow},
        {"*", "a11y-name", "#appFieldClear", kThemeBeforeWindow},
        {"*", "a11y-name", "#appSheetClose", kThemeBeforeWindow},
        {"*", "a11y-name", "#appTextFieldEditor", kThemeBeforeWindow},
        {"*", "a11y-name", "#profile.edit", kThemeBeforeWindow},
        {"*", "untranslated", "#profile.edit.change_photo", kThemeBeforeWindow},
        // The open list of a dropdown.
        {"*", "ink", "QComboBoxListView", kPopups},
        {"*", "a11y-name", "QComboBoxListView", kPopups},
        {"*", "focus-ring", "QComboBoxListView", kPopups},
        {"*", "focus-after-close", "#appDropdownEditor", kPopups},
        // A sheet opened by mouse shows no focus, and the focus does not
        // come back to the control that opened it.
        {"*", "first-field", "has no focus on opening; it is on (nothing)", kFocusRules},
        {"*", "focus-on-open", "", kFocusRules},
        {"*", "focus-after-close", "(nothing)", kFocusRules},
        {"*", "focus-after-close", "#rail.editProfile", kFocusRules},
        {"*", "tab-reach", "#appSheetClose", kFocusRules},
        {"*", "tab-reach", "#appSheetScroll", kFocusRules},
        {"*", "tab-reach", "#appFieldClear", kFocusRules},
        {"*", "tab-reach", "#appTextFieldEditor", kFocusRules},
        {"*", "tab-reach", "#profile.edit.change_photo", kFocusRules},
        // A destination opens with the keyboard in the rail, where F5 is no key of the page.
        {"/dashboard", "f5", "#rail.destinations", kFocusRules},
        {"/actions", "f5", "#rail.destinations", kFocusRules},
        {"/profile", "f5", "#rail.destinations", kFocusRules},
        {"*", "tab-order", "#actions-fab", kFloatingButton},
        {"*", "focus-ring", "#appFieldEye", kButtonRing},
        {"*", "focus-ring", "#appFieldClear", kButtonRing},
        {"*", "focus-ring", "velquin::AuthActionButton", kButtonRing},
        {"*", "tab-order", "#appDialogCancel", kDialogButtons},
        // Scroll areas, whole screens and lists that take a Tab stop with
        // no name and no ring.
        {"*", "focus-ring", "velquin::InteractiveSurface", kButtonRing},
        {"*", "focus-ring", "velquin::AppListTile", kButtonRing},
        {"*", "focus-ring", "velquin::AppSlider", kButtonRing},
        {"*", "focus-ring", "#appDropdownEditor", kButtonRing},
        // A notice that rises while the page loads takes the keyboard.
        {"*", "escape", "#appNotificationClose", kFocusRules},
        {"*", "tab-reach", "#header.more", kFocusRules},
        {"/actions", "tab-reach", "#actionItem.close", kOneCloseControl},
        {"/contacts/edit", "first-field", "", kContactEdit},
        // The open ones.
        {"/chat", "focus-ring", "#aiChat.composer", kOpen},
        {"/sms/:phone", "focus-ring", "#sms.composer", kOpen},
        {"/sms/:phone", "first-field", "#sms.composer", kOpen},
        {"/sms/:phone", "f5", "#keypad", kOpen},
        {"/job-templates/new", "focus-ring", "#jobs.variable.editor", kOpen},
        {"/job-templates/edit/:id", "focus-ring", "#jobs.variable.editor", kOpen},
        {"/job/create", "focus-ring", "#jobs.variable.editor", kOpen},
        {"/job/create", "first-field", "#jobs.variable.editor", kOpen},
        {"/job/:id", "tab-reach", "#jobs.detail.recipients.extras", kOpen},
        {"/job-templates/new", "tab-reach", "#jobTemplate.save", kOpen},
        {"/job-templates/edit/:id", "tab-reach", "#jobTemplate.save", kOpen},
        {"/profile", "cut", "", kOpen},
        {"/device-management", "cut", "", kOpen},
        {"/settings/devices", "cut", "", kOpen},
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
