#pragma once

// The side rail in the signed-in frame: follows the sidebar state and the
// profile, and carries out what its entries ask (destinations through the
// scaffold's tap handler, the profile sub-pages, settings, the profile
// editor and sign-out).

#include "core/adaptive/window_size_class.h"
#include "core/models/basic_profile.h"
#include "core/providers/provider_container.h"
#include "core/utils/json.h"
#include "core/utils/task_scope.h"
#include "core/widgets/chrome/navigation_rail.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velquin {

class AppRouter;

// Ends the session completely: the service's sign-out with the local
// teardown (signed-in flag off, event stream reset, stored sign-in and the
// per-account settings removed), then every user-scoped value reset. A
// failure of the service call still ends the local session; it is rethrown
// for the caller to show.
QCoro::Task<void> signOutCompletely(ProviderContainer& container);

// The user block's values of a loaded profile.
NavigationRailUser railUserFromProfile(const BasicProfile& profile);

// What the profile editor sheet is given; the profile feature builds the sheet.
struct ProfileEditorArgs {
    QString name;
    QString email;
    QString avatarAddress;
    std::function<void(QString filePath)> uploadAvatar;
    std::function<void()> removeAvatar;
};

class NavigationRailController : public QObject {
    Q_OBJECT
public:
    using EditorBuilder = std::function<QWidget*(const ProfileEditorArgs& args)>;
    // The profile feature's editor sheet content; without it the entry does nothing.
    static void setProfileEditorBuilder(EditorBuilder builder);

    // onDestinationSelected: the scaffold's tap handler.
    NavigationRailController(ProviderContainer& container, AppRouter& router,
                             std::function<void(int)> onDestinationSelected, QObject* parent = nullptr);

    GlassNavigationRail* rail() const { return rail_; }
    // From the scaffold: the displayed destination, the window's class and
    // the forced width (none: the remembered flag decides where it may).
    void setSelectedIndex(int index);
    void setSizeClass(WindowSizeClass sizeClass, std::optional<bool> collapsed);

    // The entries' actions (also reachable from tests through the rail).
    void selectPhoneSub(int position);
    void selectProfileSub(int position);
    void openSettings();
    void editProfile();
    void signOut();
    QCoro::Task<void> uploadAvatar(QString filePath);
    QCoro::Task<void> removeAvatar();

private:
    void push();
    void loadAvatar(const QString& address);

    ProviderContainer& container_;
    QPointer<AppRouter> router_;
    std::function<void(int)> onDestinationSelected_;
    QPointer<GlassNavigationRail> rail_;
    NavigationRailState shown_;
    WindowSizeClass sizeClass_ = WindowSizeClass::wide;
    std::optional<bool> collapsed_;
    bool flagCollapsed_ = false;
    ProviderSubscription sidebarWatch_;
    ProviderSubscription profileWatch_;
    TaskScope tasks_{QStringLiteral("Rail")};
};

} // namespace velquin
