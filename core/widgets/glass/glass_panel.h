#pragma once

// The drawn glass of the shell's chrome: a frosted backdrop (the blurred
// scene below under the surface colour at 74 % with a hairline outline), or,
// under high contrast and whenever no backdrop can be made, the surface
// colour opaque with the same outline.

#include "core/widgets/chrome/duo_bar_action.h"

#include <QAbstractButton>
#include <QGradientStops>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;
class QPainter;

namespace velquin {

class FrostedBackdrop;
class MediaWatch;

struct GlassTokens {
    static constexpr qreal kBlurSigma = 18;
    static constexpr qreal kFrostedFillOpacity = 0.74;
    static constexpr qreal kFlatTintOpacity = 0.08;
    static constexpr int kFabSize = 56;
    static constexpr int kFabIcon = 24;
    static constexpr int kMenuEntryHeight = 48;
    static constexpr int kMenuDividerHeight = 16;
};

// The rounded outline of a glass surface: circular top and bottom corners
// (each radius capped at half the height and width).
QPainterPath glassShape(const QRectF& rect, qreal topRadius, qreal bottomRadius);

// Paints a glass surface over rect: frosted over backdrop when it holds a
// copy, else the opaque form.
void paintGlassSurface(QPainter* painter, const QRectF& rect, qreal topRadius, qreal bottomRadius,
                       const QColor& surface, const QColor& border, const FrostedBackdrop* backdrop);

// A backdrop that fills its host, lies under the host's other children and
// lets every pointer event through.
class GlassPanel : public QWidget {
public:
    GlassPanel(QWidget* host, qreal topRadius, qreal bottomRadius);

    void setRadii(qreal topRadius, qreal bottomRadius);
    qreal topRadius() const { return top_; }
    qreal bottomRadius() const { return bottom_; }
    // Whether the frosted form is wanted (off under high contrast).
    bool wantsFrost() const;
    // Whether the frosted form is what is drawn now.
    bool isFrosted() const;
    FrostedBackdrop* backdrop() const { return backdrop_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    qreal top_;
    qreal bottom_;
    FrostedBackdrop* backdrop_;
    MediaWatch* media_;
};

// A fully rounded glass backdrop (radii of half its height) with the child on
// top, filling the capsule.
class GlassCapsule : public QWidget {
public:
    explicit GlassCapsule(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }
    GlassPanel* panel() const { return panel_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    GlassPanel* panel_;
    QPointer<QWidget> child_;
};

// A non-interactive fade of the page background behind a floating header:
// opaque enough at the top, clear over its last 20 pixels.
class ScrollEdgeWash : public QWidget {
public:
    static constexpr qreal kFadeLength = 20;
    explicit ScrollEdgeWash(QWidget* parent = nullptr);
    // The gradient's stops for a wash of that height.
    static QGradientStops stopsFor(qreal height, const QColor& background, bool highContrast);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MediaWatch* media_;
};

// The glass floating action button: a 56 circle in the tint with the icon in
// onTint; the label is its tooltip and accessible name.
class GlassFab : public QAbstractButton {
public:
    GlassFab(char16_t icon, const QString& label, std::function<void()> onPressed, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // At its parent's bottom end corner: 16 px from the end edge, above the
    // tab bar in a compact window and 24 px up otherwise.
    void placeAtEndCorner();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t icon_;
};

// One entry of the pop-up menu that stands in for a glass button's menu.
struct MaterialMenuEntry {
    enum class Kind { divider, plain, check };
    Kind kind = Kind::plain;
    QString id;
    QString title;
    bool checked = false;
    int height = GlassTokens::kMenuEntryHeight;
    bool enabled = true;
    bool operator==(const MaterialMenuEntry& other) const = default;
};

// A divider before every item whose section differs from the previous one,
// then one entry per item (a check entry when checked is set).
QList<MaterialMenuEntry> materialMenuEntries(const QList<GlassMenuItem>& items);

// The entries as a themed pop-up menu; each action carries its id as data.
QMenu* buildMaterialMenu(const QList<GlassMenuItem>& items, QWidget* parent);

} // namespace velquin
