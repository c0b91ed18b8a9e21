#pragma once

// The lenient ISO-8601 reading that account and billing records share: a date
// alone or a date with a time, with or without separators, a fraction of the
// second after "." or ",", and an optional zone. Out-of-range components carry
// into the next larger unit as a calendar does (month 13 is January of the
// next year).

#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

namespace velquin {

// A moment to the microsecond: QDateTime keeps milliseconds only, and billing
// records write back the microseconds they read.
struct Instant {
    qint64 micros = 0; // since 1970-01-01T00:00:00Z

    static Instant fromDateTime(const QDateTime& time);
    // UTC, to the millisecond (rounded down).
    QDateTime toDateTime() const;
    auto operator<=>(const Instant&) const = default;
};

struct IsoDateTime {
    Instant instant;
    // The text named its zone; without one it was read as local time.
    bool hasZone = false;
};

// Year of 4 to 6 digits with an optional sign, "-" optional between the
// date's parts; time after "T" or a space: hours, optional minutes and
// seconds (":" optional), optional fraction; zone "Z", "z" or a sign with
// hours and optional minutes, optionally after one space. The whole text must
// match (no trimming). Digits of the fraction past the sixth are dropped.
std::optional<IsoDateTime> parseIsoDateTime(const QString& text);

// The moment in UTC as year (at least 4 digits), month and day, "T", hours,
// minutes and seconds, then "." and the microseconds without trailing zeros
// when there are any, then "Z": "2024-05-01T12:00:00.5Z".
QString formatIsoUtc(Instant instant);

// An HTTP answer's Date header in its one current form, "Sun, 06 Nov 1994
// 08:49:37 GMT" (surrounding spaces allowed); any other text gives nullopt.
std::optional<QDateTime> parseHttpDate(const QString& text);

} // namespace velquin
