/*
 * Takes the contents margins off the rectangle before QStackedLayout places its faces, and adds
 * them to the sizes it reports.
 */
#include "core/widgets/app_stacked_layout.h"

#include <algorithm>

namespace velquin {

namespace {
QSize grown(QSize size, const QMargins& m) {
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}
} // namespace

void AppStackedLayout::setGeometry(const QRect& rect) {
    QStackedLayout::setGeometry(rect.marginsRemoved(contentsMargins()));
    // The layout's own rectangle is the outer one, as for the other layouts.
    QLayout::setGeometry(rect);
}

QSize AppStackedLayout::sizeHint() const {
    return grown(QStackedLayout::sizeHint(), contentsMargins());
}

QSize AppStackedLayout::minimumSize() const {
    return grown(QStackedLayout::minimumSize(), contentsMargins());
}

int AppStackedLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // With side margins of 12 and 8, a width of 120 asks the faces about 100.
    const int inner = QStackedLayout::heightForWidth(std::max(0, width - m.left() - m.right()));
    // A negative height means no height for width, so it passes on without margins.
    return inner < 0 ? inner : inner + m.top() + m.bottom();
}

} // namespace velquin
