/*
 * Builds a picker out of wheels whose choice and order follow the mode and the locale's date and
 * time patterns, and keeps the selected value within optional bounds. A turned wheel leads to
 * onWheel, which composes a value from all wheels, bounds it, turns the wheels back to what was
 * accepted and then announces a change. Done hands out that stored value. All values are held in
 * local time, and each wheel's row index maps to a date or time part by rules that composing and
 * displaying must share.
 */
#include "core/widgets/glass_pickers.h"

#include "core/adaptive/media_data.h"
#include "core/i18n/locale_provider.h"
#include "core/theme/app_colors.h"
#include "core/utils/clock.h"
#include "core/widgets/wheel_column.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/message_format.h"

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace velquin {

namespace {

QString fromIcu(const icu::UnicodeString& s) {
    // Both sides are UTF-16, so the units are copied as they are. The length is passed because the
    // ICU buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::Locale icuLocale(const QString& tag) {
    // Latin digits in every locale, as in every other date the program shows.
    return icu::Locale(l10n::latinDigitsLocaleId(tag).constData());
}

// The locale's best pattern for a skeleton, or none.
std::optional<QString> bestPattern(const QString& tag, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    // createInstance hands over ownership, so the generator is freed on each return path.
    std::unique_ptr<icu::DateTimePatternGenerator> gen(
        icu::DateTimePatternGenerator::createInstance(icuLocale(tag), status));
    if (U_FAILURE(status) || !gen)
        return std::nullopt;
    const icu::UnicodeString pattern = gen->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromIcu(pattern);
}

// A pattern's letters outside quotes (quoted text is literal).
QString patternLetters(const QString& pattern) {
    // "h:mm a" gives "hmma", and "d 'de' MMMM" gives "dMMMM". A doubled quote flips the flag twice
    // and so changes nothing.
    QString out;
    bool quoted = false;
    for (const QChar ch : pattern) {
        if (ch == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && ch.isLetter())
            out += ch;
    }
    return out;
}

QString contextTag(const QWidget* context) {
    // A logic_error from the lookup is swallowed here, and the default formatting locale or
    // finally "en" takes over.
    if (context) {
        try {
            return AppLocalizations::of(context).localeName();
        } catch (const std::logic_error&) {
        }
    }
    const QString def = defaultFormattingLocaleTag();
    return def.isEmpty() ? QStringLiteral("en") : def;
}

QStringList monthNames(const QString& tag) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icuLocale(tag), status);
    QStringList out;
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        const icu::UnicodeString* months =
            symbols.getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::WIDE);
        for (int32_t i = 0; i < count && i < 12; ++i)
            out << fromIcu(months[i]);
    }
    // The month wheel needs exactly twelve rows, since its row index plus one is read as the
    // month. Anything else is replaced by the numbers 1 to 12.
    if (out.size() != 12) {
        out.clear();
        for (int m = 1; m <= 12; ++m)
            out << QString::number(m);
    }
    return out;
}

QStringList dayPeriods(const QString& tag) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(icuLocale(tag), status);
    QStringList out;
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        const icu::UnicodeString* periods = symbols.getAmPmStrings(count);
        for (int32_t i = 0; i < count && i < 2; ++i)
            out << fromIcu(periods[i]);
    }
    // Row 0 is read as before noon and row 1 as after, so exactly two names are needed.
    if (out.size() != 2)
        out = {QStringLiteral("AM"), QStringLiteral("PM")};
    return out;
}

QString formatDate(const QDate& date, const QString& pattern, const QString& tag) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(reinterpret_cast<const UChar*>(pattern.utf16()),
                                                    static_cast<int32_t>(pattern.size())),
                                 icuLocale(tag), status);
    if (U_FAILURE(status))
        return date.toString(Qt::ISODate);
    // The format takes ownership of the zone. Noon UTC formatted in UTC keeps the calendar day,
    // whatever the machine's own zone is.
    format.adoptTimeZone(icu::TimeZone::createTimeZone("UTC"));
    icu::UnicodeString out;
    format.format(static_cast<UDate>(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

// Both ends are included; with two digits, 5 becomes "05".
QStringList numbers(int from, int to, bool twoDigits) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << (twoDigits ? QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) : QString::number(i));
    return out;
}

// The reach on each side of the initial value where no bound is given: up to 731 date rows, and
// for 2026 the years 1926 to 2126.
constexpr int kDateSpanDays = 365;
constexpr int kYearSpan = 100;

} // namespace

bool localeUses24Hour(const QString& localeTag) {
    // The skeleton letter j asks for the locale's preferred hour form. "h:mm a" holds the day
    // period letter and means 12 hours, "HH:mm" does not.
    const std::optional<QString> pattern = bestPattern(localeTag, "jm");
    // Without a format for the locale, the 12-hour form.
    return pattern && !patternLetters(*pattern).contains(QLatin1Char('a'));
}

