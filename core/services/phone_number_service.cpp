#include "core/services/phone_number_service.h"

#include "core/utils/json.h"
#include "core/utils/memory_release.h"

#include <QFuture>
#include <QHash>
#include <QLocale>
#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace velquin {

namespace {

namespace pn = i18n::phonenumbers;

// GetInstance parses the compiled-in country data on first use (some 15 ms),
// once per process: on a worker thread, so the UI thread goes on meanwhile.
QFuture<void> countryData() {
    static const QFuture<void> loading = [] {
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> future = promise->future();
        promise->start();
        QThreadPool::globalInstance()->start([promise] {
            pn::PhoneNumberUtil::GetInstance();
            // The parse leaves about a megabyte of freed scratch between the
            // tables it keeps: give those pages back.
            releaseFreedMemory();
            promise->finish();
        });
        return future;
    }();
    return loading;
}

// The formatter formats only while every character typed is a digit or a
// plus sign in front; from the first other character on it answers what was
// typed, as it was. Such a number is its own display form, without the
// formatter's work for every digit.
bool stopsFormatting(const std::u32string& typed) {
    for (size_t i = 0; i < typed.size(); ++i) {
        const char32_t c = typed[i];
        if (u_isdigit(static_cast<UChar32>(c)) || (i == 0 && (c == U'+' || c == U'\uFF0B'))) {
            continue;
        }
        return true;
    }
    return false;
}

class LibPhoneNumberLibrary final : public PhoneNumberLibrary {
public:
    QCoro::Task<void> start() override {
        QFuture<void> loading = countryData();
        co_await loading;
    }

    QString formatAsTyped(const QString& number, const QString& region) override {
        const std::u32string typed = number.toStdU32String();
        if (stopsFormatting(typed)) {
            return number;
        }
        // One formatter per region and thread, cleared between numbers: a new
        // one compiles its patterns again, which costs far more than the typing.
        thread_local std::map<std::string, std::unique_ptr<pn::AsYouTypeFormatter>> formatters;
        std::unique_ptr<pn::AsYouTypeFormatter>& formatter = formatters[region.toStdString()];
        if (!formatter) {
            formatter.reset(pn::PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter(region.toStdString()));
        }
        formatter->Clear();
        std::string result;
        for (const char32_t c : typed) {
            result.clear();
            formatter->InputDigit(static_cast<signed int>(c), &result);
        }
        return QString::fromStdString(result);
    }

    std::optional<QString> parseE164(const QString& number, const QString& region) override {
        const pn::PhoneNumberUtil* util = pn::PhoneNumberUtil::GetInstance();
        pn::PhoneNumber parsed;
        if (util->Parse(number.toStdString(), region.toStdString(), &parsed) !=
                pn::PhoneNumberUtil::NO_PARSING_ERROR ||
            !util->IsValidNumber(parsed)) {
            return std::nullopt;
        }
        std::string e164;
        util->Format(parsed, pn::PhoneNumberUtil::E164, &e164);
        return e164.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(e164));
    }
};

struct Holder {
    std::shared_ptr<PhoneNumberLibrary> library = makeLibPhoneNumberLibrary();
    std::atomic<bool> ready = false;
    // Display forms already made, by region and number: the library's
    // as-you-type formatting costs tens of microseconds a number, and the
    // same few numbers are shown again and again (call lists, rings).
    std::mutex displayMutex;
    QHash<QString, QString> displayForms;
};

// A list lays out every row once and keeps the heights, so a book of
// thousands passes through here whole; what is shown again and again (the
// rows in view, the call lists) fits in a few hundred.
constexpr qsizetype kMaxDisplayForms = 512;

Holder& holder() {
    static Holder h;
    return h;
}

// JavaScript's \s spelled out: the pattern must not depend on the engine's idea of white space.
const QString kNumberChar = QStringLiteral("[-+0-9\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}"
                                           "\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"
                                           "().,;*#/\\x{2010}-\\x{2015}]");

bool isNorthAmerican(const QString& region) {
    return region == QLatin1String("US") || region == QLatin1String("CA");
}

// "(" + d[0..3) + ") " + d[3..] grouping of up to ten digits.
QString groupNorthAmerican(const QString& d) {
    const qsizetype n = d.size();
    if (n <= 3) {
        return d;
    }
    if (n <= 6) {
        return QLatin1Char('(') + d.left(3) + QStringLiteral(") ") + d.mid(3);
    }
    return QLatin1Char('(') + d.left(3) + QStringLiteral(") ") + d.mid(3, 3) + QLatin1Char('-') + d.mid(6);
}

