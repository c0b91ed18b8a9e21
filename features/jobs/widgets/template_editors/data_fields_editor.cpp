/*
 * Edits a list of data fields, with one DataFieldRow as the body of each item. A row keeps the
 * last field it was given in item_ and, on an edit, builds a changed copy from its inputs and
 * passes it to its callback; item_ itself is replaced only in setItem. The editor shares one
 * SectionEditorParams with the function that builds rows, so that rows added later start with the
 * current variables.
 */
#include "features/jobs/widgets/template_editors/data_fields_editor.h"

#include "core/widgets/app_card.h"
#include "core/widgets/app_dropdown_field.h"
#include "core/widgets/app_list_tile.h"
#include "core/widgets/app_text_field.h"
#include "features/jobs/job_labels.h"
#include "features/jobs/variable_text_field.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QVBoxLayout>

namespace velquin::jobs {

namespace {
// Stands in for a missing type everywhere in a row, and is the type of a newly added field.
const QString kText = QStringLiteral("text");
// The only type that shows the choices input and reports a choice list.
const QString kEnum = QStringLiteral("enum");
} // namespace

// Also used by showType to tell whether the drop-down can select a stored type.
const QStringList& jobDataFieldTypes() {
    static const QStringList types{
        kText, QStringLiteral("number"), QStringLiteral("datetime"), QStringLiteral("boolean"),
        kEnum, QStringLiteral("list")};
    return types;
}

// For example, "red, , blue," gives "red" and "blue". A text without any choice gives an empty
// list.
QStringList parseChoices(const QString& text) {
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

DataFieldRow::DataFieldRow(const JobDataField& item, std::function<void(JobDataField)> onChange,
                           const SectionEditorParams& params, QWidget* parent)
    : QWidget(parent), item_(item), onChange_(std::move(onChange)) {
    const AppLocalizations t = localizationsOrEnglish(parent);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    AppCardParams card;
    card.padding = QMargins(12, 12, 12, 0);
    outer->addWidget(new AppCard(body, card));

    keyCtrl_ = new AppTextController(item.key, this);
    descCtrl_ = new AppTextController(item.description.value_or(QString()), this);
    // Joined with commas because emitItem reads the choices back from this text with parseChoices.
    choicesCtrl_ =
        new AppTextController(item.enumValues.value_or(QStringList{}).join(QStringLiteral(", ")), this);
    // The text passed in is ignored: emitItem reads all the controllers, so one handler serves the
    // key, the description and the choices.
    const auto changed = [this](const QString&) { emitItem(); };
    key_ = new AppTextField({.label = t.jobsTemplateFieldKeyHint(),
                             .controller = keyCtrl_,
                             .onChanged = changed,
                             .autocorrect = false,
                             .enableSuggestions = false});
    key_->setObjectName(QStringLiteral("jobs.dataField.key"));
    type_ = new AppDropdownField(t.jobsTemplateFieldTypeLabel());
    std::vector<AppDropdownEntry> entries;
    for (const QString& type : jobDataFieldTypes())
        entries.push_back({type, jobDataFieldTypeLabel(t, type)});
    // The text type is only a starting selection; showType at the end of the constructor selects
    // the stored one.
    type_->setEntries(std::move(entries), kText);
    type_->setOnChanged([this](const QString& type) { pickType(type); });
    desc_ = new VariableTextField({.controller = descCtrl_,
                                   .variables = params.variables,
                                   .previewValues = params.previewValues,
                                   .label = t.jobsTemplateFieldDescriptionHint(),
                                   .onChanged = changed});
    choices_ = new AppTextField({.label = t.jobsTemplateAllowedValuesHint(),
                                 .controller = choicesCtrl_,
                                 .onChanged = changed,
                                 .autocorrect = false});
    choices_->setObjectName(QStringLiteral("jobs.dataField.choices"));
    // The new state is passed along explicitly, since item_.required still holds the old one at
    // this point.
    required_ = new AppListTile({.title = t.jobsTemplateFieldRequired(),
                                 .switchValue = item.required,
                                 .onSwitchChanged = [this](bool on) { emitItem(std::nullopt, on); },
                                 .padding = QMargins()});
    column->addWidget(key_);
    column->addWidget(type_);
    column->addWidget(desc_);
    column->addWidget(choices_);
    column->addWidget(required_);
    showType();
}

// A stored type outside the list, say "color", is displayed as text but stays in item_, so editing
// the key of such a field still reports "color".
void DataFieldRow::showType() {
    const QString shown = item_.type.value_or(kText);
    type_->setEntries(type_->entries(), jobDataFieldTypes().contains(shown) ? shown : kText);
    choices_->setVisible(shown == kEnum);
    required_->setSwitchValue(item_.required);
}

void DataFieldRow::setItem(const JobDataField& item) {
    // These calls need the old stored value as well as the new one, so they must run before item_
    // is replaced.
    takeOutsideValue(keyCtrl_, item_.key, item.key);
    takeOutsideValue(descCtrl_, item_.description, item.description);
    item_ = item;
    showType();
}

void DataFieldRow::setVariables(const QStringList& variables, const QMap<QString, QString>& previewValues) {
    desc_->setVariables(variables);
    desc_->setPreviewValues(previewValues);
}

// Neither the drop-down nor the choices input is touched here; they follow once the changed field
// comes back through setItem.
void DataFieldRow::pickType(const QString& type) {
    emitItem(type);
}

// An argument is given only when the user sets that property; without one, the stored type or
// switch state is used.
void DataFieldRow::emitItem(std::optional<QString> type, std::optional<bool> required) {
    JobDataField next = item_;
    next.type = type ? *type : item_.type.value_or(kText);
    // Other types report no choices, but the typed text stays in its controller. Going from enum
    // with "red, blue" to text drops the list, and going back to enum reports both choices again.
    next.enumValues = next.type == kEnum ? std::optional(parseChoices(choicesCtrl_->text())) : std::nullopt;
    next.key = keyCtrl_->text().trimmed();
    next.description = optionalTrimmed(descCtrl_->text());
    next.required = required.value_or(item_.required);
    // Only a change is reported: a field also signals a new palette, and a
    // stored field without a type is not changed by being shown.
    JobDataField shown = item_;
    // Gives the stored field the same defaults as the new one before they are compared. A field
    // without a type gets "text" on both sides, and choices left on a field of another type are
    // dropped on both, so neither counts as an edit.
    shown.type = item_.type.value_or(kText);
    if (shown.type != kEnum)
        shown.enumValues.reset();
    // A picked type or a moved switch is reported even when nothing differs, so choosing text for
    // a field without a type does store that type.
    if (onChange_ && (type || required || next != shown))
        onChange_(next);
}

// Wraps the params first, because the row builder passed to the base class needs the shared object
// before the member params_ exists.
DataFieldsEditor::DataFieldsEditor(std::vector<JobDataField> fields,
                                   std::function<void(std::vector<JobDataField>)> onChanged,
                                   SectionEditorParams params, QWidget* parent)
    : DataFieldsEditor(std::make_shared<SectionEditorParams>(std::move(params)), std::move(fields),
                       std::move(onChanged), parent) {}

// The base class is initialised before params_, so the builder captures its own copy of the
// pointer, and moving the parameter afterwards does not affect it. The builder reads *params when
// a row is made, not when the editor is. The casts in the updater and in row() rely on this
// builder making nothing but DataFieldRow.
DataFieldsEditor::DataFieldsEditor(std::shared_ptr<SectionEditorParams> params,
                                   std::vector<JobDataField> fields,
                                   std::function<void(std::vector<JobDataField>)> onChanged, QWidget* parent)
    : InlineListEditor<JobDataField>(
          {.items = std::move(fields),
           .onChanged = std::move(onChanged),
           .texts = {.title = localizationsOrEnglish(parent).jobsTemplateDataFieldsTitle(),
                     .showTitle = params->showTitle,
                     .emptyText = localizationsOrEnglish(parent).jobsTemplateDataFieldsEmptyHint(),
                     .addLabel = localizationsOrEnglish(parent).jobsTemplateDataFieldsAdd(),
                     .removeTooltip = localizationsOrEnglish(parent).jobsTemplateDataFieldRemove()},
           .newItem = [] { return JobDataField{.type = kText}; },
           .itemBuilder = [this, params](const JobDataField& item, std::function<void(JobDataField)> change)
               -> QWidget* { return new DataFieldRow(item, std::move(change), *params, this); },
           .itemUpdater = [](QWidget* body,
                             const JobDataField& item) { static_cast<DataFieldRow*>(body)->setItem(item); }},
          parent),
      params_(std::move(params)) {}

void DataFieldsEditor::setVariables(const QStringList& variables,
                                    const QMap<QString, QString>& previewValues) {
    // Changes the object the row builder reads, which covers rows added later; the loop below then
    // updates the rows that already exist.
    params_->variables = variables;
    params_->previewValues = previewValues;
    for (int i = 0; i < rowCount(); ++i)
        row(i)->setVariables(variables, previewValues);
}

} // namespace velquin::jobs
