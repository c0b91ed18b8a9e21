/*
 * Turns taps and small dialogs into changes of one RecurrenceConfig and shows the result. The
 * functions in recurrence_rules take a config and return a changed copy, without touching any
 * widget. Each control passes such a copy, or one made with copyWith, to updateConfig, which
 * stores it, redraws through refresh and then calls onChanged_. The count and end-date choices
 * first wait for a dialog in a coroutine and change the config only if a value comes back. build
 * creates the widgets once, and refresh derives their texts, selection and visibility from
 * config_, so the widgets hold no rule state of their own.
 */
#include "features/dashboard/recurrence_picker.h"

#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_confirm_dialog.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/glass_picker_sheets.h"
#include "core/widgets/interactive_surface.h"
#include "core/widgets/role_label.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAccessible>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velquin {

namespace recurrence_rules {

// Fields not named in copyWith keep their values: going from weekly on days 1 and 3 to daily
// leaves byDay as {1, 3}, and a count of 4 survives as well. Only the choice of weekly clears the
// days, and only monthly reads the reference, so a reference on the 31st gives byMonthDay 31.
RecurrenceConfig chooseFrequency(const RecurrenceConfig& config, RecurrenceFrequency frequency,
                                 const QDateTime& reference) {
    switch (frequency) {
    case RecurrenceFrequency::weekly:
        return config.copyWith({.frequency = frequency, .byDay = std::vector<int>{}});
    case RecurrenceFrequency::monthly:
        return config.copyWith({.frequency = frequency, .byMonthDay = reference.date().day()});
    default:
        return config.copyWith({.frequency = frequency});
    }
}

// Works on a copy of the days, using 0 for Sunday to 6 for Saturday. Toggling 0 in {1, 3} appends
// it and sorts to {0, 1, 3}; toggling 3 instead leaves {1}. Removing the last day gives an empty
// list.
RecurrenceConfig toggleWeekday(const RecurrenceConfig& config, int day) {
    std::vector<int> days = config.byDay;
    const auto at = std::find(days.begin(), days.end(), day);
    if (at != days.end()) {
        days.erase(at);
    } else {
        days.push_back(day);
    }
    std::sort(days.begin(), days.end());
    // unique only drops neighbours that are equal, so it has to follow the sort.
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return config.copyWith({.byDay = std::move(days)});
}

std::vector<int> weekdayOrder(const QLocale& locale) {
    // Qt numbers Monday 1 … Sunday 7; ours are Sunday 0 … Saturday 6.
    const int first = static_cast<int>(locale.firstDayOfWeek()) % 7;
    // Counts on from the first day and wraps after 6: a locale starting on Saturday gives 6, 0, 1,
    // 2, 3, 4, 5, and one starting on Monday ends with 0.
    std::vector<int> order;
    for (int i = 0; i < 7; ++i) {
        order.push_back((first + i) % 7);
    }
    return order;
}

// The value the count dialog opens with. Without a count it is 10; a stored count is brought into
// 1 to 999, so 5000 opens as 999.
int initialCount(const RecurrenceConfig& config) {
    return config.count ? clampCount(*config.count) : kDefaultCount;
}

int clampCount(int count) {
    return std::clamp(count, kMinCount, kMaxCount);
}

// Setting the count and clearing until in the same copy keeps the two ways of ending exclusive;
// withUntil does the reverse. The count is clamped here too, so callers other than the dialog
// cannot store 0 or 1000.
RecurrenceConfig withCount(const RecurrenceConfig& config, int count) {
    return config.copyWith({.count = clampCount(count), .clearUntil = true});
}

RecurrenceConfig withUntil(const RecurrenceConfig& config, const QDateTime& until) {
    return config.copyWith({.until = until, .clearCount = true});
}

// A series without an end is stored as the absence of both count and until, which is also the test
// refresh uses to select the chip for it.
RecurrenceConfig neverEnding(const RecurrenceConfig& config) {
    return config.copyWith({.clearCount = true, .clearUntil = true});
}

// An end date already in the config becomes the initial value whatever the reference is. The
// bounds depend on the reference alone.
UntilRange untilRange(const RecurrenceConfig& config, const QDateTime& reference) {
    // Days of 24 hours, as a fixed span from the event's start.
    return {config.until.value_or(reference.addSecs(qint64(kUntilDefaultDays) * 86400)), reference,
            reference.addSecs(qint64(kUntilMaxDays) * 86400)};
}

} // namespace recurrence_rules