const std::map<std::string, QString>& languageRegions() {
    static const std::map<std::string, QString> table = {
        {"en", QStringLiteral("US")}, {"es", QStringLiteral("ES")}, {"fr", QStringLiteral("FR")},
        {"de", QStringLiteral("DE")}, {"it", QStringLiteral("IT")}, {"nl", QStringLiteral("NL")},
        {"pl", QStringLiteral("PL")}, {"pt", QStringLiteral("PT")}, {"tr", QStringLiteral("TR")},
        {"ja", QStringLiteral("JP")}, {"ko", QStringLiteral("KR")}, {"zh", QStringLiteral("CN")},
        {"ar", QStringLiteral("SA")},
    };
    return table;
}

// The region of a locale tag ("pt-BR", "fr").
QString regionOfTag(QString tag) {
    tag.replace(QLatin1Char('-'), QLatin1Char('_'));
    // The canonical form replaces deprecated codes ("iw" becomes "he").
    const icu::Locale locale = icu::Locale::createCanonical(tag.toLatin1().constData());
    const QString country = QString::fromLatin1(locale.getCountry());
    if (country.size() == 2) {
        return country.toUpper();
    }
    const auto& table = languageRegions();
    const auto it = table.find(locale.getLanguage());
    return it == table.end() ? QStringLiteral("US") : it->second;
}

} // namespace

std::shared_ptr<PhoneNumberLibrary> makeLibPhoneNumberLibrary() {
    return std::make_shared<LibPhoneNumberLibrary>();
}

void PhoneNumberService::setLibraryForTesting(std::shared_ptr<PhoneNumberLibrary> library) {
    holder().library = library ? std::move(library) : makeLibPhoneNumberLibrary();
    holder().ready = false;
    std::lock_guard lock(holder().displayMutex);
    holder().displayForms.clear();
}

void PhoneNumberService::preload() {
    (void)countryData();
}

bool PhoneNumberService::isReady() {
    return holder().ready;
}

QCoro::Task<void> PhoneNumberService::init() {
    if (holder().ready) {
        co_return;
    }
    std::shared_ptr<PhoneNumberLibrary> library = holder().library;
    co_await library->start();
    holder().ready = true;
}

QString PhoneNumberService::digitsOf(const QString& text) {
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    // Digits only: the text itself, shared rather than copied.
    const auto first = std::find_if_not(text.cbegin(), text.cend(), isDigit);
    if (first == text.cend() && !text.isEmpty()) {
        return text;
    }
    // Written in place: a merge of thousands of contacts keys every number.
    QString digits(text.size(), Qt::Uninitialized);
    QChar* out = digits.data();
    qsizetype n = 0;
    for (const QChar c : text) {
        if (isDigit(c)) {
            out[n++] = c;
        }
    }
    digits.truncate(n);
    return digits;
}

bool PhoneNumberService::isNumberLike(const QString& text) {
    static const QString pattern = kNumberChar + QStringLiteral("*[0-9]") + kNumberChar + QLatin1Char('*');
    return wire::fullMatch(pattern, text);
}

std::pair<QString, QString> PhoneNumberService::splitDtmfExtension(const QString& number) {
    for (qsizetype i = 0; i < number.size(); ++i) {
        if (number[i] == QLatin1Char(',') || number[i] == QLatin1Char(';')) {
            return {number.left(i), number.mid(i)};
        }
    }
    return {number, QString()};
}

bool PhoneNumberService::showsEveryDigit(const QString& formatted, const QString& input) {
    return digitsOf(formatted).size() >= digitsOf(input).size();
}

QString PhoneNumberService::defaultRegion(const RegionOptions& options) {
    if (options.override && options.override->size() == 2) {
        return options.override->toUpper();
    }
    QString tag = options.locale ? *options.locale : QLocale::system().name();
    // Every display form asks; the ICU locale costs more than the rest of a look-up.
    thread_local QString lastTag;
    thread_local QString lastRegion;
    if (!lastRegion.isEmpty() && tag == lastTag) {
        return lastRegion;
    }
    lastTag = tag;
    lastRegion = regionOfTag(tag);
    return lastRegion;
}

