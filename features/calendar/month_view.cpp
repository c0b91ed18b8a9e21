/*
 * Shows one month as a seven-column grid of days, and above it a period title whose arrows and
 * picker ask for another date. MonthView::setInputs derives the first weekday, the dot colours and
 * a list of hits from its inputs; painting, arrow keys and taps then work from those hits, so
 * whatever moves a cell has to run relayout before they agree again. Hits are added in day order,
 * so hit index i stands for day i + 1. A choice leaves both widgets' own dates unchanged: it goes
 * out through a callback, and the new date shows once setInputs is called with it.
 */
#include "features/calendar/month_view.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/theme/app_style.h"
#include "core/theme/app_theme.h"
#include "core/theme/design_tokens.h"
#include "core/utils/clock.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/glass_picker_sheets.h"
#include "features/calendar/calendar_elements.h"
#include "features/calendar/calendar_layout.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <cmath>

namespace velquin {

namespace {

// dots() returns a reference, so its out-of-range answer has to be an object that outlives the
// call.
const std::vector<QColor> kNoDots;

} // namespace

MonthView::MonthView(QWidget* parent) : CalendarCanvas(parent) {
    setObjectName(QStringLiteral("calendar.month"));
    // The fixed vertical policy takes the height from sizeHint(), which grows with the number of
    // week rows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MonthView::setInputs(MonthViewInputs inputs) {
    // Compared before the move below, which overwrites the old inputs. The selected date is left
    // out because it changes the hits but not the dots.
    const bool sameData = inputs.monthData == inputs_.monthData && inputs.colorByKey == inputs_.colorByKey &&
                          inputs.month == inputs_.month;
    inputs_ = std::move(inputs);
    firstDay_ = calendarFirstDayOfWeek(QLocale(localeTagOf(this)));
    // The empty check covers the first call, where inputs equal to the defaults would otherwise
    // count as unchanged.
    if (!sameData || dots_.empty())
        recomputeDots();
    // Runs after firstDay_ and the dots are set, since the cell positions depend on the first
    // weekday.
    relayout();
    // rows() is worked out from the month and the first weekday, so the parent layout has to ask
    // for the height again.
    updateGeometry();
}

// Formats noon rather than midnight, because local midnight can be missing on a day when the
// clocks go forward. Without a valid month the name is cleared.
void MonthView::nameMonth() {
    // Named as the header shows it: the month and its year.
    setAccessibleName(inputs_.month.isValid() ? formatDateBySkeleton(QDateTime(inputs_.month, QTime(12, 0)),
                                                                     "yMMMM", localeTagOf(this))
                                              : QString());
}

// Stores resolved colours, not theme roles, so a palette change has to run this again.
void MonthView::recomputeDots() {
    const AppColors& colors = AppColors::of(this);
    const CalendarDotColors palette{colors.error, colors.textSecondary, colors.textTertiary, colors.success};
    const QDateTime now = Clock::instance().now().toLocalTime();
    const int days = inputs_.month.isValid() ? inputs_.month.daysInMonth() : 0;
    // Every day gets an entry, so a day without items answers with an empty list; an invalid month
    // leaves no entries at all.
    dots_.assign(static_cast<size_t>(days), {});
    if (!inputs_.monthData)
        return;
    for (auto it = inputs_.monthData->itemsByDay.begin(); it != inputs_.monthData->itemsByDay.end(); ++it) {
        // The range check keeps the write inside dots_: in a 30-day month, items filed under day
        // 31 are passed over.
        if (it.key() >= 1 && it.key() <= days && !it.value().empty())
            dots_[size_t(it.key() - 1)] = calendarDayDots(it.value(), inputs_.colorByKey, now, palette);
    }
}

// The reference points into dots_ and holds only until the next recomputeDots().
const std::vector<QColor>& MonthView::dots(int day) const {
    return day >= 1 && day <= static_cast<int>(dots_.size()) ? dots_[size_t(day - 1)] : kNoDots;
}

int MonthView::rows() const {
    return inputs_.month.isValid() ? calendarMonthRows(inputs_.month, firstDay_) : 0;
}

// At text scale 1 the scaled value is 24.5, so the minimum of 32 applies; at scale 2 it is 49 and
// the disc grows with the number inside it.
qreal MonthView::circleDiameter() const {
    return std::max<qreal>(32, 1.75 * 14 * textScaleOf(this));
}

// At text scale 1 this is 52, as 32 + 12 is only 44. The row starts to grow once the disc passes
// 40.
qreal MonthView::cellHeight() const {
    return std::max<qreal>(52, circleDiameter() + 12);
}

// The 8 is the gap between the names and the first week; paintEvent takes it off again when it
// places the names.
qreal MonthView::weekdayRowHeight() const {
    return QFontMetricsF(calendarCaptionFont(this)).height() + 8;
}

// Rounded up so the last week is not cut by a fraction of a pixel. With no valid month rows() is
// 0, and only the weekday row and the 4 extra pixels remain.
QSize MonthView::sizeHint() const {
    return QSize(7 * 44, static_cast<int>(std::ceil(weekdayRowHeight() + rows() * cellHeight())) + 4);
}

// At text scale 1 this is 7 * 36 = 252, against the hint's 308.
QSize MonthView::minimumSizeHint() const {
    return QSize(static_cast<int>(std::ceil(7 * (circleDiameter() + 4))), sizeHint().height());
}

// Gives an empty rectangle for a day outside the month. The column and row are counted left to
// right and mirrored only at the end, so the arithmetic is the same in both directions.
QRectF MonthView::cellRect(int day) const {
    if (!inputs_.month.isValid() || day < 1 || day > inputs_.month.daysInMonth())
        return {};
    const QDate first(inputs_.month.year(), inputs_.month.month(), 1);
    // With an offset of 3, day 12 has index 14, which is column 0 of the third week.
    const int index = day - 1 + calendarWeekdayOffset(first, firstDay_);
    const qreal w = width() / 7.0;
    const QRectF r((index % 7) * w, weekdayRowHeight() + (index / 7) * cellHeight(), w, cellHeight());
    return calendarMirrored(r, width(), layoutDirection() == Qt::RightToLeft);
}

// Gives an invalid date when no day is focused or the month is invalid.
QDate MonthView::focusedDate() const {
    const int f = focusedHit();
    if (f < 0 || !inputs_.month.isValid())
        return {};
    return QDate(inputs_.month.year(), inputs_.month.month(), hits()[size_t(f)].ref);
}

// Rebuilds every hit from the inputs, the current width and today's date. It has to run after each
// change to these, as the stored rectangles and selected flags are not updated anywhere else here.
void MonthView::relayout() {
    nameMonth();
    std::vector<CalendarHit> hits;
    if (!inputs_.month.isValid()) {
        setHits({});
        return;
    }
    const QDate today = Clock::instance().now().toLocalTime().date();
    for (int day = 1; day <= inputs_.month.daysInMonth(); ++day) {
        const QDate date(inputs_.month.year(), inputs_.month.month(), day);
        CalendarHit hit;
        hit.rect = cellRect(day);
        hit.ref = day;
        hit.selected = calendarIsSameDay(date, inputs_.selectedDate);
        qint64 count = 0;
        if (inputs_.monthData)
            count = static_cast<qint64>(inputs_.monthData->itemsForDay(day).size());
        hit.label = calendarDayAccessibleLabel(this, date, date == today, count);
        hits.push_back(std::move(hit));
    }
    // Read before setHits replaces the list, so that a day the keyboard has already reached is not
    // pulled back to the selected one.
    const bool hadFocus = focusedHit() >= 0;
    setHits(std::move(hits));
    // The year and month must both match, because the index is taken from the day number alone: a
    // selected 15th becomes index 14 only if it lies in the shown month.
    if (!hadFocus && inputs_.selectedDate.isValid() && inputs_.selectedDate.year() == inputs_.month.year() &&
        inputs_.selectedDate.month() == inputs_.month.month())
        setFocusedHit(inputs_.selectedDate.day() - 1);
}

void MonthView::resizeEvent(QResizeEvent* event) {
    CalendarCanvas::resizeEvent(event);
    // Cell widths are a seventh of the widget's width, so the stored rectangles are stale after a
    // resize.
    relayout();
}

void MonthView::changeEvent(QEvent* event) {
    CalendarCanvas::changeEvent(event);
    // A locale can change the first weekday and the day labels, a direction change mirrors the
    // cells, and a palette change makes the stored dot colours out of date. All three take the
    // same full rebuild, with firstDay_ set before the layout that reads it.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LocaleChange ||
        event->type() == QEvent::LayoutDirectionChange) {
        firstDay_ = calendarFirstDayOfWeek(QLocale(localeTagOf(this)));
        recomputeDots();
        relayout();
    }
}

