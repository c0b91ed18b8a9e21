/*
 * Lays widgets out plainly when there is no usable vertical fold, and on equal pages beside the
 * fold when there is one. FoldAwareLayout::update() finds the fold, computes the split and hands
 * it to the subclass's place(). The split depends on where the widget lies in the window, so with
 * a fold present update() also queues a measurement, which calls update() again if the left edge
 * has moved. Qt's size questions reach the subclasses through the hooks set in the constructor.
 */
#include "core/adaptive/fold_layouts.h"

#include "core/adaptive/media_data.h"
#include "core/adaptive/owner_placed_layout.h"
#include "core/theme/app_colors.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velquin {

namespace {
// A page of exactly 240 still counts; anything narrower means the plain form.
constexpr qreal kMinPage = 240;

int px(qreal v) {
    return static_cast<int>(std::lround(v));
}

// Also shows the widget, which is how panes come back after place() or setParent() hid them. Null
// is skipped, and negative sizes become 0.
void setGeometryF(QWidget* w, qreal x, qreal y, qreal width, qreal height) {
    if (w) {
        w->setGeometry(px(x), px(y), std::max(0, px(width)), std::max(0, px(height)));
        w->show();
    }
}

QSize hintOf(const QWidget* w) {
    // A plain widget without a layout hints (-1, -1); this turns it into 0 so that sums stay
    // right.
    return w ? w->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
}

QSize minimumOf(const QWidget* w) {
    // minimumSizeHint() of a plain widget leaves out a minimum set by hand, so minimumSize() is
    // joined in.
    return w ? w->minimumSizeHint().expandedTo(w->minimumSize()).expandedTo(QSize(0, 0)) : QSize(0, 0);
}

// Two pages side by side around a 1-pixel line.
QSize besideEachOther(QSize a, QSize b) {
    return {a.width() + 1 + b.width(), std::max(a.height(), b.height())};
}
} // namespace

DisplayFeature middleFold(const QSizeF& size) {
    return DisplayFeature{QRectF(size.width() / 2, 0, 0, size.height()), DisplayFeature::Type::fold,
                          DisplayFeature::State::postureFlat};
}

std::optional<qreal> verticalFoldOf(const QWidget* context) {
    for (const DisplayFeature& f : MediaData::of(context).displayFeatures) {
        const bool foldLike = f.type == DisplayFeature::Type::fold || f.type == DisplayFeature::Type::hinge;
        // Taller than wide means vertical. The first match wins, and its centre is used: bounds
        // from 400 to 401 give 400.5.
        if (foldLike && f.bounds.height() > f.bounds.width()) {
            return f.bounds.center().x();
        }
    }
    return std::nullopt;
}

// f is the fold's x, c the layout's left edge, V the window's width, l and r its side paddings; W
// is the layout's own width. With f = 600.5, V = W = 1000 and the rest 0, the room is 600 on the
// left and 399 on the right. Both pages become 399, lead 201 and trail 0, and 201 + 399 + 1 + 399
// fills the 1000.
std::optional<FoldSplitLengths> computeFoldSplit(qreal f, qreal c, qreal V, qreal l, qreal r, qreal W) {
    if (!std::isfinite(W)) {
        return std::nullopt;
    }
    // The padded window edges in the layout's own coordinates, held inside it: a layout that
    // starts at 100 under a left padding of 20 gets 0, not -80.
    const qreal s = std::clamp(l - c, qreal(0), W);
    const qreal e = std::clamp(V - r - c, qreal(0), W);
    const qreal x = f - c;
    const qreal a = x - 0.5 - s;
    const qreal b = e - x - 0.5;
    const qreal g = (std::isnan(a) || std::isnan(b)) ? std::nan("") : std::min(a, b);
    if (!(std::isnan(g) || g >= kMinPage)) {
        return std::nullopt;
    }
    return FoldSplitLengths{x - 0.5 - g, g, W - x - 0.5 - g};
}

FoldAwareLayout::FoldAwareLayout(QWidget* parent) : QWidget(parent) {
    OwnerPlacedLayout::Hooks hooks;
    hooks.place = [this](const QRect&) { update(); };
    hooks.sizeHint = [this] { return contentSizeHint(); };
    hooks.minimumSize = [this] { return contentMinimumSize(); };
    hooks.heightForWidth = [this](int width) { return contentHeightForWidth(width); };
    new OwnerPlacedLayout(this, std::move(hooks));
}

FoldAwareLayout::~FoldAwareLayout() {
    // The pages' own layouts may still ask while the subclass is gone.
    if (auto* own = dynamic_cast<OwnerPlacedLayout*>(layout())) {
        own->detach();
    }
}

std::optional<FoldSplitLengths> FoldAwareLayout::splitAt(qreal width) const {
    const std::optional<qreal> f = verticalFoldOf(this);
    if (!f) {
        return std::nullopt;
    }
    const MediaData m = MediaData::of(this);
    // Until the first measurement the left edge counts as 0.
    return computeFoldSplit(*f, leftEdge_.value_or(0), m.size.width(), m.padding.left(), m.padding.right(),
                            width);
}

