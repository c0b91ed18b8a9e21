#pragma once

// Assistive technology for a list whose delegate paints its rows: Qt reads
// an item view as a table of cells without actions, so a painted row could
// be read but not deleted. Installed on the view, this reads it as a list
// whose children are its rows, each one node with the model's accessible
// text, its selected and focused state, whether it is on screen (its list
// shown and the row inside the part of the viewport that shows), its place,
// press (as Enter), the buttons a rich row paints and the owner's actions:
//
//   installListRowAccessibility(list->listView(),
//       {{.name = [](const AppLocalizations& t) { return t.commonDelete(); },
//         .run = [this](const QModelIndex& index) { confirmDelete(idAt(index)); }}});

#include <QModelIndex>
#include <QString>

#include <functional>
#include <vector>

class QAbstractItemView;
class QAccessibleInterface;

namespace velquin {

class AppLocalizations;

// An action a row offers beside press (a delete that stands in for the swipe).
struct ListRowAction {
    // Its name in the list's language; it is also the action's key.
    std::function<QString(const AppLocalizations&)> name;
    // Runs it on the row: an index of the view's model.
    std::function<void(const QModelIndex&)> run;
    // Whether the row has it; unset: every enabled row.
    std::function<bool(const QModelIndex&)> offered;
};

// A model role whose value, a QAccessible::Role, reads a row as something
// other than a list item: a day's title row as a heading. A heading offers
// no press.
inline constexpr int kListRowAccessibleRole = Qt::UserRole + 0xA11;

// Call it once the view has its model, before assistive technology first
// sees the view; a second call replaces the actions.
void installListRowAccessibility(QAbstractItemView* view, std::vector<ListRowAction> actions = {});

// Installs it without actions of the owner's unless the view has it
// already, whose actions it keeps: the kit's lists give it to every view,
// with the keyboard's ring round the view.
void ensureListRowAccessibility(QAbstractItemView* view);

// The node of the view's model row; none for a row that is no item (a gap
// between cards, a skeleton) or a view without the rows installed.
QAccessibleInterface* listRowNode(QAbstractItemView* view, int row);

} // namespace velquin
