#pragma once

// The month grid under its weekday row, and the period title with its
// stepping arrows above every calendar mode. Both keep nothing: choices go
// to the actions they are given.

#include "core/utils/task_scope.h"
#include "features/calendar/calendar_canvas.h"
#include "features/calendar/calendar_state.h"

#include <QColor>
#include <QDate>
#include <QHash>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;
class QToolButton;

namespace velquin {

struct MonthViewInputs {
    QDate selectedDate;
    QDate month; // the first day
    std::optional<CalendarMonthData> monthData;
    QHash<QString, QColor> colorByKey;
};

class MonthView : public CalendarCanvas {
    Q_OBJECT
public:
    explicit MonthView(QWidget* parent = nullptr);

    void setInputs(MonthViewInputs inputs);
    std::function<void(const QDate&)> onDateSelected;
    std::function<void(const QDate&)> onOpenDay;

    int firstDayOfWeek() const { return firstDay_; }
    int rows() const;
    qreal cellHeight() const;
    qreal circleDiameter() const;
    const std::vector<QColor>& dots(int day) const;
    QDate focusedDate() const;
    QRectF cellRect(int day) const;

    void activateHit(int index) override;
    void contextHit(int index, const QPoint& globalPos) override;
    void longPressHit(int index) override;
    QStringList hitActions(int index) const override;
    void runHitAction(int index, const QString& name) override;
    QSize sizeHint() const override;
    // Narrower than its hint beside a pane: each day keeps its whole disc.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The grid is one Tab stop: the arrow keys move the day.
    bool focusNextPrevChild(bool next) override;

private:
    void nameMonth();
    void recomputeDots();
    void relayout();
    qreal weekdayRowHeight() const;

    MonthViewInputs inputs_;
    int firstDay_ = 0;
    std::vector<std::vector<QColor>> dots_; // by day - 1
};

class MonthYearSelector : public QWidget {
    Q_OBJECT
public:
    explicit MonthYearSelector(QWidget* parent = nullptr);

    void setInputs(const QDate& selectedDate, CalendarViewMode mode);
    std::function<void(const QDate&)> onDateSelected;

    QString title() const;
    // One step back (-1) or forward (+1) in the mode's period.
    QDate step(int direction) const;
    QPushButton* titleButton() const { return title_; }
    QToolButton* previousButton() const { return previous_; }
    QToolButton* nextButton() const { return next_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void pick();

    QDate selected_;
    CalendarViewMode mode_ = CalendarViewMode::month;
    QPushButton* title_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    TaskScope tasks_{QStringLiteral("MonthYearSelector")};
};

} // namespace velquin
