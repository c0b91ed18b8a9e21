#pragma once

#include "core/router/focus_rules.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace velquin {

// Keeps the keyboard inside a modal's content while it is the top modal:
// focus moves to its first control when it opens, shown at once, Tab and Backtab cycle among the content's
// focusable widgets, Escape dismisses it when it is dismissible, no key or
// shortcut reaches a widget of the same window outside it, and focus returns
// to the control it was opened from when the trap goes.
class ModalFocusTrap : public QObject {
public:
    // heldBefore: the widget that had the keyboard before the content was
    // shown (which may take it as it shows).
    ModalFocusTrap(QWidget* content, bool dismissible, std::function<void()> dismiss,
                   QWidget* heldBefore = nullptr);
    ~ModalFocusTrap() override;

    // Stops trapping and gives focus back; also done when the trap goes.
    void release();
    // A suspended trap (its modal hidden under a page pushed above it)
    // lets every key through and is passed over when the top trap is
    // chosen; resumed, it takes the keyboard back when it is the top one.
    void setSuspended(bool suspended);
    bool isSuspended() const { return suspended_; }

    QWidget* content() const { return content_; }
    // Where focus goes back to when the trap goes.
    QWidget* returnFocus() const { return returnFocus_; }
    // The first of the controls it may go back to that can take it now:
    // the opener, else what held the keyboard when it opened, else where
    // the surface it was opened from goes back to. Null when all are gone.
    QWidget* returnTarget() const;
    // Opened from that control, whatever held the keyboard as it opened (a
    // page that rebuilt the control an instant before had let it go).
    void setOpener(const FocusMark& mark);
    // The opener as it was marked, to be found again once rebuilt.
    FocusMark openerMark() const { return returnPath_.empty() ? FocusMark{} : returnPath_.front(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isTop() const;
    bool inside(const QWidget* w) const;
    bool inWindow(const QWidget* w) const;
    void focusInside();
    bool focusFirstControl();
    void cycle(bool backwards);

    QPointer<QWidget> content_;
    QPointer<QWidget> window_;
    QPointer<QWidget> returnFocus_;
    std::vector<FocusMark> returnPath_;
    // The block that held the keyboard for the control first on the path.
    QPointer<QWidget> heldIn_;
    bool released_ = false;
    bool suspended_ = false;
    bool dismissible_;
    std::function<void()> dismiss_;
};

} // namespace velquin
