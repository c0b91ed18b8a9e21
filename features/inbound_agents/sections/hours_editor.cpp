/*
 * Shows and edits opening hours as a week of day rows, each with two time chips and a switch. An
 * edit travels up through callbacks: a chip reports a time, its row turns that into a whole day,
 * and the owner puts the day into its list. The widgets do not store an edit themselves; the new
 * hours come back down through the setHours calls, which update the display. Language changes
 * reach the texts through the retranslate methods.
 */
#include "features/inbound_agents/sections/hours_editor.h"

#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass_picker_sheets.h"
#include "core/widgets/painted_switch.h"
#include "features/inbound_agents/sections/receptionist_section_rules.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace velquin {

namespace {
constexpr int kNarrowBelow = 360;
constexpr int kDayNameWidth = 48;

QString displayTime(const QWidget* context, QTime time) {
    // The fixed date only carries the time into the formatter, so today's date plays no part in
    // the text.
    return formatTime(QDateTime(QDate(2024, 1, 1), time), use24HourClock(context), localeTagOf(context));
}

AppTextFieldOptions chipOptions(const QString& label, QTime fallback) {
    AppTextFieldOptions o;
    o.label = label;
    // The hint is the time the picker starts from when there is no value; it is not a stored time.
    o.hint = formatHm(fallback);
    o.readOnly = true;
    return o;
}
} // namespace

// The base class is initialized before the members, so chipOptions still sees the label before it
// is moved into label_.
TimeChip::TimeChip(QString label, QTime fallback, std::function<void(const QString&)> onChanged)
    : SectionTextField(chipOptions(label, fallback)), label_(std::move(label)), fallback_(fallback),
      onChanged_(std::move(onChanged)), tasks_(QStringLiteral("time_chip")) {
    if (QWidget* e = editor()) {
        e->installEventFilter(this);
        e->setCursor(Qt::PointingHandCursor);
    }
    // The value is already empty here, but the object name is too, so setValue runs in full and
    // gives the chip its first name.
    setValue(QString());
}

void TimeChip::setValue(const QString& value) {
    // An empty object name forces an update even for an equal value; the constructor and setLabel
    // rely on this.
    if (value == value_ && !objectName().isEmpty()) {
        return;
    }
    // The object name joins label and value, so the label "Open" with "09:00" gives
    // "time-Open-09:00".
    value_ = value;
    // The key changes with the value, as the field is a new one for every value.
    setObjectName(QStringLiteral("time-%1-%2").arg(label_, value));
    const std::optional<QTime> parsed = parseHm(value);
    // Text that does not parse as a time is shown as it is rather than dropped.
    show(parsed ? displayTime(this, *parsed) : value);
}

void TimeChip::setLabel(const QString& label) {
    if (label == label_) {
        return;
    }
    label_ = label;
    AppInputDecoration d = decorator()->decoration();
    d.label = label;
    decorator()->setDecoration(d);
    // Clearing the name gets the same value past the early return in setValue, so the name takes
    // the new label and the time is formatted again.
    setObjectName(QString());
    setValue(value_);
}

// Only reports the time. The chip keeps its old value until setValue is called with the new one.
void TimeChip::choose(QTime time) {
    onChanged_(formatHm(time));
}

bool TimeChip::eventFilter(QObject* watched, QEvent* event) {
    // A mouse release, Return, Enter or Space on the editor opens the picker and is consumed;
    // other events go on to the base filter.
    if (watched == editor()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            openPicker();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                openPicker();
                return true;
            }
        }
    }
    return SectionTextField::eventFilter(watched, event);
}

void TimeChip::openPicker() {
    const QTime start = parseHm(value_).value_or(fallback_);
    // The chip may be deleted while the picker is open, so the task holds a guarded pointer and
    // checks it after the wait. If no time was chosen, nothing is reported.
    QPointer<TimeChip> self(this);
    tasks_.start([self, start, title = label_](TaskScope::Guard guard) -> QCoro::Task<void> {
        auto asking = showGlassTimePicker(self, start, title);
        const std::optional<QTime> chosen = co_await std::move(asking);
        if (guard && self && chosen) {
            self->choose(*chosen);
        }
    });
}

DayHoursRow::DayHoursRow(QString day, std::function<void(const DayHours&)> onChanged, QWidget* parent)
    : QWidget(parent), day_(std::move(day)), onChanged_(std::move(onChanged)) {
    // The day is set at once, so an edit made before the first setHours still names its day.
    hours_.day = day_;
    const AppTextTheme& text = AppTheme::lightTheme().text;
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, DesignTokens::kSpace4, 0, DesignTokens::kSpace4);
    column_->setSpacing(DesignTokens::kSpace8);
    top_ = new QHBoxLayout;
    top_->setSpacing(DesignTokens::kSpace8);
    column_->addLayout(top_);
    name_ = new ElidedLabel(QString(), text.bodyMedium, &AppColors::textPrimary);
    name_->setMinimumWidth(kDayNameWidth);
    closed_ = new ElidedLabel(QString(), text.bodyMedium, &AppColors::textSecondary);
    chips_ = new QWidget;
    auto* chips = new QHBoxLayout(chips_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(DesignTokens::kSpace8);
    const AppLocalizations t = localizationsOrEnglish(this);
    open_ = new TimeChip(t.inboundAgentHoursOpen(), QTime(9, 0), [this](const QString& v) {
        // Works on a copy, leaving hours_ as last shown. With 09:00 to 17:00 shown, choosing 10:00
        // reports 10:00 to 17:00, marked open; the closing chip works the same way.
        DayHours d = hours_;
        d.open = v;
        d.closed = false;
        onChanged_(d);
    });
    close_ = new TimeChip(t.inboundAgentHoursClose(), QTime(17, 0), [this](const QString& v) {
        DayHours d = hours_;
        d.close = v;
        d.closed = false;
        onChanged_(d);
    });
    chips->addWidget(open_, 1);
    chips->addWidget(close_, 1);
    switch_ = new PaintedSwitch;
    connect(switch_, &PaintedSwitch::clicked, this,
            [this](bool on) { onChanged_(dayHoursSwitched(hours_, on)); });
    top_->addWidget(name_);
    // The closed text and the chips share the middle of the row; setHours shows one and hides the
    // other.
    top_->addWidget(closed_, 1);
    top_->addWidget(chips_, 1);
    top_->addWidget(switch_, 0, Qt::AlignVCenter);
    retranslate();
}

