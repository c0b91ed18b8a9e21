/*
 * Turns do-not-call entries into display text and decides how typed numbers are read. The label
 * and date helpers feed the row subtitle and the unblock question, while the region chosen by
 * blockedNumberRegion() is meant for the normalizer that strictE164In() returns.
 */
#include "features/jobs/blocked_numbers_rules.h"

#include "core/i18n/formats.h"
#include "core/services/phone_number_service.h"
#include "l10n/app_localizations.h"

#include <QDateTime>

namespace velquin::jobs {

int phoneDigitCount(const QString& text) {
    int n = 0;
    for (const QChar c : text) {
        // ASCII digits alone count; QChar::isDigit() would also accept digits of other scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++n;
    }
    return n;
}

QString dncReasonLabel(const AppLocalizations& t, const QString& reason) {
    if (reason == QLatin1String("callee_request"))
        return t.blockedNumbersReasonCalleeRequest();
    if (reason == QLatin1String("complaint"))
        return t.blockedNumbersReasonComplaint();
    // Any other reason lands here, an empty one included.
    return t.blockedNumbersReasonManual();
}

QString dncEntryDate(const QString& createdAt, const QString& localeTag) {
    if (createdAt.isEmpty())
        return QString();
    // A trailing "Z" is read as UTC, so after toLocalTime() the day can differ from the one in the
    // text.
    const QDateTime at = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    if (!at.isValid())
        return QString();
    return formatShortDateWithYear(at.toLocalTime(), localeTag);
}

QString dncEntrySubtitle(const AppLocalizations& t, const DNCEntry& entry, const QString& localeTag) {
    const QString label = dncReasonLabel(t, entry.reason);
    const QString date = dncEntryDate(entry.createdAt, localeTag);
    return date.isEmpty() ? label : t.blockedNumbersEntrySubtitle(label, date);
}

QString dncUnblockBody(const AppLocalizations& t, const DNCEntry& entry, const QString& phone) {
    // A manual block gets the plain question, since its label would tell the user nothing new.
    if (entry.reason == QLatin1String("callee_request") || entry.reason == QLatin1String("complaint"))
        return t.blockedNumbersUnblockDialogBodyWithReason(dncReasonLabel(t, entry.reason), phone);
    return t.blockedNumbersUnblockDialogBody(phone);
}

QString blockedNumberRegion(const std::optional<QString>& profileCountry,
                            const std::optional<QString>& locale) {
    PhoneRegionOptions options;
    options.locale = locale;
    // Length is the whole test: "USA" has three characters, so the locale decides.
    if (profileCountry && profileCountry->size() == 2)
        options.override = profileCountry;
    return PhoneNumberService::defaultRegion(options);
}

BlockedNumberNormalizer strictE164In(QString region) {
    return [region](QString text) -> QCoro::Task<std::optional<QString>> {
        // A copy in this frame: the call below may outlive this closure.
        QString in = region;
        auto reading = PhoneNumberService::toE164(std::move(text), std::move(in), {.strict = true});
        co_return co_await reading;
    };
}

} // namespace velquin::jobs
