#pragma once

// The day, week and schedule views: a header (week days or calendars), the
// all-day band, and the 24-hour timeline below it, each one painted canvas.
// A horizontal fling, Left and Right, Page Up and Page Down step the period.

#include "features/calendar/calendar_canvas.h"
#include "features/calendar/calendar_elements.h"
#include "features/calendar/calendar_item.h"
#include "features/calendar/calendar_layout.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QVariantAnimation;

namespace velquin {

enum class TimelineKind { day, week, schedule };

struct TimelineColumn {
    QString label;
    QColor color;
    QDate date;
    std::vector<CalendarItem> items;
};

struct CalendarTimelineInputs {
    TimelineKind kind = TimelineKind::day;
    QDate date;
    // Day: one column; week: the seven days; schedule: one per calendar, "Other" last.
    std::vector<TimelineColumn> columns;
    QHash<QString, QColor> colorByKey;
    std::optional<QString> selectedItemId;
};

struct CalendarTimelineActions {
    std::function<void(const CalendarItem&)> onItemTap;
    std::function<void(const CalendarItem&)> onToggleDone;
    std::function<void(const QDate&)> onDateChanged;
    std::function<void(const QDate&)> onOpenDay;
    std::function<void()> onShowAll;
};

// The geometry every part of a timeline shares.
struct TimelineGeometry {
    qreal gutter = 0;
    qreal column = 0;
    qreal content = 0;
    qreal pixelsPerHour = 60;
    qreal top = 0; // space above the canvas
    bool scrolls = false;
    qreal columnX(int index) const { return gutter + index * column; }
};

class TimelineCanvas;
class TimelineBand;
class TimelineHeader;

class CalendarTimelineView : public QWidget {
    Q_OBJECT
public:
    explicit CalendarTimelineView(TimelineKind kind, QWidget* parent = nullptr);
    ~CalendarTimelineView() override;

    void setInputs(CalendarTimelineInputs inputs);
    void setActions(CalendarTimelineActions actions) { actions_ = std::move(actions); }
    const CalendarTimelineInputs& inputs() const { return inputs_; }
    const CalendarTimelineActions& actions() const { return actions_; }
    TimelineKind kind() const { return kind_; }
    const TimelineGeometry& geometryOf() const { return geometry_; }

    TimelineCanvas* canvas() const { return canvas_; }
    TimelineBand* band() const { return band_; }
    TimelineHeader* header() const { return header_; }
    QScrollArea* timelineScroll() const { return scroll_; }
    QScrollArea* sidewaysScroll() const { return sideways_; }
    // The step a fling or an arrow gives: a day, or the adjacent week's start.
    QDate steppedDate(int step) const;
    void step(int direction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    void scrollToNowOnce();

    TimelineKind kind_;
    CalendarTimelineInputs inputs_;
    CalendarTimelineActions actions_;
    TimelineGeometry geometry_;
    QScrollArea* sideways_ = nullptr;
    QWidget* body_ = nullptr;
    TimelineHeader* header_ = nullptr;
    TimelineBand* band_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    TimelineCanvas* canvas_ = nullptr;
    QPointer<QVariantAnimation> firstScroll_;
    bool firstScrollDone_ = false;
    qreal bandHeight_ = -1;
    int laidOutWidth_ = -1;
    // The drag in progress: last positions and times for the fling's speed.
    struct Sample {
        qreal x;
        qint64 t;
    };
    std::vector<Sample> drag_;
};

class TimelineCanvas : public CalendarCanvas {
    Q_OBJECT
public:
    explicit TimelineCanvas(CalendarTimelineView* view);
    void rebuild();
    const std::vector<TimelineBlock>& blocks() const { return blocks_; }
    // The block's rectangle on screen (mirrored in right to left), clipped to its column.
    QRectF blockRect(size_t index) const;
    std::optional<qreal> nowLineY() const { return nowY_; }
    void activateHit(int index) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CalendarTimelineView* view_;
    std::vector<TimelineBlock> blocks_;
    std::vector<int> blockColumn_;
    std::optional<qreal> nowY_;
    // The blocks' laid-out texts, kept across layouts.
    CalendarTextCache texts_;
};

class TimelineBand : public CalendarCanvas {
    Q_OBJECT
public:
    enum class EntryKind { entry, chip, more };
    struct Entry {
        EntryKind kind = EntryKind::entry;
        CalendarItem item;
        QDate day;
        qint64 count = 0;
        QRectF rect;
    };
    explicit TimelineBand(CalendarTimelineView* view);
    void rebuild();
    qreal contentHeight() const { return height_; }
    const std::vector<Entry>& entries() const { return entries_; }
    void activateHit(int index) override;
    void toggleHit(int index) override;
    void longPressHit(int index) override { toggleHit(index); }
    QStringList hitActions(int index) const override;
    void runHitAction(int index, const QString&) override { toggleHit(index); }
    QSize sizeHint() const override { return QSize(0, static_cast<int>(height_)); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool isToggleArea(int index, const QPointF& pos) const override;

private:
    CalendarTimelineView* view_;
    std::vector<Entry> entries_;
    qreal height_ = 0;
    qreal headingHeight_ = 0;
    CalendarTextCache texts_;
};

class TimelineHeader : public CalendarCanvas {
    Q_OBJECT
public:
    explicit TimelineHeader(CalendarTimelineView* view);
    void rebuild();
    void activateHit(int index) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CalendarTimelineView* view_;
};

} // namespace velquin
