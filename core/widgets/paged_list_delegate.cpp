/*
 * Measures and paints the rows of a paged list by their kind and turns a click or key on an error
 * row into a retry of the model. Both sizeHint and paint start from styles(), which keeps fonts,
 * metrics and line heights until watchStyles' callbacks mark them stale. Heights in sizeHint and
 * offsets in the paint methods use the same constants and line heights, so a change to one side
 * needs the other. Rectangles are computed left-to-right and mirrored last, and retryRect serves
 * both the drawing and the hit test.
 */
#include "core/widgets/paged_list_delegate.h"

#include "core/theme/directional_runs.h"
#include <QFontMetricsF>

#include "core/adaptive/media_data.h"
#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/paged_list_model.h"
#include "core/widgets/shimmer.h"

#include <QAbstractProxyModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velquin {

namespace {
constexpr int kPadH = 16;
constexpr int kPadV = 12;
constexpr int kLineGap = 2;
constexpr int kErrorPad = 16;
constexpr int kButtonHeight = 36;
constexpr int kButtonPadH = 12;
constexpr int kSpinner = 24;
constexpr int kRetryIcon = DesignTokens::kIconMedium;
constexpr int kRetryIconGap = DesignTokens::kSpace8;

using RowKind = PagedListModel::RowKind;

// The paged model behind a view's model (which may be a proxy over it).
PagedListModel* pagedModelOf(QAbstractItemModel* model) {
    // Proxies may be stacked, so each is unwrapped in turn. A chain that ends in another model, or
    // in none, gives null.
    while (auto* proxy = qobject_cast<QAbstractProxyModel*>(model))
        model = proxy->sourceModel();
    return qobject_cast<PagedListModel*>(model);
}

RowKind kindOf(const QModelIndex& index) {
    return static_cast<RowKind>(index.data(PagedListModel::RowKindRole).toInt());
}

// A rectangle laid out from the leading edge, mirrored in right-to-left.
QRect visual(const QStyleOptionViewItem& o, const QRect& logical) {
    return QStyle::visualRect(o.direction, o.rect, logical);
}

// A text cut to the box, at the row's leading edge, read in the direction of
// the whole text (a number or a Latin name keeps its order in Arabic).
void drawLeading(QPainter* p, const QStyleOptionViewItem& o, const QRect& box, const QString& text) {
    // Two directions are at work: the text's own decides how it is cut and read, while the row's
    // is handed on separately for its place in the box.
    const Qt::LayoutDirection direction = textDirectionIn(text, o.direction);
    const QString shown = elideText(text, QFontMetricsF(p->font()), box.width(), direction);
    drawTextIn(p, box, Qt::AlignLeft | Qt::AlignVCenter, shown, o.direction, direction);
}

int lineOf(const AppTextStyle& s, qreal scale) {
    // Rounded up so that a scaled line is not clipped: a line height of 18 at scale 1.25 is 22.5
    // and becomes 23.
    return static_cast<int>(std::ceil(s.lineHeight() * scale));
}

} // namespace

namespace {

// Marks the kept lookups stale on the view's events that can change them.
class StylesWatch final : public QObject {
public:
    StylesWatch(std::function<void()> stale, QObject* parent) : QObject(parent), stale_(std::move(stale)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::FontChange:
            stale_();
            break;
        default:
            break;
        }
        // The watch just listens; the view still handles the event itself.
        return false;
    }

private:
    std::function<void()> stale_;
};

} // namespace

PagedListDelegate::PagedListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void PagedListDelegate::watchStyles(const QWidget* view) const {
    // Cleared first, so the early return for a null view leaves the lookups stale and the next
    // call makes them again.
    stylesFresh_ = false;
    // One delegate follows one view at a time. When another view asks, the filter moves over to
    // it; a late scope callback from the former view merely costs one more lookup.
    if (stylesWatch_ && stylesView_ != view) {
        if (stylesView_)
            const_cast<QWidget*>(stylesView_.data())->removeEventFilter(stylesWatch_);
    }
    stylesView_ = view;
    if (!view)
        return;
    auto* dependant = const_cast<QWidget*>(view);
    // The callbacks are handed to scopes and to the watch, and the view may outlive this delegate,
    // so they hold a guarded pointer instead of a bare this.
    QPointer<const PagedListDelegate> self(this);
    const auto stale = [self] {
        if (self)
            self->stylesFresh_ = false;
    };
    // Without a scope there is nothing to be told by: look again each time.
    const bool themed = ThemeScope::depend(dependant, stale) != nullptr;
    const bool measured = MediaScope::depend(dependant, stale) != nullptr;
    if (!stylesWatch_)
        stylesWatch_ = new StylesWatch(stale, const_cast<PagedListDelegate*>(this));
    // Installing the same filter again on the same object does not double it, so this may run
    // after each stale mark.
    dependant->installEventFilter(stylesWatch_);
    stylesFresh_ = themed && measured;
}