namespace {

using namespace recurrence_rules;

// A round day button: the narrow weekday name, announced with the full one.
class DayButton final : public InteractiveSurface {
public:
    // The visible text is a single narrow name, which several weekdays can share, so the full name
    // is set as the accessible name. The fixed square of the minimum tap target lets the capsule
    // radius form a circle.
    DayButton(QString narrow, QString full, QWidget* parent)
        : InteractiveSurface(parent), narrow_(std::move(narrow)) {
        setObjectName(QStringLiteral("recurrenceDay"));
        setShapeRadius(DesignTokens::kCapsuleRadius);
        setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        setAccessibleName(full);
    }
    // Keeps the painted state and the toggled state for assistive technology in step; changing
    // chosen_ alone would update neither.
    void setChosen(bool chosen) {
        chosen_ = chosen;
        setSemantics({.toggled = chosen});
        update();
    }
    bool chosen() const { return chosen_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const AppColors& c = AppColors::of(this);
            // The circle is inset by 2 on each side, so the antialiased border is not cut off at
            // the widget's edge.
            const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
            p.setPen(chosen_ ? Qt::NoPen : QPen(c.border, DesignTokens::kHairline));
            p.setBrush(chosen_ ? c.tint : c.surface);
            p.drawEllipse(circle);
            // AppTheme::of may give null, in which case the widget's own font is used.
            const AppThemeData* theme = AppTheme::of(this);
            p.setFont(theme ? theme->text.labelLarge.font() : font());
            p.setPen(chosen_ ? c.onTint : c.textPrimary);
            p.drawText(circle, Qt::AlignCenter, narrow_);
        }
        InteractiveSurface::paintEvent(event);
    }

private:
    QString narrow_;
    bool chosen_ = false;
};

QString frequencyLabel(const AppLocalizations& t, RecurrenceFrequency f) {
    switch (f) {
    case RecurrenceFrequency::none:
        return t.recurrencePickerNone();
    case RecurrenceFrequency::daily:
        return t.recurrencePickerDaily();
    case RecurrenceFrequency::weekly:
        return t.recurrencePickerWeekly();
    case RecurrenceFrequency::monthly:
        return t.recurrencePickerMonthly();
    case RecurrenceFrequency::yearly:
        return t.recurrencePickerYearly();
    }
    // Reached only for a value outside the listed enumerators. The switch has no default, so
    // compilers can warn when a new frequency lacks a label.
    return {};
}

QString intervalLabel(const AppLocalizations& t, RecurrenceFrequency f, int n) {
    switch (f) {
    case RecurrenceFrequency::weekly:
        return t.recurrencePickerIntervalWeeks(n);
    case RecurrenceFrequency::monthly:
        return t.recurrencePickerIntervalMonths(n);
    case RecurrenceFrequency::yearly:
        return t.recurrencePickerIntervalYears(n);
    // Covers daily and also none: refresh fills the interval list even while the details are
    // hidden, so each frequency needs some label.
    default:
        return t.recurrencePickerIntervalDays(n);
    }
}

// Order of the chips on screen. build creates one chip per entry and refresh pairs
// frequencyChips_[i] with kFrequencies[i], so both must be walked in the same order.
constexpr RecurrenceFrequency kFrequencies[] = {RecurrenceFrequency::none, RecurrenceFrequency::daily,
                                                RecurrenceFrequency::weekly, RecurrenceFrequency::monthly,
                                                RecurrenceFrequency::yearly};

} // namespace

