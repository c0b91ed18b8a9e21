#pragma once

// The one style of the application: the standard controls Qt would draw
// (buttons, item views and their selection, combo and spin boxes, tab bars,
// scroll bars, check indicators, menus, tool tips, progress bars) drawn from
// the colour roles. It reads the roles from the palette it is handed, so a
// theme change reaches a control through its palette change event alone; no
// control is rebuilt and no style sheet is involved.

#include "core/theme/app_colors.h"

#include <QProxyStyle>

class QApplication;
class QPainterPath;
class QStyleOptionButton;

namespace velquin {

class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    // Makes this the application's style (once) and sets the application's
    // fonts from the text theme: bodyMedium by default, labelLarge for push
    // buttons, bodyLarge for text inputs, bodySmall for tool tips.
    static void install();
    // Sets those fonts again (fresh font objects, so families registered
    // since then are resolved anew).
    static void applyApplicationFonts();

    // The roles behind a palette built by AppTheme (light or dark by the
    // palette's window colour).
    static const AppColors& rolesFor(const QPalette& palette);

    // The keyboard focus ring of every control, drawn inside its shape: a
    // band of width in the primary text colour along the edge, then one of
    // the same width in the page background. The outer band stands out from
    // the page and the inner one from any fill (the accent of a filled
    // button included) by at least 3:1 in light and dark.
    static void paintFocusRing(QPainter* painter, const QPainterPath& shape, const AppColors& colors,
                               qreal width = kFocusRingWidth);
    static constexpr qreal kFocusRingWidth = 2;

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    // The labels of the standard controls (check boxes, radio buttons, push
    // buttons, menus) placed as the layout says and read in their own
    // direction: a number or a Latin name keeps its order in Arabic.
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;

private:
    void drawPushButton(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawIconAndText(const QStyleOptionButton& button, const QColor& color, QPainter* painter,
                         const QWidget* widget) const;
    void drawCheckIndicator(const QStyleOption* option, QPainter* painter, bool radio) const;
    void drawArrow(QPainter* painter, const QRectF& box, bool down, const QColor& color) const;
};

} // namespace velquin
