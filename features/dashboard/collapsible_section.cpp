/*
 * Shows a tappable header above a body of rows that opens and closes with motion. A tap only calls
 * the caller's onToggle; the section changes when the caller answers with setExpanded(). That
 * starts two animations, one moving turn_ for the chevron and one moving open_ for the body, and
 * their ticks call applyOpen(), which brings the widgets in line with both values. The header
 * reads the turn back from the section whenever it paints.
 */
#include "features/dashboard/collapsible_section.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/theme/text_direction.h"
#include "core/widgets/interactive_surface.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace velquin {

namespace {

// The header: glyph, title, count and a chevron that turns while open.
class SectionHeader final : public InteractiveSurface {
public:
    // The section is read at paint time and not owned.
    SectionHeader(const CollapsibleSection* section, QWidget* parent)
        : InteractiveSurface(parent), section_(section) {
        setShapeRadius(DesignTokens::kSpace12);
        setMinimumHeight(DesignTokens::kMinTapTarget);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Plain fields: setting one repaints nothing, so the section's setters call update() after a
    // change.
    QString title;
    char16_t glyph = 0;
    QString count;

    QSize sizeHint() const override { return {200, DesignTokens::kMinTapTarget}; }

protected:
    // Lays the parts out by cutting strips off one shrinking rectangle, so the order of the cuts
    // is the layout: glyph, then chevron from the far end, then title, and the count in what
    // remains.
    void paintEvent(QPaintEvent* event) override {
        InteractiveSurface::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppColors& c = AppColors::of(this);
        const AppThemeData* theme = AppTheme::of(this);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int pad = DesignTokens::kSpace8;
        const int icon = DesignTokens::kIconMedium;
        QRect inner = rect().adjusted(pad, pad, -pad, -pad);
        // Cuts a strip off the leading side, which is the right in a right-to-left layout.
        // QRect::right() is the last column inside, hence the + 1: with right() at 99 and a width
        // of 20 the strip covers columns 80 to 99 and inner then ends at 79.
        auto take = [&](int width) {
            QRect box = rtl ? QRect(inner.right() - width + 1, inner.top(), width, inner.height())
                            : QRect(inner.left(), inner.top(), width, inner.height());
            if (rtl) {
                inner.setRight(inner.right() - width);
            } else {
                inner.setLeft(inner.left() + width);
            }
            return box;
        };
        // The mirror of take(): cuts from the trailing side.
        auto takeEnd = [&](int width) {
            QRect box = rtl ? QRect(inner.left(), inner.top(), width, inner.height())
                            : QRect(inner.right() - width + 1, inner.top(), width, inner.height());
            if (rtl) {
                inner.setLeft(inner.left() + width);
            } else {
                inner.setRight(inner.right() - width);
            }
            return box;
        };
        // Without a glyph neither its box nor the gap after it is taken, so the title moves up to
        // the edge.
        if (glyph) {
            const QRect box = take(icon);
            paintGlyph(&p, QRectF(box.left(), box.center().y() - icon / 2.0, icon, icon), glyph,
                       c.textTertiary);
            take(DesignTokens::kSpace12);
        }
        // The chevron at the end, half a turn while open.
        const QRect chevronBox = takeEnd(icon);
        p.save();
        // The origin moves to the middle of the box so the chevron turns in place; a turn of 0.5
        // stands at 90 degrees. The painter is restored afterwards, or the texts would turn with
        // it.
        p.translate(QRectF(chevronBox).center());
        p.rotate(180.0 * section_->chevronTurn());
        paintGlyph(&p, QRectF(-icon / 2.0, -icon / 2.0, icon, icon), icon_glyphs::chevronDown,
                   c.textTertiary);
        p.restore();
        takeEnd(DesignTokens::kSpace8);

        const QFont titleFont = theme ? theme->text.titleSmall.font() : font();
        const QFont countFont = theme ? theme->text.bodyMedium.font() : font();
        const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
        // Rounded up: a rounded-down advance elides the title it measured.
        const int titleWidth =
            std::min(static_cast<int>(std::ceil(QFontMetricsF(titleFont).horizontalAdvance(title))),
                     inner.width() - countWidth - DesignTokens::kSpace8);
        // The title gives way before the count does: 200 left and a count 30 wide allow it 170
        // less the gap. In a very narrow header that falls below zero, so the width is held at 0.
        const QRect titleBox = take(std::max(0, titleWidth));
        p.setFont(titleFont);
        p.setPen(c.textSecondary);
        const int align = Qt::AlignVCenter | Qt::AlignLeading;
        // The title's direction is worked out from its own text, so it can differ from the
        // layout's.
        drawTextIn(&p, titleBox, align,
                   QFontMetrics(titleFont).elidedText(title, Qt::ElideRight, titleBox.width()),
                   layoutDirection(), textDirectionIn(title, layoutDirection()));
        take(DesignTokens::kSpace8);
        p.setFont(countFont);
        p.setPen(c.textTertiary);
        // The count gets all that is left and starts right after the title, not at the far end.
        drawTextIn(&p, inner, align, count, layoutDirection());
    }

private:
    const CollapsibleSection* section_;
};

} // namespace

// The order matters: setTitle() and setCount() need header_, and applyOpen() needs the header, the
// body and its opacity effect. Both factors start at their end value, so a section created open
// doesn't animate.
CollapsibleSection::CollapsibleSection(CollapsibleSectionParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new SectionHeader(this, this);
    header_ = header;
    header_->setOnTap([this] {
        // params_ isn't changed here, so a caller that ignores the tap leaves the section as it
        // was.
        if (params_.onToggle) {
            params_.onToggle();
        }
    });
    column->addWidget(header_);
    body_ = new QWidget(this);
    rows_ = new QVBoxLayout(body_);
    rows_->setContentsMargins(0, DesignTokens::kSpace8, 0, 0);
    rows_->setSpacing(0);
    body_->setGraphicsEffect(new QGraphicsOpacityEffect(body_));
    column->addWidget(body_);
    setTitle(params_.title);
    header->glyph = params_.glyph;
    setCount(params_.count);
    turn_ = open_ = params_.isExpanded ? 1 : 0;
    applyOpen();
}

// A new row changes the body's height hint, so the height limit is worked out again in case the
// section is partly open.
void CollapsibleSection::addRow(QWidget* row) {
    rows_->addWidget(row);
    applyOpen();
}

// The cast holds because the constructor puts nothing but a SectionHeader in header_.
void CollapsibleSection::setTitle(const QString& title) {
    params_.title = title;
    static_cast<SectionHeader*>(header_)->title = title;
    header_->setAccessibleName(title);
    header_->update();
}

// The formatted text serves both the painted count and the accessible description, so the two
// can't differ.
void CollapsibleSection::setCount(qint64 count) {
    params_.count = count;
    auto* header = static_cast<SectionHeader*>(header_);
    header->count = formatCount(this, count);
    header_->setAccessibleDescription(header->count);
    header_->update();
}

// Asking for the current state returns early, so a caller may pass its state on every update
// without restarting the motion.
void CollapsibleSection::setExpanded(bool expanded) {
    if (expanded == params_.isExpanded) {
        return;
    }
    params_.isExpanded = expanded;
    animate(expanded);
}

void CollapsibleSection::animate(bool expanded) {
    const qreal to = expanded ? 1 : 0;
    // Starts one of the two motions from wherever its value is now: closing at 0.4 runs from 0.4
    // to 0, without a jump but over the full duration. The old animation is deleted first, or both
    // would write the same value.
    auto run = [this, to](QVariantAnimation*& motion, qreal& value, int ms) {
        delete motion;
        motion = nullptr;
        const int duration = DesignTokens::motionDuration(this, ms);
        // With no motion wanted the value jumps to its end at once.
        if (duration <= 0) {
            value = to;
            applyOpen();
            return;
        }
        motion = new QVariantAnimation(this);
        motion->setStartValue(value);
        motion->setEndValue(to);
        motion->setDuration(duration);
        motion->setEasingCurve(DesignTokens::kMotionEasing);
        // value is bound to the member turn_ or open_ and not to a local, so the reference stays
        // good after this lambda has returned.
        connect(motion, &QVariantAnimation::valueChanged, this, [this, &value](const QVariant& v) {
            value = v.toReal();
            applyOpen();
        });
        motion->start();
    };
    run(turnMotion_, turn_, kChevronMs);
    run(openMotion_, open_, kSizeMs);
    // Publishes the new expanded state at once, without waiting for a first tick.
    applyOpen();
}

// Can be called at any time, as it derives everything from params_ and open_. The semantics follow
// the requested state, while visibility, height and opacity follow the motion, so a closing
// section already reads as collapsed while its rows are still seen.
void CollapsibleSection::applyOpen() {
    header_->setSemantics({.expanded = params_.isExpanded});
    header_->update();
    body_->setVisible(open_ > 0);
    // Fully open lifts the limit, so the rows can grow freely. In between, a body with a hint of
    // 200 at 0.25 is limited to 50.
    if (open_ >= 1) {
        body_->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        // Anchored at the top: the rows are cut from below while it closes.
        body_->setMaximumHeight(qRound(body_->sizeHint().height() * open_));
    }
    static_cast<QGraphicsOpacityEffect*>(body_->graphicsEffect())->setOpacity(open_);
    // Off when fully open, so the rows are then painted directly and not through the effect.
    body_->graphicsEffect()->setEnabled(open_ < 1);
}

} // namespace velquin
