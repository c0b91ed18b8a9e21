#pragma once

#include <QStringList>
#include <QWidget>

class QVariantAnimation;

namespace velquin {

// One column of a wheel picker: its rows turn past a band in the middle and
// always come to rest on one row. The wheel moves one row per notch (a
// touchpad scrolls freely, then snaps), a drag follows the pointer and
// settles on the row nearest where it was let go, and the keyboard steps
// (Up/Down one row, Page Up/Down five, Home/End to the ends of the allowed
// range). Rows outside the allowed range are drawn disabled: the column
// turns back to the nearest allowed row.
class WheelColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 32;
    static constexpr int kPageRows = 5;

    explicit WheelColumn(QWidget* parent = nullptr);

    void setRows(QStringList rows);
    const QStringList& rows() const { return rows_; }
    // Rows first..last may be chosen (both within rows).
    void setAllowedRange(int first, int last);
    int firstAllowed() const { return first_; }
    int lastAllowed() const { return last_; }

    // The row the column rests on (or is settling towards).
    int currentIndex() const { return target_; }
    // Moves to the row without a signal (the picker setting its value).
    void setCurrentIndex(int index);
    // Turns by steps rows, as a key or notch does.
    void step(int steps);
    // Turns to the row without a signal (the picker turning a column back
    // into its allowed range).
    void turnTo(int index);
    // The position under the band in rows (fractional while moving).
    qreal position() const { return position_; }
    bool isSettling() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user moved the column to a new row.
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int clampToAllowed(int index) const;
    // Settles on index (clamped to the allowed rows); notifies when the
    // user's move changed the row.
    void settle(int index, bool notify);
    void setPosition(qreal position);
    void announce();

    QStringList rows_;
    int first_ = 0;
    int last_ = -1;
    int target_ = 0;
    qreal position_ = 0;
    QVariantAnimation* snap_;
    // Drag state.
    bool dragging_ = false;
    qreal dragStartY_ = 0;
    qreal dragStartPosition_ = 0;
    qint64 lastMoveMs_ = 0;
    qreal lastMoveY_ = 0;
    qreal velocity_ = 0; // rows per second
    // Touchpad scrolling snaps once it pauses.
    int idleTimer_ = 0;
    qreal wheelRemainder_ = 0;
};

} // namespace velquin
