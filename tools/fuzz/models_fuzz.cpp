// Every model reader on whatever the one parse of outside JSON gives. A reader
// may refuse a record (it throws); it must not crash, leak or misbehave.
#include "core/models/auth_token_response.h"
#include "core/models/basic_profile.h"
#include "core/models/billing_catalogue.h"
#include "core/models/billing_reservation.h"
#include "core/models/call_budget.h"
#include "core/models/call_quote.h"
#include "core/models/job_budget.h"
#include "core/models/number_order.h"
#include "core/models/number_release.h"
#include "core/models/profile_json.h"
#include "core/models/receptionist_call_result.h"
#include "core/models/registered_numbers.h"
#include "core/models/regulatory_submission.h"
#include "core/models/service_availability.h"
#include "core/models/subscriptions.h"
#include "core/models/transcript_tool_activity.h"
#include "core/utils/json.h"
#include "core/utils/uuid.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

using namespace velquin;

namespace {

// Turns an exception from make into an empty optional and a line on stderr. A target that cannot
// be built then switches off only the readers that need it, instead of ending the process while
// the static Targets is being initialised.
template <typename T> std::optional<T> made(const char* what, const std::function<T()>& make) {
    try {
        return make();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s cannot be made: %s\n", what, e.what());
        return std::nullopt;
    }
}

// The fixed requests that some readers need beside the body. Members are initialised in
// declaration order, and base has to stay first because the order and regulatory initialisers read
// it through this.
struct Targets {
    const QString base = QStringLiteral("http://127.0.0.1:8787/api/v1");
    std::optional<CallQuoteTarget> quote =
        made<CallQuoteTarget>("call quote target", [] { return CallQuoteTarget::aiLine(); });
    // The id is made once, with the static Targets, so every input of one process is read against
    // the same reservation.
    std::optional<BillingReservationTarget> reservation = made<BillingReservationTarget>(
        "reservation target", [] { return BillingReservationTarget(5, uuidV7(), QStringLiteral("s1")); });
    std::optional<JobBudgetTarget> job = made<JobBudgetTarget>(
        "job budget target", [] { return JobBudgetTarget(QStringLiteral("job1"), QStringLiteral("t2")); });
    std::optional<NumberReleaseTarget> release = made<NumberReleaseTarget>("release target", [] {
        return NumberReleaseTarget(QStringLiteral("+4915123"), QStringLiteral("p1"));
    });
    // The lambda runs at once, inside made, while the object is still under construction; it may
    // therefore use only members declared above it.
    std::optional<NumberOrderRequest> order = made<NumberOrderRequest>("number order request", [this] {
        return NumberOrderRequest(base, 1700000000000, QStringLiteral("+4915123456789"), uuidV7(),
                                  QStringLiteral("user1"));
    });
    std::optional<RegulatoryRequest> regulatory = made<RegulatoryRequest>("regulatory request", [this] {
        return RegulatoryRequest(base, QStringLiteral("DE"), 1700000000000, QString(64, QLatin1Char('a')),
                                 uuidV7(), QStringLiteral("user1"));
    });
    std::optional<ReceptionistResultTarget> receptionist = made<ReceptionistResultTarget>(
        "receptionist target", [] { return ReceptionistResultTarget::preview(QStringLiteral("req1")); });
};

// Swallows whatever derives from std::exception and drops the result. Each reader gets its own
// call, because a refusal leaves the lambda at that point and skips the rest of it.
template <typename F> void attempt(F&& read) {
    try {
        read();
    } catch (const std::exception&) {
        // A refused record.
    }
}

} // namespace