void PagedListDelegate::setGround(QColor AppColors::*role) {
    // A null role leaves the ground unpainted, as paint checks it before filling.
    ground_ = role;
}

const PagedListDelegate::Styles& PagedListDelegate::styles(const QWidget* view) const {
    // A long list's layout asks once per row: the lookups, which walk the
    // view's parents, are made again only after something they read changed.
    if (stylesFresh_ && view && view == stylesView_)
        return styles_;
    const AppThemeData* found = AppTheme::of(view);
    const AppColors* colors = found && found->colors ? found->colors : &AppColors::dark();
    const AppThemeData* theme = found ? found : &AppTheme::lightTheme();
    const qreal scale = textScaleOf(view);
    // Must come before the comparison below: even when the values turn out unchanged, this call
    // renews the subscriptions and lets the next row take the short path.
    watchStyles(view);
    // Theme and colours are compared by address, not by content. A match keeps the fonts and
    // metrics already built.
    if (styles_.colors == colors && styles_.theme == theme && styles_.textScale == scale)
        return styles_;
    // A new theme or text scale: fonts and metrics once, not per row.
    Styles s;
    s.colors = colors;
    s.theme = theme;
    s.textScale = scale;
    const AppTextTheme& t = theme->text;
    s.title = scaledFont(t.titleSmall, scale);
    s.subtitle = scaledFont(t.bodySmall, scale);
    s.trailing = scaledFont(t.bodySmall, scale);
    s.section = scaledFont(t.titleMedium, scale);
    s.body = scaledFont(t.bodyMedium, scale);
    s.button = scaledFont(t.labelLarge, scale);
    // Metrics are taken from the scaled fonts, so they follow the font assignments above.
    s.titleMetrics.emplace(s.title);
    s.subtitleMetrics.emplace(s.subtitle);
    s.trailingMetrics.emplace(s.trailing);
    s.sectionMetrics.emplace(s.section);
    s.bodyMetrics.emplace(s.body);
    s.buttonMetrics.emplace(s.button);
    s.titleLine = lineOf(t.titleSmall, scale);
    s.subtitleLine = lineOf(t.bodySmall, scale);
    s.sectionLine = lineOf(t.titleMedium, scale);
    s.bodyLine = lineOf(t.bodyMedium, scale);
    s.buttonLine = lineOf(t.labelLarge, scale);
    styles_ = std::move(s);
    return styles_;
}

QSize PagedListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Styles& s = styles(option.widget);
    // No width of its own: a row takes the view's width, so a scroll bar
    // that appears never makes the rows wider than the view.
    const int width = 0;
    // Item rows are all two lines high, so the layout of a long list asks
    // no item for its texts.
    const int itemHeight = std::max(kMinRowHeight, 2 * kPadV + s.titleLine + kLineGap + s.subtitleLine);
    // With a title line of 20 and a subtitle line of 16, an item is 2 * 12 + 20 + 2 + 16 = 62
    // high, unless kMinRowHeight is larger.
    switch (kindOf(index)) {
    // Skeletons share the item height, so rows keep their place when real items take over.
    case RowKind::item:
    case RowKind::skeleton:
        return {width, itemHeight};
    case RowKind::section:
        // The 16 above and 8 below are the insets paintSection cuts off again, leaving exactly one
        // section line.
        return {width, 16 + s.sectionLine + 8};
    case RowKind::error:
        // Message, gap and button stacked between the pads: with a body line of 20 this is 32 + 20
        // + 8 + 36 = 96. retryRect puts the button at 16 + 20 + 8 = 44, so it ends at 80 with the
        // lower pad of 16 left.
        return {width, 2 * kErrorPad + s.bodyLine + 8 + kButtonHeight};
    case RowKind::empty:
        return {width, std::max(kMinRowHeight, 2 * kErrorPad + s.bodyLine)};
    case RowKind::footer:
        return {width, 2 * 16 + kSpinner};
    }
    return {width, kMinRowHeight};
}

void PagedListDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const Styles& s = styles(option.widget);
    // The row painters change font, pen, brush and render hints freely; the restore at the end
    // keeps these from reaching the next row. An early return is therefore fine inside a helper
    // but not in this method.
    p->save();
    p->setLayoutDirection(option.direction);
    // Rows lay their own ground, so their texts contrast in either theme
    // whatever the view beneath paints.
    if (ground_)
        p->fillRect(option.rect, s.colors->*ground_);
    switch (kindOf(index)) {
    case RowKind::item:
        paintItem(p, option, index, s);
        break;
    case RowKind::section:
        paintSection(p, option, index, s);
        break;
    case RowKind::skeleton:
        paintSkeleton(p, option, index, s);
        break;
    case RowKind::error:
        paintError(p, option, index, s);
        break;
    case RowKind::empty: {
        p->setFont(s.body);
        p->setPen(s.colors->textSecondary);
        const QRect r = option.rect.adjusted(kErrorPad, kErrorPad, -kErrorPad, -kErrorPad);
        drawTextIn(p, r, Qt::AlignCenter,
                   s.bodyMetrics->elidedText(index.data().toString(), Qt::ElideRight, r.width()),
                   option.direction, textDirectionIn(index.data().toString(), option.direction));
        break;
    }
    case RowKind::footer:
        paintFooter(p, option, index, s);
        break;
    }
    p->restore();
}

