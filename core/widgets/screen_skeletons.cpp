/*
 * Builds the loading layouts from placeholder bars and circles and hands each finished tree to
 * ShimmerLoading through setChild. Small helpers make one row or heading each, and cardOf stacks
 * rows with dividers into a card. Three of the skeletons are laid out once, in their constructors.
 * DashboardSkeleton instead keeps its column and refills it from resizeEvent when the height calls
 * for another number of rows. Bars take their text style when they are made, while dividers and
 * card frames look up their colours at each paint.
 */
#include "core/widgets/screen_skeletons.h"

#include "core/theme/app_colors.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_theme_of.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {

// Scales the alpha the colour already has instead of replacing it: alpha 0.5 at opacity 0.05 gives
// 0.025.
QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// A 1-pixel line in a role, indented from the start side.
class Divider : public QWidget {
public:
    // Takes a pointer to a member of AppColors, not a colour, so a repaint after a theme change
    // uses the new palette.
    Divider(QColor AppColors::*role, int indent, QWidget* parent)
        : QWidget(parent), role_(role), indent_(indent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The rectangle is laid out as if left to right, and visualRect mirrors it. At width 358
        // and indent 60 the line covers x 60 to 358, or 0 to 298 in a right-to-left layout. The
        // max keeps the width at 0 when the widget is narrower than the indent.
        const QRect logical(indent_, 0, std::max(0, width() - indent_), 1);
        p.fillRect(QStyle::visualRect(layoutDirection(), rect(), logical), AppColors::of(this).*role_);
    }

private:
    QColor AppColors::*role_;
    int indent_;
};

// The skeleton card look drawn behind its rows: onAccent at 0.05, a
// 1-pixel selectedFill border, radius 16.
class CardFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColors& c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.selectedFill, 1));
        p.setBrush(withOpacity(c.onAccent, DesignTokens::kSkeletonCardOpacity));
        const qreal r = DesignTokens::kSkeletonCardRadius;
        // The half-pixel inset puts the 1-pixel pen in the middle of the outermost pixels. At
        // width 100 the outline runs from 0.5 to 99.5, so the stroke fills whole pixels and is not
        // clipped at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
};

// A box of the given width with a centred circle.
QWidget* leadingBox(int boxWidth, int boxHeight, int diameter, QWidget* parent) {
    auto* box = new QWidget(parent);
    // A fixed box lets the text beside it start at the same x whatever the circle's diameter.
    box->setFixedSize(boxWidth, boxHeight);
    auto* l = new QHBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new SkeletonCircle(diameter, box), 0, Qt::AlignCenter);
    return box;
}

// Rows stacked in a card, with dividers between them.
QWidget* cardOf(const std::vector<QWidget*>& rows, QColor AppColors::*dividerRole, int indent, bool container,
                QWidget* parent) {
    // With container set, a plain widget is made without a parent and goes into the
    // SkeletonContainer below, which then stands in for CardFrame.
    auto* inner = container ? new QWidget : new CardFrame(parent);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (size_t i = 0; i < rows.size(); ++i) {
        // Dividers go between rows only: 3 rows get 2, and one row or none gets none.
        if (i > 0)
            column->addWidget(new Divider(dividerRole, indent, inner));
        // Adding a row to this layout also reparents it to inner, so the card owns rows that were
        // created under another widget.
        column->addWidget(rows[i]);
    }
    if (!container)
        return inner;
    return new SkeletonContainer(inner, {}, {}, DesignTokens::kSkeletonCardRadius, std::nullopt, parent);
}

PlaceholderLine* bar(const AppTextStyle& style, PlaceholderLine::Bar spec, QWidget* parent) {
    return new PlaceholderLine(style, spec, parent);
}

QVBoxLayout* newColumn(QWidget* host, QMargins margins = {}) {
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(margins);
    // No automatic spacing: vertical gaps come from addSpacing and from the margins of the rows
    // themselves.
    column->setSpacing(0);
    return column;
}

// ---- actions ---------------------------------------------------------

QWidget* actionsRow(const AppTextTheme& t, QWidget* parent) {
    auto* row = new QWidget(parent);
    // Matches the 48-high leading box with its margins, 4 + 48 + 4. Taller text can still stretch
    // the row.
    row->setMinimumHeight(56);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(4, 4, 16, 4);
    l->setSpacing(0);
    l->addWidget(leadingBox(48, 48, 24, row));
    // The text starts at 4 + 48 + 8 = 60, the divider indent ActionsScreenSkeleton passes to
    // cardOf. Change them together or the lines no longer meet the text.
    l->addSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 8, 0, 8);
    texts->setSpacing(0);
    texts->addWidget(bar(t.titleSmall, {14.0, std::nullopt, std::nullopt}, row));
    texts->addSpacing(2);
    texts->addWidget(bar(t.bodySmall, {12.0, 0.5, std::nullopt}, row));
    l->addLayout(texts, 1);
    return row;
}

