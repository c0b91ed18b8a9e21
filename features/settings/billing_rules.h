#pragma once

// What the billing page shows of a saved card or an invoice.

#include "core/models/stripe_billing.h"

#include <QString>

#include <optional>

namespace velquin {

class AppLocalizations;

// The brand's own name ("amex" and "AMEX" give "American Express"), else
// the catalogue's "Card".
QString cardBrandName(const QString& brand, const AppLocalizations& t);
// "Expires 03/31", with " · Default" on the default card; the year is
// taken mod 100 and never negative.
QString cardExpiryText(const StripePaymentMethod& card, const AppLocalizations& t);
std::optional<QString> invoiceStatusLabel(const QString& status, const AppLocalizations& t);
// The status label and the trimmed number, either alone, or none.
std::optional<QString> invoiceSubtitle(const StripeInvoice& invoice, const AppLocalizations& t);
// The hosted page, else the PDF, when not empty.
std::optional<QString> invoiceLink(const StripeInvoice& invoice);
// The amount in the currency's own decimal digits (yen undivided).
QString invoiceAmountText(const StripeInvoice& invoice, const QString& tag);

} // namespace velquin
