/*
 * Feeds small JSON previews through ChangePreview::fromJson() and planChangeDetails() and checks
 * the resulting rows against the English catalogue. input() builds the arguments and details()
 * runs them, while texts() and byId() pick rows out by section or by identifier. Expected strings
 * are the catalogue's own, so a change of English wording shows up here too.
 */
#include "features/billing/plan_change_details.h"

#include "core/i18n/billing_formats.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin {
namespace {

const AppLocalizationsEn en;

// Adds the quote id itself, so the previews below carry only the fields under test. The plan names
// are fixed, which is why "Pro" and "Plus" turn up in the expected sentences.
PlanChangeDetailsInput input(const char* preview, PlanTileKind kind = PlanTileKind::upgradeNow,
                             PreviewMode mode = PreviewMode::now) {
    PlanChangeDetailsInput in;
    Json map = Json::parse(preview);
    map["quote_id"] = "q";
    in.preview = ChangePreview::fromJson(map);
    in.kind = kind;
    in.mode = mode;
    in.planName = QStringLiteral("Pro");
    in.currentPlanName = QStringLiteral("Plus");
    return in;
}

std::vector<PlanChangeDetailRow> details(const PlanChangeDetailsInput& in) {
    return planChangeDetails(in, en, QStringLiteral("en"));
}

// Keeps the display order within the chosen part. In the main list index 0 is the timing sentence,
// so the tests read at(1) for the first row after it.
QStringList texts(const std::vector<PlanChangeDetailRow>& rows, bool section) {
    QStringList out;
    for (const auto& r : rows) {
        if (r.inSection == section) {
            out << r.text;
        }
    }
    return out;
}

// The pointer leads into the vector passed in, so callers keep the rows in a named variable while
// they use it. It is null when no row has the identifier.
const PlanChangeDetailRow* byId(const std::vector<PlanChangeDetailRow>& rows, const QString& id) {
    for (const auto& r : rows) {
        if (r.id == id) {
            return &r;
        }
    }
    return nullptr;
}

TEST(PlanChangeDetailsTest, CancellationShowsTimingWarningsAndNumbersOnly) {
    // Money, credits and a phone limit are included on purpose: each would add rows to another
    // kind of change, so a count of three proves that a cancellation skips them.
    const auto rows = details(input(R"({"effective_at":"2024-07-01T12:00:00Z",
        "money":{"exact":true,"currency":"usd","amount_due_minor":100},
        "credits":{"available_after":5}, "entitlement":{"phone_limit":2},
        "warnings":["pays_two_providers_until"],
        "affected_numbers":[{"purchase_id":"p","phone_e164":"+15550001","coverage_ends_at":"2024-07-01T12:00:00Z"}]})",
                                    PlanTileKind::cancel, PreviewMode::atRenewal));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].text.startsWith(QStringLiteral("You’ll keep your current plan until ")));
    EXPECT_EQ(rows[1].text, QStringLiteral("You pay for both subscriptions until the current one ends."));
    EXPECT_TRUE(rows[2].text.contains(QStringLiteral("\n"))) << "number, then its coverage end";
}