QWidget* callHeader(const AppTextTheme& t, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* l = new QHBoxLayout(header);
    l->setContentsMargins(4, 8, 4, 4);
    l->setSpacing(0);
    auto* inner = new QWidget(header);
    inner->setMinimumHeight(48);
    auto* il = new QHBoxLayout(inner);
    il->setContentsMargins(0, 0, 0, 0);
    il->addSpacing(24);
    il->addWidget(bar(t.labelMedium, {12.0, std::nullopt, 120.0}, inner), 0, Qt::AlignVCenter);
    // Takes the spare width, so the bar stays at the start side.
    il->addStretch();
    l->addWidget(inner, 1);
    return header;
}

QWidget* sectionTitle(const AppTextTheme& t, QWidget* parent) {
    auto* title = new QWidget(parent);
    auto* l = new QHBoxLayout(title);
    l->setContentsMargins(4, 24, 4, 8);
    l->addWidget(bar(t.titleSmall, {14.0, std::nullopt, 120.0}, title));
    l->addStretch();
    return title;
}

} // namespace

ActionsScreenSkeleton::ActionsScreenSkeleton(ActionsSkeletonLayout layout, int topInset, QWidget* parent)
    : ShimmerLoading(nullptr, true, parent), layout_(layout) {
    const AppTextTheme& t = textThemeOf(parent);
    auto* content = new QWidget;
    const bool search = layout == ActionsSkeletonLayout::search;
    // Only the search form adds 8 to the inset: a topInset of 20 gives a top margin of 28 there
    // and 20 in the other two.
    auto* column = newColumn(content, QMargins(16, topInset + (search ? 8 : 0), 16, 0));
    for (int rows : {3, 2}) {
        if (layout == ActionsSkeletonLayout::timeline)
            column->addWidget(callHeader(t, content));
        else if (layout == ActionsSkeletonLayout::sections)
            column->addWidget(sectionTitle(t, content));
        std::vector<QWidget*> built;
        for (int i = 0; i < rows; ++i)
            built.push_back(actionsRow(t, content));
        column->addWidget(cardOf(built, &AppColors::selectedFill, 60, false, content));
        column->addSpacing(search ? 12 : 8);
    }
    // Takes the height left over, so the cards stay at the top and are not stretched.
    column->addStretch();
    setChild(content);
}

// ---- conversations ---------------------------------------------------

namespace {
QWidget* conversationRow(const AppTextTheme& t, QWidget* parent) {
    auto* outer = new QWidget(parent);
    auto* column = newColumn(outer, QMargins(0, 4, 0, 0));
    auto* row = new QWidget(outer);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(8, 10, 8, 10);
    l->setSpacing(0);
    auto* lead = leadingBox(28, 28, 24, row);
    l->addWidget(lead, 0, Qt::AlignTop);
    // The text starts at 8 + 28 + 16 = 52, which is the indent of the divider below.
    l->addSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(new PlaceholderLine(t.titleSmall, 0.55, row));
    texts->addSpacing(2);
    texts->addWidget(new PlaceholderLine(t.bodyMedium, 0.95, row));
    texts->addWidget(new PlaceholderLine(t.bodyMedium, 0.7, row));
    texts->addSpacing(2);
    texts->addWidget(new PlaceholderLine(t.bodySmall, 0.35, row));
    l->addLayout(texts, 1);
    // Keeps 28 free at the end of the row, so the bars stop short of the edge.
    l->addSpacing(28);
    column->addWidget(row);
    column->addSpacing(4);
    // The divider is part of the row, so unlike in cardOf the last row has one too.
    column->addWidget(new Divider(&AppColors::border, 52, outer));
    return outer;
}
} // namespace

