/*
 * Measures, lays out and paints tabs on a glass island, and fits that island into page headers.
 * Label widths at the current text scale go into layoutFor, and its result drives both the height
 * reported to the parent and the placing of the tabs, so the reserved space matches the rows. A
 * tap travels from a tab through the island to the owner's callback and does not move the
 * highlight by itself; setSelectedIndex does that. The outer widgets add padding, set the bar
 * beside or below a leading widget, or cover it with another control.
 */
#include "core/widgets/glass/glass_tab_bar.h"

#include "core/adaptive/media_data.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass/glass_panel.h"
#include "core/widgets/media_watch.h"
#include "core/widgets/root_frame.h"
#include "core/widgets/value_motion.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {
constexpr int kIslandInset = 4;
constexpr int kIconSize = 24;
constexpr int kIconGap = 4;
// Padding above and below, icon and gap add up to 8 + 24 + 4 + 8 = 44, the same as
// GlassIslandTabs::kRowExtra. Change them together, or the painted content no longer matches the
// row height.
constexpr int kTabVerticalPadding = 8;

// A plain QWidget reports a size hint of -1, so the largest of hint, minimum hint, minimum height
// and 0 is taken: with only a minimum height of 40 set, the result is 40. A null widget takes no
// space.
int naturalHeight(const QWidget* w, int width) {
    if (!w) {
        return 0;
    }
    if (w->hasHeightForWidth()) {
        return w->heightForWidth(width);
    }
    return std::max({w->sizeHint().height(), w->minimumSizeHint().height(), w->minimumHeight(), 0});
}

// A label height of 16 gives max(50, 16 + 44) = 60; the floor of 50 applies to label heights below
// 6.
qreal rowHeightFor(const IslandLayout& layout) {
    return std::max(GlassIslandTabs::kMinRowHeight, layout.labelHeight + GlassIslandTabs::kRowExtra);
}
} // namespace

GlassIslandTab::GlassIslandTab(const GlassTabItem& item, QWidget* parent)
    : InteractiveSurface(parent), item_(item) {
    setObjectName(item.id.isEmpty() ? QStringLiteral("glassIslandTab") : item.id);
    setAccessibleName(item.label);
    setToolTip(item.label);
    setShapeRadius(DesignTokens::kCapsuleRadius);
}

void GlassIslandTab::setSelected(bool selected, bool animate) {
    // While a motion is still running, even an unchanged value goes on, so that a call without
    // animation can replace the running one.
    if (selected == selected_ && !motion_) {
        return;
    }
    selected_ = selected;
    SurfaceSemantics s = semantics();
    s.selected = selected;
    setSemantics(s);
    const qreal target = selected ? 1 : 0;
    const int ms = animate ? DesignTokens::motionDuration(this) : 0;
    // The motion starts from shown_, the fill as it is now, so reversing a half-finished fade does
    // not jump.
    runValueMotion(this, motion_, ms, shown_, target, DesignTokens::kMotionEasing, [this](const QVariant& v) {
        shown_ = v.toReal();
        update();
    });
}

void GlassIslandTab::paintBackground(QPainter* painter) {
    if (shown_ <= 0) {
        return;
    }
    QColor fill = AppColors::of(this).tintSoft;
    // Scales the tint's own alpha, so at shown_ = 1 the fill is exactly tintSoft and keeps its
    // translucency.
    fill.setAlphaF(static_cast<float>(fill.alphaF() * shown_));
    painter->fillPath(shapePath(), fill);
}

void GlassIslandTab::paintEvent(QPaintEvent* event) {
    // The base class paints first, so that the icon and label end up on top.
    InteractiveSurface::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& c = AppColors::of(this);
    AppTextStyle style = GlassIslandTabs::labelStyle(this);
    // Weight and colours follow selected_ and switch at once, while the fill behind them fades
    // with shown_.
    style.weight = selected_ ? 700 : 500;
    const QFont font = scaledFont(style, textScaleOf(this));
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height();
    const qreal content = kIconSize + kIconGap + lineHeight;
    // Centres icon and label as one block but never starts above the padding. In a 60 high cell
    // with a 16 high line the block is 44, so the icon starts at 8 and the label at 36.
    const qreal top = std::max<qreal>(kTabVerticalPadding, (height() - content) / 2);
    paintGlyph(&p, QRectF((width() - kIconSize) / 2.0, top, kIconSize, kIconSize), item_.icon,
               selected_ ? c.tint : c.textTertiary);
    p.setFont(font);
    p.setPen(selected_ ? c.accentText() : c.textSecondary); // the selected tab stands on the soft tint
    const QRectF labelBox(0, top + kIconSize + kIconGap, width(), lineHeight);
    // Even one tab per row can be narrower than its label (300 in a cell of 190), so the text is
    // cut at the cell's edge.
    p.setClipRect(labelBox);
    p.drawText(labelBox, Qt::AlignCenter | Qt::TextSingleLine, item_.label);
}

