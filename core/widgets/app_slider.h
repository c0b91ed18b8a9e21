#pragma once

// The kit's slider: a track in the border colour, the chosen part and the
// thumb in the accent colour, a focus ring while it has the keyboard. The
// arrow keys and a drag move it by whole steps within its range.

#include <QSlider>

#include <functional>

class QPainter;

namespace velquin {

// The height of the kit's slider tracks.
inline constexpr qreal kSliderTrack = 4;

// A slider's track as the kit paints it: the track in the border colour,
// then the part from the slider's start side to at, and a round thumb of
// that diameter centred on at, in the played colour.
void paintSliderTrack(QPainter* p, const QWidget* slider, const QRectF& track, qreal at, qreal thumb,
                      const QColor& played);

class AppSlider : public QSlider {
    Q_OBJECT
public:
    explicit AppSlider(QWidget* parent = nullptr);

    // Values from minimum to maximum in steps of step (a value between two
    // steps snaps to the nearer one).
    void setRange(int minimum, int maximum, int step);
    int step() const { return singleStep(); }
    // Read by assistive technology as the slider's value.
    void setValueText(std::function<QString(int)> text) { valueText_ = std::move(text); }
    QString valueText() const;

    QSize sizeHint() const override { return {200, 48}; }
    QSize minimumSizeHint() const override { return {96, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    int valueAt(int x) const;
    QRectF track() const;

    std::function<QString(int)> valueText_;
};

} // namespace velquin
