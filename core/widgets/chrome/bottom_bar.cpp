/*
 * Lays out and drives a floating tab bar whose island grows upwards into a tray of tools for the
 * selected tab. IslandTray holds how far the tray is open; on its changes BottomBar runs
 * relayout(), which turns that fraction into pixels, and report(), which passes it on and arms the
 * Escape key. rebuildTools() makes the tools view anew when the tab or its actions change. After a
 * tab change, outgoing_ keeps the previous tab's tools on view until the tray has closed. Mouse
 * drags reach the tray through an event filter on the island's parts.
 */
#include "core/widgets/chrome/bottom_bar.h"

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/i18n/locale_provider.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/utils/clock.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/media_watch.h"
#include "core/widgets/value_motion.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/message_format.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {
// A press has to move this far up or down to become a drag; below it, it stays a tap.
constexpr int kDragSlop = 6;
// The handle's height without the filter chip; relayout() adds 12 for the chip.
constexpr int kHandleStrip = 8;
constexpr int kToolCircle = 52;
constexpr int kToolGlyph = 24;

// A count as the window's catalogue groups it (1,200 in English), in Latin digits.
QString formatCount(const QWidget* w, qint64 count) {
    return l10n::formatDecimalCount(localizationsOrEnglish(w).localeName(), count);
}

