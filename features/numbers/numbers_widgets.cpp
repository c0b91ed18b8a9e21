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
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace velquin::numbers_ui
