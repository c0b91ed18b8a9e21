#pragma once

// The quick-actions pop-up: a small sheet anchored at the button that grows
// out of its corner (280 ms in, 180 ms out), can be dragged down to close
// (below 0.7 open or faster than 600 pixels per second) and answers with the
// chosen entry once it has closed.

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QVBoxLayout;
class QVariantAnimation;

namespace velquin {

class GlassPanel;

struct QuickAction {
    char16_t icon = 0;
    QString label;
    std::function<void()> onTap;
    QColor color;
    // A divider separates entries of different groups.
    int group = 0;
};

// One row of the open sheet: the live entry with the same label, or the
// entry from the opening, greyed out, when it is no longer offered.
struct QuickActionRow {
    QuickAction action;
    bool enabled = true;
    bool dividerBefore = false;
};

struct QuickActionsMotion {
    static constexpr int kEnterMs = 280;
    static constexpr int kExitMs = 180;
    static constexpr qreal kPopBelow = 0.7;
    static constexpr qreal kPopSpeed = 600;
    static constexpr qreal kSlide = 24;
    static constexpr qreal kStartScale = 0.9;

    // Whether a released drag closes the sheet (else it springs back open).
    static bool shouldPop(qreal value, qreal downwardVelocity);
    // The opening after a drag by dy on a sheet of that height.
    static qreal afterDrag(qreal value, qreal dy, qreal sheetHeight);
};

// Where the sheet stands in a window of that size: its bottom lines up with
// the button's, within the window's insets; at most 400 wide outside compact
// windows.
QRectF quickActionsSheetRect(const QRectF& anchor, qreal naturalHeight, const QSizeF& window,
                             const QMarginsF& insets, bool inRail, bool compact, bool rightToLeft);

QList<QuickActionRow> quickActionRows(const QList<QuickAction>& initial, const QList<QuickAction>& live);

// The sheet's content: a glass panel with one row per entry.
class QuickActionsSheet : public QWidget {
public:
    QuickActionsSheet(QList<QuickAction> initial, std::function<QList<QuickAction>()> liveItems,
                      QWidget* parent = nullptr);

    // The route's animation value, 0 closed to 1 open.
    qreal value() const { return value_; }
    void setValue(qreal value);
    // Redraws the rows from the live entries (an entry that went away greys out).
    void refreshRows();
    QList<QWidget*> rowWidgets() const { return rows_; }

    // Runs the opening to 1 (enter) or to 0 and then ends the route with the
    // chosen entry's index (none without a choice).
    void runOpen();
    void pop(std::optional<int> chosen);

    // Vertical drags on the sheet.
    void drag(qreal dy);
    void endDrag(qreal downwardVelocity);

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Moves the keyboard among the enabled rows for an arrow, Home or End.
    bool moveCurrent(int key);
    void animateTo(qreal target, int ms, std::function<void()> done);
    void applyMotion();

    QList<QuickAction> initial_;
    std::function<QList<QuickAction>()> liveItems_;
    QWidget* body_;
    GlassPanel* panel_;
    QVBoxLayout* column_;
    QList<QWidget*> rows_;
    QGraphicsOpacityEffect* fade_;
    QPointer<QVariantAnimation> motion_;
    qreal value_ = 0;
    bool closing_ = false;
    std::optional<qreal> pressY_;
    qreal lastY_ = 0;
    qint64 lastMs_ = 0;
    qreal speed_ = 0;
    bool rowDrag_ = false;
};

// Opens sheet (owned from now on) over the window of button, anchored at the
// button; completes, once the sheet has closed, with the index of the chosen
// entry of the sheet's initial list, or none.
QCoro::Task<std::optional<int>> showQuickActionsRoute(QWidget* button, QuickActionsSheet* sheet, bool inRail);

} // namespace velquin
