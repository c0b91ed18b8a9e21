/*
 * Turns a job draft into a reusable template and shows the sheet that asks how to save it. The
 * sheet gathers its answers in choice_, seeded from the template the draft started from, and
 * submit() hands them back as the modal's result once the name is filled in. templateFromDraft()
 * then combines such a choice with the draft into a JobTemplate. Nothing here stores the template:
 * the sheet only returns the choice, and the conversion only builds a value.
 */
#include "features/jobs/save_as_template.h"

#include "core/constants/icon_glyphs.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/kit_glyph.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/job_form_pieces.h"
#include "features/jobs/job_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QVBoxLayout>

namespace velquin::jobs {

namespace {
// Whitespace-only text counts as absent, so "  " gives nullopt and " hr " gives "hr".
std::optional<QString> nonEmpty(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}
} // namespace

// The order matters: the sheet builds one chip per entry and later matches chips to categories by
// index.
const QStringList& jobTemplateCategories() {
    static const QStringList list{QStringLiteral("reservations"), QStringLiteral("government"),
                                  QStringLiteral("hr"),           QStringLiteral("medical"),
                                  QStringLiteral("business"),     QStringLiteral("personal")};
    return list;
}

// Uses the same trimming as nonEmpty(), so a draft that passes here gets a mission objective in
// templateFromDraft().
bool canSaveAsTemplate(const CreateJobDraft& draft) {
    return !draft.objective.trimmed().isEmpty();
}

// A system template can't be overwritten, so it yields nullopt just as a draft without a template
// does, and the sheet then offers no choice between new and replace.
std::optional<JobTemplate> replaceableTemplate(const CreateJobDraft& draft) {
    if (draft.jobTemplate && !draft.jobTemplate->isSystem)
        return draft.jobTemplate;
    return std::nullopt;
}

// choice.replace is not read here, so the result is the same for a new template and a replacement;
// the caller has to act on that flag itself.
JobTemplate templateFromDraft(const CreateJobDraft& d, const SaveAsTemplateChoice& choice,
                              const QDateTime& now) {
    const std::optional<JobTemplate>& from = d.jobTemplate;
    JobTemplate t;
    t.name = choice.name;
    t.description = nonEmpty(choice.description);
    t.icon = choice.icon;
    t.category = choice.category;
    t.isSystem = false;
    // These fields are taken from the source template, system or not, because nothing below fills
    // them from the draft; without the copy they would be lost on saving.
    if (from) {
        t.targetSchema = from->targetSchema;
        t.schedulingDefaults = from->schedulingDefaults;
        t.postCallActionsTemplate = from->postCallActionsTemplate;
        t.chainConfig = from->chainConfig;
        t.tags = from->tags;
    }
    MissionTemplate m;
    m.objective = nonEmpty(d.objective);
    m.context = nonEmpty(d.context);
    m.tone = d.tone;
    m.persona = nonEmpty(d.persona);
    if (from && from->missionTemplate)
        m.staticInfo = from->missionTemplate->staticInfo;
    // Empty lists are skipped here and below, leaving the field at its default instead of storing
    // an empty list.
    if (!d.variableKeys.isEmpty())
        m.dynamicInfoKeys = d.variableKeys;
    if (!d.dataFields.empty())
        m.dataToCollect = d.dataFields;
    if (!d.questions.empty())
        m.questions = d.questions;
    t.missionTemplate = m;
    // An empty requiredData list is dropped, while the primary criterion and the possible outcomes
    // are copied as they are.
    if (const std::optional<JobSuccessCriteriaRequest> criteria = successCriteria(d)) {
        SuccessCriteriaTemplate s;
        s.primary = criteria->primary;
        if (criteria->requiredData && !criteria->requiredData->isEmpty())
            s.requiredData = criteria->requiredData;
        s.possibleOutcomes = criteria->possibleOutcomes;
        t.successCriteriaTemplate = s;
    }
    if (hasConstraints(d.constraints))
        t.constraintsTemplate = d.constraints;
    t.createdAt = now;
    t.aiModel = nonEmpty(d.aiModel);
    t.aiVoice = nonEmpty(d.aiVoice);
    t.mcpServerSelections = d.toolSelections;
    return t;
}

SaveAsTemplateSheet::SaveAsTemplateSheet(const CreateJobDraft& draft, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("jobs.saveAsTemplate"));
    const AppLocalizations t = localizationsOrEnglish(parent);
    // A system template still seeds icon and category below, but existing stays empty for it, so
    // the name and description start blank.
    const std::optional<JobTemplate> existing = replaceableTemplate(draft);
    if (draft.jobTemplate) {
        choice_.icon = draft.jobTemplate->icon;
        choice_.category = draft.jobTemplate->category;
    }
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 8, 0, 24);
    l->setSpacing(0);
    if (existing) {
        const QString name = existing->name.value_or(QString()).trimmed();
        // The order false, true puts "save as new" at index 0 of choices_ and "replace" at index
        // 1, which setReplace() relies on.
        for (const bool replace : {false, true}) {
            AppListTileParams p;
            p.icon = replace ? icon_glyphs::check : icon_glyphs::plus;
            p.title = replace ? t.jobsCreateReplaceTemplate(name.isEmpty() ? t.jobsTemplateUntitled() : name)
                              : t.jobsCreateSaveAsNewTemplate();
            p.selected = replace == choice_.replace;
            p.onTap = [this, replace] { setReplace(replace); };
            auto* row = new AppListTile(p);
            row->setObjectName(replace ? QStringLiteral("jobs.saveAsTemplate.update")
                                       : QStringLiteral("jobs.saveAsTemplate.new"));
            choices_.push_back(row);
            l->addWidget(row);
        }
        l->addSpacing(8);
    }
    // The existing name and description are filled in whichever row is selected, and switching
    // rows leaves the text alone.
    nameCtrl_ = new AppTextController(existing ? existing->name.value_or(QString()) : QString(), this);
    descriptionCtrl_ =
        new AppTextController(existing ? existing->description.value_or(QString()) : QString(), this);
    // The callbacks capture this and read the member pointers only when they run, so onSubmitted
    // may use description_ although it is created further down.
    name_ = new AppTextField({.label = t.jobDetailScreenNameHint(),
                              .controller = nameCtrl_,
                              .hint = t.jobsTemplateNameExampleHint(),
                              .onChanged =
                                  [this](const QString&) {
                                      if (nameError_) {
                                          nameError_.reset();
                                          name_->setError(std::nullopt);
                                      }
                                  },
                              .onSubmitted = [this](const QString&) { description_->editor()->setFocus(); }},
                             this);
    name_->setObjectName(QStringLiteral("jobs.saveAsTemplate.name"));
    l->addWidget(name_);
    l->addSpacing(16);
    description_ = new AppTextField({.label = t.jobsTemplateLabelDescription(),
                                     .controller = descriptionCtrl_,
                                     .hint = t.jobsTemplateDescriptionHint(),
                                     .maxLines = 2},
                                    this);
    l->addWidget(description_);
    l->addSpacing(16);
    icon_ = new TemplateIconPicker(
        choice_.icon,
        [this](const QString& key) {
            choice_.icon = key;
            icon_->setValue(key);
        },
        this);
    l->addWidget(icon_);
    l->addSpacing(16);
    l->addWidget(new JobFormLabel(t.jobsTemplateCategoryLabel(), nullptr, this));
    auto* chips = new QWidget(this);
    auto* flow = new FlowLayout(chips, 8, 8);
    // A seeded category that is not in the list selects no chip, yet stays in choice_ until the
    // user taps one.
    for (const QString& category : jobTemplateCategories()) {
        auto* chip =
            new AppChip({.label = jobTemplateCategoryLabel(t, category),
                         .selected = choice_.category == category,
                         .onTap =
                             [this, category] {
                                 choice_.category = category;
                                 // Exactly one chip ends up selected: tapping "hr" selects index 2
                                 // and clears the rest. Tapping the selected chip again keeps it
                                 // selected.
                                 for (size_t i = 0; i < categories_.size(); ++i)
                                     categories_[i]->setSelected(jobTemplateCategories()[int(i)] == category);
                             }},
                        chips);
        flow->addWidget(chip);
        categories_.push_back(chip);
    }
    l->addWidget(chips);
    l->addSpacing(24);
    auto* save =
        new AuthActionButton(AuthActionButton::Kind::filled, QStringLiteral("jobs.saveAsTemplate.save"));
    save->setLabel(t.jobsCreateSaveTemplate());
    connect(save, &QPushButton::clicked, this, [this] { submit(); });
    l->addWidget(save);
}

