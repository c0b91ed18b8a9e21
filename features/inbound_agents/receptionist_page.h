#pragma once

#include <functional>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace velquin {

// A page body that scrolls vertically, its column at most 600 wide and centred.
QScrollArea* receptionistPageScroll(QWidget* column);
struct ReceptionistPageParts {
    QVBoxLayout* page;
    // The column's layout, ending in a stretch.
    QVBoxLayout* body;
    QScrollArea* scroll;
};
// The screen's layout: the scrolling column under the header's place, F5 running onRefresh.
ReceptionistPageParts buildReceptionistPage(QWidget* screen, std::function<void()> onRefresh);

// Puts next where current stands in page (first when there is none yet); current goes.
void replacePageHeader(QVBoxLayout* page, QWidget* current, QWidget* next);

} // namespace velquin