GlassIslandTabs::GlassIslandTabs(QList<GlassTabItem> items, int selectedIndex,
                                 std::function<void(int)> onSelected, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), selected_(selectedIndex),
      onSelected_(std::move(onSelected)) {
    setObjectName(QStringLiteral("glassIslandTabs"));
    // Created before the tabs, because Qt stacks later siblings higher and the tabs must lie over
    // the glass.
    panel_ = new GlassPanel(this, DesignTokens::kCapsuleRadius, DesignTokens::kCapsuleRadius);
    for (int i = 0; i < items_.size(); ++i) {
        auto* tab = new GlassIslandTab(items_[i], this);
        // Reports the index for the selected tab too, and leaves selected_ alone; the owner
        // decides whether the selection moves.
        tab->setOnTap([this, i] {
            if (onSelected_) {
                onSelected_(i);
            }
        });
        tab->setSelected(i == selected_, false);
        tabs_.push_back(tab);
    }
    // Another text scale changes the label widths, and with them columns and height. The parent is
    // told first, then the tabs are placed again at the present width.
    media_ = new MediaWatch(this, [this] {
        updateGeometry();
        relayout();
    });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Measuring uses this bold weight for every label, although unselected tabs paint at 500, so
// selecting a tab does not change the layout.
AppTextStyle GlassIslandTabs::labelStyle(const QWidget* context) {
    const AppThemeData* theme = AppTheme::of(context);
    AppTextStyle style = (theme ? *theme : AppTheme::lightTheme()).text.bodyMedium;
    style.size = 12;
    style.weight = 700;
    return style;
}

QList<qreal> GlassIslandTabs::measureLabels(const QWidget* context, const QStringList& labels,
                                            qreal* lineHeight) {
    const AppTextStyle style = labelStyle(context);
    const qreal scale = context ? textScaleOf(context) : 1.0;
    const QFontMetricsF metrics(scaledFont(style, scale));
    QList<qreal> widths;
    for (const QString& label : labels) {
        widths.push_back(metrics.horizontalAdvance(label));
    }
    if (lineHeight) {
        *lineHeight = style.lineHeight() * (scale > 0 ? scale : 1.0);
    }
    return widths;
}

// Tries three layouts in order: equal shares in one row, one row with cells sized by their labels,
// then two columns or one. It reads no widget state, so equal input gives equal output. Without
// labels it returns no widths and one column, which makes zero rows.
IslandLayout GlassIslandTabs::layoutFor(const QList<qreal>& widths, qreal labelHeight, qreal availableWidth) {
    IslandLayout out;
    out.labelHeight = labelHeight;
    // The floor keeps the width positive for very narrow parents: 40 available gives max(30, 48) =
    // 48.
    const qreal w = std::max(availableWidth - kOuterPadding, kMinCell);
    const auto n = static_cast<int>(widths.size());
    if (n == 0) {
        return out;
    }
    const qreal share = w / n;
    if (std::all_of(widths.begin(), widths.end(), [&](qreal x) { return x <= share; })) {
        out.columns = n;
        out.tabWidths = QList<qreal>(n, share);
        return out;
    }
    QList<qreal> cells;
    qreal sum = 0;
    for (const qreal x : widths) {
        // Short labels still get a 48 wide cell. Widths 100, 20, 20 become 100, 48, 48, a sum of
        // 196; with 230 available, w is 220, so each cell gains 24 / 3 = 8 and they end as 108,
        // 56, 56.
        cells.push_back(std::max(x, kMinCell));
        sum += cells.back();
    }
    if (sum > w) {
        // Two columns need every label to fit half the width; a single wider one puts each tab on
        // its own row. Labels of 90 with w = 240 fit the halves of 120.
        const bool halves = std::all_of(widths.begin(), widths.end(), [&](qreal x) { return x <= w / 2; });
        out.columns = n >= 2 && halves ? 2 : 1;
        out.tabWidths = QList<qreal>(n, w / out.columns);
        return out;
    }
    out.columns = n;
    const qreal extra = (w - sum) / n;
    for (const qreal c : cells) {
        out.tabWidths.push_back(c + extra);
    }
    return out;
}

IslandLayout GlassIslandTabs::layoutFor(const QWidget* context, const QStringList& labels,
                                        qreal availableWidth) {
    qreal lineHeight = 0;
    const QList<qreal> widths = measureLabels(context, labels, &lineHeight);
    return layoutFor(widths, lineHeight, availableWidth);
}

// Widths 20, 50 and 10 need 10 + 64 + 74 + 64 = 212. This is roomier than the least width at which
// layoutFor keeps one row.
qreal GlassIslandTabs::neededWidth(const QList<qreal>& labelWidths) {
    qreal sum = kOuterPadding;
    for (const qreal w : labelWidths) {
        sum += std::max<qreal>(64, w + 24);
    }
    return sum;
}

qreal GlassIslandTabs::neededWidth(const QWidget* context, const QStringList& labels) {
    return neededWidth(measureLabels(context, labels, nullptr));
}

QStringList GlassIslandTabs::labels() const {
    QStringList out;
    for (const GlassTabItem& item : items_) {
        out.push_back(item.label);
    }
    return out;
}

void GlassIslandTabs::setSelectedIndex(int index) {
    if (index == selected_) {
        return;
    }
    selected_ = index;
    // The index is not checked against the range: one that matches no tab, such as -1, leaves
    // every tab unselected.
    for (int i = 0; i < tabs_.size(); ++i) {
        tabs_[i]->setSelected(i == index, true);
    }
}

// Runs the layout for the width asked about rather than reading layout_, which belongs to the
// current width. The inset counts twice, above and below the rows.
int GlassIslandTabs::heightForWidth(int width) const {
    const IslandLayout layout = layoutFor(this, labels(), width);
    return static_cast<int>(std::ceil(layout.rows(count()) * rowHeightFor(layout))) + 2 * kIslandInset;
}

QSize GlassIslandTabs::sizeHint() const {
    const int w = static_cast<int>(std::ceil(neededWidth(this, labels())));
    return {w, heightForWidth(w)};
}

// Pairs the narrowest useful width, 48 + 10 = 58, with the height the wrapped tabs need at that
// width.
QSize GlassIslandTabs::minimumSizeHint() const {
    return {static_cast<int>(kMinCell + kOuterPadding),
            heightForWidth(static_cast<int>(kMinCell + kOuterPadding))};
}

void GlassIslandTabs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void GlassIslandTabs::relayout() {
    layout_ = layoutFor(this, labels(), width());
    const qreal rowHeight = rowHeightFor(layout_);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < tabs_.size(); ++i) {
        const int row = i / std::max(1, layout_.columns);
        // With 2 columns, tab 2 falls in row 1 and starts that row, so no earlier width is added
        // and it begins at the inset.
        const int firstInRow = row * layout_.columns;
        qreal x = kIslandInset;
        for (int j = firstInRow; j < i; ++j) {
            x += layout_.tabWidths.value(j);
        }
        const qreal w = layout_.tabWidths.value(i);
        // Positions are computed from the left and mirrored here, so tab 0 stands at the right
        // under right-to-left.
        const qreal left = rtl ? width() - x - w : x;
        tabs_[i]->setGeometry(QRectF(left, kIslandInset + row * rowHeight, w, rowHeight).toRect());
    }
}

