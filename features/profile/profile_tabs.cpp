/*
 * Works out what the profile page re-reads and selects, and runs those re-reads on the shared
 * providers. refreshProfileTab turns an index into a ProfileRefresh and acts on its flags in turn.
 * The route override and the time-zone choice stand apart from that path; TimeZoneSync alone keeps
 * state, the identifiers it has handed out.
 */
#include "features/profile/profile_tabs.h"

#include "core/models/basic_profile.h"
#include "core/navigation/adaptive_scaffold_route.h"
#include "core/shared/shared_providers.h"
#include "features/profile/history_state.h"

#include <QTimeZone>

namespace velquin {

bool isProfileTabIndex(int index, bool compact) {
    return index >= 0 && index < (compact ? kCompactProfileTabs : kWideProfilePages);
}

// Index 0 sets numbers, aiNumbers and history, index 1 sets numbers and plan, and index 2 sets
// numbers alone.
ProfileRefresh profileRefreshFor(int index) {
    ProfileRefresh r;
    r.numbers = index >= 0 && index <= 2;
    r.aiNumbers = index == 0;
    r.history = index == 0;
    r.plan = index == 1;
    return r;
}

void refreshPlanData(ProviderContainer& container, bool refreshNumbers) {
    if (refreshNumbers) {
        container.invalidate(registeredNumbersProvider);
    }
    container.invalidate(subscriptionsProvider);
    container.invalidate(bundlesProvider);
    container.invalidate(creditRatesProvider);
    container.invalidate(creditPacksProvider);
}

void refreshProfileTab(ProviderContainer& container, int index) {
    const ProfileRefresh r = profileRefreshFor(index);
    // Never two reads of the numbers at once.
    if (r.numbers && !container.read(registeredNumbersProvider).isLoading()) {
        container.invalidate(registeredNumbersProvider);
        (void)container.read(registeredNumbersProvider);
    }
    if (r.aiNumbers) {
        container.invalidate(aiNumbersProvider);
    }
    if (r.history) {
        historyProvider.notifier(container)->refresh();
    }
    if (r.plan) {
        // False, because the numbers were dealt with above; true would invalidate them again even
        // while they load.
        refreshPlanData(container, false);
    }
}

std::optional<int> wideProfileOverride(const QString& location) {
    const ScaffoldLocation route = ScaffoldLocation::parse(location);
    if (route.path != QLatin1String("/profile")) {
        return std::nullopt;
    }
    const std::optional<QString> tab = route.queryValue(QStringLiteral("tab"));
    if (!tab) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = tab->toInt(&ok);
    // A tab of "1" gives 1, while "2" or "plan" gives 0.
    return ok && value == 1 ? 1 : 0;
}

std::optional<QString> TimeZoneSync::update(const BasicProfile& profile, const QString& systemZone) {
    if (systemZone.isEmpty() || systemZone == profile.timezone || sent_.contains(systemZone)) {
        return std::nullopt;
    }
    // Recorded when handed out, not when the service has accepted it, so a second call with the
    // same zone returns nothing.
    sent_.insert(systemZone);
    return systemZone;
}

QString systemTimeZoneId() {
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

} // namespace velquin