QColor withAlpha(QColor c, qreal a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

AppTextStyle themeStyle(const QWidget* w, AppTextStyle AppTextTheme::*member) {
    const AppThemeData* theme = AppTheme::of(w);
    // A widget that finds no theme is drawn with the light one.
    return (theme ? *theme : AppTheme::lightTheme()).text.*member;
}

void paintBadge(QPainter* p, const QWidget* w, const QRectF& circle, int count) {
    const AppColors& c = AppColors::of(w);
    const QString text = formatCount(w, count);
    AppTextStyle style = themeStyle(w, &AppTextTheme::labelSmall);
    style.weight = 700;
    const QFont font = scaledFont(style, 1.0);
    const QFontMetricsF m(font);
    const qreal h = std::max<qreal>(16, m.height());
    // Never narrower than high, so a short count gives a circle: at height 16, a 6 px digit wants
    // 14 and gets 16, while a 22 px text gives a pill of 30.
    const qreal bw = std::max(h, m.horizontalAdvance(text) + 8);
    const bool rtl = w->layoutDirection() == Qt::RightToLeft;
    // Offset 2 towards the start and 2 down from the circle's top end corner.
    const QRectF box(rtl ? circle.left() + 2 : circle.right() - bw - 2, circle.top() + 2, bw, h);
    p->setPen(Qt::NoPen);
    p->setBrush(c.error);
    p->drawRoundedRect(box, h / 2, h / 2);
    p->setFont(font);
    p->setPen(c.onSolid);
    p->drawText(box, Qt::AlignCenter, text);
}

// A 52 circle with the glyph and, below it, the label in two lines' room.
class ToolButton : public InteractiveSurface {
public:
    ToolButton(const DuoBarAction& action, QWidget* parent) : InteractiveSurface(parent), action_(action) {
        setObjectName(action.id);
        setAccessibleName(action.label);
        SurfaceSemantics s;
        s.hint = action.hint;
        setSemantics(s);
        if (action.badgeCount >= 1) {
            // The badge is just painted, so the count is also given here for assistive tools.
            setAccessibleDescription(formatCount(this, action.badgeCount));
        }
        setShapeRadius(DesignTokens::kInkRadius);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(scaledFont(themeStyle(this, &AppTextTheme::labelMedium), textScaleOf(this)));
        // From the top: 6 of space, the circle, 6, two label lines and 6. With lines of 16.5 that
        // is 103.
        return {kToolCircle + 8, static_cast<int>(std::ceil(6 + kToolCircle + 6 + 2 * m.height() + 6))};
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // First, so that the surface's own painting lies beneath the circle and the label.
        InteractiveSurface::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        const QRectF circle((width() - kToolCircle) / 2.0, 6, kToolCircle, kToolCircle);
        p.setPen(Qt::NoPen);
        p.setBrush(action_.active ? c.tint : withAlpha(c.textPrimary, 0.07));
        p.drawEllipse(circle);
        paintGlyph(&p,
                   QRectF(circle.center() - QPointF(kToolGlyph / 2.0, kToolGlyph / 2.0),
                          QSizeF(kToolGlyph, kToolGlyph)),
                   action_.icon, action_.active ? c.onTint : c.textPrimary);
        if (action_.badgeCount >= 1) {
            paintBadge(&p, this, circle, action_.badgeCount);
        }
        const QFont font = scaledFont(themeStyle(this, &AppTextTheme::labelMedium), textScaleOf(this));
        p.setFont(font);
        p.setPen(c.textPrimary);
        const QFontMetricsF m(font);
        const QRectF label(4, circle.bottom() + 6, width() - 8, 2 * m.height());
        QString text = action_.label;
        // Two lines hold at most twice the label's width. A longer text is cut one average
        // character short of that, as a wrapped line rarely fills to its end: at width 80, a text
        // over 160 is cut.
        if (m.horizontalAdvance(text) > label.width() * 2) {
            text = m.elidedText(text, Qt::ElideRight, label.width() * 2 - m.averageCharWidth());
        }
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }

private:
    DuoBarAction action_;
};

// A menu entry of the tray: glyph, title, check mark.
class ToolMenuRow : public InteractiveSurface {
public:
    ToolMenuRow(const QString& actionId, const GlassMenuItem& item, QWidget* parent)
        : InteractiveSurface(parent), item_(item) {
        // The action's id keeps entries of different menus apart: entry "date" of action "sort" is
        // named "sort.date".
        setObjectName(actionId + QLatin1Char('.') + item.id);
        setAccessibleName(item.title);
        SurfaceSemantics s;
        // An entry with no checked value at all counts as unchecked, here and in the painting.
        s.selected = item.checked.value_or(false);
        setSemantics(s);
        setMinimumHeight(48);
    }
    QSize sizeHint() const override {
        const QFontMetricsF m(scaledFont(themeStyle(this, &AppTextTheme::bodyLarge), textScaleOf(this)));
        return {200, std::max(48, static_cast<int>(std::ceil(m.height() + 20)))};
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        InteractiveSurface::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Positions are written for left to right and flipped about the row's width: in a 300 px
        // row the glyph at 16 to 36 moves to 264 to 284.
        const auto mirror = [&](QRectF r) {
            return rtl ? QRectF(width() - r.right(), r.top(), r.width(), r.height()) : r;
        };
        paintGlyph(&p, mirror(QRectF(16, (height() - 20) / 2.0, 20, 20)), item_.icon, c.textSecondary);
        // The room kept free after the title: 16, or 42 when the check mark and its gap of 8 stand
        // there.
        const qreal end = item_.checked.value_or(false) ? 16 + 18 + 8 : 16;
        const QRectF title = mirror(QRectF(52, 0, width() - 52 - end, height()));
        p.setFont(scaledFont(themeStyle(this, &AppTextTheme::bodyLarge), textScaleOf(this)));
        p.setPen(item_.destructive ? c.errorForeground : c.textPrimary);
        drawTextIn(&p, title, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(item_.title, Qt::ElideRight, static_cast<int>(title.width())),
                   layoutDirection(), textDirectionIn(item_.title, layoutDirection()));
        if (item_.checked.value_or(false)) {
            paintGlyph(&p, mirror(QRectF(width() - 16 - 18, (height() - 18) / 2.0, 18, 18)),
                       icon_glyphs::check, c.tint);
        }
    }

private:
    GlassMenuItem item_;
};

// Between two entries: a thin indented line within a section, a thick band
// between sections.
class ToolMenuDivider : public QWidget {
public:
    ToolMenuDivider(bool sameSection, QWidget* parent) : QWidget(parent), same_(sameSection) {
        setObjectName(sameSection ? QStringLiteral("toolMenuDivider")
                                  : QStringLiteral("toolMenuSectionBand"));
        setFixedHeight(same_ ? 1 : 9);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const AppColors& c = AppColors::of(this);
        if (same_) {
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            // The indent of 52 is where ToolMenuRow starts its title, so the line begins under the
            // text, on the right in a right-to-left layout.
            p.fillRect(QRect(rtl ? 0 : 52, 0, width() - 52, 1), c.border);
        } else {
            // Covers 8 of the 9 pixels; the last row stays clear.
            p.fillRect(QRect(0, 0, width(), 8), withAlpha(c.textPrimary, 0.04));
        }
    }

private:
    bool same_;
};

class ToolMenuSurface : public QWidget {
public:
    explicit ToolMenuSurface(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("toolMenu")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(AppColors::of(this).textPrimary, 0.05));
        p.drawRoundedRect(QRectF(rect()), 20, 20);
    }
};

