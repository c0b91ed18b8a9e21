/*
 * Turns a plan change preview into a flat list of display rows. planChangeDetails() starts with
 * the timing sentence, then lets money() and credits() append to one shared Builder, adds the
 * entitlement rows itself and ends with warnings and affected numbers. A cancellation skips
 * everything between the timing and the warnings. The Builder holds main rows and section rows
 * apart and the two are joined only at the end, so the order of the calls is the display order
 * within each part.
 */
#include "features/billing/plan_change_details.h"

#include "core/i18n/billing_formats.h"
#include "core/i18n/formats.h"
#include "core/services/phone_number_service.h"
#include "features/billing/billing_outcomes.h"
#include "l10n/app_localizations.h"

#include <map>

namespace velquin {

namespace {

using Kind = PlanChangeDetailKind;

// Two buffers let a helper add a section row and then a main row without disturbing either order.
// Rows are never sorted later, so a moved call moves its row on screen.
struct Builder {
    std::vector<PlanChangeDetailRow> list;
    std::vector<PlanChangeDetailRow> section;

    void line(Kind kind, QString text, QString id = {}) {
        list.push_back({kind, std::move(text), {}, std::move(id)});
    }
    void row(Kind kind, QString label, QString value, QString id = {}) {
        list.push_back({kind, std::move(label), std::move(value), std::move(id)});
    }
    // The trailing true sets inSection. line() and row() leave it at its default of false, so the
    // buffer a row sits in and its flag agree.
    void detail(Kind kind, QString text, QString value = {}, QString id = {}) {
        section.push_back({kind, std::move(text), std::move(value), std::move(id), true});
    }
};

// An absent kind equals neither literal, so it ends at the general label just as an unknown kind
// does.
QString moneyLineLabel(const std::optional<QString>& kind, const AppLocalizations& c) {
    if (kind == QLatin1String("unused_time")) {
        return c.planChangeLineUnusedTime();
    }
    if (kind == QLatin1String("remaining_time")) {
        return c.planChangeLineRemainingTime();
    }
    return c.planChangeLineOther();
}

// Exact and estimated amounts exclude each other: an exact preview lists the amount due and its
// lines and returns, so the estimate fields are read only when exact is false.
void money(Builder& b, const ChangeMoney& m, const AppLocalizations& c, const QString& tag) {
    const QString currency = m.currency.value_or(QString()).trimmed();
    // Without a currency no amount can be written, so a missing or blank one (such as two spaces)
    // drops all the money rows.
    if (currency.isEmpty()) {
        return;
    }
    const auto amount = [&](qint64 minor) { return formatMinorAmount(minor, currency, tag); };
    if (m.exact) {
        if (m.amountDueMinor) {
            b.row(Kind::strongRow, c.planChangeDueToday(), amount(*m.amountDueMinor),
                  QStringLiteral("billing.change_sheet.due_today"));
        }
        // Counts how often each base identifier was used, so that rows stay distinguishable. Two
        // unused_time lines become "billing.change_sheet.line.unused_time" and
        // "billing.change_sheet.line.unused_time.2". The count is keyed by the identifier before
        // its suffix, and lines without an amount are skipped earlier and use up no number.
        std::map<QString, int> seen;
        for (const MoneyLine& line : m.lines) {
            if (!line.amountMinor) {
                continue;
            }
            QString id = QStringLiteral("billing.change_sheet.line.") +
                         BillingIds::part(line.kind.value_or(QStringLiteral("other")));
            // A repeated identifier gets its running number.
            if (const int n = ++seen[id]; n > 1) {
                id += QLatin1Char('.') + QString::number(n);
            }
            b.detail(Kind::row, moneyLineLabel(line.kind, c), amount(*line.amountMinor), id);
        }
        return;
    }
    const std::optional<qint64> charge = m.chargeMinorEstimate;
    // Either sign is enough, the provider or the note key, so a refund can be listed when only the
    // note names it. The amount must also be at least 1 minor unit: an estimate of 0 gives no
    // refund row.
    const bool appleRefund = m.provider == BillingProvider::apple ||
                             m.noteKey == QLatin1String("apple_full_price_unused_refunded");
    const std::optional<qint64> refund =
        appleRefund && m.refundMinorEstimate.value_or(0) >= 1 ? m.refundMinorEstimate : std::nullopt;
    if (charge) {
        b.row(Kind::strongRow, c.planChangeDueToday(), c.planChangeAboutAmount(amount(*charge)),
              QStringLiteral("billing.change_sheet.due_today"));
    }
    if (refund) {
        b.row(Kind::row, c.planChangeRefundLabel(), c.planChangeAboutAmount(amount(*refund)),
              QStringLiteral("billing.change_sheet.refund_estimate"));
    }
    // The note explains an estimated amount, so it is added only when a charge or a refund was
    // listed above.
    if (charge || refund) {
        b.detail(Kind::caption, m.provider == BillingProvider::google ? c.planChangeEstimateNoteGoogle()
                                                                      : c.planChangeEstimateNoteApple());
    }
}

// Adds the credit rows. Changes that take effect now can show a top-up or a new opening balance, a
// carry and an expiry; at renewal only the next grant and its note remain.
void credits(Builder& b, const ChangeCredits& k, bool atRenewal, const PlanChangeDetailsInput& in,
             const AppLocalizations& c, const QString& tag) {
    // An exact figure wins, and the estimate of that name is looked up only when the exact field
    // is absent. An exact 0 therefore still hides an estimate.
    const auto value = [&](const std::optional<qint64>& exact, const char* name) {
        return exact ? exact : k.estimate(QString::fromLatin1(name));
    };
    const std::optional<qint64> topUp = value(k.topUp, "top_up");
    const std::optional<qint64> after = value(k.availableAfter, "available_after");
    const std::optional<qint64> deducted = value(k.deducted, "deducted");
    const std::optional<qint64> nextGrant = value(k.nextGrant, "next_grant");
    const std::optional<qint64> carry = value(k.carry, "carry");
    const std::optional<qint64> expires = value(k.expiresNow, "expires_now");
    const auto grouped = [&](qint64 n) { return formatGroupedCount(n, tag); };
    // money() may already have filled the section, so the size is remembered to tell later whether
    // this function added a row of its own.
    const size_t sectionBefore = b.section.size();
    bool reset = false;
    if (!atRenewal) {
        // One opening statement at most, in this order: a top-up, a balance reduced by earlier
        // overuse, or the plain opening balance.
        if (topUp.value_or(0) >= 1) {
            b.detail(Kind::line, c.planChangeCreditsTopUp(*topUp, grouped(*topUp), in.planName));
        } else if (after && deducted.value_or(0) >= 1) {
            // The full grant is taken from the preview when known and otherwise rebuilt from what
            // is left plus what was taken. With 500 left and 200 deducted, total is 700 and start
            // is 500. With a next grant of 100 instead, 100 - 200 is negative and start is held at
            // 0.
            const qint64 total = nextGrant ? *nextGrant : *after + *deducted;
            const qint64 start = std::max<qint64>(0, total - *deducted);
            b.line(Kind::warning, c.planChangeCreditsResetDeducted(start, grouped(start), grouped(total),
                                                                   grouped(*deducted), in.currentPlanName));
            reset = true;
        } else if (after) {
            b.detail(Kind::row, c.planChangeOpeningCreditsLabel(), grouped(*after));
        }
        if (carry.value_or(0) > 0) {
            b.detail(Kind::row, c.planChangeCarryLabel(), grouped(*carry));
        }
        // The wording follows the source of the figure: the exact field gives the firm sentence,
        // an estimate the hedged one.
        if (expires.value_or(0) > 0) {
            b.line(Kind::warning, k.expiresNow ? c.planChangeCreditsExpireNow(*expires, grouped(*expires))
                                               : c.planChangeEstimatedExpiry(*expires, grouped(*expires)));
        }
    }
    const std::optional<Instant> grantAt = k.nextGrantAt ? k.nextGrantAt : k.estimatedNextGrantAt;
    if (nextGrant && grantAt) {
        b.detail(Kind::line, c.planChangeCreditsNextGrant(formatCreditAmount(c, *nextGrant, tag),
                                                          formatBillingDate(*grantAt, tag)));
    }
    if (k.isEstimate()) {
        // The note goes where the figures are: beside the reset warning in the main list, or else
        // in the section, if credit rows were added there. An expiry warning alone gets no note,
        // since its estimated form has its own wording.
        if (reset) {
            b.line(Kind::caption, c.planChangeCreditsEstimateNote());
        } else if (b.section.size() > sectionBefore) {
            b.detail(Kind::caption, c.planChangeCreditsEstimateNote());
        }
    }
}

// Picks one sentence, and the first match wins: cancellation, a dated two-step change, a change
// now, a plan change at renewal, then a cadence change at renewal.
QString timing(const PlanChangeDetailsInput& in, bool atRenewal, const std::optional<QString>& effective,
               const AppLocalizations& c, const QString& tag) {
    const ChangePreview& p = in.preview;
    if (in.kind == PlanTileKind::cancel) {
        return effective ? c.billingCancelDialogBody(*effective) : c.billingCancelDialogBodyNoDate();
    }
    if (p.steps.size() >= 2) {
        const ChangeStep& second = p.steps[1];
        // The second step's own date is best, then the end of the period, then the next credit
        // grant. If no date or no cadence is found, the change is worded as a single step below.
        std::optional<Instant> date = second.effectiveAt ? second.effectiveAt : in.periodEnd;
        if (!date && p.credits) {
            date = p.credits->nextGrantAt;
        }
        if (date && second.target.cadence) {
            // The plan name comes from the first step and the cadence from the second, as in "Pro
            // starts now. Monthly billing starts on" followed by the date.
            const QString plan = planDisplayName(c, p.steps[0].target.planId);
            const QString when = formatBillingDate(*date, tag);
            return *second.target.cadence == BillingCadence::monthly ? c.planChangeTwoStepMonthly(plan, when)
                                                                     : c.planChangeTwoStepYearly(plan, when);
        }
    }
    if (!atRenewal) {
        return c.planChangeStartsNow();
    }
    if (!in.cadenceOnly) {
        return effective ? c.changePlanDowngradeBodyDated(*effective, in.planName)
                         : c.changePlanDowngradeBody(in.planName);
    }
    // The check above returned when cadenceOnly was empty, so it can be dereferenced here.
    const QString cadence = wireName(*in.cadenceOnly);
    return effective ? c.planChangeCadenceAtRenewalDated(cadence, *effective)
                     : c.planChangeCadenceAtRenewal(cadence);
}

QString warningText(PreviewWarning warning, const AppLocalizations& c) {
    switch (warning) {
    case PreviewWarning::overuseDeduction:
        return c.planChangeWarningOveruse();
    case PreviewWarning::yearlyMonthlyCreditsLower:
        return c.planChangeWarningYearlyCreditsLower();
    case PreviewWarning::storeRenewalMustBeOff:
        return c.planChangeReasonStoreAutoRenewOn();
    case PreviewWarning::paysTwoProvidersUntil:
        return c.planChangeWarningPaysTwo();
    // Both warnings share one sentence.
    case PreviewWarning::numbersReleasedAtRenewal:
    case PreviewWarning::numberCoverageChanges:
        return c.planChangeWarningNumbersReleased();
    case PreviewWarning::playDowngradeNewToken:
        return c.planChangeWarningPlayNewToken();
    }
    return QString();
}

} // namespace

std::vector<PlanChangeDetailRow> planChangeDetails(const PlanChangeDetailsInput& in,
                                                   const AppLocalizations& c, const QString& tag) {
    const ChangePreview& p = in.preview;
    const bool cancellation = in.kind == PlanTileKind::cancel;
    // Either source is enough: a preview timed at the period end counts as a renewal change even
    // when the sheet asked for a change now.
    const bool atRenewal = p.timing == ChangeTiming::periodEnd || in.mode == PreviewMode::atRenewal;
    const std::optional<QString> effective =
        p.effectiveAt ? std::optional(formatBillingDate(*p.effectiveAt, tag)) : std::nullopt;
    Builder b;
    b.line(Kind::line, timing(in, atRenewal, effective, c, tag));
    if (!cancellation) {
        // Nothing is charged today for a change at renewal, so its money block is left out even if
        // the preview carries one.
        if (!atRenewal && p.money) {
            money(b, *p.money, c, tag);
        }
        if (in.targetCadence && in.listPrice) {
            b.line(Kind::caption, c.planChangeRenewsAt(wireName(*in.targetCadence), *in.listPrice));
        }
        if (p.credits) {
            credits(b, *p.credits, atRenewal, in, c, tag);
        }
        if (p.entitlement) {
            // A phone limit of 0 is still shown, while the rental row below needs a value above 0.
            if (p.entitlement->phoneLimit) {
                b.detail(Kind::row, c.jobsBulkImportFieldLabel(),
                         formatGroupedCount(*p.entitlement->phoneLimit, tag));
            }
            if (p.entitlement->didLineLimit.value_or(0) > 0) {
                b.detail(Kind::row, c.profileProfilescreenPhoneNumberRental(),
                         formatGroupedCount(*p.entitlement->didLineLimit, tag));
            }
            // A sentence about features is needed only when they start at another moment than the
            // plan: at once although the change waits for renewal, or later although the change is
            // immediate. The second case also needs a date to print.
            const std::optional<QString>& when = p.entitlement->effective;
            if (atRenewal && when == QLatin1String("now")) {
                b.line(Kind::line, c.planChangeFeaturesNow());
            } else if (!atRenewal && when && *when != QLatin1String("now") && effective) {
                b.line(Kind::line, c.planChangeFeaturesOn(*effective));
            }
        }
        if (!atRenewal && in.renewalOff && in.kind == PlanTileKind::upgradeNow) {
            b.line(Kind::warning, c.planChangeRenewalBackOn());
        }
    }
    for (const PreviewWarning warning : p.knownWarnings()) {
        // The general sentence would repeat what the rows for the single numbers say below, so it
        // is kept only when no number is listed.
        if (warning == PreviewWarning::numberCoverageChanges && !p.affectedNumbers.empty()) {
            continue;
        }
        b.line(Kind::warning, warningText(warning, c));
    }
    for (const AffectedRentalNumber& number : p.affectedNumbers) {
        // Instants are shown in the device's time zone, so the same preview can read differently
        // on two machines.
        const auto when = [&](Instant at) {
            return formatShortDateTime(at.toDateTime().toLocalTime(), in.use24Hour, formattingTagFor(tag));
        };
        // Number, coverage end and optional restore deadline form one row with line breaks. The
        // isolate keeps the digits in left-to-right order inside right-to-left text.
        QStringList parts{
            PhoneNumberService::ltrIsolate(PhoneNumberService::formatForDisplay(number.phoneE164)),
            c.rentalCoverageEnds(when(number.coverageEndsAt))};
        if (number.restoreBy) {
            parts << c.rentalRestoreBy(when(*number.restoreBy));
        }
        b.line(Kind::warning, parts.join(QLatin1Char('\n')));
    }
    std::vector<PlanChangeDetailRow> out = std::move(b.list);
    out.insert(out.end(), b.section.begin(), b.section.end());
    return out;
}

} // namespace velquin