SaveAsTemplateSheet::~SaveAsTemplateSheet() = default;

void SaveAsTemplateSheet::setReplace(bool replace) {
    choice_.replace = replace;
    for (size_t i = 0; i < choices_.size(); ++i) {
        AppListTileParams p = choices_[i]->params();
        // With replace true, row 1 gives true == true and is selected, and row 0 gives false ==
        // true and is not; with replace false the two swap.
        p.selected = (i == 1) == replace;
        choices_[i]->setParams(p);
    }
}

// A blank name keeps the sheet open, shows the error and returns focus to the field; nameError_
// stays set until the next edit clears it.
void SaveAsTemplateSheet::submit() {
    const QString name = nameCtrl_->text().trimmed();
    if (name.isEmpty()) {
        nameError_ = localizationsOrEnglish(this).jobsTemplateNameRequired();
        name_->setError(nameError_);
        name_->editor()->setFocus(Qt::OtherFocusReason);
        return;
    }
    choice_.name = name;
    // The description may be empty; templateFromDraft() turns that into an absent value.
    choice_.description = descriptionCtrl_->text().trimmed();
    // The result travels as a QVariant holding the type of choice_, so the receiver must extract
    // that same type.
    closeAppModal(this, QVariant::fromValue(choice_));
}

} // namespace velquin::jobs
