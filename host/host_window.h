#pragma once

// The main window. It holds the module's root view, stays hidden until that
// view has drawn its first frame, offers every event to the module first (so
// the module can claim the close and hide to the tray), and only hides on a
// close that nobody claimed: ending the process is the module's decision.

#include "host/title_bar_theme.h"

#include <QMainWindow>

#include <functional>

namespace velquin::host {

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    // Returns true when the module claims the event.
    using EventHook = std::function<bool(QEvent* event)>;

    explicit HostWindow(QWidget* parent = nullptr);

    // Title "Velquin", (10, 10), 1280 x 720 logical pixels (Qt applies the
    // screen's scale), not shown.
    void place();

    // Embeds root and shows the window once root has painted. A frame is
    // requested right away, so a first paint that happened before the window
    // was watching is not waited for in vain.
    void setRootView(QWidget* root);
    bool firstFrameDrawn() const { return firstFrameDrawn_; }

    void setEventHook(EventHook hook) { eventHook_ = std::move(hook); }
    void setFontsChangedHandler(std::function<void()> handler) { fontsChanged_ = std::move(handler); }
    // Called once the window is shown after the root's first frame.
    void setFirstFrameHandler(std::function<void()> handler) { firstFrameHandler_ = std::move(handler); }

    // A later start asked for this window: restore, raise and activate it.
    void bringToFront();

    void applyTitleBarTheme(TitleBarTheme theme);
    TitleBarTheme titleBarTheme() const { return titleBarTheme_; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestFrame();
    void onFirstFrame();

    QWidget* root_ = nullptr;
    bool firstFrameDrawn_ = false;
    EventHook eventHook_;
    std::function<void()> fontsChanged_;
    std::function<void()> firstFrameHandler_;
    TitleBarTheme titleBarTheme_ = TitleBarTheme::Unchanged;
};

} // namespace velquin::host
