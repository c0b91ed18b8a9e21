/*
 * Turns loosely typed JSON values into optionals and writes present ones back. The readers test
 * the JSON kind before extracting, because the extraction calls throw on a mismatch. The date
 * functions share one order: the trimmed text is tried as ISO first and only then, through
 * legacyDate, as the older day-month-year form.
 */
#include "core/models/billing_json.h"

#include "core/constants/web_hosts.h"
#include "core/models/profile_json.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace velquin {

namespace {

// Bare calendar numbers with no time zone. parseBillingDateTime turns them into a local midnight,
// while normalizeBillingDateString only prints them.
struct LegacyDate {
    int year;
    int month;
    int day;
};

// "5 Mar 2024": a date that exists, with an English month abbreviation.
std::optional<LegacyDate> legacyDate(const QString& trimmed) {
    // The anchored pattern must cover the whole text, so "5 March 2024" fails on its longer month.
    // Being static, it is compiled once and reused by later calls.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,2}) ([A-Za-z]{3}) ([0-9]{4})")));
    static const QStringList months{QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                    QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                    QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                    QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    const QRegularExpressionMatch m = re.match(trimmed);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    // indexOf gives -1 for an unknown month, which becomes 0 here and is refused below; "mar" is
    // at index 2 and becomes 3.
    const int month = static_cast<int>(months.indexOf(m.captured(2).toLower())) + 1;
    const int day = m.captured(1).toInt();
    const int year = m.captured(3).toInt();
    // The pattern checks only the shape, so "31 Feb 2024" gets this far and is turned away by
    // QDate.
    if (month < 1 || day < 1 || !QDate(year, month, day).isValid()) {
        return std::nullopt;
    }
    return LegacyDate{year, month, day};
}

} // namespace

std::optional<Json> BillingJson::map(const Json& value) {
    return value.is_object() ? std::optional<Json>(value) : std::nullopt;
}

std::optional<bool> BillingJson::boolean(const Json& value) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_string()) {
        const QString text = qstr(value.get<std::string>()).toLower();
        if (text == QLatin1String("true")) {
            return true;
        }
        if (text == QLatin1String("false")) {
            return false;
        }
    }
    return std::nullopt;
}

std::optional<qint64> BillingJson::integer(const Json& value) {
    // This also holds for unsigned numbers, so the range bounds are what refuse a value above the
    // signed 64-bit maximum.
    if (value.is_number_integer()) {
        return wire::integer(&value, wire::kMinInteger, wire::kMaxInteger);
    }
    if (value.is_number_float()) {
        const double real = value.get<double>();
        // Not-a-number differs even from itself and is refused here. Infinity equals its own
        // truncation and passes, so truncatedInteger has to refuse it, as it does 1e19.
        if (real != std::trunc(real)) {
            return std::nullopt; // 3.5, and not-a-number
        }
        return profile_json::truncatedInteger(real);
    }
    if (value.is_string()) {
        return profile_json::parseIntegerText(qstr(value.get<std::string>()).trimmed());
    }
    return std::nullopt;
}

std::optional<QString> BillingJson::string(const Json& value) {
    // The kind test must come first, since get_ref throws on anything but a text. It lets the
    // emptiness check run without a copy.
    if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return qstr(value.get<std::string>());
}

QStringList BillingJson::stringList(const Json& value) {
    QStringList out;
    if (value.is_array()) {
        for (const Json& entry : value) {
            if (const auto text = string(entry)) {
                out << *text;
            }
        }
    }
    return out;
}

std::vector<Json> BillingJson::mapList(const Json& value) {
    std::vector<Json> out;
    if (value.is_array()) {
        for (const Json& entry : value) {
            if (entry.is_object()) {
                out.push_back(entry);
            }
        }
    }
    return out;
}

void BillingJson::put(OrderedJson& object, const char* key, const std::optional<QString>& value) {
    if (value) {
        object[key] = sstr(*value);
    }
}

void BillingJson::put(OrderedJson& object, const char* key, const std::optional<qint64>& value) {
    if (value) {
        object[key] = *value;
    }
}

void BillingJson::put(OrderedJson& object, const char* key, const std::optional<bool>& value) {
    // This tests the optional and not the flag inside it, so a present false is still written.
    if (value) {
        object[key] = *value;
    }
}

void BillingJson::put(OrderedJson& object, const char* key, const std::optional<OrderedJson>& value) {
    if (value) {
        object[key] = *value;
    }
}

void BillingJson::putDate(OrderedJson& object, const char* key, const std::optional<Instant>& value) {
    if (value) {
        object[key] = sstr(formatBillingDateTime(*value));
    }
}

std::optional<Instant> parseBillingDateTime(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const QString text = qstr(value.get<std::string>()).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (const auto iso = parseIsoDateTime(text)) {
        return iso->instant;
    }
    const auto legacy = legacyDate(text);
    if (!legacy) {
        return std::nullopt;
    }
    // The result depends on the zone of the machine. Some zones skip midnight when their clocks
    // change, so the date-time is checked separately from the date.
    const QDateTime midnight(QDate(legacy->year, legacy->month, legacy->day), QTime(0, 0), Qt::LocalTime);
    if (!midnight.isValid()) {
        return std::nullopt;
    }
    return Instant::fromDateTime(midnight);
}

bool isLegacyBillingDate(const QString& text) {
    const QString trimmed = text.trimmed();
    return !parseIsoDateTime(trimmed) && legacyDate(trimmed).has_value();
}

QString normalizeBillingDateString(const QString& text) {
    const QString trimmed = text.trimmed();
    // The trimmed copy serves only for recognition. ISO and unrecognised texts go back as they
    // came, blanks included.
    if (parseIsoDateTime(trimmed)) {
        return text;
    }
    const auto legacy = legacyDate(trimmed);
    if (!legacy) {
        return text;
    }
    // The widths pad with zeros, so day 5 of month 3 comes out as "03-05".
    return QStringLiteral("%1-%2-%3")
        .arg(legacy->year, 4, 10, QLatin1Char('0'))
        .arg(legacy->month, 2, 10, QLatin1Char('0'))
        .arg(legacy->day, 2, 10, QLatin1Char('0'));
}

QString formatBillingDateTime(Instant instant) {
    return formatIsoUtc(instant);
}

bool isStripeUrl(const std::optional<QString>& link) {
    if (!link) {
        return false;
    }
    const QUrl url(link->trimmed(), QUrl::StrictMode);
    const QString host = url.isValid() ? url.host().toLower() : QString();
    const QString domain = WebHosts::stripeDomain().toLower();
    // The added dot ties a suffix match to a label boundary: for a domain d, the host "a.d" passes
    // and "ad" does not. An invalid link has an empty host and is refused before any comparison.
    return !host.isEmpty() && (host == domain || host.endsWith(QLatin1Char('.') + domain));
}

} // namespace velquin
