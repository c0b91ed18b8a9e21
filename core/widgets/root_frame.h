#pragma once

#include "core/theme/ambient.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>

namespace velquin {

// What a band drawn by the platform at the top of the window takes from the
// content: its top clearance and its end clearance.
struct StatusBand {
    qreal topClearance = 0;
    qreal endClearance = 0;
    // A length that is not a number counts as changed.
    bool operator==(const StatusBand& other) const {
        return topClearance == other.topClearance && endClearance == other.endClearance;
    }

    static std::optional<StatusBand> maybeOf(const QWidget* context);
    static qreal endClearanceOf(const QWidget* context);
};
using StatusBandScope = AmbientScope<StatusBand>;

// A widget that shows one child filling it.
class SingleChildFrame : public QWidget {
public:
    explicit SingleChildFrame(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    QPointer<QWidget> child_;
};

// Pass-through: this system has no orientation step.
class PhoneOrientationLock : public SingleChildFrame {
public:
    using SingleChildFrame::SingleChildFrame;
};

// Publishes the status band for the whole tree (both clearances 0 here: no
// native vertical navigation edge exists on the desktop, so the window
// metrics pass through unchanged).
class DuoTopMargin : public SingleChildFrame {
public:
    explicit DuoTopMargin(QWidget* child, QWidget* parent = nullptr);
};

// Paints the background role under the routed content.
class AppRouteCanvas : public SingleChildFrame {
public:
    using SingleChildFrame::SingleChildFrame;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Republishes the enclosing band with its top clearance and no end clearance.
class BelowStatusBand : public SingleChildFrame {
public:
    explicit BelowStatusBand(QWidget* child, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void republish();
    bool subscribed_ = false;
};

// The child at the top centre, at most maxWidth wide; with fill also the full
// available height. A real layout: the child's size hints and
// height-for-width reach the parent, so the content grows with its child.
class ConstrainedContent : public QWidget {
public:
    ConstrainedContent(QWidget* child, int maxWidth = 600, bool fill = false, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

private:
    void place(const QRect& area);
    QPointer<QWidget> child_;
    int maxWidth_;
    bool fill_;
};

// A vertical scroll view with 24 above and below; the child is centred in a
// box at least as tall as the view minus 48, and scrolls once taller. The
// box is laid out by a real layout, so the scroll range follows the child.
class ScrollableCenter : public QScrollArea {
public:
    explicit ScrollableCenter(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    int centringMinimumHeight() const;

private:
    void place(const QRect& area);
    QWidget* box_;
    QPointer<QWidget> child_;
};

// Lets an on-screen keyboard cover the lower part of its child instead of
// squeezing it; bottom clearances keep their pre-keyboard values.
class KeyboardCovers : public QWidget {
public:
    explicit KeyboardCovers(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

    // The view's bottom inset in physical pixels (an on-screen keyboard).
    static void setBottomInsetSource(std::function<qreal()> physicalBottomInset);

    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> child_;
    std::optional<std::pair<qreal, qreal>> remembered_; // padding.bottom, viewPadding.bottom
};

} // namespace velquin
