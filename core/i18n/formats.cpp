/*
 * Turns times, counts, credits and durations into text for a locale. Functions that take a widget
 * first find its locale tag and, for times, convert to local time; they then call the versions
 * that take a tag. Dates go from a skeleton to a locale's pattern and from there to a text, and
 * each of these steps is kept in a per-thread table. Those tables are keyed by the resolved
 * locale, so a change of the default locale needs no clearing. Durations and timers are split by
 * plain arithmetic and need no ICU formatter.
 */
#include "core/i18n/formats.h"

#include "core/adaptive/media_data.h"
#include "core/i18n/locale_provider.h"
#include "core/utils/clock.h"
#include "core/utils/local_time.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/message_format.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/numfmt.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

#include <QHash>
#include <QSet>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace velquin {

namespace {

// The length is passed because ICU's buffer need not end in a null; the QString takes its own
// copy, so the ICU string may go away afterwards.
QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}
icu::UnicodeString toIcu(const QString& s) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(s.utf16()), static_cast<int32_t>(s.size()));
}

// The locales ICU has data for: read by name, as ICU's own array of Locale
// objects costs a few hundred bytes each of them.
const QSet<QString>& dateDataLocales() {
    // Filled once, on first use, and only read after that, so all threads can share it, unlike the
    // formatters below.
    static const QSet<QString> names = [] {
        QSet<QString> out;
        const int32_t count = uloc_countAvailable();
        out.reserve(count);
        for (int32_t i = 0; i < count; ++i) {
            out.insert(QString::fromLatin1(uloc_getAvailable(i)));
        }
        return out;
    }();
    return names;
}

// No widget and a failed look-up (a logic_error) both come back as none, so callers need just one
// fallback.
std::optional<AppLocalizations> catalogueOf(const QWidget* context) {
    if (!context) {
        return std::nullopt;
    }
    try {
        return AppLocalizations::of(context);
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
}

// A tag that is given is used as it stands; only the default is reduced to a locale ICU has data
// for. Keys are built from this result, never from the empty tag, so texts of an earlier default
// are not shown after the default changes.
QString effectiveTag(const QString& tag) {
    if (!tag.isEmpty()) {
        return tag;
    }
    const QString def = defaultFormattingLocaleTag();
    return def.isEmpty() ? QStringLiteral("en") : formattingTagFor(def);
}

// Latin digits in every locale, Arabic included.
icu::Locale icuLocaleFor(const QString& locale) {
    return icu::Locale(l10n::latinDigitsLocaleId(locale).constData());
}

// ICU's generators and formatters take far longer to build than to use
// (a fresh date format costs about half a millisecond), so each is built
// once per locale and skeleton or pattern and kept. ICU formatters are not
// safe to share between threads: every thread keeps its own.
QString patternFor(const char* skeleton, const QString& tag) {
    const QString locale = effectiveTag(tag);
    thread_local QHash<QString, QString> patterns;
    // The key joins locale and skeleton, as in "de|yMMMd", because the same skeleton gives another
    // field order in another locale.
    const QString key = locale + QLatin1Char('|') + QLatin1String(skeleton);
    if (const auto it = patterns.constFind(key); it != patterns.constEnd()) {
        return *it;
    }
    thread_local QHash<QString, std::shared_ptr<icu::DateTimePatternGenerator>> generators;
    // A reference into the table: a new locale puts an empty entry there, which the code below
    // must fill or remove.
    std::shared_ptr<icu::DateTimePatternGenerator>& gen = generators[locale];
    UErrorCode status = U_ZERO_ERROR;
    if (!gen) {
        gen.reset(icu::DateTimePatternGenerator::createInstance(icuLocaleFor(locale), status));
        if (U_FAILURE(status)) {
            gen.reset();
        }
    }
    // Without a generator the skeleton itself serves as the pattern. Neither the empty entry nor
    // this answer is kept, so the next call tries again.
    if (!gen) {
        generators.remove(locale);
        return QString::fromLatin1(skeleton);
    }
    // Building the generator may leave a warning in the status, so it starts afresh for the
    // pattern look-up.
    status = U_ZERO_ERROR;
    const icu::UnicodeString pattern = gen->getBestPattern(icu::UnicodeString(skeleton), status);
    const QString out = U_FAILURE(status) ? QString::fromLatin1(skeleton) : fromIcu(pattern);
    patterns.insert(key, out);
    return out;
}

// A time as one format shows it: by its wall clock, and its offset where the
// pattern names the zone.
struct Shown {
    QString format;
    qint64 wallClock = 0;
    int offset = 0;
    bool operator==(const Shown&) const = default;
};
// Hashes the same three fields that the comparison uses; a field added to Shown must be added here
// too if it is to spread the keys.
size_t qHash(const Shown& s, size_t seed = 0) noexcept {
    return qHashMulti(seed, s.format, s.wallClock, s.offset);
}

// Whether an ICU pattern shows the zone (a letter of a zone field outside quotes).
bool namesZone(const QString& pattern) {
    // Letters between quotes are literal text in an ICU pattern: in "H 'Oz'" the "O" and "z" name
    // no zone. A doubled quote flips the flag twice and so changes nothing.
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && QStringView(u"zZvVOXx").contains(c)) {
            return true;
        }
    }
    return false;
}

