#pragma once

// An open account card's tools, painted: per row the tick (mode "choose"),
// the name, the description (at most 3 lines), a warning with "Turn on" for
// each named tool that is off, and the "when to use" note with its counter.
// The note's text field exists only while it is edited: a click on the
// note, Enter or typing on the row opens it; leaving it or Escape closes it.
// The list takes its full height, so the page around it scrolls; rows are
// laid out once per width and again only when their data changes.
//
// Keyboard: Up and Down between tools, Space ticks, Enter opens the note;
// toward the row's end and back to reach its "Turn on" buttons.

#include "features/connected_tools/tool_rows_model.h"

#include <QHash>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace velquin {

class AppTextField;

// Where the parts of one row sit at a width, in the row's own coordinates
// and already mirrored under right to left.
struct ToolRowGeometry {
    struct Need {
        QRect glyph;
        QRect text;
        std::vector<QString> lines;
        QRect turnOn;
    };
    int width = -1;
    int height = 0;
    QRect tick; // the box; empty without a tick
    // The box and the name: a click there ticks.
    QRect tickArea;
    QRect name;
    QRect description;
    std::vector<QString> descriptionLines;
    std::vector<Need> needs;
    QRect note;    // what the note's editor covers
    QRect noteBox; // its outline
    QRect counter;
};

class ToolRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ToolRowDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // The editor keeps what is typed: the model's copy trims and drops.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    // Every change is written as it is typed (noteEdited).
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // Clicks and keys are the view's: the default would tick through setData.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
        return false;
    }

    // The row laid out at the width (kept until its data or the metrics change).
    const ToolRowGeometry& geometryOf(int row, int width) const;
    // Its height at the width, kept per width for the few widths a layout asks.
    int heightOf(int row, int width) const;
    void forget(int first, int last);
    void clearCache();

    enum class Part { none, tick, turnOn, note };
    struct Hit {
        Part part = Part::none;
        int need = -1;
        bool operator==(const Hit&) const = default;
    };
    // The part at pos, in the row's coordinates.
    Hit hitAt(int row, int width, QPoint pos) const;

    // The "Turn on" the keyboard is on in the current row, or -1 for the row.
    void setKeyboardNeed(int need) { keyboardNeed_ = need; }
    AppTextField* noteEditor() const;
    QModelIndex editedIndex() const { return editing_; }
    // Lets go of the open editor without closing it (the view is going).
    void detach();

Q_SIGNALS:
    // The note's text as typed, cut to the model's limit.
    void noteEdited(const QString& tool, const QString& text);

protected:
    // Only the note editor's own leaving and Escape close it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Metrics {
        QFont tickName, plainName, description, need, turnOn, noteText, noteLabel, counter;
        int tickNameLine = 0, plainNameLine = 0, descriptionLine = 0, needLine = 0, counterLine = 0;
        int indicator = 0, indicatorGap = 0, turnOnWidth = 0;
        int noteBoxTop = 0, noteBoxHeight = 0;
    };
    const Metrics& metrics() const;
    void close(AppTextField* field, bool commit);
    ToolRowGeometry layout(const ToolRow& row, int width) const;
    void paintNote(QPainter* p, const ToolRowGeometry& g, const ToolRow& row, bool editing) const;

    QListView* view_;
    mutable std::vector<ToolRowGeometry> cache_;
    mutable QHash<int, std::vector<int>> heights_;
    mutable std::optional<Metrics> metrics_;
    mutable qreal metricsScale_ = -1;
    mutable QPointer<AppTextField> editor_;
    mutable QPersistentModelIndex editing_;
    mutable QMetaObject::Connection editorTyping_;
    int keyboardNeed_ = -1;
};

class ToolRowsView : public QListView {
    Q_OBJECT
public:
    // Takes the model as its child.
    explicit ToolRowsView(ToolRowsModel* model, QWidget* parent = nullptr);
    ~ToolRowsView() override;

    ToolRowsModel* toolRows() const { return model_; }
    ToolRowDelegate* rowDelegate() const { return delegate_; }
    // Opens the row's note editor; false when the row has no note.
    bool editNote(const QModelIndex& index);
    AppTextField* noteEditor() const { return delegate_->noteEditor(); }
    int keyboardNeed() const { return keyboardNeed_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tickRequested(const QString& tool, bool on);
    void turnOnRequested(const QString& tool);
    void noteChanged(const QString& tool, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void rowsChanged(int first, int last);
    void relayout();
    void setKeyboardNeed(int need);
    // Ticks the row, or runs the "Turn on" at need.
    void activate(const QModelIndex& index, ToolRowDelegate::Hit hit);
    // Scrolls the page around the list to the current row.
    void revealCurrent();

    ToolRowsModel* model_;
    ToolRowDelegate* delegate_;
    int keyboardNeed_ = -1;
    QPersistentModelIndex pressedIndex_;
    ToolRowDelegate::Hit pressed_;
};

} // namespace velquin
