/*
 * Runs hand-written JSON records through the usage-history readers and checks what they accept,
 * the values they keep and the English labels built from them. The last test goes one step further
 * and hands parsed records to the sheet widget, then searches its child widgets by text and object
 * name. The credits test also reads the same record through the history list's own reader, so that
 * list and detail cannot drift apart. The tests share no state beyond the small helpers for the
 * catalogue and the label texts.
 */
#include "features/conversations/usage_history_sheet.h"

#include "core/widgets/elided_label.h"
#include "features/profile/history_state.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include <vector>

namespace velquin {
namespace {

AppLocalizations english() {
    return lookupAppLocalizations(AppLocale{});
}

// Strictness differs by key, and the table pins it down: a wrong kind under "pk", "costs" or
// "CreatedAt" throws, while "credits_charged" and "breakdown.items" tolerate one.
TEST(UsageHistoryItemTest, ReadersRefuseWrongKinds) {
    struct Row {
        const char* name;
        Json record;
        bool reads;
    };
    // The two list keys behave differently: "costs" as text throws, but "items" as text is
    // accepted. Inside them, a bare number throws as a cost and is skipped as a breakdown line.
    const std::vector<Row> rows = {
        {"empty", Json::object(), true},
        {"credits as a real, as the list reads them", {{"credits_charged", 1.5}}, true},
        {"credits as text, as the list reads them", {{"credits_charged", "12"}}, true},
        {"pk a number", {{"pk", 7}}, false},
        {"a cost that is no object", {{"costs", Json::array({1})}}, false},
        {"costs not a list", {{"costs", "x"}}, false},
        {"CreatedAt not a date", {{"CreatedAt", "yesterday"}}, false},
        {"a line key of the wrong kind",
         {{"breakdown", {{"items", Json::array({{{"amount_seconds", "3"}}})}}}},
         false},
        {"a non-object line is skipped",
         {{"breakdown", {{"items", Json::array({1, Json::object()})}}}},
         true},
        {"items not a list", {{"breakdown", {{"items", "x"}}}}, true},
        {"nulls are absent", {{"pk", nullptr}, {"credits_charged", nullptr}}, true},
    };
    for (const Row& row : rows) {
        // Names the failing row in the output, since all rows share the same two expectations.
        SCOPED_TRACE(row.name);
        if (row.reads)
            EXPECT_NO_THROW(UsageHistoryItem::fromJson(row.record));
        else
            EXPECT_THROW(UsageHistoryItem::fromJson(row.record), JsonTypeError);
    }
}

// The history list truncates the credits it shows; the detail reads the same
// figure from the same record, for the record and for each of its lines.
TEST(UsageHistoryItemTest, CreditsReadAsTheListReadsThem) {
    // Fractions are cut towards zero, so 2.6 gives 2 and -0.5 gives 0, not -1. Text, null and a
    // real too large for 64 bits, such as 1e300, all read as 0 instead of failing.
    const std::vector<std::pair<Json, qint64>> rows = {
        {0.9, 0}, {2.6, 2}, {1, 1}, {12, 12}, {-0.5, 0}, {"12", 0}, {nullptr, 0}, {1e300, 0},
    };
    for (const auto& [value, credits] : rows) {
        SCOPED_TRACE(value.dump());
        // The same value is placed on the record and on its single line, because the two are
        // parsed by different readers.
        const Json record = {{"credits_charged", value},
                             {"breakdown", {{"items", Json::array({{{"credits_charged", value}}})}}}};
        EXPECT_EQ(HistoryEntry::fromJson(record).credits, credits);
        const UsageHistoryItem item = UsageHistoryItem::fromJson(record);
        EXPECT_EQ(item.creditsCharged, credits);
        EXPECT_EQ(item.breakdown->items.at(0).creditsCharged, credits);
    }
}

TEST(UsageHistoryItemTest, ReadsTheTwoUpperCamelKeysExactly) {
    // A fixed time is passed as now, so the fallback for a missing "CreatedAt" can be compared
    // exactly.
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
    const UsageHistoryItem lower =
        UsageHistoryItem::fromJson({{"description", "lower"}, {"created_at", "2025-01-01T00:00:00Z"}}, now);
    // Neither lower-case key is recognised: the description stays empty and the date falls back to
    // now, not to the 2025 value.
    EXPECT_EQ(lower.description, QString());
    EXPECT_EQ(lower.createdAt, now);
    const UsageHistoryItem exact = UsageHistoryItem::fromJson(
        {{"Description", "Call with Bob"}, {"CreatedAt", "2025-01-01T00:00:00Z"}}, now);
    EXPECT_EQ(exact.description, QStringLiteral("Call with Bob"));
    // The comparison is of the instant, so it holds in whichever zone the reader returns the date.
    EXPECT_EQ(exact.createdAt.toUTC(),
              QDateTime::fromString(QStringLiteral("2025-01-01T00:00:00Z"), Qt::ISODate));
    // The leading 1 is no object and is dropped, so the call line moves up to index 0.
    const ConsumptionBreakdown b =
        UsageHistoryItem::fromJson({{"breakdown", {{"items", Json::array({1, {{"category", "call"}}})}}}})
            .breakdown.value();
    // Stops the test here on a wrong size, as the next line indexes the vector.
    ASSERT_EQ(b.items.size(), 1u);
    EXPECT_EQ(b.items[0].category, QStringLiteral("call"));
}

TEST(UsageHistoryItemTest, TitleAndLineLabels) {
    const AppLocalizations t = english();
    // Conversation types and line categories spell voicemail differently. Here "voice_mail" is the
    // known type and "voicemail" falls back to "Call"; in the category table below "voicemail" is
    // known and "voice_mail" falls back to "Usage".
    const std::vector<std::pair<const char*, QString>> titles = {
        {"ai_talk", QStringLiteral("AI assistant")},
        {"voice_mail", QStringLiteral("Voicemail")},
        {"outbound_calls", QStringLiteral("Outgoing call")},
        {"inbound_calls", QStringLiteral("Incoming call")},
        {"job_calls", QStringLiteral("Outgoing AI call")},
        {"voicemail", QStringLiteral("Call")},
        {"", QStringLiteral("Call")},
    };
    for (const auto& [type, title] : titles) {
        SCOPED_TRACE(type);
        EXPECT_EQ(UsageHistoryItem::fromJson({{"conversation_type", type}}).getConversationTypeName(t),
                  title);
    }
    const std::vector<std::pair<const char*, QString>> labels = {
        {"call", QStringLiteral("Call")},
        {"voicemail", QStringLiteral("Voicemail")},
        {"voice_mail", QStringLiteral("Usage")},
        {"web_search", QStringLiteral("Web search")},
        {"ai_speaking", QStringLiteral("AI speaking")},
    };
    for (const auto& [category, label] : labels) {
        SCOPED_TRACE(category);
        EXPECT_EQ(ConsumptionItem::fromJson({{"category", category}}).getCategoryLabel(t), label);
    }
}

TEST(UsageHistoryItemTest, AmountAndModelOfALine) {
    const AppLocalizations t = english();
    struct Row {
        Json line;
        QString amount;
    };
    // The expected text for 125 seconds comes from formatSeconds itself, so that row checks that
    // seconds are chosen, not how they are written. The count rows check that the category picks
    // the noun and that 1 takes the singular. A line without amounts gives an empty text.
    const std::vector<Row> rows = {
        {{{"amount_seconds", 125}}, ConsumptionItem::formatSeconds(t, 125)},
        {{{"amount_count", 3}, {"category", "web_search"}}, QStringLiteral("3 searches")},
        {{{"amount_count", 3}, {"category", "sms_outbound"}}, QStringLiteral("3 messages")},
        {{{"amount_count", 1}, {"category", "web_search"}}, QStringLiteral("1 search")},
        {Json::object(), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.dump());
        EXPECT_EQ(ConsumptionItem::fromJson(row.line).getAmountLabel(t), row.amount);
    }
    // A provider alone gives no label: the model name is required, and the provider is only
    // appended to it.
    EXPECT_FALSE(ConsumptionItem::fromJson({{"provider_name", "X"}}).getAiModelLabel(t));
    EXPECT_EQ(ConsumptionItem::fromJson({{"model_name", "M"}}).getAiModelLabel(t), QStringLiteral("M"));
    EXPECT_EQ(ConsumptionItem::fromJson({{"model_name", "M"}, {"provider_name", "P"}}).getAiModelLabel(t),
              QStringLiteral("M · P"));
}

// Collects the label texts in object-tree order, nested children included. The order checks below
// therefore depend on how the labels are parented, not on their position on screen.
QStringList textsOf(const QWidget& w) {
    QStringList out;
    for (const ElidedLabel* l : w.findChildren<ElidedLabel*>())
        out << l->text();
    return out;
}

TEST(HistoryDetailSheetTest, SourcesInOrderAndTheLegacyCard) {
    QWidget host;
    // The first line draws on three sources, with the top-up written before the monthly credits to
    // show that the sheet sets its own order. The second line names no source.
    const Json record = {{"conversation_type", "ai_talk"},
                         {"credits_charged", 12},
                         {"breakdown",
                          {{"items", Json::array({{{"category", "ai_speaking"},
                                                   {"amount_seconds", 60},
                                                   {"bundle_seconds", 60},
                                                   {"topup_credits", 2},
                                                   {"monthly_credits", 3}},
                                                  {{"category", "call"}, {"amount_seconds", 30}}})}}}};
    HistoryDetailSheetContent sheet(UsageHistoryItem::fromJson(record), false, &host);
    const QStringList texts = textsOf(sheet);
    const qsizetype plan = texts.indexOf(QStringLiteral("Plan AI minutes"));
    const qsizetype monthly = texts.indexOf(QStringLiteral("Monthly credits"));
    const qsizetype bought = texts.indexOf(QStringLiteral("Purchased credits"));
    // indexOf gives -1 for a missing text. With plan at 0 or more, the two comparisons that follow
    // also prove that the monthly and purchased rows exist.
    ASSERT_GE(plan, 0);
    EXPECT_LT(plan, monthly);
    EXPECT_LT(monthly, bought);
    EXPECT_TRUE(texts.contains(QStringLiteral("Charged from")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Included at no charge")));
    EXPECT_FALSE(sheet.findChild<QWidget*>(QStringLiteral("history-legacy")));
    // The close button depends on the compact flag, which is false here and true for the legacy
    // sheet below.
    EXPECT_FALSE(sheet.findChild<QPushButton*>(QStringLiteral("history-close")));

    // A charge of 12 with an empty item list has no lines to explain it, which is when the legacy
    // card appears.
    HistoryDetailSheetContent legacy(
        UsageHistoryItem::fromJson({{"credits_charged", 12}, {"breakdown", {{"items", Json::array()}}}}),
        true, &host);
    EXPECT_TRUE(legacy.findChild<QWidget*>(QStringLiteral("history-legacy")));
    EXPECT_TRUE(legacy.findChild<QPushButton*>(QStringLiteral("history-close")));
    // With no charge and no breakdown, neither the credits row nor the legacy card is built.
    HistoryDetailSheetContent free(UsageHistoryItem::fromJson({{"credits_charged", 0}}), false, &host);
    EXPECT_FALSE(free.findChild<QWidget*>(QStringLiteral("history-credits")));
    EXPECT_FALSE(free.findChild<QWidget*>(QStringLiteral("history-legacy")));
}

} // namespace
} // namespace velquin
