/*
 * Reads a location's path and query and derives from them what the frame and its destinations
 * should do. ScaffoldRouteState::apply records a location, and the input functions compute their
 * values from that record on demand. When a navigation opens a sub-page of another destination,
 * the previous index and route are held so the old page can stay on display until clearHold is
 * called.
 */
#include "core/navigation/adaptive_scaffold_route.h"

#include "core/navigation/external_links.h"

#include <algorithm>

namespace velquin {

// The path keeps its percent escapes, and an empty path, as in "?tab=1", becomes "/".
ScaffoldLocation ScaffoldLocation::parse(const QString& location) {
    ScaffoldLocation l;
    l.text = location;
    const QUrl url(location);
    l.path = url.path(QUrl::FullyEncoded);
    if (l.path.isEmpty()) {
        l.path = QStringLiteral("/");
    }
    l.query = QUrlQuery(url);
    return l;
}

// An absent item and an empty one differ: "?sms=" gives an empty string, no sms gives nullopt.
// Escapes are decoded, so "%2B49" reads "+49".
std::optional<QString> ScaffoldLocation::queryValue(const QString& name) const {
    if (!query.hasQueryItem(name)) {
        return std::nullopt;
    }
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

// Index 1 and any index out of range lead to "/actions".
QString destinationRoute(int index) {
    switch (index) {
    case 0:
        return QStringLiteral("/build");
    case 2:
        return QStringLiteral("/phone");
    case 3:
        return QStringLiteral("/profile");
    default:
        return QStringLiteral("/actions");
    }
}

// The presence of "tab" or "sms" is enough, even without a value, but Phone's "tab" must be
// exactly "messages".
bool opensSubPage(int index, const ScaffoldLocation& route) {
    if (index == 3) {
        return route.query.hasQueryItem(QStringLiteral("tab"));
    }
    if (index == 2) {
        return route.query.hasQueryItem(QStringLiteral("sms")) ||
               route.queryValue(QStringLiteral("tab")) == QStringLiteral("messages");
    }
    return false;
}

bool opensCreditPurchase(const ScaffoldLocation& route) {
    return route.path == QLatin1String("/profile") &&
           route.queryValue(QStringLiteral("buy")) == QStringLiteral("credits");
}

namespace {
// The query value as an integer; 0 when it is none or not a number.
int queryInt(const ScaffoldLocation& route, const QString& name) {
    bool ok = false;
    // Text that is no number or does not fit an int gives 0.
    const int v = route.queryValue(name).value_or(QString()).toInt(&ok);
    return ok ? v : 0;
}
} // namespace

// In compact windows 7 becomes 3 and -1 becomes 0.
int profileTabFor(const ScaffoldLocation& route, bool compact) {
    if (!compact) {
        return 0;
    }
    return std::clamp(queryInt(route, QStringLiteral("tab")), 0, 3);
}

// Computes the step without running it. For Phone, "sms" wins over "tab", and with neither the
// keypad is shown.
ScaffoldAfterFrame afterFrameFor(int index, const ScaffoldLocation& route, bool compact) {
    ScaffoldAfterFrame step;
    if (index == 2) {
        if (const auto sms = route.queryValue(QStringLiteral("sms"))) {
            step.phoneSubIndex = 2;
            step.phone = ScaffoldAfterFrame::Phone::openSms;
            step.smsNumber = *sms;
        } else if (route.queryValue(QStringLiteral("tab")) == QStringLiteral("messages")) {
            step.phoneSubIndex = 2;
            step.phone = ScaffoldAfterFrame::Phone::showMessages;
        } else {
            step.phone = ScaffoldAfterFrame::Phone::showKeypad;
        }
    }
    if (index == 3 && route.query.hasQueryItem(QStringLiteral("tab"))) {
        const int value = queryInt(route, QStringLiteral("tab"));
        if (compact) {
            step.profileTab = std::clamp(value, 0, 3);
        } else {
            // Outside compact windows there are two sub-entries: 1 stays 1, and other values such
            // as 2 become 0.
            step.profileSubIndex = value == 1 ? 1 : 0;
        }
        step.refreshProfile = true;
    }
    if (index == 3 && opensCreditPurchase(route)) {
        step.openCreditPurchase = true;
    }
    return step;
}

bool ScaffoldRouteState::apply(const QString& location) {
    // Must be read before currentIndex_ changes below.
    const int previous = displayedIndex();
    // During a hold the held route stays the origin, so a second quick navigation still refers to
    // the page on display, not to one that was skipped.
    const std::optional<ScaffoldLocation> from = heldRoute_ ? heldRoute_ : lastRoute_;
    route_ = ScaffoldLocation::parse(location);
    currentIndex_ = primaryTabForPath(route_.path);
    visited_.insert(currentIndex_);
    // Other destinations leave the view alone, so Activity keeps its last one while away.
    if (currentIndex_ == 1) {
        activityView_ = route_.path == QLatin1String("/actions")    ? 1
                        : route_.path == QLatin1String("/calendar") ? 2
                                                                    : 0;
    }
    if (lastLocation_ == location) {
        return false;
    }
    lastLocation_ = location;
    lastRoute_ = route_;
    // The first location has nothing to hold and opens directly.
    if (from && previous != currentIndex_ && opensSubPage(currentIndex_, route_)) {
        heldIndex_ = previous;
        heldRoute_ = from;
    } else {
        heldIndex_.reset();
        heldRoute_.reset();
    }
    return true;
}

void ScaffoldRouteState::clearHold() {
    heldIndex_.reset();
    heldRoute_.reset();
}

ScaffoldLocation ScaffoldRouteState::origin() const {
    return heldRoute_ ? *heldRoute_ : route_;
}

BuildDestinationInputs ScaffoldRouteState::buildInputs() const {
    // While Build is held, route_ already belongs to another destination, so its capability is
    // read from the origin. An empty hold does not equal 0.
    const ScaffoldLocation r = heldIndex_ == 0 ? origin() : route_;
    BuildDestinationInputs in;
    if (r.path.startsWith(QLatin1String("/build/"))) {
        in.capability = velquin_capability::fromId(r.path.section(QLatin1Char('/'), -1));
    }
    in.liveCallNotes = r.queryValue(QStringLiteral("notes")) == QStringLiteral("1") ||
                       in.capability == VelquinCapability::liveCallNotes;
    in.home = displayedIndex() == 0 && origin().path == QLatin1String("/build");
    return in;
}

ActivityDestinationInputs
ScaffoldRouteState::activityInputs(std::optional<FirstResultHandoff> handoff) const {
    const ScaffoldLocation r = heldIndex_ == 1 ? origin() : route_;
    ActivityDestinationInputs in;
    in.initialView = activityView_;
    in.handoff = handoff;
    if (r.path == QLatin1String("/dashboard")) {
        in.source = r.queryValue(QStringLiteral("source"));
    }
    return in;
}

PhoneDestinationInputs ScaffoldRouteState::phoneInputs() const {
    PhoneDestinationInputs in;
    in.opensMessages = route_.queryValue(QStringLiteral("tab")) == QStringLiteral("messages");
    return in;
}

// Paths other than "/profile" give the defaults. The highlighted number needs "tab" to be exactly
// "2", whatever the window size.
ProfileDestinationInputs ScaffoldRouteState::profileInputs(bool compact) const {
    ProfileDestinationInputs in;
    if (route_.path == QLatin1String("/profile")) {
        in.initialTab = profileTabFor(route_, compact);
        if (route_.queryValue(QStringLiteral("tab")) == QStringLiteral("2")) {
            in.highlightedNumber = route_.queryValue(QStringLiteral("purchase_id"));
        }
    }
    return in;
}

} // namespace velquin
