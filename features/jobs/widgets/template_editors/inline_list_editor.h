#pragma once

// An ordered list edited in place: one row per item with its own body, a
// remove button and a drag handle, an add button under the rows. The host
// owns the items; every change reports a fresh list and the host passes it
// back. Row identities follow their items through adds, removes and moves,
// so a row's fields keep their text, cursor and focus.

#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QAbstractButton;
class QToolButton;
class QVBoxLayout;

namespace velquin {
class ElidedLabel;
}

namespace velquin::jobs {

class JobFormLabel;

// Where a row moved from oldPosition lands when newPosition counts the
// places before the row is taken out.
int inlineListInsertPosition(int oldPosition, int newPosition);

template <typename T> std::vector<T> inlineListMoved(std::vector<T> items, int oldPosition, int newPosition) {
    const int to = inlineListInsertPosition(oldPosition, newPosition);
    T moved = std::move(items[size_t(oldPosition)]);
    items.erase(items.begin() + oldPosition);
    items.insert(items.begin() + to, std::move(moved));
    return items;
}

struct InlineListTexts {
    QString title;
    bool showTitle = false;
    QString emptyText;
    QString addLabel;
    QString removeTooltip;
};

// The grip of one row: a drag from the first press, and "Move up" / "Move
// down" from the keyboard (Alt+Up, Alt+Down) and assistive technology.
class InlineListHandle : public QWidget {
    Q_OBJECT
public:
    explicit InlineListHandle(QWidget* parent = nullptr);
    bool canMoveUp() const { return canUp_; }
    bool canMoveDown() const { return canDown_; }
    void setMoves(bool up, bool down);
    std::function<void()> onMoveUp, onMoveDown;
    // A drag starts, moves and ends at these points of the handle's window.
    std::function<void(QPoint)> onDragStart, onDragMove, onDrop;

    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool canUp_ = false;
    bool canDown_ = false;
    bool dragging_ = false;
};

class InlineListEditorBase : public QWidget {
    Q_OBJECT
public:
    const std::vector<int>& rowKeys() const { return rowKeys_; }
    int rowCount() const { return int(rowKeys_.size()); }
    QWidget* rowBody(int position) const;
    InlineListHandle* handle(int position) const;
    QToolButton* removeButton(int position) const;
    QAbstractButton* addButton() const;
    QWidget* emptyLabel() const;
    // The picture of the dragged row that follows the pointer; null while no drag runs.
    QWidget* dragPreview() const { return dragPreview_; }

    void add();
    void remove(int position);
    // newPosition counts the places before the moved row is taken out.
    void reorder(int oldPosition, int newPosition);
    void moveUp(int position) { reorder(position, position - 1); }
    void moveDown(int position) { reorder(position, position + 2); }

protected:
    InlineListEditorBase(InlineListTexts texts, QWidget* parent);

    virtual int itemCount() const = 0;
    // A body for the row of this identity, showing the item at the position.
    virtual QWidget* makeBody(int key, int position) = 0;
    virtual void showItem(QWidget* body, int position) = 0;
    virtual void reportAdded() = 0;
    virtual void reportRemoved(int position) = 0;
    virtual void reportMoved(int oldPosition, int newPosition) = 0;

    // Pairs identities with items by position and lays the rows out again.
    void syncRows();
    int positionOf(int key) const;
    // Rows are being made or shown: nothing they signal is a change.
    bool building() const { return building_; }

private:
    struct Row {
        QWidget* frame = nullptr;
        QWidget* body = nullptr;
        QToolButton* remove = nullptr;
        InlineListHandle* handle = nullptr;
    };
    Row makeRow(int key, int position);
    int dropPosition(QPoint windowPoint) const;
    void startDrag(int key, QPoint windowPoint);
    void moveDrag(QPoint windowPoint);
    void endDrag();

    InlineListTexts texts_;
    std::vector<int> rowKeys_;
    int nextRowKey_ = 0;
    std::map<int, Row> rows_;
    JobFormLabel* title_ = nullptr;
    ElidedLabel* empty_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QAbstractButton* add_ = nullptr;
    QWidget* dragPreview_ = nullptr;
    int dragGrab_ = 0; // the pointer's height within the dragged row
    bool building_ = false;
};

template <typename T> struct InlineListEditorParams {
    std::vector<T> items;
    std::function<void(std::vector<T>)> onChanged;
    InlineListTexts texts;
    std::function<T()> newItem;
    // The body of one row; it reports its replacement item through the callback.
    std::function<QWidget*(const T&, std::function<void(T)>)> itemBuilder;
    // Shows a later item from the host in a body made by itemBuilder.
    std::function<void(QWidget*, const T&)> itemUpdater;
};

template <typename T> class InlineListEditor : public InlineListEditorBase {
public:
    explicit InlineListEditor(InlineListEditorParams<T> params, QWidget* parent = nullptr)
        : InlineListEditorBase(params.texts, parent), params_(std::move(params)) {
        syncRows();
    }

    // The host's list; rows pair with items by position.
    void setItems(std::vector<T> items) {
        params_.items = std::move(items);
        syncRows();
    }
    const std::vector<T>& items() const { return params_.items; }

protected:
    int itemCount() const override { return int(params_.items.size()); }
    QWidget* makeBody(int key, int position) override {
        return params_.itemBuilder(params_.items[size_t(position)], [this, key](T item) {
            const int at = positionOf(key);
            if (at < 0 || at >= itemCount())
                return;
            std::vector<T> copy = params_.items;
            copy[size_t(at)] = std::move(item);
            report(std::move(copy));
        });
    }
    void showItem(QWidget* body, int position) override {
        if (params_.itemUpdater)
            params_.itemUpdater(body, params_.items[size_t(position)]);
    }
    void reportAdded() override {
        std::vector<T> copy = params_.items;
        copy.push_back(params_.newItem());
        report(std::move(copy));
    }
    void reportRemoved(int position) override {
        std::vector<T> copy = params_.items;
        copy.erase(copy.begin() + position);
        report(std::move(copy));
    }
    void reportMoved(int oldPosition, int newPosition) override {
        report(inlineListMoved(params_.items, oldPosition, newPosition));
    }

private:
    void report(std::vector<T> items) {
        if (params_.onChanged && !building())
            params_.onChanged(std::move(items));
    }

    InlineListEditorParams<T> params_;
};

} // namespace velquin::jobs