void MonthView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppColors& colors = AppColors::of(this);
    // The whole grid holds the keyboard: the kit's ring goes round it, under
    // the weekdays and the days.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QPainterPath grid;
        grid.addRoundedRect(QRectF(rect()), DesignTokens::kInkRadius, DesignTokens::kInkRadius);
        AppStyle::paintFocusRing(&p, grid, colors);
    }
    const AppTextTheme& text = calendarTextTheme(this);
    const qreal scale = textScaleOf(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The weekday row, from the locale's first day.
    const QLocale locale(localeTagOf(this));
    p.setFont(calendarCaptionFont(this));
    p.setPen(colors.textSecondary);
    const qreal w = width() / 7.0;
    for (int c = 0; c < 7; ++c) {
        // With firstDay_ at 1 the columns run 1 to 6 and then 0. QLocale numbers Sunday as 7, so 0
        // is translated in the next call.
        const int weekday = (firstDay_ + c) % 7; // 0 = Sunday
        const QString name = locale.standaloneDayName(weekday == 0 ? 7 : weekday, QLocale::NarrowFormat);
        const QRectF r = calendarMirrored(QRectF(c * w, 0, w, weekdayRowHeight() - 8), width(), rtl);
        p.drawText(r, Qt::AlignCenter, name);
    }
    const QDate today = Clock::instance().now().toLocalTime().date();
    const qreal d = circleDiameter();
    const QFont large = scaledFont(text.labelLarge, scale);
    const QFont body = scaledFont(text.bodyMedium, scale);
    const QString tag = localeTagOf(this);
    for (const CalendarHit& hit : hits()) {
        const int day = hit.ref;
        const QDate date(inputs_.month.year(), inputs_.month.month(), day);
        const QRectF cell = hit.rect;
        // Centres the disc together with the 6 pixels its dots need below it. In a 52-high cell
        // with a 32 disc the top margin is 7, the disc ends at 39 and the dots fill 41 to 45,
        // leaving 7 below.
        const qreal top = cell.top() + (cell.height() - d - 6) / 2;
        const QRectF circle(cell.center().x() - d / 2, top, d, d);
        const bool selected = hit.selected;
        const bool isToday = date == today;
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(colors.tint);
            p.drawEllipse(circle);
        }
        // Selection wins over today: a selected today takes the colour meant for text on the
        // filled disc, while an unselected today has only the tinted number.
        p.setFont(selected || isToday ? large : body);
        p.setPen(selected ? colors.onTint : (isToday ? colors.tintForeground : colors.textPrimary));
        p.drawText(circle, Qt::AlignCenter | Qt::TextSingleLine, formatCountForTag(day, tag));
        const std::vector<QColor>& dayDots = dots(day);
        if (inputs_.monthData && !inputs_.monthData->itemsForDay(day).empty()) {
            const qreal total = static_cast<qreal>(dayDots.size()) * 6;
            // Each dot takes 4 pixels plus a gap of 2, and the + 1 drops half of the gap after the
            // last one. Three dots start 8 left of the centre and end 8 right of it.
            qreal x = cell.center().x() - total / 2 + 1;
            p.setPen(Qt::NoPen);
            for (const QColor& c : dayDots) {
                p.setBrush(c);
                p.drawEllipse(QRectF(x, circle.bottom() + 2, 4, 4));
                x += 6;
            }
        }
    }
    // Painted last, so the discs and dots cannot cover it.
    paintFocusRing(p);
}

