#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>
#include <vector>

class QPushButton;

namespace velquin {

class WheelColumn;

enum class PickerMode { date, monthYear, time, dateAndTime };

// Whether a locale's hour-and-minute format (skeleton "jm") has no day
// period, that is it counts 24 hours; false when the format cannot be built.
bool localeUses24Hour(const QString& localeTag);
// The wheels' 24-hour form: the platform's always-24-hour setting, else the
// locale of the context (or the process's formatting default).
bool use24HourWheels(const QWidget* context);

// The content of every date and time picker: the wheels of the mode, 220
// high, over Cancel and Done. selected() is the value under the wheels;
// Done hands it on, Cancel hands on nothing.
class GlassPickerContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWheelHeight = 220;

    enum class Column { year, month, day, date, hour, minute, dayPeriod };

    GlassPickerContent(PickerMode mode, QDateTime initial,
                       std::optional<QDateTime> minimumDate = std::nullopt,
                       std::optional<QDateTime> maximumDate = std::nullopt, QWidget* parent = nullptr);

    PickerMode mode() const { return mode_; }
    QDateTime selected() const { return selected_; }
    bool uses24Hour() const { return use24_; }
    // The wheel of a column, or null when the mode has none.
    WheelColumn* wheel(Column column) const;
    // The columns from the start side, in the locale's order.
    std::vector<Column> columns() const;
    QPushButton* doneButton() const { return done_; }
    QPushButton* cancelButton() const { return cancel_; }

Q_SIGNALS:
    void selectedChanged(const QDateTime& value);
    void done(const QDateTime& value);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void display(const QDateTime& value, bool animate);
    void onWheel();
    QDateTime bounded(QDateTime value) const;
    QDateTime compose() const;

    PickerMode mode_;
    QDateTime initial_;
    std::optional<QDateTime> min_, max_;
    QDateTime selected_;
    bool use24_ = false;
    QString tag_;
    QWidget* wheelsBox_ = nullptr;
    std::vector<std::pair<Column, WheelColumn*>> wheels_;
    int firstYear_ = 1900;
    QDate firstDate_;
    QPushButton* cancel_ = nullptr;
    QPushButton* done_ = nullptr;
    bool applying_ = false;
};

// The month picker's answer: day 1 of the chosen month at 00:00 local time.
QDateTime firstOfMonth(const QDateTime& value);
// The time picker's wheel value: today's local date at the time's hour and
// minute; its answer keeps only the hour and minute.
QDateTime todayAt(const QTime& time);

} // namespace velquin
