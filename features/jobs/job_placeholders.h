#pragma once

// Loading stand-ins of the call-task pages: a text line's bar, a reserved
// slot that keeps an element's space unseen, and a pending text.

#include "core/theme/app_theme.h"

#include <QPointer>
#include <QWidget>

namespace velquin {
class ShimmerLoading;
class SkeletonLine;
} // namespace velquin

namespace velquin::jobs {

// One line of text in a style: a bar widthFactor of the width wide and 0.7
// of the line high, at the start edge, vertically centred.
class JobsSkeletonLine : public QWidget {
    Q_OBJECT
public:
    explicit JobsSkeletonLine(const AppTextStyle& style, qreal widthFactor = 1, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    QRect barGeometry() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int lineHeight_;
    qreal widthFactor_;
    SkeletonLine* bar_;
};

// Lays the child out at its full size but never paints it, lets no pointer
// or key reach it and keeps it from assistive technology.
class JobsReservedSlot : public QWidget {
    Q_OBJECT
public:
    explicit JobsReservedSlot(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }

private:
    QPointer<QWidget> child_;
};

// The space a text will take in its style, wrapped as it will be, with a
// shimmering bar over it (3 px in at the top and bottom).
class JobsPendingText : public QWidget {
    Q_OBJECT
public:
    JobsPendingText(const QString& text, const AppTextStyle& style, QWidget* parent = nullptr);

    QWidget* bar() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ShimmerLoading* shimmer_;
    SkeletonLine* bar_;
};

} // namespace velquin::jobs