QString PhoneNumberService::formatForDisplay(const QString& number,
                                             const std::optional<QString>& defaultRegion) {
    const QString region = defaultRegion ? *defaultRegion : PhoneNumberService::defaultRegion();
    if (number.isEmpty()) {
        return QString();
    }
    const auto [base, extension] = splitDtmfExtension(number);
    if (base.isEmpty()) {
        return extension;
    }
    if (!holder().ready || digitsOf(base).size() < 3) {
        return base + extension;
    }
    Holder& h = holder();
    const QString key = region + QLatin1Char('\n') + base;
    {
        std::lock_guard lock(h.displayMutex);
        const auto it = h.displayForms.constFind(key);
        if (it != h.displayForms.constEnd()) {
            return *it + extension;
        }
    }
    QString formatted;
    try {
        formatted = h.library->formatAsTyped(base, region);
    } catch (...) {
        formatted.clear();
    }
    // An answer that lost a digit is never shown.
    if (formatted.isEmpty() || !showsEveryDigit(formatted, base)) {
        formatted = fallbackFormat(base, region);
    }
    std::lock_guard lock(h.displayMutex);
    if (h.displayForms.size() >= kMaxDisplayForms) {
        h.displayForms.clear();
    }
    h.displayForms.insert(key, formatted);
    return formatted + extension;
}

QString PhoneNumberService::fallbackFormat(const QString& number, const QString& region) {
    const QString d = digitsOf(number);
    if (d.isEmpty()) {
        return number;
    }
    const bool plus = number.startsWith(QLatin1Char('+'));
    const bool northAmerican = isNorthAmerican(region);
    if (plus && northAmerican && d.startsWith(QLatin1Char('1')) && d.size() <= 11) {
        const QString r = d.mid(1);
        if (r.size() <= 3) {
            return QStringLiteral("+1 (") + r;
        }
        if (r.size() <= 6) {
            return QStringLiteral("+1 (") + r.left(3) + QStringLiteral(") ") + r.mid(3);
        }
        return QStringLiteral("+1 (") + r.left(3) + QStringLiteral(") ") + r.mid(3, 3) + QLatin1Char('-') +
               r.mid(6);
    }
    if (plus) {
        return QLatin1Char('+') + d;
    }
    if (!northAmerican || d.size() >= 11) {
        return d;
    }
    return groupNorthAmerican(d);
}

QString PhoneNumberService::formatForDisplayLtr(const QString& number,
                                                const std::optional<QString>& defaultRegion) {
    return ltrIsolate(formatForDisplay(number, defaultRegion));
}

QString PhoneNumberService::ltrIsolate(const QString& text) {
    if (text.isEmpty() || text.startsWith(leftToRightIsolate)) {
        return text;
    }
    return leftToRightIsolate + text + popDirectionalIsolate;
}

QString PhoneNumberService::ltrIsolateIfNumber(const QString& text) {
    return isNumberLike(text) ? ltrIsolate(text) : text;
}

QCoro::Task<std::optional<QString>> PhoneNumberService::toE164(QString number, std::optional<QString> region,
                                                               E164Options options) {
    co_return e164Of(number, region ? *region : defaultRegion(), options.strict);
}

std::optional<QString> PhoneNumberService::e164Of(const QString& number, const QString& region, bool strict) {
    const QString base = splitDtmfExtension(number).first;
    std::optional<QString> parsed;
    try {
        parsed = holder().library->parseE164(base, region);
    } catch (...) {
        parsed.reset();
    }
    if (parsed && !parsed->isEmpty()) {
        return parsed;
    }
    const QString d = digitsOf(base);
    if (base.startsWith(QLatin1Char('+'))) {
        return d.isEmpty() ? std::nullopt : std::optional<QString>(QLatin1Char('+') + d);
    }
    if (strict || d.size() < 10) {
        return std::nullopt;
    }
    return QLatin1Char('+') + d;
}

QString PhoneNumberService::webRTCDialIdentity(const std::optional<QString>& number) {
    if (!number || number->isEmpty()) {
        return QString();
    }
    for (const QChar c : *number) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            return *number;
        }
    }
    QString kept;
    for (const QChar c : *number) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')) {
            kept.append(c);
        }
    }
    if (!kept.isEmpty() && !kept.startsWith(QLatin1Char('+')) && kept.size() >= 10) {
        return QLatin1Char('+') + kept;
    }
    return kept;
}

QString PhoneNumberService::extractDigitsForRate(const QString& number) {
    return digitsOf(splitDtmfExtension(number).first);
}

} // namespace velquin
