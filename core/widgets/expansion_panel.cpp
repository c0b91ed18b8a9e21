/*
 * Drives a collapsible panel from one flag, expanded_. Taps on the header go through toggle to
 * setExpanded, which shows or hides the body at once, refreshes what the header reports to
 * assistive technology, starts the chevron's motion and then emits the signal. Only the chevron is
 * animated: turn_ holds its current position, and setTurn keeps that value and the drawn glyph in
 * step.
 */
#include "core/widgets/expansion_panel.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_icon.h"
#include "core/widgets/kit_glyph.h"
#include "core/widgets/value_motion.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velquin {

namespace {

// The chevron, turned by the panel's opening (0 points down, 1 up).
class TurningChevron : public KitGlyph {
public:
    TurningChevron(ThemedColor color, QWidget* parent)
        : KitGlyph(icon_glyphs::chevronDown, DesignTokens::kIconLarge, std::move(color), parent) {}
    void setTurn(qreal turn) {
        turn_ = turn;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // Moves the origin to the centre, rotates, and moves it back, so the glyph turns in place
        // instead of swinging round the top left corner. A turn of 0.5 gives 90 degrees.
        p.translate(centre);
        p.rotate(180.0 * turn_);
        p.translate(-centre);
        const qreal size = DesignTokens::kIconLarge;
        paintGlyph(&p, QRectF(centre - QPointF(size / 2, size / 2), QSizeF(size, size)), glyph(),
                   currentColor());
    }

private:
    qreal turn_ = 0;
};

} // namespace

// The initialisers build on each other in the order the members are declared: params_ first, then
// expanded_ from it, then turn_ from expanded_. Reordering the members would read values not yet
// set.
ExpansionPanel::ExpansionPanel(QWidget* body, ExpansionPanelParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), expanded_(params_.initiallyExpanded),
      turn_(expanded_ ? 1 : 0), body_(body) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new InteractiveSurface;
    header_->setObjectName(QStringLiteral("expansion.header"));
    header_->setShapeRadius(DesignTokens::kInkRadius);
    header_->setMinimumHeight(DesignTokens::kMinTapTarget);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(params_.headerPadding);
    row->setSpacing(DesignTokens::kSpace12);
    const ThemedColor color = params_.titleColor
                                  ? params_.titleColor
                                  : ThemedColor([](const AppColors& c) { return c.textPrimary; });
    if (params_.leadingIcon) {
        row->addWidget(new KitGlyph(*params_.leadingIcon, DesignTokens::kIconLarge, color));
    }
    title_ = new ElidedLabel;
    title_->setTextStyle(AppTheme::lightTheme().text.bodyMedium);
    title_->setColor(color);
    title_->setText(params_.title);
    title_->setMaxLines(0);
    row->addWidget(title_, 1);
    auto* chevron = new TurningChevron(color, header_);
    chevron_ = chevron;
    // Starts at the final angle, so a panel that begins open shows no opening motion.
    chevron->setTurn(turn_);
    row->addWidget(chevron_);
    header_->setOnTap([this] { toggle(); });
    column->addWidget(header_);

    // Without a body the panel still toggles, turns its chevron and emits; bodyBox_ just stays
    // null. The box carries bodySpacing as its top margin, so the gap disappears together with the
    // body.
    if (body_) {
        auto* bodyBox = new QWidget;
        auto* bodyLayout = new QVBoxLayout(bodyBox);
        bodyLayout->setContentsMargins(0, params_.bodySpacing, 0, 0);
        bodyLayout->addWidget(body_);
        column->addWidget(bodyBox);
        // Comes after addWidget has given the box a parent; showing it before that would open it
        // as a window of its own.
        bodyBox->setVisible(expanded_);
        bodyBox_ = bodyBox;
    }
    applySemantics();
}

void ExpansionPanel::setExpanded(bool expanded) {
    // Returning here keeps the signal to real changes, and lets a listener write the same state
    // back without a loop.
    if (expanded == expanded_) {
        return;
    }
    expanded_ = expanded;
    if (bodyBox_) {
        bodyBox_->setVisible(expanded_);
    }
    applySemantics();
    const qreal target = expanded_ ? 1 : 0;
    // Starts from the current turn, not from the opposite end: closing a panel whose chevron has
    // reached 0.4 asks for a motion from 0.4 to 0.
    runValueMotion(this, motion_, DesignTokens::motionDuration(this), turn_, target,
                   DesignTokens::kMotionEasing, [this](const QVariant& v) { setTurn(v.toReal()); });
    Q_EMIT expandedChanged(expanded_);
}

void ExpansionPanel::setTitle(const QString& title) {
    // Stored first because applySemantics takes the accessible name from params_.
    params_.title = title;
    title_->setText(title);
    applySemantics();
}

void ExpansionPanel::setTurn(qreal turn) {
    turn_ = turn;
    // The cast holds because the constructor is the only place that sets chevron_, and it stores a
    // TurningChevron.
    static_cast<TurningChevron*>(chevron_)->setTurn(turn);
}

void ExpansionPanel::applySemantics() {
    SurfaceSemantics s;
    s.role = QAccessible::Button;
    s.merged = true;
    s.expanded = expanded_;
    header_->setSemantics(s);
    header_->setAccessibleName(params_.title);
}

} // namespace velquin