class TrayDivider : public QWidget {
public:
    // 12 of space above the line, the line itself and 4 below it.
    explicit TrayDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(12 + 1 + 4); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 12, width(), 1), AppColors::of(this).border);
    }
};

class IslandCell : public InteractiveSurface {
public:
    IslandCell(const GlassTabItem& item, QWidget* parent) : InteractiveSurface(parent), item_(item) {
        setObjectName(item.id.isEmpty() ? QStringLiteral("islandCell") : item.id);
        setAccessibleName(item.label);
        setToolTip(item.label);
        setShapeRadius(DesignTokens::kCapsuleRadius);
    }
    // Changes glyph and texts in place. The object name stays the one given at construction.
    void setItem(const GlassTabItem& item) {
        item_ = item;
        setAccessibleName(item.label);
        setToolTip(item.label);
        update();
    }
    void setSelected(bool selected) {
        // The selection lives in the semantics alone, and paintEvent() reads it from there, so
        // what is announced and what is drawn cannot differ.
        SurfaceSemantics s = semantics();
        s.selected = selected;
        setSemantics(s);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        InteractiveSurface::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        const QColor color = semantics().selected ? c.tint : c.textPrimary;
        const QFont font = scaledFont(BottomBarGeometry::labelStyle(this), textScaleOf(this));
        const QFontMetricsF m(font);
        // The line height comes from the style, not from the font's metrics. With a line of 12 the
        // content is 39 high, so in a 56 px cell the glyph starts at 8.5 and the label at 35.5.
        const qreal line = BottomBarGeometry::labelStyle(this).lineHeight() * textScaleOf(this);
        const qreal content = 24 + 3 + line;
        const qreal top = (height() - content) / 2;
        paintGlyph(&p, QRectF((width() - 24) / 2.0, top, 24, 24), item_.icon, color);
        p.setFont(font);
        p.setPen(color);
        const QRectF label(2, top + 27, width() - 4, line);
        p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
                   m.elidedText(item_.label, Qt::ElideRight, label.width()));
    }

private:
    GlassTabItem item_;
};
// Watches the whole program's key presses while the tray is open: Escape
// closes the tray wherever the focus is.
class EscapeWatch : public QObject {
public:
    EscapeWatch(QObject* parent, std::function<bool()> onEscape)
        : QObject(parent), onEscape_(std::move(onEscape)) {
        // Filters on the application see an event before the widget it is meant for. Qt drops the
        // filter when this object is destroyed.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The callback comes last in the test because it acts: it closes the tray. When it
        // declines, the key goes on to the focused widget.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            onEscape_()) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> onEscape_;
};
} // namespace

// Creates the cells once. Their number stays fixed from here on; later calls change just their
// texts, selection and places. Each cell's tap carries its own index.
IslandCells::IslandCells(const QList<GlassTabItem>& items, int selected, std::function<void(int)> onTap,
                         QWidget* parent)
    : QWidget(parent), selected_(selected) {
    setObjectName(QStringLiteral("islandCells"));
    for (int i = 0; i < items.size(); ++i) {
        auto* cell = new IslandCell(items[i], this);
        cell->setOnTap([onTap, i] {
            if (onTap) {
                onTap(i);
            }
        });
        cell->setSelected(i == selected);
        cells_.push_back(cell);
    }
}

// Needs this widget's own size to be set first, because cellRect() reads width(). The indicator is
// put straight on the selected cell, as a new layout is no change of selection.
void IslandCells::setGeometryModel(const BottomBarGeometry& geometry) {
    geometry_ = geometry;
    place();
    indicator_ = cellRect(selected_);
    update();
}

// Finds a cell by filling rows of geometry_.columns and adding up the widths before it in its row.
// With three columns and widths of 60, index 4 is in row 1 after one cell, so x is 60 and left is
// 64. An index out of range is moved to the nearest cell, and no cells give an empty rectangle.
QRectF IslandCells::cellRect(int index) const {
    const auto count = static_cast<int>(cells_.size());
    if (count == 0) {
        return {};
    }
    const int c = std::clamp(index, 0, count - 1);
    const int columns = std::max(1, geometry_.columns);
    const int row = c / columns;
    qreal x = 0;
    for (int j = row * columns; j < c; ++j) {
        // value() gives 0 for a width that is not there, so a model that is not set yet yields
        // empty cells and no failed access.
        x += geometry_.tabWidths.value(j);
    }
    const qreal w = geometry_.tabWidths.value(c);
    const qreal inner = width() - 8;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Right to left the same x counts from the other end: in a widget 200 wide, x 60 and w 60 give
    // 4 + 192 - 60 - 60 = 76.
    const qreal left = 4 + (rtl ? inner - x - w : x);
    return {left, 8 + row * geometry_.rowHeight, w, geometry_.rowHeight};
}

