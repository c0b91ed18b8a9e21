#pragma once

// What each plan card and number-plan row of the plan tab offers, decided
// from the group's change options, the current plan and, while two paid
// plans overlap, the overlapping plans. A prepaid wallet narrows it further
// (PlanChangePolicy). Everything here is a pure function.

#include "core/models/billing_catalogue.h"
#include "core/models/plan_change.h"
#include "core/models/subscriptions.h"
#include "features/billing/plan_tile_decision.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velquin {

class AppLocalizations;

// "PlanTileKind.upgradeNow"; the decision as "PlanTileDecision(...)" for logs.
QString planTileKindText(PlanTileKind kind);
QString planTileDecisionText(const PlanTileDecision& decision);

namespace PlanTiles {

// The tile of one plan id at one cadence while change options are loaded.
PlanTileDecision fromOptions(const ChangeOptions& options, BillingCadence cadence,
                             const PlanTileCurrent& current, const QString& planId,
                             PlanChangePlatform platform);

// Without change options: scheduled or managed elsewhere; none leaves the
// tile to the catalogue.
std::optional<PlanTileDecision> fallbackOverride(const PlanTileCurrent& current, bool isCurrentTile,
                                                 const QString& planId, PlanChangePlatform platform);

// A bundle tile while the subscription lists two or more overlapping plans.
std::optional<PlanTileDecision> whileOverlapping(const std::optional<PlanTileDecision>& decision,
                                                 BillingCadence cadence, const OverlappingPlan& overlap,
                                                 const QString& planId, PlanChangePlatform platform,
                                                 const std::optional<OverlappingPlan>& shown);

// Some yearly option gives an enabled decision.
bool yearlyOffered(const ChangeOptions& options, const PlanTileCurrent& current, PlanChangePlatform platform);

// A paid plan this device may not manage: on the web or in its store.
std::optional<PlanTileDecision> managedElsewhere(const PlanTileCurrent& current, PlanChangePlatform platform);

} // namespace PlanTiles

enum class PlanChangeRestriction { none, walletStripe, walletStripeLocked };

QString planChangeRestrictionText(PlanChangeRestriction restriction);

namespace PlanChangePolicy {

// Whether a prepaid wallet narrows the group's plan changes.
PlanChangeRestriction restrictionFor(const SubscriptionsData& data,
                                     const QString& group = QStringLiteral("bundle"),
                                     const QDateTime& now = QDateTime::currentDateTime());

// Whether the bundle may be chosen. rank: the current plan's sort order
// (0 outside the catalogue); cadence: "monthly" or "yearly".
bool allows(PlanChangeRestriction restriction, const QString& currentBillingPeriod, qint64 rank,
            const Bundle& bundle, const QString& chosenCadence);

// The sentence of a refused number-plan change; none when unrestricted.
std::optional<QString> phoneRentalExplanation(PlanChangeRestriction restriction, const AppLocalizations& t);

} // namespace PlanChangePolicy

} // namespace velquin
