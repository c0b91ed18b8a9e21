#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace velquin {

// Every choice of a date, a month, a time or a date with time: the wheel
// picker in the kit's bottom sheet (a dialog card in larger windows). Each
// completes with the value under the wheels at Done, or none when the
// picker was cancelled or dismissed.
QCoro::Task<std::optional<QDateTime>> showGlassDatePicker(QWidget* context, QDateTime initial,
                                                          std::optional<QDateTime> minimumDate = std::nullopt,
                                                          std::optional<QDateTime> maximumDate = std::nullopt,
                                                          std::optional<QString> title = std::nullopt);
// Day 1 of the chosen month at 00:00 local time.
QCoro::Task<std::optional<QDateTime>> showGlassMonthYearPicker(QWidget* context, QDateTime initial);
// The chosen hour and minute.
QCoro::Task<std::optional<QTime>> showGlassTimePicker(QWidget* context, QTime initial,
                                                      std::optional<QString> title = std::nullopt);
QCoro::Task<std::optional<QDateTime>> showGlassDateTimePicker(QWidget* context, QDateTime initial,
                                                              std::optional<QDateTime> maximum,
                                                              std::optional<QDateTime> minimum,
                                                              QString title);

} // namespace velquin