void IslandCells::place() {
    for (int i = 0; i < cells_.size(); ++i) {
        cells_[i]->setGeometry(cellRect(i).toRect());
    }
}

void IslandCells::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
    // During a glide the indicator belongs to the animation; setting it here would make it jump.
    if (!motion_) {
        indicator_ = cellRect(selected_);
    }
}

void IslandCells::setItems(const QList<GlassTabItem>& items) {
    // Stops at the shorter of the two lists, so surplus items are ignored.
    for (int i = 0; i < cells_.size() && i < items.size(); ++i) {
        static_cast<IslandCell*>(cells_[i])->setItem(items[i]);
    }
}

void IslandCells::setSelectedIndex(int index) {
    if (index == selected_) {
        return;
    }
    selected_ = index;
    // The cells change colour at once; just the indicator glides. It starts from where it is drawn
    // now, so a second tap in mid-glide carries on from there.
    for (int i = 0; i < cells_.size(); ++i) {
        static_cast<IslandCell*>(cells_[i])->setSelected(i == index);
    }
    const QRectF to = cellRect(index);
    runValueMotion(this, motion_, DesignTokens::motionDuration(this), indicator_, to,
                   DesignTokens::kMotionEasing, [this](const QVariant& v) {
                       indicator_ = v.toRectF();
                       update();
                   });
}

void IslandCells::paintEvent(QPaintEvent*) {
    // Empty until the first geometry with real widths has arrived.
    if (indicator_.isEmpty()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppThemeData* theme = AppTheme::of(this);
    // A missing theme counts as light, which takes the fainter fill.
    const bool dark = theme && theme->brightness == Brightness::dark;
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(AppColors::of(this).textPrimary, dark ? 0.14 : 0.07));
    const qreal r = indicator_.height() / 2;
    p.drawRoundedRect(indicator_, r, r);
}

IslandHandle::IslandHandle(QWidget* parent) : InteractiveSurface(parent) {
    setObjectName(QStringLiteral("bottomBar.tools"));
}

// relayout() calls this at each step of the tray, so name, expanded state and hint follow it. The
// tray counts as expanded as soon as it is open at all, not just when fully open.
void IslandHandle::setState(qreal progress, int filterCount, qreal shown) {
    progress_ = progress;
    filters_ = filterCount;
    shown_ = shown;
    const AppLocalizations texts = localizationsOrEnglish(this);
    setAccessibleName(progress > 0 ? texts.bottomBarToolsHide() : texts.bottomBarToolsShow());
    SurfaceSemantics s = semantics();
    s.expanded = progress > 0;
    // The kit's surfaces read their description from the hint: the count
    // of filters is announced there.
    s.hint = filterCount >= 1 ? texts.bottomBarFiltersOn(filterCount) : QString();
    setSemantics(s);
    update();
}

void IslandHandle::paintEvent(QPaintEvent*) {
    if (shown_ <= 0) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(shown_);
    const AppColors& c = AppColors::of(this);
    // Widens in with the fade: scaled horizontally by half plus half of it.
    p.translate(width() / 2.0, 0);
    // At shown_ 0.5 the content is drawn at three quarters of its width. The shifts before and
    // after keep its centre in place.
    p.scale(0.5 + shown_ / 2, 1);
    p.translate(-width() / 2.0, 0);
    // The chip takes the place of the grip bar; the two are never drawn together.
    if (showsFilterChip()) {
        AppTextStyle style = themeStyle(this, &AppTextTheme::labelSmall);
        style.size = 10;
        style.weight = 700;
        style.height = 1;
        // The text scale is capped because relayout() grants the chip a fixed 20 px strip at
        // whatever scale.
        const QFont font = scaledFont(style, std::min<qreal>(textScaleOf(this), 1.15));
        const QFontMetricsF m(font);
        const QString text = localizationsOrEnglish(this).bottomBarFiltersOn(filters_);
        const qreal chipH = std::max<qreal>(10, m.height());
        // Padding 7, glyph 9, gap 3, the text and padding 7: a text of 40 gives a chip of 66.
        const qreal chipW = 7 + 9 + 3 + m.horizontalAdvance(text) + 7;
        const QRectF chip((width() - chipW) / 2, 1.5, chipW, chipH);
        p.setPen(Qt::NoPen);
        p.setBrush(c.tintSoft);
        p.drawRoundedRect(chip, chipH / 2, chipH / 2);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF glyph(rtl ? chip.right() - 7 - 9 : chip.left() + 7, chip.center().y() - 4.5, 9, 9);
        paintGlyph(&p, glyph, icon_glyphs::filter, c.accentText());
        p.setFont(font);
        p.setPen(c.accentText()); // on the soft tint
        const QRectF label = rtl ? QRectF(chip.left() + 7, chip.top(), chipW - 7 - 9 - 3 - 7, chipH)
                                 : QRectF(glyph.right() + 3, chip.top(), chipW - 7 - 9 - 3 - 7, chipH);
        p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, text);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c.textTertiary, 0.5));
    p.drawRoundedRect(QRectF((width() - 36) / 2.0, 1.5, 36, 5), 2.5, 2.5);
}

