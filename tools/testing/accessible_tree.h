#pragma once

// The accessibility tree as a screen reader gets it: read through
// QAccessible::queryAccessibleInterface from a widget down, child by child,
// never through the widgets themselves, so painted rows and other nodes
// without a widget are read like the rest.
//
//   const AccessibleTree tree = readAccessibleTree(root);
//   for (const AccessibleNode& node : tree)
//       if (node.reportedShown() && node.underHidden)
//           ADD_FAILURE() << describeNode(node);
//
// And the focus as the keyboard moves it, stop by stop:
//
//   const AccessibleTree stops = tabStops(root);
//   EXPECT_EQ(stops.front().name, QStringLiteral("Email"));

#include <QAccessible>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

namespace velquin::testing {

// One node as a reader hears it.
struct AccessibleNode {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;        // text(QAccessible::Name)
    QString description; // text(QAccessible::Description)
    QAccessible::State state;
    QRect rect;          // in global coordinates, as the node reports it
    QStringList actions; // actionInterface()->actionNames(); empty without one
    int depth = 0;       // the node the walk began at is 0
    int parent = -1;     // index of the parent in its tree; -1 for the first node
    // An ancestor in the walk reports itself invisible.
    bool underHidden = false;
    // The widget behind the node; null for painted rows and other nodes
    // without one (and once the widget is gone).
    QPointer<QWidget> widget;
    // The widget, or for a node without one the nearest widget above it (a
    // painted row's list).
    QPointer<QWidget> owner;

    // What a reader takes for shown: neither invisible nor off screen.
    bool reportedShown() const { return !state.invisible && !state.offscreen; }
    bool hasAction(const QString& action) const { return actions.contains(action); }
};

// Depth first, in child order: a node, then its children.
using AccessibleTree = std::vector<AccessibleNode>;

struct AccessibleWalk {
    // Go on below nodes that report themselves invisible (what a reader
    // would skip), to find what still claims to be shown there.
    bool intoHidden = true;
    int maxDepth = 64;
    int maxNodes = 20000;
};

// The tree under the widget's node, the widget's own node first.
AccessibleTree readAccessibleTree(QWidget* root, AccessibleWalk walk = {});

// The same for one node that is not a widget's (a list row).
AccessibleTree readAccessibleTree(QAccessibleInterface* root, AccessibleWalk walk = {});

// One node, read now.
AccessibleNode readAccessibleNode(QAccessibleInterface* node);

// The node a reader is told has the focus: the focus widget's node, or the
// child that node names as focused (a list's current row). Role NoRole and
// no widget when nothing has the focus.
AccessibleNode focusedAccessibleNode();

// Gives the window the focus unless it has it, then presses Tab (Backtab
// with backwards) on whatever has the focus, at most maxStops times, and
// gives the node heard at each stop, in order. Stops once the focus comes
// back to the first stop, stays put, or leaves the window. A press that
// the focused control takes for itself (a text editor's Tab) still counts.
AccessibleTree tabStops(QWidget* window, int maxStops = 200, bool backwards = false);

// The first node that matches, or null.
const AccessibleNode* findNode(const AccessibleTree& tree,
                               const std::function<bool(const AccessibleNode&)>& matches);
// The first node with this role and name, or null.
const AccessibleNode* findNode(const AccessibleTree& tree, QAccessible::Role role, const QString& name);

// The nodes under tree[index] (not itself), in tree order.
AccessibleTree descendantsOf(const AccessibleTree& tree, int index);

// "PushButton \"Close\" [focusable] (10,10 40x40) {Press}": one node for a
// failure message.
QString describeNode(const AccessibleNode& node);
// Every node, one a line, indented by depth.
QString describeTree(const AccessibleTree& tree);

// The role's name ("PushButton").
QString roleName(QAccessible::Role role);

} // namespace velquin::testing
