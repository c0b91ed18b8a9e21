/*
 * Observes the application's events to time when the splash or login appears and when the login
 * can take typing. A Show event remembers the login, and each on-screen paint is then traced up to
 * a named screen and checked for readiness. Milestones pass through one set that lets each be
 * reported once, and the filter is removed when both login milestones are in. Environment
 * variables switch the watcher on and can end the program at chosen milestones.
 */
#include "main/startup_milestones.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <memory>

namespace velquin {

namespace {

// Screens are recognised by these object names, so they must match the names the screens set.
const QString kSplash = QStringLiteral("splash");
const QString kLogin = QStringLiteral("auth.login");

// A paint that reaches the screen: the widget and its window are shown, not
// rendered into an image while hidden.
bool paintsOnScreen(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    return widget->isVisible() && widget->window()->isVisible();
}

} // namespace

StartupMilestoneWatcher::StartupMilestoneWatcher(std::function<void(const QString&)> report, QObject* parent)
    : QObject(parent), report_(std::move(report)) {
    // The application object must exist by now, as the filter is installed on it.
    qApp->installEventFilter(this);
}

StartupMilestoneWatcher::~StartupMilestoneWatcher() {
    // Parented to the application, it goes when the application has gone.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

// Every path returns false, so the watcher only looks on and events reach their targets.
bool StartupMilestoneWatcher::eventFilter(QObject* watched, QEvent* event) {
    // Remembered at Show rather than at the first paint, because a login at opacity 0 gets focus
    // without being painted itself.
    if (event->type() == QEvent::Show && watched->isWidgetType() && watched->objectName() == kLogin) {
        login_ = static_cast<QWidget*>(watched);
        return false;
    }
    if (!paintsOnScreen(watched, event)) {
        return false;
    }
    auto* painted = static_cast<QWidget*>(watched);
    // The screen itself, or a child that covers it (a scroll area's viewport
    // paints where the screen gets no paint of its own).
    QWidget* screen = nullptr;
    // The climb tests the window itself and then stops, so a paint in a separate dialog is not
    // credited to the screen that owns it.
    for (QWidget* w = painted; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->objectName() == kSplash || w->objectName() == kLogin) {
            screen = w;
            break;
        }
    }
    const bool login = screen != nullptr && screen->objectName() == kLogin;
    // Covers a login whose Show was not seen under this name, for instance one shown before the
    // watcher existed.
    if (login && !login_) {
        login_ = screen;
    }
    // Runs before the return for unnamed screens: any widget's paint in the login's window counts
    // as a frame for readiness.
    checkSignInReady(painted);
    if (screen == nullptr) {
        return false;
    }
    reached(kFirstScreenMilestone);
    if (login) {
        reached(kSignInPaintedMilestone);
    }
    return false;
}

void StartupMilestoneWatcher::checkSignInReady(QWidget* painted) {
    if (signInPending_ || !login_ || !login_->isVisible() || painted->window() != login_->window()) {
        return;
    }
    // The window's focus widget may be the login or a descendant at any depth; a field beside the
    // login does not count.
    QWidget* focused = login_->window()->focusWidget();
    if (focused == nullptr || (focused != login_ && !login_->isAncestorOf(focused))) {
        return;
    }
    // Set before the timer fires, so further paints in between do not queue a second one.
    signInPending_ = true;
    // After the events that this frame left queued (layouts, the focus ring).
    QTimer::singleShot(0, this, [this] { reached(kSignInReadyMilestone); });
}

void StartupMilestoneWatcher::reached(const QString& milestone) {
    if (reached_.contains(milestone)) {
        return;
    }
    // Recorded before the callback, so a nested call for the same milestone returns at once.
    reached_.insert(milestone);
    report_(milestone);
    // The two login milestones can come in either order. First-screen needs no test, since a login
    // paint reports it just before sign-in-painted.
    if (reached_.contains(kSignInReadyMilestone) && reached_.contains(kSignInPaintedMilestone)) {
        qApp->removeEventFilter(this);
    }
}

void watchStartupMilestonesFromEnvironment() {
    if (!qEnvironmentVariableIsSet("VELQUIN_STARTUP_MILESTONES")) {
        return;
    }
    // Names are struck off as they are reached. With "first-screen,sign-in-ready" the first leaves
    // one name and the second empties the list, which ends the program. An empty list never does,
    // because removeAll then returns 0.
    auto quitAt = std::make_shared<QStringList>(
        qEnvironmentVariable("VELQUIN_QUIT_AT_MILESTONE").split(QLatin1Char(','), Qt::SkipEmptyParts));
    new StartupMilestoneWatcher(
        [quitAt](const QString& milestone) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
            std::fprintf(stderr, "velquin-milestone %s %lld\n", qPrintable(milestone),
                         static_cast<long long>(ns));
            std::fflush(stderr);
            if (quitAt->removeAll(milestone) > 0 && quitAt->isEmpty()) {
                // The report can run inside a paint event, so the exit waits for the event loop.
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            }
        },
        qApp);
}

} // namespace velquin