void DayHoursRow::setHours(const DayHours& hours) {
    // The first call must run even if the hours equal the initial hours_, because the switch and
    // the visibility have not been set yet.
    if (shown_ && hours == hours_) {
        return;
    }
    shown_ = true;
    hours_ = hours;
    // The row keeps its own day whatever the given hours say.
    hours_.day = day_;
    switch_->setChecked(!hours.closed);
    open_->setValue(hours.open);
    close_->setValue(hours.close);
    closed_->setVisible(hours.closed);
    chips_->setVisible(!hours.closed);
    retranslate();
}

void DayHoursRow::setNarrow(bool narrow) {
    if (narrow == narrow_) {
        return;
    }
    narrow_ = narrow;
    // Narrow: the chips take a line of their own under the name and switch.
    if (narrow) {
        top_->removeWidget(chips_);
        column_->addWidget(chips_);
    } else {
        column_->removeWidget(chips_);
        // Index 2 is the chips' first place, after the name and the closed text and before the
        // switch, with the same stretch as in the constructor.
        top_->insertWidget(2, chips_, 1);
    }
}

void DayHoursRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        retranslate();
    }
}

void DayHoursRow::retranslate() {
    const QString tag = localeTagOf(this);
    // Texts depend only on the language tag here, so an unchanged tag needs no work. This keeps
    // the call at the end of setHours cheap.
    if (tag == shownTag_) {
        return;
    }
    shownTag_ = tag;
    const AppLocalizations t = localizationsOrEnglish(this);
    name_->setText(weekdayName(day_, false, tag));
    closed_->setText(t.inboundAgentHoursClosed());
    open_->setLabel(t.inboundAgentHoursOpen());
    close_->setLabel(t.inboundAgentHoursClose());
    switch_->setAccessibleName(t.inboundAgentHoursDayOpen(weekdayName(day_, true, tag)));
}

WeekHoursEditor::WeekHoursEditor(bool missingDayClosed, std::function<void(const DayHours&)> onDayChanged,
                                 QWidget* parent)
    : QWidget(parent), missingDayClosed_(missingDayClosed) {
    // The width it is given decides the row form, so its wide form must not hold the page open.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QVBoxLayout* v = sectionColumn(this);
    for (const QString& code : weekdayCodes()) {
        // The row is created without a parent and gets one when it is added to the layout; rows_
        // only points to it.
        auto* row = new DayHoursRow(code, onDayChanged);
        rows_.push_back(row);
        v->addWidget(row);
    }
}

void WeekHoursEditor::setHours(const std::vector<DayHours>& hours) {
    const std::map<QString, DayHours> byDay = hoursByDay(hours);
    // Rows for missing days are written too, or a day dropped from the list would keep its old
    // times.
    for (DayHoursRow* row : rows_) {
        const auto it = byDay.find(row->day());
        row->setHours(
            it != byDay.end()
                ? it->second
                : DayHours{.day = row->day(), .open = {}, .close = {}, .closed = missingDayClosed_});
    }
}

void WeekHoursEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (DayHoursRow* row : rows_) {
        // A width of 359 is narrow and 360 is not; the rows switch form together.
        row->setNarrow(event->size().width() < kNarrowBelow);
    }
}

CustomBookingHours::CustomBookingHours(std::function<void(std::vector<DayHours>)> onChanged, QWidget* parent)
    : QWidget(parent), onChanged_(std::move(onChanged)) {
    QVBoxLayout* v = sectionColumn(this);
    // An empty list stands for the switch being off. Turning it on reports a week made from the
    // base hours last given to setHours.
    switch_ =
        sectionSwitchRow(localizationsOrEnglish(this).inboundAgentCustomBookingHours(), [this](bool on) {
            onChanged_(on ? customBookingHoursStart(base_) : std::vector<DayHours>());
        });
    v->addWidget(switch_);
}

void CustomBookingHours::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        retranslate();
    }
}

void CustomBookingHours::retranslate() {
    const QString title = localizationsOrEnglish(this).inboundAgentCustomBookingHours();
    if (switch_->params().title != title) {
        // Changes a copy of the current parameters, so the rest of the row's settings survive the
        // new title.
        AppListTileParams p = switch_->params();
        p.title = title;
        switch_->setParams(p);
    }
}

void CustomBookingHours::setHours(const std::vector<DayHours>& hours, const std::vector<DayHours>& base) {
    // Both lists are kept for the callbacks, which read them when the user acts, not when they
    // were created.
    hours_ = hours;
    base_ = base;
    retranslate();
    switch_->setSwitchValue(!hours.empty());
    // The week is made the first time it is needed: most owners follow their base hours.
    if (!week_ && !hours.empty()) {
        week_ = new WeekHoursEditor(true,
                                    [this](const DayHours& day) { onChanged_(withBookingDay(hours_, day)); });
        layout()->addWidget(week_);
    }
    if (week_) {
        // Once made, the week is hidden rather than deleted when the hours become empty, and it is
        // still updated.
        week_->setVisible(!hours.empty());
        week_->setHours(hours);
    }
}

} // namespace velquin