bool use24HourWheels(const QWidget* context) {
    // The setting wins over the locale; only without it is the pattern asked.
    if (MediaData::of(context).alwaysUse24HourFormat)
        return true;
    return localeUses24Hour(contextTag(context));
}

QDateTime firstOfMonth(const QDateTime& value) {
    // Converted before the date is read, because the month can differ: 31 March 23:00 UTC is
    // already 1 April two hours east.
    const QDate d = value.toLocalTime().date();
    return QDateTime(QDate(d.year(), d.month(), 1), QTime(0, 0), Qt::LocalTime);
}

QDateTime todayAt(const QTime& time) {
    // The day comes from the replaceable Clock, and seconds are dropped.
    return QDateTime(Clock::instance().now().toLocalTime().date(), QTime(time.hour(), time.minute()),
                     Qt::LocalTime);
}

// The order matters: bounds are made local first because their years, months and days are read
// directly, then the hour form and locale tag are set because build() reads them. The wheels must
// exist before display() can set them.
GlassPickerContent::GlassPickerContent(PickerMode mode, QDateTime initial,
                                       std::optional<QDateTime> minimumDate,
                                       std::optional<QDateTime> maximumDate, QWidget* parent)
    : QWidget(parent), mode_(mode), initial_(initial.toLocalTime()), min_(std::move(minimumDate)),
      max_(std::move(maximumDate)) {
    if (min_)
        min_ = min_->toLocalTime();
    if (max_)
        max_ = max_->toLocalTime();
    // Crossed bounds collapse to the minimum, so bounded() can satisfy both.
    if (min_ && max_ && *max_ < *min_)
        max_ = min_;
    use24_ = use24HourWheels(parent ? parent : this);
    tag_ = contextTag(parent ? parent : this);
    build();
    selected_ = bounded(initial_);
    display(selected_, false);
}

// Null when the mode has no such wheel; callers use that to skip the part.
WheelColumn* GlassPickerContent::wheel(Column column) const {
    for (const auto& [c, w] : wheels_) {
        if (c == column)
            return w;
    }
    return nullptr;
}

// In the order the wheels were added, which is also their order in the row.
std::vector<GlassPickerContent::Column> GlassPickerContent::columns() const {
    std::vector<Column> out;
    for (const auto& [c, w] : wheels_)
        out.push_back(c);
    return out;
}

namespace {
// A reader names each wheel by what it picks.
QString wheelName(const AppLocalizations& t, GlassPickerContent::Column column) {
    using Column = GlassPickerContent::Column;
    switch (column) {
    case Column::year:
        return t.glassDatePickerWheelYear();
    case Column::month:
        return t.glassDatePickerWheelMonth();
    case Column::day:
        return t.glassDatePickerWheelDay();
    case Column::date:
        return t.glassDatePickerWheelDate();
    case Column::hour:
        return t.glassDatePickerWheelHour();
    case Column::minute:
        return t.glassDatePickerWheelMinute();
    case Column::dayPeriod:
        return t.glassDatePickerWheelDayPeriod();
    }
    return {};
}
} // namespace