bool MonthView::focusNextPrevChild(bool next) {
    // Names QWidget's version on purpose to pass over the direct base class, so Tab leaves the
    // grid instead of stepping through its days.
    return QWidget::focusNextPrevChild(next);
}

// Moves the focused day without reporting a date. Left and Right follow the reading direction and
// run on from the end of one week into the next.
void MonthView::keyPressEvent(QKeyEvent* event) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int delta = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        delta = rtl ? 1 : -1;
        break;
    case Qt::Key_Right:
        delta = rtl ? -1 : 1;
        break;
    case Qt::Key_Up:
        delta = -7;
        break;
    case Qt::Key_Down:
        delta = 7;
        break;
    default:
        CalendarCanvas::keyPressEvent(event);
        return;
    }
    // With nothing focused the count starts at index 0, so a first Right lands on day 2.
    const int current = focusedHit() >= 0 ? focusedHit() : 0;
    const int next = current + delta;
    // A move out of the month is dropped: Up from day 3 gives 2 - 7 = -5, and the focus stays
    // where it is.
    if (next >= 0 && next < static_cast<int>(hits().size()))
        setFocusedHit(next);
}

void MonthView::activateHit(int index) {
    if (index >= 0 && index < static_cast<int>(hits().size()) && onDateSelected)
        onDateSelected(QDate(inputs_.month.year(), inputs_.month.month(), hits()[size_t(index)].ref));
}

