/*
 * Draws a row of capsule tabs in a card and switches between two layouts: tabs sharing the width,
 * or, at a large text scale, tabs with a minimum width in a horizontal scroller. The constructor
 * creates the tabs once; relayout() then moves the same strip into or out of the scroller when the
 * media watch reports a change that crosses the threshold. A tap just calls onSelected_; the
 * selection shown changes when the owner calls setSelectedIndex().
 */
#include "core/widgets/capsule_tabs.h"

#include "core/theme/design_tokens.h"
#include "core/widgets/app_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/media_watch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velquin {

namespace {

// A length of 14 at the text scale must exceed 18 before the tabs scroll: 14 × 1.28 = 17.92 still
// shares the width, 14 × 1.29 = 18.06 scrolls.
constexpr qreal kScrollProbeSize = 14;
constexpr qreal kScrollThreshold = 18;
constexpr int kScrollingTabMinWidth = 104;

// One tab: a capsule whose selected fill fades in and out.
class CapsuleTab final : public InteractiveSurface {
public:
    CapsuleTab(const AppCapsuleTab& spec, bool selected, QWidget* parent)
        : InteractiveSurface(parent), amount_(selected ? 1 : 0) {
        setObjectName(spec.identifier);
        setShapeRadius(DesignTokens::kCapsuleRadius);
        setMinimumHeight(DesignTokens::kMinTapTarget);
        setAccessibleName(spec.label);
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(DesignTokens::kSpace4, DesignTokens::kSpace12, DesignTokens::kSpace4,
                                DesignTokens::kSpace12);
        label_ = new ElidedLabel(spec.label, AppTheme::lightTheme().text.bodySmall, &AppColors::textTertiary,
                                 this);
        label_->setAlignment(Qt::AlignHCenter);
        box->addWidget(label_);
        fade_ = new QVariantAnimation(this);
        fade_->setEasingCurve(DesignTokens::kMotionEasing);
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            amount_ = v.toReal();
            update();
        });
        // Last in the constructor, as it uses both label_ and fade_. It sets the text style, the
        // colour and the accessible state for the initial selection.
        setSelected(selected, false);
    }

    void setSelected(bool selected, bool animate) {
        selected_ = selected;
        AppTextStyle style = AppTheme::lightTheme().text.bodySmall;
        style.weight = selected ? 700 : 500;
        label_->setTextStyle(style);
        label_->setColorRole(selected ? &AppColors::textPrimary : &AppColors::textTertiary);
        SurfaceSemantics s;
        s.role = QAccessible::Button;
        s.selected = selected;
        setSemantics(s);
        const qreal target = selected ? 1 : 0;
        fade_->stop();
        const int duration = DesignTokens::motionDuration(this);
        // No fade when motion is reduced, when the caller asks for none or while the tab is
        // hidden: the fill jumps to its end state.
        if (!animate || duration <= 0 || !isVisible()) {
            amount_ = target;
            update();
            return;
        }
        fade_->setDuration(duration);
        // Starting from the present amount lets a selection reversed midway turn back smoothly:
        // stopped at 0.4, the fill runs from 0.4 to 0, not from 1.
        fade_->setStartValue(amount_);
        fade_->setEndValue(target);
        fade_->start();
    }

    bool isSelected() const { return selected_; }
    qreal selectedAmount() const { return amount_; }
    ElidedLabel* label() const { return label_; }

protected:
    void paintBackground(QPainter* painter) override {
        if (amount_ <= 0) {
            return;
        }
        QColor fill = AppColors::of(this).selectedFill;
        // Scales the theme colour's own alpha: a fill of alpha 0.5 at amount 0.4 is painted at
        // 0.2.
        fill.setAlphaF(static_cast<float>(fill.alphaF() * amount_));
        painter->fillPath(shapePath(), fill);
    }

private:
    ElidedLabel* label_;
    QVariantAnimation* fade_;
    qreal amount_;
    bool selected_ = false;
};

} // namespace

bool AppCapsuleTabs::scrollsAt(qreal textScale) {
    return kScrollProbeSize * textScale > kScrollThreshold;
}

