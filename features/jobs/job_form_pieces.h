#pragma once

// Small shared pieces of the job forms: template icons and their picker,
// the form label, the form section header and the persona field.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace velquin {
class AppLocalizations;
class AppTextController;
class ElidedLabel;
class InteractiveSurface;
} // namespace velquin

namespace velquin::jobs {

class VariableTextField;

// Key to glyph of every template icon the service may name.
const QMap<QString, char16_t>& jobTemplateIcons();
// The keys the picker offers, in order.
const QStringList& templateIconPickerKeys();
// The glyph of the key; the document glyph for none or an unknown key.
char16_t iconForTemplate(const std::optional<QString>& key);

// A field's label in the secondary colour, with an optional element at the
// line's end.
class JobFormLabel : public QWidget {
    Q_OBJECT
public:
    explicit JobFormLabel(const QString& text, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    ElidedLabel* label_;
};

// A heading between groups of a form: 32 above, 8 below.
class JobFormSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit JobFormSectionHeader(const QString& title, QWidget* parent = nullptr);
    QString title() const;

private:
    ElidedLabel* label_;
};

// One row of 30 icon buttons; the host owns the choice and calls setValue.
class TemplateIconPicker : public QWidget {
    Q_OBJECT
public:
    TemplateIconPicker(std::optional<QString> value, std::function<void(const QString&)> onChanged,
                       QWidget* parent = nullptr);
    void setValue(std::optional<QString> value);
    const std::optional<QString>& value() const { return value_; }
    // The selected key's button, or none.
    std::optional<QString> selectedKey() const;
    std::vector<InteractiveSurface*> buttons() const { return buttons_; }

private:
    std::optional<QString> value_;
    std::function<void(const QString&)> onChanged_;
    std::vector<InteractiveSurface*> buttons_;
};

// The persona text as a variable field; a value set from outside replaces the
// text only when it differs from what is typed.
class PersonaEditor : public QWidget {
    Q_OBJECT
public:
    PersonaEditor(const QString& value, std::function<void(const QString&)> onChanged, QStringList variables,
                  QMap<QString, QString> previewValues, QWidget* parent = nullptr);
    void setValue(const QString& value);
    void setVariables(QStringList variables, QMap<QString, QString> previewValues);
    AppTextController* controller() const { return ctrl_; }
    VariableTextField* field() const { return field_; }

private:
    AppTextController* ctrl_;
    VariableTextField* field_;
    QString value_;
};

} // namespace velquin::jobs