// popup() returns at once, so the menu outlives this call and deletes itself on closing. The date
// is copied into the action because the hits may be rebuilt while the menu is open.
void MonthView::contextHit(int index, const QPoint& globalPos) {
    if (index < 0 || index >= static_cast<int>(hits().size()))
        return;
    const QDate date(inputs_.month.year(), inputs_.month.month(), hits()[size_t(index)].ref);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MonthView> self(this);
    menu->addAction(localizationsOrEnglish(this).calendarOpenDayAction(), this, [self, date] {
        if (self && self->onOpenDay)
            self->onOpenDay(date);
    });
    menu->popup(globalPos);
}

void MonthView::longPressHit(int index) {
    if (index >= 0 && index < static_cast<int>(hits().size()) && onOpenDay)
        onOpenDay(QDate(inputs_.month.year(), inputs_.month.month(), hits()[size_t(index)].ref));
}

QStringList MonthView::hitActions(int) const {
    return {localizationsOrEnglish(this).calendarOpenDayAction()};
}

// hitActions() offers a single action, so the name is not looked at; a second action would have to
// be told apart here.
void MonthView::runHitAction(int index, const QString&) {
    longPressHit(index);
}

// ---- MonthYearSelector ----------------------------------------------------

MonthYearSelector::MonthYearSelector(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("calendar.selector"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(DesignTokens::kSpace8, 0, DesignTokens::kSpace8, 0);
    title_ = new QPushButton;
    title_->setObjectName(QStringLiteral("calendar.selector.title"));
    title_->setFlat(true);
    // An ignored width hint keeps a long title from widening the whole row; the stretch factor
    // then gives the button what the arrows leave over.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    title_->setMinimumHeight(DesignTokens::kMinTapTarget);
    connect(title_, &QPushButton::clicked, this, [this] { pick(); });
    row->addWidget(title_, 1);
    auto arrow = [this](const char* name, int direction) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setIconSize(QSize(22, 22));
        b->setFixedSize(DesignTokens::kMinTapTarget, DesignTokens::kMinTapTarget);
        // The target date is worked out at the click, from the date and mode held then. The
        // direction is captured by value because the handler outlives the constructor.
        connect(b, &QToolButton::clicked, this, [this, direction] {
            if (onDateSelected)
                onDateSelected(step(direction));
        });
        return b;
    };
    previous_ = arrow("calendar.selector.previous", -1);
    next_ = arrow("calendar.selector.next", 1);
    row->addWidget(previous_);
    row->addWidget(next_);
}

void MonthYearSelector::setInputs(const QDate& selectedDate, CalendarViewMode mode) {
    selected_ = selectedDate;
    mode_ = mode;
    refresh();
}

