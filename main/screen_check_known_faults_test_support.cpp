#include "main/screen_check_known_faults.h"

#include <QRegularExpression>

namespace velquin::testing {

namespace {

// Seen by the stronger check, not mended yet.
constexpr const char* kJobEditEntry =
    "a call task's Edit entry turns the page into its form, whose first field takes the keyboard, "
    "and the page's rebuilds under the keyboard lose it on the way";
constexpr const char* kUsageList = "the profile overview's usage history: the text runs it reports for a row "
                                   "are not where the row paints them";
constexpr const char* kDeviceRemoveFailed =
    "a device's removal refused by the service rebuilds the device list: the keyboard goes to "
    "\"Sign out instead\", not back to the row's Remove";
constexpr const char* kTitleAfterReturn =
    "the two-factor page's title, come back to from the set-up, stands right of its box's start at 1024 px";

} // namespace

const std::vector<KnownScreenFault>& knownScreenFaults() {
    static const std::vector<KnownScreenFault> rows = {
        {"/profile", "ink", "QListView in velquin::PaginatedListView row text", kUsageList},
        {"/job/:id", "focus-after-close", "velquin::InteractiveSurface #header.more", kJobEditEntry},
        {"/device-management", "focus-after-close", "QPushButton in velquin::AppListTile",
         kDeviceRemoveFailed},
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