void PagedListDelegate::paintItem(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index,
                                  const Styles& s) const {
    const AppColors& c = *s.colors;
    // Selection wins over hover, so the two fills are not laid on each other. The focus ring comes
    // after either one and stays visible.
    if (o.state & QStyle::State_Selected)
        p->fillRect(o.rect, c.selectedFill);
    else if (o.state & QStyle::State_MouseOver)
        p->fillRect(o.rect, c.hoverFill);
    if (o.state & QStyle::State_HasFocus) {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(c.tint, 2));
        p->setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole ring inside
        // the row.
        p->drawRoundedRect(QRectF(o.rect).adjusted(1, 1, -1, -1), 4, 4);
    }
    // When the index belongs to the paged model itself, one call fetches all three texts. Under a
    // proxy the cast fails and the roles are read through the index instead, because a proxy's row
    // number need not be the source's.
    const auto* model = qobject_cast<const PagedListModel*>(index.model());
    const ListRowText text =
        model ? model->rowText(index.row())
              : ListRowText{index.data().toString(), index.data(PagedListModel::SubtitleRole).toString(),
                            index.data(PagedListModel::TrailingRole).toString()};
    const QRect content = o.rect.adjusted(kPadH, kPadV, -kPadH, -kPadV);
    // The height is fixed for two lines, so a lone title is centred in it: in a content height of
    // 38, a title line of 20 starts 9 down. With a subtitle line of 16 the lines fill all 38 and
    // start at the top.
    const int lines = s.titleLine + (text.subtitle.isEmpty() ? 0 : kLineGap + s.subtitleLine);
    const int top = content.top() + std::max(0, (content.height() - lines) / 2);
    int trailingWidth = 0;
    if (!text.trailing.isEmpty()) {
        // The trailing text gets at most two fifths of the content, 143 of 358, so a long one
        // cannot push the title out. The extra pixel keeps rounding from cutting a text that fits.
        trailingWidth =
            std::min(s.trailingMetrics->horizontalAdvance(text.trailing) + 1, content.width() * 2 / 5);
        // QRect::right() is the last column inside, hence the + 1: content from 16 to 373 and a
        // width of 50 give a left edge of 324.
        const QRect logical(content.right() - trailingWidth + 1, top, trailingWidth, s.titleLine);
        p->setFont(s.trailing);
        p->setPen(c.textTertiary);
        drawLeading(p, o, visual(o, logical), text.trailing);
        // The gap counts just when there is a trailing text; otherwise the title has the full
        // width.
        trailingWidth += 8;
    }
    const int textWidth = std::max(0, content.width() - trailingWidth);
    p->setFont(s.title);
    p->setPen(c.textPrimary);
    drawLeading(p, o, visual(o, QRect(content.left(), top, textWidth, s.titleLine)), text.title);
    if (!text.subtitle.isEmpty()) {
        p->setFont(s.subtitle);
        p->setPen(c.textSecondary);
        // The trailing text stands on the title's line, so the subtitle may run the full content
        // width beneath it.
        const QRect logical(content.left(), top + s.titleLine + kLineGap, content.width(), s.subtitleLine);
        drawLeading(p, o, visual(o, logical), text.subtitle);
    }
}

void PagedListDelegate::paintSection(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index,
                                     const Styles& s) const {
    const QRect logical = o.rect.adjusted(kPadH + 4, 16, -(kPadH + 4), -8);
    p->setFont(s.section);
    p->setPen(s.colors->textSecondary);
    drawLeading(p, o, visual(o, logical), index.data().toString());
}

