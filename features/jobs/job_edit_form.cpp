/*
 * Builds the edit form of a job as a column of fields and keeps what the user enters in one set of
 * buffers. The constructor fills the fields from those buffers, and each edit callback writes its
 * value back before it reports a change. The schedule, name and extra structure blocks appear only
 * when the job's state allows them. Choosing a start time is left to the owner: the form emits
 * pickStartRequested and gets the answer through setStartAt. Name fields are built in batches, the
 * first by the constructor and the rest by further calls to growNames.
 */
#include "features/jobs/job_edit_form.h"

#include "core/constants/icon_glyphs.h"
#include "core/i18n/formats.h"
#include "core/services/phone_number_service.h"
#include "core/theme/design_tokens.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/capsule_tabs.h"
#include "core/widgets/flow_layout.h"
#include "features/auth/auth_action_button.h"
#include "features/jobs/job_form_pieces.h"
#include "features/jobs/job_labels.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

// Holds the one factory shared by the whole process, created on first use. It starts out unset, so
// callers test it before calling it.
JobEditSectionFactory& sectionFactory() {
    static JobEditSectionFactory factory;
    return factory;
}

} // namespace

// Replaces the previous factory. A form asks for it only while it is being constructed, so set it
// before the first form that needs the extra editors; existing forms keep what they have.
void setJobEditSectionFactory(JobEditSectionFactory factory) {
    sectionFactory() = std::move(factory);
}

// The argument buffers is moved from in the initializer list, so the body reads only the member
// buffers_. Blocks are added in display order, and building_ has to stay true until the last one
// is in place.
JobEditForm::JobEditForm(const QWidget* context, const JobResponse& job, JobEditBuffers buffers,
                         QWidget* parent)
    : QWidget(parent), job_(job), buffers_(std::move(buffers)) {
    setObjectName(QStringLiteral("jobs.edit.form"));
    const AppLocalizations t = localizationsOrEnglish(context);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(DesignTokens::kSpace16);

    objective_ = new AppTextField({.label = t.jobsCreateJobObjective(),
                                   .controller = new AppTextController(buffers_.objective, this),
                                   .hint = t.jobsCreateJobObjectiveHint(),
                                   .capitalization = AppCapitalization::sentences,
                                   .maxLines = 3,
                                   .minLines = 1,
                                   .onChanged =
                                       [this](const QString& text) {
                                           // The buffer is written before the signal goes out, so
                                           // whoever handles changed already finds the new text
                                           // there.
                                           buffers_.objective = text;
                                           emitChanged();
                                       }},
                                  this);
    objective_->setObjectName(QStringLiteral("jobs.edit.objective"));
    column->addWidget(objective_);

    auto* contextField = new AppTextField({.label = t.jobsCreateJobContextOptional(),
                                           .controller = new AppTextController(buffers_.context, this),
                                           .hint = t.jobsCreateJobContextHint(),
                                           .capitalization = AppCapitalization::sentences,
                                           .maxLines = 5,
                                           .minLines = 2,
                                           .onChanged =
                                               [this](const QString& text) {
                                                   buffers_.context = text;
                                                   emitChanged();
                                               }},
                                          this);
    contextField->setObjectName(QStringLiteral("jobs.edit.context"));
    column->addWidget(contextField);

    auto* toneBox = new QWidget(this);
    auto* toneColumn = new QVBoxLayout(toneBox);
    toneColumn->setContentsMargins(0, 0, 0, 0);
    toneColumn->setSpacing(DesignTokens::kSpace8);
    toneColumn->addWidget(new JobFormLabel(t.inboundAgentFieldTone()));
    auto* chips = new QWidget(toneBox);
    auto* flow = new FlowLayout(chips, DesignTokens::kSpace8, DesignTokens::kSpace8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& tone : jobEditTones()) {
        AppChipParams p;
        p.label = jobToneLabel(t, tone);
        // A buffered tone that is not in the list leaves every chip unselected; the buffer keeps
        // it until a chip is tapped.
        p.selected = buffers_.tone == tone;
        // The tone is captured by value because the loop reference is gone by the time the chip is
        // tapped.
        p.onTap = [this, tone] { selectTone(tone); };
        auto* chip = new AppChip(p, chips);
        chip->setObjectName(QStringLiteral("jobs.edit.tone.") + tone);
        flow->addWidget(chip);
        tones_.emplace_back(tone, chip);
    }
    toneColumn->addWidget(chips);
    column->addWidget(toneBox);

    auto* persona = new PersonaEditor(
        buffers_.persona,
        [this](const QString& text) {
            buffers_.persona = text;
            emitChanged();
        },
        {}, {}, this);
    persona->setObjectName(QStringLiteral("jobs.edit.persona"));
    column->addWidget(persona);

    // The editors write straight into buffers_ through the pointer, so they must not outlive this
    // form. They call the callback after an edit to report it, and they sit between the persona
    // and the schedule.
    if (jobStructureEditable(job_) && sectionFactory()) {
        for (QWidget* editor : sectionFactory()(context, &buffers_, [this] { emitChanged(); }))
            column->addWidget(editor);
    }

    // For a job whose schedule is fixed neither the start controls nor the name fields are built,
    // so schedule_ and namesHost_ stay unset and the methods below return early on them.
    if (job_.isScheduleEditable()) {
        auto* when = new QWidget(this);
        auto* whenColumn = new QVBoxLayout(when);
        whenColumn->setContentsMargins(0, 0, 0, 0);
        whenColumn->setSpacing(DesignTokens::kSpace8);
        whenColumn->addWidget(new JobFormLabel(t.jobDetailScreenLabelWhenToCall()));
        schedule_ =
            new AppCapsuleTabs({{t.jobsJobdetailscreenCallNow(), QStringLiteral("jobs.edit.when.now")},
                                {t.jobsCreateJobSchedule(), QStringLiteral("jobs.edit.when.later")}},
                               buffers_.startAt ? 1 : 0, [this](int index) {
                                   if (index == 1) {
                                       // The selection follows only a time actually picked.
                                       refreshSchedule();
                                       Q_EMIT pickStartRequested();
                                       return;
                                   }
                                   // Only dropping a time that was set counts as a change: tapping
                                   // the first tab twice after a scheduled start emits changed
                                   // once.
                                   if (buffers_.startAt) {
                                       buffers_.startAt.reset();
                                       emitChanged();
                                   }
                                   refreshSchedule();
                               });
        schedule_->setObjectName(QStringLiteral("jobs.edit.when"));
        whenColumn->addWidget(schedule_);
        auto* start = new AuthActionButton(AuthActionButton::Kind::outlined,
                                           QStringLiteral("jobs.edit.startAt"), icon_glyphs::clock);
        connect(start, &QPushButton::clicked, this, [this] { Q_EMIT pickStartRequested(); });
        startButton_ = start;
        whenColumn->addWidget(start);
        column->addWidget(when);

        if (!job_.targets.empty()) {
            namesHost_ = new QWidget(this);
            auto* namesColumn = new QVBoxLayout(namesHost_);
            namesColumn->setContentsMargins(0, 0, 0, 0);
            namesColumn->setSpacing(DesignTokens::kSpace12);
            namesColumn->addWidget(new JobFormLabel(t.jobsCreateJobAddContact()));
            column->addWidget(namesHost_);
            growNames();
        }
        // Needs both schedule_ and startButton_ in place, as it uses the button without a check of
        // its own.
        refreshSchedule();
    }
    setTabOrder(objective_, contextField);
    building_ = false;
}

