/*
 * Draws a rounded, outlined surface around one child widget and builds the grouped form, in which
 * rows and hairline dividers share such a surface. Changes of params or child run through apply(),
 * which turns the params into layout margins, width limits, tap handler and accessibility role.
 * Painting reads the same params again, so layout and painting have to agree on margin and outline
 * width. A group is a card without padding around a plain stack widget, and an event filter owned
 * by that stack shows or hides dividers as rows come and go.
 */
#include "core/widgets/app_card.h"

#include "core/theme/design_tokens.h"
#include "core/widgets/content_rebuild.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/media_watch.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace {

// Shared by the card's outline and the dividers, so both switch to the stronger border under high
// contrast.
QColor defaultOutline(const AppColors& c, bool highContrast) {
    return highContrast ? c.borderStrong : c.border;
}

// Rows of a group share the card's corners: their fills are rounded where
// they meet the card's edge.
void roundRow(QWidget* row, qreal radius, bool top, bool bottom) {
    if (auto* surface = qobject_cast<InteractiveSurface*>(row)) {
        surface->setShapeRadius(radius, top, bottom);
    }
}

} // namespace

AppCard::AppCard(QWidget* child, AppCardParams params, QWidget* parent) : InteractiveSurface(parent) {
    layout_ = new QVBoxLayout(this);
    layout_->setSpacing(0);
    // Filled before setChild, which already runs apply(). With a null child setChild returns
    // early, so the last call here is what configures an empty card.
    params_ = std::move(params);
    setChild(child);
    apply();
}

AppCard* AppCard::group(const QList<QWidget*>& rows, int dividerIndent, QWidget* parent) {
    QWidget* stack = AppCardDivider::divided(rows, dividerIndent);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // A single row is first and last at once and gets all its corners; in a group of three the
        // middle row gets none.
        roundRow(rows[i], DesignTokens::kCardRadius, i == 0, i == rows.size() - 1);
    }
    AppCardParams params;
    params.padding = {};
    params.radius = DesignTokens::kCardRadius;
    // The stack is a plain QWidget, so the rounding in apply() passes it by and the rows keep the
    // corners set above.
    return new AppCard(stack, std::move(params), parent);
}

void AppCard::setChild(QWidget* child) {
    if (child_ == child) {
        return;
    }
    // The child's own handler may be what replaces it.
    retireWidget(child_);
    child_ = child;
    if (child) {
        layout_->addWidget(child);
    }
    apply();
}

// Ownership passes to the caller. child_ is cleared, so the same widget can be given back later
// without setChild taking it for the current one.
QWidget* AppCard::takeChild() {
    QWidget* child = child_;
    child_ = nullptr;
    if (child) {
        layout_->removeWidget(child);
        child->setParent(nullptr);
    }
    return child;
}

void AppCard::setParams(AppCardParams params) {
    params_ = std::move(params);
    apply();
}

