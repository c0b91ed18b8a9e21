#pragma once

// Icons of the program: a glyph of the icon font (core/constants/icon_glyphs.h)
// drawn in a colour role. The kit draws no icon of its own and takes none
// from QStyle.

#include "core/theme/app_colors.h"

#include <QIcon>
#include <QWidget>

namespace velquin {

// A colour role of AppColors, as a member pointer (&AppColors::textSecondary).
using AppColorRole = QColor AppColors::*;

// The glyph in the role as a QIcon, at any size. The role is read when the
// icon is drawn, from the theme of the widget it is drawn on, or from the
// palette of the application when it is drawn into a pixmap (so the icon
// follows a theme change); the disabled mode draws in textDisabled.
QIcon appIcon(char16_t glyph, AppColorRole role = &AppColors::textPrimary);
// The same, drawn mirrored in right-to-left text (a send arrow points to the
// end of the line): the direction is the painted widget's, or the
// application's when the icon is drawn into a pixmap.
QIcon appDirectionalIcon(char16_t glyph, AppColorRole role = &AppColors::textPrimary);

// The glyph as a square label of the given side: it paints itself from the
// roles of the theme nearest it, so a theme change repaints it through the
// palette change event alone.
class AppIconLabel : public QWidget {
public:
    AppIconLabel(char16_t glyph, AppColorRole role, int size, QWidget* parent = nullptr);

    char16_t glyph() const { return glyph_; }
    void setGlyph(char16_t glyph);
    AppColorRole role() const { return role_; }
    void setRole(AppColorRole role);
    QSize sizeHint() const override { return QSize(size_, size_); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t glyph_;
    AppColorRole role_;
    int size_;
};

// Draws the glyph centred in box in the colour (shared by the icon and the label).
void paintGlyph(QPainter* painter, const QRectF& box, char16_t glyph, const QColor& color);
// How far below the middle of its box paintGlyph puts the glyph's ink, at
// that box size (the icon font's line box is not its ink's).
qreal glyphInkOffset(char16_t glyph, qreal size);

} // namespace velquin
