#include "core/widgets/glass_picker_sheets.h"

#include "core/widgets/app_bottom_sheet.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/glass_pickers.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QPointer>

#include <stdexcept>

namespace velquin {

namespace {

// As high as the picker itself: its wheels, Cancel and Done (about 380 with
// the title) fit in no share of a laptop's window below one, and Done under
// the fold is a choice nobody can finish. The sheet still stops at the window.
constexpr qreal kPickerMaxHeightFactor = 1.0;

// The content, made under the context so that it reads its locale; Done
// closes the sheet with the value under the wheels, Cancel with none. Never
// hidden by hand: a widget hidden explicitly stays hidden in the sheet that
// takes it, and a new child of the page is not shown there anyway.
GlassPickerContent* pickerFor(QWidget* context, PickerMode mode, const QDateTime& initial,
                              const std::optional<QDateTime>& minimum,
                              const std::optional<QDateTime>& maximum) {
    auto* content = new GlassPickerContent(mode, initial, minimum, maximum, context);
    QObject::connect(content, &GlassPickerContent::done, content, [content](const QDateTime& value) {
        closeAppModal(content, QVariant::fromValue(value));
    });
    QObject::connect(content, &GlassPickerContent::cancelled, content, [content] { closeAppModal(content); });
    return content;
}

QCoro::Task<std::optional<QDateTime>> openPicker(QWidget* context, GlassPickerContent* content,
                                                 QString title) {
    AppBottomSheetOptions options;
    options.title = std::move(title);
    options.maxHeightFactor = kPickerMaxHeightFactor;
    auto task = showAppBottomSheet<QDateTime>(context, content, std::move(options));
    std::optional<QDateTime> value = co_await std::move(task);
    co_return value;
}

} // namespace

QCoro::Task<std::optional<QDateTime>> showGlassDatePicker(QWidget* context, QDateTime initial,
                                                          std::optional<QDateTime> minimumDate,
                                                          std::optional<QDateTime> maximumDate,
                                                          std::optional<QString> title) {
    const QString heading = title.value_or(localizationsOrEnglish(context).glassDatePickerSelectDate());
    auto* content = pickerFor(context, PickerMode::date, initial, minimumDate, maximumDate);
    auto task = openPicker(context, content, heading);
    std::optional<QDateTime> value = co_await std::move(task);
    co_return value;
}

QCoro::Task<std::optional<QDateTime>> showGlassMonthYearPicker(QWidget* context, QDateTime initial) {
    const QString heading = localizationsOrEnglish(context).glassDatePickerSelectMonth();
    auto* content = pickerFor(context, PickerMode::monthYear, initial, std::nullopt, std::nullopt);
    auto task = openPicker(context, content, heading);
    std::optional<QDateTime> value = co_await std::move(task);
    if (!value)
        co_return std::nullopt;
    co_return firstOfMonth(*value);
}

QCoro::Task<std::optional<QTime>> showGlassTimePicker(QWidget* context, QTime initial,
                                                      std::optional<QString> title) {
    const QString heading = title.value_or(localizationsOrEnglish(context).glassDatePickerSelectTime());
    auto* content = pickerFor(context, PickerMode::time, todayAt(initial), std::nullopt, std::nullopt);
    auto task = openPicker(context, content, heading);
    std::optional<QDateTime> value = co_await std::move(task);
    if (!value)
        co_return std::nullopt;
    co_return QTime(value->time().hour(), value->time().minute());
}

QCoro::Task<std::optional<QDateTime>> showGlassDateTimePicker(QWidget* context, QDateTime initial,
                                                              std::optional<QDateTime> maximum,
                                                              std::optional<QDateTime> minimum,
                                                              QString title) {
    auto* content = pickerFor(context, PickerMode::dateAndTime, initial, minimum, maximum);
    auto task = openPicker(context, content, std::move(title));
    std::optional<QDateTime> value = co_await std::move(task);
    co_return value;
}

} // namespace velquin