// Looks for a kept text first, then for a kept formatter, and builds one only when both are
// missing. The text belongs to the time's own offset, so callers that want local time must convert
// before calling.
QString formatWithPattern(const QDateTime& time, const QString& pattern, const QString& tag) {
    const QString locale = effectiveTag(tag);
    const QString formatKey = locale + QLatin1Char('|') + pattern;
    // A list repaints the same few times on every frame, so their texts are
    // kept. The key reads the time's own fields: its offset from UTC and its
    // instant cost a time zone look-up (a file check) apiece for local times.
    thread_local QHash<Shown, QString> shown;
    const qint64 wallClock =
        time.date().toJulianDay() * qint64(86400000) + time.time().msecsSinceStartOfDay();
    // The offset stays 0 unless the pattern shows the zone. 15:30 at +1 and 15:30 at +2 on one day
    // then share the text "15:30", while with a zone field they need two entries, "GMT+1" and
    // "GMT+2".
    Shown shownKey{formatKey, wallClock, 0};
    const bool zoned = namesZone(pattern);
    if (zoned) {
        shownKey.offset = time.offsetFromUtc();
    }
    if (const auto it = shown.constFind(shownKey); it != shown.constEnd()) {
        return *it;
    }
    // Reached only when no text was kept, so the offset look-up is paid once per new text. ICU
    // counts offsets in milliseconds, Qt in seconds: +1 hour is 3600 here and becomes 3600000.
    const int offsetMs = (zoned ? shownKey.offset : time.offsetFromUtc()) * 1000;
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formats;
    std::shared_ptr<icu::SimpleDateFormat>& format = formats[formatKey];
    if (!format) {
        UErrorCode status = U_ZERO_ERROR;
        format = std::make_shared<icu::SimpleDateFormat>(toIcu(pattern), icuLocaleFor(locale), status);
        if (U_FAILURE(status)) {
            // Removing the entry ends the reference held above, so the function must return at
            // once. The ISO text stands in, and as nothing is kept the next call tries again.
            formats.remove(formatKey);
            return time.toString(Qt::ISODate);
        }
    }
    // The time value as it stands: its own offset from UTC.
    if (format->getTimeZone().getRawOffset() != offsetMs ||
        format->getTimeZone().getDynamicClassID() != icu::SimpleTimeZone::getStaticClassID()) {
        // The formatter is shared by times of many offsets, so its zone is set whenever it
        // differs. The class check matters for a new formatter, which starts in ICU's default
        // zone: Berlin's raw offset is also +1 hour, but its summer time would move the text by an
        // hour. The formatter takes ownership of the new zone.
        format->adoptTimeZone(new icu::SimpleTimeZone(offsetMs, icu::UnicodeString("local")));
    }
    icu::UnicodeString out;
    format->format(static_cast<UDate>(time.toMSecsSinceEpoch()), out);
    // Bounds the memory: at 4096 texts the whole table is emptied, and the texts still on screen
    // are made again at their next paint.
    if (shown.size() >= 4096) {
        shown.clear();
    }
    return *shown.insert(shownKey, fromIcu(out));
}

QString bySkeleton(const QDateTime& time, const char* skeleton, const QString& tag) {
    return formatWithPattern(time, patternFor(skeleton, tag), tag);
}

// Date and time are two patterns joined by one space, not by the locale's own joining text, so
// English gives "Mar 5 2:30 PM" without a comma. In "jm" the "j" stands for the locale's preferred
// hour cycle, so with use24 false German still shows "14:30".
QString dateAndTime(const QDateTime& time, const char* dateSkeleton, bool use24, const QString& tag) {
    return formatWithPattern(
        time, patternFor(dateSkeleton, tag) + QLatin1Char(' ') + patternFor(use24 ? "Hm" : "jm", tag), tag);
}

} // namespace

namespace {
// Tries the full tag, then the language alone, then "en". Script and region are dropped together:
// a zh_Hans tag with a region ICU does not list becomes "zh", not "zh_Hans".
QString resolveFormattingTag(const QString& raw) {
    const AppLocale parsed = l10n::normalizeLocale(parseBcp47(raw));
    QString tag = parsed.language;
    if (!parsed.script.isEmpty()) {
        tag += QLatin1Char('_') + parsed.script;
    }
    if (!parsed.region.isEmpty()) {
        tag += QLatin1Char('_') + parsed.region;
    }
    if (dateDataLocales().contains(tag)) {
        return tag;
    }
    if (dateDataLocales().contains(parsed.language)) {
        return parsed.language;
    }
    return QStringLiteral("en");
}
} // namespace

