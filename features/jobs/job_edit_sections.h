#pragma once

// The mission's lists and limits in the job edit form: the questions,
// outcomes, data-field and constraints editors of the template pages, each
// writing its whole list back into the form's buffers.

#include "features/jobs/job_edit_form.h"

namespace velquin::jobs {

QList<QWidget*> newJobEditSections(const QWidget* context, JobEditBuffers* buffers,
                                   std::function<void()> changed);

// Hands newJobEditSections to the edit form.
void installJobEditSections();

} // namespace velquin::jobs
