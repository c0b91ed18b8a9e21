#pragma once

#include "core/adaptive/media_data.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace velquin {

// Where a vertical fold puts the two pages: space before the start page, the
// width of each page, space after the end page.
struct FoldSplitLengths {
    qreal lead = 0;
    qreal page = 0;
    qreal trail = 0;
    bool operator==(const FoldSplitLengths& other) const = default;
};

// The window x of the centre of the first fold or hinge taller than wide.
std::optional<qreal> verticalFoldOf(const QWidget* context);

// A flat fold of no width down the middle of a window of the given size:
// what splits a wide landscape window into two pages where the platform has
// a native navigation edge (never on the desktop).
DisplayFeature middleFold(const QSizeF& size);

// The fold split for a component whose left edge is at leftEdge in window
// coordinates, offered width W, in a window V wide with safe insets l and r;
// none when a page would be narrower than 240 or W is not finite.
std::optional<FoldSplitLengths> computeFoldSplit(qreal foldX, qreal leftEdge, qreal windowWidth,
                                                 qreal leftInset, qreal rightInset, qreal availableWidth);

// Shared measuring of the four fold-aware layouts: after each layout it
// measures its own left edge in the window and rebuilds when that moved by
// more than half a pixel. Each is laid out by a real layout, so its size
// hints and height-for-width follow its pages and it grows with them.
class FoldAwareLayout : public QWidget {
    Q_OBJECT
public:
    explicit FoldAwareLayout(QWidget* parent = nullptr);
    ~FoldAwareLayout() override;

    std::optional<FoldSplitLengths> currentSplit() const { return split_; }
    std::optional<qreal> measuredLeftEdge() const { return leftEdge_; }
    int relayoutCount() const { return relayouts_; }
    // Runs the after-frame measurement now (tests).
    void measureNow();

protected:
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;
    void update();
    virtual void place(const std::optional<FoldSplitLengths>& split) = 0;
    // The layout's hints, from the pages in the form the width gives.
    virtual QSize contentSizeHint() const = 0;
    virtual QSize contentMinimumSize() const = 0;
    virtual int contentHeightForWidth(int width) const = 0;
    // The fold split this layout would take at that width (none in the plain form).
    std::optional<FoldSplitLengths> splitAt(qreal width) const;
    bool rightToLeft() const { return layoutDirection() == Qt::RightToLeft; }

private:
    void queueMeasure();
    std::optional<qreal> leftEdge_;
    std::optional<FoldSplitLengths> split_;
    bool measureQueued_ = false;
    bool subscribed_ = false;
    int relayouts_ = 0;
};

// The 1-pixel divider in selectedFill.
class FoldHairline : public QWidget {
public:
    explicit FoldHairline(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class FoldSplit : public FoldAwareLayout {
public:
    FoldSplit(QWidget* start, QWidget* end, int startFlex, int endFlex, QWidget* parent = nullptr);
    QWidget* start() const { return start_; }
    QWidget* end() const { return end_; }
    QWidget* hairline() const { return hairline_; }
    void setFlexes(int startFlex, int endFlex);

protected:
    void place(const std::optional<FoldSplitLengths>& split) override;
    QSize contentSizeHint() const override;
    QSize contentMinimumSize() const override;
    int contentHeightForWidth(int width) const override;

private:
    // Widths of the first and second page (in reading order on screen) at a width.
    std::pair<int, int> paneWidths(int width) const;
    QPointer<QWidget> start_;
    QPointer<QWidget> end_;
    FoldHairline* hairline_;
    int startFlex_;
    int endFlex_;
};

class FoldPages : public FoldAwareLayout {
public:
    FoldPages(QWidget* child, QWidget* start, QWidget* end, QWidget* parent = nullptr);

protected:
    void place(const std::optional<FoldSplitLengths>& split) override;
    QSize contentSizeHint() const override;
    QSize contentMinimumSize() const override;
    int contentHeightForWidth(int width) const override;

private:
    QPointer<QWidget> child_, start_, end_;
    FoldHairline* hairline_;
};

class FoldStartPage : public FoldAwareLayout {
public:
    explicit FoldStartPage(QWidget* child, QWidget* parent = nullptr);

protected:
    void place(const std::optional<FoldSplitLengths>& split) override;
    QSize contentSizeHint() const override;
    QSize contentMinimumSize() const override;
    int contentHeightForWidth(int width) const override;

private:
    QPointer<QWidget> child_;
};

class FoldRow : public FoldAwareLayout {
public:
    FoldRow(QWidget* child, QWidget* start, QWidget* end, QWidget* parent = nullptr);

protected:
    void place(const std::optional<FoldSplitLengths>& split) override;
    QSize contentSizeHint() const override;
    QSize contentMinimumSize() const override;
    int contentHeightForWidth(int width) const override;

private:
    QPointer<QWidget> child_, start_, end_;
};

} // namespace velquin
