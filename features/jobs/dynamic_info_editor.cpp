/*
 * Shows one text field per variable key and reports edits to its owner through params_.onChanged.
 * The current keys are in keys_ and their widgets in fields_; rebuildFields brings the widgets and
 * the layout in line with the keys after new params, an added key or a removed one. What the user
 * typed lives in the fields, and params_.values only fills a field when it is created. Typing,
 * adding and removing end in emitChange, while setParams updates the display without calling it.
 */
#include "features/jobs/dynamic_info_editor.h"

#include "core/constants/icon_glyphs.h"
#include "core/jobs/template_variables.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icon.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/elided_label.h"
#include "features/jobs/job_form_pieces.h"
#include "features/settings/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velquin::jobs {

namespace {

// The button shows only an icon, so the tip also serves as its accessible name.
QToolButton* iconButton(char16_t glyph, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIcon(appIcon(glyph, &AppColors::textSecondary));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

} // namespace

// Turns typed text into a key and judges it against the taken ones. " order - id " is trimmed, its
// inner run " - " becomes one underscore, and "order_id" is accepted; "order.id" is refused for
// the dot. The comparison comes after this step and is case-sensitive, so "order id" is refused
// when "order_id" is taken.
std::pair<NewKeyVerdict, QString> newVariableKey(const QString& text, const QSet<QString>& taken) {
    static const QRegularExpression separators(QStringLiteral("[\\s-]+"));
    static const QRegularExpression allowed(QStringLiteral("^[a-zA-Z0-9_]+$"));
    // Trimming comes first, so that spaces at the ends do not turn into underscores.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {NewKeyVerdict::empty, QString()};
    QString key = trimmed;
    key.replace(separators, QStringLiteral("_"));
    if (!allowed.match(key).hasMatch() || taken.contains(key))
        return {NewKeyVerdict::refused, key};
    return {NewKeyVerdict::accepted, key};
}

DynamicInfoEditor::DynamicInfoEditor(DynamicInfoEditorParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    setObjectName(QStringLiteral("jobs.dynamicInfo"));
    // A working copy: the user's additions and removals change it before the owner passes in new
    // params.
    keys_ = params_.keys;
    const AppLocalizations t = localizationsOrEnglish(this);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    title_ = new JobFormLabel(t.jobsTemplateEditorDynamicInfoLabel());
    empty_ = new ElidedLabel(t.jobsTemplateEditorDynamicInfoEmpty(), settingsTextTheme(this).bodyMedium,
                             &AppColors::textSecondary);
    addRow_ = new QWidget;
    auto* addLayout = new QVBoxLayout(addRow_);
    addLayout->setContentsMargins(0, 0, 0, 0);
    auto* plus = iconButton(icon_glyphs::plus, t.jobsTemplateEditorDynamicInfoAddButton(), nullptr);
    addField_ = new AppTextField({.label = t.jobsTemplateEditorDynamicInfoAddCustomHint(),
                                  .onChanged =
                                      [this](const QString&) {
                                          // The first edit after a refusal takes the error away;
                                          // the flag spares the field a reset on every other
                                          // keystroke.
                                          if (invalid_) {
                                              invalid_ = false;
                                              addField_->setError(std::nullopt);
                                          }
                                      },
                                  .onSubmitted = [this](const QString&) { commitNewKey(); },
                                  .suffix = plus,
                                  .autocorrect = false,
                                  .enableSuggestions = false});
    addField_->setObjectName(QStringLiteral("jobs.dynamicInfo.add"));
    connect(plus, &QToolButton::clicked, this, [this] { commitNewKey(); });
    addLayout->addWidget(addField_);
    column_->addWidget(title_);
    column_->addWidget(empty_);
    column_->addWidget(addRow_);
    rebuildFields();
    // A requested focus key wins over the key in error when the editor opens. Later, setParams
    // moves focus only for an error.
    if (auto key = params_.focusKey ? params_.focusKey : params_.errorKey)
        focusLater(*key);
}

// Gives null for a key without a field, so callers must check the result.
AppTextField* DynamicInfoEditor::fieldFor(const QString& key) const {
    const auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : it->second.data();
}

void DynamicInfoEditor::setParams(DynamicInfoEditorParams params) {
    // Saved before params_ is replaced, as the comparison at the end needs the old error key.
    const std::optional<QString> previousError = params_.errorKey;
    const bool keysChanged = params.keys != keys_;
    params_ = std::move(params);
    if (keysChanged)
        keys_ = params_.keys;
    rebuildFields();
    // Focus moves only when the error passes to another key. Repeated params with the same error
    // do not pull the user back to that field.
    if (params_.errorKey && params_.errorKey != previousError)
        focusLater(*params_.errorKey);
}

// Safe to repeat: it removes, creates and reorders only as keys_ requires, then sets what is
// visible.
void DynamicInfoEditor::rebuildFields() {
    const AppLocalizations t = localizationsOrEnglish(this);
    // Fields of dropped keys go; kept ones stay with their text and focus.
    for (auto it = fields_.begin(); it != fields_.end();) {
        if (!keys_.contains(it->first)) {
            delete it->second.data();
            it = fields_.erase(it);
        } else {
            ++it;
        }
    }
    // Slot 0 belongs to the title. With two keys the fields take slots 1 and 2, the empty text
    // goes to 3 and the add row ends up at 4.
    int index = 1;
    for (const QString& key : keys_) {
        AppTextField* field = fieldFor(key);
        if (!field) {
            QToolButton* remove = nullptr;
            if (params_.manageKeys) {
                remove =
                    iconButton(icon_glyphs::close, t.jobsTemplateEditorDynamicInfoRemoveTooltip(), nullptr);
                connect(remove, &QToolButton::clicked, this, [this, key] { removeKey(key); });
            }
            field = new AppTextField({.label = key,
                                      .controller = nullptr,
                                      .onChanged =
                                          [this, key](const QString&) {
                                              refreshHelp(key);
                                              emitChange();
                                          },
                                      .suffix = remove});
            field->setObjectName(QStringLiteral("jobs.dynamicInfo.") + key);
            // The only place where a value from the params enters a field; a key without a value
            // starts empty.
            field->controller()->setText(params_.values.value(key));
            fields_[key] = field;
        }
        // Taking a widget out of the layout does not delete it, so a kept field can be put back at
        // its key's present position.
        column_->removeWidget(field);
        column_->insertWidget(index++, field);
        // Kept fields are refreshed too, because the label, error or mission text may have changed
        // with the params.
        refreshHelp(key);
    }
    title_->setVisible(params_.manageKeys);
    empty_->setVisible(params_.manageKeys && keys_.isEmpty());
    addRow_->setVisible(params_.manageKeys);
    column_->removeWidget(empty_);
    column_->insertWidget(index, empty_);
    // Without key management and without keys there is nothing to show, so the whole editor hides.
    setVisible(params_.manageKeys || !keys_.isEmpty());
}

// Works out one field's label, helper and error. It runs on each edit as well, since the helper
// depends on whether the field has text.
void DynamicInfoEditor::refreshHelp(const QString& key) {
    AppTextField* field = fieldFor(key);
    if (!field)
        return;
    const AppLocalizations t = localizationsOrEnglish(this);
    const std::optional<JobTemplateVariable> declared =
        params_.variableFor ? params_.variableFor(key) : std::nullopt;
    QString label = params_.labelFor ? params_.labelFor(key) : key;
    if (declared && declared->optional)
        label = t.jobsVariableOptionalLabel(label);
    field->decorator()->setAccessibleName(label);
    std::optional<QString> help = declared ? declared->description : std::nullopt;
    // When there is a mission text that does not mention the key, a usage note replaces the
    // declared description: one wording for a blank field, another for a filled one. An empty
    // mission text skips this check.
    if (!params_.missionText.isEmpty() && !referencedVariableKeys(params_.missionText).contains(key))
        help = field->text().trimmed().isEmpty() ? t.jobsVariableUsageNotUsed()
                                                 : t.jobsVariableUsageUnusedValue();
    // The decoration is replaced as a whole, so the present suffix is carried over; without that
    // the remove button would be lost.
    AppInputDecoration d =
        appInputDecoration(field, label,
                           {.error = params_.errorKey == key ? params_.errorText : std::nullopt,
                            .helper = help,
                            .hint = declared ? declared->example : std::nullopt,
                            .suffix = field->decorator()->decoration().suffix});
    field->decorator()->setDecoration(d);
}

// Reports all keys but only the values that are not blank, trimmed. With keys a and b holding "  "
// and " x ", the owner gets both keys and the single value b = "x".
void DynamicInfoEditor::emitChange() {
    QMap<QString, QString> values;
    for (const QString& key : keys_) {
        if (AppTextField* f = fieldFor(key)) {
            const QString v = f->text().trimmed();
            if (!v.isEmpty())
                values.insert(key, v);
        }
    }
    if (params_.onChanged)
        params_.onChanged(keys_, values);
}

void DynamicInfoEditor::removeKey(const QString& key) {
    keys_.removeAll(key);
    // The button that asked is inside the field: let its click finish first.
    if (AppTextField* f = fieldFor(key)) {
        // The deletion waits for the event loop, so the field is hidden at once.
        f->hide();
        f->deleteLater();
    }
    // The entry must go before rebuildFields, which deletes the fields of dropped keys immediately
    // and would destroy the button during its own click.
    fields_.erase(key);
    rebuildFields();
    emitChange();
}

void DynamicInfoEditor::commitNewKey() {
    // A new key may clash neither with the reserved keys nor with those already shown.
    QSet<QString> taken = params_.reservedKeys;
    for (const QString& k : keys_)
        taken.insert(k);
    const auto [verdict, key] = newVariableKey(addField_->text(), taken);
    if (verdict == NewKeyVerdict::empty)
        return;
    if (verdict == NewKeyVerdict::refused) {
        // The refused text stays in the field for correction, and the flag lets the next edit
        // clear the error.
        invalid_ = true;
        addField_->setError(localizationsOrEnglish(this).jobsVariableNameFormat());
        return;
    }
    keys_ << key;
    addField_->controller()->clear();
    invalid_ = false;
    addField_->setError(std::nullopt);
    // The new key's field has to exist before emitChange, which reads values from the fields.
    rebuildFields();
    emitChange();
}

// Waits for the next turn of the event loop, so that construction or a rebuild can finish first.
// The field is looked up again then, as its key may be gone by that time, and the timer is dropped
// if the editor is destroyed.
void DynamicInfoEditor::focusLater(const QString& key) {
    QTimer::singleShot(0, this, [this, key] {
        if (AppTextField* f = fieldFor(key); f && f->editor())
            f->editor()->setFocus(Qt::OtherFocusReason);
    });
}

} // namespace velquin::jobs