QString MonthYearSelector::title() const {
    const QString tag = localeTagOf(this);
    const QDateTime at(selected_, QTime(12, 0));
    switch (mode_) {
    case CalendarViewMode::month:
        return formatDateBySkeleton(at, "yMMMM", tag);
    case CalendarViewMode::week: {
        // The week may cross a month: one that starts on 28 April is titled up to 4 May, six days
        // later. Only the closing date carries the year.
        const QDate start = calendarWeekStart(selected_, calendarFirstDayOfWeek(QLocale(tag)));
        return localizationsOrEnglish(this).calendarWeekRange(
            formatDateBySkeleton(QDateTime(start, QTime(12, 0)), "MMMd", tag),
            formatDateBySkeleton(QDateTime(start.addDays(6), QTime(12, 0)), "yMMMd", tag));
    }
    case CalendarViewMode::day:
        return formatDateBySkeleton(at, "yMMMEd", tag);
    }
    return {};
}

QDate MonthYearSelector::step(int direction) const {
    switch (mode_) {
    case CalendarViewMode::month:
        return calendarAdjacentMonth(selected_, direction);
    case CalendarViewMode::week:
        return selected_.addDays(7 * direction);
    case CalendarViewMode::day:
        return selected_.addDays(direction);
    }
    return selected_;
}

void MonthYearSelector::refresh() {
    const AppLocalizations t = localizationsOrEnglish(this);
    title_->setText(title());
    title_->setIcon(appIcon(icon_glyphs::menuDown, &AppColors::textSecondary));
    // A push button puts its icon on the leading side, so giving it the opposite direction moves
    // the menu arrow behind the text.
    title_->setLayoutDirection(layoutDirection() == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft);
    const QString tip =
        mode_ == CalendarViewMode::month ? t.glassDatePickerSelectMonth() : t.glassDatePickerSelectDate();
    title_->setToolTip(tip);
    title_->setAccessibleDescription(tip);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The row itself is mirrored in right-to-left layouts, which puts the previous button on the
    // right; swapping the glyphs keeps both chevrons pointing outward in reading order.
    previous_->setIcon(appIcon(rtl ? icon_glyphs::chevronRight : icon_glyphs::chevronLeft));
    next_->setIcon(appIcon(rtl ? icon_glyphs::chevronLeft : icon_glyphs::chevronRight));
    QString prev, next;
    switch (mode_) {
    case CalendarViewMode::month:
        prev = t.calendarPreviousMonth();
        next = t.calendarNextMonth();
        break;
    case CalendarViewMode::week:
        prev = t.calendarPreviousWeek();
        next = t.calendarNextWeek();
        break;
    case CalendarViewMode::day:
        prev = t.calendarPreviousDay();
        next = t.calendarNextDay();
        break;
    }
    previous_->setToolTip(prev);
    previous_->setAccessibleName(prev);
    next_->setToolTip(next);
    next_->setAccessibleName(next);
}

void MonthYearSelector::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::PaletteChange)
        refresh();
}

// Copies the date and mode first, so the answer is handled for the period the picker was opened on
// even if setInputs runs meanwhile.
void MonthYearSelector::pick() {
    QPointer<MonthYearSelector> self(this);
    const QDate selected = selected_;
    const CalendarViewMode mode = mode_;
    tasks_.start([self, selected, mode](TaskScope::Guard) -> QCoro::Task<void> {
        const QDateTime initial(selected, QTime(0, 0));
        if (mode == CalendarViewMode::month) {
            auto picking = showGlassMonthYearPicker(self, initial);
            const std::optional<QDateTime> month = co_await picking;
            // The widget may be gone by the time the picker answers, so self is tested before use;
            // an empty answer ends the task without a callback.
            if (!self || !month)
                co_return;
            // Keeps the selected day where the month has it and otherwise takes the month's last:
            // the 31st becomes the 30th when April is picked.
            const QDate first(month->date().year(), month->date().month(), 1);
            if (self->onDateSelected)
                self->onDateSelected(
                    QDate(first.year(), first.month(), std::min(selected.day(), first.daysInMonth())));
        } else {
            auto picking = showGlassDatePicker(self, initial);
            const std::optional<QDateTime> date = co_await picking;
            if (self && date && self->onDateSelected)
                self->onDateSelected(date->date());
        }
    });
}

} // namespace velquin
