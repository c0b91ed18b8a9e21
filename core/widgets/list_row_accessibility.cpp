#include "core/widgets/list_row_accessibility.h"

#include "core/theme/text_direction.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/list_focus_ring.h"
#include "core/widgets/rich_row_delegate.h"
#include "core/widgets/scrolled_accessibility.h"
#include "l10n/localization_scope.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <optional>

namespace velquin {

namespace {

// Nodes of rows that left the list stay, invalid, for a reader that still
// holds one; the oldest go once there are more.
constexpr size_t kRetiredKept = 256;

class ListRows;

// What a row is read as: the model's accessible text, else its display text.
QString rowName(const QModelIndex& index) {
    const QVariant text = index.data(Qt::AccessibleTextRole);
    return withoutFormattingMarks(text.isValid() ? text.toString() : index.data(Qt::DisplayRole).toString());
}

// A row that cannot be used and has nothing to say (a gap between cards, a
// skeleton, the footer's spinner) paints no item: a reader never meets it.
bool placeholderRow(const QModelIndex& index) {
    return !(index.flags() & Qt::ItemIsEnabled) && rowName(index).isEmpty();
}

// The rows of each view that has them, found by the view.
QHash<const QObject*, ListRows*>& registry() {
    static QHash<const QObject*, ListRows*> rows;
    return rows;
}

// The view's rows as assistive technology knows them: one node per row
// asked for, kept while its row lives and moved with it. A child of the
// view, so it goes with it.
class ListRows final : public QObject {
public:
    ListRows(QAbstractItemView* view, std::vector<ListRowAction> actions)
        : QObject(view), view_(view), actions_(std::move(actions)) {
        registry().insert(view, this);
        view->installEventFilter(this);
        bind();
    }
    ~ListRows() override {
        registry().remove(view_);
        for (QAccessible::Id id : std::as_const(byRow_))
            QAccessible::deleteAccessibleInterface(id);
        for (QAccessible::Id id : retired_)
            QAccessible::deleteAccessibleInterface(id);
    }

    QAbstractItemView* view() const { return view_; }
    const std::vector<ListRowAction>& actions() const { return actions_; }
    void setActions(std::vector<ListRowAction> actions) { actions_ = std::move(actions); }

    int count() {
        bind();
        QAbstractItemModel* model = view_->model();
        return model ? model->rowCount(view_->rootIndex()) : 0;
    }
    QModelIndex indexAt(int row) {
        bind();
        QAbstractItemModel* model = view_->model();
        const auto* list = qobject_cast<const QListView*>(view_);
        const int column = list ? list->modelColumn() : 0;
        return model ? model->index(row, column, view_->rootIndex()) : QModelIndex();
    }
    QAccessibleInterface* node(int row);

    // The rows that are items, in model order: a reader's children.
    const QList<int>& items() {
        bind();
        if (!items_) {
            QList<int> rows;
            const int n = count();
            rows.reserve(n);
            for (int row = 0; row < n; ++row)
                if (!placeholderRow(indexAt(row)))
                    rows << row;
            items_ = std::move(rows);
        }
        return *items_;
    }
    // A row's place among the items; -1 for a placeholder.
    int position(int row) {
        const QList<int>& rows = items();
        const auto it = std::lower_bound(rows.cbegin(), rows.cend(), row);
        return it != rows.cend() && *it == row ? static_cast<int>(it - rows.cbegin()) : -1;
    }

