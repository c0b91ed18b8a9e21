#pragma once

// The glass surface of the floating chrome: a rounded box with a hairline
// border in the theme's border colour, flat (a faint tint or the plain
// surface) or frosted (the surface at 74 % over a blurred backdrop).

#include <QColor>
#include <QMargins>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

namespace velquin {

struct AppColors;

struct AppGlassContainerParams {
    std::optional<int> width;
    std::optional<int> height;
    QMargins inset;
    qreal radius = 0;
    // Top-left, top-right, bottom-right, bottom-left; wins over radius.
    std::optional<std::array<qreal, 4>> borderRadius;
    qreal opacity = 0.08;
    qreal blur = 18;
    std::optional<QColor> tint;
    bool frosted = false;
};

class AppGlassContainer : public QWidget {
    Q_OBJECT
public:
    // Paints the blurred backdrop of a frosted container inside its shape;
    // the frosted glass of the kit registers one. Without it the frosted
    // fill stands alone over what lies behind.
    using BackdropPainter =
        std::function<void(QPainter* painter, QWidget* glass, const QPainterPath& shape, qreal sigma)>;
    static void setBackdropPainter(BackdropPainter painter);

    explicit AppGlassContainer(AppGlassContainerParams params = {}, QWidget* parent = nullptr);

    // The child fills the box inside the inner inset (owned from now on).
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }
    const AppGlassContainerParams& params() const { return params_; }

    // While field (a child's text field) holds the focus, the box shows the
    // focus ring along its outline: a pill around a composer is its field's frame.
    void setRingedField(QWidget* field);
    QWidget* ringedField() const { return ringedField_; }

    // The fill for the parameters in these roles.
    static QColor fillFor(const AppGlassContainerParams& params, const AppColors& colors);
    QPainterPath shape() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppGlassContainerParams params_;
    QPointer<QWidget> child_;
    QPointer<QWidget> ringedField_;
};

} // namespace velquin
