#pragma once

// Swipe to delete for the painted rows of a list: a row dragged from its
// end edge toward its start edge follows the pointer over the destructive
// background and the delete glyph; let go past 40 % of its width it asks
// first, then slides out and reports the row, or slides back. A sideways
// drag is never a click on the row; one toward the end edge moves nothing.
// A mostly vertical drag is left to the list.

#include "core/utils/task_scope.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QAbstractItemView;
class QPainter;
class QStyleOptionViewItem;
class QVariantAnimation;

namespace velquin {

struct ListRowSwipeParams {
    std::function<bool(const QModelIndex&)> swipeable;
    // False puts the row back.
    std::function<QCoro::Task<bool>(QPersistentModelIndex)> confirm;
    // After the row slid out.
    std::function<void(QPersistentModelIndex)> dismissed;
    qreal threshold = 0.4;
    int slideMs = 200;
};

class ListRowSwipe : public QObject {
    Q_OBJECT
public:
    ListRowSwipe(QAbstractItemView* view, ListRowSwipeParams params);

    // How far the row is moved toward the start edge, in pixels (0 at rest).
    qreal offsetOf(const QModelIndex& index) const;
    // A row follows the pointer, waits for its answer or slides to its place.
    bool isSwiping() const { return row_.isValid() || settling_; }
    // The destructive background and glyph behind a row moved by offset.
    static void paintBehind(QPainter* painter, const QStyleOptionViewItem& option, qreal offset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qreal travel(const QPointF& pos) const;
    void letListGo(const QPointF& globalPos);
    void release();
    void animateTo(qreal to, std::function<void()> done);
    void setOffset(qreal offset);
    void reset();

    // Its parent: the swipe goes with it.
    QAbstractItemView* view_;
    QPointer<QWidget> viewport_;
    ListRowSwipeParams params_;
    std::optional<QPointF> pressAt_;
    QPersistentModelIndex pressed_;
    QPersistentModelIndex row_;
    qreal offset_ = 0;
    bool settling_ = false;
    // A sideways drag toward the end edge: held until the release, moving nothing.
    bool refused_ = false;
    bool lettingGo_ = false;
    QVariantAnimation* motion_ = nullptr;
    TaskScope tasks_{QStringLiteral("List row swipe")};
};

} // namespace velquin