bool icuHasLocale(const QString& name) {
    return dateDataLocales().contains(name);
}

QString formattingTagFor(const QString& raw) {
    // Keyed by the raw text, before parsing, so a repeated tag skips both the parsing and the
    // look-ups. The default locale plays no part in the result.
    thread_local QHash<QString, QString> resolved;
    if (const auto it = resolved.constFind(raw); it != resolved.constEnd()) {
        return *it;
    }
    QString tag = resolveFormattingTag(raw);
    resolved.insert(raw, tag);
    return tag;
}

// The catalogue's own locale comes first, so that dates and numbers match the language of the
// words around them. The default is read anew on each call, so a change shows at the next format.
QString localeTagOf(const QWidget* context) {
    if (const auto catalogue = catalogueOf(context)) {
        return formattingTagFor(catalogue->localeName());
    }
    const QString def = defaultFormattingLocaleTag();
    return def.isEmpty() ? QStringLiteral("en") : formattingTagFor(def);
}

bool use24HourClock(const QWidget* context) {
    return MediaData::of(context).alwaysUse24HourFormat;
}

// With use24Hour false the locale decides: "2:30 PM" in English, "14:30" in German.
QString formatTime(const QDateTime& time, bool use24Hour, const QString& tag) {
    return bySkeleton(time, use24Hour ? "Hm" : "jm", tag);
}

QString formatClockTime(const QWidget* context, const QDateTime& time) {
    return formatTime(local_time::toLocal(time), use24HourClock(context), localeTagOf(context));
}

// Both ends are converted to local time and written in full, day period included, with an en dash
// and no spaces between them. Dates are not shown, even when the range passes midnight.
QString formatTimeRange(const QWidget* context, const QDateTime& start, const QDateTime& end) {
    return formatClockTime(context, start) + QChar(0x2013) + formatClockTime(context, end);
}

QString formatDateAndTimeBySkeletons(const QDateTime& time, const char* dateSkeleton,
                                     const char* timeSkeleton, const QString& tag) {
    return formatWithPattern(
        time, patternFor(dateSkeleton, tag) + QLatin1Char(' ') + patternFor(timeSkeleton, tag), tag);
}

QString formatDateBySkeleton(const QDateTime& time, const char* skeleton, const QString& tag) {
    return bySkeleton(time, skeleton, tag);
}

QString formatShortDate(const QDateTime& t, const QString& tag) {
    return bySkeleton(t, "MMMd", tag);
}
QString formatShortDateWithYear(const QDateTime& t, const QString& tag) {
    return bySkeleton(t, "yMMMd", tag);
}
QString formatShortDateWithWeekday(const QDateTime& t, const QString& tag) {
    return bySkeleton(t, "MMMEd", tag);
}
QString formatLongDate(const QDateTime& t, const QString& tag) {
    return bySkeleton(t, "yMMMEd", tag);
}
QString formatFullDate(const QDateTime& t, const QString& tag) {
    return bySkeleton(t, "MMMMEEEEd", tag);
}
QString formatWeekday(const QDateTime& t, const QString& tag) {
    return bySkeleton(t, "E", tag);
}

QString formatDayHeader(const QWidget* context, const QDateTime& time) {
    return formatFullDate(local_time::toLocal(time), localeTagOf(context));
}

QString formatShortDateTime(const QDateTime& t, bool use24Hour, const QString& tag) {
    return dateAndTime(t, "MMMd", use24Hour, tag);
}

QString formatShortDateTimeWithWeekday(const QDateTime& t, bool use24Hour, const QString& tag) {
    return dateAndTime(t, "MMMEd", use24Hour, tag);
}

// The tag comes before the flag here, the other way round than in formatShortDateTime. A false
// flag leaves the hour cycle to the locale.
QString formatLongDateTime(const QDateTime& t, const QString& tag, bool force24Hour) {
    return dateAndTime(t, "yMMMd", force24Hour, tag);
}

QString formatDateTime(const QWidget* context, const QDateTime& time, bool withYear) {
    const QDateTime local = local_time::toLocal(time);
    if (withYear) {
        return formatLongDateTime(local, localeTagOf(context), use24HourClock(context));
    }
    return formatShortDateTime(local, use24HourClock(context), localeTagOf(context));
}

