/*
 * Builds the editable cards for a job's questions and outcomes, and the two list editors that hold
 * them. A row fills its text controllers from the item it is given. An edit ends in emitItem,
 * which reads the controllers into a fresh item and hands it to onChange_ if it differs from
 * item_. item_ is the last value the host gave and only setItem moves it on, so a change counts as
 * accepted once the host sends it back. Each editor shares one SectionEditorParams with its row
 * builder, which is how setVariables reaches rows made later.
 */
#include "features/jobs/widgets/template_editors/question_outcome_editors.h"

#include "core/widgets/app_card.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "features/jobs/variable_text_field.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QVBoxLayout>

namespace velquin::jobs {

// Text of blanks only counts as unset: "  " gives nullopt and " budget " gives "budget". The rows
// use this for the fields an item may leave out, so a cleared field is reported as none and not as
// an empty string.
std::optional<QString> optionalTrimmed(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

void takeOutsideValue(AppTextController* controller, const std::optional<QString>& oldValue,
                      const std::optional<QString>& newValue) {
    // None and the empty string are the same here, since a field shows both alike; a step from one
    // to the other leaves the field alone.
    const QString next = newValue.value_or(QString());
    // If the user types "Ann ", the row reports "Ann" and that comes back as the new value. The
    // trimmed text already equals it, so setText is skipped and the trailing space stays for the
    // next word. The first test keeps what is being typed when the host sends a value it has not
    // changed.
    if (oldValue.value_or(QString()) != next && controller->text().trimmed() != next)
        controller->setText(next);
}

namespace {

// The nesting is row, outer layout, card, body, column. The caller fills the returned column,
// which has no margins because the card brings the padding. The call puts a layout on row, and a
// widget can have only one, so it runs once per row.
QVBoxLayout* cardColumn(QWidget* row, QMargins padding) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* outer = new QVBoxLayout(row);
    outer->setContentsMargins(0, 0, 0, 0);
    AppCardParams card;
    card.padding = padding;
    card.radius = 16;
    outer->addWidget(new AppCard(body, card));
    return column;
}

// The title is filled in whatever showTitle says; showing it is left to the list editor.
InlineListTexts questionTexts(const AppLocalizations& t, bool showTitle) {
    return {.title = t.jobsTemplateQuestionsTitle(),
            .showTitle = showTitle,
            .emptyText = t.jobsTemplateQuestionsEmptyHint(),
            .addLabel = t.jobsTemplateQuestionsAdd(),
            .removeTooltip = t.jobsTemplateQuestionRemove()};
}

InlineListTexts outcomeTexts(const AppLocalizations& t, bool showTitle) {
    return {.title = t.jobsTemplateOutcomesTitle(),
            .showTitle = showTitle,
            .emptyText = t.jobsTemplateOutcomesEmptyHint(),
            .addLabel = t.jobsTemplateOutcomesAdd(),
            .removeTooltip = t.jobsTemplateOutcomeRemove()};
}

} // namespace

QuestionRow::QuestionRow(const JobQuestion& item, std::function<void(JobQuestion)> onChange,
                         const SectionEditorParams& params, QWidget* parent)
    : QWidget(parent), item_(item), onChange_(std::move(onChange)) {
    const AppLocalizations t = localizationsOrEnglish(parent);
    QVBoxLayout* column = cardColumn(this, QMargins(12, 12, 12, 12));
    // The controllers have the row as parent and carry the text; setItem and emitItem work on them
    // and not on the fields. An optional that is none starts as an empty field.
    q_ = new AppTextController(item.question, this);
    purposeCtrl_ = new AppTextController(item.purpose.value_or(QString()), this);
    followUpCtrl_ = new AppTextController(item.followUp.value_or(QString()), this);
    storeAsCtrl_ = new AppTextController(item.storeAs.value_or(QString()), this);
    // The text passed in is ignored, because emitItem reads all four controllers. That is why one
    // callback can serve every field.
    const auto changed = [this](const QString&) { emitItem(); };
    question_ = new VariableTextField({.controller = q_,
                                       .variables = params.variables,
                                       .previewValues = params.previewValues,
                                       .label = t.jobsTemplateQuestionLabel(),
                                       .hint = t.jobsTemplateQuestionTextHint(),
                                       .onChanged = changed});
    purpose_ = new AppTextField({.label = t.commonPurposeOptionalHint(),
                                 .controller = purposeCtrl_,
                                 .capitalization = AppCapitalization::sentences,
                                 .onChanged = changed});
    followUp_ = new VariableTextField({.controller = followUpCtrl_,
                                       .variables = params.variables,
                                       .previewValues = params.previewValues,
                                       .label = t.jobsQuestionFollowUp(),
                                       .onChanged = changed});
    // This holds a key and not prose, so autocorrect and suggestions are off to keep them from
    // rewriting it.
    storeAs_ = new AppTextField({.label = t.jobsTemplateStoreAsKeyHint(),
                                 .controller = storeAsCtrl_,
                                 .onChanged = changed,
                                 .autocorrect = false,
                                 .enableSuggestions = false});
    question_->setObjectName(QStringLiteral("jobs.question.text"));
    storeAs_->setObjectName(QStringLiteral("jobs.question.storeAs"));
    column->addWidget(question_);
    column->addWidget(purpose_);
    column->addWidget(followUp_);
    column->addWidget(storeAs_);
}

void QuestionRow::setItem(const JobQuestion& item) {
    // item_ has to be replaced last, as these calls compare its old values with the new ones. If
    // it were assigned first, no field would see a difference and a change made by the host would
    // not be shown.
    takeOutsideValue(q_, item_.question, item.question);
    takeOutsideValue(purposeCtrl_, item_.purpose, item.purpose);
    takeOutsideValue(followUpCtrl_, item_.followUp, item.followUp);
    takeOutsideValue(storeAsCtrl_, item_.storeAs, item.storeAs);
    item_ = item;
}

void QuestionRow::setVariables(const QStringList& variables, const QMap<QString, QString>& previewValues) {
    // Only these two fields offer variables; purpose_ and storeAs_ are plain text fields and have
    // nothing to update.
    for (VariableTextField* field : {question_, followUp_}) {
        field->setVariables(variables);
        field->setPreviewValues(previewValues);
    }
}

void QuestionRow::emitItem() {
    JobQuestion next;
    // The question is a plain string, so an emptied one stays an empty string, while the three
    // optional fields below turn into none.
    next.question = q_->text().trimmed();
    next.purpose = optionalTrimmed(purposeCtrl_->text());
    next.followUp = optionalTrimmed(followUpCtrl_->text());
    next.storeAs = optionalTrimmed(storeAsCtrl_->text());
    // A field also signals when only its look changed (a new palette).
    if (onChange_ && next != item_)
        onChange_(next);
}

OutcomeRow::OutcomeRow(const JobOutcome& item, std::function<void(JobOutcome)> onChange,
                       const SectionEditorParams& params, QWidget* parent)
    : QWidget(parent), item_(item), onChange_(std::move(onChange)) {
    const AppLocalizations t = localizationsOrEnglish(parent);
    // The bottom padding is 0, where QuestionRow has 12, as the success tile closes this card.
    QVBoxLayout* column = cardColumn(this, QMargins(12, 12, 12, 0));
    labelCtrl_ = new AppTextController(item.outcome, this);
    descCtrl_ = new AppTextController(item.description.value_or(QString()), this);
    nextCtrl_ = new AppTextController(item.nextAction.value_or(QString()), this);
    const auto changed = [this](const QString&) { emitItem(); };
    label_ = new AppTextField({.label = t.jobsTemplateOutcomeLabel(),
                               .controller = labelCtrl_,
                               .hint = t.jobsTemplateOutcomeLabelHint(),
                               .capitalization = AppCapitalization::sentences,
                               .onChanged = changed});
    desc_ = new VariableTextField({.controller = descCtrl_,
                                   .variables = params.variables,
                                   .previewValues = params.previewValues,
                                   .label = t.commonDescriptionOptionalHint(),
                                   .onChanged = changed});
    next_ = new VariableTextField({.controller = nextCtrl_,
                                   .variables = params.variables,
                                   .previewValues = params.previewValues,
                                   .label = t.jobsOutcomeNextAction(),
                                   .onChanged = changed});
    // The new switch state is passed along because item_ still holds the old one. Without it
    // emitItem would report the old state, find nothing changed and stay silent.
    success_ = new AppListTile({.title = t.jobsTemplateOutcomeCountsAsSuccess(),
                                .switchValue = item.isSuccess,
                                .onSwitchChanged = [this](bool on) { emitItem(on); },
                                .padding = QMargins()});
    label_->setObjectName(QStringLiteral("jobs.outcome.label"));
    column->addWidget(label_);
    column->addWidget(desc_);
    column->addWidget(next_);
    column->addWidget(success_);
}

void OutcomeRow::setItem(const JobOutcome& item) {
    takeOutsideValue(labelCtrl_, item_.outcome, item.outcome);
    takeOutsideValue(descCtrl_, item_.description, item.description);
    takeOutsideValue(nextCtrl_, item_.nextAction, item.nextAction);
    // The text fields above needed the old item_ for their comparison. It is replaced before the
    // switch moves, so that a signal raised by the move would be compared with the new item and
    // not the old one.
    item_ = item;
    success_->setSwitchValue(item.isSuccess);
}

void OutcomeRow::setVariables(const QStringList& variables, const QMap<QString, QString>& previewValues) {
    for (VariableTextField* field : {desc_, next_}) {
        field->setVariables(variables);
        field->setPreviewValues(previewValues);
    }
}

// Only the switch passes success; a text edit leaves it out and keeps item_.isSuccess. With false
// in item_, turning the switch on calls emitItem(true), which differs and is reported. Later
// typing in the label takes true from item_, once setItem has stored it.
void OutcomeRow::emitItem(std::optional<bool> success) {
    JobOutcome next;
    next.outcome = labelCtrl_->text().trimmed();
    next.description = optionalTrimmed(descCtrl_->text());
    next.nextAction = optionalTrimmed(nextCtrl_->text());
    next.isSuccess = success.value_or(item_.isSuccess);
    if (onChange_ && next != item_)
        onChange_(next);
}

// The rows read the shared params when they are made, so a later
// setVariables also reaches rows added afterwards.
QuestionsEditor::QuestionsEditor(std::vector<JobQuestion> questions,
                                 std::function<void(std::vector<JobQuestion>)> onChanged,
                                 SectionEditorParams params, QWidget* parent)
    : QuestionsEditor(std::make_shared<SectionEditorParams>(std::move(params)), std::move(questions),
                      std::move(onChanged), parent) {}

// The base class is initialised before params_, so the builder can't rely on that member while the
// base is being set up. It captures its own copy of the shared pointer instead, and the final move
// into params_ leaves that copy intact. Both point to the same object, which setVariables relies
// on.
QuestionsEditor::QuestionsEditor(std::shared_ptr<SectionEditorParams> params,
                                 std::vector<JobQuestion> questions,
                                 std::function<void(std::vector<JobQuestion>)> onChanged, QWidget* parent)
    : InlineListEditor<JobQuestion>(
          {.items = std::move(questions),
           .onChanged = std::move(onChanged),
           .texts = questionTexts(localizationsOrEnglish(parent), params->showTitle),
           .newItem = [] { return JobQuestion{}; },
           .itemBuilder = [this, params](const JobQuestion& item, std::function<void(JobQuestion)> change)
               -> QWidget* { return new QuestionRow(item, std::move(change), *params, this); },
           .itemUpdater = [](QWidget* body,
                             const JobQuestion& item) { static_cast<QuestionRow*>(body)->setItem(item); }},
          parent),
      params_(std::move(params)) {}

// Both steps are needed: the shared params serve rows built from now on, and the loop serves rows
// that have already read the old values in their constructor.
void QuestionsEditor::setVariables(const QStringList& variables,
                                   const QMap<QString, QString>& previewValues) {
    params_->variables = variables;
    params_->previewValues = previewValues;
    for (int i = 0; i < rowCount(); ++i)
        row(i)->setVariables(variables, previewValues);
}

OutcomesEditor::OutcomesEditor(std::vector<JobOutcome> outcomes,
                               std::function<void(std::vector<JobOutcome>)> onChanged,
                               SectionEditorParams params, QWidget* parent)
    : OutcomesEditor(std::make_shared<SectionEditorParams>(std::move(params)), std::move(outcomes),
                     std::move(onChanged), parent) {}

// The static casts in itemUpdater and row() hold because itemBuilder makes nothing but OutcomeRow
// bodies. A builder that returns another widget, or wraps the row in one, has to change them too.
OutcomesEditor::OutcomesEditor(std::shared_ptr<SectionEditorParams> params, std::vector<JobOutcome> outcomes,
                               std::function<void(std::vector<JobOutcome>)> onChanged, QWidget* parent)
    : InlineListEditor<JobOutcome>(
          {.items = std::move(outcomes),
           .onChanged = std::move(onChanged),
           .texts = outcomeTexts(localizationsOrEnglish(parent), params->showTitle),
           .newItem = [] { return JobOutcome{}; },
           .itemBuilder = [this, params](const JobOutcome& item, std::function<void(JobOutcome)> change)
               -> QWidget* { return new OutcomeRow(item, std::move(change), *params, this); },
           .itemUpdater = [](QWidget* body,
                             const JobOutcome& item) { static_cast<OutcomeRow*>(body)->setItem(item); }},
          parent),
      params_(std::move(params)) {}

void OutcomesEditor::setVariables(const QStringList& variables, const QMap<QString, QString>& previewValues) {
    // Assigning through the pointer changes the object the builder reads. Pointing params_ at a
    // new object would leave the builder with the old variables.
    params_->variables = variables;
    params_->previewValues = previewValues;
    for (int i = 0; i < rowCount(); ++i)
        row(i)->setVariables(variables, previewValues);
}

} // namespace velquin::jobs
