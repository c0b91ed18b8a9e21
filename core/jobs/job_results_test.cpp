/*
 * Checks the display and reading helpers of job results against tables of inputs. Tokens,
 * collected values and analysis texts are compared with the exact result expected, the collected
 * values with an English catalogue. The aggregate tests read one full record, then texts that must
 * each throw.
 */
#include "core/jobs/job_results.h"

#include "core/utils/format_exception.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

const AppLocalizationsEn en;

TEST(HumanizeJobToken, Cases) {
    // A run of separators counts as one, so the two spaces give one gap. VIP has three capitals
    // and stays, while HTTP has four and is lowered. A token of separators alone comes back
    // unchanged.
    const std::vector<std::pair<QString, QString>> rows = {
        {"no_answer", "No answer"},
        {"VIP_callback", "VIP callback"},
        {"HTTP_error", "Http error"},
        {"call-back  SMS", "Call back SMS"},
        {"ok", "Ok"},
        {"OK", "OK"},
        {"___", "___"},
        {"", ""},
        {"a1_B2", "A1 B2"},
        {"vOICE_mail", "Voice mail"},
        {"_leading_x", "Leading x"},
        {"x_42", "X 42"},
    };
    for (const auto& [token, words] : rows) {
        EXPECT_EQ(humanizeJobToken(token), words) << token.toStdString();
    }
}

TEST(FormatCollectedValue, Cases) {
    // 1234.5678 is rounded to three decimals. In a list, null and blank items are left out
    // together with their comma, and an object shows its values without the keys.
    const std::vector<std::pair<std::string, std::optional<QString>>> rows = {
        {"true", QStringLiteral("Yes")},
        {"false", QStringLiteral("No")},
        {"null", std::nullopt},
        {"1234.5678", QStringLiteral("1,234.568")},
        {"1000000", QStringLiteral("1,000,000")},
        {"0.5", QStringLiteral("0.5")},
        {R"("   ")", std::nullopt},
        {R"("  Tuesday ")", QStringLiteral("Tuesday")},
        {R"(["a", null, " ", 3])", QStringLiteral("a, 3")},
        {R"({"x":"a","y":false})", QStringLiteral("a, No")},
        {"[]", std::nullopt},
        {R"([[1,2],["b"]])", QStringLiteral("1, 2, b")},
    };
    for (const auto& [json, text] : rows) {
        EXPECT_EQ(formatCollectedValue(en, Json::parse(json), QStringLiteral("en")), text) << json;
    }
    // The number's form follows the tag, not the catalogue, which is still English here.
    EXPECT_EQ(formatCollectedValue(en, Json(1234.5), QStringLiteral("de")), QStringLiteral("1.234,5"));
}

TEST(CallAnalysisParse, Cases) {
    // Of these, summary meets a member in the object further down and removes it.
    const QSet<QString> hidden{QStringLiteral("summary"), QStringLiteral("collected_data")};

    // The fence and its json tag are cut off, leaving {"mood":"calm"} to parse.
    const CallAnalysis fenced =
        CallAnalysis::parse(QStringLiteral("```json\n{\"mood\":\"calm\"}\n```"), hidden);
    ASSERT_EQ(fenced.fields.size(), 1u);
    EXPECT_EQ(fenced.fields[0].key, QStringLiteral("mood"));
    EXPECT_EQ(fenced.fields[0].value, OrderedJson("calm"));
    EXPECT_FALSE(fenced.text);

    EXPECT_EQ(CallAnalysis::parse(QStringLiteral("  The caller was happy.  "), hidden).text,
              QStringLiteral("The caller was happy."));
    EXPECT_EQ(CallAnalysis::parse(QStringLiteral("```\nnot json\n```"), hidden).text,
              QStringLiteral("```\nnot json\n```"))
        << "invalid JSON keeps the trimmed text, fence included";
    // Trimmed twice: once around the quotes, then inside the decoded string; one that is blank
    // inside, as in the next check, leaves nothing.
    EXPECT_EQ(CallAnalysis::parse(QStringLiteral("\"  padded  \""), hidden).text, QStringLiteral("padded"));
    EXPECT_TRUE(CallAnalysis::parse(QStringLiteral("\"   \""), hidden).isEmpty());
    EXPECT_TRUE(CallAnalysis::parse(std::nullopt, hidden).isEmpty());
    EXPECT_TRUE(CallAnalysis::parse(QStringLiteral("   "), hidden).isEmpty());

    // Of five members, summary is hidden and notes is empty, which leaves three.
    const CallAnalysis object = CallAnalysis::parse(
        QStringLiteral(R"({"summary":"hidden","zeta":" z ","mood":"calm","notes":"","n":0})"), hidden);
    ASSERT_EQ(object.fields.size(), 3u);
    EXPECT_EQ(object.fields[0].key, QStringLiteral("zeta")) << "the object's own key order";
    EXPECT_EQ(object.fields[0].value, OrderedJson(" z ")) << "values untrimmed";
    EXPECT_EQ(object.fields[1].key, QStringLiteral("mood"));
    EXPECT_EQ(object.fields[2].key, QStringLiteral("n")) << "0 has content";

    EXPECT_TRUE(CallAnalysis::parse(QStringLiteral(R"({"a":{"b":null,"c":[null]}})"), hidden).isEmpty());
    // A value outside an object has no key, so it fills one field whose key is empty; false has
    // content just as 42 does.
    for (const char* bare : {"42", "false"}) {
        const CallAnalysis a = CallAnalysis::parse(QString::fromLatin1(bare), hidden);
        ASSERT_EQ(a.fields.size(), 1u) << bare;
        EXPECT_EQ(a.fields[0].key, QString());
        EXPECT_EQ(a.fields[0].value, OrderedJson::parse(bare));
    }
    EXPECT_TRUE(CallAnalysis::parse(QStringLiteral("null"), hidden).isEmpty());
    EXPECT_TRUE(CallAnalysis::parse(QStringLiteral("[null, \" \"]"), hidden).isEmpty());
}