void PagedListDelegate::paintSkeleton(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex&,
                                      const Styles& s) const {
    // Two grey lines in the place of the title and the subtitle.
    const QColor fill = skeletonColors(*s.colors).still;
    const QRect content = o.rect.adjusted(kPadH, kPadV, -kPadH, -kPadV);
    // Counts both lines unconditionally, unlike paintItem, since a skeleton has no texts to look
    // at.
    const int lines = s.titleLine + kLineGap + s.subtitleLine;
    const int top = content.top() + std::max(0, (content.height() - lines) / 2);
    const AppTextTheme& t = s.theme->text;
    // Each bar is three quarters of the scaled font size and centred in its line: a size of 16 at
    // scale 1 gives a bar of 12, set 4 down in a line of 20.
    const int titleBar = static_cast<int>(std::lround(t.titleSmall.size * s.textScale * 0.75));
    const int subtitleBar = static_cast<int>(std::lround(t.bodySmall.size * s.textScale * 0.75));
    const QRect title(content.left(), top + (s.titleLine - titleBar) / 2,
                      static_cast<int>(content.width() * 0.55), titleBar);
    const QRect subtitle(content.left(), top + s.titleLine + kLineGap + (s.subtitleLine - subtitleBar) / 2,
                         static_cast<int>(content.width() * 0.35), subtitleBar);
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(visual(o, title), 4, 4);
    p->drawRoundedRect(visual(o, subtitle), 4, 4);
}

QRect PagedListDelegate::retryRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Styles& s = styles(option.widget);
    const QString label = index.data(PagedListModel::TrailingRole).toString();
    const int width =
        kRetryIcon + kRetryIconGap + s.buttonMetrics->horizontalAdvance(label) + 2 * kButtonPadH;
    // Starts left of the message by the button's inner padding, 16 - 12 = 4, so that the icon
    // inside lines up with the message at 16 while the hover shape reaches further out.
    const QRect logical(option.rect.left() + kErrorPad - kButtonPadH,
                        option.rect.top() + kErrorPad + s.bodyLine + 8, width, kButtonHeight);
    return visual(option, logical);
}

void PagedListDelegate::paintError(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index,
                                   const Styles& s) const {
    const AppColors& c = *s.colors;
    const QRect message(o.rect.left() + kErrorPad, o.rect.top() + kErrorPad, o.rect.width() - 2 * kErrorPad,
                        s.bodyLine);
    p->setFont(s.body);
    p->setPen(c.textPrimary);
    drawLeading(p, o, visual(o, message), index.data().toString());
    const QRect button = retryRect(o, index);
    // Hover is the state of the whole row, so the button lights up wherever the pointer is on it.
    if (o.state & QStyle::State_MouseOver) {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(c.hoverFill);
        p->drawRoundedRect(button, 8, 8);
    }
    // The kit's one Retry look: the clockwise arrow in tint, then the label in
    // the accent-text colour, as the Retry button draws them.
    const QString label = index.data(PagedListModel::TrailingRole).toString();
    const QRect inner = button.adjusted(kButtonPadH, 0, -kButtonPadH, 0);
    // The button rectangle is mirrored already. Icon and label are therefore mirrored within
    // inner; doing it within the row would move them off the button.
    const QRect logicalIcon(inner.left(), inner.center().y() - kRetryIcon / 2, kRetryIcon, kRetryIcon);
    const QRect logicalText(logicalIcon.right() + 1 + kRetryIconGap, inner.top(),
                            s.buttonMetrics->horizontalAdvance(label), inner.height());
    paintGlyph(p, QRectF(QStyle::visualRect(o.direction, inner, logicalIcon)), icon_glyphs::refresh, c.tint);
    p->setFont(s.button);
    p->setPen(c.accentText());
    p->drawText(QStyle::visualRect(o.direction, inner, logicalText), Qt::AlignCenter, label);
}

void PagedListDelegate::paintFooter(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index,
                                    const Styles& s) const {
    // The same height whether or not a page is loading.
    if (!index.data(PagedListModel::BusyRole).toBool())
        return;
    // Inset by half the pen width, so the stroke's outer edge fits the spinner's box: 21.5 + 2.5 =
    // 24.
    const QRectF arc(o.rect.center().x() - kSpinner / 2.0 + 1.25, o.rect.center().y() - kSpinner / 2.0 + 1.25,
                     kSpinner - 2.5, kSpinner - 2.5);
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(s.colors->tint, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree: from twelve o'clock, three quarters of a turn
    // clockwise. Nothing here advances the angle, so the arc stands still.
    p->drawArc(arc, 90 * 16, -270 * 16);
}

bool PagedListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    // The view's model may be a proxy, but retry belongs to the paged model and takes no row, so
    // no index needs mapping back.
    auto* paged = pagedModelOf(model);
    if (!paged || kindOf(index) != RowKind::error)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Hit-tested against the rectangle that paintError draws, already mirrored, so the
        // clickable area follows the button in right-to-left too. A release elsewhere in the row
        // gets the default handling.
        if (mouse->button() == Qt::LeftButton &&
            retryRect(option, index).contains(mouse->position().toPoint())) {
            paged->retry();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Keys act on the error row as a whole, without a hit test. Returning true reports the
        // event as handled; other keys fall through to the base class.
        if (key == Qt::Key_Space || key == Qt::Key_Select) {
            paged->retry();
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace velquin
