#pragma once

// The base of the calendar's painted surfaces (month grid, timelines, bands,
// agenda lists): one widget with hit areas, each an accessible child; Tab
// walks the areas, Enter opens one, Space toggles an action's done state.

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include <vector>

class QTimer;

namespace velquin {

struct CalendarHit {
    QRectF rect;
    QString label;
    // Without a label: makes it when assistive technology asks (a block's
    // label formats its times, which hundreds of blocks should not pay for
    // on every layout).
    std::function<QString()> describe;
    bool selected = false;
    // A done toggle announced with an on/off state.
    bool checkable = false;
    bool checked = false;
    bool heading = false;
    // Index into the canvas's own records.
    int ref = -1;
};

class CalendarCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CalendarCanvas(QWidget* parent = nullptr);

    const std::vector<CalendarHit>& hits() const { return hits_; }

    // The hit's label, made now when it has none of its own.

    QString hitLabel(size_t index) const;
    int focusedHit() const { return focus_; }
    void setFocusedHit(int index);
    // The hit under a point, skipping headings, or -1.
    int hitAt(const QPointF& pos) const;
    // What Enter, a click and Space do with a hit.
    virtual void activateHit(int index) = 0;
    virtual void toggleHit(int) {}
    virtual void contextHit(int, const QPoint&) {}
    // A press held for half a second.
    virtual void longPressHit(int) {}
    // Named actions offered to assistive technology beside the press.
    virtual QStringList hitActions(int) const { return {}; }
    virtual void runHitAction(int, const QString&) {}
    // The focused hit's box is the place of the keyboard: Qt's scroll areas
    // bring that into view rather than the whole canvas.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    // Replaces the hit areas; the focus stays on the same ref where it can.
    void setHits(std::vector<CalendarHit> hits);
    // The focused hit scrolled whole into the scroll areas around the canvas.
    void revealFocusedHit();
    void paintFocusRing(QPainter& painter) const;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The hit a click on pos toggles instead of opening, if any.
    virtual bool isToggleArea(int, const QPointF&) const { return false; }

private:
    std::vector<CalendarHit> hits_;
    int focus_ = -1;
    int pressed_ = -1;
    QPointF pressPos_;
    QTimer* longPress_ = nullptr;
    bool longPressed_ = false;
};

} // namespace velquin