bool FoldAwareLayout::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) {
        // A widget built before it has a parent may find no scope, so each of these events tries
        // again until one is there. The flag keeps it to one subscription.
        if (!subscribed_ && MediaScope::nearest(this)) {
            subscribed_ = true;
            MediaData::depend(this, [this] { update(); });
        }
        update();
    } else if (e->type() == QEvent::LayoutDirectionChange) {
        update();
    }
    return QWidget::event(e);
}

void FoldAwareLayout::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (verticalFoldOf(this)) {
        // A move leaves the size alone, so no layout pass need follow, yet the fold now lies
        // elsewhere within the widget.
        queueMeasure();
    }
}

void FoldAwareLayout::update() {
    ++relayouts_;
    const std::optional<qreal> f = verticalFoldOf(this);
    if (!f) {
        leftEdge_.reset();
        split_.reset();
        place(std::nullopt);
        return;
    }
    split_ = splitAt(width());
    place(split_);
    queueMeasure();
}

void FoldAwareLayout::queueMeasure() {
    if (measureQueued_) {
        return;
    }
    measureQueued_ = true;
    QPointer<FoldAwareLayout> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) {
                // Cleared first, as measureNow() may call update(), which queues the next one.
                self->measureQueued_ = false;
                self->measureNow();
            }
        },
        Qt::QueuedConnection);
}

void FoldAwareLayout::measureNow() {
    if (!verticalFoldOf(this)) {
        return;
    }
    const qreal x = mapTo(window(), QPointF(0, 0)).x();
    // An empty edge counts as moved, so the first measurement lays out again even at 0. The
    // half-pixel tolerance ends the chain: the next measurement finds the same x and stops.
    if (!leftEdge_ || std::abs(x - *leftEdge_) > 0.5) {
        leftEdge_ = x;
        update();
    }
}

FoldHairline::FoldHairline(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FoldHairline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).selectedFill);
}

FoldSplit::FoldSplit(QWidget* start, QWidget* end, int startFlex, int endFlex, QWidget* parent)
    : FoldAwareLayout(parent), start_(start), end_(end), hairline_(new FoldHairline(this)),
      startFlex_(startFlex), endFlex_(endFlex) {
    if (start)
        start->setParent(this);
    if (end)
        end->setParent(this);
}

void FoldSplit::setFlexes(int startFlex, int endFlex) {
    startFlex_ = startFlex;
    endFlex_ = endFlex;
    update();
}

// Must give the same widths as place(), or heights are asked for at the wrong width. For 802 and
// flexes 1:1, half of 801 is 400.5, so the first pane rounds to 401 and the second gets 802 - 401
// - 1 = 400.
std::pair<int, int> FoldSplit::paneWidths(int width) const {
    if (const auto split = splitAt(width)) {
        return {px(split->page), px(split->page)};
    }
    const int firstFlex = rightToLeft() ? endFlex_ : startFlex_;
    // At least 1, so two zero flexes don't divide by zero.
    const int total = std::max(1, startFlex_ + endFlex_);
    const int first = px(std::max<qreal>(0, width - 1) * firstFlex / total);
    return {first, std::max(0, width - first - 1)};
}

QSize FoldSplit::contentSizeHint() const {
    return besideEachOther(hintOf(start_), hintOf(end_));
}

QSize FoldSplit::contentMinimumSize() const {
    return besideEachOther(minimumOf(start_), minimumOf(end_));
}

int FoldSplit::contentHeightForWidth(int width) const {
    const auto [firstW, secondW] = paneWidths(width);
    const QWidget* first = rightToLeft() ? end_.data() : start_.data();
    const QWidget* second = rightToLeft() ? start_.data() : end_.data();
    return std::max(preferredHeightAt(first, firstW), preferredHeightAt(second, secondW));
}

void FoldSplit::place(const std::optional<FoldSplitLengths>& split) {
    const qreal W = width();
    const qreal H = height();
    QWidget* first = rightToLeft() ? end_.data() : start_.data();
    QWidget* second = rightToLeft() ? start_.data() : end_.data();
    if (!split) {
        const int total = std::max(1, (rightToLeft() ? endFlex_ + startFlex_ : startFlex_ + endFlex_));
        const qreal room = std::max<qreal>(0, W - 1);
        const qreal firstW = room * (rightToLeft() ? endFlex_ : startFlex_) / total;
        setGeometryF(first, 0, 0, firstW, H);
        hairline_->setGeometry(px(firstW), 0, 1, px(H));
        // Starts from the rounded edge of the line, not from firstW, so rounding leaves no gap or
        // overlap.
        setGeometryF(second, px(firstW) + 1, 0, W - px(firstW) - 1, H);
    } else {
        setGeometryF(first, split->lead, 0, split->page, H);
        hairline_->setGeometry(px(split->lead + split->page), 0, 1, px(H));
        setGeometryF(second, split->lead + split->page + 1, 0, split->page, H);
    }
    hairline_->show();
    // The panes were given this parent after the line was made and so lie above it until now.
    hairline_->raise();
}

