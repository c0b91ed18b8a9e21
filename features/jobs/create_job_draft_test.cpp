/*
 * Checks the rules of a job draft by plain function calls on hand-built values, with no widget or
 * network involved. Each test or table row builds its own draft, and those about limits, fields,
 * labels and success criteria put a JobTemplate into it first, because the rules read the template
 * from there. Other tests change the draft through addTargets, removeTarget, editDetail,
 * markProblem or applyTemplate and then look at which keys, values and recipients are left. The
 * signature test compares a draft with seeds taken from it before the edits.
 */
#include "features/jobs/create_job_draft.h"

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

// Builds a template whose schema carries just the two limit settings. nullopt means the schema
// leaves the setting out, which the rules keep apart from false and 0.
std::optional<JobTemplate> withSchema(std::optional<bool> allowMultiple, std::optional<qint64> maxTargets) {
    JobTemplate t;
    t.templateId = QStringLiteral("t");
    TargetSchema s;
    s.allowMultiple = allowMultiple;
    s.maxTargets = maxTargets;
    t.targetSchema = s;
    return t;
}

// Without a template or schema the limit is 50. With a schema, anything but an explicit
// allowMultiple of true gives 1, even when maxTargets is 10. With true, maxTargets is held between
// 1 and 50: 120 becomes 50, 0 becomes 1, 7 stays 7, and an absent maximum gives 50.
TEST(CreateJobDraftRules, TargetLimit) {
    struct Case {
        const char* name;
        std::optional<JobTemplate> tpl;
        int limit;
    };
    JobTemplate noSchema;
    const std::vector<Case> cases{
        {"no template", std::nullopt, 50},
        {"template without schema", noSchema, 50},
        {"allow_multiple absent", withSchema(std::nullopt, 10), 1},
        {"allow_multiple false", withSchema(false, 10), 1},
        {"max 120", withSchema(true, 120), 50},
        {"max 0", withSchema(true, 0), 1},
        {"max absent", withSchema(true, std::nullopt), 50},
        {"max 7", withSchema(true, 7), 7},
    };
    for (const Case& c : cases) {
        CreateJobDraft d;
        d.jobTemplate = c.tpl;
        EXPECT_EQ(targetLimit(d), c.limit) << c.name;
    }
}

// A two-letter country is used as it is. "DEU" and a missing country both fall back to the region
// part of the locale, so "en-US" gives US and "fr-FR" gives FR.
TEST(CreateJobDraftRules, PhoneRegionTakesOnlyTwoLetterCountries) {
    EXPECT_EQ(phoneRegion(QStringLiteral("DE"), QStringLiteral("en-US")), QStringLiteral("DE"));
    EXPECT_EQ(phoneRegion(QStringLiteral("DEU"), QStringLiteral("en-US")), QStringLiteral("US"));
    EXPECT_EQ(phoneRegion(std::nullopt, QStringLiteral("fr-FR")), QStringLiteral("FR"));
}