TEST(PlanChangeDetailsTest, MoneyRowsAndTheirIdentifiers) {
    // Four lines cover the cases: a repeated kind for the running number, a missing kind for the
    // "other" identifier, and a line without an amount, which leaves three section rows.
    const auto rows = details(input(R"({"money":{"exact":true,"currency":"usd","amount_due_minor":1250,
        "lines":[{"kind":"unused_time","amount_minor":-300},{"kind":"unused_time","amount_minor":-100},
                 {"amount_minor":50},{"kind":"remaining_time"}]}})"));
    const auto* due = byId(rows, QStringLiteral("billing.change_sheet.due_today"));
    ASSERT_TRUE(due);
    EXPECT_EQ(due->kind, PlanChangeDetailKind::strongRow);
    EXPECT_EQ(due->value, QStringLiteral("$12.50"));
    EXPECT_TRUE(byId(rows, QStringLiteral("billing.change_sheet.line.unused_time")));
    EXPECT_TRUE(byId(rows, QStringLiteral("billing.change_sheet.line.unused_time.2")));
    const auto* other = byId(rows, QStringLiteral("billing.change_sheet.line.other"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->text, QStringLiteral("Other adjustments"));
    EXPECT_TRUE(other->inSection);
    EXPECT_EQ(texts(rows, true).size(), 3) << "a line without an amount is left out";

    // The one remaining row is the timing sentence, since a currency of spaces is empty once
    // trimmed.
    EXPECT_EQ(details(input(R"({"money":{"exact":true,"currency":"  ","amount_due_minor":1250}})")).size(),
              1u);
    // The mode stays at now, so only the preview's own timing makes this a renewal change. The
    // money is dropped and the next grant still appears.
    const auto atRenewal =
        details(input(R"({"timing":"period_end","money":{"exact":true,"currency":"usd","amount_due_minor":1},
                          "credits":{"next_grant":1000,"next_grant_at":"2024-07-01T12:00:00Z"}})"));
    EXPECT_FALSE(byId(atRenewal, QStringLiteral("billing.change_sheet.due_today")))
        << "never money at renewal";
    EXPECT_TRUE(texts(atRenewal, true).at(0).startsWith(QStringLiteral("Then 1,000 credits on ")));

    // The charge of 1000 minor units becomes "About $10.00", while a refund of 0 is below the
    // minimum of 1 and gets no row.
    const auto apple = details(input(R"({"money":{"exact":false,"provider":"apple","currency":"usd",
                                        "charge_minor_estimate":1000,"refund_minor_estimate":0}})"));
    EXPECT_EQ(byId(apple, QStringLiteral("billing.change_sheet.due_today"))->value,
              QStringLiteral("About $10.00"));
    EXPECT_FALSE(byId(apple, QStringLiteral("billing.change_sheet.refund_estimate")));
    EXPECT_EQ(texts(apple, true), QStringList{QStringLiteral("Estimate. Apple sets the final amount.")});
}

TEST(PlanChangeDetailsTest, CreditsEntitlementAndTiming) {
    struct Row {
        const char* preview;
        QString listText;
    };
    // The first case rebuilds the total as 500 + 200 = 700. The second takes the given grant of
    // 100, and 100 - 200 is held at 0.
    const Row resets[] = {
        {R"({"credits":{"available_after":500,"deducted":200}})",
         QStringLiteral("Starts with 500 credits: 700 minus 200 you used beyond what Plus paid for")},
        {R"({"credits":{"available_after":500,"deducted":200,"next_grant":100}})",
         QStringLiteral("Starts with 0 credits: 100 minus 200 you used beyond what Plus paid for")},
    };
    for (const Row& row : resets) {
        EXPECT_EQ(texts(details(input(row.preview)), false).at(1), row.listText) << row.preview;
    }
    // Only an estimate is given, so the figure comes from the fallback and the estimate note
    // follows it in the section.
    const auto topUp = details(input(R"({"credits":{"estimated_top_up":300}})"));
    EXPECT_EQ(texts(topUp, true), (QStringList{QStringLiteral("+300 Pro credits for the rest of this cycle"),
                                               QStringLiteral("Credit amounts are estimates until the store "
                                                              "confirms the purchase.")}));

    // Both limits are 0, but only the phone limit is listed at that value.
    const auto limits = details(input(R"({"entitlement":{"did_line_limit":0,"phone_limit":0}})"));
    EXPECT_EQ(texts(limits, true), QStringList{QStringLiteral("Phone numbers")});
    EXPECT_EQ(limits.back().value, QStringLiteral("0"));

    // The same warning is tested with and without numbers: two listed numbers replace the general
    // sentence, and without them it comes back.
    const auto covered = details(input(R"({"warnings":["number_coverage_changes"],"affected_numbers":[
        {"purchase_id":"a","phone_e164":"+15550001","coverage_ends_at":"2024-07-01T12:00:00Z"},
        {"purchase_id":"b","phone_e164":"+15550002","coverage_ends_at":"2024-07-01T12:00:00Z"}]})"));
    EXPECT_EQ(covered.size(), 3u) << "timing and the two numbers";
    EXPECT_EQ(texts(details(input(R"({"warnings":["number_coverage_changes"]})")), false).at(1),
              QStringLiteral("This change can leave a number without a rental slot."));

    const auto twoStep = details(input(R"({"steps":[{"target":{"plan_id":"pro"}},
        {"target":{"plan_id":"pro","cadence":"monthly"},"effective_at":"2024-07-01T12:00:00Z"}]})"));
    EXPECT_TRUE(twoStep.at(0).text.startsWith(QStringLiteral("Pro starts now. Monthly billing starts on ")));
    // An empty preview still yields its timing sentence, the one row that does not depend on any
    // field being present.
    EXPECT_EQ(details(input("{}")).at(0).text, QStringLiteral("Starts now"));
    EXPECT_EQ(texts(details(input("{}")), true).size(), 0) << "no section without detail rows";
}

} // namespace
} // namespace velquin
