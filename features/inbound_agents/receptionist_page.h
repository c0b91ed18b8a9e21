#pragma once

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace velquin {

// A page body that scrolls vertically, its column at most 600 wide and centred.
QScrollArea* receptionistPageScroll(QWidget* column);
// Puts next where current stands in page (first when there is none yet); current goes.
void replacePageHeader(QVBoxLayout* page, QWidget* current, QWidget* next);

} // namespace velquin
