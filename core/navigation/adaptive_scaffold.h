#pragma once

// The frame of the signed-in part: the four destinations Build, Activity,
// Phone and You. It follows the location, creates each destination's screen
// (through its route's builder) the first time it is visited and keeps it
// alive, and puts beside the content the side rail or, in compact windows,
// the bottom bar. When it starts it checks again that the signed-in user
// belongs here (post-sign-in destination and mandatory consents).

#include "core/adaptive/window_size_class.h"
#include "core/navigation/adaptive_scaffold_route.h"
#include "core/router/post_auth_resolver.h"
#include "core/router/route_redirect.h"
#include "core/router/route_table.h"
#include "core/utils/json.h"
#include "core/widgets/screen_base.h"

#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class QStackedWidget;

namespace velquin {

class AppRouter;
class NavigationRailController;

class AdaptiveScaffold : public ScreenBase {
    Q_OBJECT
public:
    // The compact arrangement's bottom bar; it reads displayedIndex (and
    // displayedIndexChanged), taps through onItemTapped and writes the
    // tray's opening with setTrayProgress. Without one a plain bar stands in.
    using CompactBarFactory = std::function<QWidget*(AdaptiveScaffold& scaffold)>;
    static void setCompactBarFactory(CompactBarFactory factory);
    // The quick-action button of Build and Activity; key changes start it afresh.
    using FabFactory = std::function<QWidget*(AdaptiveScaffold& scaffold, const QString& key)>;
    static void setFabFactory(FabFactory factory);
    // The banner over the content of every route whose path starts with
    // "/profile"; made once with the frame.
    using ProfileBannerFactory = std::function<QWidget*(AdaptiveScaffold& scaffold)>;
    static void setProfileBannerFactory(ProfileBannerFactory factory);

    AdaptiveScaffold(AppRouter& router, const RouteState& initial, QWidget* parent = nullptr);
    ~AdaptiveScaffold() override;

    const ScaffoldRouteState& routeState() const { return state_; }
    int currentIndex() const { return state_.currentIndex(); }
    int displayedIndex() const { return state_.displayedIndex(); }
    // The screen of a destination once it was visited, else null.
    QWidget* destination(int index) const;
    // Where the keyboard starts in the frame: the shown destination's
    // screen, not the rail before it.
    Q_INVOKABLE QWidget* focusScope() const { return destination(displayedIndex()); }
    // The column that holds the screens; the same widget in every arrangement.
    QWidget* content() const { return content_; }
    QWidget* rail() const;
    QWidget* compactBar() const { return compactBar_; }
    QWidget* fab() const { return fab_; }
    // The holder of the profile routes' banner, or null without a factory.
    QWidget* profileBanner() const { return profileBanner_; }
    QString fabKey() const { return fabKey_; }
    bool isCompactArrangement() const { return compact_; }
    qreal islandFootprint() const { return islandFootprint_; }

    // The single handler of destination taps (rail, bar, the rail's phone entries).
    void onItemTapped(int index);
    double trayProgress() const { return trayProgress_; }
    void setTrayProgress(double progress);
    // The application came back to the front (or left it).
    void onApplicationState(Qt::ApplicationState state);

Q_SIGNALS:
    void displayedIndexChanged(int index);
    void trayProgressChanged(double progress);

protected:
    void build() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onLocationChanged();
    void applyLocation(const QString& location);
    void afterFrame(const QString& location);
    void ensureScreen(int index);
    void pushInputs();
    void showDisplayed();
    void arrange();
    void placeOverlays();
    void updateFab();
    void checkPostAuthGates();
    bool compactWindow() const;

    QPointer<AppRouter> router_;
    QString initialLocation_;
    ScaffoldRouteState state_;
    std::optional<FirstResultHandoff> handoff_;
    QWidget* content_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::array<QWidget*, 4> slots_{};
    std::array<QPointer<QWidget>, 4> screens_{};
    NavigationRailController* railController_ = nullptr;
    QPointer<QWidget> compactBar_;
    QPointer<QWidget> fab_;
    QWidget* profileBanner_ = nullptr;
    QString fabKey_;
    bool compact_ = false;
    bool arranged_ = false;
    WindowSizeClass sizeClass_ = WindowSizeClass::wide;
    bool mediumRailExpanded_ = false;
    qreal islandFootprint_ = 0;
    double trayProgress_ = 0;
    ConsentRecheck consentRecheck_;
    ProviderSubscription consentListen_;
};

} // namespace velquin
