#pragma once

// The live budgets and price estimates of the recipients, each block under
// its recipient's row. Laid over the painted rows of a list (setRows), a
// block stands right under its row and the list gives that row the block's
// height; alone, the blocks stack as a column. A running job of thousands
// of recipients has a block for most of them, so a block is built only once
// it comes near the page's view and let go once it is far from it; a block
// not built yet takes an estimated height. The blocks and rows are named to
// the page's scroll anchor, so a block that gets its real height above the
// view leaves what is in view where it is.

#include "core/jobs/job_response.h"
#include "core/widgets/scroll_anchor.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

namespace velquin {
class ProviderContainer;
}

namespace velquin::jobs {

class JobBudgetHub;
class JobTargetBudget;
class JobTargetEstimate;

class JobRecipientExtras : public QWidget, public ScrollAnchorSource {
    Q_OBJECT
public:
    struct Entry {
        JobTarget target;
        bool budget = false;
        bool estimate = false;
        // The list row the block stands under (rows in order); -1 alone.
        int row = -1;
    };
    struct Context {
        ProviderContainer* container = nullptr;
        JobBudgetHub* hub = nullptr;
        QString jobId;
        bool saving = false;
        int quoteRevision = 0;
    };

    explicit JobRecipientExtras(QWidget* parent = nullptr);

    // Blocks of targets still listed keep their state; others go.
    void setEntries(std::vector<Entry> entries, Context context);
    // Over a list of rowCount rows of rowHeight each: the blocks go under
    // their rows and this widget takes no height of its own (its owner
    // places it over the rows). 0 rows: a column of blocks alone.
    void setRows(int rowHeight, int rowCount);
    // The height of the block under a row, 0 for none.
    int rowExtra(int row) const;
    // Tab from what comes before the blocks: the first control of the first
    // block that has one, built if need be. False when none has a control.
    bool focusFirstBlock() { return focusEntry(0, 1); }
    // The blocks' heights together (over rows, the height they add to the list).
    int extraHeight() const;
    int entryCount() const { return int(entries_.size()); }
    // Null while the target's block is not built.
    QWidget* blockFor(const QString& targetId) const;
    int builtCount() const;
    // Where an entry's block sits (or would sit) in this widget.
    QRect entryRect(int index) const;

    std::vector<ScrollAnchorBlock> anchorBlocks(int top, int bottom) const override;
    std::optional<int> anchorBlockTop(const QString& key) const override;

Q_SIGNALS:
    // A block's height changed, or the blocks did: the rows move.
    void heightsChanged();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Slot {
        int height = -1; // -1: not measured at this width
    };
    QWidget* build(int index);
    void update(QWidget* block, const Entry& entry);
    int heightOf(int index) const;
    // Between blocks when alone; over rows the blocks carry their own padding.
    int gap() const;
    // The top of entry index, given the blocks' heights above it.
    int rowsAbove(int index) const;
    void indexRows();
    int measure(QWidget* block) const;
    // Builds the blocks near the view, lets the far ones go, places them.
    void sync();
    // The same, true when a block's height changed.
    bool arrange();
    // The same once this event's layouts have run.
    void requestSync();
    void place();
    void orderFocus();
    void followScrolling();
    // The index of the block holding the focus widget, or -1.
    int focusedIndex() const;
    bool focusEntry(int from, int step);

    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    Context context_;
    std::map<QString, QPointer<QWidget>> blocks_;
    int estimate_ = 0;
    int rowHeight_ = 0;
    int rowCount_ = 0;
    // The entry under each row, or -1.
    std::vector<int> entryOfRow_;
    int lastExtra_ = -1;
    int measuredWidth_ = -1;
    bool syncing_ = false;
    bool syncQueued_ = false;
    std::vector<QMetaObject::Connection> scrolling_;
};

} // namespace velquin::jobs
