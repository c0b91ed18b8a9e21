/*
 * Turns the service's answer to a plan change into one alternative of a variant and writes it back
 * as ordered JSON. changeResultFromJson picks the alternative by the exact state text and falls
 * through to ChangeUnrecognized, so an unfamiliar state is data and not an error. The platform
 * matters while reading: manage routes pass through forPlatform there, and toJson writes the route
 * that came out of it. Reading and writing spell the states and keys separately, so a renamed key
 * has to change on both sides.
 */
#include "core/models/change_result.h"

#include "core/utils/overloaded.h"

#include <algorithm>

namespace velquin {

using namespace billing_field;

namespace {

// Creates the object with its state already in place. OrderedJson keeps insertion order, so the
// keys a caller adds afterwards follow it.
OrderedJson withState(const char* state) {
    OrderedJson out = OrderedJson::object();
    out["state"] = state;
    return out;
}

} // namespace

ChangePrecondition ChangePrecondition::fromJson(const Json& map, PlanChangePlatform platform) {
    ChangePrecondition p;
    p.kind = enumAt<PreconditionKind>(map, "kind");
    p.provider = enumAt<BillingProvider>(map, "provider");
    // A missing flag counts as not satisfied, so an incomplete precondition holds allSatisfied at
    // false instead of passing as met.
    p.satisfied = boolean(map, "satisfied").value_or(false);
    if (const auto route = ManageRoute::maybe(at(map, "manage"))) {
        p.manage = route->forPlatform(platform);
    }
    return p;
}

OrderedJson ChangePrecondition::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "kind", kind);
    putEnum(out, "provider", provider);
    out["satisfied"] = satisfied;
    putRecord(out, "manage", manage);
    return out;
}

// The route's provider is optional too, so a manage route without one also gives nothing. When
// both name a provider, the precondition's own wins and the two are not compared.
std::optional<BillingProvider> ChangePrecondition::store() const {
    if (provider) {
        return provider;
    }
    return manage ? manage->provider : std::nullopt;
}

bool ChangePreconditionRequired::allSatisfied() const {
    return std::all_of(preconditions.begin(), preconditions.end(),
                       [](const ChangePrecondition& p) { return p.satisfied; });
}

ChangeResult changeResultFromJson(const Json& map, PlanChangePlatform platform) {
    const QString state = text(map, "state").value_or(QString());
    // Read once for the alternatives that carry it. Applied, checkout, released, store_manage and
    // resumed answers drop an attempt_id even when one is sent, so it is not written back for
    // them.
    const auto attemptId = text(map, "attempt_id");
    if (state == QLatin1String("pending_confirmation")) {
        return ChangePendingConfirmation{attemptId};
    }
    if (state == QLatin1String("payment_action_required")) {
        return ChangePaymentActionRequired{attemptId, text(map, "hosted_invoice_url"),
                                           text(map, "confirmation_client_secret"), date(map, "expires_at")};
    }
    if (state == QLatin1String("scheduled")) {
        return ChangeScheduled{attemptId, date(map, "effective_at")};
    }
    if (state == QLatin1String("applied")) {
        return ChangeApplied{date(map, "effective_at")};
    }
    if (state == QLatin1String("precondition_required")) {
        ChangePreconditionRequired required{attemptId, {}};
        for (const Json& entry : BillingJson::mapList(at(map, "preconditions"))) {
            required.preconditions.push_back(ChangePrecondition::fromJson(entry, platform));
        }
        return required;
    }
    if (state == QLatin1String("checkout")) {
        return ChangeCheckout{text(map, "url")};
    }
    if (state == QLatin1String("released")) {
        return ChangeReleased{};
    }
    if (state == QLatin1String("store_manage")) {
        // An absent route becomes a default ManageRoute and goes through forPlatform like a
        // received one, so consumers have no empty case to handle. In ChangePrecondition, by
        // contrast, absence stays visible.
        return ChangeStoreManage{
            ManageRoute::maybe(at(map, "manage")).value_or(ManageRoute()).forPlatform(platform)};
    }
    if (state == QLatin1String("resumed")) {
        return ChangeResumed{};
    }
    return ChangeUnrecognized{state};
}

// std::visit needs a handler for each alternative and none here is generic, so a new alternative
// in ChangeResult fails to compile until it is handled. The reader gives no such help: a state
// without its own branch there silently becomes ChangeUnrecognized.
OrderedJson toJson(const ChangeResult& result) {
    return std::visit(Overloaded{
                          [](const ChangePendingConfirmation& r) {
                              OrderedJson out = withState("pending_confirmation");
                              BillingJson::put(out, "attempt_id", r.attemptId);
                              return out;
                          },
                          [](const ChangePaymentActionRequired& r) {
                              OrderedJson out = withState("payment_action_required");
                              BillingJson::put(out, "attempt_id", r.attemptId);
                              BillingJson::put(out, "hosted_invoice_url", r.hostedInvoiceUrl);
                              BillingJson::put(out, "confirmation_client_secret", r.confirmationClientSecret);
                              BillingJson::putDate(out, "expires_at", r.expiresAt);
                              return out;
                          },
                          [](const ChangeScheduled& r) {
                              OrderedJson out = withState("scheduled");
                              BillingJson::putDate(out, "effective_at", r.effectiveAt);
                              BillingJson::put(out, "attempt_id", r.attemptId);
                              return out;
                          },
                          [](const ChangeApplied& r) {
                              OrderedJson out = withState("applied");
                              BillingJson::putDate(out, "effective_at", r.effectiveAt);
                              return out;
                          },
                          [](const ChangePreconditionRequired& r) {
                              OrderedJson out = withState("precondition_required");
                              BillingJson::put(out, "attempt_id", r.attemptId);
                              OrderedJson list = OrderedJson::array();
                              for (const ChangePrecondition& p : r.preconditions) {
                                  list.push_back(p.toJson());
                              }
                              out["preconditions"] = list;
                              return out;
                          },
                          [](const ChangeCheckout& r) {
                              OrderedJson out = withState("checkout");
                              BillingJson::put(out, "url", r.url);
                              return out;
                          },
                          [](const ChangeReleased&) { return withState("released"); },
                          [](const ChangeStoreManage& r) {
                              OrderedJson out = withState("store_manage");
                              out["manage"] = r.manage.toJson();
                              return out;
                          },
                          [](const ChangeResumed&) { return withState("resumed"); },
                          [](const ChangeUnrecognized& r) {
                              OrderedJson out = OrderedJson::object();
                              // The text goes back as it was read, so an unfamiliar state survives
                              // reading and writing, although the answer's other keys do not.
                              out["state"] = sstr(r.state);
                              return out;
                          },
                      },
                      result);
}

// Serializes the whole result and takes the state from it, which leaves the names in toJson alone.
// Each handler there sets "state", so the lookup finds it. For a payment answer the temporary
// object also holds the confirmation secret.
QString changeResultState(const ChangeResult& result) {
    return qstr(toJson(result).at("state").get<std::string>());
}

// The platform stays unnamed because no manage route is read here.
ChangeAttemptStatus ChangeAttemptStatus::fromJson(const Json& map, PlanChangePlatform) {
    return ChangeAttemptStatus{enumAt<ChangeAttemptState>(map, "state"), text(map, "hosted_invoice_url")};
}

OrderedJson ChangeAttemptStatus::toJson() const {
    OrderedJson out = OrderedJson::object();
    putEnum(out, "state", state);
    BillingJson::put(out, "hosted_invoice_url", hostedInvoiceUrl);
    return out;
}

} // namespace velquin
