#include "core/i18n/billing_formats.h"

#include "core/i18n/formats.h"
#include "l10n/app_localizations.h"

#include <unicode/curramt.h>
#include <unicode/numfmt.h>
#include <unicode/ucurr.h>

#include <QHash>
#include <QSet>

#include <cmath>
#include <memory>

namespace velquin {

namespace {

QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// The tag itself when ICU has number data for it, else "en".
QString numberLocale(const QString& tag) {
    const QString name = tag.isEmpty() ? QStringLiteral("en") : tag;
    static const QSet<QString> known = [] {
        QSet<QString> out;
        int32_t count = 0;
        const icu::Locale* list = icu::NumberFormat::getAvailableLocales(count);
        for (int32_t i = 0; i < count; ++i) {
            out.insert(QString::fromLatin1(list[i].getName()));
        }
        return out;
    }();
    return known.contains(name) ? name : QStringLiteral("en");
}

} // namespace

QString formatBillingMoment(Instant instant, const QString& tag) {
    return formatLongDateTime(instant.toDateTime().toLocalTime(), formattingTagFor(tag));
}

QString formatBillingDate(Instant instant, const QString& tag) {
    return formatShortDateWithYear(instant.toDateTime().toLocalTime(), formattingTagFor(tag));
}

QString formatMinorAmount(qint64 amountMinor, const QString& currency, const QString& tag) {
    const QString code = currency.trimmed().toUpper();
    // Latin digits everywhere: amounts are compared with receipts and the web.
    const QByteArray locale = l10n::latinDigitsLocaleId(numberLocale(tag));
    thread_local QHash<QByteArray, std::shared_ptr<icu::NumberFormat>> formats;
    std::shared_ptr<icu::NumberFormat>& format = formats[locale];
    UErrorCode status = U_ZERO_ERROR;
    if (!format) {
        format.reset(icu::NumberFormat::createCurrencyInstance(icu::Locale(locale.constData()), status));
        if (U_FAILURE(status) || !format) {
            formats.remove(locale);
            return QString::number(amountMinor) + QLatin1Char(' ') + code;
        }
    }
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
    format->setMinimumFractionDigits(digits);
    format->setMaximumFractionDigits(digits);
    icu::UnicodeString out;
    format->format(static_cast<double>(amountMinor) / std::pow(10.0, digits), out);
    return fromIcu(out);
}

QString formatGroupedCount(qint64 count, const QString& tag) {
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