DashboardSkeleton::DashboardSkeleton(int topInset, QWidget* parent) : ShimmerLoading(nullptr, true, parent) {
    column_ = new QWidget;
    // Must come before fill, which fetches this layout back from column_ and casts it to
    // QVBoxLayout.
    newColumn(column_, QMargins(16, topInset, 16, 0));
    setChild(column_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Shows the 7 rows of the unbounded case until a resize brings a real height.
    fill(rowCountFor(std::nullopt));
}

int DashboardSkeleton::rowCountFor(std::optional<qreal> availableHeight) {
    if (!availableHeight)
        return 7;
    // A row that fits only in part counts whole: 650 / 80 = 8.125 gives 9. The clamp raises the 0
    // of an empty height to 1 and cuts 2000 / 80 = 25 to 24.
    return std::clamp(static_cast<int>(std::ceil(*availableHeight / 80.0)), 1, 24);
}

int DashboardSkeleton::rowCount() const {
    return shown_;
}

bool DashboardSkeleton::unbounded() const {
    // Inside a scroll area the height is the content's own.
    const QWidget* p = parentWidget();
    // QScrollArea puts its widget under the viewport, so the area is the grandparent. Counting
    // rows from the height there would feed back, as the rows themselves make that height. A
    // skeleton deeper inside the scrolled content counts as bounded, one without a parent as
    // unbounded.
    return !p || qobject_cast<const QScrollArea*>(p->parentWidget()) != nullptr;
}

void DashboardSkeleton::resizeEvent(QResizeEvent* event) {
    ShimmerLoading::resizeEvent(event);
    fill(rowCountFor(unbounded() ? std::nullopt : std::optional<qreal>(height())));
}

void DashboardSkeleton::fill(int rows) {
    // Resizes are frequent, and one that leaves the count alone must not rebuild the rows.
    if (rows == shown_)
        return;
    auto* column = static_cast<QVBoxLayout*>(column_->layout());
    // A resize can come while a row is being shown (showing settles the
    // layouts above it): the rows go later, never under their own event.
    while (QLayoutItem* item = column->takeAt(0)) {
        // Null for the stretch at the end, which has no widget. Deleting a layout item leaves its
        // widget alive, so the row is disposed of separately.
        if (QWidget* row = item->widget()) {
            // Hidden at once, or the old rows would stay visible beside the new ones until the
            // deferred delete runs.
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    const AppTextTheme& t = textThemeOf(this);
    for (int i = 0; i < rows; ++i)
        column->addWidget(conversationRow(t, column_));
    // The loop above took the old stretch out together with the rows.
    column->addStretch();
    shown_ = rows;
}

// ---- grouped rows ----------------------------------------------------

GroupedRowsSkeleton::GroupedRowsSkeleton(GroupedRowsSkeletonSpec spec, QWidget* parent)
    : ShimmerLoading(nullptr, true, parent), spec_(std::move(spec)) {
    // From here on the settings are read from spec_, because the parameter has been moved from.
    const AppTextTheme& t = textThemeOf(parent);
    auto* content = new QWidget;
    auto* column = newColumn(content, spec_.padding);
    bool first = true;
    for (int rows : spec_.groupRowCounts) {
        if (!first)
            column->addSpacing(16);
        first = false;
        if (spec_.showSectionTitles) {
            // Adds to the 16 between groups. With a top gap of 8, the first title sits 8 below the
            // padding and later ones 16 + 8 = 24 below the card before.
            column->addSpacing(spec_.sectionTitleTopGap);
            auto* title = new QWidget(content);
            auto* tl = new QHBoxLayout(title);
            tl->setContentsMargins(4, 0, 4, 8);
            tl->addWidget(new PlaceholderLine(t.titleMedium, 0.25, title));
            column->addWidget(title);
        }
        std::vector<QWidget*> built;
        for (int i = 0; i < rows; ++i) {
            auto* row = new QWidget(content);
            row->setMinimumHeight(56);
            auto* l = new QHBoxLayout(row);
            l->setContentsMargins(16, 12, 16, 12);
            l->setSpacing(0);
            const int d = spec_.leadingDiameter;
            // Circles under 28 still get a 28-wide box, so the text starts at 16 + 28 + 16 = 60,
            // while a 40 circle puts it at 72. dividerIndent is not derived from this: a caller
            // who changes the diameter has to set a matching indent.
            l->addWidget(leadingBox(std::max(d, 28), d, d, row));
            l->addSpacing(16);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            texts->addWidget(new PlaceholderLine(t.titleSmall, 0.55, row));
            texts->addSpacing(2);
            texts->addWidget(new PlaceholderLine(t.bodySmall, 0.35, row));
            l->addLayout(texts, 1);
            // Space is reserved but nothing is drawn in it. A size of 0 drops the gap of 8 as
            // well.
            if (spec_.trailingSize > 0) {
                l->addSpacing(8);
                l->addSpacing(spec_.trailingSize);
            }
            built.push_back(row);
        }
        // A group count of 0 still adds a card, one without rows.
        column->addWidget(
            cardOf(built, &AppColors::border, spec_.dividerIndent, spec_.useSkeletonContainer, content));
    }
    column->addStretch();
    setChild(content);
}

// ---- list rows ---------------------------------------------------------

ListRowSkeleton::ListRowSkeleton(int rowCount, bool twoLines, QMargins padding, int leadingDiameter,
                                 int dividerIndent, QWidget* parent)
    : ShimmerLoading(nullptr, true, parent) {
    const AppTextTheme& t = textThemeOf(parent);
    auto* content = new QWidget;
    auto* column = newColumn(content, padding);
    std::vector<QWidget*> built;
    for (int i = 0; i < rowCount; ++i) {
        auto* row = new QWidget(content);
        row->setMinimumHeight(56);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(16, 12, 16, 12);
        l->setSpacing(0);
        // The diameter sets the height of the box but not its width, so the text starts at 16 + 28
        // + 16 = 60, the default dividerIndent, for whatever circle is asked for.
        l->addWidget(leadingBox(28, leadingDiameter, leadingDiameter, row));
        l->addSpacing(16);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new PlaceholderLine(t.titleSmall, {14.0, 0.55, std::nullopt}, row));
        // Without the second bar the row still keeps its minimum height of 56.
        if (twoLines) {
            texts->addSpacing(2);
            texts->addWidget(new PlaceholderLine(t.bodySmall, {12.0, 0.35, std::nullopt}, row));
        }
        l->addLayout(texts, 1);
        built.push_back(row);
    }
    column->addWidget(cardOf(built, &AppColors::border, dividerIndent, true, content));
    column->addStretch();
    setChild(content);
}

} // namespace velquin
