#pragma once

// An icon-font glyph of a fixed size in a themed colour (a role, an icon
// tone, an accent), centred in a box that may be wider than the glyph. It is
// decoration: the text beside it carries the meaning.

#include "core/widgets/elided_label.h"

#include <QWidget>

namespace velquin {

class KitGlyph : public QWidget {
    Q_OBJECT
public:
    KitGlyph(char16_t glyph, int size, ThemedColor color, QWidget* parent = nullptr);

    char16_t glyph() const { return glyph_; }
    void setGlyph(char16_t glyph);
    // The glyph drawn instead under a right-to-left direction (a forward
    // chevron, a back arrow).
    void setMirroredGlyph(char16_t glyph);
    // The glyph drawn at the current direction.
    char16_t shownGlyph() const;
    void setColor(ThemedColor color);
    QColor currentColor() const;
    // The box around the glyph (the glyph's size by default).
    void setBoxSize(QSize box);

    QSize sizeHint() const override { return box_; }
    QSize minimumSizeHint() const override { return box_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t glyph_;
    char16_t mirrored_ = 0;
    int size_;
    QSize box_;
    ThemedColor color_;
};

} // namespace velquin
