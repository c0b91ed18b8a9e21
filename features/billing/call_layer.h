#pragma once

// The layer that holds the call view over the routed pages while a call is
// in progress. Banners that must stand above the call view (a second call's)
// are placed in it. Without a call it shows nothing and lets every tap
// through to the pages below. During a top-up detour the call view stays
// built but hidden, and the return-to-call bar floats above the pages.

#include "core/widgets/focus_mark.h"
#include "features/billing/return_to_call_bar.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace velquin {

class CallOverlay : public QWidget {
    Q_OBJECT
public:
    using ViewFactory = std::function<QWidget*()>;
    explicit CallOverlay(ViewFactory makeCallView, QWidget* parent = nullptr);
    ~CallOverlay() override;

    // A call starting makes a fresh call view; its end removes it.
    void setCallActive(bool active);
    bool isCallActive() const { return active_; }
    QWidget* callView() const { return view_; }

    // Fills the area it is given; its own banners stand above the call view.
    void setArea(const QRect& area);

    // The credit purchase was opened over the call: only counts while a call is active.
    void setTopUp(bool topUp);
    bool isDetour() const { return active_ && topUp_; }
    // Where the bar starts: the desktop title bar's height, or 0.
    void setTopInset(int inset);
    void setStartTime(std::optional<QDateTime> start);
    ReturnToCallBar* returnBar() const { return bar_; }
    // A press on the bar; the owner clears the top-up flag.
    std::function<void()> onReturnToCall;
    // After a call ended and the next frame found none: the owner clears the flag.
    std::function<void()> onCallEnded;
    // When the call ends: gives the keyboard back to the page's control it
    // left (unset: that control, or the one of its name, takes it at once).
    std::function<void(const FocusMark&)> returnKeyboard;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void syncVisibility();
    void syncDetour();
    void giveKeyboardBack();

    ViewFactory makeCallView_;
    bool active_ = false;
    QPointer<QWidget> view_;
    FocusMark left_;
    bool topUp_ = false;
    int topInset_ = 0;
    std::optional<QDateTime> start_;
    QPointer<ReturnToCallBar> bar_;
};

// The call layer's overlay, or null when no layer is mounted.
QWidget* callLayerOverlay();

} // namespace velquin
