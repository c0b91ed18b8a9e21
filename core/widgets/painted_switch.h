#pragma once

// An on/off switch drawn from the colour roles: a capsule track with a round
// thumb that slides (over the motion duration, at once under reduced
// motion). Space toggles it; it reads as a checkable control.

#include <QAbstractButton>

class QVariantAnimation;

namespace velquin {

class MediaWatch;

class PaintedSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit PaintedSwitch(QWidget* parent = nullptr);

    // The thumb's position, 0 (off) to 1 (on); between them while it slides.
    qreal thumbPosition() const { return position_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Runs on every setChecked, signals blocked or not, so the thumb always
    // follows the value.
    void checkStateSet() override;
    // A click (the pointer, Space) flips the value without checkStateSet.
    void nextCheckState() override;

private:
    void slideTo(bool on);

    qreal position_ = 0;
    bool focusVisible_ = false;
    QVariantAnimation* slide_;
    MediaWatch* media_;
};

} // namespace velquin