FoldPages::FoldPages(QWidget* child, QWidget* start, QWidget* end, QWidget* parent)
    : FoldAwareLayout(parent), child_(child), start_(start), end_(end), hairline_(new FoldHairline(this)) {
    for (QWidget* w : {child, start, end}) {
        if (w)
            w->setParent(this);
    }
}

QSize FoldPages::contentSizeHint() const {
    // No width comes with this question, so the form of the last placing decides.
    return currentSplit() ? besideEachOther(hintOf(start_), hintOf(end_)) : hintOf(child_);
}

QSize FoldPages::contentMinimumSize() const {
    return currentSplit() ? besideEachOther(minimumOf(start_), minimumOf(end_)) : minimumOf(child_);
}

int FoldPages::contentHeightForWidth(int width) const {
    if (const auto split = splitAt(width)) {
        const int page = px(split->page);
        return std::max(preferredHeightAt(start_, page), preferredHeightAt(end_, page));
    }
    return preferredHeightAt(child_, width);
}

void FoldPages::place(const std::optional<FoldSplitLengths>& split) {
    if (!split) {
        if (start_)
            start_->hide();
        if (end_)
            end_->hide();
        hairline_->hide();
        setGeometryF(child_, 0, 0, width(), height());
        return;
    }
    if (child_)
        child_->hide();
    QWidget* first = rightToLeft() ? end_.data() : start_.data();
    QWidget* second = rightToLeft() ? start_.data() : end_.data();
    setGeometryF(first, split->lead, 0, split->page, height());
    hairline_->setGeometry(px(split->lead + split->page), 0, 1, height());
    hairline_->show();
    setGeometryF(second, split->lead + split->page + 1, 0, split->page, height());
}

FoldStartPage::FoldStartPage(QWidget* child, QWidget* parent) : FoldAwareLayout(parent), child_(child) {
    if (child)
        child->setParent(this);
}

QSize FoldStartPage::contentSizeHint() const {
    return hintOf(child_);
}

QSize FoldStartPage::contentMinimumSize() const {
    return minimumOf(child_);
}

int FoldStartPage::contentHeightForWidth(int width) const {
    const auto split = splitAt(width);
    return preferredHeightAt(child_, split ? px(split->page) : width);
}

void FoldStartPage::place(const std::optional<FoldSplitLengths>& split) {
    if (!split) {
        setGeometryF(child_, 0, 0, width(), height());
        return;
    }
    // left and right are what the child leaves free. In 801 with lead 0 and pages of 400, it lies
    // at 0 when reading left to right and at 401 when reading right to left, 400 wide either way.
    const qreal left = rightToLeft() ? split->lead + split->page + 1 : split->lead;
    const qreal right = rightToLeft() ? split->trail : split->trail + split->page + 1;
    setGeometryF(child_, left, 0, width() - left - right, height());
}

FoldRow::FoldRow(QWidget* child, QWidget* start, QWidget* end, QWidget* parent)
    : FoldAwareLayout(parent), child_(child), start_(start), end_(end) {
    for (QWidget* w : {child, start, end}) {
        if (w)
            w->setParent(this);
    }
}

QSize FoldRow::contentSizeHint() const {
    return currentSplit() ? besideEachOther(hintOf(start_), hintOf(end_)) : hintOf(child_);
}

QSize FoldRow::contentMinimumSize() const {
    return currentSplit() ? besideEachOther(minimumOf(start_), minimumOf(end_)) : minimumOf(child_);
}

int FoldRow::contentHeightForWidth(int width) const {
    if (splitAt(width)) {
        // place() limits each page to its hinted height, so the hints are used here and not the
        // height at the page's width.
        return std::max(hintOf(start_).height(), hintOf(end_).height());
    }
    return preferredHeightAt(child_, width);
}

void FoldRow::place(const std::optional<FoldSplitLengths>& split) {
    if (!split) {
        if (start_)
            start_->hide();
        if (end_)
            end_->hide();
        setGeometryF(child_, 0, 0, width(), height());
        return;
    }
    if (child_)
        child_->hide();
    QWidget* first = rightToLeft() ? end_.data() : start_.data();
    QWidget* second = rightToLeft() ? start_.data() : end_.data();
    auto centred = [this](QWidget* w, qreal x, qreal pageW) {
        if (!w)
            return;
        // A height of 100 with a hint of 40 gives y = 30; a hint above the height is cut to it and
        // starts at 0.
        const qreal h = std::min<qreal>(height(), w->sizeHint().height());
        setGeometryF(w, x, (height() - h) / 2, pageW, h);
    };
    centred(first, split->lead, split->page);
    centred(second, split->lead + split->page + 1, split->page);
}

} // namespace velquin