// Builds the content only; askCount passes it to showAppDialog and waits for the result. The
// number lives in a shared integer that the button handlers change, and the config stays untouched
// until Done returns the value. An initial value outside 1 to 999 is clamped before it is shown.
QWidget* buildRecurrenceCountDialog(QWidget* context, int initial) {
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("recurrenceCountDialog"));
    body->setAccessibleName(t.dashboardRecurrencepickerNumberOfOccurrences());
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace16);
    column->addWidget(dialogTitle(t.dashboardRecurrencepickerNumberOfOccurrences(), body));
    auto* row = new QHBoxLayout;
    auto* minus = new QPushButton(QStringLiteral("−"), body);
    minus->setObjectName(QStringLiteral("recurrenceCountMinus"));
    minus->setToolTip(t.recurrencePickerDecrease());
    minus->setAccessibleName(t.recurrencePickerDecrease());
    auto* value = new RoleLabel(QString(), &AppTextTheme::headlineSmall, &AppColors::textPrimary, body);
    value->setObjectName(QStringLiteral("recurrenceCountValue"));
    value->setAlignment(Qt::AlignCenter);
    value->setMinimumWidth(64);
    auto* plus = new QPushButton(QStringLiteral("+"), body);
    plus->setObjectName(QStringLiteral("recurrenceCountPlus"));
    plus->setToolTip(t.recurrencePickerIncrease());
    plus->setAccessibleName(t.recurrencePickerIncrease());
    row->addStretch();
    row->addWidget(minus);
    row->addWidget(value);
    row->addWidget(plus);
    row->addStretch();
    column->addLayout(row);
    // Shared by the lambdas below, because a local variable would be gone once this function
    // returns. The connections hold copies of the pointer, so the number lives as long as they do.
    auto current = std::make_shared<int>(clampCount(initial));
    // Brings the text and both buttons in line with the current number, so it has to run after
    // each change. At 1 minus is disabled, at 2 it is enabled; at 998 plus still works, and at 999
    // it is disabled.
    auto show = [=] {
        value->setText(formatCount(value, *current));
        minus->setEnabled(*current >= kMinCount + 1);
        plus->setEnabled(*current <= kMaxCount - 1);
        // Announces the new number, since focus stays on the button that was pressed and not on
        // the changed label.
        QAccessibleValueChangeEvent changed(value, *current);
        QAccessible::updateAccessibility(&changed);
    };
    QObject::connect(minus, &QPushButton::clicked, body, [=] {
        *current = clampCount(*current - 1);
        show();
    });
    QObject::connect(plus, &QPushButton::clicked, body, [=] {
        *current = clampCount(*current + 1);
        show();
    });
    // Sets the first text and button states, as the label was created empty.
    show();
    auto* actions = new DialogActionRow(body);
    auto* cancel = new MutedTextButton(t.commonCancel());
    cancel->setObjectName(QStringLiteral("appDialogCancel"));
    actions->addButton(cancel);
    // Closes without a value, so the waiting askCount gets an empty optional and leaves the rule
    // alone.
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] { closeAppModal(cancel); });
    auto* done = new QPushButton(t.glassDatePickerDone());
    done->setObjectName(QStringLiteral("appDialogConfirm"));
    done->setProperty("variant", QStringLiteral("filled"));
    done->setAutoDefault(true);
    actions->addButton(done);
    // Reads the number at the moment of the click, not the one present when the dialog was built.
    QObject::connect(done, &QPushButton::clicked, done, [done, current] { closeAppModal(done, *current); });
    column->addWidget(actions);
    // Focus given to the content goes to Done, where Enter accepts the number because the button
    // is an auto default.
    body->setFocusProxy(done);
    return body;
}

// Only stores its arguments. The child widgets are made in build, and the pointers to them stay
// null until then.
RecurrencePicker::RecurrencePicker(RecurrenceConfig initial, QDateTime reference,
                                   std::function<void(const RecurrenceConfig&)> onChanged, QWidget* parent)
    : ScreenBase(parent), config_(std::move(initial)), reference_(std::move(reference)),
      onChanged_(std::move(onChanged)) {}