    // Follows the view to a new model or selection model.
    void bind() {
        if (view_->model() != model_) {
            for (const QMetaObject::Connection& c : modelConnections_)
                disconnect(c);
            modelConnections_.clear();
            retireAll();
            items_.reset();
            model_ = view_->model();
            if (model_) {
                modelConnections_ << connect(model_, &QAbstractItemModel::rowsInserted, this,
                                             [this] { remap(); });
                modelConnections_ << connect(model_, &QAbstractItemModel::rowsRemoved, this,
                                             [this] { remap(); });
                modelConnections_ << connect(model_, &QAbstractItemModel::rowsMoved, this,
                                             [this] { remap(); });
                modelConnections_ << connect(model_, &QAbstractItemModel::modelReset, this,
                                             [this] { remap(); });
                modelConnections_ << connect(model_, &QAbstractItemModel::layoutChanged, this,
                                             [this] { remap(); });
                // A row's text or flags may make it an item or no longer one.
                modelConnections_ << connect(model_, &QAbstractItemModel::dataChanged, this,
                                             [this] { items_.reset(); });
            }
        }
        if (view_->selectionModel() != selection_) {
            for (const QMetaObject::Connection& c : selectionConnections_)
                disconnect(c);
            selectionConnections_.clear();
            selection_ = view_->selectionModel();
            if (selection_) {
                selectionConnections_ << connect(selection_, &QItemSelectionModel::currentChanged, this,
                                                 [this](const QModelIndex& current) { onCurrent(current); });
                selectionConnections_
                    << connect(selection_, &QItemSelectionModel::selectionChanged, this,
                               [this](const QItemSelection& selected, const QItemSelection& deselected) {
                                   onSelection(selected, deselected);
                               });
            }
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A new model brings a new selection model, made a child of the
        // view (still being built when this comes) before the view takes
        // it: bind once both are in place.
        if (event->type() == QEvent::ChildAdded && !bindQueued_) {
            bindQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    bindQueued_ = false;
                    bind();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    // Rows moved, arrived or left: each kept node to its row's new place,
    // the nodes of rows gone out of the map.
    void remap();
    void retire(QAccessible::Id id) {
        retired_.push_back(id);
        while (retired_.size() > kRetiredKept) {
            QAccessible::deleteAccessibleInterface(retired_.front());
            retired_.pop_front();
        }
    }
    void retireAll() {
        for (QAccessible::Id id : std::as_const(byRow_))
            retire(id);
        byRow_.clear();
    }
    void onCurrent(const QModelIndex& current) {
        if (!QAccessible::isActive() || !current.isValid() || !view_->hasFocus())
            return;
        const int at = position(current.row());
        if (at < 0)
            return;
        QAccessibleEvent event(view_, QAccessible::Focus);
        event.setChild(at);
        QAccessible::updateAccessibility(&event);
    }
    void onSelection(const QItemSelection& selected, const QItemSelection& deselected) {
        if (!QAccessible::isActive())
            return;
        const QModelIndexList added = selected.indexes();
        // One row chosen in place of at most one: that row; more: a change
        // within the list that a reader asks the list about.
        if (added.size() == 1 && deselected.indexes().size() <= 1 && position(added.front().row()) >= 0) {
            QAccessibleEvent event(view_, QAccessible::Selection);
            event.setChild(position(added.front().row()));
            QAccessible::updateAccessibility(&event);
        } else if (!added.isEmpty() || !deselected.isEmpty()) {
            QAccessibleEvent event(view_, QAccessible::SelectionWithin);
            QAccessible::updateAccessibility(&event);
        }
    }

    QAbstractItemView* view_;
    std::vector<ListRowAction> actions_;
    QPointer<QAbstractItemModel> model_;
    QPointer<QItemSelectionModel> selection_;
    QList<QMetaObject::Connection> modelConnections_;
    QList<QMetaObject::Connection> selectionConnections_;
    QHash<int, QAccessible::Id> byRow_;
    std::deque<QAccessible::Id> retired_;
    std::optional<QList<int>> items_;
    bool bindQueued_ = false;
};

ListRows* rowsOf(const QObject* view) {
    return registry().value(view);
}

// One row read as one item: the model's accessible text, its state from
// the view's selection and current index, press and the owner's actions.
class RowAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(QAbstractItemView* view, const QModelIndex& index) : view_(view), index_(index) {}

    bool isValid() const override {
        return view_ && index_.isValid() && index_.model() == view_->model() && rowsOf(view_);
    }
    int row() const { return index_.row(); }
    QAbstractItemView* view() const { return view_; }

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return rowName(index_);
        if (t == QAccessible::Description)
            return withoutFormattingMarks(index_.data(Qt::AccessibleDescriptionRole).toString());
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        // A row of a list that is not shown has no place: the geometry of a
        // page left behind (or never laid out) would lie over the current one.
        if (!isValid() || hidden())
            return {};
        const QRect r = view_->visualRect(index_);
        return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        const QVariant role = isValid() ? index_.data(kListRowAccessibleRole) : QVariant();
        return role.isValid() ? static_cast<QAccessible::Role>(role.toInt()) : QAccessible::ListItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid() || hidden()) {
            s.invisible = true;
            s.offscreen = true;
            return s;
        }
        const Qt::ItemFlags flags = index_.flags();
        s.disabled = !(flags & Qt::ItemIsEnabled);
        // A placeholder row (a skeleton, the footer's spinner) has nothing to say.
        if (s.disabled && text(QAccessible::Name).isEmpty()) {
            s.invisible = true;
            s.offscreen = true;
            return s;
        }
        s.focusable = !s.disabled;
        s.focused = view_->hasFocus() && view_->currentIndex() == index_;
        s.selectable =
            (flags & Qt::ItemIsSelectable) && view_->selectionMode() != QAbstractItemView::NoSelection;
        s.selected = view_->selectionModel() && view_->selectionModel()->isSelected(index_);
        // A row with a tick reads as one, ticked or not.
        const QVariant check = index_.data(Qt::CheckStateRole);
        s.checkable = check.isValid() || (flags & Qt::ItemIsUserCheckable);
        s.checked = check.isValid() && check.value<Qt::CheckState>() != Qt::Unchecked;
        setPaintedPartShown(s, view_->viewport(), view_->visualRect(index_));
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || !(index_.flags() & Qt::ItemIsEnabled))
            return {};
        QStringList names;
        if (role() != QAccessible::Heading)
            names << pressAction();
        if (index_.flags() & Qt::ItemIsUserCheckable)
            names << toggleAction();
        for (const RichRowAction& painted : paintedActions())
            if (!names.contains(painted.label))
                names << painted.label;
        const AppLocalizations t = localizationsOrEnglish(view_);
        for (const ListRowAction& action : rowsOf(view_)->actions())
            if ((!action.offered || action.offered(index_)) && !names.contains(action.name(t)))
                names << action.name(t);
        return names;
    }
    QString localizedActionName(const QString& name) const override {
        return name == pressAction() || name == toggleAction()
                   ? QAccessibleActionInterface::localizedActionName(name)
                   : name;
    }
    QString localizedActionDescription(const QString& name) const override {
        return localizedActionName(name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (!actionNames().contains(name))
            return;
        const QModelIndex index = index_;
        if (name == pressAction()) {
            // As a click does, then Enter: the row becomes current and is activated.
            view_->setCurrentIndex(index);
            Q_EMIT view_->activated(index);
            return;
        }
        if (name == toggleAction()) {
            // As the user's tick does: through the model.
            const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() != Qt::Unchecked;
            view_->model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            return;
        }
        for (const RichRowAction& painted : paintedActions()) {
            if (painted.label == name) {
                if (RichRowDelegate* delegate = RichRowDelegate::attachedTo(view_))
                    delegate->triggerAction(index, painted.id);
                return;
            }
        }
        const AppLocalizations t = localizationsOrEnglish(view_);
        // A copy: the action may change the list and with it the actions.
        const std::vector<ListRowAction> actions = rowsOf(view_)->actions();
        for (const ListRowAction& action : actions) {
            if (action.name(t) == name && (!action.offered || action.offered(index))) {
                action.run(index);
                return;
            }
        }
    }

private:
    // Not on screen at all: the list is hidden (its page left or not yet
    // shown), or the row is.
    bool hidden() const {
        const auto* list = qobject_cast<const QListView*>(view_.data());
        return !view_->viewport()->isVisible() || (list && list->isRowHidden(index_.row()));
    }
    // The buttons a rich row paints at its end, which only the pointer and
    // the arrow keys otherwise reach.
    std::vector<RichRowAction> paintedActions() const {
        if (!RichRowDelegate::attachedTo(view_))
            return {};
        std::optional<RichRow> row = RichRowDelegate::richRowAt(index_);
        return row ? std::move(row->actions) : std::vector<RichRowAction>();
    }

    QPointer<QAbstractItemView> view_;
    QPersistentModelIndex index_;
};

QAccessibleInterface* ListRows::node(int row) {
    if (row < 0 || row >= count())
        return nullptr;
    if (const auto it = byRow_.constFind(row); it != byRow_.cend()) {
        if (QAccessibleInterface* kept = QAccessible::accessibleInterface(*it))
            return kept;
    }
    auto* made = new RowAccessible(view_, indexAt(row));
    byRow_.insert(row, QAccessible::registerAccessibleInterface(made));
    return made;
}

void ListRows::remap() {
    QHash<int, QAccessible::Id> next;
    for (QAccessible::Id id : std::as_const(byRow_)) {
        auto* node = static_cast<RowAccessible*>(QAccessible::accessibleInterface(id));
        if (node && node->isValid())
            next.insert(node->row(), id);
        else if (node)
            retire(id);
    }
    byRow_ = std::move(next);
    items_.reset();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(view_, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

// The view: its rows are its children, in model order.
class ListRowsViewAccessible final : public QAccessibleWidget {
public:
    explicit ListRowsViewAccessible(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}

    int childCount() const override {
        ListRows* rows = rowsOf(widget());
        return rows ? static_cast<int>(rows->items().size()) : 0;
    }
    QAccessibleInterface* child(int index) const override {
        ListRows* rows = rowsOf(widget());
        return rows ? rows->node(rows->items().value(index, -1)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const RowAccessible*>(child);
        ListRows* rows = rowsOf(widget());
        return rows && row && row->view() == view() && row->isValid() ? rows->position(row->row()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!view()->viewport()->rect().contains(at))
            return nullptr;
        return rowNode(view()->indexAt(at));
    }
    QAccessibleInterface* focusChild() const override {
        return view()->hasFocus() ? rowNode(view()->currentIndex()) : nullptr;
    }

private:
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }
    // The node of an item row; none for a placeholder.
    QAccessibleInterface* rowNode(const QModelIndex& index) const {
        ListRows* rows = rowsOf(widget());
        if (!rows || !index.isValid() || rows->position(index.row()) < 0)
            return nullptr;
        return rows->node(index.row());
    }
};

QAccessibleInterface* rowsFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<QAbstractItemView*>(object); view && rowsOf(view))
        return new ListRowsViewAccessible(view);
    return nullptr;
}

} // namespace

void ensureListRowAccessibility(QAbstractItemView* view) {
    if (!rowsOf(view))
        installListRowAccessibility(view);
    // The kit's lists are Tab stops: each shows where the keyboard is.
    ensureListFocusRing(view);
}

QAccessibleInterface* listRowNode(QAbstractItemView* view, int row) {
    ListRows* rows = rowsOf(view);
    return rows && rows->position(row) >= 0 ? rows->node(row) : nullptr;
}

void installListRowAccessibility(QAbstractItemView* view, std::vector<ListRowAction> actions) {
    static const bool installed = [] {
        installAccessibleFactory(rowsFactory);
        return true;
    }();
    Q_UNUSED(installed);
    if (ListRows* rows = rowsOf(view)) {
        rows->setActions(std::move(actions));
        return;
    }
    new ListRows(view, std::move(actions));
    // A node Qt made for the view before it had rows of its own gives way.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(view);
    if (node && !dynamic_cast<ListRowsViewAccessible*>(accessibleImplementation(node)))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));
}

} // namespace velquin
