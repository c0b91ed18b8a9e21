#pragma once

// The agenda of a day under the month grid: its heading, then the day's
// rows, a loading placeholder or an invitation to add an event. The rows are
// one painted list that the month search uses too.

#include "features/calendar/calendar_canvas.h"
#include "features/calendar/calendar_item.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace velquin {

struct AgendaEntry {
    // A day heading (search results) or an item's row.
    std::optional<QString> heading;
    CalendarItem item;
};

class CalendarAgendaList : public CalendarCanvas {
    Q_OBJECT
public:
    explicit CalendarAgendaList(QWidget* parent = nullptr);

    void setEntries(std::vector<AgendaEntry> entries, QHash<QString, QColor> colorByKey,
                    std::optional<QString> selectedId);
    const std::vector<AgendaEntry>& entries() const { return entries_; }
    // The row of that item is the one the keyboard stands on when the list
    // has it; false when no row shows the item.
    bool focusItem(const QString& id);
    std::function<void(const CalendarItem&)> onItemTap;
    std::function<void(const CalendarItem&)> onToggleDone;
    // Room left below the last row for the floating controls.
    void setBottomPadding(qreal padding);

    void activateHit(int index) override;
    void toggleHit(int index) override;
    QStringList hitActions(int index) const override;
    void runHitAction(int index, const QString& name) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool isToggleArea(int index, const QPointF& pos) const override;

private:
    void relayout();
    qreal headingHeight() const;

    std::vector<AgendaEntry> entries_;
    std::vector<QRectF> rects_;
    QHash<QString, QColor> colorByKey_;
    std::optional<QString> selectedId_;
    qreal bottomPadding_ = 0;
};

struct DayItemsPanelInputs {
    bool embedded = false;
    QDate date;
    std::vector<CalendarItem> items;
    bool isLoading = false;
    bool isFailed = false;
    std::optional<QString> selectedItemId;
    QHash<QString, QColor> colorByKey;
};

class DayItemsPanel : public QWidget {
    Q_OBJECT
public:
    enum class Body { items, loading, nothing, empty };

    explicit DayItemsPanel(QWidget* parent = nullptr);
    void setInputs(DayItemsPanelInputs inputs);
    std::function<void(const CalendarItem&)> onItemTap;
    std::function<void(const CalendarItem&)> onToggleDone;
    std::function<void()> onCreate;

    Body body() const { return body_; }
    QString headingText() const;
    QLabel* heading() const { return heading_; }
    CalendarAgendaList* list() const { return list_; }
    QPushButton* createButton() const { return create_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    DayItemsPanelInputs inputs_;
    Body body_ = Body::empty;
    QLabel* heading_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    CalendarAgendaList* list_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QPushButton* create_ = nullptr;
};

// Today, Tomorrow, Yesterday by calendar days, else the day's header date.
QString calendarDayHeading(const QWidget* context, const QDate& date, const QDate& today);

} // namespace velquin
