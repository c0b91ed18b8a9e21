// The account's plans, credits, payments, subscriptions and numbers, each read
// by the reader the client reads it with.
#include "tools/fake_service/stand_in_contract_reads.h"

#include "core/api/api_client.h"
#include "core/models/billing_catalogue.h"
#include "core/models/call_quote.h"
#include "core/models/change_result.h"
#include "core/models/plan_change.h"
#include "core/models/profile_json.h"
#include "core/models/registered_numbers.h"
#include "core/models/service_availability.h"
#include "core/models/stripe_billing.h"
#include "core/models/subscriptions.h"
#include "features/billing/phone_rental_offer.h"
#include "features/numbers/number_requirements_rules.h"
#include "features/numbers/select_number_rules.h"
#include "tools/fake_service/stand_in_account.h"
#include "tools/testing/test_support.h"

#include <algorithm>

namespace velquin {

using Fields = std::vector<std::pair<const char*, bool>>;
using testing::run;

// Each entry pairs a label with a function that calls the API through the shared context, parses
// the answer with the client's own reader and returns one named flag per field, so that a field
// that did not come through shows by name. Nothing is requested while the list is built, only when
// an entry's function is called.
std::vector<ContractRead> billingContractReads() {
    return {
        {"a call's quote",
         [](ContractReadContext& c) {
             const CallQuote q = run(c.api.getCallQuote(
                 CallQuoteTarget(QStringLiteral("+14155550123"), QStringLiteral("+14155550100"))));
             // Zero counts as not filled in, so the account's quote has to give a cost and a
             // duration above 0.
             return Fields{{"service", !q.service.isEmpty()},
                           {"estimated_credits", q.estimatedCredits > 0},
                           {"max_duration_seconds", q.maxDurationSeconds > 0},
                           {"expires_at", q.expiresAt.isValid()}};
         }},
        {"the wallet",
         [](ContractReadContext& c) {
             // One answer feeds both readers, so the credits and the availability are of the same
             // moment.
             const Json wallet = run(c.api.getPrepaidWallet());
             const ServiceAvailability availability = ServiceAvailability::fromWalletJson(wallet);
             const BillingWallet w = BillingWallet::fromJson(wallet);
             return Fields{{"available_credits", w.availableCredits > 0},
                           {"service_availability", availability.isReported(QStringLiteral("job_call"))}};
         }},
        {"bundles, credit packs and rates",
         [](ContractReadContext& c) {
             // All three start false, so an empty list shows as a missing field and not as a pass.
             bool bundles = false, packs = false, rates = false;
             for (const Json& e : profileJsonMapList(run(c.api.getBundles()))) {
                 const Bundle b = Bundle::fromJson(e);
                 bundles = !b.id.isEmpty() && !b.displayName.isEmpty() && b.monthlyPrice > 0;
             }
             for (const Json& e : profileJsonMapList(run(c.api.getCreditPacks()))) {
                 const CreditPack p = CreditPack::fromJson(e);
                 packs = !p.id.isEmpty() && p.price > 0 && p.creditAmount > 0;
             }
             for (const Json& e : profileJsonMapList(run(c.api.getCreditRates()))) {
                 const CreditRate r = CreditRate::fromJson(e);
                 // A rate may be priced by the minute or by the event, so either figure will do,
                 // and one complete rate in the list is enough.
                 rates =
                     rates || (!r.serviceType.isEmpty() && (r.creditsPerMinute > 0 || r.creditsPerEvent > 0));
             }
             return Fields{{"bundles", bundles}, {"credit packs", packs}, {"credit rates", rates}};
         }},
        {"plans: the phone rental offer",
         [](ContractReadContext& c) {
             // The entries and the "from" price are both worked out from this one answer.
             const Json plans = run(c.api.getPlans());
             const std::vector<PhoneRentalEntry> entries = phoneRentalEntries(plans, std::nullopt);
             // The emptiness test comes first in the price check, so an empty list gives false and
             // entries[0] is not touched.
             return Fields{{"phone_rental entries", !entries.empty()},
                           {"monthly_price", !entries.empty() && entries[0].monthlyPrice > 0},
                           {"from price", phoneRentalFromPrice(plans).has_value()}};
         }},
        {"invoices and payment methods",
         [](ContractReadContext& c) {
             const std::vector<StripeInvoice> invoices = run(c.api.listStripeInvoices());
             const std::vector<StripePaymentMethod> methods = run(c.api.listStripePaymentMethods());
             // Only the first invoice is looked at, so it has to be a paid one with a number and a
             // valid date.
             const bool invoiced = !invoices.empty() && !invoices[0].number.isEmpty() &&
                                   invoices[0].amountPaid > 0 && invoices[0].created.isValid();
             const bool card = !methods.empty() && !methods[0].brand.isEmpty() &&
                               methods[0].last4.size() == 4 && methods[0].expYear > 0;
             // Exactly one: a list with no default fails, and so does one with two.
             const bool oneDefault =
                 std::count_if(methods.begin(), methods.end(),
                               [](const StripePaymentMethod& m) { return m.isDefault; }) == 1;
             return Fields{{"invoices", invoiced}, {"payment methods", card}, {"one default", oneDefault}};
         }},
        {"subscriptions, change options and a change attempt",
         [](ContractReadContext& c) {
             // Subscriptions and options are read before the upgrade below, so they show the
             // account as it stood. Moved after the confirmation, they would describe another
             // state.
             const SubscriptionsData s = SubscriptionsData::fromJson(run(c.api.getSubscriptions()));
             const ChangeOptions options = run(c.api.getChangeOptions(QStringLiteral("bundle")));
             // An upgrade applies at once and leaves an attempt to look up.
             ChangePreviewRequest ask;
             ask.target.planId = QStringLiteral("pro");
             ask.target.cadence = BillingCadence::monthly;
             // The confirmation needs the quote id this preview returns, so the preview has to
             // come first.
             const ChangePreview preview =
                 run(c.api.previewSubscriptionChange(QStringLiteral("bundle"), ask));
             run(c.api.confirmSubscriptionChange(QStringLiteral("bundle"),
                                                 ChangeConfirmRequest{preview.quoteId, std::nullopt}));
             // Stays empty if the upgrade left no attempt; an empty optional is unequal to the
             // applied state, so the flag is then false.
             std::optional<ChangeAttemptState> state;
             // The attempt ids are taken from the account's own state, as the confirmation's
             // result is not kept. The copy is named so that it outlives items(), which only
             // refers to it.
             const Json attempts = c.account.state("plan_change")["attempts"];
             for (const auto& [id, attempt] : attempts.items()) {
                 state = run(c.api.getSubscriptionChangeAttempt(QStringLiteral("bundle"),
                                                                QString::fromStdString(id)))
                             .state;
             }
             // The plan change version passes from 2 upwards, and the options must include the
             // current one beside those to choose from.
             return Fields{{"subscriptions", !s.subscriptions.empty()},
                           {"plan_change_api", s.planChangeApi >= 2},
                           {"options", !options.options.empty() && options.current.has_value()},
                           {"attempt state", state == ChangeAttemptState::applied}};
         }},
        {"numbers: own, rented, countries, search and documents",
         [](ContractReadContext& c) {
             const RegisteredNumbersData numbers =
                 RegisteredNumbersData::fromJson(run(c.api.getRegisteredNumbers()));
             // Both flags gather over the list, so one number of each kind is enough, but a rented
             // one must have its E.164 form and its country on the same record.
             bool rented = false, own = false;
             for (const ProfileRegisteredNumber& n : numbers.registeredNumbers) {
                 rented = rented || (n.isPurchasedDid && n.phoneE164 && !n.countryCode.isEmpty());
                 own = own || (!n.isPurchasedDid && !n.number.isEmpty());
             }
             const std::vector<RentalCountry> countries =
                 RentalCountry::listFromJson(run(c.api.getNumberCountries()));
             // At least one country must ask for documents, or that side of the rental would not
             // be covered.
             const bool documented = std::any_of(countries.begin(), countries.end(),
                                                 [](const RentalCountry& r) { return r.requiresDocuments; });
             const AvailableNumbersResponse found = AvailableNumbersResponse::fromJson(
                 run(c.api.searchAvailableNumbers({}, QStringLiteral("US"), {}, {})));
             // The search is made by country alone, and its first result must still name its city
             // and region.
             const bool placed = !found.numbers.empty() && !found.numbers[0].phoneNumber.isEmpty() &&
                                 !found.numbers[0].city.isEmpty() && !found.numbers[0].region.isEmpty();
             const std::vector<NumberRequirement> needs =
                 NumberRequirement::listFromJson(run(c.api.getNumberRequirements(QStringLiteral("DE"))));
             // all_of is true for an empty list, so the emptiness test is what makes missing
             // requirements fail.
             const bool typed =
                 !needs.empty() && std::all_of(needs.begin(), needs.end(), [](const NumberRequirement& r) {
                     return !r.id.isEmpty() && !r.name.isEmpty() && !r.fieldType.isEmpty();
                 });
             // Documents not sent yet are a 404 the notice keeps its status through.
             bool notSent = false;
             // Here the failure is the expected answer. The flag stays false if the call succeeds
             // or fails with another status, so this read needs an account that has sent no
             // documents for DE.
             try {
                 run(c.api.getRequirementGroupStatus(QStringLiteral("DE")));
             } catch (const http::HttpFailure& failure) {
                 notSent = failure.statusCode() == 404;
             }
             // The total may exceed the page but not fall short of it: 40 with 10 numbers returned
             // passes, 5 with 10 does not. The second test rejects 0 with an empty page, which the
             // first would let through.
             return Fields{
                 {"rented number", rented},
                 {"own number", own},
                 {"did_limit", numbers.didLimit > 0},
                 {"countries", !countries.empty()},
                 {"requires_documents", documented},
                 {"available numbers", placed},
                 {"total", found.total >= static_cast<qint64>(found.numbers.size()) && found.total > 0},
                 {"requirements", typed},
                 {"documents not sent", notSent}};
         }},
    };
}

} // namespace velquin
