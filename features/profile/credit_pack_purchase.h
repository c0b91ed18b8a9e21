#pragma once

// One credit-pack purchase on the hosted checkout: journal the attempt, ask
// the service for the session under the attempt's key, hand the address to
// the browser and retire the attempt. The screen turns the end into a
// sentence; the probe and the tests drive the same code.

#include "core/models/billing_catalogue.h"
#include "features/profile/stripe_credit_pack_checkout_store.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velquin {

class ApiClient;
class ProviderContainer;

struct CreditPackPurchaseSteps {
    std::shared_ptr<StripeCreditPackCheckoutStore> store;
    std::function<QCoro::Task<std::optional<QString>>()> userId;
    // (pack id, return address, idempotency key) -> the checkout address.
    std::function<QCoro::Task<QString>(QString, QString, QString)> createCheckout;
    // Opens a checkout address in the browser; false when it did not open.
    std::function<QCoro::Task<bool>(QString)> openLink;
    // Whether the screen that started the purchase is still there.
    std::function<bool()> alive;
};

enum class CreditPackPurchaseEnd {
    // The page reached the browser.
    opened,
    // The address was refused or the browser did not take it; the attempt stays.
    notOpened,
    // The service says this attempt was already paid; the attempt is retired.
    alreadyPaid,
    noUser,
    // Storage or service failure; see error.
    failed,
    // The screen went away after the service answered; the attempt stays.
    abandoned,
};

struct CreditPackPurchaseOutcome {
    CreditPackPurchaseEnd end = CreditPackPurchaseEnd::failed;
    std::exception_ptr error;
};

QCoro::Task<CreditPackPurchaseOutcome> purchaseCreditPack(CreditPackPurchaseSteps steps, CreditPack pack);

// The steps of the running client: the journal file, the signed-in user,
// ApiClient and the hosted-billing launcher of the container.
CreditPackPurchaseSteps creditPackPurchaseSteps(ProviderContainer& container,
                                                std::shared_ptr<StripeCreditPackCheckoutStore> store,
                                                std::function<bool()> alive);

// The one hosted-billing opener of the plan tab: only an https address of the
// payment processor reaches the launcher; a throwing launcher counts as false.
QCoro::Task<bool> openStripeLink(ProviderContainer& container, std::optional<QString> link);

} // namespace velquin
