#pragma once

// Assistive technology for a list whose delegate paints its rows: Qt reads
// an item view as a table of cells without actions, so a painted row could
// be read but not deleted. Installed on the view, this reads it as a list
// whose children are its rows, each one node with the model's accessible
// text, its selected and focused state, its place on screen, press (as
// Enter) and the owner's actions:
//
//   installListRowAccessibility(list->listView(),
//       {{.name = [](const AppLocalizations& t) { return t.commonDelete(); },
//         .run = [this](const QModelIndex& index) { confirmDelete(idAt(index)); }}});

#include <QModelIndex>
#include <QString>

#include <functional>
#include <vector>

class QAbstractItemView;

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

// Call it once the view has its model, before assistive technology first
// sees the view; a second call replaces the actions.
void installListRowAccessibility(QAbstractItemView* view, std::vector<ListRowAction> actions = {});

} // namespace velquin