GlassTabBar::GlassTabBar(QList<GlassTabItem> items, int selectedIndex, std::function<void(int)> onSelected,
                         QMargins islandPadding, QWidget* parent)
    : QWidget(parent), padding_(islandPadding) {
    setObjectName(QStringLiteral("glassTabBar"));
    island_ = new GlassIslandTabs(std::move(items), selectedIndex, std::move(onSelected), this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Has a value in every case here; GlassTabHeader treats an empty one as "does not fit".
std::optional<qreal> GlassTabBar::neededWidth() const {
    return padding_.left() + padding_.right() + GlassIslandTabs::neededWidth(this, island_->labels());
}

int GlassTabBar::heightForWidth(int width) const {
    // The padding is taken off before the island is asked, since its wrapping depends on its own
    // width. Padding wider than the bar counts as a width of 0.
    return padding_.top() + padding_.bottom() +
           island_->heightForWidth(std::max(0, width - padding_.left() - padding_.right()));
}

QSize GlassTabBar::sizeHint() const {
    const int w = static_cast<int>(std::ceil(neededWidth().value_or(0)));
    return {w, heightForWidth(w)};
}

QSize GlassTabBar::minimumSizeHint() const {
    const QSize inner = island_->minimumSizeHint();
    return {inner.width() + padding_.left() + padding_.right(),
            inner.height() + padding_.top() + padding_.bottom()};
}

void GlassTabBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int left = rtl ? padding_.right() : padding_.left();
    const int right = rtl ? padding_.left() : padding_.right();
    const int w = std::max(0, width() - left - right);
    island_->setGeometry(left, padding_.top(), w, island_->heightForWidth(w));
}

// With a clearance of 30 the end margin is 46: on the right normally, on the left under
// right-to-left. A null context counts as left-to-right.
QMargins glassHeaderPadding(const QWidget* context, bool clearStatusItems) {
    const int end = 16 + (clearStatusItems ? static_cast<int>(StatusBand::endClearanceOf(context)) : 0);
    const bool rtl = context && context->layoutDirection() == Qt::RightToLeft;
    return rtl ? QMargins(end, 0, 16, 8) : QMargins(16, 0, end, 8);
}

GlassTabHeader::GlassTabHeader(QWidget* leading, qreal minLeadingWidth, GlassTabBar* tabBar, QWidget* parent)
    : QWidget(parent), leading_(leading), minLeading_(minLeadingWidth), tabBar_(tabBar) {
    setObjectName(QStringLiteral("glassTabHeader"));
    if (leading) {
        leading->setParent(this);
    }
    // tabBar must not be null, while leading may be, and is then treated as having no height.
    tabBar->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// An exact match still counts as fitting. Height and placement both ask this, so the two agree on
// row or stack for the same width.
bool GlassTabHeader::fits(int width) const {
    const std::optional<qreal> needed = tabBar_->neededWidth();
    return needed && minLeading_ + *needed <= width;
}

int GlassTabHeader::heightForWidth(int width) const {
    const int lead = naturalHeight(leading_, width);
    if (fits(width)) {
        // fits() returned true, so the optional holds a value here and below in resizeEvent.
        const int needed = static_cast<int>(std::ceil(*tabBar_->neededWidth()));
        return std::max(lead, tabBar_->heightForWidth(needed));
    }
    return lead + tabBar_->heightForWidth(width);
}

QSize GlassTabHeader::sizeHint() const {
    const int w = static_cast<int>(minLeading_ + tabBar_->neededWidth().value_or(0));
    return {w, heightForWidth(w)};
}

void GlassTabHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    row_ = fits(width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (row_) {
        const int needed = static_cast<int>(std::ceil(*tabBar_->neededWidth()));
        const int h = height();
        const int barH = tabBar_->heightForWidth(needed);
        // The bar takes just its needed width and the leading widget gets the rest: 1000 wide with
        // 300 needed leaves 700. The bar stands at the end side and is centred vertically.
        const int rest = width() - needed;
        if (leading_) {
            leading_->setGeometry(rtl ? needed : 0, 0, rest, h);
        }
        tabBar_->setGeometry(rtl ? 0 : rest, (h - barH) / 2, needed, barH);
        return;
    }
    int y = 0;
    if (leading_) {
        const int lead = naturalHeight(leading_, width());
        leading_->setGeometry(0, 0, width(), lead);
        y = lead;
    }
    tabBar_->setGeometry(0, y, width(), tabBar_->heightForWidth(width()));
}

GlassTabSlot::GlassTabSlot(const Builder& builder, QMargins padding, QWidget* parent)
    : QWidget(parent), padding_(padding) {
    setObjectName(QStringLiteral("glassTabSlot"));
    // The builder may keep the callback longer than the slot lives, so it holds a QPointer that
    // turns null with the slot. A call made while the builder still runs finds bar_ null, which
    // relayout allows for.
    QPointer<GlassTabSlot> self(this);
    bar_ = builder([self](const QRectF& rect) {
        if (self && self->glass_ != rect) {
            self->glass_ = rect;
            self->relayout();
        }
    });
    if (bar_) {
        bar_->setParent(this);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void GlassTabSlot::setChild(QWidget* child) {
    if (child == child_) {
        return;
    }
    if (capsule_) {
        // Deletion waits for the event loop, so a cover can be removed from within one of its own
        // handlers.
        capsule_->deleteLater();
        capsule_ = nullptr;
    }
    child_ = child;
    if (child) {
        capsule_ = new GlassCapsule(child, this);
        // A child added to an already visible parent stays hidden until it is shown explicitly.
        capsule_->show();
    }
    if (bar_) {
        // Hidden, not destroyed: the bar keeps its state under the cover.
        bar_->setVisible(!child);
    }
    relayout();
}

// Asks the bar even while it is covered, so opening or closing the cover does not change the
// slot's height.
int GlassTabSlot::heightForWidth(int width) const {
    return bar_ ? (bar_->hasHeightForWidth() ? bar_->heightForWidth(width) : bar_->sizeHint().height()) : 0;
}

QSize GlassTabSlot::sizeHint() const {
    return bar_ ? bar_->sizeHint() : QSize();
}

void GlassTabSlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void GlassTabSlot::relayout() {
    if (bar_) {
        // The bar gets the whole slot; the padding insets only the capsule.
        bar_->setGeometry(rect());
    }
    if (capsule_) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QMargins m =
            rtl ? QMargins(padding_.right(), padding_.top(), padding_.left(), padding_.bottom()) : padding_;
        capsule_->setGeometry(rect().marginsRemoved(m));
        capsule_->raise();
    }
}

} // namespace velquin
