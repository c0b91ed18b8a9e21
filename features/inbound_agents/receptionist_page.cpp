#include "features/inbound_agents/receptionist_page.h"

#include "core/widgets/root_frame.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace velquin {

QScrollArea* receptionistPageScroll(QWidget* column) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* canvas = new ConstrainedContent(column, 600);
    canvas->setAutoFillBackground(false);
    scroll->setWidget(canvas);
    return scroll;
}

void replacePageHeader(QVBoxLayout* page, QWidget* current, QWidget* next) {
    if (current) {
        page->replaceWidget(current, next);
        current->hide();
        current->deleteLater();
    } else {
        page->insertWidget(0, next);
    }
}

} // namespace velquin