TEST(CreateJobDraftRules, FieldsLabelsAndRecipientValues) {
    JobTemplate t;
    TargetSchema s;
    // Four fields go in and two come out: "phone" and the field with an empty key are dropped, and
    // the other two keep the schema's order.
    s.fields = std::vector<TargetField>{{QStringLiteral("phone")},
                                        {QString()},
                                        {QStringLiteral("first_name"), QStringLiteral("First name")},
                                        {QStringLiteral("account_id")}};
    t.targetSchema = s;
    // The same key is labelled "First name" by the field and "Given name" here, so the test can
    // tell which source is used. account_id has no label in either place, so its label is made
    // from the key itself.
    t.variables = {JobTemplateVariable{QStringLiteral("first_name"), QStringLiteral("Given name")}};
    CreateJobDraft d;
    d.jobTemplate = t;
    ASSERT_EQ(targetFields(d).size(), 2u);
    EXPECT_EQ(targetFields(d)[0].key, QStringLiteral("first_name"));
    EXPECT_EQ(fieldLabel(d, QStringLiteral("first_name")), QStringLiteral("Given name"))
        << "the variable's label wins";
    EXPECT_EQ(fieldLabel(d, QStringLiteral("account_id")), QStringLiteral("Account id"));

    // Typed before any recipient: part of the preview until someone is added, then theirs.
    d.recipientValues[QString()].insert(QStringLiteral("account_id"), QStringLiteral("A-1"));
    EXPECT_EQ(previewValues(d).value(QStringLiteral("account_id")), QStringLiteral("A-1"));
    // Adding the first recipients moves the values held under the empty key to them, so that key
    // is gone afterwards. The second target has no name, to show that first_name is then left out
    // instead of being set to an empty text.
    addTargets(d, {CreateJobTarget{QStringLiteral("+14155550100"), QStringLiteral("Ana")},
                   CreateJobTarget{QStringLiteral("+14155550101")}});
    EXPECT_FALSE(d.recipientValues.contains(QString()));
    EXPECT_EQ(targetValues(d, d.targets[0]).value(QStringLiteral("account_id")), QStringLiteral("A-1"));
    EXPECT_EQ(targetValues(d, d.targets[0]).value(QStringLiteral("first_name")), QStringLiteral("Ana"));
    EXPECT_FALSE(targetValues(d, d.targets[1]).contains(QStringLiteral("first_name"))) << "no name, no value";
    // Until now first_name came from the target's own name, "Ana". A value typed for that number
    // takes precedence over it.
    d.recipientValues[QStringLiteral("+14155550100")].insert(QStringLiteral("first_name"),
                                                             QStringLiteral("Annie"));
    EXPECT_EQ(targetValues(d, d.targets[0]).value(QStringLiteral("first_name")), QStringLiteral("Annie"));

    d.focusRecipient = QStringLiteral("+14155550101");
    // Compares addresses: previewTarget has to point into d.targets, not at a copy. Such a pointer
    // must not be kept across a change of the list.
    EXPECT_EQ(previewTarget(d), &d.targets[1]);
    // Targets are removed by index but their values are keyed by number. Index 0 is +14155550100,
    // the number "Annie" was stored under.
    removeTarget(d, 0);
    EXPECT_FALSE(d.recipientValues.contains(QStringLiteral("+14155550100")))
        << "a removed recipient's values go";
}

