#include "main/screen_check_known_faults.h"

#include <QRegularExpression>

namespace velquin::testing {

namespace {

// What a screen's own description asks for.
constexpr const char* kContactEdit =
    "the contact form: the first-name field takes the focus when adding, not when editing";

// Seen by the stronger check, not mended yet.
constexpr const char* kUrlLabel = "the SMS connect sheet's address label lays out left to right in Arabic";
constexpr const char* kPaneTitleInset =
    "the event editor's title in the calendar's pane stands 8 px from the pane's side";
constexpr const char* kNoticeTabOrder =
    "a notice's close is a Tab stop before the page's header tools above it";
constexpr const char* kJobEditEntry =
    "a call task's Edit entry turns the page into its form, whose first field takes the keyboard, "
    "and the page's rebuilds under the keyboard lose it on the way";
// Reached once the check goes on past the sheet a menu entry opened.
constexpr const char* kFilterSheet =
    "the activity filter sheet at 1024 px: its close button's ring is cut on two sides and its title "
    "stands at the end of its box";
constexpr const char* kBudgetChecking =
    "a running call's \"Check call status\" is disabled and busy while its own periodic check runs, "
    "which the check's quick clock makes nearly always: a Tab walk may pass it by, or measure its ring "
    "as it changes";
constexpr const char* kQuickActionRing =
    "a notice bar (a failed call) stands over the quick actions' entries opened after it, cutting "
    "their focus rings on a workflow page at 1024 px";
constexpr const char* kUsageList = "the profile overview's usage history: its list has no name, and the "
                                   "text runs it reports for a row are not where the row paints them";
constexpr const char* kDailyCodeBoxes =
    "the daily code's boxes keep the digits' left-to-right order in Arabic, "
    "which the mirror rule reads as a row left unmirrored";
constexpr const char* kPlatformFileDialog =
    "the check's walk: the file chooser a document's upload opens is the platform's (on the offscreen "
    "platform Qt's own widget dialog, outside the program's theme and catalogue), inspected as the "
    "program's own surface";
constexpr const char* kDeviceRemoveFailed =
    "a device's removal refused by the service rebuilds the device list: the keyboard goes to "
    "\"Sign out instead\", not back to the row's Remove";
constexpr const char* kTitleAfterReturn =
    "the two-factor page's title, come back to from the set-up, stands right of its box's start at 1024 px";

// Seen once the branches of this round met, not mended yet.
constexpr const char* kBlockedNumbersByGo =
    "the blocked-numbers page reached by a link leaves the keyboard on the title bar's sidebar button";
constexpr const char* kVoicemailSwitchAfterRecord =
    "after Start recording the voicemail switch is on but paints its knob at its start side";
constexpr const char* kConversationRunsAt1024 =
    "conversation rows in German at 1024 px cut a title's later run to its first letters";
constexpr const char* kPaneEditorTabOrder =
    "the calendar pane's event editor rows come after the floating button in the Tab order";

} // namespace

const std::vector<KnownScreenFault>& knownScreenFaults() {
    static const std::vector<KnownScreenFault> rows = {
        {"/profile", "a11y-name", "QListView in velquin::PaginatedListView", kUsageList},
        {"/profile", "ink", "QListView in velquin::PaginatedListView row text", kUsageList},
        {"/profile", "cut", "QListView in velquin::PaginatedListView row text", kUsageList},
        {"/profile", "tab-order", "QToolButton #appNotificationClose", kNoticeTabOrder},
        {"/profile", "mirrored", "velquin::DailyCodeBoxes #profile.security.code", kDailyCodeBoxes},
        {"/profile/select-number/requirements/:country", "a11y-row", "QTreeView #treeView row",
         kPlatformFileDialog},
        {"/profile/select-number/requirements/:country", "a11y-hidden", "row", kPlatformFileDialog},
        {"/profile/select-number/requirements/:country", "focus-ring", "QTreeView #treeView",
         kPlatformFileDialog},
        {"/profile/select-number/requirements/:country", "focus-ring", "QSidebar #sidebar",
         kPlatformFileDialog},
        {"/profile/select-number/requirements/:country", "focus-ring", "QLineEdit #fileNameEdit",
         kPlatformFileDialog},
        {"/profile/select-number/requirements/:country", "focus-after-close",
         "QPushButton #requirements.card.action", kPlatformFileDialog},
        {"/profile/select-number/requirements/:country", "untranslated",
         "QPushButton in QDialogButtonBox #buttonBox", kPlatformFileDialog},
        {"/profile/select-number/requirements/:country", "a11y-name",
         "QPushButton in QDialogButtonBox #buttonBox", kPlatformFileDialog},
        {"/profile/select-number/requirements/:country", "placement", "QLabel #lookInLabel",
         kPlatformFileDialog},
        {"/profile/select-number/requirements/:country", "placement", "QLabel #fileNameLabel",
         kPlatformFileDialog},
        {"/profile/select-number/requirements/:country", "direction", "QLabel #lookInLabel",
         kPlatformFileDialog},
        {"/profile/select-number/requirements/:country", "direction", "QLabel #fileNameLabel",
         kPlatformFileDialog},
        {"/profile/select-number/requirements/:country", "direction", "QLabel #fileTypeLabel",
         kPlatformFileDialog},
        {"/contacts/edit", "first-field", "QLineEdit #appTextFieldEditor", kContactEdit},
        {"/calendar", "inset", "QLabel #appDialogTitle", kPaneTitleInset},
        {"/build/:capability", "mirrored", "QLabel #workflow.sms.url", kUrlLabel},
        {"/build/:capability", "focus-ring", "velquin::InteractiveSurface #quickAction", kQuickActionRing},
        {"/conversation/:id", "tab-order", "velquin::InteractiveSurface #header.more", kNoticeTabOrder},
        {"/job/:id", "focus-after-close", "velquin::InteractiveSurface #header.more", kJobEditEntry},
        {"/dashboard", "focus-ring", "QToolButton #appSheetClose", kFilterSheet},
        {"/dashboard", "placement", "QLabel #appSheetTitle", kFilterSheet},
        {"/job/:id", "tab-reach", "velquin::AuthActionButton #jobs.budget.check", kBudgetChecking},
        {"/job/:id", "focus-ring", "velquin::AuthActionButton #jobs.budget.check", kBudgetChecking},
        {"/device-management", "focus-after-close", "QPushButton in velquin::AppListTile",
         kDeviceRemoveFailed},
        {"/settings/mfa", "placement", "velquin::ElidedLabel #settingsPage.title", kTitleAfterReturn},
        {"/settings/blocked-numbers", "focus-on-open", "velquin::TitleBarButton #titleBar.sidebar",
         kBlockedNumbersByGo},
        {"/settings/voicemail", "switch-side",
         "velquin::PaintedSwitch #voicemail.switch.switch in velquin::AppListTile #voicemail.switch",
         kVoicemailSwitchAfterRecord},
        {"/dashboard", "cut", "QListView in velquin::PaginatedListView #dashboard.list row text",
         kConversationRunsAt1024},
        {"/calendar", "tab-order",
         "velquin::AppListTile in velquin::CalendarEventDetailSheetContent #calendar.event_editor",
         kPaneEditorTabOrder},
        {"/profile/select-number/requirements/:country", "cut", "QPushButton", kPlatformFileDialog},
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
