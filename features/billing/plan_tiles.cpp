/*
 * Turns a group's change options and the current subscription into what each plan tile shows and
 * may start. For one tile, fromOptions settles the current and the scheduled plan first, then lets
 * optionFor pick the best scored option and decide translate that option into a tile kind, with
 * managedElsewhere as the fallback. fallbackOverride and whileOverlapping produce or adjust a
 * decision for tiles without options and for overlapping plans. The policy functions at the end
 * work apart from the options, on the subscription data alone. Nothing here keeps state: the
 * results depend on the arguments only.
 */
#include "features/billing/plan_tiles.h"

#include "l10n/app_localizations.h"

#include <array>

namespace velquin {

// The row count is written out, so a new tile kind needs both a row here and a larger number. A
// specialization has to be declared before the first use that would instantiate the template,
// which is why these tables stand above the functions.
template <> struct BillingEnum<PlanTileKind> {
    static constexpr const char* name = "PlanTileKind";
    static constexpr std::array<WireMember<PlanTileKind>, 9> members{{
        {PlanTileKind::current, "current", "current"},
        {PlanTileKind::scheduled, "scheduled", "scheduled"},
        {PlanTileKind::upgradeNow, "upgrade_now", "upgradeNow"},
        {PlanTileKind::switchAtRenewal, "switch_at_renewal", "switchAtRenewal"},
        {PlanTileKind::switchNow, "switch_now", "switchNow"},
        {PlanTileKind::cancel, "cancel", "cancel"},
        {PlanTileKind::managedInStore, "managed_in_store", "managedInStore"},
        {PlanTileKind::managedOnWeb, "managed_on_web", "managedOnWeb"},
        {PlanTileKind::unavailable, "unavailable", "unavailable"},
    }};
};

template <> struct BillingEnum<PlanChangeRestriction> {
    static constexpr const char* name = "PlanChangeRestriction";
    static constexpr std::array<WireMember<PlanChangeRestriction>, 3> members{{
        {PlanChangeRestriction::none, "none", "none"},
        {PlanChangeRestriction::walletStripe, "wallet_stripe", "walletStripe"},
        {PlanChangeRestriction::walletStripeLocked, "wallet_stripe_locked", "walletStripeLocked"},
    }};
};

namespace {

// Reason codes set here rather than taken from an option; like the others they are worded by
// planChangeReasonMessage.
const QString kOverlapping = QStringLiteral("overlapping_plans");
const QString kOneAtATime = QStringLiteral("one_change_at_a_time");

// The provider the platform buys through; the hosted one on the web.
BillingProvider preferredProvider(PlanChangePlatform) {
    return BillingProvider::stripe;
}

// A missing id becomes an empty string, so it equals another missing or empty id. Callers for whom
// that would be a false match test for it themselves.
QString lowerId(const std::optional<QString>& id) {
    return id.value_or(QString()).toLower();
}

PlanTileDecision unavailable(std::optional<QString> reason = std::nullopt) {
    PlanTileDecision d;
    d.kind = PlanTileKind::unavailable;
    d.reason = std::move(reason);
    return d;
}

PlanTileDecision withOption(PlanTileKind kind, const ChangeOption& option, PreviewMode mode) {
    PlanTileDecision d;
    d.kind = kind;
    d.option = option;
    d.mode = mode;
    return d;
}

// Only an explicit false rules the purchase out.
bool purchasable(const ChangeOption& option) {
    return option.purchasableHere != false;
}

// Translates one option by its effective action. An empty result means that the option itself
// gives the tile nothing to show, and fromOptions then falls back to where the plan is managed;
// that differs from an unavailable decision, which is final there.
std::optional<PlanTileDecision> decide(const ChangeOption& option, const PlanTileCurrent& current) {
    switch (option.effectiveAction()) {
    case ChangeAction::upgradeNow:
        return withOption(PlanTileKind::upgradeNow, option, PreviewMode::now);
    case ChangeAction::schedule:
        if (!purchasable(option)) {
            return unavailable(option.reason);
        }
        return withOption(PlanTileKind::switchAtRenewal, option, PreviewMode::atRenewal);
    case ChangeAction::storePurchase:
        if (!purchasable(option)) {
            return unavailable(option.reason);
        }
        // The timing alone separates the two outcomes: a purchase that takes effect at the period
        // end is a switch at renewal with the matching preview, any other an upgrade now.
        if (option.timing == ChangeTiming::periodEnd) {
            return withOption(PlanTileKind::switchAtRenewal, option, PreviewMode::atRenewal);
        }
        return withOption(PlanTileKind::upgradeNow, option, PreviewMode::now);
    case ChangeAction::cancel:
        // Cancelling is offered only for a plan billed through Stripe; for another provider, or
        // none, the caller's fallback decides.
        if (current.provider == BillingProvider::stripe) {
            return withOption(PlanTileKind::cancel, option, PreviewMode::atRenewal);
        }
        return std::nullopt;
    case ChangeAction::storeManage: {
        // The option's own provider wins over the current one. When neither is known, or it is
        // Stripe, there is no store to point to.
        const std::optional<BillingProvider> provider =
            option.target.provider ? option.target.provider : current.provider;
        if (!provider || *provider == BillingProvider::stripe) {
            return std::nullopt;
        }
        PlanTileDecision d;
        d.kind = PlanTileKind::managedInStore;
        d.store = provider;
        return d;
    }
    case ChangeAction::switchProvider:
        if (!purchasable(option)) {
            return unavailable(option.reason);
        }
        if (option.timing == ChangeTiming::periodEnd) {
            return withOption(PlanTileKind::switchAtRenewal, option, PreviewMode::atRenewal);
        }
        return withOption(PlanTileKind::switchNow, option, PreviewMode::now);
    case ChangeAction::unavailable:
        break;
    }
    // Left empty on purpose of the fallback: managedElsewhere can tell web from store, which this
    // reason cannot.
    if (option.reason == QLatin1String("managed_on_other_platform")) {
        return std::nullopt;
    }
    // An unavailable option can still offer a change at the period end. The decision is then
    // enabled and carries a reason as well, so a set reason does not by itself mean that the tile
    // is blocked.
    if (option.alternative && option.alternative->timing == ChangeTiming::periodEnd) {
        PlanTileDecision d = withOption(PlanTileKind::switchAtRenewal, option, PreviewMode::atRenewal);
        d.reason = option.reason;
        return d;
    }
    return unavailable(option.reason);
}

// Ranks options for the same plan. What the tile could do weighs most: 2 for a change it can
// start, 1 for a note such as managed in store, 0 for nothing. The provider points add up to 3 at
// most, less than one such step of 4. An enabled Stripe option under a Google plan scores 8 + 2 =
// 10, a managed Google one 4 + 1 = 5, and an unavailable Stripe one 2.
int score(const ChangeOption& option, const PlanTileCurrent& current, PlanChangePlatform platform) {
    const std::optional<PlanTileDecision> d = decide(option, current);
    const int a = !d || d->kind == PlanTileKind::unavailable ? 0 : d->enabled() ? 2 : 1;
    const int p = option.target.provider == preferredProvider(platform) ? 1 : 0;
    // The first test keeps two missing providers from counting as a match.
    const int c = option.target.provider && option.target.provider == current.provider ? 1 : 0;
    return 4 * a + 2 * p + c;
}

const ChangeOption* best(const std::vector<const ChangeOption*>& list, const PlanTileCurrent& current,
                         PlanChangePlatform platform) {
    const ChangeOption* chosen = nullptr;
    // Starting below zero lets an option with score 0 be chosen, so null comes back only for an
    // empty list. The strict comparison keeps the first of equal options.
    int top = -1;
    for (const ChangeOption* option : list) {
        const int s = score(*option, current, platform);
        if (s > top) {
            top = s;
            chosen = option;
        }
    }
    return chosen;
}

// The option for a lower-case plan id: one at the cadence, else one without a cadence.
const ChangeOption* optionFor(const ChangeOptions& options, const QString& id, BillingCadence cadence,
                              const PlanTileCurrent& current, PlanChangePlatform platform) {
    // Both lists point into options.options, as does the result, so the options must outlive its
    // use.
    std::vector<const ChangeOption*> exact;
    std::vector<const ChangeOption*> loose;
    for (const ChangeOption& option : options.options) {
        if (lowerId(option.target.planId) != id) {
            continue;
        }
        // The free plan has no cadence to match, so its options always count as exact. For a
        // yearly tile, a yearly option is exact, one without a cadence is loose and a monthly one
        // is dropped.
        if (id == QLatin1String("free") || option.target.cadence == cadence) {
            exact.push_back(&option);
        } else if (!option.target.cadence) {
            loose.push_back(&option);
        }
    }
    // Any exact option beats the loose ones, even when it is unavailable and a loose one could
    // start a change.
    if (const ChangeOption* found = best(exact, current, platform)) {
        return found;
    }
    return best(loose, current, platform);
}

// Asks whether the tile for this plan and cadence could start a change, by the same choice of
// option as fromOptions. The id must already be in lower case.
bool offered(const ChangeOptions& options, const QString& id, BillingCadence cadence,
             const PlanTileCurrent& current, PlanChangePlatform platform) {
    const ChangeOption* option = optionFor(options, id, cadence, current, platform);
    if (!option) {
        return false;
    }
    const std::optional<PlanTileDecision> d = decide(*option, current);
    return d && d->enabled();
}

QString orNull(const std::optional<QString>& text) {
    return text ? *text : QStringLiteral("null");
}

} // namespace

QString planTileKindText(PlanTileKind kind) {
    return toString(kind);
}

// The option is not part of the text, so two unequal decisions can read the same. All values go
// into one arg() call, which keeps a percent sequence inside a reason from being taken for a
// placeholder.
QString planTileDecisionText(const PlanTileDecision& d) {
    return QStringLiteral("PlanTileDecision(%1, mode: %2, reason: %3, store: %4, note: %5)")
        .arg(planTileKindText(d.kind), d.mode ? wireName(*d.mode) : QStringLiteral("null"), orNull(d.reason),
             d.store ? wireName(*d.store) : QStringLiteral("null"),
             d.note ? planTileKindText(*d.note) : QStringLiteral("null"));
}

QString planChangeRestrictionText(PlanChangeRestriction restriction) {
    return toString(restriction);
}

namespace PlanTiles {

// Answers only for a paid plan with a known provider that is explicitly marked as not manageable.
// Stripe leads to the web, any other provider to its store.
std::optional<PlanTileDecision> managedElsewhere(const PlanTileCurrent& current, PlanChangePlatform) {
    if (current.isFree() || current.manageable != false || !current.provider) {
        return std::nullopt;
    }
    PlanTileDecision d;
    d.kind = *current.provider == BillingProvider::stripe ? PlanTileKind::managedOnWeb
                                                          : PlanTileKind::managedInStore;
    d.store = current.provider;
    return d;
}

PlanTileDecision fromOptions(const ChangeOptions& options, BillingCadence cadence,
                             const PlanTileCurrent& current, const QString& planId,
                             PlanChangePlatform platform) {
    const QString id = planId.toLower();
    const bool free = id == QLatin1String("free");
    const std::optional<PlanTileDecision> elsewhere = managedElsewhere(current, platform);

    // The current plan is compared as it stands with a lowered id, so it must be in lower case
    // already. A current plan without a cadence matches the tile at either cadence; with pro
    // monthly, the pro yearly tile is not current and goes on to the options.
    if (id == current.planId && (free || !current.cadence || *current.cadence == cadence)) {
        PlanTileDecision d;
        d.kind = PlanTileKind::current;
        // The tile stays current; where the plan is managed is only added as a note.
        if (elsewhere) {
            d.store = elsewhere->store;
            d.note = elsewhere->kind;
        }
        return d;
    }
    // Comes before the options, so a change already scheduled for this tile hides whatever they
    // would offer for it.
    if (current.pendingTarget && lowerId(current.pendingTarget->planId) == id &&
        (free || !current.pendingTarget->cadence || *current.pendingTarget->cadence == cadence)) {
        PlanTileDecision d;
        d.kind = PlanTileKind::scheduled;
        return d;
    }
    const ChangeOption* option = optionFor(options, id, cadence, current, platform);
    // Without an option there is no reason to pass on either, so the tile is unavailable without
    // one.
    if (!option) {
        return elsewhere ? *elsewhere : unavailable();
    }
    std::optional<PlanTileDecision> decided = decide(*option, current);
    // The option gave nothing to show; its reason is used only when the plan is not managed
    // elsewhere.
    if (!decided) {
        decided = elsewhere ? *elsewhere : unavailable(option->reason);
    }
    if (decided->kind != PlanTileKind::unavailable) {
        return *decided;
    }
    // A store lets one change run at a time: a cadence change of the current
    // plan or of this one would be refused for a different reason.
    if (decided->reason == QLatin1String("plan_change_unavailable") &&
        current.provider == BillingProvider::google && id != current.planId && current.cadence &&
        *current.cadence != cadence &&
        (offered(options, id, *current.cadence, current, platform) ||
         offered(options, current.planId, cadence, current, platform))) {
        // Example: the current plan is basic monthly through Google and the tile is pro yearly.
        // That changes plan and cadence together; if pro monthly or basic yearly can be started
        // alone, this reason says that the two must go one after the other.
        return unavailable(kOneAtATime);
    }
    return *decided;
}

std::optional<PlanTileDecision> fallbackOverride(const PlanTileCurrent& current, bool isCurrentTile,
                                                 const QString& planId, PlanChangePlatform platform) {
    if (current.isFree() || isCurrentTile) {
        return std::nullopt;
    }
    const QString pending = current.pendingTarget ? lowerId(current.pendingTarget->planId) : QString();
    // The emptiness test keeps a pending change without a plan id from matching an empty id.
    // Unlike in fromOptions, the plan alone decides here and the cadence is not compared.
    if (!pending.isEmpty() && pending == planId.toLower()) {
        PlanTileDecision d;
        d.kind = PlanTileKind::scheduled;
        return d;
    }
    return managedElsewhere(current, platform);
}

// Narrows a tile's decision while two plans overlap. The order of the checks matters: the plan
// shown as current comes first, so its tile stays current even when it is the overlapping plan
// too.
std::optional<PlanTileDecision> whileOverlapping(const std::optional<PlanTileDecision>& decision,
                                                 BillingCadence cadence, const OverlappingPlan& overlap,
                                                 const QString& planId, PlanChangePlatform platform,
                                                 const std::optional<OverlappingPlan>& shown) {
    const QString id = planId.toLower();
    if (shown && lowerId(shown->planId) == id && (!shown->cadence || *shown->cadence == cadence)) {
        PlanTileDecision d;
        d.kind = PlanTileKind::current;
        return d;
    }
    if (lowerId(overlap.planId) == id && (!overlap.cadence || *overlap.cadence == cadence)) {
        return unavailable(kOverlapping);
    }
    // With no decision to narrow, an overlap billed through Stripe leaves the tile to the caller,
    // and any other overlap blocks it.
    if (!decision) {
        if (overlap.provider == preferredProvider(platform)) {
            return std::nullopt;
        }
        return unavailable(kOverlapping);
    }
    if (decision->kind == PlanTileKind::scheduled) {
        return decision;
    }
    if (decision->kind == PlanTileKind::unavailable) {
        // A specific reason says more than the overlap does and is kept. A missing one, or a
        // change in progress, is replaced.
        if (decision->reason && *decision->reason != QLatin1String("plan_change_in_progress")) {
            return decision;
        }
        return unavailable(kOverlapping);
    }
    const std::optional<BillingProvider> target =
        decision->option ? decision->option->target.provider : std::optional<BillingProvider>();
    // A change may go ahead only with the provider of the overlapping plan, or when its option
    // names none: with an overlap at Google, an upgrade through Stripe is blocked. Kinds that
    // start nothing, such as managed in store, also end in the block below.
    if (decision->enabled() && (!target || target == overlap.provider)) {
        return decision;
    }
    return unavailable(kOverlapping);
}

// True as soon as one option that names the yearly cadence could start a change; options without a
// cadence do not count.
bool yearlyOffered(const ChangeOptions& options, const PlanTileCurrent& current, PlanChangePlatform) {
    for (const ChangeOption& option : options.options) {
        if (option.target.cadence != BillingCadence::yearly) {
            continue;
        }
        const std::optional<PlanTileDecision> d = decide(option, current);
        if (d && d->enabled()) {
            return true;
        }
    }
    return false;
}

} // namespace PlanTiles

namespace PlanChangePolicy {

// Restricts only a paid Stripe plan of an account with the billing wallet that has not expired;
// whatever falls outside that gets no restriction.
PlanChangeRestriction restrictionFor(const SubscriptionsData& data, const QString& group,
                                     const QDateTime& now) {
    const ProfileSubscription* s = data.subscription(group);
    if (!s) {
        return PlanChangeRestriction::none;
    }
    const QString plan = s->planId.toLower();
    if (plan.isEmpty() || plan == QLatin1String("free") || !data.billingWallet ||
        s->platform != QLatin1String("stripe") || s->status == QLatin1String("expired")) {
        return PlanChangeRestriction::none;
    }
    // A cancelled plan still restricts until its entitlement runs out at the given time, so the
    // status check below sees it as well.
    if (s->isCancelled() && !s->isEntitledAt(now)) {
        return PlanChangeRestriction::none;
    }
    // An active plan without a pending change leaves some choices open; every other remaining
    // state locks them all.
    if (s->status == QLatin1String("active") && !s->hasPendingChange()) {
        return PlanChangeRestriction::walletStripe;
    }
    return PlanChangeRestriction::walletStripeLocked;
}

bool allows(PlanChangeRestriction restriction, const QString& currentBillingPeriod, qint64 rank,
            const Bundle& bundle, const QString& chosenCadence) {
    switch (restriction) {
    case PlanChangeRestriction::none:
        return true;
    case PlanChangeRestriction::walletStripe:
        // Bundles with a monthly price of 0 are allowed at any cadence. Others need a sort order
        // below the rank and an unchanged cadence: with rank 3, a bundle at 2 passes for the same
        // billing period, while one at 3 does not.
        return bundle.monthlyPrice == 0 || (bundle.sortOrder < rank && chosenCadence == currentBillingPeriod);
    case PlanChangeRestriction::walletStripeLocked:
        return false;
    }
    // Reached only by a value outside the enumerators, which is refused.
    return false;
}

// Both restricted states share one sentence; an empty result means there is nothing to explain.
std::optional<QString> phoneRentalExplanation(PlanChangeRestriction restriction, const AppLocalizations& t) {
    if (restriction == PlanChangeRestriction::none) {
        return std::nullopt;
    }
    return t.planChangePhoneRentalNotYet();
}

} // namespace PlanChangePolicy

} // namespace velquin
