/*
 * Parses JSON without throwing on bad text and reads typed members out of the result. There are
 * two families of readers, all built on find. The lenient ones give nullopt alike for a member
 * that is absent, null or of the wrong kind. The strict ones, optTextAt and its kin, take null as
 * absent but throw JsonTypeError for a wrong kind. Times pass through a hand-written field reader
 * and a strict calendar check into microseconds since the epoch, and are cut to milliseconds only
 * when a QDateTime is made.
 */
#include "core/utils/json.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>

namespace velquin::wire {

namespace {

// Never returns, which the strict readers rely on: they go on to use the value straight after the
// call. kind brings its own article, as in "id" is not a text.
[[noreturn]] void wrongKind(const char* key, const char* kind) {
    throw JsonTypeError(std::string("\"") + key + "\" is not " + kind);
}

// The member at key unless absent or null.
const Json* present(const Json& object, const char* key) {
    const Json* value = find(object, key);
    // An explicit null counts as absent here, while find and has report it as a member that
    // exists.
    return value && !value->is_null() ? value : nullptr;
}

// The deepest nesting of arrays and objects, counted outside strings; stops
// counting once past limit.
int nestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string and the brackets
                // after it are not counted.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // One level past the limit already settles the caller's question, so the rest of the
            // text need not be scanned.
            if (deepest > limit) {
                return deepest;
            }
        } else if (c == ']' || c == '}') {
            // Neither balance nor the kind of bracket is checked; that is left to the parser,
            // which refuses such text.
            --depth;
        }
    }
    return deepest;
}

} // namespace

// Text nested too deep and text that is not JSON both come back as a discarded value, so callers
// must test for that instead of catching an exception.
Json parse(std::string_view text) {
    // Each level opens with a byte of its own: a short text cannot nest too deep.
    if (text.size() > size_t(kMaxNesting) && nestingDepth(text, kMaxNesting) > kMaxNesting) {
        return Json(Json::value_t::discarded);
    }
    return Json::parse(text, nullptr, false);
}

// Compiles each pattern once and keeps it for the life of the process, so the cache grows with the
// number of distinct patterns. The match must cover the whole text.
bool fullMatch(QStringView pattern, const QString& text) {
    static QMutex mutex;
    static QHash<QString, QRegularExpression> cache;
    QRegularExpression re;
    {
        QMutexLocker lock(&mutex);
        const QString key = pattern.toString();
        auto it = cache.find(key);
        if (it == cache.end()) {
            it = cache.insert(key, QRegularExpression(QRegularExpression::anchoredPattern(key)));
        }
        // Copied while the lock is held, because another thread's insert may move the entry. The
        // matching then runs on the copy, outside the lock.
        re = it.value();
    }
    return re.match(text).hasMatch();
}

// The pointer leads into object itself and holds only while object lives and is not changed. A
// value that is not an object has no members and gives nullptr.
const Json* find(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Any step that is absent or not an object ends the walk with nullptr; an empty path gives the
// object itself.
const Json* find(const Json& object, std::initializer_list<const char*> path) {
    const Json* current = &object;
    for (const char* key : path) {
        current = find(*current, key);
        if (!current) {
            return nullptr;
        }
    }
    return current;
}

bool has(const Json& object, const char* key) {
    return find(object, key) != nullptr;
}

// Returns a copy, so it may outlive object. An absent member and an explicit null both come out as
// null.
Json valueAt(const Json& object, const char* key) {
    const Json* value = find(object, key);
    return value ? *value : Json();
}

Json valueAt(const Json& object, std::initializer_list<const char*> path) {
    const Json* value = find(object, path);
    return value ? *value : Json();
}

// The bounds are inclusive. A number stored as floating point is refused even when its value is
// whole, such as 5.0.
std::optional<qint64> integer(const Json* value, qint64 lo, qint64 hi) {
    if (!value || !value->is_number_integer()) {
        return std::nullopt;
    }
    qint64 v = 0;
    if (value->is_number_unsigned()) {
        const auto u = value->get<quint64>();
        // Refused before the cast: 9223372036854775808 would otherwise turn negative and could
        // pass the range check.
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max())) {
            return std::nullopt;
        }
        v = static_cast<qint64>(u);
    } else {
        v = value->get<qint64>();
    }
    if (v < lo || v > hi) {
        return std::nullopt;
    }
    return v;
}