// A badge counts with its number and hides the active flag. Badges of 3 and 0, the second action
// active and counted as a filter, make 4; an active action with a badge of 2 adds 2, not 3.
int BottomBar::filterCount(const DuoBarActionList& actions) {
    int sum = 0;
    for (const DuoBarAction& a : actions) {
        if (a.badgeCount >= 1) {
            sum += a.badgeCount;
        } else if (a.active && a.countsAsFilter) {
            sum += 1;
        }
    }
    return sum;
}

BottomBar::BottomBar(QList<GlassTabItem> items, int selectedIndex, std::function<void(int)> onSelected,
                     DuoBarController* tools, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selected_(selectedIndex), onSelected_(std::move(onSelected)),
      tools_(tools), tray_(new IslandTray(this)) {
    setObjectName(QStringLiteral("bottomBar"));
    island_ = new QWidget(this);
    island_->setObjectName(QStringLiteral("bottomBarIsland"));
    panel_ = new GlassPanel(island_, 0, 0);
    trayClip_ = new QWidget(island_);
    trayClip_->setObjectName(QStringLiteral("bottomBarTray"));
    toolsScroll_ = new QScrollArea(trayClip_);
    toolsScroll_->setFrameShape(QFrame::NoFrame);
    toolsScroll_->setWidgetResizable(true);
    toolsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tray's glass shows through the scroller, its viewport and the tools.
    toolsScroll_->setAutoFillBackground(false);
    toolsScroll_->viewport()->setAutoFillBackground(false);
    // The tap closures are held by child widgets and callbacks, so they watch the bar instead of
    // trusting this.
    QPointer<BottomBar> self(this);
    cells_ = new IslandCells(
        items_, selected_,
        [self](int i) {
            if (self && self->onSelected_) {
                self->onSelected_(i);
            }
        },
        island_);
    handle_ = new IslandHandle(island_);
    handle_->setOnTap([self] {
        if (self) {
            self->tray_->toggle();
        }
    });
    // These parts live as long as the bar and are watched once. The tools are made anew each time,
    // so rebuildTools() watches them itself.
    trackDrag(island_);
    trackDrag(handle_);
    for (InteractiveSurface* cell : cells_->cells()) {
        trackDrag(cell);
    }
    connect(tray_, &IslandTray::changed, this, [this] {
        // The tray has fully shut, so the previous tab's tools give way to the current ones.
        // outgoing_ is cleared first so that this branch cannot be entered again from within the
        // rebuild.
        if (tray_->open() == 0 && outgoing_) {
            outgoing_.reset();
            rebuildTools();
        }
        relayout();
        report();
    });
    connect(tray_, &IslandTray::settling, this, [this](qreal target) {
        // The tray was turned open again while the previous tab's tools were on their way out: it
        // must open on the current tab's tools.
        if (target > 0 && outgoing_) {
            outgoing_.reset();
            rebuildTools();
        }
    });
    if (tools_) {
        connect(tools_, &DuoBarController::changed, this, [this] { rebuildTools(); });
    }
    media_ = new MediaWatch(this, [this] {
        tray_->setReducedMotion(media_->media().disableAnimations);
        relayout();
    });
    // Also read once here, so the tray has the setting before a change is reported.
    tray_->setReducedMotion(media_->media().disableAnimations);
    if (parent) {
        // The bar places itself by its parent's size, so it has to hear of the parent's resizes;
        // eventFilter() answers with relayout().
        parent->installEventFilter(this);
    }
    rebuildTools();
}

DuoBarActionList BottomBar::currentActions() const {
    return tools_ ? tools_->actionsFor(selected_) : DuoBarActionList();
}

DuoBarActionList BottomBar::shownActions() const {
    // Once the tray is at 0 the current actions count, even if outgoing_ is still set.
    if (outgoing_ && tray_->open() > 0) {
        return *outgoing_;
    }
    return currentActions();
}

// A tab without tools reports 0, whatever the tray itself holds.
qreal BottomBar::trayProgress() const {
    return shownActions().isEmpty() ? 0 : tray_->open();
}

// Moves the bar to another tab without calling onSelected_, so the owner can set the index from
// its own handler without an echo.
void BottomBar::setSelectedIndex(int index) {
    if (index == selected_) {
        return;
    }
    // Read before selected_ changes, since currentActions() asks for the tools of selected_.
    const DuoBarActionList old = currentActions();
    selected_ = index;
    cells_->setSelectedIndex(index);
    // An open tray glides shut with the old tools still in it. With nothing to show on the way
    // out, it shuts at once.
    if (tray_->open() > 0 && !old.isEmpty()) {
        outgoing_ = old;
        tray_->settle(0);
    } else {
        outgoing_.reset();
        tray_->snapShut();
    }
    rebuildTools();
}

void BottomBar::runAction(const DuoBarAction& action, const std::function<void()>& callback) {
    // The tray starts to close before the callback runs. An action that leaves closesTray off
    // keeps it open.
    if (action.closesTray) {
        tray_->close();
    }
    if (callback) {
        callback();
    }
}

// Builds the tray's content from scratch: the plain buttons side by side in one row, then one
// surface for each menu. Call it whenever the result of shownActions() may have changed; it ends
// with a new layout and report, so callers need neither.
void BottomBar::rebuildTools() {
    const DuoBarActionList shown = shownActions();
    const bool frozen = outgoing_.has_value() && tray_->open() > 0;
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("bottomBarTools"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(8, 2, 8, 0);
    column->setSpacing(0);
    DuoBarActionList buttons;
    DuoBarActionList menus;
    for (const DuoBarAction& a : shown) {
        if (!a.hasMenu()) {
            buttons.push_back(a);
        } else if (!a.menu->isEmpty()) {
            menus.push_back(a);
        }
    }
    QPointer<BottomBar> self(this);
    if (!buttons.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        for (const DuoBarAction& a : buttons) {
            auto* b = new ToolButton(a, view);
            // The action is copied, because the lists here are gone by the time of the tap.
            b->setOnTap([self, a] {
                if (self) {
                    self->runAction(a, a.onPressed);
                }
            });
            row->addWidget(b, 1);
        }
        column->addLayout(row);
    }
    for (const DuoBarAction& a : menus) {
        column->addSpacing(12);
        auto* surface = new ToolMenuSurface(view);
        auto* rows = new QVBoxLayout(surface);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        const QList<GlassMenuItem>& entries = *a.menu;
        for (int i = 0; i < entries.size(); ++i) {
            if (i > 0) {
                // Compares neighbours only, so entries of one section have to stand together:
                // sections A, A, B give a thin line and then a band.
                rows->addWidget(new ToolMenuDivider(entries[i].section == entries[i - 1].section, surface));
            }
            auto* r = new ToolMenuRow(a.id, entries[i], surface);
            const QString id = entries[i].id;
            r->setOnTap([self, a, id] {
                if (self) {
                    self->runAction(a, [a, id] {
                        if (a.onMenuSelected) {
                            a.onMenuSelected(id);
                        }
                    });
                }
            });
            rows->addWidget(r);
        }
        column->addWidget(surface);
    }
    if (!shown.isEmpty()) {
        column->addWidget(new TrayDivider(view));
    }
    column->addStretch(1);
    if (frozen) {
        // Tools on their way out are there to be seen, not used: the tab they act on is no longer
        // selected. The mouse attribute covers the children too, but the focus policy has to be
        // set on every widget.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->setFocusPolicy(Qt::NoFocus);
        for (QWidget* w : view->findChildren<QWidget*>()) {
            w->setFocusPolicy(Qt::NoFocus);
        }
    } else {
        for (QWidget* w : view->findChildren<InteractiveSurface*>()) {
            trackDrag(w);
        }
    }
    toolsScroll_->setWidget(view);      // deletes the previous view
    view->setAutoFillBackground(false); // setWidget turned it on
    // Set before relayout(), which reads the new view's size hint for the tray's height.
    toolsView_ = view;
    // Asks for the current tab's tools, not the shown ones, so the handle already fades away while
    // the old tab's tools are still closing.
    const bool hasTools = !currentActions().isEmpty();
    setHandleShown(hasTools);
    relayout();
    report();
}

void BottomBar::setHandleShown(bool shown) {
    const qreal target = shown ? 1 : 0;
    // Takes effect at once, while the look follows in the fade.
    handle_->setEnabled(shown);
    // At the target with no motion running there is nothing to do. With one running, a new one has
    // to start from the present value, or the old one would carry on to its own end.
    if (handleT_ == target && !handleMotion_) {
        return;
    }
    runValueMotion(this, handleMotion_, DesignTokens::motionDuration(this), handleT_, target,
                   QEasingCurve::OutCubic, [this](const QVariant& v) {
                       handleT_ = v.toReal();
                       relayout();
                   });
}

// Turns the host's size, the tab texts and the tray's state into the place of every part. The bar
// is fixed to the host's lower edge and grows upwards. Runs again at each tray step, so the values
// have to follow from the present state alone. Without a parent it does nothing.
void BottomBar::relayout() {
    QWidget* host = parentWidget();
    if (!host) {
        return;
    }
    QStringList labels;
    for (const GlassTabItem& item : items_) {
        labels.push_back(item.label);
    }
    geometry_ = BottomBarGeometry::of(this, labels);
    const MediaData media = MediaData::of(this);
    const auto count = static_cast<int>(items_.size());
    const qreal tabsH = geometry_.height(count);
    const int w = host->width();
    const int h = host->height();
    // The tray may grow until 96 px remain free below the top padding. Host 800, padding 40, gap
    // 10 and tabs 70 leave 800 - 40 - 96 - 10 - 70 - 8 = 576; a low window leaves 0, never less.
    const qreal trayMax =
        std::max<qreal>(h - media.viewPadding.top() - 96 - geometry_.bottomGap - tabsH - 8, 0);
    const bool hasShown = !shownActions().isEmpty();
    // The 8 is the room above the scroller, where the handle lies.
    const qreal natural = toolsView_ && hasShown ? 8 + toolsView_->sizeHint().height() : 0;
    const qreal trayH = std::min(natural, trayMax);
    tray_->setTrayHeight(trayH);
    const qreal progress = hasShown ? tray_->open() : 0;
    const qreal stretch = hasShown ? tray_->stretch() : 0;
    // A 300 px tray half open reveals 150; with tabs of 70 and no stretch the island is 220 high.
    const int revealed = static_cast<int>(std::lround(progress * trayH));
    const int islandH = static_cast<int>(std::ceil(revealed + stretch + tabsH));
    const int islandW = std::max(0, static_cast<int>(w - geometry_.leftInset - geometry_.rightInset));
    const int gap = static_cast<int>(std::lround(geometry_.bottomGap));
    // In a host of 800 with a gap of 10, that island starts at 570 and the bar is 230 high, the
    // gap included, so its lower edge stays at 800.
    setGeometry(0, h - gap - islandH, w, islandH + gap);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Right to left the two insets change sides.
    const int left = static_cast<int>(rtl ? geometry_.rightInset : geometry_.leftInset);
    island_->setGeometry(left, 0, islandW, islandH);
    const qreal radius = geometry_.radius(count);
    panel_->setRadii(radius, radius);
    // The clip is as high as the revealed part while the scroller inside keeps its full height, so
    // opening uncovers the tools and does not squeeze or reflow them.
    trayClip_->setGeometry(4, 0, std::max(0, islandW - 8), revealed);
    trayClip_->setVisible(revealed > 0);
    toolsScroll_->setGeometry(0, 8, std::max(0, islandW - 8), std::max(0, static_cast<int>(trayH) - 8));
    // Counted from the island's lower edge, so the tabs stay put while the tray above them grows
    // or stretches.
    cells_->setGeometry(0, islandH - static_cast<int>(std::ceil(tabsH)), islandW,
                        static_cast<int>(std::ceil(tabsH)));
    cells_->setGeometryModel(geometry_);
    // The chip hangs from the strip and may reach below it.
    const int filters = filterCount(currentActions());
    handle_->setGeometry(0, 0, islandW, filters >= 1 && progress < 0.5 ? kHandleStrip + 12 : kHandleStrip);
    handle_->setVisible(handleT_ > 0);
    handle_->setState(progress, filters, handleT_);
    // The handle overlaps the tray and, with the chip, the tabs, so it has to lie on top to be
    // seen and tapped.
    handle_->raise();
    // Only the island takes the pointer; the strip beside it stays the page's.
    setMask(QRegion(island_->geometry()));
    raise();
}

void BottomBar::report() {
    const qreal p = trayProgress();
    // The watch filters the whole program's events, so it exists just from the first sign of an
    // open tray until the tray is shut and no longer meant to be open.
    if (p > 0 && !escapeWatch_) {
        QPointer<BottomBar> self(this);
        escapeWatch_ =
            new EscapeWatch(this, [self] { return self && self->isVisible() && self->handleBack(); });
    } else if (p == 0 && escapeWatch_ && !tray_->isOpen()) {
        delete escapeWatch_;
        escapeWatch_ = nullptr;
    }
    // Callers report after each layout; listeners hear of it just when the value has moved.
    if (p != lastReported_) {
        lastReported_ = p;
        Q_EMIT trayProgressChanged(p);
    }
}

void BottomBar::setItemsSource(std::function<QList<GlassTabItem>(const QWidget*)> source) {
    itemsSource_ = std::move(source);
    rereadItems();
}

void BottomBar::rereadItems() {
    if (!itemsSource_) {
        return;
    }
    QList<GlassTabItem> items = itemsSource_(this);
    // The destinations themselves never change under the bar, only their texts.
    if (items.size() != items_.size()) {
        return;
    }
    // The texts go to the cells first; the new layout then measures the labels, whose widths may
    // have changed with the language.
    items_ = std::move(items);
    cells_->setItems(items_);
    relayout();
}

bool BottomBar::event(QEvent* event) {
    // The base class goes first, so the bar has taken in its new language or parent when the texts
    // are read again.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange) {
        rereadItems();
    }
    return handled;
}

// Returns true when an open tray used up the step back, and false to let the caller go on with it.
// The Escape watch asks the same way.
bool BottomBar::handleBack() {
    if (!tray_->isOpen()) {
        return false;
    }
    tray_->close();
    return true;
}

void BottomBar::trackDrag(QWidget* w) {
    w->installEventFilter(this);
}

bool BottomBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange) {
            relayout();
        }
        return QWidget::eventFilter(watched, event);
    }
    auto* w = qobject_cast<QWidget*>(watched);
    // Events from widgets outside the island never count as a drag.
    if (!w || (w != island_ && !island_->isAncestorOf(w))) {
        return QWidget::eventFilter(watched, event);
    }
    const bool hasTools = !currentActions().isEmpty();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        // Without tools no press is recorded, so the moves that follow find no start and are left
        // alone.
        if (hasTools && m->button() == Qt::LeftButton) {
            // Global coordinates, because the island moves under the pointer during a drag and
            // local ones would move with it.
            pressY_ = m->globalPosition().y();
            lastY_ = *pressY_;
            lastMs_ = Clock::instance().elapsedMs();
            speed_ = 0;
            dragging_ = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (!pressY_) {
            break;
        }
        const qreal y = m->globalPosition().y();
        const qint64 now = Clock::instance().elapsedMs();
        // Two moves within one millisecond keep the earlier speed, which also avoids a division by
        // zero. Going from 500 to 484 in 8 ms gives -2000 px per second: upwards is negative.
        if (now > lastMs_) {
            speed_ = (y - lastY_) * 1000.0 / static_cast<qreal>(now - lastMs_);
            lastMs_ = now;
        }
        // A press at 500 becomes a drag at 493, and the tray's first step is then -7, so the way
        // to the threshold is not lost. Later steps are measured from the last position.
        if (!dragging_ && std::abs(y - *pressY_) >= kDragSlop) {
            dragging_ = true;
            tray_->dragStart();
            // The drag starts where the pointer went down.
            tray_->dragUpdate(y - *pressY_);
        } else if (dragging_) {
            tray_->dragUpdate(y - lastY_);
        }
        lastY_ = y;
        if (dragging_) {
            // Keeps the moves of a drag from the widget that was pressed.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            pressY_.reset();
            tray_->dragEnd(speed_);
            // The release is held back too, so a drag that began on a tab or a tool does not end
            // as a tap on it.
            return true;
        }
        // The press never became a drag: it is forgotten, and the release goes on to the widget as
        // a tap.
        pressY_.reset();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velquin
