/*
 * Checks the template form against one stored template that fills nearly every section. The tests
 * open it with fromTemplate(), change form values and compare the signature, the derived keys or
 * the template that toTemplate() builds. Blank forms cover the case in which there is nothing to
 * carry over.
 */
#include "features/jobs/job_template_form.h"

#include "core/utils/json.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velquin::jobs {
namespace {

// The fixture mixes keys on purpose: "old_key" is declared but used in no text, "name" is declared
// and used, and the required key "missing" has no data field. The tests on derived keys and on
// saving depend on these differences.
JobTemplate storedTemplate() {
    return JobTemplate::fromJson(wire::parse(R"({
        "template_id": "t1", "name": "Reminder", "description": "Dental", "icon": "pills",
        "category": "medical", "is_system": false, "created_at": "2026-01-02T03:04:05Z",
        "ai_model": "m1", "ai_voice": "v1",
        "mission_template": {
            "objective": "Remind {{name}}", "tone": "warm", "persona": "Front desk",
            "static_info": {"clinic": "Acme"},
            "dynamic_info_keys": ["old_key", "name"],
            "questions": [{"question": "Coming on {{day}}?", "follow_up": "Why not {{reason}}"}],
            "data_to_collect": [{"key": "slot", "type": "enum", "enum_values": ["am"], "ask_directly": true,
                                 "description": "{{slot_hint}}"},
                                {"key": "gone"}]
        },
        "success_criteria_template": {"primary": "Confirmed", "required_data": ["slot", "missing"],
            "possible_outcomes": [{"outcome": "ok", "next_action": "Call {{name}} back {{when}}"}]},
        "constraints_template": {"verification_required": {"verify_speaking_to": "patient"}}
    })"));
}

TEST(JobTemplateFormTest, SignatureIgnoresSurroundingSpacesAndChangesBack) {
    const JobTemplateForm opened = JobTemplateForm::fromTemplate(storedTemplate());
    const QString initial = opened.signature();
    // Compares the start of the text, which pins the order of the first keys as well as their
    // values.
    EXPECT_TRUE(
        initial.startsWith(R"({"name":"Reminder","description":"Dental","icon":"pills","objective":)"))
        << initial.toStdString();

    struct Case {
        const char* what;
        std::function<void(JobTemplateForm&)> edit;
        bool dirty;
    };
    for (const Case& c : std::vector<Case>{
             {"spaces around the name", [](JobTemplateForm& f) { f.name = "  Reminder "; }, false},
             {"changed and back",
              [](JobTemplateForm& f) {
                  f.persona = "X";
                  f.persona = "Front desk";
              },
              false},
             {"another tone", [](JobTemplateForm& f) { f.tone = "formal"; }, true},
             {"another voice", [](JobTemplateForm& f) { f.aiVoice = ""; }, true},
             {"a limit", [](JobTemplateForm& f) { f.constraints.maxDurationSeconds = 60; }, true},
             {"a question's text", [](JobTemplateForm& f) { f.questions[0].question = "Other"; }, true}}) {
        // A fresh copy for each case, so one edit cannot make the next case dirty.
        JobTemplateForm form = opened;
        c.edit(form);
        EXPECT_EQ(form.signature() != initial, c.dirty) << c.what;
    }
}

TEST(JobTemplateFormTest, DerivedKeysKeepTheDeclaredOnesThenFollowTheTextOrder) {
    JobTemplateForm form = JobTemplateForm::fromTemplate(storedTemplate());
    // The stored mission has no context; this text adds the new key "city" and repeats "name",
    // which must not appear twice.
    form.context = "For {{city}} and {{name}}";
    // Declared keys come first: old_key, name. The objective adds nothing new, the context adds
    // city, the question day and its follow-up reason, the data field slot_hint, and the outcome
    // when.
    EXPECT_EQ(form.derivedKeys(),
              (QStringList{"old_key", "name", "city", "day", "reason", "slot_hint", "when"}));
    EXPECT_TRUE(JobTemplateForm{}.derivedKeys().isEmpty());
}

TEST(JobTemplateFormTest, SavedTemplateCarriesWhatTheFormDoesNotShow) {
    const JobTemplate stored = storedTemplate();
    // The invalid QDateTime would show up in createdAt if the save took the time passed in instead
    // of the stored one.
    const JobTemplate saved = JobTemplateForm::fromTemplate(stored).toTemplate(stored, QDateTime());
    EXPECT_EQ(saved.templateId, "t1");
    EXPECT_EQ(saved.createdAt, stored.createdAt);
    ASSERT_TRUE(saved.missionTemplate);
    EXPECT_EQ(saved.missionTemplate->staticInfo, stored.missionTemplate->staticInfo);
    EXPECT_EQ(saved.missionTemplate->dataToCollect, stored.missionTemplate->dataToCollect)
        << "ask_directly and the choices stay";
    ASSERT_TRUE(saved.successCriteriaTemplate);
    EXPECT_EQ(saved.successCriteriaTemplate->primary, "Confirmed");
    // "missing" was required but matches no data field, so the save drops it. "gone" is a data
    // field that was never required, and a save does not make it so.
    EXPECT_EQ(saved.successCriteriaTemplate->requiredData, QStringList{"slot"})
        << "only keys still collected";
    EXPECT_EQ(saved.constraintsTemplate, stored.constraintsTemplate) << "verification alone keeps the limits";
    EXPECT_FALSE(saved.targetSchema);

    // A blank form: no empty sections, no model or voice, limits without content left out.
    JobTemplateForm blank;
    blank.name = " New ";
    // A limit of 0 must count as no limit: the JSON expected below has no constraints section.
    blank.constraints.maxDurationSeconds = 0;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    const JobTemplate fresh = blank.toTemplate(std::nullopt, now);
    // The whole text is compared, so an empty section that slipped in would fail here. The name is
    // trimmed and the default tone is the one value left in the mission. The creation time is not
    // in the text and is checked on its own.
    EXPECT_EQ(fresh.toJson().dump(), R"({"name":"New","mission_template":{"tone":"professional"}})");
    EXPECT_EQ(fresh.createdAt, now);
}

TEST(JobTemplateFormTest, OnlyAUserTemplateIsUpdated) {
    JobTemplate system = storedTemplate();
    system.isSystem = true;
    // No edited template means a new one, so there is nothing to update.
    EXPECT_FALSE(templateFormIsUpdate(std::nullopt));
    EXPECT_FALSE(templateFormIsUpdate(system));
    EXPECT_TRUE(templateFormIsUpdate(storedTemplate()));
}

} // namespace
} // namespace velquin::jobs
