#pragma once

// Start-up milestones for measuring what a user sees. With
// VELQUIN_STARTUP_MILESTONES set the module writes one line per milestone to
// the error output, "velquin-milestone <name> <ns>", the time on the
// monotonic clock:
//   first-screen     the first frame on screen that shows a screen (the
//                    splash, or the login when no splash is needed);
//   sign-in-ready    the login shown with the keyboard focus in it, once a
//                    frame has been drawn since and the work queued before
//                    that frame is done: typing reaches the login from here;
//   sign-in-painted  the first frame that draws the login itself: the first
//                    one in which the user can see it (the login's fade
//                    starts from a visible frame; a slide from the side
//                    shows it one animation step later).
// With VELQUIN_QUIT_AT_MILESTONE=<name>[,<name>...] the program ends once it
// has reached every one named.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

namespace velquin {

inline const QString kFirstScreenMilestone = QStringLiteral("first-screen");
inline const QString kSignInReadyMilestone = QStringLiteral("sign-in-ready");
inline const QString kSignInPaintedMilestone = QStringLiteral("sign-in-painted");

// Watches the paints of the whole application for the screens above (by
// object name) and reports each milestone once; removes itself after the last.
class StartupMilestoneWatcher : public QObject {
public:
    explicit StartupMilestoneWatcher(std::function<void(const QString& milestone)> report,
                                     QObject* parent = nullptr);
    ~StartupMilestoneWatcher() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reached(const QString& milestone);
    // At a frame drawn in the login's window: ready once the login is shown
    // there and holds the focus.
    void checkSignInReady(QWidget* painted);

    std::function<void(const QString&)> report_;
    QSet<QString> reached_;
    QPointer<QWidget> login_;
    bool signInPending_ = false;
};

// Reads the variables above and installs the watcher when asked for.
void watchStartupMilestonesFromEnvironment();

} // namespace velquin