TEST(JobAggregateResults, ReadsCountsFieldsAndTimes) {
    const JobAggregateResults a = JobAggregateResults::fromJson(Json::parse(R"({
        "TotalTargets":10,"completed":7,"Successful":5,"failed":2,"pending":3,
        "outcomes":{"booked":4,"no_answer":1},
        "AggregatedData":{"size":{"type":"numeric","min":3,"max":9.5,"avg":6},
                          "flag":{"type":"boolean","true_count":4,"false_count":1,"total_count":5},
                          "color":{"type":"frequency","frequency":{"red":2.9,"blue":1}},
                          "note":{"samples":["a","b"]}},
        "first_call_at":60,"LastCallAt":"2026-01-15T12:00:00Z","total_cost_cents":120,
        "cost_pending":"yes","report_status":"ready"})"));
    EXPECT_EQ(a.totalTargets, 10);
    EXPECT_EQ(a.successful, 5);
    ASSERT_TRUE(a.outcomes);
    EXPECT_EQ(a.outcomes->size(), 2u);
    ASSERT_TRUE(a.aggregatedData);
    // A map for lookup by name. A missing name would be created with the default type sample, so
    // the type checks below would fail rather than crash.
    std::map<QString, AggregatedField> fields(a.aggregatedData->begin(), a.aggregatedData->end());
    EXPECT_TRUE(fields["size"].isNumeric());
    EXPECT_EQ(fields["size"].min, 3.0);
    EXPECT_EQ(fields["size"].max, 9.5);
    EXPECT_TRUE(fields["flag"].isBoolean());
    EXPECT_EQ(fields["flag"].trueCount, 4);
    EXPECT_TRUE(fields["color"].isFrequency());
    // The text names red first; the pairs come out sorted by key.
    const std::vector<std::pair<QString, qint64>> freq{{"blue", 1}, {"red", 2}};
    EXPECT_EQ(fields["color"].frequency, freq) << "2.9 reads as 2";
    EXPECT_EQ(fields["note"].type, QStringLiteral("sample"));
    EXPECT_EQ(fields["note"].samples, (QStringList{"a", "b"}));
    EXPECT_EQ(a.firstCallAt, QDateTime::fromSecsSinceEpoch(60, Qt::UTC));
    EXPECT_TRUE(a.lastCallAt);
    EXPECT_FALSE(a.totalDurationSeconds);
    EXPECT_TRUE(a.costPending);
    EXPECT_FALSE(JobAggregateResults::fromJson(Json::parse(R"({"cost_pending":false})")).costPending);
    // true is neither an integer nor a text, so the time counts as missing instead of throwing.
    EXPECT_FALSE(JobAggregateResults::fromJson(Json::parse(R"({"first_call_at":true})")).firstCallAt);
}

TEST(JobAggregateResults, WrongTypesFail) {
    // completed and true_count must be integers by type, so "7" and even 1.0 fail. ReportS3Key is
    // checked although it is not stored, and a bad field inside aggregated_data fails the whole
    // aggregate.
    const std::vector<std::string> typeErrors = {
        R"({"outcomes":{"ok":1.5}})",
        R"({"outcomes":[]})",
        R"({"completed":"7"})",
        R"({"aggregated_data":{"x":1}})",
        R"({"aggregated_data":{"x":{"frequency":{"a":"2"}}}})",
        R"({"aggregated_data":{"x":{"min":"3"}}})",
        R"({"aggregated_data":{"x":{"true_count":1.0}}})",
        R"({"aggregated_data":{"x":{"samples":[1]}}})",
        R"({"ReportS3Key":1})",
    };
    for (const std::string& text : typeErrors) {
        EXPECT_THROW(JobAggregateResults::fromJson(Json::parse(text)), JsonTypeError) << text;
    }
    EXPECT_THROW(JobAggregateResults::fromJson(Json::parse(R"({"last_call_at":"soon"})")), FormatException);
    // Were the fallback Type read, the number 5 would throw.
    EXPECT_NO_THROW(JobAggregateResults::fromJson(Json::parse(R"({"aggregated_data":{"x":{"Type":5}}})")))
        << "aggregated fields have no fallback keys";
}

} // namespace
} // namespace velquin::jobs
