#include "main/startup_milestones.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace velquin {

namespace {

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
    qApp->installEventFilter(this);
}

StartupMilestoneWatcher::~StartupMilestoneWatcher() {
    // Parented to the application, it goes when the application has gone.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool StartupMilestoneWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (!paintsOnScreen(watched, event)) {
        return false;
    }
    const QString name = watched->objectName();
    if (name != kSplash && name != kLogin) {
        return false;
    }
    reached(kFirstScreenMilestone);
    if (name == kLogin && !signInPending_) {
        signInPending_ = true;
        // After the events that the first frame left queued (focus, layouts).
        QTimer::singleShot(0, this, [this] { reached(kSignInReadyMilestone); });
    }
    return false;
}

void StartupMilestoneWatcher::reached(const QString& milestone) {
    if (reached_.contains(milestone)) {
        return;
    }
    reached_.insert(milestone);
    report_(milestone);
    if (reached_.contains(kSignInReadyMilestone)) {
        qApp->removeEventFilter(this);
    }
}

void watchStartupMilestonesFromEnvironment() {
    if (!qEnvironmentVariableIsSet("VELQUIN_STARTUP_MILESTONES")) {
        return;
    }
    const QString quitAt = qEnvironmentVariable("VELQUIN_QUIT_AT_MILESTONE");
    new StartupMilestoneWatcher(
        [quitAt](const QString& milestone) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
            std::fprintf(stderr, "velquin-milestone %s %lld\n", qPrintable(milestone),
                         static_cast<long long>(ns));
            std::fflush(stderr);
            if (milestone == quitAt) {
                QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            }
        },
        qApp);
}

} // namespace velquin