void AppCard::apply() {
    const QMargins m = visualMargins(params_.margin, layoutDirection());
    const int line = params_.outlineWidth;
    // Margin, padding and outline add up: a default card insets its child by 0 + 16 + 1 = 17
    // pixels on each side. Without the outline's share the child would cover the line.
    layout_->setContentsMargins(m + visualMargins(params_.padding, layoutDirection()) +
                                QMargins(line, line, line, line));
    // The other branch has to undo an earlier setFixedWidth, which sets both the minimum and the
    // maximum.
    if (params_.width) {
        setFixedWidth(*params_.width + m.left() + m.right());
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
    InteractiveSurface::setOnTap(params_.onTap);
    setShapeRadius(params_.radius);
    SurfaceSemantics s;
    // The content stays readable; a tappable card adds the press action.
    s.merged = false;
    s.role = params_.onTap ? QAccessible::Button : QAccessible::Grouping;
    s.reportEnabled = static_cast<bool>(params_.onTap);
    setSemantics(s);
    // A lone tappable child without padding fills the card up to its corners.
    if (child_ && params_.padding.isNull()) {
        roundRow(child_, params_.radius, true, true);
    }
    update();
}

QColor AppCard::fillColor() const {
    const AppColors& c = AppColors::of(this);
    return params_.color ? params_.color(c) : c.surface;
}

QColor AppCard::outlineColor() const {
    const AppColors& c = AppColors::of(this);
    return params_.outline ? params_.outline(c) : defaultOutline(c, highContrast());
}

void AppCard::changeEvent(QEvent* event) {
    InteractiveSurface::changeEvent(event);
    // The layout margins were computed for the previous direction.
    if (event->type() == QEvent::LayoutDirectionChange) {
        apply();
    }
}

QPainterPath AppCard::cardPath() const {
    const QRectF box = QRectF(rect().marginsRemoved(visualMargins(params_.margin, layoutDirection())));
    // The radius is held to half the shorter side: a 200 by 20 box with radius 16 is drawn with
    // 10.
    const qreal r = std::min(params_.radius, std::min(box.width(), box.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(box, r, r);
    return path;
}

void AppCard::paintBackground(QPainter* painter) {
    const QPainterPath path = cardPath();
    painter->fillPath(path, fillColor());
    if (params_.outlineWidth > 0) {
        const qreal w = params_.outlineWidth;
        // A pen is centred on its path, so the box is pulled in by half the line, which then lies
        // wholly inside the card's edge. A box smaller than the line gives negative sizes, which
        // the max with 0 catches.
        const QRectF box = path.boundingRect().adjusted(w / 2, w / 2, -w / 2, -w / 2);
        const qreal r = std::max<qreal>(0, std::min(params_.radius, std::min(box.width(), box.height()) / 2));
        painter->setPen(QPen(outlineColor(), w));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box, r, r);
    }
}

void AppCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBackground(&p);
    // The hover or press tint and the focus ring go on top of fill and outline, and a card without
    // a tap handler has neither.
    if (!isTappable()) {
        return;
    }
    const AppColors& colors = AppColors::of(this);
    const QPainterPath shape = cardPath();
    const QColor fill = stateFill(colors, isHovered(), isPressed());
    if (fill.alpha() > 0) {
        p.fillPath(shape, fill);
    }
    if (isFocusVisible()) {
        paintFocusRing(&p, shape, colors, highContrast());
    }
}

namespace {

// A divider stands only between two shown rows: a row hidden at the end
// (a group's folded part) leaves no line across the card's rounded bottom.
class DividersFollowRows final : public QObject {
public:
    DividersFollowRows(QWidget* stack, const QList<QWidget*>& rows, const QList<AppCardDivider*>& dividers)
        : QObject(stack) {
        for (QWidget* row : rows) {
            rows_ << row;
            row->installEventFilter(this);
        }
        for (AppCardDivider* divider : dividers) {
            dividers_ << divider;
        }
        apply();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // These events tell of a row's own show or hide within the stack, so they arrive even
        // while the card is off screen.
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            apply();
        }
        return false;
    }

private:
    // Divider i - 1 sits above row i and shows when that row and some earlier row are shown. With
    // rows shown, hidden, shown, the first divider hides and the second stays. isHidden is asked
    // because isVisible would be false until the window is on screen.
    void apply() {
        bool shownBefore = false;
        for (qsizetype i = 0; i < rows_.size(); ++i) {
            const bool shown = rows_[i] && !rows_[i]->isHidden();
            if (i > 0 && dividers_[i - 1]) {
                dividers_[i - 1]->setVisible(shown && shownBefore);
            }
            shownBefore = shownBefore || shown;
        }
    }

    // A deleted row reads as null and counts as hidden, while its place in the list keeps rows and
    // dividers paired.
    QList<QPointer<QWidget>> rows_;
    QList<QPointer<AppCardDivider>> dividers_;
};

} // namespace

QWidget* AppCardDivider::divided(const QList<QWidget*>& rows, int indent) {
    auto* stack = new QWidget;
    auto* column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QList<AppCardDivider*> dividers;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            dividers << new AppCardDivider(indent, stack);
            column->addWidget(dividers.back());
        }
        column->addWidget(rows[i]);
    }
    // Created after the rows have joined the stack: a parentless widget not yet shown reports
    // itself hidden, which would hide the dividers. The stack owns it.
    new DividersFollowRows(stack, rows, dividers);
    return stack;
}

AppCardDivider::AppCardDivider(int indent, QWidget* parent) : QWidget(parent), indent_(indent) {
    setFixedHeight(DesignTokens::kHairline);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    media_ = new MediaWatch(this, [this] { update(); });
}

QSize AppCardDivider::sizeHint() const {
    return {indent_, DesignTokens::kHairline};
}

void AppCardDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const AppColors& c = AppColors::of(this);
    const QColor line = defaultOutline(c, media_->media().highContrast);
    // The indent stays free at the start edge: 300 wide with an indent of 72 paints x 72 to 299
    // left to right and 0 to 227 right to left. An indent wider than the divider paints nothing.
    const int length = std::max(0, width() - indent_);
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : indent_;
    p.fillRect(QRect(x, 0, length, height()), line);
}

} // namespace velquin
