/*
 * Lays out a screen as a header slot over a scrolling column. buildReceptionistPage leaves the
 * slot empty and returns the layouts; replacePageHeader later fills or refills it at index 0 of
 * the page layout.
 */
#include "features/inbound_agents/receptionist_page.h"

#include "core/theme/design_tokens.h"
#include "core/widgets/root_frame.h"

#include <QScrollArea>
#include <QShortcut>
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

ReceptionistPageParts buildReceptionistPage(QWidget* screen, std::function<void()> onRefresh) {
    auto* page = new QVBoxLayout(screen);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* column = new QWidget;
    auto* body = new QVBoxLayout(column);
    body->setContentsMargins(DesignTokens::kSpace16, DesignTokens::kSpace16, DesignTokens::kSpace16,
                             DesignTokens::kSpace24);
    // The stretch takes the spare height and keeps content at the top, so widgets must be inserted
    // before it, at count() - 1.
    body->addStretch(1);
    QScrollArea* scroll = receptionistPageScroll(column);
    page->addWidget(scroll, 1);
    auto* refreshKey = new QShortcut(QKeySequence::Refresh, screen);
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(refreshKey, &QShortcut::activated, screen, std::move(onRefresh));
    return {page, body, scroll};
}

void replacePageHeader(QVBoxLayout* page, QWidget* current, QWidget* next) {
    if (current) {
        delete page->replaceWidget(current, next); // the old item is ours to free
        // replaceWidget takes current out of the layout but leaves it a child of its parent, so it
        // is hidden now. deleteLater lets a header be replaced from one of its own signal
        // handlers.
        current->hide();
        current->deleteLater();
    } else {
        page->insertWidget(0, next);
    }
}

} // namespace velquin
