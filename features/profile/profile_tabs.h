#pragma once

// The rules of the "You" page that need no window: its tabs in both
// layouts, what showing a tab re-reads, how the route picks the wide
// sub-page before the side rail follows, and when the account's time zone
// is sent.

#include "core/providers/provider_container.h"

#include <QSet>
#include <QString>

#include <optional>

namespace velquin {

struct BasicProfile;

inline constexpr int kCompactProfileTabs = 4; // dial-in, plan, numbers, history
inline constexpr int kWideProfilePages = 2;   // overview, plan
inline constexpr int kOverviewMaxWidth = 1200;
inline constexpr int kPlanMaxWidth = 1100;
// From this available width the overview stands in two columns.
inline constexpr int kOverviewTwoColumnWidth = 720;

// An index the layout has (0..3 compact, 0..1 wide).
bool isProfileTabIndex(int index, bool compact);

// What showing an index re-reads.
struct ProfileRefresh {
    bool numbers = false; // only when they are not loading already
    bool aiNumbers = false;
    bool history = false;
    bool plan = false;
    bool operator==(const ProfileRefresh& other) const = default;
};
ProfileRefresh profileRefreshFor(int index);

// Runs the refresh of an index on the shared values.
void refreshProfileTab(ProviderContainer& container, int index);
// The plan tab's data read again (and the numbers too when asked).
void refreshPlanData(ProviderContainer& container, bool refreshNumbers);

// The wide sub-page the route names before the side rail has moved: for
// exactly "/profile" with a "tab" query, 1 for "1" and 0 otherwise.
std::optional<int> wideProfileOverride(const QString& location);

// Keeps the account's time zone in step with the computer's. The service
// may store another spelling of the same zone ("UTC" for "Etc/UTC"), so
// each identifier is sent at most once for the life of the screen.
class TimeZoneSync {
public:
    // The identifier to send for a freshly loaded profile, or none.
    std::optional<QString> update(const BasicProfile& profile, const QString& systemZone);

private:
    QSet<QString> sent_;
};

// The computer's IANA time-zone identifier.
QString systemTimeZoneId();

} // namespace velquin
