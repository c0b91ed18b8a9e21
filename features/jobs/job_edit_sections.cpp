/*
 * Builds the four editors for the questions, outcomes, data fields and limits of a call task, and
 * registers the function that builds them with the edit form. Each editor is constructed from one
 * buffer, and its report writes the new value into that buffer, hands it back to the editor and
 * then calls changed. The buffers are the state shared with the form, which therefore has to keep
 * them alive at one address while the editors can report.
 */
#include "features/jobs/job_edit_sections.h"

#include "features/jobs/widgets/template_editors/constraints_editor.h"
#include "features/jobs/widgets/template_editors/data_fields_editor.h"
#include "features/jobs/widgets/template_editors/question_outcome_editors.h"

#include <QPointer>

#include <memory>

namespace velquin::jobs {

namespace {

// A list editor that takes its own report back (its rows follow the list) and
// writes it into one buffer.
template <typename Editor, typename T>
Editor* listEditor(std::vector<T>* buffer, const std::function<void()>& changed,
                   const SectionEditorParams& params, const char* name) {
    // The callback needs the editor before the editor exists, so it captures a shared holder that
    // is filled after construction. A report made earlier would still fill the buffer and only
    // skip setItems. QPointer also turns null once the editor is destroyed.
    auto self = std::make_shared<QPointer<Editor>>();
    auto* editor = new Editor(
        *buffer,
        [buffer, changed, self](std::vector<T> list) {
            *buffer = list;
            if (*self)
                (*self)->setItems(std::move(list));
            // Called last, so that a listener reading the buffers already finds the new list.
            changed();
        },
        params);
    *self = editor;
    editor->setObjectName(QLatin1String(name));
    return editor;
}

} // namespace

QList<QWidget*> newJobEditSections(const QWidget* context, JobEditBuffers* buffers,
                                   std::function<void()> changed) {
    Q_UNUSED(context);
    // The editors live inside the form that owns the buffers, so the pointer
    // outlives every report.
    const SectionEditorParams params{.variables = {}, .previewValues = {}, .showTitle = true};
    // No parent is passed to the editors, so whoever receives the list has to place them in a
    // widget or delete them.
    QList<QWidget*> editors;
    editors << listEditor<QuestionsEditor>(&buffers->questions, changed, params, "jobs.edit.questions");
    editors << listEditor<OutcomesEditor>(&buffers->outcomes, changed, params, "jobs.edit.outcomes");
    editors << listEditor<DataFieldsEditor>(&buffers->dataFields, changed, params, "jobs.edit.dataFields");
    // The limits are one value, set through setConstraints instead of setItems, so listEditor does
    // not fit and its pattern is written out here.
    auto self = std::make_shared<QPointer<ConstraintsEditor>>();
    auto* constraints =
        new ConstraintsEditor(buffers->constraints, [buffers, changed, self](JobConstraints value) {
            buffers->constraints = value;
            if (*self)
                (*self)->setConstraints(std::move(value));
            changed();
        });
    *self = constraints;
    constraints->setObjectName(QStringLiteral("jobs.edit.constraints"));
    editors << constraints;
    return editors;
}

void installJobEditSections() {
    setJobEditSectionFactory(&newJobEditSections);
}

} // namespace velquin::jobs
