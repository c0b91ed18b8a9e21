// The rules of the job detail page, as tables without a window.
#include "features/jobs/job_detail_controller.h"
#include "features/jobs/job_result_cards.h"
#include "features/jobs/job_result_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"
#include "tools/testing/job_fixtures.h"

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

namespace fx = velquin::testing::job_fixtures;

// A default AppLocale stands for English here, which the expected texts below rely on.
AppLocalizations english() {
    return lookupAppLocalizations(AppLocale{});
}

JobResponse jobOf(const nlohmann::json& body) {
    return JobResponse::fromJson(body);
}

// A null disposition leaves the field unset, which stands for an attempt that reported none.
JobAttempt attempt(int number, const char* disposition) {
    JobAttempt a;
    a.attemptNumber = number;
    if (disposition)
        a.disposition = QString::fromLatin1(disposition);
    return a;
}

// The kind picks the function, since one token can read differently: "answered" is "Answered" as
// an outcome but "Answered, then failed" as a disposition. A status without a text of its own,
// such as "retrying", reads "Unknown".
TEST(JobResultLabelsTest, TokensReadInWords) {
    const AppLocalizations t = english();
    struct Case {
        enum { status, outcome, disposition } kind;
        const char* token;
        const char* text;
    };
    const std::vector<Case> cases{
        {Case::status, "pending", "Pending"},
        {Case::status, "in_progress", "Calling"},
        {Case::status, "skipped", "Skipped"},
        {Case::status, "retrying", "Unknown"},
        {Case::outcome, "callback_requested", "Callback requested"},
        {Case::outcome, "extraction_failed", "Answer not captured"},
        {Case::outcome, "answered", "Answered"},
        {Case::outcome, "not_interested", "Not interested"},
        {Case::outcome, "voicemail", "Went to voicemail"},
        {Case::disposition, "answered", "Answered, then failed"},
        {Case::disposition, "credits_held", "Calling paused"},
        {Case::disposition, "destination_unsupported", "Not called"},
        {Case::disposition, "carrier_timeout", "Carrier timeout"},
        {Case::disposition, "busy", "Line was busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const QString token = QString::fromLatin1(c.token);
        const QString got = c.kind == Case::status    ? targetStatusLabel(t, token)
                            : c.kind == Case::outcome ? humanizeOutcome(t, token)
                                                      : humanizeDisposition(t, token);
        EXPECT_EQ(got, QString::fromUtf8(c.text));
    }
    JobTarget target;
    target.status = QStringLiteral("failed");
    EXPECT_EQ(recipientStatusText(t, target), QStringLiteral("Failed"));
    target.result = JobTargetResult{};
    // An outcome that is present but empty counts as none, so the status still speaks. Once the
    // outcome has a token, as below, it takes the place of "Failed".
    target.result->outcome = QStringLiteral("");
    EXPECT_EQ(recipientStatusText(t, target), QStringLiteral("Failed"));
    target.result->outcome = QStringLiteral("callback_requested");
    EXPECT_EQ(recipientStatusText(t, target), QStringLiteral("Callback requested"));
}

TEST(JobResultLabelsTest, AnAttemptReasonOnlyWhenItSaysMore) {
    const AppLocalizations t = english();
    JobAttempt blank = attempt(1, "busy");
    // Spaces alone are no reason.
    blank.failureReason = QStringLiteral("   ");
    EXPECT_EQ(attemptReason(t, blank), std::nullopt);
    JobAttempt same = attempt(1, "busy");
    // Repeats the text of the "busy" disposition word for word, so showing it would say the same
    // thing twice.
    same.failureReason = QStringLiteral("Line was busy");
    EXPECT_EQ(attemptReason(t, same), std::nullopt);
    JobAttempt more = attempt(1, "failed");
    // Differs from the disposition's text and is kept, without the spaces around it.
    more.failureReason = QStringLiteral(" Carrier rejected the call ");
    EXPECT_EQ(attemptReason(t, more), std::optional<QString>(QStringLiteral("Carrier rejected the call")));
}

TEST(JobResultLabelsTest, TheBreakdownKeepsTheTopThreeWithHalvesRoundedUp) {
    JobResponse job;
    JobTarget a, b, c;
    a.status = b.status = QStringLiteral("failed");
    c.status = QStringLiteral("completed");
    // The two failed recipients have nine attempts, and the one without a disposition is left out
    // of the total. Of the remaining eight, "busy" has 2 + 1 and "no_answer" 1 + 2.
    a.attempts = std::vector<JobAttempt>{attempt(1, "busy"), attempt(2, "no_answer"), attempt(3, "busy"),
                                         attempt(4, nullptr)};
    b.attempts = std::vector<JobAttempt>{attempt(1, "no_answer"), attempt(2, "busy"), attempt(3, "no_answer"),
                                         attempt(4, "voicemail"), attempt(5, "failed")};
    // A completed recipient's attempts are not failures.
    c.attempts = std::vector<JobAttempt>{attempt(1, "voicemail"), attempt(2, "voicemail")};
    job.targets = {a, b, c};
    const std::vector<FailureShare> shares = failureBreakdown(job);
    // 3 of 8 is 37.5 % and becomes 38; 1 of 8 is 12.5 % and becomes 13. "failed" also has one
    // attempt but comes fourth and is dropped, so the shares need not add up to 100. Equal counts
    // stand in the order they were first met.
    const std::vector<FailureShare> expected{{QStringLiteral("busy"), 3, 38},
                                             {QStringLiteral("no_answer"), 3, 38},
                                             {QStringLiteral("voicemail"), 1, 13}};
    EXPECT_EQ(shares, expected);
    // With no disposition at all there is no total to divide by, and the list is empty.
    JobTarget bare;
    bare.status = QStringLiteral("failed");
    bare.attempts = std::vector<JobAttempt>{attempt(1, nullptr)};
    job.targets = {bare};
    EXPECT_TRUE(failureBreakdown(job).empty());
}

TEST(JobResultLabelsTest, TheSingleFailureReasonIsSearchedInOrder) {
    const AppLocalizations t = english();
    JobResponse job;
    JobTarget silent;
    silent.status = QStringLiteral("failed");
    job.targets = {silent};
    // A failed recipient without attempts leaves the general sentence.
    EXPECT_EQ(singleFailureReason(t, job), QStringLiteral("No reason was reported."));
    JobTarget dispositions = silent;
    // The third attempt has no disposition, so the search goes back to the second, "no_answer".
    dispositions.attempts =
        std::vector<JobAttempt>{attempt(1, "busy"), attempt(2, "no_answer"), attempt(3, nullptr)};
    // The silent recipient comes first and is passed over, not answered with the general sentence.
    job.targets = {silent, dispositions};
    // The last attempt with a disposition, of the first failed target that gives one.
    EXPECT_EQ(singleFailureReason(t, job), QStringLiteral("No answer"));
    JobTarget message = dispositions;
    (*message.attempts)[0].failureReason = QStringLiteral("Number disconnected");
    // The message sits on the first attempt and still wins over the later "no_answer": a written
    // reason goes before a disposition.
    job.targets = {message};
    EXPECT_EQ(singleFailureReason(t, job), QStringLiteral("Number disconnected"));
}

TEST(JobDetailLayoutTest, TypeAndStatusDecideTheSections) {
    struct Case {
        const char* type;
        int targets;
        const char* status;
        bool multi, progress, startTime;
    };
    // A "single" job stays single even with three targets, and a "batch" needs at least two to
    // count as several. A queued batch shows progress with two targets but not with one. A draft
    // shows its start time and no progress; the finished statuses show neither.
    const std::vector<Case> cases{
        {"single", 3, "in_progress", false, true, false}, {"batch", 1, "queued", false, false, true},
        {"batch", 2, "queued", true, true, true},         {"batch", 2, "paused", true, true, true},
        {"batch", 0, "scheduled", false, false, true},    {"batch", 3, "draft", true, false, true},
        {"batch", 3, "completed", true, false, false},    {"batch", 3, "failed", true, false, false},
        {"batch", 3, "cancelled", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + std::to_string(c.targets) + "/" + c.status);
        // The start time is present in all cases, so a hidden one follows from the type or the
        // status and not from missing data.
        nlohmann::json body = {{"job_id", "j"},
                               {"job_type", c.type},
                               {"status", c.status},
                               {"scheduling", {{"start_at", "2026-02-01T10:00:00Z"}}}};
        // Set even for no targets, so the job with zero recipients has an empty list instead of a
        // missing field.
        body["targets"] = nlohmann::json::array();
        for (int i = 0; i < c.targets; ++i)
            body["targets"].push_back(
                {{"target_id", "t" + std::to_string(i)}, {"phone", "+1415555010" + std::to_string(i)}});
        const JobResponse job = jobOf(body);
        EXPECT_EQ(isMultiRecipientJob(job), c.multi);
        EXPECT_EQ(jobShowsHeroProgress(job), c.progress);
        EXPECT_EQ(jobShowsStartTime(job), c.startTime);
    }
}

TEST(JobDetailLayoutTest, ResultsAndTotalsComeFromFinishedRecipients) {
    nlohmann::json body = fx::multiJob();
    // Completed, but with neither a result nor an attempt: there is nothing to show for it.
    body["targets"].push_back({{"target_id", "t4"}, {"phone", "+1"}, {"status", "completed"}});
    // Has a result but is still running, so it must stay out of the list.
    body["targets"].push_back(
        {{"target_id", "t5"}, {"phone", "+2"}, {"status", "in_progress"}, {"result", {{"summary", "x"}}}});
    // Skipped, yet it has an attempt, which is enough to be listed. The pending cost of 9 must
    // stay out of the credits.
    body["targets"].push_back({{"target_id", "t6"},
                               {"phone", "+3"},
                               {"status", "skipped"},
                               {"attempts", nlohmann::json::array({{{"attempt_number", 1},
                                                                    {"started_at", "2026-01-14T11:00:00Z"},
                                                                    {"cost_cents", 9},
                                                                    {"cost_pending", true}}})}});
    const JobResponse job = jobOf(body);
    QStringList ids;
    // The pointers lead into job, which has to outlive them.
    for (const JobTarget* t : jobResultTargets(job))
        ids << t->targetId;
    EXPECT_EQ(ids, (QStringList{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t6")}));
    const CallTotals totals = jobCallTotals(job);
    EXPECT_EQ(totals.credits, 42); // the pending attempt's cost is not counted
    EXPECT_EQ(totals.seconds, 200);
    EXPECT_EQ(totals.firstCallAt, QDateTime::fromString(QStringLiteral("2026-01-14T09:00:00Z"), Qt::ISODate));
    // The start of t6's attempt: a pending cost keeps an attempt out of the credits but not out of
    // the call times.
    EXPECT_EQ(totals.lastCallAt, QDateTime::fromString(QStringLiteral("2026-01-14T11:00:00Z"), Qt::ISODate));
    // The attempt of t6 still waits for its cost, which is enough by itself.
    EXPECT_TRUE(jobCostPending(job));
}

TEST(JobDetailLayoutTest, TranscriptLabelsFallOnSideChangesAndTheOmission) {
    // Builds turns that differ in their role alone, as the sides and labels are what is compared.
    auto turns = [](std::initializer_list<const char*> roles) {
        std::vector<JobTranscriptTurn> out;
        for (const char* r : roles) {
            JobTranscriptTurn t;
            t.role = QString::fromLatin1(r);
            out.push_back(t);
        }
        return out;
    };
    using K = TranscriptLine::Kind;
    const auto four = turns({"ai", "ai", "user", "assistant"});
    // After the kind and the turn's index come the agent's side, whether the label shows, and the
    // space. Turn 1 follows on the same side: no label and 4. Turns 2 and 3 change sides: label
    // and 12. "ai" and "assistant" are both the agent's side.
    std::vector<TranscriptLine> expected{{K::turn, 0, true, true, 4},
                                         {K::turn, 1, true, false, 4},
                                         {K::turn, 2, false, true, 12},
                                         {K::turn, 3, true, true, 12}};
    EXPECT_EQ(transcriptLines(four, std::nullopt), expected);
    // The note before turn 2, whose label shows although its side did not change.
    const auto same = turns({"ai", "ai", "ai"});
    expected = {{K::turn, 0, true, true, 4},
                {K::turn, 1, true, false, 4},
                {K::omitted, 2, false, false, 8},
                {K::turn, 2, true, true, 12}};
    EXPECT_EQ(transcriptLines(same, 2), expected);
    // An omission at the end, index 3 of three turns, still gets its note, after the last turn.
    EXPECT_EQ(transcriptLines(same, 3).back().kind, K::omitted);
    // An empty transcript can still have its note, as the one line.
    expected = {{K::omitted, 0, false, false, 8}};
    EXPECT_EQ(transcriptLines({}, 0), expected);
    // An empty role falls on the other side, not the agent's.
    EXPECT_FALSE(transcriptLines(turns({""}), std::nullopt).front().agent);
}

TEST(JobResultCardsTest, SpansTruncationAndIsolation) {
    // Built in local time, so the day and the clock time hold in whatever zone the test runs.
    const QDateTime start = QDateTime(QDate(2026, 1, 14), QTime(9, 0), Qt::LocalTime);
    // 9:00:00 to 9:00:40 lies within one minute, so the end would read like the start and no dash
    // appears.
    const QString s = jobCallSpan(nullptr, start, start.addSecs(40));
    EXPECT_FALSE(s.contains(QChar(0x2013)));
    EXPECT_EQ(jobCallSpan(nullptr, start, std::nullopt), s);
    // An end ten minutes before the start is treated like a missing end.
    EXPECT_EQ(jobCallSpan(nullptr, start, start.addSecs(-600)), s);
    const QString sameDay = jobCallSpan(nullptr, start, start.addSecs(3600));
    EXPECT_TRUE(sameDay.startsWith(s + QChar(0x2013)));
    const QString otherDay = jobCallSpan(nullptr, start, start.addDays(2));
    EXPECT_TRUE(otherDay.startsWith(s + QChar(0x2013)));
    // An end on another day needs more than its clock time, so the text is longer than for the
    // same day.
    EXPECT_GT(otherDay.size(), sameDay.size());

    // The limit is inclusive: 200 characters pass whole, while 201 are cut to 199 and the
    // ellipsis, again 200.
    EXPECT_EQ(truncateSample(QString(200, QLatin1Char('a'))).size(), 200);
    const QString cut = truncateSample(QString(201, QLatin1Char('a')));
    EXPECT_EQ(cut.size(), 200);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    // A pair across the cut is kept whole or left out, never halved.
    const QString emoji = QString(198, QLatin1Char('a')) + QString::fromUtf8("😀") + QStringLiteral("tail");
    // The emoji takes two UTF-16 units, at 198 and 199. A plain cut after 199 units would keep its
    // first half alone, right before the ellipsis, which is the place checked next.
    const QString kept = truncateSample(emoji);
    EXPECT_FALSE(kept.at(kept.size() - 2).isHighSurrogate());
    EXPECT_TRUE(kept.endsWith(QChar(0x2026)));

    struct Case {
        const char* text;
        // U+2066 opens a left-to-right isolate and U+2067 a right-to-left one; U+2069 closes
        // either.
        QChar open; // 0: unchanged
    };
    // The share of right-to-left words decides: one of three is 33 % and stays left to right, two
    // of three is 67 % and turns. A time and a web address read left to right. Text of punctuation
    // alone gets no isolate.
    const std::vector<Case> cases{
        {"hello world", QChar(0x2066)},         {"שלום עולם", QChar(0x2067)},
        {"שלום hello world", QChar(0x2066)}, // one of three is not above 40 %
        {"שלום עולם hello", QChar(0x2067)},     {"12:30", QChar(0x2066)},
        {"https://example.com", QChar(0x2066)}, {"- ...", QChar()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QString out = isolateText(text);
        if (c.open.isNull()) {
            EXPECT_EQ(out, text);
        } else {
            // The text between the marks must come back unchanged.
            EXPECT_EQ(out, c.open + text + QChar(0x2069));
        }
    }
    // 12.5 % rounds up to 13, the same rounding as in the failure breakdown.
    EXPECT_EQ(sharePercent(1, 8), 13);
    // A total of zero gives 0 instead of a division by zero.
    EXPECT_EQ(sharePercent(0, 0), 0);
    // At factor 1.0 a value of 32 characters still fits beside its label and 33 do not; at 1.3
    // even one character stacks.
    EXPECT_FALSE(factRowStacks(QString(32, QLatin1Char('x')), 1.0));
    EXPECT_TRUE(factRowStacks(QString(33, QLatin1Char('x')), 1.0));
    EXPECT_TRUE(factRowStacks(QStringLiteral("x"), 1.3));
}

TEST(JobResultCardsTest, AnalysisBlocksStopAtDepthTwoAndOneItemListsCollapse) {
    const AppLocalizations t = english();
    const QString tag = QStringLiteral("en");
    // Takes the raw text through the parser and the line builder together; the hidden keys are
    // given to the parser. The callback rewrites the value of "outcome" and returns nullopt for
    // other keys, which keeps their values as they are.
    auto lines = [&](const char* text, QSet<QString> hidden = {}) {
        return callAnalysisLines(t, tag, CallAnalysis::parse(QString::fromUtf8(text), hidden),
                                 [&](const QString& key, const QString& value) -> std::optional<QString> {
                                     if (key == QLatin1String("outcome"))
                                         return humanizeOutcome(t, value);
                                     return std::nullopt;
                                 });
    };
    using L = AnalysisLine;
    // Text that is not JSON becomes one line without a label.
    EXPECT_EQ(lines("Plain words here."),
              (std::vector<L>{{0, {}, QStringLiteral("Plain words here."), false}}));
    // The fields are depth, label, text and bullet. The label has a line of its own, and the items
    // follow it at the same depth.
    EXPECT_EQ(lines(R"({"next":["a","b","c"]})"), (std::vector<L>{{0, QStringLiteral("Next"), {}, false},
                                                                  {0, {}, QStringLiteral("a"), true},
                                                                  {0, {}, QStringLiteral("b"), true},
                                                                  {0, {}, QStringLiteral("c"), true}}));
    // A list of one item loses its bullet and reads like a plain value.
    EXPECT_EQ(lines(R"({"next":["only"]})"), (std::vector<L>{{0, QStringLiteral("Next"), {}, false},
                                                             {0, {}, QStringLiteral("only"), false}}));
    // The one object in the list gets no bullet either; its fields stand one level deeper. The
    // blank "empty" value leaves no line, not even its label.
    EXPECT_EQ(lines(R"({"who":[{"name":"Ada","empty":" "}]})"),
              (std::vector<L>{{0, QStringLiteral("Who"), {}, false},
                              {1, QStringLiteral("Name"), {}, false},
                              {1, {}, QStringLiteral("Ada"), false}}));
    // Depth 2 reads as one line of its values.
    const std::vector<L> deep = lines(R"({"a":{"b":{"c":{"d":1,"e":"x"}}}})");
    // Checked first, because back() on an empty vector is undefined.
    ASSERT_FALSE(deep.empty());
    // "a" stands at depth 0 and "b" at 1, so what "b" holds is at 2, where nesting ends: the
    // values under "c" become one text without a label.
    EXPECT_EQ(deep.back().depth, 2);
    EXPECT_EQ(deep.back().label, QString());
    EXPECT_FALSE(deep.back().text.isEmpty());
    // The same token under two keys: "outcome" is put in words, while "note" keeps it as written.
    EXPECT_EQ(lines(R"({"outcome":"no_answer","note":"no_answer"})"),
              (std::vector<L>{{0, QStringLiteral("Outcome"), {}, false},
                              {0, {}, QStringLiteral("No answer"), false},
                              {0, QStringLiteral("Note"), {}, false},
                              {0, {}, QStringLiteral("no_answer"), false}}));
    // With both keys hidden nothing is left, and the result is empty instead of labels without
    // values.
    EXPECT_TRUE(lines(R"({"summary":"x","collected_data":{"a":1}})",
                      {QStringLiteral("summary"), QStringLiteral("collected_data")})
                    .empty());
}

} // namespace
} // namespace velquin::jobs
