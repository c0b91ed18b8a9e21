#pragma once

#include <QWidget>

namespace velquin {

// The splash's look: the logo above an indeterminate progress ring on the
// page background. The splash screen shows it, and so does the program's
// first frame, before the routed screens exist.
class SplashView : public QWidget {
public:
    explicit SplashView(QWidget* parent = nullptr);

    // The ring ("splash.progress"); whoever shows the view names it.
    QWidget* progress() const { return progress_; }

private:
    QWidget* progress_ = nullptr;
};

} // namespace velquin
