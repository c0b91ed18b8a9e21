/*
 * Builds styled buttons, empties layouts and sets the Tab order for screens whose parts are
 * rebuilt or made out of order. The Tab order is found by walking the layout tree into a flat
 * list, whose neighbours are then linked.
 */
#include "features/numbers/numbers_widgets.h"

#include "core/theme/design_tokens.h"

#include <QLayout>
#include <QPushButton>

namespace velquin::numbers_ui {

QPushButton* button(const QString& text, const char* variant, const QString& name) {
    auto* b = new QPushButton(text);
    b->setProperty("variant", QString::fromLatin1(variant));
    b->setObjectName(name);
    b->setMinimumHeight(DesignTokens::kMinTapTarget);
    return b;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so hiding keeps the old widget from showing
            // beside its replacement.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

namespace {

// A widget with a focus proxy is left out, since the proxy receives the focus in its place.
bool takesTab(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

void collectFocusable(QLayout* layout, QList<QWidget*>& out) {
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            if (takesTab(w)) {
                out << w;
            }
            collectFocusable(w->layout(), out);
            // Parts placed without a layout (a field's editor) follow in the order they were made.
            for (QWidget* inner : w->findChildren<QWidget*>()) {
                // findChildren also returns widgets the recursion has already taken; a second
                // entry would link them twice.
                if (takesTab(inner) && !out.contains(inner)) {
                    out << inner;
                }
            }
        } else if (QLayout* inner = item->layout()) {
            collectFocusable(inner, out);
        }
    }
}

} // namespace

void chainTabOrder(QLayout* layout) {
    QList<QWidget*> order;
    collectFocusable(layout, order);
    // For a, b, c this links a to b, then b to c; a list of one or none needs no link.
    for (int i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

} // namespace velquin::numbers_ui