// The required data is what the template asks for, cut down to the fields the draft still
// collects: date and time are required, date is collected, so date remains. When nothing remains
// the result is an empty optional, not an object with an empty list.
TEST(CreateJobDraftRules, SuccessCriteriaAndConstraints) {
    JobTemplate t;
    SuccessCriteriaTemplate sc;
    sc.requiredData = QStringList{QStringLiteral("date"), QStringLiteral("time")};
    t.successCriteriaTemplate = sc;
    CreateJobDraft d;
    d.jobTemplate = t;
    d.dataFields = {JobDataField{QStringLiteral("date")}};
    ASSERT_TRUE(successCriteria(d));
    EXPECT_EQ(successCriteria(d)->requiredData, QStringList{QStringLiteral("date")});
    d.dataFields.clear();
    EXPECT_FALSE(successCriteria(d)) << "no primary, no required key left, no outcome";

    struct Case {
        JobConstraints c;
        bool counts;
    };
    // A setting that is present does not count by itself: empty lists and 0 are treated like
    // absent ones. One list entry, the number 1 or a default VerificationConfig is enough. The
    // rows have no names, so a failure prints the index.
    const std::vector<Case> cases{
        {{}, false},
        {{std::nullopt, std::nullopt, 0}, false},
        {{std::nullopt, std::nullopt, 1}, true},
        {{QStringList{}, QStringList{}}, false},
        {{QStringList{QStringLiteral("ssn")}}, true},
        {{std::nullopt, QStringList{QStringLiteral("price")}}, true},
        {{std::nullopt, std::nullopt, std::nullopt, VerificationConfig{}}, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(hasConstraints(cases[i].c), cases[i].counts) << i;
}

TEST(CreateJobDraftRules, ValueChecksFollowMentions) {
    JobTemplate t;
    TargetSchema s;
    s.allowMultiple = true;
    s.fields = std::vector<TargetField>{{QStringLiteral("city")}};
    t.targetSchema = s;
    CreateJobDraft d;
    d.jobTemplate = t;
    d.objective = QStringLiteral("Call");
    d.targets = {{QStringLiteral("+14155550100")}, {QStringLiteral("+14155550101")}};
    EXPECT_FALSE(objectiveOrValueProblem(d)) << "an optional field no text mentions may stay empty";
    // Mentioning {{city}} makes the optional field necessary for the recipients. The first one has
    // "Porto" and the second has nothing, so the problem names both the key and the second number.
    d.objective = QStringLiteral("Call about {{city}}");
    d.recipientValues[QStringLiteral("+14155550100")].insert(QStringLiteral("city"), QStringLiteral("Porto"));
    const auto p = objectiveOrValueProblem(d);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->key, QStringLiteral("city"));
    EXPECT_EQ(p->recipient, QStringLiteral("+14155550101"));
    EXPECT_FALSE(objectiveOrValueProblem(d, true)) << "a rehearsal checks the preview recipient only";
    // Has to come after the rehearsal check above: it moves the focus to the second recipient, who
    // has no city, and the preview recipient would then be that one.
    markProblem(d, *p);
    EXPECT_EQ(d.focusRecipient, QStringLiteral("+14155550101"));
    EXPECT_TRUE(d.variableKeys.isEmpty()) << "a recipient field is not a job-wide key";
}

TEST(CreateJobDraftRules, EditDetailAddsNewKeysOnce) {
    JobTemplate t;
    TargetSchema s;
    s.fields = std::vector<TargetField>{{QStringLiteral("first_name")}};
    t.targetSchema = s;
    CreateJobDraft d;
    d.jobTemplate = t;
    // first_name is already a recipient field, so it is not added to the job-wide keys. "store" is
    // new and is added by the first call; the second call finds it there.
    editDetail(d, QStringLiteral("first_name"));
    editDetail(d, QStringLiteral("store"));
    editDetail(d, QStringLiteral("store"));
    EXPECT_EQ(d.variableKeys, QStringList{QStringLiteral("store")});
}

TEST(CreateJobDraftRules, TemplatesReplaceTheMissionOnly) {
    JobTemplate t;
    t.templateId = QStringLiteral("t1");
    MissionTemplate m;
    m.objective = QStringLiteral("Remind {{first_name}}");
    // Present but empty, unlike an absent tone. The draft starts as "friendly", so the expected
    // "professional" proves a fallback and not a value left alone.
    m.tone = QString();
    m.dynamicInfoKeys = QStringList{QStringLiteral("first_name"), QStringLiteral("agent")};
    t.missionTemplate = m;
    TargetSchema s;
    s.fields = std::vector<TargetField>{{QStringLiteral("first_name")}};
    t.targetSchema = s;
    // The last argument ties the variable to the account, which is how "Ana" from DraftAccount
    // becomes the value of "agent".
    t.variables = {JobTemplateVariable{QStringLiteral("agent"), std::nullopt, std::nullopt, std::nullopt,
                                       QStringLiteral("profile")}};

    CreateJobDraft d;
    d.targets = {{QStringLiteral("+14155550100")}};
    d.callerId = QStringLiteral("+14155550199");
    d.recipientValues[QStringLiteral("+14155550100")].insert(QStringLiteral("x"), QStringLiteral("y"));
    d.tone = QStringLiteral("friendly");
    applyTemplate(d, t, DraftAccount{QStringLiteral("Ana")});
    EXPECT_EQ(d.tone, QStringLiteral("professional")) << "an empty tone";
    EXPECT_EQ(d.variableKeys, QStringList{QStringLiteral("agent")}) << "recipient fields are not job-wide";
    EXPECT_EQ(d.variableValues.value(QStringLiteral("agent")), QStringLiteral("Ana"));
    EXPECT_TRUE(d.recipientValues.isEmpty());
    EXPECT_EQ(d.targets.size(), 1u);
    EXPECT_EQ(d.callerId, QStringLiteral("+14155550199"));

    // The draft still holds "Ana" from the first call, so this shows that a value from an earlier
    // template is dropped when the account has no name to give.
    applyTemplate(d, t, DraftAccount{});
    EXPECT_FALSE(d.variableValues.contains(QStringLiteral("agent"))) << "no loaded profile, no name";

    d.objective = QStringLiteral("Mine");
    applyTemplate(d, std::nullopt, DraftAccount{});
    EXPECT_EQ(d.objective, QStringLiteral("Mine")) << "blank keeps objective, context and tone";
    EXPECT_TRUE(d.variableKeys.isEmpty());
}

TEST(CreateJobDraftRules, SignaturesSeeChangesSinceTheSeed) {
    CreateJobDraft d;
    // The seeds are a snapshot, so they have to be taken before the first edit.
    DraftSeeds seeds = seedsOf(d);
    EXPECT_FALSE(isDraftDirty(d, seeds));
    d.objective = QStringLiteral("a");
    EXPECT_TRUE(isDraftDirty(d, seeds));
    // The last argument asks on behalf of the blank choice. An edited objective survives that
    // choice and does not count, while an edited persona does.
    EXPECT_TRUE(changedSinceSeed(d, seeds, false));
    EXPECT_FALSE(changedSinceSeed(d, seeds, true))
        << "blank keeps the objective, so it is not a change for it";
    d.persona = QStringLiteral("Agent");
    EXPECT_TRUE(changedSinceSeed(d, seeds, true));
    // The order of the signature is fixed.
    EXPECT_TRUE(extrasSignature(d).startsWith(QStringLiteral("{\"persona\":\"Agent\",\"questions\"")));
}

TEST(CreateJobDraftRules, RecipientProblemsInOrder) {
    struct Case {
        const char* name;
        int targets;
        std::optional<JobTemplate> tpl;
        QString bulk;
        std::optional<RecipientsProblem> problem;
    };
    std::optional<JobTemplate> min3 = withSchema(true, 10);
    min3->targetSchema->minTargets = 3;
    // The overLimit row has two targets against a limit of 1. Text left in the bulk box is
    // reported even though one recipient exists, but blanks alone, as in the last row, are not
    // pending numbers.
    const std::vector<Case> cases{
        {"none", 0, std::nullopt, QString(), RecipientsProblem::none},
        {"over the limit", 2, withSchema(false, std::nullopt), QString(), RecipientsProblem::overLimit},
        {"pending numbers even with enough", 1, std::nullopt, QStringLiteral(" 1 "),
         RecipientsProblem::pendingNumbers},
        {"below the minimum", 2, min3, QString(), RecipientsProblem::belowMinimum},
        {"fine", 3, min3, QStringLiteral("  "), std::nullopt},
    };
    for (const Case& c : cases) {
        CreateJobDraft d;
        d.jobTemplate = c.tpl;
        d.bulkText = c.bulk;
        for (int i = 0; i < c.targets; ++i)
            d.targets.push_back({QStringLiteral("+1415555010%1").arg(i)});
        const auto p = recipientsProblem(d);
        // Wraps the kind in an optional so that "no problem" compares equal to nullopt and an
        // empty p is never dereferenced.
        EXPECT_EQ(p ? std::optional(p->recipients) : std::nullopt, c.problem) << c.name;
    }
}

} // namespace
} // namespace velquin::jobs