void GlassPickerContent::build() {
    const AppLocalizations l10n = [this] {
        try {
            return AppLocalizations::of(parentWidget() ? parentWidget() : this);
        } catch (const std::logic_error&) {
            return lookupAppLocalizations(AppLocale{});
        }
    }();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    wheelsBox_ = new QWidget(this);
    wheelsBox_->setFixedHeight(kWheelHeight);
    auto* row = new QHBoxLayout(wheelsBox_);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(4);
    column->addWidget(wheelsBox_);

    // Signals are connected after the rows are filled, so filling them cannot reach onWheel while
    // other wheels are still to come.
    auto add = [&](Column c, QStringList rows) {
        auto* w = new WheelColumn(wheelsBox_);
        w->setRows(std::move(rows));
        w->setObjectName(QStringLiteral("picker.wheel.%1").arg(static_cast<int>(c)));
        w->setAccessibleName(wheelName(l10n, c));
        connect(w, &WheelColumn::currentIndexChanged, this, &GlassPickerContent::onWheel);
        wheels_.emplace_back(c, w);
    };

    const int baseYear = initial_.date().year();
    // The year of row 0: compose() adds the row index to it and display() subtracts it.
    firstYear_ = min_ ? min_->date().year() : baseYear - kYearSpan;
    const int lastYear = max_ ? max_->date().year() : baseYear + kYearSpan;
    if (mode_ == PickerMode::date || mode_ == PickerMode::monthYear) {
        // The locale's order of day, month and year.
        const QString letters = patternLetters(
            bestPattern(tag_, mode_ == PickerMode::date ? "yMMMMd" : "yMMMM").value_or("MMMMdy"));
        std::vector<std::pair<int, Column>> order;
        // The earliest place of any of the letters, or 99 to sort a missing part last. "MMMMdy"
        // gives month 0, day 4, year 5, while "dMMMMy" puts the day first.
        auto at = [&letters](std::initializer_list<char> cs) {
            int best = -1;
            for (char ch : cs) {
                const int i = static_cast<int>(letters.indexOf(QLatin1Char(ch)));
                if (i >= 0 && (best < 0 || i < best))
                    best = i;
            }
            return best < 0 ? 99 : best;
        };
        // L is the pattern letter for a month name standing alone, M for one within a date.
        order.emplace_back(at({'M', 'L'}), Column::month);
        order.emplace_back(at({'y'}), Column::year);
        if (mode_ == PickerMode::date)
            order.emplace_back(at({'d'}), Column::day);
        // Stable, so parts missing from the pattern keep the order in which they were added above.
        std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (const auto& [pos, c] : order) {
            // The day wheel has 31 rows in each month; display() narrows the allowed range and
            // compose() cuts the day, so the rows need no rebuilding.
            if (c == Column::month)
                add(c, monthNames(tag_));
            else if (c == Column::year)
                add(c, numbers(firstYear_, lastYear, false));
            else
                add(c, numbers(1, 31, false));
        }
    } else {
        if (mode_ == PickerMode::dateAndTime) {
            // The date of row 0, from which compose() and display() count days.
            firstDate_ = min_ ? min_->date() : initial_.date().addDays(-kDateSpanDays);
            const QDate lastDate = max_ ? max_->date() : initial_.date().addDays(kDateSpanDays);
            const QString pattern = bestPattern(tag_, "MMMEd").value_or(QStringLiteral("EEE MMM d"));
            QStringList days;
            for (QDate d = firstDate_; d <= lastDate; d = d.addDays(1))
                days << formatDate(d, pattern, tag_);
            add(Column::date, days);
        }
        const QString letters = patternLetters(bestPattern(tag_, "jm").value_or(QStringLiteral("h:mm a")));
        // "h:mm a" reduces to "hmma", where a stands after m, so the period goes last; "a h:mm"
        // reduces to "ahmm" and puts it first.
        const bool periodFirst = !use24_ && letters.indexOf(QLatin1Char('a')) >= 0 &&
                                 letters.indexOf(QLatin1Char('a')) < letters.indexOf(QLatin1Char('m'));
        if (!use24_ && periodFirst)
            add(Column::dayPeriod, dayPeriods(tag_));
        if (use24_) {
            add(Column::hour, numbers(0, 23, true));
        } else {
            // Twelve leads so that the row index is the hour modulo 12: row 0 shows 12, row 1
            // shows 1.
            QStringList hours{QStringLiteral("12")};
            hours << numbers(1, 11, false);
            add(Column::hour, hours);
        }
        add(Column::minute, numbers(0, 59, true));
        if (!use24_ && !periodFirst)
            add(Column::dayPeriod, dayPeriods(tag_));
    }
    // Date and month rows hold names and get a larger share of the width than rows of numbers.
    for (const auto& [c, w] : wheels_)
        row->addWidget(w, c == Column::date || c == Column::month ? 3 : 2);

    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 0, 24, 0);
    buttons->setSpacing(12);
    cancel_ = new QPushButton(l10n.dialogActionCancel(), this);
    cancel_->setProperty("variant", QStringLiteral("outlined"));
    cancel_->setObjectName(QStringLiteral("picker.cancel"));
    done_ = new QPushButton(l10n.glassDatePickerDone(), this);
    done_->setObjectName(QStringLiteral("picker.done"));
    done_->setDefault(true);
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(done_, 1);
    column->addLayout(buttons);
    column->addSpacing(8);
    connect(cancel_, &QPushButton::clicked, this, [this] { Q_EMIT cancelled(); });
    // Sends the stored value, which onWheel has already bounded, without reading the wheels again.
    connect(done_, &QPushButton::clicked, this, [this] { Q_EMIT done(selected_); });
}

// The constructor keeps the maximum from lying below the minimum, so the second step cannot undo
// the first.
QDateTime GlassPickerContent::bounded(QDateTime value) const {
    if (min_ && value < *min_)
        value = *min_;
    if (max_ && value > *max_)
        value = *max_;
    return value;
}

