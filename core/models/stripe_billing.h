#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velquin {

// One invoice of the card-payment provider.
struct StripeInvoice {
    QString number;
    QString currency = QStringLiteral("usd"); // lower case
    QString status;
    qint64 amountPaid = 0; // in the currency's smallest unit
    QDateTime created;     // local time, whole seconds
    std::optional<QString> hostedInvoiceUrl;
    std::optional<QString> invoicePdf;

    // Throws JsonTypeError for a key of the wrong kind.
    static StripeInvoice fromJson(const Json& json);
};

// One saved card.
struct StripePaymentMethod {
    QString id;
    QString brand;
    QString last4;
    qint64 expMonth = 0;
    qint64 expYear = 0;
    bool isDefault = false;

    static StripePaymentMethod fromJson(const Json& json);
};

} // namespace velquin
