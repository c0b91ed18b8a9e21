/*
 * Reads ISO-8601 and HTTP date texts into moments and writes moments back as UTC text. The parser
 * matches the whole text against one pattern, carries the parts through a UTC calendar, then
 * applies the named offset or the local zone. Whole seconds and microseconds are kept apart until
 * the end, and divisions round down, so the fraction counts forward from its second on both sides
 * of the epoch. Unreadable input gives nullopt, not an exception.
 */
#include "core/utils/iso_date_time.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace velquin {

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
// 100,000,000 days either side of the epoch, the range ECMAScript dates
// have; in microseconds it stays well inside 64 bits.
constexpr qint64 kMaxSeconds = 8640000000000LL;

// Qt's calendar has no year 0: astronomical year 0 is Qt's -1 (1 BC).
int qtYear(qint64 year) {
    // Year 0 becomes -1 and year -1 becomes -2; positive years pass unchanged.
    return static_cast<int>(year <= 0 ? year - 1 : year);
}
// The inverse of qtYear, for writing: Qt's -1 becomes 0 again.
qint64 astronomicalYear(int year) {
    return year < 0 ? year + 1 : year;
}

// Division that rounds toward minus infinity, where C++ rounds toward zero: -1 / 1000 is 0 in C++
// and -1 here. An exact quotient such as -2000 / 1000 stays -2.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

} // namespace

Instant Instant::fromDateTime(const QDateTime& time) {
    // The clamp comes before the multiplication: the limit is 8.64e18 in microseconds, below the
    // 9.22e18 a qint64 holds, while a more distant QDateTime could overflow.
    const qint64 ms = std::clamp(time.toMSecsSinceEpoch(), -kMaxSeconds * 1000, kMaxSeconds * 1000);
    return Instant{ms * 1000};
}

QDateTime Instant::toDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(floorDiv(micros, 1000), QTimeZone::utc());
}

// The zone group sits inside the time group, so a date alone cannot carry a zone. Without
// separators the year first takes six digits and then backs off: "20240501" ends as 2024, 05, 01.
std::optional<IsoDateTime> parseIsoDateTime(const QString& text) {
    // [0-9], not \d: Qt's \d also takes digits of other scripts.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral("([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[ T]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "( ?[zZ]| ?([-+])([0-9]{2})(?::?([0-9]{2}))?)?)?")));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const qint64 year = m.captured(1).toLongLong();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const qint64 hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const qint64 minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const qint64 second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // Padding before the cut turns the digits into microseconds: "5" gives 500000, "123456789"
    // gives 123456 and no fraction gives 0.
    const qint64 fraction = (m.captured(7) + QStringLiteral("000000")).left(6).toLongLong();

    // Carry through a UTC calendar first, so month 13 or hour 24 move on as
    // dates do; a local text then takes that wall-clock time in the local zone.
    QDateTime wall(QDate(qtYear(year), 1, 1), QTime(0, 0), QTimeZone::utc());
    // Starting from 1 January means addMonths never has to shorten a day to fit its month. For
    // 2024-02-30T24:00 the steps are 1 February, 29 days on to 1 March, then 24 hours on to 2
    // March.
    wall = wall.addMonths(month - 1).addDays(day - 1).addSecs(hour * 3600 + minute * 60 + second);
    if (!wall.isValid()) {
        return std::nullopt;
    }
    const bool hasZone = !m.captured(8).isEmpty();
    qint64 seconds = 0;
    if (hasZone) {
        qint64 offset = 0;
        // "Z" leaves the sign group empty, so its offset stays 0.
        if (!m.captured(9).isEmpty()) {
            offset = m.captured(10).toInt() * 3600 + m.captured(11).toInt() * 60;
            if (m.captured(9) == QLatin1String("-")) {
                offset = -offset;
            }
        }
        // The offset is how far the wall time runs ahead of UTC, so it is subtracted: 12:00 at
        // -05:30 is 17:30 UTC.
        seconds = wall.toSecsSinceEpoch() - offset;
    } else {
        const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
        if (!local.isValid()) {
            return std::nullopt;
        }
        seconds = local.toSecsSinceEpoch();
    }
    // Checked in seconds, before the multiplication below: a six-digit year such as 999999 would
    // overflow 64 bits in microseconds.
    if (seconds < -kMaxSeconds || seconds > kMaxSeconds) {
        return std::nullopt;
    }
    return IsoDateTime{Instant{seconds * kMicrosPerSecond + fraction}, hasZone};
}

QString formatIsoUtc(Instant instant) {
    const qint64 seconds = floorDiv(instant.micros, kMicrosPerSecond);
    // Because seconds was rounded down, this is always 0 to 999999, also for moments before the
    // epoch.
    const qint64 micros = instant.micros - seconds * kMicrosPerSecond;
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    const QDate date = utc.date();
    const QTime time = utc.time();
    const qint64 year = astronomicalYear(date.year());
    // The sign is written apart so that the width of four counts digits only.
    QString out = year < 0 ? QStringLiteral("-") : QString();
    out += QStringLiteral("%1-%2-%3T%4:%5:%6")
               .arg(year < 0 ? -year : year, 4, 10, QLatin1Char('0'))
               .arg(date.month(), 2, 10, QLatin1Char('0'))
               .arg(date.day(), 2, 10, QLatin1Char('0'))
               .arg(time.hour(), 2, 10, QLatin1Char('0'))
               .arg(time.minute(), 2, 10, QLatin1Char('0'))
               .arg(time.second(), 2, 10, QLatin1Char('0'));
    if (micros != 0) {
        QString digits = QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
        // Ends before the text is empty, since a nonzero value has at least one nonzero digit: 250
        // goes from "000250" to "00025".
        while (digits.endsWith(QLatin1Char('0'))) {
            digits.chop(1);
        }
        out += QLatin1Char('.') + digits;
    }
    return out + QLatin1Char('Z');
}

// The pattern fixes the form and the field widths, and the calendar checks decide whether the
// values exist. Month names are read in the C locale, so the English ones match whatever the
// system language is.
std::optional<QDateTime> parseHttpDate(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\\d{2} [A-Z][a-z]{2} \\d{4}) (\\d{2}:\\d{2}:\\d{2}) GMT$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // Read as dates and times of their own: a local daylight-saving gap has no say.
    const QDate day = QLocale::c().toDate(m.captured(1), QStringLiteral("dd MMM yyyy"));
    const QTime time = QTime::fromString(m.captured(2), QStringLiteral("HH:mm:ss"));
    // Day 31 Feb and hour 25 fit the pattern and are refused only here.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, QTimeZone::utc());
}

} // namespace velquin
