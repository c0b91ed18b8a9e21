#pragma once

// A window of the signed-in frame's shape for call tests: a title bar, the
// area the pages stand in, and the call window over that area.

#include "core/providers/provider_container.h"
#include "core/router/app_router.h"
#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "main/call_window.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace velquin::testing {

struct CallTestWindow {
    QWidget* window = nullptr;
    QWidget* titleBar = nullptr;
    QWidget* area = nullptr;
    CallWindow* calls = nullptr;
};

// The caller numbers of an account with one verified office number.
inline Json verifiedOfficeNumber() {
    return {{"registered_numbers",
             {{{"number", "+15550100999"},
               {"label", "Office"},
               {"outbound_status", "verified"},
               {"prepaid_caller_eligible", true}}}}};
}

// Shown at 1280 by 720 in the light theme and English; the caller deletes window.
inline CallTestWindow showCallTestWindow(ProviderContainer& container) {
    CallTestWindow w;
    w.window = new QWidget;
    AppTheme::apply(w.window, AppTheme::forBrightness(Brightness::light));
    installLocalizationScope(w.window, lookupAppLocalizations(AppLocale{}));
    auto* column = new QVBoxLayout(w.window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    w.titleBar = new QWidget;
    w.titleBar->setFixedHeight(40);
    column->addWidget(w.titleBar);
    w.area = new QWidget;
    column->addWidget(w.area, 1);
    w.window->resize(1280, 720);
    w.calls = new CallWindow(container, AppRouter::instance(), w.area, w.window);
    w.window->show();
    QApplication::processEvents();
    return w;
}

} // namespace velquin::testing