// Picks the shortest text that is still clear: the clock time for today, then "Yesterday", a
// weekday name, a date, and a date with its year.
QString formatRelativeListTime(const QWidget* context, const QDateTime& time) {
    const QDateTime local = local_time::toLocal(time);
    const QDate today = local_time::localDate(Clock::instance().now());
    // Calendar days, so a 23- or 25-hour day still counts as one.
    const qint64 days = local.date().daysTo(today);
    // Future times give zero or negative days and so also show just the clock. The unconverted
    // time is passed on, as formatClockTime converts it itself.
    if (days < 1) {
        return formatClockTime(context, time);
    }
    // Without a catalogue there is no word for yesterday, so control falls through to the weekday
    // name below.
    if (days == 1) {
        if (const auto catalogue = catalogueOf(context)) {
            return catalogue->dashboardDayItemsPanelYesterday();
        }
    }
    const QString tag = localeTagOf(context);
    // Two to six days back a weekday name is unambiguous; at seven it would be today's own name.
    // "EEEE" is already a pattern, the full name, so no skeleton look-up is needed.
    if (days < 7) {
        return formatWithPattern(local, QStringLiteral("EEEE"), tag);
    }
    return local.date().year() == today.year() ? formatShortDate(local, tag)
                                               : formatShortDateWithYear(local, tag);
}

QString formatCountForTag(qint64 number, const QString& tag) {
    const QString locale = effectiveTag(tag);
    thread_local QHash<QString, std::shared_ptr<icu::NumberFormat>> formats;
    std::shared_ptr<icu::NumberFormat>& format = formats[locale];
    if (!format) {
        UErrorCode status = U_ZERO_ERROR;
        format.reset(icu::NumberFormat::createInstance(icuLocaleFor(locale), status));
        if (U_FAILURE(status) || !format) {
            // A failed formatter is not kept, so the plain ungrouped digits are returned now and
            // the next call tries again.
            formats.remove(locale);
            return QString::number(number);
        }
    }
    icu::UnicodeString out;
    // ICU overloads format for double, int32_t and int64_t; the cast picks the 64-bit one, so
    // large counts keep every digit.
    format->format(static_cast<int64_t>(number), out);
    return fromIcu(out);
}

QString formatDecimalForTag(double number, const QString& tag) {
    const QString locale = effectiveTag(tag);
    // Kept apart from the formatters for counts because the digit limit below is set on the kept
    // object itself.
    thread_local QHash<QString, std::shared_ptr<icu::NumberFormat>> formats;
    std::shared_ptr<icu::NumberFormat>& format = formats[locale];
    if (!format) {
        UErrorCode status = U_ZERO_ERROR;
        format.reset(icu::NumberFormat::createInstance(icuLocaleFor(locale), status));
        if (U_FAILURE(status) || !format) {
            formats.remove(locale);
            return QString::number(number, 'g', 15);
        }
        // Set once, when the formatter is built: 1.23456 becomes "1.235" in English, and 2.5 stays
        // "2.5", as this is an upper limit only.
        format->setMaximumFractionDigits(3);
    }
    icu::UnicodeString out;
    format->format(number, out);
    return fromIcu(out);
}

QString formatCount(const QWidget* context, qint64 number) {
    return formatCountForTag(number, localeTagOf(context));
}

QString formatCredits(const QWidget* context, qint64 credits) {
    const AppLocalizations catalogue = catalogueOf(context).value_or(currentAppLocalizations());
    // The catalogue gets both the number and its grouped text: 1 gives "1 credit", 12345 gives
    // "12,345 credits".
    return catalogue.commonCreditsExact(credits, formatCount(context, credits));
}

// Shows at most two units and drops the sign. 125 gives 2 minutes and 5 seconds; 120 leaves out
// the zero seconds.
QString formatCompactDuration(const AppLocalizations& catalogue, qint64 secondsIn) {
    const qint64 seconds = std::llabs(secondsIn);
    if (seconds < 60) {
        return catalogue.commonDurationSeconds(seconds);
    }
    if (seconds < 3600) {
        const qint64 minutes = seconds / 60;
        const qint64 rest = seconds % 60;
        return rest > 0 ? catalogue.commonDurationMinutesSeconds(minutes, rest)
                        : catalogue.commonDurationMinutes(minutes);
    }
    // From one hour on the seconds are cut off, not rounded: 7230 is 2 hours and 30 seconds and
    // shows as 2 hours.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    return minutes > 0
               ? catalogue.commonDurationHoursMinutes(QString::number(hours), QString::number(minutes))
               : catalogue.commonDurationHours(hours);
}

// Drops the sign too, so -65 shows as "1:05". Hours are not wrapped into days: 90000 gives
// "25:00:00".
QString formatTimer(qint64 secondsIn) {
    const qint64 seconds = std::llabs(secondsIn);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    // Seconds are always padded to two digits, minutes only when hours stand before them: 5 gives
    // "0:05", 3723 gives "1:02:03".
    const QString rest = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0) {
        return QStringLiteral("%1:%2").arg(minutes).arg(rest);
    }
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(rest);
}

} // namespace velquin
