#pragma once

// The kit's tappable area: hover, pressed and keyboard-focus fills in the
// area's own rounded shape (in place of an ink ripple), activation by mouse,
// Space, Enter or an assistive-technology action, and one accessible node
// whose role and states the block sets.

#include "core/theme/app_colors.h"

#include <QAccessible>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>

namespace velquin {

class MediaWatch;

// How the area reads to assistive technology.
struct SurfaceSemantics {
    QAccessible::Role role = QAccessible::Button;
    // The children are not read separately: the area is one node.
    bool merged = true;
    // Set for an area that toggles (a switch row): checkable, checked.
    std::optional<bool> toggled;
    bool selected = false;
    std::optional<bool> expanded;
    // Whether the disabled state (not tappable) is reported at all.
    bool reportEnabled = true;
    QString hint;
    bool operator==(const SurfaceSemantics& other) const = default;
};

class InteractiveSurface : public QWidget {
    Q_OBJECT
public:
    explicit InteractiveSurface(QWidget* parent = nullptr);

    // The area reacts (fills, focus, activation) only with a tap and while
    // enabled.
    void setOnTap(std::function<void()> onTap);
    bool isTappable() const;
    // Runs the tap when the area is tappable; true when it ran.
    bool tap();

    // Corner radius of the fill; kCapsuleRadius gives a capsule. A row of a
    // rounded group rounds only the corners on the group's outer edge.
    void setShapeRadius(qreal radius, bool roundTop = true, bool roundBottom = true);
    qreal shapeRadius() const { return radius_; }
    QPainterPath shapePath() const;

    void setSemantics(SurfaceSemantics semantics);
    const SurfaceSemantics& semantics() const { return semantics_; }

    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }
    bool isFocusVisible() const { return focusVisible_ && hasFocus(); }

    // The state fill for a hovered or pressed area (transparent otherwise).
    static QColor stateFill(const AppColors& colors, bool hovered, bool pressed);
    // The keyboard-focus ring inside the shape.
    static void paintFocusRing(QPainter* painter, const QPainterPath& shape, const AppColors& colors,
                               bool highContrast);

protected:
    // Drawn under the state fill (a card's surface, a chip's capsule).
    virtual void paintBackground(QPainter* painter);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    bool highContrast() const;

private:
    void updateInteraction();

    std::function<void()> onTap_;
    qreal radius_ = 0;
    bool roundTop_ = true;
    bool roundBottom_ = true;
    SurfaceSemantics semantics_;
    bool hovered_ = false;
    bool pressed_ = false;
    bool focusVisible_ = false;
    MediaWatch* media_ = nullptr;
};

} // namespace velquin
