/*
 * Turns card and invoice records into the texts and links the billing page shows. The functions
 * keep no state between calls apart from a constant table of brand names. Brand and status texts
 * are trimmed and lowercased before they are compared, and a missing status, number or link comes
 * back as an empty optional, so the caller can leave that part out.
 */
#include "features/settings/billing_rules.h"

#include "core/i18n/billing_formats.h"
#include "l10n/app_localizations.h"

#include <QHash>

namespace velquin {

namespace {

// The width is a minimum: 3 gives "03", 12 stays "12", and a longer number is not cut.
QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString cardBrandName(const QString& brand, const AppLocalizations& t) {
    // Brand names are the same in every language.
    static const QHash<QString, QString> names{
        {QStringLiteral("visa"), QStringLiteral("Visa")},
        {QStringLiteral("mastercard"), QStringLiteral("Mastercard")},
        {QStringLiteral("amex"), QStringLiteral("American Express")},
        {QStringLiteral("american_express"), QStringLiteral("American Express")},
        {QStringLiteral("discover"), QStringLiteral("Discover")},
        {QStringLiteral("jcb"), QStringLiteral("JCB")},
        {QStringLiteral("unionpay"), QStringLiteral("UnionPay")},
        {QStringLiteral("diners"), QStringLiteral("Diners Club")},
        {QStringLiteral("diners_club"), QStringLiteral("Diners Club")},
        {QStringLiteral("cartes_bancaires"), QStringLiteral("Cartes Bancaires")},
        {QStringLiteral("eftpos_au"), QStringLiteral("eftpos")},
        {QStringLiteral("interac"), QStringLiteral("Interac")},
    };
    // " AMEX " is looked up as "amex". Aliases such as "diners" and "diners_club" have entries of
    // their own, because only case and outer spaces are evened out.
    const auto it = names.constFind(brand.trimmed().toLower());
    return it != names.constEnd() ? *it : t.billingCardBrandFallback();
}

QString cardExpiryText(const StripePaymentMethod& card, const AppLocalizations& t) {
    const QString month = twoDigits(card.expMonth);
    // The remainder of a negative number is negative in C++, hence the second step: 2031 gives 31,
    // then 131, then 31, while -1 gives -1, then 99, then 99.
    const qint64 year = ((card.expYear % 100) + 100) % 100;
    return card.isDefault ? t.billingCardExpiresDefault(month, twoDigits(year))
                          : t.billingCardExpires(month, twoDigits(year));
}

std::optional<QString> invoiceStatusLabel(const QString& status, const AppLocalizations& t) {
    const QString s = status.trimmed().toLower();
    if (s == QLatin1String("draft")) {
        return t.jobStatusDraft();
    }
    if (s == QLatin1String("open")) {
        return t.billingInvoiceStatusOpen();
    }
    if (s == QLatin1String("paid")) {
        return t.billingInvoiceStatusPaid();
    }
    if (s == QLatin1String("uncollectible")) {
        return t.billingInvoiceStatusUncollectible();
    }
    if (s == QLatin1String("void")) {
        return t.billingInvoiceStatusVoid();
    }
    // An unknown status has no label, so invoiceSubtitle falls back to the number alone.
    return std::nullopt;
}

std::optional<QString> invoiceSubtitle(const StripeInvoice& invoice, const AppLocalizations& t) {
    const std::optional<QString> label = invoiceStatusLabel(invoice.status, t);
    const QString number = invoice.number.trimmed();
    if (label && !number.isEmpty()) {
        // A paid invoice numbered "A-7" reads as the paid label, the dot and "A-7".
        return *label + QStringLiteral(" · ") + number;
    }
    if (label) {
        return label;
    }
    if (!number.isEmpty()) {
        return number;
    }
    return std::nullopt;
}

std::optional<QString> invoiceLink(const StripeInvoice& invoice) {
    for (const std::optional<QString>& link : {invoice.hostedInvoiceUrl, invoice.invoicePdf}) {
        // A link of only spaces counts as missing, so the PDF gets its turn. The chosen link is
        // returned untrimmed.
        if (link && !link->trimmed().isEmpty()) {
            return link;
        }
    }
    return std::nullopt;
}

QString invoiceAmountText(const StripeInvoice& invoice, const QString& tag) {
    return formatMinorAmount(invoice.amountPaid, invoice.currency.toUpper(), tag);
}

} // namespace velquin
