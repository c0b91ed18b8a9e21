#pragma once

// Start-up milestones for measuring what a user sees. With
// VELQUIN_STARTUP_MILESTONES set the module writes one line per milestone to
// the error output, "velquin-milestone <name> <ns>", the time on the
// monotonic clock:
//   first-screen   the first frame on screen that shows a screen (the
//                  splash, or the login when no splash is needed);
//   sign-in-ready  the login's first frame on screen, once the work that it
//                  queued is done and it takes input.
// With VELQUIN_QUIT_AT_MILESTONE=<name> the program ends after that one.

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace velquin {

inline const QString kFirstScreenMilestone = QStringLiteral("first-screen");
inline const QString kSignInReadyMilestone = QStringLiteral("sign-in-ready");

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

    std::function<void(const QString&)> report_;
    QSet<QString> reached_;
    bool signInPending_ = false;
};

// Reads the variables above and installs the watcher when asked for.
void watchStartupMilestonesFromEnvironment();

} // namespace velquin