void JobEditForm::emitChanged() {
    // The fields report their first text while they are built: no change yet.
    if (!building_)
        Q_EMIT changed();
}

// Selects by comparing ids, so at most the chips of this tone stay lit. Tapping the tone already
// chosen still emits changed.
void JobEditForm::selectTone(const QString& tone) {
    buffers_.tone = tone;
    for (auto& [id, chip] : tones_)
        chip->setSelected(id == tone);
    emitChanged();
}

// Takes the answer to pickStartRequested. An empty value, as from a cancelled choice, keeps the
// earlier time; clearing it goes through the first tab.
void JobEditForm::setStartAt(std::optional<QDateTime> startAt) {
    if (!startAt)
        return;
    buffers_.startAt = startAt;
    refreshSchedule();
    emitChanged();
}

// Derives the tabs and the button from buffers_.startAt alone. With no time set, tapping the
// second tab puts the selection back to 0 and asks for a time; once setStartAt stores one, this
// selects 1 and shows the button with that time in the local zone.
void JobEditForm::refreshSchedule() {
    if (!schedule_)
        return;
    schedule_->setSelectedIndex(buffers_.startAt ? 1 : 0);
    // The cast holds because the constructor stores only an AuthActionButton here, whenever it
    // also creates schedule_.
    auto* start = static_cast<AuthActionButton*>(startButton_);
    start->setVisible(buffers_.startAt.has_value());
    if (buffers_.startAt)
        start->setLabel(formatDateTime(this, buffers_.startAt->toLocalTime()));
}

// Adds the next batch of name fields and returns true, or returns false when there is nothing left
// to add. names_ follows the front of the job's targets, so its size is the next index to build.
// If the batch were 10, 25 targets would give 10, 20, then 25 fields, and a fourth call would
// return false.
bool JobEditForm::growNames() {
    if (!namesHost_ || names_.size() >= job_.targets.size())
        return false;
    const AppLocalizations t = localizationsOrEnglish(this);
    auto* column = static_cast<QVBoxLayout*>(namesHost_->layout());
    const size_t end = std::min(job_.targets.size(), names_.size() + size_t(kNameBatch));
    // Restored rather than set to false below: the constructor also calls this and must stay in
    // its building state afterwards.
    const bool wasBuilding = building_;
    building_ = true;
    for (size_t i = names_.size(); i < end; ++i) {
        const JobTarget& target = job_.targets[i];
        const QString id = target.targetId;
        auto* field =
            new AppTextField({.label = t.jobDetailScreenNameHint(),
                              .controller = new AppTextController(buffers_.names.value(id), namesHost_),
                              .supportingText = PhoneNumberService::ltrIsolate(
                                  PhoneNumberService::formatForDisplay(target.phone)),
                              .capitalization = AppCapitalization::words,
                              .autofillHints = {QStringLiteral("name")},
                              .onChanged =
                                  [this, id](const QString& text) {
                                      // Names are kept by target id, not by position, so an edit
                                      // stays with its recipient.
                                      buffers_.names.insert(id, text);
                                      emitChanged();
                                  }},
                             namesHost_);
        field->setObjectName(QStringLiteral("jobs.edit.name.") + id);
        column->addWidget(field);
        // Qt puts a new widget at the end of the window's focus chain, so a later batch would
        // otherwise be reached after widgets outside this list.
        if (!names_.empty())
            setTabOrder(names_.back()->editor(), field->editor());
        names_.push_back(field);
    }
    building_ = wasBuilding;
    return true;
}

} // namespace velquin::jobs
