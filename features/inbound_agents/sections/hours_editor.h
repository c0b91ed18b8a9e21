#pragma once

// Weekly hours: the day row with its two time chips and open switch, the
// seven-day editor, and the switchable custom booking hours of services,
// staff and the calendar.

#include "core/widgets/screen_base.h"
#include "features/inbound_agents/inbound_agent.h"
#include "features/inbound_agents/sections/section_fields.h"

#include <QTime>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace velquin {

class AppListTile;
class ElidedLabel;
class PaintedSwitch;

// A read-only time field; a tap or Enter opens the time picker.
class TimeChip : public SectionTextField {
    Q_OBJECT
public:
    TimeChip(QString label, QTime fallback, std::function<void(const QString&)> onChanged);
    void setValue(const QString& value);
    void setLabel(const QString& label);
    QString value() const { return value_; }
    // Hands the chosen time to the change callback (what the picker does).
    void choose(QTime time);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openPicker();
    QString label_;
    QTime fallback_;
    QString value_;
    std::function<void(const QString&)> onChanged_;
    TaskScope tasks_;
};

class DayHoursRow : public QWidget {
    Q_OBJECT
public:
    DayHoursRow(QString day, std::function<void(const DayHours&)> onChanged, QWidget* parent = nullptr);
    void setHours(const DayHours& hours);
    void setNarrow(bool narrow);
    const QString& day() const { return day_; }
    PaintedSwitch* openSwitch() const { return switch_; }
    TimeChip* openChip() const { return open_; }
    TimeChip* closeChip() const { return close_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QString day_;
    DayHours hours_;
    std::function<void(const DayHours&)> onChanged_;
    bool narrow_ = false;
    bool shown_ = false;
    QString shownTag_;
    ElidedLabel* name_;
    ElidedLabel* closed_;
    QWidget* chips_;
    TimeChip* open_;
    TimeChip* close_;
    PaintedSwitch* switch_;
    QHBoxLayout* top_;
    QVBoxLayout* column_;
};

// Monday to Sunday; a day missing from the list shows open (business hours)
// or closed (booking hours), with empty times.
class WeekHoursEditor : public QWidget {
    Q_OBJECT
public:
    WeekHoursEditor(bool missingDayClosed, std::function<void(const DayHours&)> onDayChanged,
                    QWidget* parent = nullptr);
    void setHours(const std::vector<DayHours>& hours);
    DayHoursRow* row(int index) const { return rows_.at(index); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool missingDayClosed_;
    std::vector<DayHoursRow*> rows_;
};

// The switch "Custom booking hours" over a week that starts from the base hours.
class CustomBookingHours : public QWidget {
    Q_OBJECT
public:
    explicit CustomBookingHours(std::function<void(std::vector<DayHours>)> onChanged,
                                QWidget* parent = nullptr);
    void setHours(const std::vector<DayHours>& hours, const std::vector<DayHours>& base);
    AppListTile* switchRow() const { return switch_; }
    WeekHoursEditor* week() const { return week_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    std::function<void(std::vector<DayHours>)> onChanged_;
    std::vector<DayHours> hours_, base_;
    AppListTile* switch_;
    WeekHoursEditor* week_ = nullptr;
};

} // namespace velquin