// Creates the widget tree once, with mostly empty texts that the closing refresh fills in.
// Everything below the frequency chips sits in details_, so a single visibility switch hides it
// when nothing repeats.
void RecurrencePicker::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace12);
    repeatLabel_ = new RoleLabel(QString(), &AppTextTheme::titleSmall, &AppColors::textSecondary, this);
    column->addWidget(repeatLabel_);
    auto* frequencies = new QWidget(this);
    frequencies->setAccessibleName(QStringLiteral("frequency"));
    auto* flow = new FlowLayout(frequencies, DesignTokens::kSpace8, DesignTokens::kSpace8);
    for (const RecurrenceFrequency f : kFrequencies) {
        // The handler reads config_ at the time of the tap, so a choice builds on all earlier
        // changes.
        auto* chip = new AppChip({.onTap = [this, f] {
            updateConfig(recurrence_rules::chooseFrequency(config_, f, reference_));
        }});
        flow->addWidget(chip);
        frequencyChips_.push_back(chip);
    }
    column->addWidget(frequencies);

    details_ = new QWidget(this);
    auto* detail = new QVBoxLayout(details_);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(DesignTokens::kSpace12);
    auto* every = new QHBoxLayout;
    everyLabel_ = new RoleLabel(QString(), &AppTextTheme::bodyMedium, &AppColors::textSecondary, details_);
    interval_ = new QComboBox(details_);
    interval_->setObjectName(QStringLiteral("recurrenceInterval"));
    every->addWidget(everyLabel_);
    every->addWidget(interval_);
    every->addStretch();
    detail->addLayout(every);
    // activated is emitted for a user's choice and not for changes made in code, so refilling the
    // list in refresh does not come back here. Index 0 stands for interval 1, so index 1 gives 2.
    connect(interval_, &QComboBox::activated, this,
            [this](int index) { updateConfig(config_.copyWith({.interval = index + 1})); });

    weekdays_ = new QWidget(details_);
    auto* days = new QVBoxLayout(weekdays_);
    days->setContentsMargins(0, 0, 0, 0);
    onLabel_ = new RoleLabel(QString(), &AppTextTheme::bodyMedium, &AppColors::textSecondary, weekdays_);
    days->addWidget(onLabel_);
    auto* dayRow = new QHBoxLayout;
    dayRow->setSpacing(0);
    const QString tag = localeTagOf(this);
    for (const int day : recurrence_rules::weekdayOrder(QLocale(tag))) {
        // 7 January 2024 was a Sunday, so adding the day number gives a date with that weekday: 0
        // is Sunday the 7th and 6 is Saturday the 13th. The date serves only to obtain the
        // localized names.
        const QDateTime date(QDate(2024, 1, 7 + day), QTime(12, 0), Qt::UTC);
        auto* button = new DayButton(formatDateBySkeleton(date, "EEEEE", tag),
                                     formatDateBySkeleton(date, "EEEE", tag), weekdays_);
        // refresh reads this number back, because a button's position depends on the locale's
        // first weekday.
        button->setProperty("weekday", day);
        button->setOnTap([this, day] { updateConfig(recurrence_rules::toggleWeekday(config_, day)); });
        dayRow->addWidget(button);
        dayButtons_.push_back(button);
    }
    dayRow->addStretch();
    days->addLayout(dayRow);
    detail->addWidget(weekdays_);

    endsLabel_ = new RoleLabel(QString(), &AppTextTheme::bodyMedium, &AppColors::textSecondary, details_);
    detail->addWidget(endsLabel_);
    auto* ends = new QWidget(details_);
    auto* endFlow = new FlowLayout(ends, DesignTokens::kSpace8, DesignTokens::kSpace8);
    never_ = new AppChip({.onTap = [this] { updateConfig(recurrence_rules::neverEnding(config_)); }});
    count_ =
        new AppChip({.onTap = [this] { tasks().start([this](TaskScope::Guard) { return askCount(); }); }});
    until_ =
        new AppChip({.onTap = [this] { tasks().start([this](TaskScope::Guard) { return askUntil(); }); }});
    endFlow->addWidget(never_);
    endFlow->addWidget(count_);
    endFlow->addWidget(until_);
    detail->addWidget(ends);
    summary_ = new RoleLabel(QString(), &AppTextTheme::bodySmall, &AppColors::textTertiary, details_);
    summary_->setObjectName(QStringLiteral("recurrenceSummary"));
    summary_->setWordWrap(true);
    detail->addWidget(summary_);
    column->addWidget(details_);
    // Comes last because refresh uses all the widgets created above, and its guard checks only
    // details_.
    refresh();
}

void RecurrencePicker::retranslate() {
    refresh();
}

// The new rule is stored and shown before onChanged_ runs, so a callback that reads config() sees
// the new state. There is no comparison with the old rule: choosing the same value again is
// reported too. An empty callback is skipped.
void RecurrencePicker::updateConfig(RecurrenceConfig config) {
    config_ = std::move(config);
    refresh();
    if (onChanged_) {
        onChanged_(config_);
    }
}

QString RecurrencePicker::summary() const {
    return config_.toDisplayString(l10n(), localeTagOf(this));
}