// Parses the input once and hands the same const body to each reader in turn. Results are not
// compared with anything, so a finding here is a crash, a sanitizer report or an exception that
// escapes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and kept for the later ones, so a failed target is reported once
    // and stays empty for the whole run.
    static const Targets targets;
    const Json body = wire::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (body.is_discarded()) {
        return 0;
    }
    attempt([&] { AuthTokenResponse::fromJson(body); });
    attempt([&] { MFARequiredResponse::fromJson(body); });
    attempt([&] { DeviceChallengeResponse::fromJson(body); });
    attempt([&] { CallBudget::fromJson(body); });
    attempt([&] { JobBudgetHint::fromJson(body); });
    attempt([&] { BillingWallet::fromJson(body); });
    // The two questions are asked only of a profile that fromJson accepted; after a refusal they
    // are skipped.
    attempt([&] {
        const BasicProfile profile = BasicProfile::fromJson(body);
        (void)profile.hasMandatoryConsents();
        (void)profile.hasRespondedToFirstRunOutcomes();
    });
    attempt([&] {
        const RegisteredNumbersData numbers = RegisteredNumbersData::fromJson(body);
        (void)numbers.remainingOutboundSlots();
        (void)numbers.remainingDIDSlots();
        (void)numbers.attemptLimitedThisMonth();
        for (const ProfileRegisteredNumber& n : numbers.registeredNumbers) {
            (void)n.isPrepaidCallerBlocked();
        }
    });
    attempt([&] {
        // The answer's writers too: whatever is read must write and read back.
        const SubscriptionsData plans = SubscriptionsData::fromJson(body);
        // Each subscription is written, dumped, parsed and read again. The copy is not compared
        // with the original, and an exception at any of these steps ends the loop for the
        // remaining subscriptions too.
        for (const auto& [group, subscription] : plans.subscriptions) {
            (void)ProfileSubscription::fromJson(Json::parse(subscription.toJson().dump()));
            (void)subscription.highestCoveringPlan([](const OverlappingPlan&) { return true; });
            (void)subscription.pendingEffectiveAt();
        }
    });
    // No attempt surrounds this loop or the wallet reader after it. An exception from either
    // leaves the entry point and ends the run, so these readers are held to a stricter rule than
    // the ones that may refuse.
    for (const Json& entry : profileJsonMapList(body)) {
        (void)Bundle::fromJson(entry).aiMinutes();
        (void)CreditPack::fromJson(entry);
        (void)CreditRate::fromJson(entry).cost();
        (void)ProfileSubscription::fromJson(entry).toJson();
    }
    (void)ServiceAvailability::fromWalletJson(body);
    attempt([&] { ReceptionistResultSnapshot::fromJson(body, QStringLiteral("completed")); });
    attempt([&] { TranscriptToolActivity::fromJson(body, false, 2); });
    // The first merge starts from no list, the second feeds the same body into its result, so the
    // same entries meet a list already made from them. The timeline is built from the first
    // merge's list, or from an empty one if that is null.
    attempt([&] {
        const auto list = TranscriptToolActivity::merge(nullptr, body, 1);
        TranscriptToolActivity::merge(list, body, 2);
        buildTranscriptTimeline(wire::valueAt(body, "lines"),
                                list ? *list : std::vector<TranscriptToolActivity>{});
    });
    // Each target is tested before it is dereferenced, since it is empty when its construction
    // failed.
    if (targets.quote) {
        // The flag follows the body's element count, so inputs reach both settings: an object with
        // two members gives true, one with three gives false.
        attempt([&] { CallQuote::fromJson(body, *targets.quote, body.size() % 2 == 0); });
    }
    if (targets.reservation) {
        attempt([&] { BillingReservationStatus::fromJson(body, *targets.reservation); });
    }
    if (targets.job) {
        attempt([&] { JobBudgetStatus::fromJson(body, *targets.job); });
    }
    if (targets.release) {
        // Two separate attempts, so a body that the first reader refuses still reaches the
        // schedule reader.
        attempt([&] { NumberRelease::fromJson(body, *targets.release); });
        attempt([&] { NumberReleaseSchedule::fromJson(body, *targets.release); });
    }
    if (targets.order) {
        attempt([&] { NumberOrderResult::fromJson(body, *targets.order); });
    }
    if (targets.regulatory) {
        attempt([&] { RegulatoryResult::fromJson(body, *targets.regulatory); });
    }
    if (targets.receptionist) {
        attempt([&] { ReceptionistCallResult::fromJson(body, *targets.receptionist, 200); });
    }
    return 0;
}
