#include "core/widgets/keyboard_into_view.h"

#include "core/theme/design_tokens.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollArea>

#include <algorithm>

namespace velquin {

namespace {

// How much of the viewport's bottom, across the columns of span, is under
// widgets stacked above the area (later siblings of it or of its ancestors).
int bottomCover(QScrollArea* area, const QRect& span) {
    QWidget* viewport = area->viewport();
    const QRect view = viewport->rect();
    int cover = 0;
    for (QWidget* below = area; below && !below->isWindow(); below = below->parentWidget()) {
        QWidget* parent = below->parentWidget();
        if (!parent)
            break;
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(below) + 1; i < siblings.size(); ++i) {
            auto* over = qobject_cast<QWidget*>(siblings.at(i));
            if (!over || over->isWindow() || !over->isVisible())
                continue;
            const QRect r(viewport->mapFrom(parent, over->pos()), over->size());
            if (r.bottom() < view.bottom() || r.top() <= view.top() || r.top() > view.bottom() ||
                r.right() < span.left() || r.left() > span.right())
                continue;
            cover = std::max(cover, view.bottom() + 1 - r.top());
        }
    }
    return cover;
}

// Brings part of w into view in every scroll area around it, with room for
// its ring where the view has it; a part that does not fit with minPad at
// either side is left where it shows.
void intoView(QWidget* w, const QRect& part, int minPad) {
    if (!w)
        return;
    // Innermost first, so each outer area brings the inner one's new place.
    for (QWidget* up = w->parentWidget(); up && up != w->window(); up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(w))
            continue;
        const QRect box(w->mapTo(area->widget(), part.topLeft()), part.size());
        const QRect onView(w->mapTo(area->viewport(), part.topLeft()), part.size());
        // A bar over the bottom: the box ends that much higher.
        const int covered = bottomCover(area, onView);
        const int room = area->viewport()->height() - covered;
        // Taller than the view: the part already in view stays, else its top comes.
        if (box.height() + 2 * minPad > room) {
            if (!onView.intersects(area->viewport()->rect()))
                area->ensureVisible(box.center().x(), box.top(),
                                    box.width() / 2 + FieldTokens::kScrollPadding,
                                    FieldTokens::kScrollPadding);
            continue;
        }
        // Room for its ring where the view has it.
        const int pad = std::min(FieldTokens::kScrollPadding, (room - box.height()) / 2);
        const int cover = (covered + 1) / 2;
        area->ensureVisible(box.center().x(), box.center().y() + cover, box.width() / 2 + pad,
                            box.height() / 2 + pad + cover);
    }
}

class KeyboardIntoView : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            keyboardFocusIntoView(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
        return false;
    }
};

} // namespace

void keyboardFocusIntoView(QWidget* w, Qt::FocusReason reason) {
    if (!w || (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
               reason != Qt::ShortcutFocusReason))
        return;
    // The whole box: for an item view Qt's own would bring its current row only.
    intoView(w, w->rect(), FieldTokens::kScrollPadding);
}

void partIntoView(QWidget* w, const QRect& part) {
    intoView(w, part, 0);
}

void followKeyboardFocusIntoView() {
    static KeyboardIntoView* follower = nullptr;
    if (follower || !qApp)
        return;
    follower = new KeyboardIntoView(qApp);
    qApp->installEventFilter(follower);
}

} // namespace velquin
