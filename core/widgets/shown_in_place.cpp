#include "core/widgets/shown_in_place.h"

#include <QWidget>

namespace velquin {

void setShownInPlace(QWidget* widget, bool shown) {
    if (widget->parentWidget()) {
        widget->setVisible(shown);
        return;
    }
    if (!shown) {
        widget->hide();
        return;
    }
    // Not hidden on purpose any more: the layout that places it shows it.
    widget->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
}

} // namespace velquin
