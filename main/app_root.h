#pragma once

// The root of the UI tree: the theme (following the stored theme mode and
// the desktop's preference), the window metrics and a localisation scope
// (following the locale state) published over the frame wrappers and the
// router view with its shells, starting at "/splash".

#include "core/navigation/shell_state.h"
#include "core/providers/provider_container.h"
#include "core/theme/app_theme.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace velquin {

class AppRouter;
class AppLocalizations;
class RootState;
class RouterView;

class AppRoot : public QWidget {
    Q_OBJECT
public:
    // state: the root state that follows the catalogue (tray) and the
    // locale (device record); may be null. Made inside its window (parent),
    // the root takes the window's size at once, so that the screens built
    // before the first layout are built for the window's size class.
    AppRoot(ProviderContainer& container, AppRouter& router, RootState* state = nullptr,
            QWidget* parent = nullptr);

    RouterView* routerView() const { return routerView_; }
    // The 42-pixel slot of the desktop title bar above the routed screens,
    // shown outside compact windows.
    QWidget* titleBarSlot() const { return titleBarSlot_; }
    static constexpr int kTitleBarHeight = 42;
    Brightness brightness() const { return brightness_; }
    // The old colours fading out over a theme change, while they show.
    QWidget* themeFade() const { return themeFade_; }
    static constexpr int kThemeFadeMs = 200;

    // Light or dark for a theme mode and the desktop's preference.
    static Brightness brightnessFor(ThemeMode mode, bool desktopPrefersDark);

protected:
    // Tab and Backtab go round the window's own Tab stops. Qt also stops at
    // a widget that hands its focus to a proxy, where that widget joined the
    // chain: a form placed late (a detail pane's editor) stands at the end,
    // and Tab from the title bar went back into the form, never to the rail.
    bool focusNextPrevChild(bool next) override;

private:
    void applyTheme();
    void fadeFrom(const QPixmap& picture);
    void applyCatalogue(const AppLocalizations& catalogue);
    void scheduleTrayRefresh(std::shared_ptr<const AppLocalizations> catalogue);

    ProviderContainer& container_;
    RootState* state_ = nullptr;
    RouterView* routerView_ = nullptr;
    QWidget* titleBarSlot_ = nullptr;
    ThemeMode mode_ = ThemeMode::system;
    Brightness brightness_ = Brightness::light;
    bool themed_ = false;
    QPointer<QWidget> themeFade_;
    ProviderSubscription catalogueWatch_;
    ProviderSubscription themeWatch_;
    ProviderSubscription localeWatch_;
};

// The main window's events as the host offers them: a close is claimed and
// handed to onClose (the root hides the window to the tray). True when claimed.
bool handleWindowEvent(QEvent* event, const std::function<void()>& onClose);

// The link that started the program: the first start argument that is an
// absolute URL (a scheme of two or more characters); options and Windows
// paths are not links. Empty when there is none.
QString startLinkOf(const QStringList& arguments);

} // namespace velquin
