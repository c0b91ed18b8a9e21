/*
 * Reads invoices and saved cards from JSON into plain structs. Missing keys fall back to defaults,
 * while a value of the wrong kind throws, and amounts, dates and card expiry go through one shared
 * number reader.
 */
#include "core/models/stripe_billing.h"

#include "core/models/auth_token_response.h"

#include <cmath>

namespace velquin {

namespace {

// Any JSON number, cut toward zero; absent or null gives the fallback.
qint64 wholeNumber(const Json& object, const char* key, qint64 fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return fallback;
    }
    if (it->is_number_integer()) {
        return it->get<qint64>();
    }
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // Checked before the cast because converting a double outside the 64-bit range is
        // undefined; 9.2e18 lies just under the largest qint64.
        if (!std::isfinite(value) || std::fabs(value) > 9.2e18) {
            throw JsonTypeError(std::string("\"") + key + "\" is out of range");
        }
        // Cuts toward zero: 12.9 gives 12 and -12.9 gives -12.
        return static_cast<qint64>(std::trunc(value));
    }
    throw JsonTypeError(std::string("\"") + key + "\" is not a number");
}

} // namespace

StripeInvoice StripeInvoice::fromJson(const Json& json) {
    wire::requireObject(json, "invoice");
    // Read for its type check alone: a numeric id makes the invoice fail, but the text is not
    // stored.
    wire::optTextAt(json, "id");
    StripeInvoice invoice;
    invoice.number = wire::optTextAt(json, "number").value_or(QString());
    invoice.currency = wire::optTextAt(json, "currency").value_or(QStringLiteral("usd")).toLower();
    invoice.status = wire::optTextAt(json, "status").value_or(QString());
    invoice.amountPaid = wholeNumber(json, "amount_paid", 0);
    // Without "created" the seconds are 0, so the field holds the valid date of the 1970 epoch and
    // not a null one.
    invoice.created = QDateTime::fromSecsSinceEpoch(wholeNumber(json, "created", 0)).toLocalTime();
    invoice.hostedInvoiceUrl = wire::nonEmpty(wire::optTextAt(json, "hosted_invoice_url"));
    invoice.invoicePdf = wire::nonEmpty(wire::optTextAt(json, "invoice_pdf"));
    return invoice;
}

StripePaymentMethod StripePaymentMethod::fromJson(const Json& json) {
    wire::requireObject(json, "payment method");
    StripePaymentMethod method;
    method.id = wire::optTextAt(json, "id").value_or(QString());
    method.brand = wire::optTextAt(json, "brand").value_or(QString());
    method.last4 = wire::optTextAt(json, "last4").value_or(QString());
    method.expMonth = wholeNumber(json, "exp_month", 0);
    method.expYear = wholeNumber(json, "exp_year", 0);
    method.isDefault = wire::optBooleanAt(json, "is_default").value_or(false);
    return method;
}

} // namespace velquin
