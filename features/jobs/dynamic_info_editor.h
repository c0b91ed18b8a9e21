#pragma once

// The job-wide variables of a call task: one value field per key, a note
// for keys no mission text uses yet, the missing-value mark, and (when the
// host manages keys) removing and adding keys. Each field keeps its editor
// across host updates, so typing is never interrupted.

#include "core/jobs/job_template.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QVBoxLayout;

namespace velquin {
class AppTextField;
class ElidedLabel;
} // namespace velquin

namespace velquin::jobs {

// The key made of the user's text: trimmed, runs of whitespace and hyphens
// as one "_", only A-Z, a-z, 0-9 and "_", not taken (case-sensitive).
// Nothing for an empty text; an empty optional inside for a refused one.
enum class NewKeyVerdict { empty, refused, accepted };
std::pair<NewKeyVerdict, QString> newVariableKey(const QString& text, const QSet<QString>& taken);

struct DynamicInfoEditorParams {
    QStringList keys;
    QMap<QString, QString> values;
    std::function<void(const QStringList&, const QMap<QString, QString>&)> onChanged;
    QString missionText;
    std::optional<QString> errorKey;
    std::optional<QString> errorText;
    std::optional<QString> focusKey;
    bool manageKeys = false;
    QSet<QString> reservedKeys;
    std::function<QString(const QString&)> labelFor;
    std::function<std::optional<JobTemplateVariable>(const QString&)> variableFor;
};

class DynamicInfoEditor : public QWidget {
    Q_OBJECT
public:
    explicit DynamicInfoEditor(DynamicInfoEditorParams params, QWidget* parent = nullptr);

    // The host's new inputs: kept keys keep their fields and texts.
    void setParams(DynamicInfoEditorParams params);
    const QStringList& keys() const { return keys_; }
    AppTextField* fieldFor(const QString& key) const;
    AppTextField* addField() const { return addField_; }
    // The add row's entry is refused.
    bool addInvalid() const { return invalid_; }
    void commitNewKey();
    void removeKey(const QString& key);

private:
    void rebuildFields();
    void refreshHelp(const QString& key);
    void emitChange();
    void focusLater(const QString& key);

    DynamicInfoEditorParams params_;
    QStringList keys_;
    std::map<QString, QPointer<AppTextField>> fields_;
    QVBoxLayout* column_ = nullptr;
    QWidget* title_ = nullptr;
    ElidedLabel* empty_ = nullptr;
    QWidget* addRow_ = nullptr;
    AppTextField* addField_ = nullptr;
    bool invalid_ = false;
};

} // namespace velquin::jobs