std::optional<qint64> integerAt(const Json& object, const char* key, qint64 lo, qint64 hi) {
    return integer(find(object, key), lo, hi);
}

std::optional<QString> text(const Json* value) {
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> textAt(const Json& object, const char* key) {
    return text(find(object, key));
}

std::optional<bool> boolean(const Json* value) {
    if (!value || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<bool> booleanAt(const Json& object, const char* key) {
    return boolean(find(object, key));
}

// Lets a caller treat an empty text like an absent one, since text() and textAt() hand it on as a
// value.
std::optional<QString> nonEmpty(std::optional<QString> text) {
    if (text && text->isEmpty()) {
        return std::nullopt;
    }
    return text;
}

namespace {

// The fields of YYYY-MM-DD[T ]HH:MM[:SS[.fraction]][Z|+HH[[:]MM]], read by
// hand: a large answer carries thousands of times.
struct IsoFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    qint64 micros = 0;
    bool hasZone = false;
    // Positive east of UTC, so it is subtracted from the wall time to reach UTC.
    int offsetSeconds = 0;
};

// The helpers share the cursor i. literal leaves it in place when it fails, so alternatives can be
// tried in turn. number may leave it part way, so each failed number ends the whole read.
std::optional<IsoFields> isoFields(const QString& text) {
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto isDigit = [&](qsizetype at) { return at < n && p[at] >= u'0' && p[at] <= u'9'; };
    const auto number = [&](int count, int& out) {
        int v = 0;
        for (int k = 0; k < count; ++k) {
            if (!isDigit(i)) {
                return false;
            }
            v = v * 10 + (p[i++].unicode() - u'0');
        }
        out = v;
        return true;
    };
    const auto literal = [&](char16_t c) {
        if (i < n && p[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    IsoFields f;
    if (!number(4, f.year) || !literal(u'-') || !number(2, f.month) || !literal(u'-') || !number(2, f.day) ||
        !(literal(u'T') || literal(u't') || literal(u' ')) || !number(2, f.hour) || !literal(u':') ||
        !number(2, f.minute)) {
        return std::nullopt;
    }
    if (literal(u':')) {
        if (!number(2, f.second)) {
            return std::nullopt;
        }
        if (literal(u'.') || literal(u',')) {
            int count = 0;
            // At most nine digits are taken and the first six count. A tenth stays unread and
            // makes the final length check refuse the text.
            while (isDigit(i) && count < 9) {
                if (count < 6) {
                    f.micros = f.micros * 10 + (p[i].unicode() - u'0');
                }
                ++count;
                ++i;
            }
            if (count == 0) {
                return std::nullopt;
            }
            // Scales a short fraction up to microseconds: ".5" is read as 5 and multiplied by ten
            // five times to 500000.
            for (int k = count; k < 6; ++k) {
                f.micros *= 10;
            }
        }
    }
    if (literal(u'Z') || literal(u'z')) {
        f.hasZone = true;
    } else if (i < n && (p[i] == u'+' || p[i] == u'-')) {
        const int sign = p[i++] == u'-' ? -1 : 1;
        int oh = 0;
        int om = 0;
        if (!number(2, oh)) {
            return std::nullopt;
        }
        // Minutes may be left out only when the text ends after the hours: "+02", "+0230" and
        // "+02:30" pass, "+02:" does not.
        if (i < n) {
            literal(u':');
            if (!number(2, om)) {
                return std::nullopt;
            }
        }
        if (oh > 23 || om > 59) {
            return std::nullopt;
        }
        f.hasZone = true;
        f.offsetSeconds = sign * (oh * 3600 + om * 60);
    }
    if (i != n) {
        return std::nullopt;
    }
    return f;
}

// Microseconds since the epoch; a text without zone is read as local time
// unless a zone is required.
std::optional<qint64> isoMicros(const QString& text, bool zoneRequired) {
    const std::optional<IsoFields> f = isoFields(text);
    if (!f || (zoneRequired && !f->hasZone)) {
        return std::nullopt;
    }
    const QDate date(f->year, f->month, f->day);
    // Nothing carries over here, unlike in parseIsoDateTime: month 13, hour 24 and second 60 are
    // refused.
    if (!date.isValid() || f->hour > 23 || f->minute > 59 || f->second > 59) {
        return std::nullopt;
    }
    const QTime time(f->hour, f->minute, f->second);
    if (!f->hasZone) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) {
            return std::nullopt;
        }
        return local.toSecsSinceEpoch() * 1000000LL + f->micros;
    }
    const QDateTime utc(date, time, Qt::UTC);
    if (!utc.isValid()) {
        return std::nullopt;
    }
    // 12:00 at +02:00 becomes 10:00 UTC. The fraction is added last, so it counts forward from its
    // second before the epoch too.
    return (utc.toSecsSinceEpoch() - f->offsetSeconds) * 1000000LL + f->micros;
}

} // namespace

std::optional<qint64> utcMicros(const QString& text) {
    return isoMicros(text, true);
}

// Accepts a text without a zone as local time, where utcDateTimeAt refuses it. The result is in
// UTC either way.
std::optional<QDateTime> dateTimeAt(const Json& object, const char* key) {
    const auto t = textAt(object, key);
    const auto micros = t ? isoMicros(*t, false) : std::nullopt;
    return micros ? std::optional<QDateTime>(fromMicros(*micros)) : std::nullopt;
}

// Rounds down to the millisecond, also before the epoch: -1500 divides to -1 with remainder -500
// and becomes -2, while -2000 stays -2.
QDateTime fromMicros(qint64 micros) {
    qint64 ms = micros / 1000;
    if (micros % 1000 < 0) {
        --ms;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

std::optional<QDateTime> utcDateTime(const QString& text) {
    const auto micros = utcMicros(text);
    if (!micros) {
        return std::nullopt;
    }
    return fromMicros(*micros);
}

std::optional<QDateTime> utcDateTimeAt(const Json& object, const char* key) {
    const auto t = textAt(object, key);
    return t ? utcDateTime(*t) : std::nullopt;
}

// Worth calling before the strict readers: on a value that is not an object they find no member
// and would report it as absent, not as the wrong kind.
void requireObject(const Json& value, const char* what) {
    if (!value.is_object()) {
        throw JsonTypeError(std::string(what) + " is not a JSON object");
    }
}

std::optional<QString> optTextAt(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        wrongKind(key, "a text");
    }
    return QString::fromStdString(value->get<std::string>());
}

// An explicit null is reported as missing too, while an empty text is accepted.
QString requiredTextAt(const Json& object, const char* key) {
    auto value = optTextAt(object, key);
    if (!value) {
        throw JsonTypeError(std::string("\"") + key + "\" is missing");
    }
    return *value;
}

std::optional<qint64> optIntegerAt(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) {
        return std::nullopt;
    }
    const auto v = integer(value, kMinInteger, kMaxInteger);
    // Fractions and integers outside kMinInteger to kMaxInteger end here as well, with the same
    // message as a wrong kind.
    if (!v) {
        wrongKind(key, "an integer");
    }
    return v;
}

std::optional<bool> optBooleanAt(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_boolean()) {
        wrongKind(key, "a truth value");
    }
    return value->get<bool>();
}

std::optional<Json> optListAt(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (!value->is_array()) {
        wrongKind(key, "a JSON list");
    }
    // Copies the whole list, so the result does not depend on object staying alive.
    return *value;
}

} // namespace velquin::wire
