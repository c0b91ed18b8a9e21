#pragma once

// The root of the UI tree: the theme (following the stored theme mode and
// the desktop's preference), the window metrics and a localisation scope
// (following the locale state) published over the frame wrappers and the
// router view with its shells, starting at "/splash".

#include "core/navigation/shell_state.h"
#include "core/providers/provider_container.h"
#include "core/theme/app_theme.h"

#include <QWidget>

#include <functional>

namespace velquin {

class AppRouter;
class AppLocalizations;
class RouterView;

class AppRoot : public QWidget {
    Q_OBJECT
public:
    AppRoot(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);

    RouterView* routerView() const { return routerView_; }
    Brightness brightness() const { return brightness_; }

    // Light or dark for a theme mode and the desktop's preference.
    static Brightness brightnessFor(ThemeMode mode, bool desktopPrefersDark);

private:
    void applyTheme();
    void applyCatalogue(const AppLocalizations& catalogue);

    ProviderContainer& container_;
    RouterView* routerView_ = nullptr;
    ThemeMode mode_ = ThemeMode::system;
    Brightness brightness_ = Brightness::light;
    bool themed_ = false;
};

// The main window's events as the host offers them: a close is claimed and
// ends the program (until a tray keeps a hidden window reachable, hiding it
// would leave the program running with no way back). True when claimed.
bool handleWindowEvent(QEvent* event, const std::function<void()>& endProgram);

// The link that started the program: the first start argument that is an
// absolute URL (a scheme of two or more characters); options and Windows
// paths are not links. Empty when there is none.
QString startLinkOf(const QStringList& arguments);

// A text as the host hands it (a link of a later start) to its location:
// the router goes there when the link is one of the app's; others are ignored.
void routeExternalLink(AppRouter& router, const QString& link);

} // namespace velquin