// Starts from the selected value and replaces only the parts that have a wheel, so a date picker
// keeps the time of day it was given.
QDateTime GlassPickerContent::compose() const {
    QDate date = selected_.date();
    QTime time = selected_.time();
    int year = date.year(), month = date.month(), day = date.day();
    if (auto* w = wheel(Column::year))
        year = firstYear_ + w->currentIndex();
    if (auto* w = wheel(Column::month))
        month = w->currentIndex() + 1;
    if (auto* w = wheel(Column::day))
        day = w->currentIndex() + 1;
    if (mode_ == PickerMode::monthYear)
        day = 1;
    if (auto* w = wheel(Column::date)) {
        const QDate d = firstDate_.addDays(w->currentIndex());
        year = d.year();
        month = d.month();
        day = d.day();
    }
    // A day past the month's end turns back to its last day.
    day = std::min(day, QDate(year, month, 1).daysInMonth());
    // Row 30 with February 2026 arrives here as 28, so the date stays valid.
    date = QDate(year, month, day);
    if (auto* w = wheel(Column::hour)) {
        int hour = w->currentIndex();
        // Row 6 with the second period gives 18. Row 0, shown as 12, gives 0 in the first period
        // and 12 in the second.
        if (!use24_) {
            const int pm = wheel(Column::dayPeriod) ? wheel(Column::dayPeriod)->currentIndex() : 0;
            hour = hour % 12 + (pm ? 12 : 0);
        }
        const int minute = wheel(Column::minute) ? wheel(Column::minute)->currentIndex() : time.minute();
        time = QTime(hour, minute);
    }
    return QDateTime(date, time, Qt::LocalTime);
}

void GlassPickerContent::display(const QDateTime& value, bool animate) {
    // Moving a wheel from here can signal a change. The flag makes onWheel ignore it, as it would
    // otherwise compose a value from wheels that are only partly set.
    applying_ = true;
    const QDate d = value.date();
    // A missing wheel or one already on its row is left alone.
    auto put = [animate](WheelColumn* w, int index) {
        if (!w || w->currentIndex() == index)
            return;
        animate ? w->turnTo(index) : w->setCurrentIndex(index);
    };
    // Rows outside the bounds or past the month's end are drawn disabled.
    if (auto* w = wheel(Column::year))
        put(w, d.year() - firstYear_);
    // Ranges are row indexes from zero, and a bound counts only in its own year: with a minimum of
    // 10 March 2026, the year 2026 starts at row 2 and 2027 at row 0.
    if (auto* w = wheel(Column::month)) {
        const int first = min_ && min_->date().year() == d.year() ? min_->date().month() - 1 : 0;
        const int last = max_ && max_->date().year() == d.year() ? max_->date().month() - 1 : 11;
        w->setAllowedRange(first, last);
        put(w, d.month() - 1);
    }
    // Here a bound counts only if both year and month match; otherwise the rows run from the first
    // to the month's last day.
    if (auto* w = wheel(Column::day)) {
        const bool minMonth = min_ && min_->date().year() == d.year() && min_->date().month() == d.month();
        const bool maxMonth = max_ && max_->date().year() == d.year() && max_->date().month() == d.month();
        w->setAllowedRange(minMonth ? min_->date().day() - 1 : 0,
                           maxMonth ? max_->date().day() - 1 : d.daysInMonth() - 1);
        put(w, d.day() - 1);
    }
    // The inverse of the addDays step in compose().
    if (auto* w = wheel(Column::date))
        put(w, static_cast<int>(firstDate_.daysTo(d)));
    const QTime t = value.time();
    // In the 12-hour form 0:00 and 12:00 share row 0, and the day period wheel tells them apart.
    if (auto* w = wheel(Column::hour))
        put(w, use24_ ? t.hour() : t.hour() % 12);
    if (auto* w = wheel(Column::minute))
        put(w, t.minute());
    if (auto* w = wheel(Column::dayPeriod))
        put(w, t.hour() >= 12 ? 1 : 0);
    applying_ = false;
}

void GlassPickerContent::onWheel() {
    if (applying_)
        return;
    // With a maximum of 20 March and that day selected, turning to 25 is bounded back to 20. The
    // wheel returns and no signal goes out, because the value has not changed.
    const QDateTime next = bounded(compose());
    // The wheels that now show something else (a day past the month's end,
    // a value beyond a bound) turn back to the stored value.
    display(next, true);
    if (next != selected_) {
        selected_ = next;
        Q_EMIT selectedChanged(selected_);
    }
}

void GlassPickerContent::paintEvent(QPaintEvent*) {
    // The band behind the rows the wheels rest on, across every column.
    const AppColors& c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = wheelsBox_->geometry();
    // Centred on the box's middle line, one row high and 12 in from each side. Child widgets paint
    // after their parent, so the wheels' rows appear on top of it.
    const QRectF band(box.left() + 12, box.center().y() - WheelColumn::kRowHeight / 2.0 + 0.5,
                      box.width() - 24, WheelColumn::kRowHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(c.hoverFill);
    p.drawRoundedRect(band, 8, 8);
}

} // namespace velquin
