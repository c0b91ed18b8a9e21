#pragma once

// The themed window that screen tests show their routes in: the light
// theme, the window metrics, the English catalogue, no motion, and a router
// view over the whole window.

#include "core/adaptive/media_data.h"
#include "core/router/app_router.h"
#include "core/router/router_view.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_notification_overlay.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace velquin::testing {

// Shows the window at size with a router view on it, active; the view is
// the window's child.
inline RouterView* showRouterWindow(QWidget& window, AppRouter& router, QSize size) {
    window.resize(size);
    AppTheme::apply(&window, AppTheme::lightTheme());
    installWindowMetrics(&window);
    installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
    auto* view = new RouterView(router, &window);
    view->setGeometry(window.rect());
    MediaData m = MediaData::of(&window);
    m.disableAnimations = true;
    MediaScope::publish(&window, m);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return view;
}

// Ends what showRouterWindow began: the router forgets its stack and the
// view goes with everything its pages left for later deletion.
inline void closeRouterWindow(AppRouter& router, RouterView*& view) {
    router.resetForTests();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete view;
    view = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The messages of the notices shown now (toasts in wide windows, the bar
// in compact ones).
inline QStringList shownNoticeMessages() {
    QStringList out;
    QList<QWidget*> shown = AppNotificationOverlay::toasts();
    if (QWidget* bar = AppNotificationOverlay::currentBar()) {
        shown << bar;
    }
    for (QWidget* notice : shown) {
        if (auto* label = notice->findChild<QLabel*>(QStringLiteral("appNotificationMessage"))) {
            out << label->text();
        }
    }
    return out;
}

} // namespace velquin::testing
