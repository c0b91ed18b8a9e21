#include "core/widgets/keyboard_into_view.h"

#include "core/theme/design_tokens.h"

#include <QScrollArea>

namespace velquin {

void keyboardFocusIntoView(QWidget* w, Qt::FocusReason reason) {
    if (!w || (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
               reason != Qt::ShortcutFocusReason))
        return;
    // Innermost first, so each outer area brings the inner one's new place.
    for (QWidget* up = w->parentWidget(); up && up != w->window(); up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(w))
            continue;
        // The whole box: for an item view Qt's own would bring its current row only.
        const QRect box(w->mapTo(area->widget(), QPoint(0, 0)), w->size());
        const int pad = FieldTokens::kScrollPadding;
        area->ensureVisible(box.center().x(), box.center().y(), box.width() / 2 + pad,
                            box.height() / 2 + pad);
    }
}

} // namespace velquin
