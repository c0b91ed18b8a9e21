#include "main/screen_check_known_faults.h"

#include <QRegularExpression>

namespace velquin::testing {

namespace {

// What a screen's own description asks for.
constexpr const char* kContactEdit =
    "the contact form: the first-name field takes the focus when adding, not when editing";

// Seen by the stronger check, not mended yet.
constexpr const char* kShownBelowFold =
    "the kit: widgets below a scroll area's fold report themselves shown to a screen reader";
constexpr const char* kWheelColumn = "the kit: the wheel picker's columns have no name and no focus ring";
constexpr const char* kRowMetaContrast = "the conversation rows' time meta below 4.5:1";
constexpr const char* kUrlLabel = "the SMS connect sheet's address label lays out left to right in Arabic";
constexpr const char* kSheetFromMenu = "a sheet opened from a menu entry (header's More, the quick actions) "
                                       "leaves the keyboard in its own first "
                                       "field when the check closes it, not on the menu's opener";
constexpr const char* kJobRebuild =
    "a call task's page rebuilds its filters and rows under the keyboard, which is lost on the way";
constexpr const char* kActivityF5 =
    "the security activity page's F5 reads nothing when the keyboard is on Back";
constexpr const char* kBadgeContrast = "the Outcomes row's status badge text at 4.35:1 in Arabic";
constexpr const char* kRowsAt1024 = "conversation rows cut their time meta at 1024 px in German";
constexpr const char* kSearchRing = "the go-to search field's focus ring is faint on its bottom side (2.9:1)";
constexpr const char* kQuickActionRing =
    "the quick actions' first entry has its focus ring cut on one side on a workflow page at 1024 px";
constexpr const char* kDeviceRemoveFailed =
    "a device's removal refused by the service rebuilds the device list: the keyboard goes to "
    "\"Sign out instead\", not back to the row's Remove";
constexpr const char* kGreetingFailed =
    "the greeting's Generate refused by the service rebuilds the greeting "
    "block without it: the keyboard goes to the recorder, not to Check status";
constexpr const char* kCountrySheet = "the number country sheet closed by Escape leaves the keyboard on the "
                                      "filter's header, not on the country row";
constexpr const char* kTitleAfterReturn =
    "the two-factor page's title, come back to from the set-up, stands right of its box's start at 1024 px";

} // namespace

const std::vector<KnownScreenFault>& knownScreenFaults() {
    static const std::vector<KnownScreenFault> rows = {
        {"/contacts/edit", "first-field", "QLineEdit #appTextFieldEditor", kContactEdit},
        {"/build", "a11y-fold", "QScrollArea #search.results", kShownBelowFold},
        {"/job-templates/edit/:id", "a11y-fold",
         "QScrollArea in velquin::jobs::EditJobTemplateScreen #screen.editJobTemplate", kShownBelowFold},
        {"/job-templates/edit/:id", "a11y-fold", "QScrollArea in velquin::jobs::TemplateIconPicker",
         kShownBelowFold},
        {"/job-templates/new", "a11y-fold",
         "QScrollArea in velquin::jobs::EditJobTemplateScreen #screen.editJobTemplate", kShownBelowFold},
        {"/job-templates/new", "a11y-fold", "QScrollArea in velquin::jobs::TemplateIconPicker",
         kShownBelowFold},
        {"/job/:id", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"*", "a11y-fold", "QScrollArea #appSheetScroll", kShownBelowFold},
        {"/profile", "a11y-fold", "QScrollArea in QWidget #glassHeaderPage", kShownBelowFold},
        {"/settings", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"/signup", "a11y-fold", "QScrollArea in QWidget #auth.split", kShownBelowFold},
        {"/settings/about/licenses", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"/settings/ai-voice", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"/settings/developer/new-key", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"/settings/language", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"/settings/notifications", "a11y-fold", "QScrollArea in velquin::SettingsPage", kShownBelowFold},
        {"/calendar", "a11y-name", "velquin::WheelColumn #picker.wheel.0", kWheelColumn},
        {"/calendar", "a11y-name", "velquin::WheelColumn #picker.wheel.1", kWheelColumn},
        {"/calendar", "focus-ring", "velquin::WheelColumn #picker.wheel.0", kWheelColumn},
        {"/calendar", "focus-ring", "velquin::WheelColumn #picker.wheel.1", kWheelColumn},
        {"/job/create", "a11y-name", "velquin::WheelColumn #picker.wheel.3", kWheelColumn},
        {"/job/create", "a11y-name", "velquin::WheelColumn #picker.wheel.4", kWheelColumn},
        {"/job/create", "a11y-name", "velquin::WheelColumn #picker.wheel.5", kWheelColumn},
        {"/job/create", "a11y-name", "velquin::WheelColumn #picker.wheel.6", kWheelColumn},
        {"/job/create", "focus-ring", "velquin::WheelColumn #picker.wheel.3", kWheelColumn},
        {"/job/create", "focus-ring", "velquin::WheelColumn #picker.wheel.4", kWheelColumn},
        {"/job/create", "focus-ring", "velquin::WheelColumn #picker.wheel.5", kWheelColumn},
        {"/job/create", "focus-ring", "velquin::WheelColumn #picker.wheel.6", kWheelColumn},
        {"/dashboard", "contrast", "QListView in velquin::PaginatedListView #dashboard.list row text",
         kRowMetaContrast},
        {"/build/:capability", "mirrored", "QLabel #workflow.sms.url", kUrlLabel},
        {"/build", "focus-ring", "QLineEdit #search.query", kSearchRing},
        {"/build/:capability", "focus-ring", "velquin::InteractiveSurface #quickAction", kQuickActionRing},
        {"/build", "focus-after-close", "velquin::ActionsFab #actions-fab", kSheetFromMenu},
        {"/build/:capability", "focus-after-close", "velquin::ActionsFab #actions-fab", kSheetFromMenu},
        {"/dashboard", "focus-after-close", "velquin::ActionsFab #actions-fab", kSheetFromMenu},
        {"/conversation/:id", "focus-after-close", "velquin::InteractiveSurface #header.more",
         kSheetFromMenu},
        {"/dashboard", "focus-after-close", "velquin::InteractiveSurface #header.more", kSheetFromMenu},
        {"/job/:id", "focus-after-close", "velquin::InteractiveSurface #header.more", kSheetFromMenu},
        {"/settings/integrations", "focus-after-close", "velquin::InteractiveSurface #header.more",
         kSheetFromMenu},
        {"/job/:id", "focus-ring", "velquin::AppChip #jobs.filter.all", kJobRebuild},
        {"/job/:id", "focus-ring", "velquin::AppChip #jobs.filter.success", kJobRebuild},
        {"/job/:id", "focus-ring", "velquin::AppChip #jobs.filter.failed", kJobRebuild},
        {"/job/:id", "focus-ring", "velquin::AppChip #jobs.filter.pending", kJobRebuild},
        {"/job/:id", "tab-reach", "velquin::InteractiveSurface #header.more", kJobRebuild},
        {"/job/:id", "tab-reach", "velquin::InteractiveSurface in velquin::AppChip #jobs.filter.all",
         kJobRebuild},
        {"/job/:id", "tab-reach", "velquin::InteractiveSurface in velquin::AppChip #jobs.filter.success",
         kJobRebuild},
        {"/job/:id", "tab-reach", "velquin::InteractiveSurface in velquin::AppChip #jobs.filter.failed",
         kJobRebuild},
        {"/job/:id", "tab-reach", "velquin::InteractiveSurface in velquin::AppChip #jobs.filter.pending",
         kJobRebuild},
        {"/job/:id", "tab-reach", "QListView #jobs.detail.recipients.list", kJobRebuild},
        {"/job/:id", "tab-reach", "velquin::jobs::JobRecipientExtras #jobs.detail.recipients.extras",
         kJobRebuild},
        {"/job/:id", "tab-reach", "velquin::AuthActionButton #jobs.budget.check", kJobRebuild},
        {"/job/:id", "tab-reach", "velquin::AuthActionButton #jobs.estimate.check", kJobRebuild},
        {"/settings/security/activity", "f5", "velquin::TitleBarButton #titleBar.back", kActivityF5},
        {"/actions", "contrast", "QListView in velquin::PaginatedListView #actions.list row text",
         kBadgeContrast},
        {"/dashboard", "cut", "QListView in velquin::PaginatedListView #dashboard.list row text",
         kRowsAt1024},
        {"/device-management", "focus-after-close", "QPushButton in velquin::AppListTile",
         kDeviceRemoveFailed},
        {"/onboarding/voicemail", "focus-after-failed-request",
         "velquin::AuthActionButton #greeting.generate", kGreetingFailed},
        {"/settings/voicemail", "focus-after-failed-request", "velquin::AuthActionButton #greeting.generate",
         kGreetingFailed},
        {"/profile/select-number", "focus-after-close", "velquin::AppListTile #numbers.country",
         kCountrySheet},
        {"/settings/mfa", "placement", "velquin::ElidedLabel #settingsPage.title", kTitleAfterReturn},
    };
    return rows;
}

bool knownScreenFault(const QString& route, const Finding& finding) {
    return knownScreenFault(knownScreenFaults(), route, finding);
}

QString elementKey(const QString& element) {
    // "<class> #<name> '<text>' in <kind> #<name>" (a painted row's with
    // " row '<text>' text '<run>'"): the quoted texts go.
    static const QRegularExpression text(QStringLiteral(" '.*?'(?= in | row| text|$)"));
    return QString(element).remove(text);
}

bool knownScreenFault(const std::vector<KnownScreenFault>& rows, const QString& route,
                      const Finding& finding) {
    for (const KnownScreenFault& row : rows) {
        // A row names the element it excuses: an empty one excuses nothing.
        const QString element = QString::fromUtf8(row.element);
        if (element.isEmpty())
            continue;
        if ((QLatin1String(row.route) == QLatin1String("*") || route == QLatin1String(row.route)) &&
            finding.rule == QLatin1String(row.rule) && elementKey(finding.element) == element)
            return true;
    }
    return false;
}

} // namespace velquin::testing
