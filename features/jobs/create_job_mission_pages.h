#pragma once

// The wizard's voice-and-style and timing pages and the four mission pages
// (questions, outcomes, data, limits) that host the section editors.

#include "core/models/registered_numbers.h"
#include "features/jobs/create_job_pages.h"
#include "features/settings/ai_model_options.h"

#include <QDateTime>

#include <optional>

namespace velquin {
class AppLocalizations;
}

namespace velquin::jobs {

// The page of a style, timing or mission section; null for the others.
CreateJobPage* createMissionPage(TaskSection section, CreateJobScreen* screen);

// The job-wide keys, then the recipient fields not among them, each once.
QStringList offeredVariableKeys(const CreateJobDraft& draft);

// The "job_call" catalogue as it is now (none while loading or failed); it is not waited for.
std::optional<AIModelsResponse> loadedJobCallModels(ProviderContainer* container);
// The voice after a model change: reconciled with the loaded catalogue,
// unchanged without one.
QString voiceAfterModelChange(const std::optional<AIModelsResponse>& catalogue, const QString& model,
                              const QString& voice, const QString& inheritedModel);

// The subtitle of the draft's "Voice and style" row: the tone, then the
// model's name and the voice's once the catalogue is loaded and resolves the
// model (the chosen one, else the template's, else the account's).
QString voiceSummary(const CreateJobDraft& draft, const std::optional<AIModelsResponse>& catalogue,
                     const AppLocalizations& t);

struct SchedulePickerBounds {
    QDateTime initial;
    QDateTime earliest;
    QDateTime latest;
};
// Opens at the set time or an hour from now; from now to 365 days on.
SchedulePickerBounds schedulePickerBounds(const std::optional<QDateTime>& scheduledAt, const QDateTime& now);

// A chosen caller ID that no selectable number carries any more.
bool callerIdVanished(const std::optional<QString>& callerId,
                      const std::vector<ProfileRegisteredNumber>& selectable);

} // namespace velquin::jobs
