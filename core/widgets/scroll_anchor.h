#pragma once

// Keeps what a reader sees of a scroll area still while the content above the
// view settles (blocks built late, estimated heights replaced by real ones).
// The anchor is the first widget at least partly in view whose height is
// real, or such a block that a widget names inside itself. Its place in the
// viewport is noted whenever the view is scrolled, never while the anchor
// corrects it; after every layout change the offset moves so that the anchor
// stands there again. Since the note only changes with a scroll, layouts that
// settle over several passes and a range that follows the content later all
// end at the same place. At the very top the view stays at the top, at the
// very end at the end, and a scroll bar dragged by the reader is left alone.

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <vector>

class QScrollArea;
class QScrollBar;
class QWidget;

namespace velquin {

// One block a widget draws inside itself, in that widget's coordinates. A
// block whose height is still an estimate is not settled.
struct ScrollAnchorBlock {
    QString key;
    int top = 0;
    int bottom = 0;
    bool settled = true;
};

// A widget whose content moves inside it without child widgets (painted rows,
// blocks placed by hand) names its blocks; the anchor looks for this with a
// dynamic_cast on the widgets it walks.
class ScrollAnchorSource {
public:
    virtual ~ScrollAnchorSource() = default;
    // The blocks that overlap [top, bottom) of the widget, in their order.
    virtual std::vector<ScrollAnchorBlock> anchorBlocks(int top, int bottom) const = 0;
    // Where a block stands now; none once it is gone.
    virtual std::optional<int> anchorBlockTop(const QString& key) const = 0;
};

class ScrollAnchor : public QObject {
    Q_OBJECT
public:
    // Held by the area. Made before the content's own followers of the
    // scroll bar, so a scroll is noted before they react to it.
    explicit ScrollAnchor(QScrollArea* area);

    // The anchor of the nearest scroll area around the widget, or null.
    static ScrollAnchor* of(const QWidget* inside);
    // A source whose blocks moved: holds the view now, and again once this
    // event's layouts have run.
    static void contentMoved(const QWidget* inside);

    void hold();
    void holdSoon();
    // The sum of the offset changes made to hold the view: none of them is
    // the reader's scrolling.
    int correction() const { return correction_; }
    bool isCorrecting() const { return correcting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Mark {
        QPointer<QWidget> widget;
        std::optional<QString> block;
        int y = 0;
        bool atTop = false;
        bool atEnd = false;
    };
    void note();
    void watchContent(QWidget* content);
    std::optional<Mark> find(QWidget* widget, bool settledOnly) const;
    std::optional<int> yOf(const Mark& mark) const;
    void onRangeChanged(int minimum, int maximum);
    void onValueChanged();

    QPointer<QWidget> port_;
    QPointer<QScrollBar> bar_;
    QPointer<QWidget> content_;
    Mark mark_;
    int correction_ = 0;
    bool correcting_ = false;
    bool holdQueued_ = false;
    // The value Qt is about to bound the offset to after a range change.
    std::optional<int> boundTo_;
};

} // namespace velquin
