/*
 * Measures a button for a label it may not be showing, by filling a style option as the button
 * would and letting its style add frame and padding.
 */
#include "core/widgets/push_button_hint.h"

#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace velquin {

QSize pushButtonHintFor(const QPushButton* button, const QString& label, bool withIcon) {
    // The style may set the font when it polishes the button, and the metrics below depend on it.
    button->ensurePolished();
    QStyleOptionButton option;
    option.initFrom(button);
    option.features = QStyleOptionButton::None;
    if (button->isFlat()) {
        option.features |= QStyleOptionButton::Flat;
    }
    if (button->autoDefault()) {
        option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    option.text = label;
    option.iconSize = button->iconSize();
    // Counted as QPushButton::sizeHint counts its own text and icon.
    int w = 0;
    int h = 0;
    if (withIcon) {
        w += option.iconSize.width() + 4;
        h = option.iconSize.height();
    }
    const bool empty = label.isEmpty();
    // "XXXX" stands in for an empty label, but counts only without an icon; with one, the icon and
    // its gap of 4 set the size.
    const QSize text =
        button->fontMetrics().size(Qt::TextShowMnemonic, empty ? QStringLiteral("XXXX") : label);
    if (!empty || w == 0) {
        w += text.width();
    }
    if (!empty || h == 0) {
        h = std::max(h, text.height());
    }
    option.rect.setSize(QSize(w, h));
    return button->style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(w, h), button);
}

} // namespace velquin
