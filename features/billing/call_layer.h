#pragma once

// The layer that holds the call view over the routed pages while a call is
// in progress. Banners that must stand above the call view (a second call's)
// are placed in it. Without a call it shows nothing and lets every tap
// through to the pages below.

#include <QPointer>
#include <QWidget>

#include <functional>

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

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void syncVisibility();

    ViewFactory makeCallView_;
    bool active_ = false;
    QPointer<QWidget> view_;
};

// The call layer's overlay, or null when no layer is mounted.
QWidget* callLayerOverlay();

} // namespace velquin
