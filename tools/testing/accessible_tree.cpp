/*
 * Turns live accessibility objects into plain records that a test can search and print. Both
 * readAccessibleTree overloads end in a recursive walk that reads one node at a time and appends
 * it to a flat vector, where depth and parent index stand in for the tree's shape. The search,
 * subtree and description helpers work on that vector alone, so they rely on its
 * parent-before-children order. tabStops drives the real keyboard focus instead and records the
 * focused node after each press.
 */
#include "tools/testing/accessible_tree.h"

#include <QApplication>
#include <QMetaEnum>
#include <QTest>

namespace velquin::testing {

namespace {

void walkFrom(QAccessibleInterface* node, int depth, int parent, bool underHidden, const AccessibleWalk& walk,
              AccessibleTree& out) {
    // The limit is tested on entry, so a full vector makes the remaining calls return at once.
    if (!node || !node->isValid() || static_cast<int>(out.size()) >= walk.maxNodes)
        return;
    AccessibleNode read = readAccessibleNode(node);
    read.depth = depth;
    read.parent = parent;
    read.underHidden = underHidden;
    const bool hidden = read.state.invisible;
    // The index is taken before the push and handed to the children as their parent. A root with
    // children A and B, where A has a child A1, gives parents -1, 0, 1, 0 in the order root, A,
    // A1, B.
    const int self = static_cast<int>(out.size());
    out.push_back(std::move(read));
    // A node at maxDepth is still recorded; only its children are left out.
    if (depth >= walk.maxDepth || (hidden && !walk.intoHidden))
        return;
    const int count = node->childCount();
    for (int i = 0; i < count; ++i)
        walkFrom(node->child(i), depth + 1, self, underHidden || hidden, walk, out);
}

QString stateFlags(const QAccessible::State& s) {
    QStringList flags;
    const std::pair<bool, const char*> named[] = {
        {bool(s.invisible), "invisible"},   {bool(s.offscreen), "offscreen"},
        {bool(s.disabled), "disabled"},     {bool(s.focusable), "focusable"},
        {bool(s.focused), "focused"},       {bool(s.selected), "selected"},
        {bool(s.checkable), "checkable"},   {bool(s.checked), "checked"},
        {bool(s.expandable), "expandable"}, {bool(s.expanded), "expanded"},
        {bool(s.modal), "modal"},           {bool(s.busy), "busy"},
    };
    for (const auto& [on, name] : named)
        if (on)
            flags << QString::fromLatin1(name);
    return flags.join(u' ');
}

} // namespace

AccessibleNode readAccessibleNode(QAccessibleInterface* node) {
    AccessibleNode read;
    if (!node || !node->isValid())
        return read;
    read.role = node->role();
    read.name = node->text(QAccessible::Name);
    read.description = node->text(QAccessible::Description);
    read.state = node->state();
    read.rect = node->rect();
    if (QAccessibleActionInterface* actions = node->actionInterface())
        read.actions = actions->actionNames();
    read.widget = qobject_cast<QWidget*>(node->object());
    read.owner = read.widget;
    // The climb ends at the first widget found or after the application node, so a node with no
    // widget above it keeps a null owner.
    for (QAccessibleInterface* up = node->parent(); !read.owner && up; up = up->parent()) {
        read.owner = qobject_cast<QWidget*>(up->object());
        if (up->role() == QAccessible::Application)
            break;
    }
    return read;
}

AccessibleTree readAccessibleTree(QAccessibleInterface* root, AccessibleWalk walk) {
    AccessibleTree out;
    walkFrom(root, 0, -1, false, walk, out);
    return out;
}

AccessibleTree readAccessibleTree(QWidget* root, AccessibleWalk walk) {
    return readAccessibleTree(root ? QAccessible::queryAccessibleInterface(root) : nullptr, walk);
}

AccessibleNode focusedAccessibleNode() {
    QWidget* focus = QApplication::focusWidget();
    QAccessibleInterface* node = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
    if (!node)
        return {};
    if (QAccessibleInterface* child = node->focusChild(); child && child != node)
        return readAccessibleNode(child);
    return readAccessibleNode(node);
}

AccessibleTree tabStops(QWidget* window, int maxStops, bool backwards) {
    AccessibleTree stops;
    if (!window)
        return stops;
    if (!window->isActiveWindow()) {
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window);
    }
    // With focus on A among A, B and C, the stops are B, C, A, and the fourth press reaches B
    // again and ends the loop. The i > 0 test lets a window with one focusable control still
    // report that stop.
    QWidget* first = nullptr;
    QWidget* last = QApplication::focusWidget();
    for (int i = 0; i < maxStops; ++i) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : window, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        if (!now || now->window() != window->window() || (i > 0 && now == last) || now == first)
            break;
        if (!first)
            first = now;
        last = now;
        stops.push_back(focusedAccessibleNode());
    }
    return stops;
}

const AccessibleNode* findNode(const AccessibleTree& tree,
                               const std::function<bool(const AccessibleNode&)>& matches) {
    // The result points into the tree passed in, so that tree must outlive it and stay unchanged.
    for (const AccessibleNode& node : tree)
        if (matches(node))
            return &node;
    return nullptr;
}

const AccessibleNode* findNode(const AccessibleTree& tree, QAccessible::Role role, const QString& name) {
    return findNode(tree, [&](const AccessibleNode& n) { return n.role == role && n.name == name; });
}

AccessibleTree descendantsOf(const AccessibleTree& tree, int index) {
    AccessibleTree out;
    if (index < 0 || index >= static_cast<int>(tree.size()))
        return out;
    // Depth-first order puts a subtree in one unbroken run of deeper nodes: with depths 0, 1, 2,
    // 1, index 1 yields only index 2. The copies keep their old parent indexes, which refer to the
    // original tree.
    const int depth = tree[static_cast<size_t>(index)].depth;
    for (size_t i = static_cast<size_t>(index) + 1; i < tree.size() && tree[i].depth > depth; ++i)
        out.push_back(tree[i]);
    return out;
}

QString roleName(QAccessible::Role role) {
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    // A value without an enum name is printed in hexadecimal, so 0x500 becomes "500".
    return key ? QString::fromLatin1(key) : QString::number(role, 16);
}

QString describeNode(const AccessibleNode& node) {
    QString out = roleName(node.role) + QStringLiteral(" \"") + node.name + u'"';
    if (!node.description.isEmpty())
        out += QStringLiteral(" (\"") + node.description + QStringLiteral("\")");
    if (const QString flags = stateFlags(node.state); !flags.isEmpty())
        out += QStringLiteral(" [") + flags + u']';
    const QRect& r = node.rect;
    out += QStringLiteral(" (%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    if (!node.actions.isEmpty())
        out += QStringLiteral(" {") + node.actions.join(QStringLiteral(", ")) + u'}';
    if (node.widget) {
        out += QStringLiteral(" <") + QString::fromLatin1(node.widget->metaObject()->className());
        if (!node.widget->objectName().isEmpty())
            out += u' ' + node.widget->objectName();
        out += u'>';
    }
    return out;
}

QString describeTree(const AccessibleTree& tree) {
    QString out;
    for (const AccessibleNode& node : tree)
        out += QString(node.depth * 2, u' ') + describeNode(node) + u'\n';
    return out;
}

} // namespace velquin::testing
