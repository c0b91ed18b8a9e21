/*
 * Turns billing data into what the plan tab shows: grid rows, price and date text, credits
 * figures, feature lines, and the label, action and state of a plan card's button. On the
 * catalogue road PlanTabAccount::of comes first: it condenses the subscriptions into a plan id, a
 * period, a rank and a restriction, and catalogueButton compares a plan with them. tileButton
 * takes a ready decision instead and translates its kind. Apart from constant tables, the only
 * thing kept between calls is formatUsd's per-thread cache of ICU formatters.
 */
#include "features/profile/plan_tab_rules.h"

#include "core/i18n/formats.h"
#include "core/utils/iso_date_time.h"
#include "features/billing/billing_outcomes.h"
#include "l10n/app_localizations.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numfmt.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

namespace velquin::plan_tab {

namespace {

// Both libraries store UTF-16, so the buffer is read in place with a length in code units. The
// QString constructor copies it, so the ICU string may die afterwards.
QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// ICU names locales with underscores, so "pt-BR" is looked up as "pt_BR". An unknown tag such as
// "xx" gives "en".
QString numberLocale(const QString& tag) {
    QString name = tag;
    name.replace(u'-', u'_');
    return icuHasLocale(name) ? name : QStringLiteral("en");
}

// Whatever is not "yearly" in some letter case, the empty string included, counts as monthly.
bool isYearly(const QString& cadence) {
    return cadence.compare(QLatin1String("yearly"), Qt::CaseInsensitive) == 0;
}

} // namespace

// n cards need only n - 1 gaps, so one gap is added to the width before dividing: 492 gives 504 /
// 252 = 2, while 491 gives 503 / 252 = 1.
int plansPerRow(int width) {
    return std::max(1, (width + kCardGap) / (kCardMinWidth + kCardGap));
}

std::vector<std::vector<int>> bundleGridRows(int plans, int width) {
    std::vector<std::vector<int>> rows;
    if (plans <= 0) {
        return rows;
    }
    // Up to four plans may share one row; from five on a row holds three at most. A narrow width
    // lowers either limit.
    const int columns = std::max(1, std::min(plans <= 4 ? plans : 3, plansPerRow(width)));
    const int rowCount = (plans + columns - 1) / columns;
    // Spreads the plans evenly over the rows instead of filling the first ones. Four plans at
    // width 800 fit three to a row, which makes two rows, and then 4 / 2 = 2 cells each, not 3 +
    // 1.
    const int cells = (plans + rowCount - 1) / rowCount;
    for (int r = 0; r < rowCount; ++r) {
        std::vector<int> row;
        for (int c = 0; c < cells; ++c) {
            // Positions past the last plan become -1, so the rows keep equal length and the cards
            // stay in their columns.
            const int index = r * cells + c;
            row.push_back(index < plans ? index : -1);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<QString> formatExpiresDate(const std::optional<QString>& text, const QString& tag) {
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(*text);
    if (!parsed) {
        return std::nullopt;
    }
    // Ten characters mean a date without a time. It is read as a calendar day and placed at local
    // noon, so no zone conversion can move it to a neighbouring day.
    if (text->size() == 10) {
        const QDate day = QDate::fromString(*text, Qt::ISODate);
        if (!day.isValid() || day.year() < 2000) {
            return std::nullopt;
        }
        return formatShortDateWithYear(QDateTime(day, QTime(12, 0)), tag);
    }
    const QDateTime local = parsed->instant.toDateTime().toLocalTime();
    // The year is tested on the instant before its conversion to local time; the text shown uses
    // the local value.
    if (parsed->instant.toDateTime().date().year() < 2000) {
        return std::nullopt;
    }
    return formatShortDateWithYear(local, tag);
}

QString formatUsd(double amount, const QString& tag, bool wholeUnits) {
    // Latin digits everywhere: prices are compared with receipts and the web.
    const QByteArray locale = (numberLocale(tag) + QStringLiteral("@numbers=latn")).toLatin1();
    // Building a formatter is costly, so one is kept per locale. The cache belongs to the thread
    // because a formatter is changed on each use below, and this way no lock is needed.
    thread_local QHash<QByteArray, std::shared_ptr<icu::NumberFormat>> formats;
    std::shared_ptr<icu::NumberFormat>& format = formats[locale];
    UErrorCode status = U_ZERO_ERROR;
    if (!format) {
        format.reset(icu::NumberFormat::createCurrencyInstance(icu::Locale(locale.constData()), status));
        if (U_FAILURE(status) || !format) {
            // The entry was created empty by the lookup above. Removing it ends the life of what
            // the reference points to, so format must not be touched after this line; the next
            // call tries again.
            formats.remove(locale);
            return QStringLiteral("$") + QString::number(amount, 'f', wholeUnits ? 0 : 2);
        }
        // Creation may leave a warning code that U_FAILURE does not treat as a failure; it is
        // cleared before the status is used again.
        status = U_ZERO_ERROR;
        format->setCurrency(u"USD", status);
        // The plain "$", never "US$".
        if (auto* decimal = dynamic_cast<icu::DecimalFormat*>(format.get())) {
            // The getter gives a const pointer, so the symbols are copied, changed and set back.
            // This comes after setCurrency, which chooses a symbol of its own for the locale.
            icu::DecimalFormatSymbols symbols(*decimal->getDecimalFormatSymbols());
            symbols.setSymbol(icu::DecimalFormatSymbols::kCurrencySymbol, icu::UnicodeString(u"$"));
            decimal->setDecimalFormatSymbols(symbols);
        }
    }
    // Set on every call, not just at creation: the cached formatter serves both whole and
    // two-decimal prices and would otherwise keep the digits of the previous call.
    const int digits = wholeUnits ? 0 : 2;
    format->setMinimumFractionDigits(digits);
    format->setMaximumFractionDigits(digits);
    icu::UnicodeString out;
    format->format(amount, out);
    return fromIcu(out);
}

std::optional<size_t> bestValuePack(const std::vector<CreditPack>& packs) {
    // Holds indices into packs, so the result still points into the caller's full list. Leaving
    // out packs without a positive price also keeps perDollar from dividing by zero.
    std::vector<size_t> priced;
    for (size_t i = 0; i < packs.size(); ++i) {
        if (packs[i].price > 0) {
            priced.push_back(i);
        }
    }
    if (priced.size() < 2) {
        return std::nullopt;
    }
    size_t best = priced.front();
    auto perDollar = [&](size_t i) { return static_cast<double>(packs[i].creditAmount) / packs[i].price; };
    for (size_t i : priced) {
        // The strict comparison keeps the earlier pack on a tie: rates of 100, 110 and 110 give
        // index 1.
        if (perDollar(i) > perDollar(best)) {
            best = i;
        }
    }
    return best;
}

std::optional<qint64> creditsPerDollar(const CreditPack& pack) {
    // Written as a negation so that a NaN price is turned away together with zero and negative
    // ones.
    if (!(pack.price > 0)) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::round(static_cast<double>(pack.creditAmount) / pack.price));
}

// A wallet decides the available figure alone; without one it is the rest of the monthly allowance
// plus the top-up. Limit 1000, used 250 and top-up 40 give 790.
CreditsFigures CreditsFigures::of(const SubscriptionsData& data) {
    CreditsFigures f;
    f.hasWallet = data.billingWallet.has_value();
    if (const auto bundle = data.entitled(QStringLiteral("bundle"))) {
        // A negative limit becomes 0 first, because std::clamp needs its lower bound not to exceed
        // the upper one. Use beyond the limit, such as 1200 of 1000, then leaves 0 remaining.
        f.monthlyLimit = std::max<qint64>(0, bundle->monthlyCreditsLimit);
        f.remaining = std::clamp<qint64>(f.monthlyLimit - bundle->monthlyCreditsUsed, 0, f.monthlyLimit);
    }
    f.topUp = data.topupCreditsBalance;
    f.available = f.hasWallet ? data.billingWallet->availableCredits : f.remaining + f.topUp;
    return f;
}

// The id is trimmed and lowercased before the comparison, so "PRO_MAX" is still recognised and the
// display name is then ignored.
QString localizedBundleName(const Bundle& plan, const AppLocalizations& t) {
    const QString id = plan.id.trimmed().toLower();
    if (id == QLatin1String("free") || id == QLatin1String("starter") || id == QLatin1String("plus") ||
        id == QLatin1String("pro") || id == QLatin1String("pro_max") || id == QLatin1String("ultra")) {
        return planDisplayName(t, id);
    }
    const QString name = plan.displayName.trimmed();
    return name.isEmpty() ? t.profileBundleSubscription() : name;
}

// Minute lines and the rental line appear only for values above zero, while the credits, phone and
// device lines are added even for zero. A line's index therefore depends on the plan.
QStringList planFeatures(const Bundle& plan, bool yearlyView, bool hasWallet, const AppLocalizations& t) {
    QStringList lines;
    if (const qint64 minutes = plan.aiMinutes(); minutes > 0) {
        lines << t.profileBundleAiMinutes(minutes);
    }
    if (const qint64 minutes = plan.recordingMinutes(); minutes > 0) {
        lines << t.profileBundleRecordingMinutes(minutes);
    }
    // The yearly view shows its own monthly credits only when the plan sets at least 1; otherwise
    // the ordinary limit stands in.
    lines << t.profileBundleMonthlyCredits(yearlyView && plan.yearlyMonthlyCreditsLimit >= 1
                                               ? plan.yearlyMonthlyCreditsLimit
                                               : plan.monthlyCreditsLimit);
    lines << t.profileBundlePhoneNumbers(plan.phoneLimit);
    if (plan.didLineLimit > 0) {
        lines << t.profilePhoneRentalPlanTitle(plan.didLineLimit);
    }
    lines << t.profileBundleDevices(plan.deviceLimit);
    if (hasWallet || plan.aiChatEnabled) {
        lines << t.developerScopeAiChatShort();
    }
    return lines;
}

// Returns 0 when no plan qualifies, so 0 means there is no saving to announce.
qint64 largestYearlySaving(const std::vector<Bundle>& plans) {
    qint64 best = 0;
    for (const Bundle& b : plans) {
        if (b.monthlyPrice != 0 && b.yearlyDiscountPercent > 0) {
            best = std::max(best, b.yearlyDiscountPercent);
        }
    }
    return best;
}

// The same now goes into the entitlement, the plan id and the restriction, so the three describe
// one moment. Without an entitled bundle the period stays "monthly" and the rank 0.
PlanTabAccount PlanTabAccount::of(const SubscriptionsData& data, const std::vector<Bundle>& plans,
                                  const QDateTime& now) {
    PlanTabAccount a;
    a.bundle = data.entitled(QStringLiteral("bundle"), now);
    a.currentPlanId = data.currentPlanId(now);
    if (a.bundle) {
        a.billingPeriod =
            a.bundle->billingPeriod.isEmpty() ? QStringLiteral("monthly") : a.bundle->billingPeriod;
        const QString id = a.bundle->planId.trimmed().toLower();
        // The rank is the sortOrder of the matching catalogue plan, the scale on which cards count
        // as higher or lower. A plan missing from the catalogue leaves it at 0.
        for (const Bundle& b : plans) {
            if (b.id.toLower() == id) {
                a.rank = b.sortOrder;
            }
        }
    }
    a.restriction = PlanChangePolicy::restrictionFor(data, QStringLiteral("bundle"), now);
    return a;
}

// A bundle entry alone is not enough, since a free account can carry one with the plan id "free".
bool PlanTabAccount::hasPaidPlan() const {
    return bundle && !bundle->planId.isEmpty() && bundle->planId.toLower() != QLatin1String("free");
}

// Several conditions can hold for one card, so the order of the branches settles the label and
// action: current, scheduled, unavailable, other cadence, cancel, higher, and downgrade for the
// rest.
CardButton catalogueButton(const Bundle& plan, const PlanTabAccount& account, bool yearlyView, bool hasIntro,
                           const AppLocalizations& t) {
    const QString id = plan.id.toLower();
    const QString shown = yearlyView ? QStringLiteral("yearly") : QStringLiteral("monthly");
    const bool isCurrent = id == account.currentPlanId;
    // The account's plan is current only in the view of its own period; in the other view the same
    // card offers the switch of cadence.
    const bool currentHere = isCurrent && isYearly(account.billingPeriod) == yearlyView;
    const bool otherCadence = isCurrent && !currentHere;
    const QString pending =
        account.bundle ? account.bundle->pendingPlanId.value_or(QString()).toLower() : QString();
    const bool scheduled = !pending.isEmpty() && pending == id;
    // Choosing a zero-price plan means cancelling only for a Stripe bundle ranked above 0; other
    // accounts fall through to the later branches.
    const bool cancel = plan.monthlyPrice == 0 && account.bundle &&
                        account.bundle->platform == QLatin1String("stripe") && account.rank > 0;
    const bool unavailable =
        !currentHere && !scheduled &&
        !PlanChangePolicy::allows(account.restriction, account.billingPeriod, account.rank, plan, shown);
    const bool higher = plan.sortOrder > account.rank;

    CardButton b;
    b.scheduled = scheduled;
    if (currentHere) {
        b.label = t.profilePlanCurrentPlan();
        b.action = PlanCardAction::current;
    } else if (scheduled) {
        b.label = t.billingScheduledChange();
        b.action = PlanCardAction::scheduled;
    } else if (unavailable) {
        b.label = t.prepaidPlanNotAvailable();
        b.action = PlanCardAction::unavailable;
    } else if (otherCadence) {
        b.label = t.profilePlanSwitchTo(yearlyView ? t.profilePlanYearly() : t.profilePlanMonthly());
        b.action = PlanCardAction::switchCadence;
    } else if (cancel) {
        b.label = t.billingCancelSubscription();
        b.action = PlanCardAction::cancel;
    } else if (higher) {
        // The introductory price changes only the wording. Whether the action is buy or upgrade
        // depends on the account already having a paid plan.
        b.label = hasIntro ? t.commonSubscribe() : t.profilePlanUpgrade();
        b.action = account.hasPaidPlan() ? PlanCardAction::upgrade : PlanCardAction::buy;
    } else {
        b.label = t.profilePlanDowngrade();
        b.action = PlanCardAction::downgrade;
    }
    // A zero-price plan stays disabled in the yearly view, even where its label offers the
    // cancellation.
    b.enabled = !currentHere && !scheduled && !unavailable && !(plan.monthlyPrice == 0 && yearlyView);
    b.filled = b.enabled && b.action != PlanCardAction::cancel && (otherCadence || higher);
    return b;
}

QString planTileLabel(const PlanTileDecision& decision, const AppLocalizations& t) {
    switch (decision.kind) {
    case PlanTileKind::current:
        return t.profilePlanCurrentPlan();
    case PlanTileKind::scheduled:
        return t.billingScheduledChange();
    case PlanTileKind::upgradeNow:
        return t.planChangeUpgradeNow();
    case PlanTileKind::switchAtRenewal:
        return t.planChangeSwitchAtRenewal();
    case PlanTileKind::switchNow:
        return t.planChangeSwitchNow();
    case PlanTileKind::cancel:
        return t.billingCancelSubscription();
    case PlanTileKind::managedInStore:
        // Any store but Google, an unset one included, gets the App Store text.
        return decision.store == BillingProvider::google ? t.planChangeManagedInGooglePlay()
                                                         : t.planChangeManagedInAppStore();
    case PlanTileKind::managedOnWeb:
        return t.planChangeManagedOnWeb();
    case PlanTileKind::unavailable:
        break;
    }
    return t.prepaidPlanNotAvailable();
}

// A reason outranks a note. A note is itself a tile kind, so the decision is copied with that kind
// and labelled again; the copy keeps the store, which the managed-in-store text depends on.
std::optional<QString> planTileNote(const PlanTileDecision& decision, const AppLocalizations& t) {
    if (decision.reason) {
        return planChangeReasonMessage(*decision.reason, t);
    }
    if (decision.note) {
        PlanTileDecision noted = decision;
        noted.kind = *decision.note;
        return planTileLabel(noted, t);
    }
    return std::nullopt;
}

CardButton tileButton(const PlanTileDecision& decision, const AppLocalizations& t) {
    static const std::pair<PlanTileKind, PlanCardAction> actions[] = {
        {PlanTileKind::current, PlanCardAction::current},
        {PlanTileKind::scheduled, PlanCardAction::scheduled},
        {PlanTileKind::upgradeNow, PlanCardAction::upgradeNow},
        {PlanTileKind::switchAtRenewal, PlanCardAction::switchAtRenewal},
        {PlanTileKind::switchNow, PlanCardAction::switchNow},
        {PlanTileKind::cancel, PlanCardAction::cancel},
        {PlanTileKind::managedInStore, PlanCardAction::managedInStore},
        {PlanTileKind::managedOnWeb, PlanCardAction::managedOnWeb},
        {PlanTileKind::unavailable, PlanCardAction::unavailable},
    };
    CardButton b;
    b.label = planTileLabel(decision, t);
    // A kind without a row in the table would keep CardButton's default action, unavailable, so a
    // new kind needs a row here as well as a label.
    for (const auto& [kind, action] : actions) {
        if (kind == decision.kind) {
            b.action = action;
        }
    }
    b.plainText =
        decision.kind == PlanTileKind::managedInStore || decision.kind == PlanTileKind::managedOnWeb;
    // The managed kinds are never enabled, whatever the decision says, and filled in turn requires
    // enabled.
    b.enabled = !b.plainText && decision.enabled();
    b.filled =
        b.enabled && (decision.kind == PlanTileKind::upgradeNow || decision.kind == PlanTileKind::switchNow);
    b.note = planTileNote(decision, t);
    b.reason = decision.reason;
    b.scheduled = decision.kind == PlanTileKind::scheduled;
    return b;
}

// The status must match exactly, letter case included. A missing status is treated like an empty
// one and ends in the fallback.
QString planChangeOutcomeMessage(const AppLocalizations& t, const std::optional<QString>& status,
                                 const QString& fallback) {
    const QString s = status.value_or(QString());
    if (s == QLatin1String("scheduled")) {
        return t.profilePlanChangeScheduledToast();
    }
    if (s == QLatin1String("updated")) {
        return t.profilePlanChangeSubmittedToast();
    }
    if (s == QLatin1String("cancelled")) {
        return t.billingCancelledBannerBodyNoDate();
    }
    if (s == QLatin1String("resumed")) {
        return t.billingResumedToast();
    }
    return fallback;
}

// A subscription that carries a pendingChange object is left out, so this covers a change known
// only by other means, such as a pending plan id.
bool stripeBannerShowsPendingChange(const ProfileSubscription& subscription) {
    return !subscription.pendingChange && subscription.hasPendingChange() &&
           subscription.platform == QLatin1String("stripe") && subscription.manageable;
}

StripeBanner stripeBannerOf(const ProfileSubscription* bundle) {
    if (!bundle) {
        return StripeBanner::none;
    }
    // Tested before the Stripe cases, so a Stripe plan that is not manageable gets the
    // managed-elsewhere note even with a change pending.
    if (!bundle->manageable) {
        return bundle->overlappingPlans.size() < 2 ? StripeBanner::managedElsewhere : StripeBanner::none;
    }
    // Comes before the cancellation test, so a plan that is both cancelled and scheduled to change
    // shows the change.
    if (stripeBannerShowsPendingChange(*bundle)) {
        return StripeBanner::scheduledChange;
    }
    if (bundle->platform == QLatin1String("stripe") && bundle->isCancelled() && !bundle->pendingChange) {
        return StripeBanner::cancelled;
    }
    return StripeBanner::none;
}

// Trimming and lowercasing serve the lookup only; an unknown id is returned with its own spacing
// and case.
QString humanPlanLabel(const QString& planId, const AppLocalizations& t) {
    static const QSet<QString> named = {QStringLiteral("free"),    QStringLiteral("starter"),
                                        QStringLiteral("plus"),    QStringLiteral("pro"),
                                        QStringLiteral("pro_max"), QStringLiteral("ultra")};
    return named.contains(planId.trimmed().toLower()) ? planDisplayName(t, planId) : planId;
}

} // namespace velquin::plan_tab