AppCapsuleTabs::AppCapsuleTabs(QList<AppCapsuleTab> tabs, int selectedIndex,
                               std::function<void(int)> onSelected, QMargins padding, QWidget* parent)
    : QWidget(parent), specs_(std::move(tabs)), selected_(selectedIndex), onSelected_(std::move(onSelected)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding);
    strip_ = new QWidget;
    stripLayout_ = new QHBoxLayout(strip_);
    stripLayout_->setContentsMargins(0, 0, 0, 0);
    stripLayout_->setSpacing(0);
    for (qsizetype i = 0; i < specs_.size(); ++i) {
        // An index outside the list, such as -1, matches no tab and leaves all of them unselected.
        auto* tab = new CapsuleTab(specs_[i], i == selected_, strip_);
        const int index = static_cast<int>(i);
        tab->setOnTap([this, index] {
            if (onSelected_) {
                // Called through a copy because the owner's handler may delete this widget, and
                // onSelected_ with it, while the function is still running.
                const std::function<void(int)> selected = onSelected_;
                selected(index);
            }
        });
        tabs_.append(tab);
    }
    AppCardParams card;
    card.radius = DesignTokens::kCapsuleRadius;
    card.padding =
        QMargins(DesignTokens::kSpace4, DesignTokens::kSpace4, DesignTokens::kSpace4, DesignTokens::kSpace4);
    card_ = new AppCard(nullptr, card, this);
    outer->addWidget(card_);
    // The scroller keeps the strip's height as its labels grow with the text scale.
    strip_->installEventFilter(this);
    // relayout() reads media_, so the watch must exist before the first call, which also gives the
    // still empty card its content.
    media_ = new MediaWatch(this, [this] { relayout(); });
    relayout();
}

bool AppCapsuleTabs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == strip_ && event->type() == QEvent::LayoutRequest && scroller_) {
        scroller_->setFixedHeight(strip_->sizeHint().height());
    }
    return QWidget::eventFilter(watched, event);
}

InteractiveSurface* AppCapsuleTabs::tab(int index) const {
    return index >= 0 && index < tabs_.size() ? tabs_[index] : nullptr;
}

void AppCapsuleTabs::setSelectedIndex(int index) {
    if (index == selected_) {
        return;
    }
    selected_ = index;
    for (qsizetype i = 0; i < tabs_.size(); ++i) {
        static_cast<CapsuleTab*>(tabs_[i])->setSelected(i == selected_, true);
    }
}

void AppCapsuleTabs::relayout() {
    const bool scroll = scrollsAt(media_->media().textScale);
    // laidOut_ forces the first pass: scrolling_ starts false, so at scale 1 the modes would match
    // and the card stay empty.
    if (laidOut_ && scroll == scrolling_) {
        return;
    }
    laidOut_ = true;
    scrolling_ = scroll;
    for (qsizetype i = 0; i < tabs_.size(); ++i) {
        // Taken out and added again to change the stretch. The order survives because each tab
        // goes to the end in turn: A B becomes B A, then A B.
        stripLayout_->removeWidget(tabs_[i]);
        stripLayout_->addWidget(tabs_[i], scroll ? 0 : 1);
        tabs_[i]->setMinimumWidth(scroll ? kScrollingTabMinWidth : 0);
        // Shared width: every tab gets the same share, whatever its label.
        tabs_[i]->setSizePolicy(scroll ? QSizePolicy::Minimum : QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    (void)card_->takeChild();
    if (scroll) {
        scroller_ = new QScrollArea;
        scroller_->setFrameShape(QFrame::NoFrame);
        // Scrolled by wheel, drag or keyboard focus, as a row of chips is.
        scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller_->setWidgetResizable(true);
        scroller_->setAutoFillBackground(false);
        scroller_->viewport()->setAutoFillBackground(false);
        scroller_->setWidget(strip_);
        scroller_->setFixedHeight(strip_->sizeHint().height());
        card_->setChild(scroller_);
    } else {
        if (scroller_) {
            // The scroller owns the strip; taking it out first keeps the strip and its tabs from
            // being deleted with it.
            scroller_->takeWidget();
            delete scroller_;
            scroller_ = nullptr;
        }
        card_->setChild(strip_);
    }
}

} // namespace velquin
