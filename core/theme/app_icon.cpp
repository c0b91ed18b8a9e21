/*
 * Draws the glyphs of the icon font as QIcons and as a small label, both through paintGlyph. The
 * colour is a role looked up at paint time, so neither stores a colour that a theme change would
 * leave stale. On the UI thread paintGlyph draws from a table of shaped glyphs shared by the whole
 * program; elsewhere it lays out the text afresh. The icon font has to load first: without it
 * nothing is drawn.
 */
#include "core/theme/app_icon.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_style.h"
#include "core/theme/shaped_text.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QThread>

#include <memory>
#include <unordered_map>

namespace velquin {

namespace {

// Holds a glyph and a role, never a rendered image, so one icon serves any size and theme. QIcon
// owns its engine and calls clone when it needs one of its own.
class GlyphIconEngine final : public QIconEngine {
public:
    GlyphIconEngine(char16_t glyph, AppColorRole role, bool directional = false)
        : glyph_(glyph), role_(role), directional_(directional) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Drawn on a widget: the roles of the theme it stands under (a page in
        // another theme than the program's); into a pixmap: the application's.
        const auto* widget = dynamic_cast<const QWidget*>(painter->device());
        const AppColors& roles =
            widget ? AppColors::of(widget) : AppStyle::rolesFor(QGuiApplication::palette());
        const QColor color = mode == QIcon::Disabled ? roles.textDisabled : roles.*role_;
        if (!directional_ || direction(painter) == Qt::LeftToRight) {
            paintGlyph(painter, QRectF(rect), glyph_, color);
            return;
        }
        painter->save();
        // QRect::right() is left + width - 1, so the shift is 2 * left + width and the flip maps
        // the rect onto itself. With left 10 and width 20 the shift is 40: x = 10 lands on 30 and
        // 30 on 10.
        painter->translate(rect.left() + rect.right() + 1, 0);
        painter->scale(-1, 1);
        paintGlyph(painter, QRectF(rect), glyph_, color);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // size is in logical pixels: 32x32 at scale 2 makes a 64x64 pixmap, while paint still
        // works in a 32x32 rect because of the device pixel ratio.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        // A new pixmap has undefined content, so it must be cleared before the glyph goes on.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(glyph_, role_, directional_); }
    QString key() const override { return QStringLiteral("velquin.glyph"); }
    bool isNull() override { return icon_glyphs::ensureIconFontLoaded().isEmpty(); }

private:
    static Qt::LayoutDirection direction(const QPainter* painter) {
        if (const auto* widget = dynamic_cast<const QWidget*>(painter->device())) {
            return widget->layoutDirection();
        }
        return QGuiApplication::layoutDirection();
    }

    char16_t glyph_;
    AppColorRole role_;
    bool directional_;
};

} // namespace

namespace {

// The glyphs painted on the UI thread, shaped once per size: lists paint the
// same few icons in every row of every frame. Gone with the application.
using ShapedGlyphs = std::unordered_map<quint64, std::unique_ptr<ShapedLine>>;
ShapedGlyphs* shapedGlyphs = nullptr;

void dropShapedGlyphs() {
    delete shapedGlyphs;
    // Back to null, so that a later application starts a new table and registers this routine
    // again.
    shapedGlyphs = nullptr;
}

const ShapedLine* shapedGlyph(const QFont& font, char16_t glyph, Qt::LayoutDirection direction) {
    const QCoreApplication* app = QCoreApplication::instance();
    // The table has no lock, so other threads get null and paintGlyph falls back to drawText.
    if (!app || QThread::currentThread() != app->thread()) {
        return nullptr;
    }
    if (!shapedGlyphs) {
        shapedGlyphs = new ShapedGlyphs;
        qAddPostRoutine(dropShapedGlyphs);
    }
    // Glyph, size and direction fill separate bits: glyph 0x41 at 24 pixels gives 0x41 << 32 plus
    // 48, or 49 in right to left. The font family is not in the key, so callers must pass the icon
    // font only.
    const quint64 key =
        (quint64(glyph) << 32) | (quint64(font.pixelSize()) << 1) | (direction == Qt::RightToLeft ? 1u : 0u);
    auto found = shapedGlyphs->find(key);
    if (found == shapedGlyphs->end()) {
        // Bounds the table when sizes keep changing, as in a zoom. Clearing frees the lines handed
        // out before, so a returned pointer holds only until the next call.
        if (shapedGlyphs->size() >= 1024) {
            shapedGlyphs->clear();
        }
        found = shapedGlyphs
                    ->emplace(key, std::make_unique<ShapedLine>(icon_glyphs::glyph(glyph), font, direction))
                    .first;
    }
    return found->second.get();
}

} // namespace

void paintGlyph(QPainter* painter, const QRectF& box, char16_t glyph, const QColor& color) {
    const QString family = icon_glyphs::ensureIconFontLoaded();
    if (family.isEmpty()) {
        return;
    }
    // The shorter side decides: a 40x20 box gets a 20-pixel glyph. A tiny box still gets 1, since
    // Qt refuses a pixel size of 0.
    QFont font(family);
    // The font's em square is the icon's box.
    font.setPixelSize(std::max(1, qRound(std::min(box.width(), box.height()))));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(color);
    if (const ShapedLine* shaped = shapedGlyph(font, glyph, painter->layoutDirection())) {
        shaped->draw(painter, box, Qt::AlignCenter);
    } else {
        painter->setFont(font);
        painter->drawText(box, Qt::AlignCenter, icon_glyphs::glyph(glyph));
    }
    painter->restore();
}

// Adds the baseline's distance below the middle to the ink's centre, which is negative above the
// baseline. Ascent 20, descent 4 and an ink centre at -9 give 8 - 9 = -1: the ink sits one pixel
// high.
qreal glyphInkOffset(char16_t glyph, qreal size) {
    const QString family = icon_glyphs::ensureIconFontLoaded();
    if (family.isEmpty() || size <= 0) {
        return 0;
    }
    QFont font(family);
    font.setPixelSize(std::max(1, qRound(size)));
    const QFontMetricsF fm(font);
    const QRectF ink = fm.tightBoundingRect(icon_glyphs::glyph(glyph));
    // The line box is centred in the box: the baseline lies (ascent - descent) / 2 below the middle.
    return (fm.ascent() - fm.descent()) / 2 + ink.center().y();
}

QIcon appIcon(char16_t glyph, AppColorRole role) {
    return QIcon(new GlyphIconEngine(glyph, role));
}

QIcon appDirectionalIcon(char16_t glyph, AppColorRole role) {
    return QIcon(new GlyphIconEngine(glyph, role, true));
}

AppIconLabel::AppIconLabel(char16_t glyph, AppColorRole role, int size, QWidget* parent)
    : QWidget(parent), glyph_(glyph), role_(role), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // Decoration only: the text beside it carries the meaning.
    setAccessibleName(QString());
}

void AppIconLabel::setGlyph(char16_t glyph) {
    if (glyph != glyph_) {
        glyph_ = glyph;
        update();
    }
}

void AppIconLabel::setRole(AppColorRole role) {
    if (role != role_) {
        role_ = role;
        update();
    }
}

void AppIconLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const AppColors& roles = AppColors::of(this);
    // Centres the box in whatever size the layout gave; a 41-pixel width with a 40-pixel icon
    // starts at 0.5.
    const QRectF box(QPointF((width() - size_) / 2.0, (height() - size_) / 2.0), QSizeF(size_, size_));
    paintGlyph(&p, box, glyph_, isEnabled() ? roles.*role_ : roles.textDisabled);
}

} // namespace velquin
