#pragma once

// The signed-in scaffold's reading of the location, kept apart from its
// widgets: which destination a route selects, the hold that keeps the
// previous destination on display for one frame while a sub-page of another
// opens, the step that runs after that frame, and what each screen is told.

#include "core/navigation/adaptive_scaffold_destinations.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <optional>
#include <set>

namespace velquin {

// Path and query of a location ("/profile?tab=1").
struct ScaffoldLocation {
    QString text;
    QString path;
    QUrlQuery query;
    static ScaffoldLocation parse(const QString& location);
    std::optional<QString> queryValue(const QString& name) const;
};

// The destination a tap goes to (replacing the location).
QString destinationRoute(int index);
// Whether the route opens a sub-page of the destination it selects.
bool opensSubPage(int index, const ScaffoldLocation& route);
// Exactly "/profile" with "buy" equal to "credits".
bool opensCreditPurchase(const ScaffoldLocation& route);
// The profile tab of a compact window's route: "tab" as 0..3 (0 when
// missing or not a number); 0 outside compact windows.
int profileTabFor(const ScaffoldLocation& route, bool compact);

// What runs the frame after a new route.
struct ScaffoldAfterFrame {
    enum class Phone { none, openSms, showMessages, showKeypad };
    Phone phone = Phone::none;
    QString smsNumber;
    std::optional<int> phoneSubIndex; // messages (2) before the sms or messages step
    // You: goToTab (compact) or the profile sub-index (other classes).
    std::optional<int> profileTab;
    std::optional<int> profileSubIndex;
    bool refreshProfile = false;
    bool openCreditPurchase = false;
    bool operator==(const ScaffoldAfterFrame& other) const = default;
};
ScaffoldAfterFrame afterFrameFor(int index, const ScaffoldLocation& route, bool compact);

class ScaffoldRouteState {
public:
    // Applies the route; true when it is new (then the after-frame step is due).
    bool apply(const QString& location);
    // The frame after: the new destination comes on display.
    void clearHold();

    int currentIndex() const { return currentIndex_; }
    int activityView() const { return activityView_; }
    int displayedIndex() const { return heldIndex_.value_or(currentIndex_); }
    const std::optional<int>& heldIndex() const { return heldIndex_; }
    const std::optional<QString>& lastLocation() const { return lastLocation_; }
    const std::set<int>& visited() const { return visited_; }
    // The held route while a hold lasts, else the route applied.
    ScaffoldLocation origin() const;
    ScaffoldLocation route() const { return route_; }

    BuildDestinationInputs buildInputs() const;
    ActivityDestinationInputs activityInputs(std::optional<FirstResultHandoff> handoff) const;
    PhoneDestinationInputs phoneInputs() const;
    ProfileDestinationInputs profileInputs(bool compact) const;

private:
    int currentIndex_ = 0;
    int activityView_ = 0;
    std::optional<int> heldIndex_;
    std::optional<ScaffoldLocation> heldRoute_;
    std::optional<QString> lastLocation_;
    std::optional<ScaffoldLocation> lastRoute_;
    ScaffoldLocation route_;
    std::set<int> visited_;
};

} // namespace velquin