void RecurrencePicker::refresh() {
    // Before build has run there is nothing to fill, and the other widget pointers are not set
    // either.
    if (!details_) {
        return;
    }
    const AppLocalizations t = l10n();
    repeatLabel_->setText(t.dashboardCalendareventdetailsheetRepeatTitle());
    for (size_t i = 0; i < frequencyChips_.size(); ++i) {
        // Starts from the chip's current parameters, so its onTap survives the new label and
        // selection.
        AppChipParams params = frequencyChips_[i]->params();
        params.label = frequencyLabel(t, kFrequencies[i]);
        params.selected = config_.frequency == kFrequencies[i];
        frequencyChips_[i]->setParams(params);
    }
    details_->setVisible(config_.frequency != RecurrenceFrequency::none);
    everyLabel_->setText(t.dashboardRecurrencepickerEveryLabel());
    // The labels contain the unit, which follows the frequency and the language, so the whole list
    // is rebuilt each time. Clearing also loses the selection, which is set again after the loop.
    interval_->clear();
    for (int n = 1; n <= kMaxInterval; ++n) {
        interval_->addItem(intervalLabel(t, config_.frequency, n));
    }
    // Turns the interval into a list index within 0 to 29: interval 2 selects index 1. Only the
    // selection is clamped, not config_.
    interval_->setCurrentIndex(std::clamp(config_.interval, 1, kMaxInterval) - 1);
    weekdays_->setVisible(config_.frequency == RecurrenceFrequency::weekly);
    onLabel_->setText(t.dashboardRecurrencepickerOnLabel());
    for (QWidget* w : dayButtons_) {
        // dayButtons_ holds plain QWidget pointers because DayButton is local to this source file;
        // build puts nothing but DayButton objects into it.
        auto* button = static_cast<DayButton*>(w);
        const int day = button->property("weekday").toInt();
        button->setChosen(std::find(config_.byDay.begin(), config_.byDay.end(), day) != config_.byDay.end());
    }
    endsLabel_->setText(t.dashboardRecurrencepickerEndsLabel());
    const bool hasCount = config_.count.has_value();
    const bool hasUntil = config_.until.has_value();
    // The parameters are replaced as a whole here, so the existing onTap has to be carried over or
    // the chip would stop reacting. The two chips below do the same.
    never_->setParams({.label = t.recurrencePickerNever(),
                       .selected = !hasCount && !hasUntil,
                       .onTap = never_->params().onTap});
    count_->setParams({.label = hasCount ? t.dashboardRecurrencepickerAfterOccurrences(*config_.count)
                                         : t.dashboardRecurrencepickerNumberOfOccurrences(),
                       .selected = hasCount,
                       .onTap = count_->params().onTap});
    until_->setParams({.label = hasUntil ? t.dashboardRecurrencepickerUntilDate(
                                               formatShortDateWithYear(*config_.until, localeTagOf(this)))
                                         : t.dateRangePickerEndDate(),
                       .selected = hasUntil,
                       .onTap = until_->params().onTap});
    const QString text = summary();
    // refresh also runs for changes that leave the sentence as it is, and those should not be
    // announced again.
    if (summary_->text() != text) {
        summary_->setText(text);
        // Read out politely when the rule changes.
        QAccessibleEvent changed(summary_, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QCoro::Task<void> RecurrencePicker::askCount() {
    // The picker may be destroyed while the dialog is open, so its members may be used after
    // co_await only if this pointer is still set.
    QPointer<RecurrencePicker> self(this);
    auto asking =
        showAppDialog<int>(this, buildRecurrenceCountDialog(this, recurrence_rules::initialCount(config_)));
    const std::optional<int> chosen = co_await asking;
    if (self && chosen) {
        // Uses config_ as it is now, not as it was when the dialog opened, so changes made in
        // between are kept.
        updateConfig(recurrence_rules::withCount(config_, *chosen));
    }
}

QCoro::Task<void> RecurrencePicker::askUntil() {
    QPointer<RecurrencePicker> self(this);
    const recurrence_rules::UntilRange range = recurrence_rules::untilRange(config_, reference_);
    auto picking = showGlassDatePicker(this, range.initial, range.earliest, range.latest,
                                       l10n().dateRangePickerEndDate());
    const std::optional<QDateTime> picked = co_await picking;
    // An empty result means no date was picked, and the earlier way of ending stays. Otherwise
    // withUntil also removes a count.
    if (self && picked) {
        updateConfig(recurrence_rules::withUntil(config_, *picked));
    }
}

} // namespace velquin
