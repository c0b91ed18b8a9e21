#pragma once

// The rules of the plan tab that need no window: the grid of plan cards, the
// credits figures, dates and dollar prices, the best-value pack, the plan
// names and feature lines, and what each plan card's button says and does.

#include "core/models/billing_catalogue.h"
#include "core/models/plan_change.h"
#include "core/models/subscriptions.h"
#include "features/billing/plan_tile_decision.h"
#include "features/billing/plan_tiles.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velquin {

class AppLocalizations;

namespace plan_tab {

inline constexpr int kCardMinWidth = 240;
inline constexpr int kCardGap = 12;

// ⌊(width + 12) / 252⌋, at least 1.
int plansPerRow(int width);
// Catalogue positions per row; the last row padded with -1.
std::vector<std::vector<int>> bundleGridRows(int plans, int width);

// None unless the text parses as an ISO date or date-time of 2000 or later;
// a date alone (10 characters) is that day in any time zone.
std::optional<QString> formatExpiresDate(const std::optional<QString>& text, const QString& tag);

// US dollars with the plain "$" and Latin digits in the locale's pattern
// ("en" when ICU lacks it); two decimals, none with wholeUnits.
QString formatUsd(double amount, const QString& tag, bool wholeUnits = false);

// The pack with strictly the most credits per dollar among the priced ones,
// the earlier on a tie; none with fewer than two priced packs.
std::optional<size_t> bestValuePack(const std::vector<CreditPack>& packs);
// Credits per dollar to the nearest integer; none for a pack without a price.
std::optional<qint64> creditsPerDollar(const CreditPack& pack);

struct CreditsFigures {
    bool hasWallet = false;
    qint64 monthlyLimit = 0;
    qint64 remaining = 0;
    qint64 topUp = 0;
    qint64 available = 0;
    bool operator==(const CreditsFigures&) const = default;
    static CreditsFigures of(const SubscriptionsData& data);
};

// The six known plan ids by their catalogue names, else the trimmed display
// name, else "Subscription".
QString localizedBundleName(const Bundle& plan, const AppLocalizations& t);
// The feature lines of a card, in their fixed order.
QStringList planFeatures(const Bundle& plan, bool yearlyView, bool hasWallet, const AppLocalizations& t);
// The largest "yearly_discount_percent" among plans with a monthly price.
qint64 largestYearlySaving(const std::vector<Bundle>& plans);

// What the account is on, as the cards compare against it.
struct PlanTabAccount {
    QString currentPlanId = QStringLiteral("free");
    QString billingPeriod = QStringLiteral("monthly");
    qint64 rank = 0;
    std::optional<ProfileSubscription> bundle;
    PlanChangeRestriction restriction = PlanChangeRestriction::none;
    static PlanTabAccount of(const SubscriptionsData& data, const std::vector<Bundle>& plans,
                             const QDateTime& now);
    bool hasPaidPlan() const;
};

struct CardButton {
    QString label;
    PlanCardAction action = PlanCardAction::unavailable;
    bool enabled = false;
    bool filled = false;
    // Managed elsewhere: plain centred text, no button.
    bool plainText = false;
    std::optional<QString> note;
    // The note comes from this reason code.
    std::optional<QString> reason;
    bool scheduled = false;
    bool operator==(const CardButton&) const = default;
};

// Without a tile decision: decided from the catalogue and the account.
CardButton catalogueButton(const Bundle& plan, const PlanTabAccount& account, bool yearlyView, bool hasIntro,
                           const AppLocalizations& t);
// With one: the decision's kind.
CardButton tileButton(const PlanTileDecision& decision, const AppLocalizations& t);
QString planTileLabel(const PlanTileDecision& decision, const AppLocalizations& t);
std::optional<QString> planTileNote(const PlanTileDecision& decision, const AppLocalizations& t);

// The sentence of a checkout's "status"; the fallback for any other.
QString planChangeOutcomeMessage(const AppLocalizations& t, const std::optional<QString>& status,
                                 const QString& fallback);

// The hosted billing banner over the plans, decided in this order: nothing
// without a plan; a scheduled change or a cancellation of a manageable
// Stripe plan; a note for a plan managed on another platform unless two or
// more overlapping plans are listed (their own notice speaks then).
enum class StripeBanner { none, scheduledChange, cancelled, managedElsewhere };
StripeBanner stripeBannerOf(const ProfileSubscription* bundle);
// True when the banner names the pending plan, so no pending-change card
// repeats it.
bool stripeBannerShowsPendingChange(const ProfileSubscription& subscription);
// The six catalogue plans by their names; any other id as it is.
QString humanPlanLabel(const QString& planId, const AppLocalizations& t);

} // namespace plan_tab

} // namespace velquin
