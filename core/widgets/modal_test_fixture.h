#pragma once

// A themed window with a router view on "/settings", motion off, in light
// or dark: the place where the kit's dialogs and sheets open in tests.

#include "core/adaptive/media_data.h"
#include "core/auth/session_presence.h"
#include "core/router/post_auth_gate.h"
#include "core/router/router_view.h"
#include "core/theme/app_theme.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace velquin::testing {

// top drawn over an opaque under, as a pixel reads back.
inline QRgb over(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    const auto mix = [a](int t, int u) { return qRound(t * a + u * (1 - a)); };
    return qRgb(mix(top.red(), under.red()), mix(top.green(), under.green()), mix(top.blue(), under.blue()));
}

// Channels within one step of each other (rounding of the blend).
inline bool near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
           std::abs(qBlue(a) - qBlue(b)) <= 1;
}

class ModalFixture : public ::testing::TestWithParam<Brightness> {
protected:
    void SetUp() override {
        router.resetForTests();
        PostAuthGate::instance().clear();
        SessionPresence::instance().resetForTests();
        window.resize(1200, 800);
        AppTheme::apply(&window, AppTheme::forBrightness(GetParam()));
        installWindowMetrics(&window);
        installLocalizationScope(&window, lookupAppLocalizations(AppLocale{}));
        view = new RouterView(router, &window);
        view->setGeometry(window.rect());
        window.show();
        reduceMotion();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        router.go(QStringLiteral("/settings"));
    }
    void TearDown() override {
        router.resetForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The window's metrics are published anew when it is shown or resized.
    void reduceMotion() {
        MediaData m = MediaData::of(&window);
        m.disableAnimations = true;
        MediaScope::publish(&window, m);
    }
    void resizeWindow(int width, int height) {
        window.resize(width, height);
        view->setGeometry(window.rect());
        QApplication::processEvents();
        reduceMotion();
    }
    QWidget* page() const { return view->currentPage(); }
    template <typename W = QWidget> W* inModal(const char* name) const {
        QWidget* modal = view->currentModal();
        return modal ? modal->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    void clickBarrier() {
        QWidget* barrier = view->childAt(4, 4);
        ASSERT_NE(barrier, nullptr);
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(4, 4));
    }
    QImage grab() {
        QApplication::processEvents();
        return window.grab().toImage();
    }
    const AppColors& colors() const { return *AppTheme::forBrightness(GetParam()).colors; }

    AppRouter& router = AppRouter::instance();
    QWidget window;
    RouterView* view = nullptr;
};

} // namespace velquin::testing
