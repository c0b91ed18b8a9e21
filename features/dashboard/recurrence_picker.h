#pragma once

// Edits a repeat rule in place: frequency, interval, weekdays, and how the
// series ends; every change goes to onChanged at once. The rules of each
// choice are free functions so they are checked without a window.

#include "core/widgets/screen_base.h"
#include "features/dashboard/recurrence_config.h"

#include <QDateTime>
#include <QLocale>

#include <functional>
#include <vector>

class QComboBox;

namespace velquin {

class AppChip;
class RoleLabel;

namespace recurrence_rules {
inline constexpr int kMaxInterval = 30;
inline constexpr int kMinCount = 1;
inline constexpr int kMaxCount = 999;
inline constexpr int kDefaultCount = 10;
inline constexpr int kUntilDefaultDays = 30;
inline constexpr int kUntilMaxDays = 1825;

// Weekly empties the days (also when chosen again); monthly takes the
// reference's day of the month; the others set only the frequency.
RecurrenceConfig chooseFrequency(const RecurrenceConfig& config, RecurrenceFrequency frequency,
                                 const QDateTime& reference);
// Adds the day or removes it; the days stay sorted.
RecurrenceConfig toggleWeekday(const RecurrenceConfig& config, int day);
// The seven weekday numbers (0 = Sunday) from the locale's first day on.
std::vector<int> weekdayOrder(const QLocale& locale);
int initialCount(const RecurrenceConfig& config);
int clampCount(int count);
// A count drops the end date; an end date drops the count; never drops both.
RecurrenceConfig withCount(const RecurrenceConfig& config, int count);
RecurrenceConfig withUntil(const RecurrenceConfig& config, const QDateTime& until);
RecurrenceConfig neverEnding(const RecurrenceConfig& config);

struct UntilRange {
    QDateTime initial;
    QDateTime earliest;
    QDateTime latest;
};
// The end-date picker's start (the end date, else 30 days after the
// reference) and bounds (the reference to 1825 days after it).
UntilRange untilRange(const RecurrenceConfig& config, const QDateTime& reference);
} // namespace recurrence_rules

// The count dialog's content: minus, the value, plus, Cancel and Done;
// Done closes it with the value (an int).
QWidget* buildRecurrenceCountDialog(QWidget* context, int initial);

class RecurrencePicker : public ScreenBase {
    Q_OBJECT
public:
    RecurrencePicker(RecurrenceConfig initial, QDateTime reference,
                     std::function<void(const RecurrenceConfig&)> onChanged, QWidget* parent = nullptr);

    const RecurrenceConfig& config() const { return config_; }
    // Applies a change as the controls do.
    void updateConfig(RecurrenceConfig config);
    QString summary() const;

protected:
    void build() override;
    void retranslate() override;

private:
    void refresh();
    QCoro::Task<void> askCount();
    QCoro::Task<void> askUntil();

    RecurrenceConfig config_;
    QDateTime reference_;
    std::function<void(const RecurrenceConfig&)> onChanged_;
    std::vector<AppChip*> frequencyChips_;
    QWidget* details_ = nullptr;
    QComboBox* interval_ = nullptr;
    QWidget* weekdays_ = nullptr;
    std::vector<QWidget*> dayButtons_;
    AppChip* never_ = nullptr;
    AppChip* count_ = nullptr;
    AppChip* until_ = nullptr;
    RoleLabel* summary_ = nullptr;
    RoleLabel* repeatLabel_ = nullptr;
    RoleLabel* everyLabel_ = nullptr;
    RoleLabel* onLabel_ = nullptr;
    RoleLabel* endsLabel_ = nullptr;
};

} // namespace velquin
