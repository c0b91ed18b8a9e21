/*
 * Writes money, counts and moments for a locale tag, and builds the two credit sentences on top of
 * them. Moments go through the shared date formatters in the system's time zone. Amounts go
 * through ICU currency formatters that are kept per thread and locale and set anew for the
 * currency on each call, after which right-to-left results get their currency symbol isolated.
 */
#include "core/i18n/billing_formats.h"

#include "core/i18n/formats.h"
#include "l10n/app_localizations.h"
#include "l10n/message_format.h"

#include <unicode/curramt.h>
#include <unicode/fpositer.h>
#include <unicode/numfmt.h>
#include <unicode/ucurr.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velquin {

namespace {

// Both strings count UTF-16 units, so positions that ICU reports stay valid in the copy.
QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// The tag itself when ICU has number data for it, else "en".
QString numberLocale(const QString& tag) {
    const QString name = tag.isEmpty() ? QStringLiteral("en") : tag;
    return icuHasLocale(name) ? name : QStringLiteral("en");
}

// A right-to-left amount ("\u200F1,000 JP¥") keeps a Latin currency symbol
// whole: without an isolate its sign would stand apart from its letters
// ("¥JP 1,000").
QString isolateLatinCurrency(QString text, icu::FieldPositionIterator& fields) {
    // U+200F and U+061C are the right-to-left marks; an amount without either is returned as it
    // is.
    if (!text.contains(QChar(0x200F)) && !text.contains(QChar(0x061C))) {
        return text;
    }
    icu::FieldPosition field;
    while (fields.next(field)) {
        if (field.getField() != UNUM_CURRENCY_FIELD) {
            continue;
        }
        const qsizetype begin = field.getBeginIndex();
        const qsizetype end = field.getEndIndex();
        const QStringView symbol = QStringView(text).mid(begin, end - begin);
        // One strongly left-to-right character is enough: "JP¥" is isolated, while a bare "¥" is
        // not.
        if (std::any_of(symbol.begin(), symbol.end(), [](QChar c) { return c.direction() == QChar::DirL; })) {
            // U+2069 closes the isolate that U+2066 opens. The end goes in first, because
            // inserting at begin would shift end by one. The symbol is a view into text and must
            // not be read after this.
            text.insert(end, QChar(0x2069));
            text.insert(begin, QChar(0x2066));
        }
        break;
    }
    return text;
}

} // namespace

QString formatBillingMoment(Instant instant, const QString& tag) {
    // The system's zone decides the time of day; the tag decides only how it is written.
    return formatLongDateTime(instant.toDateTime().toLocalTime(), formattingTagFor(tag));
}

QString formatBillingDate(Instant instant, const QString& tag) {
    return formatShortDateWithYear(instant.toDateTime().toLocalTime(), formattingTagFor(tag));
}

QString formatMinorAmount(qint64 amountMinor, const QString& currency, const QString& tag) {
    const QString code = currency.trimmed().toUpper();
    // Latin digits everywhere: amounts are compared with receipts and the web.
    const QByteArray locale = l10n::latinDigitsLocaleId(numberLocale(tag));
    // A formatter is changed on every call below, so threads must not share one. Each thread keeps
    // its own for each locale.
    thread_local QHash<QByteArray, std::shared_ptr<icu::NumberFormat>> formats;
    std::shared_ptr<icu::NumberFormat>& format = formats[locale];
    UErrorCode status = U_ZERO_ERROR;
    if (!format) {
        format.reset(icu::NumberFormat::createCurrencyInstance(icu::Locale(locale.constData()), status));
        if (U_FAILURE(status) || !format) {
            // Leaves no null formatter in the cache. The reference named format is dead after
            // this, so nothing may use it before the return.
            formats.remove(locale);
            return QString::number(amountMinor) + QLatin1Char(' ') + code;
        }
    }
    // Kept when the code does not have three characters or ICU reports no digits for it.
    int digits = 2;
    if (code.size() == 3) {
        icu::UnicodeString isoCode(code.toLatin1().constData());
        status = U_ZERO_ERROR;
        format->setCurrency(isoCode.getTerminatedBuffer(), status);
        status = U_ZERO_ERROR;
        const int32_t given = ucurr_getDefaultFractionDigits(isoCode.getTerminatedBuffer(), &status);
        if (U_SUCCESS(status) && given >= 0) {
            digits = given;
        }
    }
    // The same number sets the decimals shown here and the divisor below, so the two must stay in
    // step. USD has 2: 1250 / 100 prints as 12.50. JPY has 0: 500 / 1 prints as 500. Both bounds
    // are set each time because the cached formatter still holds those of the previous currency.
    format->setMinimumFractionDigits(digits);
    format->setMaximumFractionDigits(digits);
    icu::UnicodeString out;
    icu::FieldPositionIterator fields;
    status = U_ZERO_ERROR;
    format->format(static_cast<double>(amountMinor) / std::pow(10.0, digits), out, &fields, status);
    return isolateLatinCurrency(fromIcu(out), fields);
}

QString formatGroupedCount(qint64 count, const QString& tag) {
    // Unlike amounts, counts are not switched to Latin digits in this function.
    return formatCountForTag(count, numberLocale(tag));
}

QString formatCreditAmount(const AppLocalizations& catalogue, qint64 count, const QString& tag) {
    return catalogue.commonCreditsExact(count, formatGroupedCount(count, tag));
}

QString unpaidUsageLimitText(const std::optional<Instant>& until, const AppLocalizations& catalogue,
                             const QString& tag) {
    return until ? catalogue.prepaidUnpaidUsageLimitUntil(formatBillingMoment(*until, tag))
                 : catalogue.prepaidUnpaidUsageLimit();
}

QString creditPaceAdmissionText(const std::optional<Instant>& availableAt, const AppLocalizations& catalogue,
                                const QString& tag) {
    return availableAt ? catalogue.planChangePaceAdmission(formatBillingMoment(*availableAt, tag))
                       : catalogue.planChangePaceAdmissionNoTime();
}

} // namespace velquin
